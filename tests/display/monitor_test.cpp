// Monitor enumeration: through a scripted "USER32" module (mirroring drivers,
// unattached devices, too many displays), the single-monitor fallbacks when
// the module lacks an export, and the real monitor services on the X server
// (one monitor under Xvfb; two RandR outputs under Xorg's dummy driver).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/monitor_enumeration.h"
#include "platform/win32/display_handles.h"
#include "platform/win32/library.h"
#include "shell/saver_app.h"

namespace {

// Runs monitor enumeration against either a scripted "USER32" module or the real services. A
// scripted test fills scriptedDisplays, registers its module through UseModule and only then loads
// the monitor functions or enumerates, since the functions are looked up in the module registered
// at that time. The scripted exports are plain functions, so the displays and the call counter
// they use are shared at file level. Setup and teardown drop the looked-up functions, so that no
// test runs on another's module.
struct ScriptedDisplay {
    const char* string;
    DWORD flags;
};

std::vector<ScriptedDisplay> scriptedDisplays;
int monitorFromRectCalls = 0;

// Follows the real call's contract: a null device name selects the adapters, an index past the end
// returns FALSE to end the listing, and a structure of the wrong size is refused.
BOOL ScriptedEnumDisplayDevices(LPCSTR device, DWORD number, DISPLAY_DEVICEA* out, DWORD)
{
    if (device || number >= scriptedDisplays.size() || out->cb != sizeof *out)
        return FALSE;
    // Names the platform does not know, so that their settings read as empty.
    std::snprintf(out->DeviceName, sizeof out->DeviceName, "\\\\.\\SCRIPTED%u", number + 1);
    std::snprintf(out->DeviceString, sizeof out->DeviceString, "%s", scriptedDisplays[number].string);
    out->StateFlags = scriptedDisplays[number].flags;
    return TRUE;
}

// Ignores the rectangle and hands out a new handle per call, 0x5001 and then 0x5002, so handles
// differ between monitors and the counter tells how many lookups were made.
HMONITOR ScriptedMonitorFromRect(LPCRECT, DWORD)
{
    return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(0x5000 + ++monitorFromRectCalls));
}

template <class F> FARPROC Export(F* f) { return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f)); }

// The real exports except the two that the enumeration is scripted through.
std::vector<win32::BuiltinExport> ScriptedExports(const char* without = nullptr)
{
    std::vector<win32::BuiltinExport> all = {
        {"GetSystemMetrics", Export(&GetSystemMetrics)},
        {"MonitorFromWindow", Export(&MonitorFromWindow)},
        {"MonitorFromRect", Export(&ScriptedMonitorFromRect)},
        {"MonitorFromPoint", Export(&MonitorFromPoint)},
        {"EnumDisplayMonitors", Export(&EnumDisplayMonitors)},
        {"GetMonitorInfoA", Export(&GetMonitorInfoA)},
        {"EnumDisplayDevicesA", Export(&ScriptedEnumDisplayDevices)},
    };
    // A null name keeps the whole table; otherwise the one export of that name is left out, which
    // is enough to make loading fail.
    std::vector<win32::BuiltinExport> kept;
    for (const auto& e : all)
        if (!without || std::strcmp(e.name, without) != 0)
            kept.push_back(e);
    return kept;
}

class MonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp bypasses the test body but TearDown still runs, so the cleanup there
        // must work when the test has registered no module.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server (DISPLAY)";
        ForgetMonitorApi();
    }
    void TearDown() override
    {
        // The standard module goes back in place before the fixture dies, because the scripted one
        // and its export table are members of it. The window calls are reset for the test that
        // replaces them.
        win32::RegisterUser32Module();
        win32::ResetWindowCalls();
        ForgetMonitorApi();
        scriptedDisplays.clear();
    }
    void UseModule(const char* without = nullptr)
    {
        // Stored in a member first, since the module points into this vector's buffer; resizing
        // the vector afterwards could leave that pointer dangling.
        exports = ScriptedExports(without);
        module = {"USER32", exports.data(), exports.size()};
        win32::RegisterBuiltinModule(&module);
    }
    std::vector<win32::BuiltinExport> exports;
    win32::BuiltinModule module = {};
    CSaverApp app;
};

TEST_F(MonitorTest, MirroringDriversTakeNoRecordAndUnattachedOnesHaveNoHandle)
{
    scriptedDisplays = {{"First", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE},
                        {"Mirror", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_MIRRORING_DRIVER},
                        {"Second", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP},
                        {"Detached", 0}};
    UseModule();
    ASSERT_TRUE(LoadMonitorApi());
    app.EnumerateMonitors();
    // Four displays give three records: the mirroring driver is skipped without leaving a gap, so
    // "Second" moves up to index 1. The detached display keeps a record but has a null handle.
    ASSERT_EQ(app.monitorCount, 3u);
    EXPECT_STREQ(app.monitors[0].name, "First");
    EXPECT_STREQ(app.monitors[1].name, "Second");
    EXPECT_STREQ(app.monitors[2].name, "Detached");
    EXPECT_NE(app.monitors[0].monitor, nullptr);
    EXPECT_NE(app.monitors[1].monitor, app.monitors[0].monitor);
    EXPECT_EQ(app.monitors[2].monitor, nullptr);
    EXPECT_EQ(monitorFromRectCalls, 2) << "no handle is looked up for a detached device";
    for (DWORD i = 0; i < 3; ++i)
        EXPECT_EQ(app.monitors[i].adapterIndex, -1);
}

TEST_F(MonitorTest, OnlyTheFirstNineDisplaysGetRecords)
{
    scriptedDisplays.assign(10, {"Display", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP});
    UseModule();
    // Ten displays are offered and the tenth is ignored. The test does not load the functions
    // itself; EnumerateMonitors does that on its own.
    app.EnumerateMonitors();
    EXPECT_EQ(app.monitorCount, 9u);
}

TEST_F(MonitorTest, AMissingExportMakesEveryFallbackServe)
{
    scriptedDisplays.assign(3, {"Scripted", DISPLAY_DEVICE_ATTACHED_TO_DESKTOP});
    // One missing export rejects the whole set: the scripted device listing is still there with
    // three displays, yet the single fallback monitor is reported.
    UseModule("EnumDisplayMonitors");
    EXPECT_FALSE(LoadMonitorApi());
    app.EnumerateMonitors();
    ASSERT_EQ(app.monitorCount, 1u);
    EXPECT_STREQ(app.monitors[0].name, "DISPLAY");
    const HMONITOR primary = reinterpret_cast<HMONITOR>(primaryMonitorFallback);
    EXPECT_EQ(app.monitors[0].monitor, primary);
    const RECT& r = app.monitors[0].screenRect;
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_GT(r.right, 0);

    const LONG width = GetSystemMetrics(SM_CXSCREEN);
    // The right edge of a RECT is exclusive, so a rectangle starting at x = width shares no pixel
    // with the screen. The overlapping one further down shares exactly one, at x = width - 1 and y
    // = 0, and that is enough for a match.
    const RECT rightOfScreen = {width, 0, width + 100, 100};
    EXPECT_EQ(MonitorFromRectCompat(&rightOfScreen, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(MonitorFromRectCompat(&rightOfScreen, MONITOR_DEFAULTTOPRIMARY), primary);
    const RECT overlapping = {width - 1, -50, width + 100, 1};
    EXPECT_EQ(MonitorFromRectCompat(&overlapping, MONITOR_DEFAULTTONULL), primary);
    EXPECT_EQ(MonitorFromWindowCompat(nullptr, MONITOR_DEFAULTTONEAREST), primary);
    EXPECT_EQ(MonitorFromWindowCompat(nullptr, MONITOR_DEFAULTTONULL), nullptr) << "no such window";

    // A minimized window is placed by its restored rectangle.
    win32::windowCalls.IsIconic = [](HWND) -> BOOL { return TRUE; };
    win32::windowCalls.GetWindowRect = [](HWND, LPRECT r) -> BOOL {
        *r = {-32000, -32000, -31840, -31970};
        return TRUE;
    };
    win32::windowCalls.GetRestoredWindowRect = [](HWND, LPRECT r) -> BOOL {
        *r = {10, 10, 200, 200};
        return TRUE;
    };
    // The window rectangle lies far off the screen and would give null with this flag, so the
    // primary can only come from the restored rectangle.
    EXPECT_EQ(MonitorFromWindowCompat(reinterpret_cast<HWND>(1), MONITOR_DEFAULTTONULL), primary);

    MONITORINFOEXA info = {};
    // Sizes below MONITORINFO are refused. Exactly MONITORINFO is accepted and leaves szDevice
    // untouched, still zero from the initialiser; the larger MONITORINFOEXA size also fills in the
    // name.
    info.cbSize = sizeof(MONITORINFO) - 1;
    EXPECT_FALSE(GetMonitorInfoCompat(primary, &info));
    info.cbSize = sizeof(MONITORINFO);
    ASSERT_TRUE(GetMonitorInfoCompat(primary, &info));
    EXPECT_EQ(info.rcMonitor.right, width);
    EXPECT_EQ(info.dwFlags, static_cast<DWORD>(MONITORINFOF_PRIMARY));
    EXPECT_EQ(info.szDevice[0], '\0') << "the short block has no device name";
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoCompat(primary, &info));
    EXPECT_STREQ(info.szDevice, "DISPLAY");
    EXPECT_FALSE(GetMonitorInfoCompat(reinterpret_cast<HMONITOR>(0x5001), &info));

    DISPLAY_DEVICEA device = {};
    device.cb = sizeof device - 1;
    EXPECT_FALSE(EnumDisplayDevicesCompat(nullptr, 0, &device, 0));
    device.cb = sizeof device;
    EXPECT_FALSE(EnumDisplayDevicesCompat(nullptr, 1, &device, 0));
    EXPECT_FALSE(EnumDisplayDevicesCompat("DISPLAY", 0, &device, 0));
    ASSERT_TRUE(EnumDisplayDevicesCompat(nullptr, 0, &device, 0));
    // 5 is DISPLAY_DEVICE_ATTACHED_TO_DESKTOP (1) plus DISPLAY_DEVICE_PRIMARY_DEVICE (4).
    EXPECT_EQ(device.StateFlags, 5u);
}

TEST_F(MonitorTest, TheRealServicesListEveryOutputOfTheXServer)
{
    app.EnumerateMonitors();
    ASSERT_TRUE(LoadMonitorApi());
    const int count = GetSystemMetrics(SM_CMONITORS);
    ASSERT_GE(count, 1);
    ASSERT_EQ(app.monitorCount, static_cast<DWORD>(count));
    const MonitorRecord& first = app.monitors[0];
    EXPECT_NE(first.name[0], '\0');
    EXPECT_EQ(first.monitor, win32::MonitorFromDisplayIndex(0));
    EXPECT_EQ(first.screenRect.left, 0);
    EXPECT_EQ(first.screenRect.top, 0);
    EXPECT_EQ(first.screenRect.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(first.screenRect.bottom, GetSystemMetrics(SM_CYSCREEN));

    MONITORINFOEXA info = {};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoCompat(first.monitor, &info));
    EXPECT_EQ(info.rcMonitor.right, first.screenRect.right);
    EXPECT_EQ(info.dwFlags, static_cast<DWORD>(MONITORINFOF_PRIMARY));
    EXPECT_STREQ(info.szDevice, "\\\\.\\DISPLAY1");
    RECT work = {};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_LE(work.right, first.screenRect.right);

    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    ASSERT_TRUE(EnumDisplaySettingsA("\\\\.\\DISPLAY1", ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(mode.dmPelsWidth, static_cast<DWORD>(first.screenRect.right));
    EXPECT_TRUE(EnumDisplaySettingsA(nullptr, 0, &mode)) << "the display lists its modes";
    EXPECT_FALSE(EnumDisplaySettingsA("\\\\.\\DISPLAY99", ENUM_CURRENT_SETTINGS, &mode));

    // Overlaps no output, so the default flag alone decides between null and the nearest monitor.
    const RECT farAway = {100000, 100000, 100010, 100010};
    EXPECT_EQ(MonitorFromRectCompat(&farAway, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_NE(MonitorFromRectCompat(&farAway, MONITOR_DEFAULTTONEAREST), nullptr);
}

// Run by run-two-monitors.sh on Xorg's dummy driver.
TEST_F(MonitorTest, TwoOutputsGiveTwoMonitorsSideBySide)
{
    const char* layout = std::getenv("TW_TWO_MONITORS");
    // The variable names the layout the server was set up with; each of the two layouts has its
    // own test, so at most one of them runs on a given server.
    if (!layout || std::strcmp(layout, "right") != 0)
        GTEST_SKIP() << "runs on the two-output Xorg server of run-two-monitors.sh";
    app.EnumerateMonitors();
    ASSERT_EQ(app.monitorCount, 2u);
    const RECT& a = app.monitors[0].screenRect;
    const RECT& b = app.monitors[1].screenRect;
    EXPECT_EQ(std::vector<LONG>({a.left, a.top, a.right, a.bottom}), std::vector<LONG>({0, 0, 1024, 768}));
    // The second output is 800x600 and starts where the first ends: 1024 + 800 = 1824, which is
    // also the virtual screen's width.
    EXPECT_EQ(std::vector<LONG>({b.left, b.top, b.right, b.bottom}), std::vector<LONG>({1024, 0, 1824, 600}));
    EXPECT_EQ(app.monitors[0].monitor, win32::MonitorFromDisplayIndex(0));
    EXPECT_EQ(app.monitors[1].monitor, win32::MonitorFromDisplayIndex(1));

    MONITORINFO info = {};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfoCompat(app.monitors[1].monitor, &info));
    EXPECT_EQ(info.dwFlags, 0u);
    EXPECT_EQ(info.rcMonitor.left, 1024);
    // Covers 24 columns of the first monitor and 376 of the second; the larger overlap wins.
    const RECT mostlyRight = {1000, 100, 1400, 200};
    EXPECT_EQ(MonitorFromRectCompat(&mostlyRight, MONITOR_DEFAULTTONULL), app.monitors[1].monitor);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1824);
}

// The primary at the X server's 800,0 stays at the origin of the virtual
// screen, so a monitor left of it has a negative left edge.
TEST_F(MonitorTest, ASecondMonitorLeftOfThePrimaryLiesAtNegativeX)
{
    const char* layout = std::getenv("TW_TWO_MONITORS");
    if (!layout || std::strcmp(layout, "left") != 0)
        GTEST_SKIP() << "runs on the two-output Xorg server of run-two-monitors.sh with the second output left";
    app.EnumerateMonitors();
    ASSERT_EQ(app.monitorCount, 2u);
    const RECT& a = app.monitors[0].screenRect;
    const RECT& b = app.monitors[1].screenRect;
    EXPECT_EQ(std::vector<LONG>({a.left, a.top, a.right, a.bottom}), std::vector<LONG>({0, 0, 1024, 768}));
    // An 800 pixel wide monitor ending at the primary's left edge spans -800 to 0, so the virtual
    // screen starts at -800 and x = -10 falls on this monitor.
    EXPECT_EQ(std::vector<LONG>({b.left, b.top, b.right, b.bottom}), std::vector<LONG>({-800, 0, 0, 600}));
    EXPECT_NE(app.monitors[1].monitor, nullptr);
    EXPECT_NE(app.monitors[1].monitor, app.monitors[0].monitor);
    EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), -800);
    const POINT left = {-10, 10};
    EXPECT_EQ(MonitorFromPoint(left, MONITOR_DEFAULTTONULL), app.monitors[1].monitor);
}

} // namespace
