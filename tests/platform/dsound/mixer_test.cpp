// The resampler's quality, measured on the mixing core alone: a tone keeps its
// level, and its images (upsampling) or aliases (downsampling) stay far below
// it; equal rates copy the samples unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/dsound/mixer.h"
#include "tests/platform/dsound/disk_audio.h"

namespace {

// Mixes synthetic tones with dsound::MixVoice directly, with no device or file, and measures the
// interleaved stereo result. ToneVoice builds a looping mono voice but leaves its kernel unset, so
// each test attaches a ResampleKernel for its pair of rates before mixing. ToneAmplitude then
// gives the level at the tone and at frequencies where resampling could leave a copy. Equal rates
// are compared sample by sample instead.
dsound::Voice ToneVoice(uint32_t rate, double hz, uint32_t frames, double amplitude)
{
    dsound::Voice v;
    v.frames = frames;
    v.samples.resize(frames);
    for (uint32_t i = 0; i < frames; ++i)
        v.samples[i] = float(amplitude * std::sin(2 * M_PI * hz * i / rate));
    v.playing = true;
    v.looping = true;
    return v;
}

// Images sit at multiples of the source rate plus or minus the tone: 1000 Hz at 11025 gives 10025,
// 12025 and 21050. With an empty list only the tone's level is checked.
struct RateCase {
    const char* name;
    uint32_t sourceRate, deviceRate;
    double toneHz;
    std::vector<double> unwantedHz; // images or aliases of the tone
};

class ResampleQualityTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(ResampleQualityTest, KeepsToneAndRejectsItsImages)
{
    const RateCase& c = GetParam();
    // One second of source, so a tone of whole hertz fits a whole number of cycles and the loop
    // joins cleanly.
    dsound::Voice v = ToneVoice(c.sourceRate, c.toneHz, c.sourceRate, 0.5);
    v.kernel = std::make_shared<dsound::ResampleKernel>(c.sourceRate, c.deviceRate);
    constexpr uint32_t kFrames = 16384;
    std::vector<float> out(2 * kFrames, 0.0f);
    dsound::MixVoice(v, out.data(), kFrames);

    // Skips 1024 stereo frames, or 2048 floats, to measure the steady tone without its onset.
    // count shrinks by the same amount to stay inside the buffer.
    const float* left = out.data() + 2 * 1024;
    const size_t count = kFrames - 1024;
    const double tone = tw_test::ToneAmplitude(left, 2, count, c.toneHz, c.deviceRate);
    // 0.05 dB is a change in level of about 0.6 percent.
    EXPECT_NEAR(tw_test::Decibels(tone / 0.5), 0.0, 0.05);
    for (double hz : c.unwantedHz)
        EXPECT_LT(tw_test::Decibels(tw_test::ToneAmplitude(left, 2, count, hz, c.deviceRate) / tone), -70.0)
            << "at " << hz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(, ResampleQualityTest,
                         ::testing::Values(
                             // Linear interpolation leaves these images near -40 dB.
                             RateCase{"Up11025", 11025, 44100, 1000.0, {10025.0, 12025.0, 21050.0}},
                             RateCase{"UpHighTone", 11025, 44100, 4000.0, {7025.0, 15025.0}},
                             RateCase{"Up22050To48000", 22050, 48000, 3000.0, {19050.0, 23050.0}},
                             RateCase{"Down48000", 48000, 44100, 1000.0, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A 23 kHz tone cannot be shown at 44.1 kHz; it must not fold back to 21.1 kHz.
TEST(ResampleQuality, DownsamplingRemovesToneAboveDeviceNyquist)
{
    dsound::Voice v = ToneVoice(48000, 23000.0, 48000, 0.5);
    v.kernel = std::make_shared<dsound::ResampleKernel>(48000, 44100);
    constexpr uint32_t kFrames = 16384;
    std::vector<float> out(2 * kFrames, 0.0f);
    dsound::MixVoice(v, out.data(), kFrames);
    const double alias = tw_test::ToneAmplitude(out.data() + 2048, 2, kFrames - 1024, 44100 - 23000.0, 44100);
    // Measured against the input level of 0.5, since the tone itself should be missing from the
    // output. The limit is about 0.00016.
    EXPECT_LT(tw_test::Decibels(alias / 0.5), -70.0);
}

TEST(ResampleQuality, EqualRatesCopyExactly)
{
    dsound::Voice v = ToneVoice(44100, 1234.0, 1000, 0.7);
    v.kernel = std::make_shared<dsound::ResampleKernel>(44100, 44100);
    std::vector<float> out(2 * 1500, 0.0f);
    // 1500 frames from a voice of 1000 cross the loop point, so output frame 1000 must be sample 0
    // again.
    dsound::MixVoice(v, out.data(), 1500);
    for (uint32_t i = 0; i < 1500; ++i) {
        // Exact equality, not a tolerance: any filtering or gain would show. The mono sample must
        // reach both channels unchanged.
        ASSERT_EQ(out[2 * i], v.samples[i % 1000]) << i;
        ASSERT_EQ(out[2 * i + 1], v.samples[i % 1000]) << i;
    }
}

} // namespace
