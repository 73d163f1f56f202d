// Disk-driver capture helpers; see disk_audio.h. The file is read while SDL
// still writes it, so only whole frames are taken.
#include "tests/platform/dsound/disk_audio.h"

#include <SDL.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/dsound/dsound.h"

namespace tw_test {

namespace {

// Sends SDL's audio output to a file and measures what arrives there. A DiskAudio must exist
// before the audio device is opened, because its constructor sets the two environment variables
// that choose the driver and the file. The wait methods then poll the growing file, and read()
// turns it into interleaved samples for the free measuring functions. The destructor puts both
// variables back and deletes the folder with the capture.
void Restore(const char* name, bool had, const std::string& value)
{
    if (had)
        setenv(name, value.c_str(), 1);
    else
        unsetenv(name);
}

// A missing file counts as zero frames, so polling may start before the driver creates it. The
// integer division drops a partial frame: at two channels, 20 bytes are 2 frames.
size_t FramesWritten(const std::string& path)
{
    std::error_code error;
    const auto bytes = std::filesystem::file_size(path, error);
    return error ? 0 : size_t(bytes) / (sizeof(float) * dsound::kMixChannels);
}

} // namespace

DiskAudio::DiskAudio()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tw-audio-XXXXXX";
    // mkdtemp fills in the X's in place. On failure folder_ stays empty, and the destructor then
    // deletes nothing.
    if (mkdtemp(pattern.data()))
        folder_ = pattern;
    path_ = folder_ + "/out.raw";
    // The flag is kept apart from the value so that a variable set to an empty string is not unset
    // later. The text is copied before setenv replaces it.
    if (const char* v = std::getenv("SDL_AUDIODRIVER")) {
        hadDriver_ = true;
        savedDriver_ = v;
    }
    if (const char* v = std::getenv("SDL_DISKAUDIOFILE")) {
        hadFile_ = true;
        savedFile_ = v;
    }
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
}

DiskAudio::~DiskAudio()
{
    Restore("SDL_AUDIODRIVER", hadDriver_, savedDriver_);
    Restore("SDL_DISKAUDIOFILE", hadFile_, savedFile_);
    if (!folder_.empty()) {
        // The error_code overload keeps the destructor from throwing.
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }
}

std::vector<float> DiskAudio::read() const
{
    std::ifstream in(path_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t frameBytes = sizeof(float) * dsound::kMixChannels;
    // Dividing before multiplying rounds down to whole frames.
    std::vector<float> samples(bytes.size() / frameBytes * dsound::kMixChannels);
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

// The disk driver writes at real-time pace, and slower on a loaded machine.
constexpr Uint64 kWaitMs = 30000;

bool DiskAudio::waitForSound(size_t frames) const
{
    for (const Uint64 end = SDL_GetTicks64() + kWaitMs; SDL_GetTicks64() < end;) {
        const std::vector<float> s = read();
        const size_t total = s.size() / dsound::kMixChannels;
        // While all is silent, start equals total and the wait goes on.
        const size_t start = FirstSound(s);
        if (start < total && total - start >= frames)
            return true;
        SDL_Delay(10);
    }
    return false;
}

bool DiskAudio::waitForMore(size_t frames) const
{
    // The target is fixed once, on entry.
    const size_t target = FramesWritten(path_) + frames;
    for (const Uint64 end = SDL_GetTicks64() + kWaitMs; SDL_GetTicks64() < end;) {
        if (FramesWritten(path_) >= target)
            return true;
        SDL_Delay(10);
    }
    return false;
}

size_t FirstSound(const std::vector<float>& stereo, size_t from)
{
    const size_t frames = stereo.size() / 2;
    for (size_t i = from; i < frames; ++i)
        if (stereo[2 * i] != 0.0f || stereo[2 * i + 1] != 0.0f)
            return i;
    return frames;
}

double Rms(const std::vector<float>& stereo, int channel, size_t begin, size_t count)
{
    double sum = 0.0;
    for (size_t i = begin; i < begin + count; ++i) {
        const double v = stereo[2 * i + channel];
        sum += v * v;
    }
    return std::sqrt(sum / double(count));
}

// Correlates the windowed samples with a rotating phasor at hz. The stride picks a channel: 2 for
// interleaved stereo. The window formula needs a count of at least 2.
double ToneAmplitude(const float* samples, size_t stride, size_t count, double hz, double rate)
{
    // Blackman-Harris window: side lobes far below the levels measured here.
    std::complex<double> sum = 0.0;
    double weight = 0.0;
    const double w = 2.0 * M_PI * hz / rate;
    for (size_t n = 0; n < count; ++n) {
        const double x = 2.0 * M_PI * double(n) / double(count - 1);
        const double window = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        sum += window * double(samples[n * stride]) * std::polar(1.0, -w * double(n));
        weight += window;
    }
    // A real tone puts half its amplitude at +hz and half at -hz, hence the factor 2; dividing by
    // weight undoes the window's gain.
    return 2.0 * std::abs(sum) / weight;
}

// For amplitudes, not powers: 0.001 gives -60 dB.
double Decibels(double ratio) { return 20.0 * std::log10(ratio); }

} // namespace tw_test
