// The loop's pace: the interval chosen from the devices and the command
// line, and the pacer driven the way the loop drives it, on a test clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/win32/clock.h"
#include "shell/frame_pacer.h"
#include "shell/saver_app.h"
#include "tests/support/display_direct3d.h"

namespace {

// The braces in facts are positional: requested delay in microseconds (-1 for none), software
// rasterizer, vsync, refresh rate in Hz.
struct IntervalCase {
    const char* name;
    PaceFacts facts;
    int64_t expected;
};

// A refresh period is rounded up: 1000000 / 60 gives 16667 and 1000000 / 75 gives 13334. With
// vsync the floor is half a period, 16667 / 2 = 8333, so that presentation sets the real pace. A
// requested delay replaces the 33333 software default but is raised to the floor, so 0 becomes
// 16667 without vsync and 8333 with it.
const IntervalCase intervalCases[] = {
    {"gpu_with_vsync_leaves_it_to_presentation", {-1, false, true, 60}, 8333},
    {"gpu_without_vsync_waits_for_the_refresh", {-1, false, false, 75}, 13334},
    {"unknown_refresh_counts_as_60_hz", {-1, false, false, 0}, 16667},
    {"software_rasterizer_runs_at_30", {-1, true, false, 60}, 33333},
    {"software_rasterizer_with_vsync_still_30", {-1, true, true, 60}, 33333},
    {"delay_sets_the_pace", {50000, false, true, 60}, 50000},
    {"delay_overrides_the_software_default", {20000, true, false, 60}, 20000},
    {"delay_never_beats_the_refresh", {0, true, false, 60}, 16667},
    {"delay_zero_with_vsync_is_the_presentation", {0, false, true, 60}, 8333},
};

class FrameInterval : public testing::TestWithParam<IntervalCase> {};

TEST_P(FrameInterval, FollowsDeviceAndRequest)
{
    EXPECT_EQ(FrameIntervalMicroseconds(GetParam().facts), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameInterval, testing::ValuesIn(intervalCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameInterval, KnowsMesasSoftwareRasterizersByName)
{
    EXPECT_TRUE(IsSoftwareRasterizer("llvmpipe (LLVM 15.0.6, 256 bits) on Screen 0"));
    EXPECT_TRUE(IsSoftwareRasterizer("softpipe on Screen 0"));
    EXPECT_FALSE(IsSoftwareRasterizer("AMD Radeon RX 6600 (radeonsi, navi23) on DP-1"));
}

// The facts come from the devices as the application holds them: the
// adapter's description, the device's caps, windowed or not, the refresh rate.
struct DeviceCase {
    const char* name;
    const char* description;
    DWORD presentationIntervals;
    BOOL windowed;
    int64_t delay;
    int64_t expected;
};

// The desktop runs at 75 Hz, so the period is 13334 and half of it 6667. Only a full-screen device
// whose caps offer INTERVAL_ONE gets the half; the windowed row has the same caps and still waits
// the full period.
const DeviceCase deviceCases[] = {
    {"gpu_full_screen_with_vsync", "Radeon on DP-1", D3DPRESENT_INTERVAL_ONE, FALSE, -1, 6667},
    {"gpu_full_screen_without_vsync", "Radeon on DP-1", D3DPRESENT_INTERVAL_IMMEDIATE, FALSE, -1, 13334},
    {"gpu_windowed", "Radeon on DP-1", D3DPRESENT_INTERVAL_ONE, TRUE, -1, 13334},
    {"software_rasterizer", "llvmpipe (LLVM 15.0.6, 256 bits) on Screen 0", D3DPRESENT_INTERVAL_IMMEDIATE, FALSE, -1,
     33333},
    {"delay_asked_for", "Radeon on DP-1", D3DPRESENT_INTERVAL_ONE, FALSE, 50000, 50000},
};

class DeviceInterval : public testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceInterval, ComesFromTheScreenDevices)
{
    const DeviceCase& c = GetParam();
    auto* d3d = new twtest::TestDirect3D;
    twtest::ScriptedAdapter scripted{};
    std::snprintf(scripted.identifier.Description, sizeof scripted.identifier.Description, "%s", c.description);
    scripted.desktopMode = {1280, 720, 75, D3DFMT_X8R8G8B8};
    scripted.modes = {{1280, 720, 75, D3DFMT_X8R8G8B8}};
    scripted.hal.present = true;
    scripted.hal.caps = twtest::HardwareCaps();
    scripted.hal.caps.PresentationIntervals = c.presentationIntervals;
    scripted.hal.formats = {D3DFMT_X8R8G8B8};
    d3d->adapters.push_back(scripted);
    CSaverApp app;
    app.direct3D = d3d;
    app.frameDelayMicroseconds = c.delay;
    // This runs before any device is registered. The one delay in the table, 50000, is slower than
    // 60 Hz and therefore comes back unchanged.
    EXPECT_EQ(ChooseFrameInterval(app), c.delay >= 0 ? c.delay : 16667) << "no device: no faster than 60 Hz";

    auto* adapter = new AdapterRecord{};
    d3d->GetAdapterIdentifier(0, 0, &adapter->identifier);
    app.adapters[0] = adapter;
    ScreenDevice& screen = app.screenDevices[0];
    screen.presentParams.Windowed = c.windowed;
    // Size and format repeat the single scripted mode, the only one the adapter offers for full
    // screen.
    screen.presentParams.BackBufferWidth = 1280;
    screen.presentParams.BackBufferHeight = 720;
    screen.presentParams.BackBufferFormat = D3DFMT_X8R8G8B8;
    // Direct3D 8 accepts only the default interval for a windowed device. The full-screen rows all
    // ask for ONE, so what separates them is the caps, not this request.
    screen.presentParams.FullScreen_PresentationInterval =
        c.windowed ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_ONE;
    HWND focus = reinterpret_cast<HWND>(uintptr_t(0x100)); // the scripted object only asks that there is one
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, focus, D3DCREATE_HARDWARE_VERTEXPROCESSING, &screen.presentParams,
                                &screen.device),
              D3D_OK);
    app.screenDeviceCount = 1;
    EXPECT_EQ(ChooseFrameInterval(app), c.expected);

    // The device goes before the Direct3D object that made it. Pointers and count are cleared as
    // well, so app holds nothing stale when it leaves scope at the end of the test.
    screen.device->Release();
    screen.device = nullptr;
    app.screenDeviceCount = 0;
    delete adapter;
    app.adapters[0] = nullptr;
    app.direct3D = nullptr;
    d3d->Release();
}

INSTANTIATE_TEST_SUITE_P(Cases, DeviceInterval, testing::ValuesIn(deviceCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct LoopCase {
    const char* name;
    int64_t interval; // µs
    int64_t frameCost; // µs the frame itself takes
    int64_t messageGap; // µs between messages that end a wait early; 0: none
    int minFrames, maxFrames; // in one simulated second
};

// A 16667 wait rounded up to whole milliseconds spaces frames 17000 apart, about 59 a second,
// hence a range instead of one number. The last two rows are exact because they never wait:
// 1000000 / 40000 = 25 and 1000000 / 10000 = 100, counting a first frame at time 0.
const LoopCase loopCases[] = {
    {"refresh_60_hz_quiet", 16667, 3000, 0, 55, 60},
    {"refresh_60_hz_with_input_every_5_ms", 16667, 3000, 5000, 55, 60},
    {"software_30_fps", 33333, 25000, 0, 28, 30},
    {"software_30_fps_with_input_every_2_ms", 33333, 25000, 2000, 28, 30},
    {"frame_slower_than_the_pace_never_waits", 33333, 40000, 0, 25, 25},
    {"no_pace_left_to_presentation", 0, 10000, 0, 100, 100},
};

class PacedLoop : public testing::TestWithParam<LoopCase> {
protected:
    void SetUp() override { win32::InstallTestClock(&clock); }
    // The clock is a member of the fixture, so it must be uninstalled before the fixture is
    // destroyed.
    void TearDown() override { win32::InstallTestClock(nullptr); }
    win32::TestClock clock; // one tick a microsecond
};

// The loop's idle pass: wait while the pacer says so (the wait ends at its
// timeout or when a message arrives, whichever is first), else draw.
TEST_P(PacedLoop, NeverDrawsTwoFramesInOneInterval)
{
    const LoopCase& c = GetParam();
    FramePacer pacer;
    std::vector<LONGLONG> starts;
    LONGLONG nextMessage = c.messageGap;
    while (clock.counter < 1000000) {
        const DWORD wait = pacer.MillisecondsUntilDue(c.interval);
        if (wait == 0) {
            // The start is reported before the frame's cost is added, so the interval runs from
            // start to start and drawing time counts towards it.
            pacer.FrameStarted();
            starts.push_back(clock.counter);
            clock.counter += c.frameCost;
            continue;
        }
        LONGLONG until = clock.counter + static_cast<LONGLONG>(wait) * 1000;
        if (c.messageGap > 0 && nextMessage < until) {
            // Messages that fell due while a frame was drawn lie in the past; max keeps the clock
            // from running backwards. With a gap of 2000 and a frame of 25000, the messages at
            // 2000 to 24000 each end a wait at once, and the pacer is asked again every time
            // without a frame becoming due.
            until = std::max(nextMessage, clock.counter);
            nextMessage += c.messageGap;
        }
        clock.counter = until;
    }
    // Every neighbouring pair is checked, because a correct total could hide two frames drawn too
    // close together after an early wake-up.
    for (size_t i = 1; i < starts.size(); ++i)
        ASSERT_GE(starts[i] - starts[i - 1], c.interval) << "frames " << i - 1 << " and " << i;
    // The lower bound catches a pacer that oversleeps or loses time whenever a message interrupts
    // its wait.
    EXPECT_GE(static_cast<int>(starts.size()), c.minFrames);
    EXPECT_LE(static_cast<int>(starts.size()), c.maxFrames);
}

INSTANTIATE_TEST_SUITE_P(Cases, PacedLoop, testing::ValuesIn(loopCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
