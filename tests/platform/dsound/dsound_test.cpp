// The DirectSound objects on the real SDL audio path: device creation and its
// failure, the checks on every call, and what the mixed output holds (looping,
// stop and resume), measured in the disk driver's file.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/dsound/dsound.h"
#include "tests/platform/dsound/disk_audio.h"

namespace {

// Drives the DirectSound objects through their public calls and checks both the returned codes and
// the sound that reaches the disk driver's file. The DirectSoundTest fixture redirects SDL,
// creates a device with a cooperative level, and owns the buffers that makeBuffer fills. Tests
// that listen start a buffer, wait until enough frames are in the file, then call finish(), which
// releases everything and returns the capture. Waiting has to come before finish(), since nothing
// more is written once the device is closed. Tests of creation failures work without the fixture.
const HWND kWindow = reinterpret_cast<HWND>(uintptr_t(1));
constexpr DWORD kRate = 11025;

WAVEFORMATEX MonoFormat(DWORD rate = kRate)
{
    WAVEFORMATEX f = {};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 1;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = 16;
    // One channel of 16 bits makes 2 bytes per frame, and so 22050 bytes per second at 11025 Hz.
    // The description tests break these relations on purpose.
    f.nBlockAlign = 2;
    f.nAvgBytesPerSec = rate * 2;
    return f;
}

// Samples as 16-bit values; each test shapes its own signal.
std::vector<int16_t> Signal(size_t frames, const std::function<double(size_t)>& value)
{
    std::vector<int16_t> s(frames);
    // Values must stay within -1 to 1 to fit 16 bits. For example, 0.5 becomes 16383.5 and rounds
    // to 16384.
    for (size_t i = 0; i < frames; ++i)
        s[i] = int16_t(std::lround(value(i) * 32767.0));
    return s;
}

// The disk member is constructed with the fixture, before SetUp runs, so the environment already
// points at the capture file when the device is created. It is destroyed after TearDown has
// released the device.
class DirectSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(DirectSoundCreate(nullptr, &device, nullptr), DS_OK);
        ASSERT_EQ(device->SetCooperativeLevel(kWindow, DSSCL_NORMAL), DS_OK);
    }
    void TearDown() override { finish(); }

    // Creates a buffer just large enough for the samples and copies them in through Lock and
    // Unlock. The fixture keeps the reference and releases it in finish(), so tests must not
    // release the result themselves, except for references they add.
    IDirectSoundBuffer* makeBuffer(const std::vector<int16_t>& mono, DWORD flags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN)
    {
        WAVEFORMATEX format = MonoFormat();
        DSBUFFERDESC desc = {};
        desc.dwSize = sizeof desc;
        desc.dwFlags = flags;
        desc.dwBufferBytes = DWORD(mono.size() * 2);
        desc.lpwfxFormat = &format;
        IDirectSoundBuffer* b = nullptr;
        // EXPECT is used because the ASSERT macros need a function returning void. Callers check
        // for null instead.
        EXPECT_EQ(device->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
        if (!b)
            return nullptr;
        void* p1;
        DWORD n1;
        // A lock from offset 0 over the whole length cannot wrap, so the second pointer and size
        // are not asked for.
        EXPECT_EQ(b->Lock(0, desc.dwBufferBytes, &p1, &n1, nullptr, nullptr, 0), DS_OK);
        std::memcpy(p1, mono.data(), n1);
        EXPECT_EQ(b->Unlock(p1, n1, nullptr, 0), DS_OK);
        buffers.push_back(b);
        return b;
    }

    // Closes everything so that the driver's file is complete, and reads it.
    std::vector<float> finish()
    {
        // Buffers go before the device. Clearing the list and the pointer makes a second call
        // harmless, which is needed because TearDown calls finish() again after a test has already
        // done so.
        for (IDirectSoundBuffer* b : buffers)
            b->Release();
        buffers.clear();
        // Null when a test released the device itself, or when finish() has already run.
        if (device)
            device->Release();
        device = nullptr;
        return disk.read();
    }

    tw_test::DiskAudio disk;
    IDirectSound* device = nullptr;
    std::vector<IDirectSoundBuffer*> buffers;
};

// One way for opening to fail: the values for the driver and file variables, and a name for the
// test's instance.
struct OpenFailure {
    const char* name;
    const char* driver;
    const char* file;
};

class DirectSoundCreateTest : public ::testing::TestWithParam<OpenFailure> {};

// No usable device: the creation fails and leaves SDL's audio as it found it.
TEST_P(DirectSoundCreateTest, FailsWhenNoDeviceOpens)
{
    // Here the object only saves and restores the environment; the two setenv calls below replace
    // the values it has just set.
    tw_test::DiskAudio disk;
    setenv("SDL_AUDIODRIVER", GetParam().driver, 1);
    setenv("SDL_DISKAUDIOFILE", GetParam().file, 1);
    // A non-null start value proves that the failing call writes null itself.
    IDirectSound* device = reinterpret_cast<IDirectSound*>(uintptr_t(8));
    EXPECT_EQ(DirectSoundCreate(nullptr, &device, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// The lambda supplies the instance names, which must be unique and made of letters and digits to
// be valid for GoogleTest.
INSTANTIATE_TEST_SUITE_P(, DirectSoundCreateTest,
                         ::testing::Values(OpenFailure{"UnwritableOutput", "disk", "/nonexistent/folder/out.raw"},
                                           OpenFailure{"UnknownDriver", "no-such-driver", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DirectSoundCreateArguments, RefusesWhatItCannotProvide)
{
    tw_test::DiskAudio disk;
    IDirectSound* device = nullptr;
    EXPECT_EQ(DirectSoundCreate(nullptr, nullptr, nullptr), DSERR_INVALIDPARAM);
    // The outer pointer is not a real object, so the refusal has to come before it is used.
    EXPECT_EQ(DirectSoundCreate(nullptr, &device, reinterpret_cast<IUnknown*>(uintptr_t(8))), DSERR_NOAGGREGATION);
    const GUID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // A null GUID asks for the default device; this one names a device that does not exist.
    EXPECT_EQ(DirectSoundCreate(&other, &device, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(device, nullptr);
}

TEST_F(DirectSoundTest, CooperativeLevelNeedsWindowAndKnownLevel)
{
    EXPECT_EQ(device->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DSERR_INVALIDPARAM);
    // The DSSCL levels run from 1 to 4, so 0 and 9 lie outside on either side.
    EXPECT_EQ(device->SetCooperativeLevel(kWindow, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(device->SetCooperativeLevel(kWindow, 9), DSERR_INVALIDPARAM);
    EXPECT_EQ(device->SetCooperativeLevel(kWindow, DSSCL_PRIORITY), DS_OK);
}

TEST_F(DirectSoundTest, PlayNeedsCooperativeLevel)
{
    // SetUp has already given its device a level, so a fresh one without a level takes its place.
    // TearDown releases the new one.
    device->Release();
    ASSERT_EQ(DirectSoundCreate(nullptr, &device, nullptr), DS_OK);
    IDirectSoundBuffer* b = makeBuffer(std::vector<int16_t>(100));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DSERR_PRIOLEVELNEEDED);
    ASSERT_EQ(device->SetCooperativeLevel(kWindow, DSSCL_NORMAL), DS_OK);
    // The same buffer now plays, which shows that the level is looked up at Play and not fixed
    // when the buffer is created.
    EXPECT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
}

TEST_F(DirectSoundTest, QueryInterfaceAnswersOnlyItsOwnIds)
{
    // This is the IUnknown identifier, which a COM object has to answer besides its own.
    const GUID unknown = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    void* object = nullptr;
    ASSERT_EQ(device->QueryInterface(unknown, &object), S_OK);
    EXPECT_EQ(object, device);
    // QueryInterface added a reference, so the count falls from 2 to 1 and the fixture's own
    // reference remains.
    EXPECT_EQ(device->Release(), 1u);
    EXPECT_EQ(device->QueryInterface(IID_IDirectSoundBuffer, &object), E_NOINTERFACE);
    // A refusal also clears the output, which still held the device pointer from the first query.
    EXPECT_EQ(object, nullptr);
    IDirectSoundBuffer* b = makeBuffer(std::vector<int16_t>(10));
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->QueryInterface(IID_IDirectSoundBuffer, &object), S_OK);
    EXPECT_EQ(object, b);
    EXPECT_EQ(b->Release(), 1u);
    EXPECT_EQ(b->QueryInterface(IID_IDirectSound, &object), E_NOINTERFACE);
}

// Releasing the device ends playback; its buffers still answer, safely.
TEST_F(DirectSoundTest, BufferOutlivingItsDeviceNoLongerPlays)
{
    // The samples are non-zero and the buffer is looping, so it is really playing when the device
    // goes away.
    IDirectSoundBuffer* b = makeBuffer(std::vector<int16_t>(100, 1000));
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    device->Release();
    // Without this, finish() would release the device a second time.
    device = nullptr;
    EXPECT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DSERR_UNINITIALIZED);
    EXPECT_EQ(b->SetVolume(-100), DS_OK);
    EXPECT_EQ(b->Stop(), DS_OK);
    // SDL's audio is shut down although the buffer is still held; the buffer itself is released
    // later by finish().
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// Each case edits a description that is valid to begin with, so the expected result can be traced
// to that edit.
struct DescriptionCase {
    const char* name;
    std::function<void(DSBUFFERDESC&, WAVEFORMATEX&)> change;
    HRESULT expected;
};

// DirectSoundTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BufferDescriptionTest : public DirectSoundTest, public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(BufferDescriptionTest, IsChecked)
{
    WAVEFORMATEX format = MonoFormat();
    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = 1000;
    desc.lpwfxFormat = &format;
    // Runs after the pointer to the format is stored, so a case can alter the format or remove the
    // pointer altogether.
    GetParam().change(desc, format);
    IDirectSoundBuffer* b = reinterpret_cast<IDirectSoundBuffer*>(uintptr_t(8));
    const HRESULT hr = device->CreateSoundBuffer(&desc, &b, nullptr);
    EXPECT_EQ(hr, GetParam().expected);
    if (SUCCEEDED(hr)) {
        ASSERT_NE(b, nullptr);
        // This buffer is not in the fixture's list, so it is released here, before TearDown
        // releases the device.
        b->Release();
    } else {
        EXPECT_EQ(b, nullptr);
    }
}

// FirstVersionSize ends the structure just before guid3DAlgorithm, and that shorter size must be
// accepted next to the full one. TooLarge is one byte above DSBSIZE_MAX, and TooSmall holds a
// single 2-byte frame.
INSTANTIATE_TEST_SUITE_P(
    , BufferDescriptionTest,
    ::testing::Values(
        DescriptionCase{"Valid", [](DSBUFFERDESC&, WAVEFORMATEX&) {}, DS_OK},
        DescriptionCase{"FirstVersionSize",
                        [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwSize = offsetof(DSBUFFERDESC, guid3DAlgorithm); },
                        DS_OK},
        DescriptionCase{"StereoEightBit",
                        [](DSBUFFERDESC&, WAVEFORMATEX& f) {
                            // Two channels of one byte still make 2 bytes per frame, so the block
                            // size and byte rate from MonoFormat stay right.
                            f.nChannels = 2;
                            f.wBitsPerSample = 8;
                        },
                        DS_OK},
        DescriptionCase{"WrongSize", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwSize = 36 + 8; }, DSERR_INVALIDPARAM},
        DescriptionCase{"NoFormat", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.lpwfxFormat = nullptr; },
                        DSERR_INVALIDPARAM},
        DescriptionCase{"TooSmall", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwBufferBytes = 2; }, DSERR_INVALIDPARAM},
        DescriptionCase{"TooLarge", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwBufferBytes = DSBSIZE_MAX + 1u; },
                        DSERR_INVALIDPARAM},
        DescriptionCase{"UnknownFlag", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwFlags |= 0x80000000u; },
                        DSERR_INVALIDPARAM},
        DescriptionCase{"Primary", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwFlags = DSBCAPS_PRIMARYBUFFER; },
                        DSERR_UNSUPPORTED},
        DescriptionCase{"Control3D", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwFlags |= DSBCAPS_CTRL3D; },
                        DSERR_UNSUPPORTED},
        DescriptionCase{"NotPcm", [](DSBUFFERDESC&, WAVEFORMATEX& f) { f.wFormatTag = 3; }, DSERR_BADFORMAT},
        DescriptionCase{"BlockAlignMismatch", [](DSBUFFERDESC&, WAVEFORMATEX& f) { f.nBlockAlign = 4; },
                        DSERR_BADFORMAT},
        DescriptionCase{"ByteRateMismatch", [](DSBUFFERDESC&, WAVEFORMATEX& f) { f.nAvgBytesPerSec = 1; },
                        DSERR_BADFORMAT},
        DescriptionCase{"TwentyFourBits",
                        [](DSBUFFERDESC&, WAVEFORMATEX& f) {
                            // Block size and byte rate are changed to match 3-byte samples, so
                            // only the sample width is left as a reason to refuse.
                            f.wBitsPerSample = 24;
                            f.nBlockAlign = 3;
                            f.nAvgBytesPerSec = kRate * 3;
                        },
                        DSERR_BADFORMAT},
        DescriptionCase{"RateTooLow",
                        [](DSBUFFERDESC&, WAVEFORMATEX& f) {
                            // 50 frames of 2 bytes give 100 bytes per second. The fields agree,
                            // and the rate alone is at fault.
                            f.nSamplesPerSec = 50;
                            f.nAvgBytesPerSec = 100;
                        },
                        DSERR_BADFORMAT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DirectSoundTest, LockSplitsAtTheEndAndUnlockTakesOnlyItsOwnMemory)
{
    // 50 mono frames of 16 bits make a buffer of 100 bytes, the size behind all the offsets below.
    IDirectSoundBuffer* b = makeBuffer(std::vector<int16_t>(50));
    ASSERT_NE(b, nullptr);
    void *p1, *p2;
    DWORD n1, n2;
    // From byte 94 there are 6 bytes up to the end, and the other 4 of the 10 wrap to the start.
    // The second pointer is therefore the buffer's first byte, 94 below the first pointer.
    ASSERT_EQ(b->Lock(94, 10, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 6u);
    EXPECT_EQ(n2, 4u);
    EXPECT_EQ(static_cast<BYTE*>(p1) - static_cast<BYTE*>(p2), 94);
    EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);

    // With DSBLOCK_ENTIREBUFFER the length argument of 0 is ignored and all 100 bytes come back in
    // one piece.
    ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 0u);
    EXPECT_EQ(p2, nullptr);
    // Past the locked memory, or memory that is not the buffer's.
    EXPECT_EQ(b->Unlock(p1, n1 + 1, nullptr, 0), DSERR_INVALIDPARAM);
    int16_t foreign[4];
    EXPECT_EQ(b->Unlock(foreign, sizeof foreign, nullptr, 0), DSERR_INVALIDPARAM);
    // The two refused calls must leave the lock usable, so the correct Unlock still succeeds.
    EXPECT_EQ(b->Unlock(p1, n1, nullptr, 0), DS_OK);

    // Refused in turn: one byte more than the buffer holds, an offset just past the last byte, and
    // an empty range without the entire-buffer flag.
    EXPECT_EQ(b->Lock(0, 101, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(100, 1, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, ControlsNeedTheirCapabilityAndRange)
{
    // Created with no control flags, so each setter and getter tried on it must report the control
    // as unavailable.
    IDirectSoundBuffer* plain = makeBuffer(std::vector<int16_t>(50), 0);
    IDirectSoundBuffer* controlled =
        makeBuffer(std::vector<int16_t>(50), DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(controlled, nullptr);
    LONG value;
    DWORD frequency;
    EXPECT_EQ(plain->SetVolume(-100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetPan(-100), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->SetFrequency(22050), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(plain->GetVolume(&value), DSERR_CONTROLUNAVAIL);

    // The limits are tested one step outside, where an off-by-one in the range check would show.
    EXPECT_EQ(controlled->SetVolume(DSBVOLUME_MAX + 1), DSERR_INVALIDPARAM);
    EXPECT_EQ(controlled->SetVolume(DSBVOLUME_MIN - 1), DSERR_INVALIDPARAM);
    EXPECT_EQ(controlled->SetPan(DSBPAN_RIGHT + 1), DSERR_INVALIDPARAM);
    EXPECT_EQ(controlled->SetFrequency(DSBFREQUENCY_MAX + 1), DSERR_INVALIDPARAM);
    EXPECT_EQ(controlled->SetVolume(-3000), DS_OK);
    EXPECT_EQ(controlled->SetPan(-5000), DS_OK);
    ASSERT_EQ(controlled->GetVolume(&value), DS_OK);
    // Volume and pan must read back exactly as set, without rounding.
    EXPECT_EQ(value, -3000);
    ASSERT_EQ(controlled->GetPan(&value), DS_OK);
    EXPECT_EQ(value, -5000);
    // DSBFREQUENCY_ORIGINAL returns to the rate of the buffer's format, and GetFrequency then
    // reports that rate, 11025.
    ASSERT_EQ(controlled->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
    ASSERT_EQ(controlled->GetFrequency(&frequency), DS_OK);
    EXPECT_EQ(frequency, kRate);
    // 2 is not a known play flag, and in the next call the second argument is a reserved one that
    // must be 0.
    EXPECT_EQ(controlled->Play(0, 0, 2), DSERR_INVALIDPARAM);
    EXPECT_EQ(controlled->Play(0, 1, 0), DSERR_INVALIDPARAM);
    // Positions are in bytes: 50 frames end at byte 99, so 100 is already outside.
    EXPECT_EQ(controlled->SetCurrentPosition(100), DSERR_INVALIDPARAM);
}

// A loop of ten whole periods of a sine: the output must be that sine without
// a break in phase or level at any of the wraps.
TEST_F(DirectSoundTest, LoopJoinsWithoutGap)
{
    constexpr size_t kFrames = 1000; // about 90 ms, so many wraps are captured
    // This comes to 110.25 Hz, or 100 source frames per period. The loop holds exactly ten
    // periods, so its last sample leads into its first.
    constexpr double kHz = 10.0 * kRate / kFrames;
    IDirectSoundBuffer* b =
        makeBuffer(Signal(kFrames, [&](size_t i) { return 0.5 * std::sin(2 * M_PI * kHz * i / kRate); }));
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Six loops in output frames. Multiplying first keeps the integer division exact enough; at a
    // mix rate of 44100 the result is 24000.
    const size_t wanted = 6 * kFrames * dsound::kMixRate / kRate;
    // The 4096 extra frames cover the 256 skipped below, so the comparison stays inside the
    // capture.
    ASSERT_TRUE(disk.waitForSound(wanted + 4096));
    DWORD status = 0;
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
    const std::vector<float> out = finish();

    // Fit phase and amplitude on the first loop, then compare every later sample.
    const size_t start = tw_test::FirstSound(out) + 256;
    const double w = 2 * M_PI * kHz / dsound::kMixRate;
    // Four whole periods, 1600 frames at 44100 Hz. Over whole periods the sine and cosine sums do
    // not leak into each other.
    const size_t fitFrames = size_t(std::lround(4.0 * dsound::kMixRate / kHz));
    double i = 0, q = 0;
    for (size_t n = 0; n < fitFrames; ++n) {
        i += out[2 * (start + n)] * std::sin(w * n);
        q += out[2 * (start + n)] * std::cos(w * n);
    }
    // The square of a sine sums to half the number of frames, hence the factor 2 over fitFrames.
    const double amplitude = 2 * std::hypot(i, q) / fitFrames;
    // A sin(wn + p) splits into A cos(p) sin(wn) and A sin(p) cos(wn), so q over i is the tangent
    // of the phase.
    const double phase = std::atan2(q, i);
    EXPECT_NEAR(amplitude, 0.5, 0.005);
    double worst = 0;
    for (size_t n = 0; n < wanted; ++n) {
        const double ideal = amplitude * std::sin(w * n + phase);
        // The fit used the left channel only, but a centred mono buffer has to sound the same in
        // both.
        for (int c = 0; c < 2; ++c)
            worst = std::max(worst, std::abs(out[2 * (start + n) + c] - ideal));
    }
    // -60 dB below 0.5 allows an error of 0.0005 at the worst sample. A click, a lost frame or a
    // slow drift adds up to more than that.
    EXPECT_LT(tw_test::Decibels(worst / 0.5), -60.0);
}

// A rising ramp tells the position by its level: after Stop and Play the
// output goes on from the level where it stopped.
TEST_F(DirectSoundTest, StopKeepsPositionAndPlayResumesThere)
{
    // Two seconds of ramp, far longer than the short waits, so the level should keep rising
    // without a wrap. It starts at 0.1 so that a zero sample means silence and not part of the
    // signal.
    constexpr size_t kFrames = 2 * kRate;
    IDirectSoundBuffer* b = makeBuffer(Signal(kFrames, [&](size_t i) { return 0.1 + 0.8 * double(i) / kFrames; }));
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    ASSERT_TRUE(disk.waitForSound(4096));
    ASSERT_EQ(b->Stop(), DS_OK);
    // status starts at 1 so that the 0 expected later must come from the call.
    DWORD stopped = 0, later = 0, status = 1;
    ASSERT_EQ(b->GetCurrentPosition(&stopped, nullptr), DS_OK);
    // The driver goes on writing while the buffer is stopped. This puts a stretch of silence in
    // the file and gives a position that wrongly advanced time to show it.
    ASSERT_TRUE(disk.waitForMore(4096));
    ASSERT_EQ(b->GetCurrentPosition(&later, nullptr), DS_OK);
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(later, stopped);
    EXPECT_GT(stopped, 0u);
    ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    ASSERT_TRUE(disk.waitForMore(4096));
    const std::vector<float> out = finish();

    const size_t frames = out.size() / 2;
    const size_t start = tw_test::FirstSound(out);
    // gap becomes the first silent frame after the first sound, and resume the first sounding
    // frame after that.
    size_t gap = start;
    while (gap < frames && out[2 * gap] != 0.0f)
        ++gap;
    const size_t resume = tw_test::FirstSound(out, gap);
    ASSERT_LT(resume, frames);
    // Well under the 4096 frames waited for, but enough to tell a real stop from a stray zero
    // sample.
    EXPECT_GT(resume - gap, 1000u);
    // The ramp's rise per output frame, about 0.000009 at 44100 Hz. The tolerance of 0.0001 below
    // therefore allows a slip of some 11 output frames.
    const double perFrame = 0.8 / kFrames * kRate / dsound::kMixRate;
    EXPECT_NEAR(out[2 * resume], out[2 * (gap - 1)] + perFrame, 1e-4);
    // stopped is in bytes, so halving it gives source frames. A position of 2048 bytes is frame
    // 1024 and a level of about 0.137.
    EXPECT_NEAR(out[2 * resume], 0.1 + 0.8 * stopped / 2.0 / kFrames, 1e-3);
}

TEST_F(DirectSoundTest, OnceThroughStopsAtTheEnd)
{
    // A twentieth of a second, 551 source frames.
    constexpr size_t kFrames = kRate / 20;
    IDirectSoundBuffer* b = makeBuffer(Signal(kFrames, [](size_t) { return 0.25; }));
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    // waitForSound counts every frame after the first sound, silent ones included, so three times
    // the length is reached only well after the buffer has run out.
    ASSERT_TRUE(disk.waitForSound(3 * kFrames * dsound::kMixRate / kRate));
    DWORD status = 1, position = 1;
    ASSERT_EQ(b->GetStatus(&status), DS_OK);
    ASSERT_EQ(b->GetCurrentPosition(&position, nullptr), DS_OK);
    EXPECT_EQ(status, 0u);
    // Running off the end rewinds to the start, unlike Stop, which keeps the position.
    EXPECT_EQ(position, 0u);
    const std::vector<float> out = finish();
    size_t sounding = 0;
    for (size_t n = 0; n < out.size() / 2; ++n)
        sounding += out[2 * n] != 0.0f;
    // 551 source frames become 2204 at 44100 Hz. The margin of 30 leaves room for the resampler at
    // both ends.
    EXPECT_NEAR(double(sounding), double(kFrames * dsound::kMixRate / kRate), 30.0);
}

} // namespace
