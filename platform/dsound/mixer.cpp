// Resampling kernel and the per-voice mix; see mixer.h. Interpolation reads
// the buffer in place at the play position, wrapping for looping voices, so a
// loop joins without a seam and a stopped voice resumes on the same sample.
#include "platform/dsound/mixer.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace dsound {

namespace {

constexpr int kHalfTapsUpsampling = 24;
// Kaiser window shape: about 85 dB of stop-band rejection.
constexpr double kKaiserBeta = 8.6;
// Cut-off as a share of the lower of the two Nyquist rates; the rest is the
// transition band, which the window width needs to reach full rejection.
constexpr double kCutoff = 0.88;

double BesselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k) {
        const double t = x / (2.0 * k);
        term *= t * t;
        sum += term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

} // namespace

ResampleKernel::ResampleKernel(uint32_t sourceRate, uint32_t deviceRate)
{
    assert(sourceRate > 0 && deviceRate > 0 && "ResampleKernel: both rates must be positive");
    step_ = (uint64_t(sourceRate) << 32) / deviceRate;
    direct_ = sourceRate == deviceRate;
    // Downsampling narrows the pass band to the device's Nyquist rate and
    // widens the kernel by the same ratio to keep the transition band sharp.
    const double ratio = std::min(1.0, double(deviceRate) / sourceRate);
    const double cutoff = kCutoff * ratio;
    const int half = int(std::ceil(kHalfTapsUpsampling / ratio));
    taps_ = 2 * half;
    table_.resize(size_t(kPhases + 1) * taps_);
    const double windowNorm = BesselI0(kKaiserBeta);
    std::vector<double> coefficients(taps_);
    for (uint32_t p = 0; p <= kPhases; ++p) {
        float* row = table_.data() + size_t(p) * taps_;
        const double offset = double(p) / kPhases;
        double sum = 0.0;
        for (int j = 0; j < taps_; ++j) {
            // Distance from the interpolated point to tap j's frame.
            const double t = (half - 1 - j) + offset;
            const double x = t / half;
            const double window =
                std::abs(x) >= 1.0 ? 0.0 : BesselI0(kKaiserBeta * std::sqrt(1.0 - x * x)) / windowNorm;
            const double a = M_PI * cutoff * t;
            const double sinc = t == 0.0 ? 1.0 : std::sin(a) / a;
            coefficients[j] = cutoff * sinc * window;
            sum += coefficients[j];
        }
        // Unit gain at DC for every offset, so a constant stays constant.
        for (int j = 0; j < taps_; ++j)
            row[j] = float(coefficients[j] / sum);
    }
}

void GainsFromVolumePan(long volume, long pan, float& left, float& right)
{
    const double base = std::pow(10.0, double(volume) / 2000.0);
    left = float(base * (pan > 0 ? std::pow(10.0, double(-pan) / 2000.0) : 1.0));
    right = float(base * (pan < 0 ? std::pow(10.0, double(pan) / 2000.0) : 1.0));
}

namespace {

// One source frame's channels into left and right; mono feeds both.
inline void ReadFrame(const Voice& v, uint32_t frame, float& left, float& right)
{
    const float* s = v.samples.data() + size_t(frame) * v.channels;
    left = s[0];
    right = v.channels > 1 ? s[1] : s[0];
}

// Frame index for a tap that may lie before the start or past the end.
inline bool TapFrame(const Voice& v, int64_t index, uint32_t& frame)
{
    if (index >= 0 && index < int64_t(v.frames)) {
        frame = uint32_t(index);
        return true;
    }
    if (!v.looping)
        return false;
    const int64_t n = v.frames;
    frame = uint32_t(((index % n) + n) % n);
    return true;
}

void Interpolate(const Voice& v, const ResampleKernel& k, float& left, float& right)
{
    const uint32_t frame = uint32_t(v.position >> 32);
    const uint32_t fraction = uint32_t(v.position);
    constexpr int shift = 32 - ResampleKernel::kPhaseBits;
    const uint32_t phase = fraction >> shift;
    const float blend = float(fraction & ((1u << shift) - 1)) * (1.0f / float(1u << shift));
    const float* a = k.row(phase);
    const float* b = k.row(phase + 1);
    const int taps = k.taps();
    const int64_t first = int64_t(frame) - k.lead() + 1;
    float sumLeft = 0.0f, sumRight = 0.0f;
    const bool inside = first >= 0 && first + taps <= int64_t(v.frames);
    for (int j = 0; j < taps; ++j) {
        const float c = a[j] + blend * (b[j] - a[j]);
        uint32_t tap;
        if (inside)
            tap = uint32_t(first + j);
        else if (!TapFrame(v, first + j, tap))
            continue;
        float l, r;
        ReadFrame(v, tap, l, r);
        sumLeft += c * l;
        sumRight += c * r;
    }
    left = sumLeft;
    right = sumRight;
}

} // namespace

void MixVoice(Voice& v, float* out, uint32_t frames)
{
    if (!v.playing || v.frames == 0 || !v.kernel)
        return;
    const ResampleKernel& k = *v.kernel;
    const uint64_t end = uint64_t(v.frames) << 32;
    const float stepLeft = (v.targetLeft - v.gainLeft) / float(frames);
    const float stepRight = (v.targetRight - v.gainRight) / float(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        float left, right;
        if (k.direct() && uint32_t(v.position) == 0)
            ReadFrame(v, uint32_t(v.position >> 32), left, right);
        else
            Interpolate(v, k, left, right);
        v.gainLeft += stepLeft;
        v.gainRight += stepRight;
        out[2 * i] += left * v.gainLeft;
        out[2 * i + 1] += right * v.gainRight;
        v.position += k.step();
        if (v.position >= end) {
            if (v.looping) {
                v.position -= end;
                // A position can pass the end by more than one loop only with
                // a buffer shorter than one step; keep it inside the buffer.
                v.position %= end;
            } else {
                v.playing = false;
                v.position = 0;
                break;
            }
        }
    }
    v.gainLeft = v.targetLeft;
    v.gainRight = v.targetRight;
}

} // namespace dsound
