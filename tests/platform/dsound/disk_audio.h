// Test support for the real audio path: SDL's disk driver writes the mixed
// output (float stereo at the mix rate) to a file, which these helpers read
// and measure. Used by the dsound and sound suites.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tw_test {

// Points SDL's audio at the disk driver and a file in a fresh temporary
// folder for the life of the object; the previous environment is restored.
class DiskAudio {
public:
    DiskAudio();
    ~DiskAudio();
    DiskAudio(const DiskAudio&) = delete;
    DiskAudio& operator=(const DiskAudio&) = delete;

    const std::string& path() const { return path_; }
    const std::string& folder() const { return folder_; }
    // Interleaved stereo frames written so far (whole frames only).
    std::vector<float> read() const;
    // Waits (up to a few seconds) until `frames` frames follow the first
    // frame that is not silent; false on timeout.
    bool waitForSound(size_t frames) const;
    // Waits until `frames` more frames than now have been written.
    bool waitForMore(size_t frames) const;

private:
    std::string folder_;
    std::string path_;
    std::string savedDriver_, savedFile_;
    bool hadDriver_ = false, hadFile_ = false;
};

// Index of the first frame with a non-zero sample, or frames count if none.
size_t FirstSound(const std::vector<float>& stereo, size_t from = 0);
// Root mean square of one channel over [begin, begin + count) frames.
double Rms(const std::vector<float>& stereo, int channel, size_t begin, size_t count);
// Amplitude of the tone at `hz` in one channel (Goertzel over the range).
double ToneAmplitude(const float* samples, size_t stride, size_t count, double hz, double rate);
double Decibels(double ratio);

} // namespace tw_test
