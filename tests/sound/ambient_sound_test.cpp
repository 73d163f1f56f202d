// The surf player on the real audio path: the levels its volume and balance
// values give in the disk driver's output, its silence when it was never
// opened, and the wave resources it must refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/module_resources.h"
#include "media/resource_ids.h"
#include "sound/ambient_sound.h"
#include "tests/platform/dsound/disk_audio.h"

namespace {

// Tests publish a generated tone as the surf resource, take a player through Create, Start and its
// setters, and then judge the result in one of two ways. Level tests measure the tone in the
// samples that reached the disk driver, one channel at a time, while the others ask the player's
// own buffer for volume, pan and status. The resource must be registered before Start looks it up,
// and Create must have succeeded before Start can yield a buffer. The parameterised suites feed
// level pairs, ways of ending up without a device, and damaged or mismatched waves through the
// same few calls.
const HWND kWindow = reinterpret_cast<HWND>(uintptr_t(1));
constexpr WORD kSurf = kSurfSound;
constexpr DWORD kRate = 11025;
constexpr double kToneHz = 1000.0;
constexpr double kAmplitude = 0.5;

// Stores the low 16 bits of v with the low byte first, as RIFF fields are laid out. The caller
// must leave room for both bytes, since the vector is not grown.
void Put16(std::vector<BYTE>& b, size_t at, uint32_t v)
{
    b[at] = BYTE(v);
    b[at + 1] = BYTE(v >> 8);
}

// Low half first, then the high half: 11025 is 0x2B11 and becomes the bytes 11 2B 00 00.
void Put32(std::vector<BYTE>& b, size_t at, uint32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// A canonical 44-byte RIFF WAVE file of a 16-bit tone; `statedData` is what
// the header claims, `actualData` what follows it.
std::vector<BYTE> ToneWave(WORD channels, uint32_t actualData, uint32_t statedData)
{
    // The buffer is sized by actualData alone, while both size fields in the header use
    // statedData, so a header can be made to claim more or less than is there.
    std::vector<BYTE> b(44 + actualData, 0);
    std::memcpy(b.data(), "RIFF", 4);
    Put32(b, 4, 36 + statedData);
    std::memcpy(b.data() + 8, "WAVEfmt ", 8);
    Put32(b, 16, 16);
    Put16(b, 20, WAVE_FORMAT_PCM);
    Put16(b, 22, channels);
    Put32(b, 24, kRate);
    Put32(b, 28, kRate * 2 * channels);
    Put16(b, 32, 2 * channels);
    Put16(b, 34, 16);
    std::memcpy(b.data() + 36, "data", 4);
    Put32(b, 40, statedData);
    // The condition asks for room for both bytes of a sample: 1000 bytes give samples 0 to 499, 0
    // bytes give none, and an odd last byte stays zero.
    for (uint32_t i = 0; 2 * i + 1 < actualData; ++i) {
        // Samples of one frame share a frame number, so all its channels carry the same value and
        // the pitch does not depend on the channel count.
        const uint32_t frame = i / channels;
        const int16_t s = int16_t(std::lround(kAmplitude * 32767.0 * std::sin(2 * M_PI * kToneHz * frame / kRate)));
        Put16(b, 44 + 2 * i, uint16_t(s));
    }
    return b;
}

// Installs one resource for the life of the object.
class ResourceTable {
public:
    // The table points into the entry and the entry into bytes_, so this object has to stay where
    // it was built for as long as it is registered. bytes_ takes over the vector before the body
    // runs, which is why the entry reads the member and not the emptied parameter. An empty
    // resource is registered as a null pointer with size 0.
    ResourceTable(std::vector<BYTE> bytes, WORD id = kSurf, const char* type = "DDS") : bytes_(std::move(bytes))
    {
        entry_ = {type, id, bytes_.empty() ? nullptr : bytes_.data(), DWORD(bytes_.size())};
        table_.resources = &entry_;
        table_.resourceCount = 1;
        win32::SetModuleResources(&table_);
    }
    // Unregisters before the members are destroyed, so the module never holds a pointer to a dead
    // table.
    ~ResourceTable() { win32::SetModuleResources(nullptr); }

private:
    std::vector<BYTE> bytes_;
    win32::ResourceEntry entry_;
    win32::ModuleResources table_;
};

// 22050 bytes are 11025 mono frames, exactly 1000 cycles of the 1000 Hz tone. The looping buffer
// therefore wraps at the start of a cycle, without a jump that would disturb the measured level.
constexpr uint32_t kSurfBytes = 2 * kRate; // one second

// Member order matters: the disk output and the resource exist before the player, and the player
// is destroyed first, while both are still there.
class AmbientSoundTest : public ::testing::Test {
protected:
    tw_test::DiskAudio disk;
    ResourceTable resources{ToneWave(1, kSurfBytes, kSurfBytes)};
    CAmbientSound player;
};

// One pair of slider values with the level expected on each side in decibels, where 0 dB is the
// tone's own amplitude of 0.5.
struct LevelCase {
    const char* name;
    int volume, pan;
    double leftDb, rightDb; // relative to the resource's own level
};

class AmbientSoundLevelTest : public AmbientSoundTest, public ::testing::WithParamInterface<LevelCase> {};

// Plays the tone for real and compares each channel with the amplitude it was generated at. At -30
// dB, for example, 0.5 should come out as about 0.0158.
TEST_P(AmbientSoundLevelTest, FollowsVolumeAndBalanceValues)
{
    const LevelCase& c = GetParam();
    player.Create(kWindow, c.volume, c.pan);
    ASSERT_TRUE(player.initialized);
    player.Start(kSurf, false);
    ASSERT_NE(player.buffer, nullptr);
    // Both counts are in stereo frames. The first 2048 after the sound begins are skipped, so the
    // start of playback does not enter the measurement.
    constexpr size_t kSettle = 2048, kMeasure = 8192;
    ASSERT_TRUE(disk.waitForSound(kSettle + kMeasure));
    player.Close();
    const std::vector<float> out = disk.read();
    // Samples are interleaved left and right, so a frame index is doubled to reach its left
    // sample. Adding the channel and stepping by 2 then stays on one side.
    const float* from = out.data() + 2 * (tw_test::FirstSound(out) + kSettle);
    for (int channel = 0; channel < 2; ++channel) {
        const double level = tw_test::ToneAmplitude(from + channel, 2, kMeasure, kToneHz, dsound::kMixRate);
        EXPECT_NEAR(tw_test::Decibels(level / kAmplitude), channel ? c.rightDb : c.leftDb, 0.5)
            << (channel ? "right" : "left");
    }
}

// Volume spans 30 dB over 100 steps, 0.3 dB each, so 50 gives -15 dB. Balance lowers only the side
// it moves away from, by 1 dB a step: 49 takes 1 dB off the right, and 0 takes off 50.
INSTANTIATE_TEST_SUITE_P(, AmbientSoundLevelTest,
                         ::testing::Values(LevelCase{"FullCentred", 100, 50, 0.0, 0.0},
                                           LevelCase{"QuietestIsMinus30dB", 0, 50, -30.0, -30.0},
                                           LevelCase{"HalfVolume", 50, 50, -15.0, -15.0},
                                           LevelCase{"BalanceLeft", 100, 0, 0.0, -50.0},
                                           LevelCase{"BalanceRight", 100, 100, -50.0, 0.0},
                                           LevelCase{"BalanceStoredDefaultIsSlightlyLeft", 100, 49, 0.0, -1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The dialog moves its sliders while the surf plays: each move is heard.
TEST_F(AmbientSoundTest, ChangesWhilePlayingAreHeard)
{
    player.Create(kWindow, 100, 50);
    player.Start(kSurf, false);
    ASSERT_TRUE(disk.waitForSound(8192));
    player.SetVolumeValue(0);
    player.SetPanValue(0);
    // Waits for twice the length measured below, so that the last 8192 frames lie well after both
    // changes.
    ASSERT_TRUE(disk.waitForMore(16384));
    player.Close();
    const std::vector<float> out = disk.read();
    const size_t last = out.size() / 2 - 8192;
    const double left = tw_test::ToneAmplitude(out.data() + 2 * last, 2, 8192, kToneHz, dsound::kMixRate);
    const double right = tw_test::ToneAmplitude(out.data() + 2 * last + 1, 2, 8192, kToneHz, dsound::kMixRate);
    EXPECT_NEAR(tw_test::Decibels(left / kAmplitude), -30.0, 0.5);
    // The two attenuations add up on the right: -30 dB from the volume and -50 dB from the balance
    // make -80 dB.
    EXPECT_NEAR(tw_test::Decibels(right / kAmplitude), -80.0, 1.0);
}

// Values stored before there is a buffer reach the next one; a prepared
// buffer waits for SetStopped, which then plays and stops it.
TEST_F(AmbientSoundTest, PreparedBufferTakesStoredValuesAndWaits)
{
    player.Create(kWindow, 100, 50);
    player.SetVolumeValue(0);
    player.SetPanValue(0);
    player.Start(kSurf, true);
    ASSERT_NE(player.buffer, nullptr);
    // Starting values differ from the expected ones, so a getter that wrote nothing could not
    // pass.
    LONG volume = 1, pan = 1;
    DWORD status = 1;
    ASSERT_EQ(player.buffer->GetVolume(&volume), DS_OK);
    ASSERT_EQ(player.buffer->GetPan(&pan), DS_OK);
    // DirectSound counts in hundredths of a decibel: volume 0 is -3000, or -30 dB, and pan 0 is
    // -5000, which lowers the right side by 50 dB.
    EXPECT_EQ(volume, -3000);
    EXPECT_EQ(pan, -5000);
    ASSERT_EQ(player.buffer->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);

    player.SetStopped(false);
    ASSERT_EQ(player.buffer->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
    player.SetStopped(true);
    ASSERT_EQ(player.buffer->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);

    // With a buffer present the setter acts on it at once; 50 steps right of centre give +5000.
    player.SetPanValue(100);
    ASSERT_EQ(player.buffer->GetPan(&pan), DS_OK);
    EXPECT_EQ(pan, 5000);
}

// Starting again (every device reset does) leaves exactly one surf playing.
TEST_F(AmbientSoundTest, StartAgainStopsAndReleasesTheOldBuffer)
{
    player.Create(kWindow, 100, 50);
    player.Start(kSurf, false);
    IDirectSoundBuffer* first = player.buffer;
    ASSERT_NE(first, nullptr);
    // The extra reference keeps the old buffer alive after the player drops its own, so its status
    // can still be asked.
    first->AddRef();
    player.Start(kSurf, false);
    ASSERT_NE(player.buffer, nullptr);
    DWORD status = 1;
    ASSERT_EQ(first->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
    // A count of 0 shows that the test held the last reference, so the player had released its
    // own.
    EXPECT_EQ(first->Release(), 0u);
}

// prepare brings the player into a state without an open device; the lambdas capture nothing and
// so convert to this plain function pointer.
struct SilentCase {
    const char* name;
    void (*prepare)(CAmbientSound& player, const tw_test::DiskAudio& disk);
};

class AmbientSoundSilentTest : public AmbientSoundTest, public ::testing::WithParamInterface<SilentCase> {};

// Without an open device every later call does nothing and reports nothing.
TEST_P(AmbientSoundSilentTest, StartDoesNothing)
{
    GetParam().prepare(player, disk);
    player.Start(kSurf, false);
    player.SetStopped(false);
    player.SetVolumeValue(70);
    EXPECT_FALSE(player.initialized);
    EXPECT_EQ(player.soundDevice, nullptr);
    EXPECT_EQ(player.buffer, nullptr);
    // The volume is kept even without a device, so a later Create or Start is not the only way to
    // set it.
    EXPECT_EQ(player.volume, 70);
}

INSTANTIATE_TEST_SUITE_P(
    , AmbientSoundSilentTest,
    ::testing::Values(SilentCase{"BeforeCreate", [](CAmbientSound&, const tw_test::DiskAudio&) {}},
                      SilentCase{"NoSoundCard",
                                 [](CAmbientSound& p, const tw_test::DiskAudio& d) {
                                     // The folder "missing" does not exist, so SDL's disk driver
                                     // cannot open its output file. The variable has to be changed
                                     // before Create, which opens the device.
                                     setenv("SDL_DISKAUDIOFILE", (d.folder() + "/missing/out.raw").c_str(), 1);
                                     p.Create(kWindow, 100, 50);
                                 }},
                      SilentCase{"NoWindow",
                                 [](CAmbientSound& p, const tw_test::DiskAudio&) { p.Create(nullptr, 100, 50); }},
                      SilentCase{"AfterClose",
                                 [](CAmbientSound& p, const tw_test::DiskAudio&) {
                                     // Goes through a complete run first, so the test's own Start
                                     // meets a player that was open once and must behave as if it
                                     // never had been.
                                     p.Create(kWindow, 100, 50);
                                     p.Start(kSurf, false);
                                     p.Close();
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

struct WaveCase {
    const char* name;
    std::vector<BYTE> bytes;
    WORD id;
    const char* type;
    bool loads;
};

// Does not build on AmbientSoundTest, whose resource is fixed; here each case registers its own
// bytes, id and type.
class AmbientSoundWaveTest : public ::testing::TestWithParam<WaveCase> {};

// The header's sizes are checked against the resource before anything is
// read; a refused or unusable wave leaves the player without a buffer.
TEST_P(AmbientSoundWaveTest, LoadsOnlyWhatFits)
{
    const WaveCase& c = GetParam();
    tw_test::DiskAudio disk;
    ResourceTable resources(c.bytes, c.id, c.type);
    CAmbientSound player;
    player.Create(kWindow, 100, 50);
    // With the device known to be open, a missing buffer can only come from the resource.
    ASSERT_TRUE(player.initialized);
    player.Start(kSurf, true);
    EXPECT_EQ(player.buffer != nullptr, c.loads);
}

std::vector<BYTE> Truncated(std::vector<BYTE> b, size_t size)
{
    b.resize(size);
    return b;
}

// Changes only the channel count at offset 22; the byte rate and block size keep their mono
// values.
std::vector<BYTE> WithChannels(std::vector<BYTE> b, WORD channels)
{
    Put16(b, 22, channels);
    return b;
}

// Start asks for kSurf of type "DDS" in every case, so OtherId and OtherType fail at the lookup.
// DataPastTheEnd claims 2 bytes more than the 1000 present. HugeDataSize catches a wrapping check:
// 44 + 0xFFFFFFF0 is 28 in 32 bits, which would seem to fit into 1044 bytes. ShorterThanHeader
// lacks one byte of the 44. The 1200 bytes of ThreeChannels make 200 whole frames of 6 bytes, so
// the data length is not what rules it out.
INSTANTIATE_TEST_SUITE_P(
    , AmbientSoundWaveTest,
    ::testing::Values(WaveCase{"ExactFit", ToneWave(1, 1000, 1000), kSurf, "DDS", true},
                      WaveCase{"TrailingBytesIgnored", ToneWave(1, 1000, 600), kSurf, "DDS", true},
                      WaveCase{"DataPastTheEnd", ToneWave(1, 1000, 1002), kSurf, "DDS", false},
                      WaveCase{"HugeDataSize", ToneWave(1, 1000, 0xFFFFFFF0u), kSurf, "DDS", false},
                      WaveCase{"ShorterThanHeader", Truncated(ToneWave(1, 0, 0), 43), kSurf, "DDS", false},
                      WaveCase{"NoData", ToneWave(1, 0, 0), kSurf, "DDS", false},
                      WaveCase{"Empty", {}, kSurf, "DDS", false},
                      WaveCase{"OtherId", ToneWave(1, 1000, 1000), kSurfSound + 1, "DDS", false},
                      WaveCase{"OtherType", ToneWave(1, 1000, 1000), kSurf, "WAVE", false},
                      WaveCase{"ThreeChannels", WithChannels(ToneWave(1, 1200, 1200), 3), kSurf, "DDS", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
