// The mixing core: a voice is one buffer's decoded samples with its play state,
// and MixVoice adds it, resampled and with its gains, into a stereo float block.
// It knows nothing of SDL or of the COM objects; the audio callback that calls
// it and the locking around it live in device.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace dsound {

// Windowed-sinc interpolation for one source-to-device rate pair. Rows of
// coefficients for kPhases sub-sample offsets; MixVoice blends two neighbouring
// rows linearly, so the offset is effectively continuous.
class ResampleKernel {
public:
    static constexpr int kPhaseBits = 8;
    static constexpr uint32_t kPhases = 1u << kPhaseBits;

    ResampleKernel(uint32_t sourceRate, uint32_t deviceRate);

    // Source frames advanced per device frame, 32.32 fixed point.
    uint64_t step() const { return step_; }
    // Equal rates: positions stay on whole frames and samples are copied.
    bool direct() const { return direct_; }
    int taps() const { return taps_; }
    // Taps before the interpolated point, the point's own frame included.
    int lead() const { return taps_ / 2; }
    // kPhases + 1 rows of taps() coefficients; row p is for the offset p / kPhases.
    const float* row(uint32_t phase) const { return table_.data() + size_t(phase) * taps_; }

private:
    uint64_t step_;
    bool direct_;
    int taps_;
    std::vector<float> table_;
};

struct Voice {
    std::vector<float> samples; // frames x channels, interleaved, -1..1
    int channels = 1;
    uint32_t frames = 0;
    uint64_t position = 0; // source frames, 32.32 fixed point
    bool playing = false;
    bool looping = false;
    float gainLeft = 1.0f, gainRight = 1.0f; // applied at the last mixed frame
    float targetLeft = 1.0f, targetRight = 1.0f; // reached over the next block
    std::shared_ptr<const ResampleKernel> kernel;
};

// Adds the voice into `out` (stereo interleaved, `frames` device frames) and
// advances it. A voice that is not looping stops at its end, back at frame 0.
void MixVoice(Voice& voice, float* out, uint32_t frames);

// Linear gains of the two channels for a volume and a pan in hundredths of a
// decibel: the volume attenuates both, a pan attenuates the opposite channel.
void GainsFromVolumePan(long volume, long pan, float& left, float& right);

} // namespace dsound
