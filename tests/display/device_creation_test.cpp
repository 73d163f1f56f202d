// Device creation, the full-screen mode policy and step-down, the fallback mode
// in the real registry store, windowed devices, lost-device recovery and
// release, with the hooks in pairs; on the scripted Direct3D object.
#include <gtest/gtest.h>

#include "platform/win32/registry.h"
#include "tests/display/display_fixture.h"
#include "tests/support/temp_config.h"

namespace twtest {
namespace {

// What a case compares of a display mode. The refresh rate is left out, so a wrong rate does not
// fail these tests.
struct Triple {
    UINT width, height;
    D3DFORMAT format;
    bool operator==(const Triple&) const = default;
};

void PrintTo(const Triple& t, std::ostream* os) { *os << t.width << "x" << t.height << "/" << t.format; }

Triple Created(const CreateCall& c)
{
    return {c.params.BackBufferWidth, c.params.BackBufferHeight, c.params.BackBufferFormat};
}

// Wraps the expected entries in a call because the preprocessor would split a bare braced list at
// its commas inside EXPECT_EQ.
std::vector<std::string> Log(std::initializer_list<const char*> entries)
{
    return std::vector<std::string>(entries.begin(), entries.end());
}

// Turns a hardware adapter into one that offers only a software device. The hardware description
// has to be copied to the software slot before it is cleared, and the software caps go in after
// the copy, which would otherwise overwrite them.
ScriptedAdapter SoftwareAdapter(HMONITOR monitor, std::vector<D3DDISPLAYMODE> modes, BYTE tag)
{
    ScriptedAdapter a = HardwareAdapter(monitor, std::move(modes), tag);
    a.sw = a.hal;
    a.sw.caps = SoftwareCaps();
    a.hal = {};
    return a;
}

// Presets full screen and a depth buffer for the plain tests and for ModePolicy and Recovery.
// Windowed tests derive from DisplayTest directly and set their own mode.
class FullScreenTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        app.mode = FullScreen;
        app.needsDepthBuffer = TRUE;
    }
};

// One adapter set-up and the mode its device must get. An empty preferred mode means automatic
// choice. The name becomes part of the test's name, so it must be unique and made of letters and
// digits.
struct PolicyCase {
    const char* name;
    bool software;
    D3DDISPLAYMODE desktop;
    std::vector<D3DDISPLAYMODE> modes;
    PreferredMode preferred;
    Triple expected;
};

void PrintTo(const PolicyCase& c, std::ostream* os) { *os << c.name; }

class ModePolicy : public FullScreenTest, public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(ModePolicy, ChoosesTheModeTheDeviceIsCreatedIn)
{
    const PolicyCase& c = GetParam();
    AddMonitors(1);
    ScriptedAdapter a =
        c.software ? SoftwareAdapter(FakeMonitor(0), c.modes, 1) : HardwareAdapter(FakeMonitor(0), c.modes, 1);
    // Set before push_back, which stores a copy; a later change to this local would not reach the
    // scripted adapter.
    a.desktopMode = c.desktop;
    d3d->adapters.push_back(a);
    Enumerate();
    // The preference can be set only after Enumerate has filled in the adapter records, and must
    // be there before the devices are created.
    app.adapters[0]->preferredMode = c.preferred;
    app.CreateScreenDevices();
    ASSERT_FALSE(app.errorRecorded);
    // Exactly one call shows that the mode was the first choice and was not reached by stepping
    // down after a failure.
    ASSERT_EQ(d3d->createCalls.size(), 1u);
    EXPECT_EQ(Created(d3d->createCalls[0]), c.expected);
    EXPECT_EQ(d3d->createCalls[0].type, c.software ? D3DDEVTYPE_SW : D3DDEVTYPE_HAL);
}

const D3DDISPLAYMODE desktop1280 = {1280, 1024, 60, D3DFMT_X8R8G8B8};

// In the mode lists 22 is X8R8G8B8 and 23 is R5G6B5. A preference must match in size and format:
// 1024x768 in 16 bit is refused although that size is listed in 32 bit, and the desktop size is
// used. With no 1920x1080 listed, 1280x1024 in 32 bit beats the same size in 16 bit that comes
// before it. The software device passes over 640x400 and takes 640x480 in 16 bit, but keeps the
// first mode when all are 400 lines high.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModePolicy,
    ::testing::Values(PolicyCase{"DesktopSizeIn32Bit",
                                 false,
                                 desktop1280,
                                 Modes({{1280, 1024, 23}, {1280, 1024, 22}, {1024, 768, 22}}),
                                 {},
                                 {1280, 1024, D3DFMT_X8R8G8B8}},
                      PolicyCase{"DesktopSizeInItsOnlyFormat",
                                 false,
                                 desktop1280,
                                 Modes({{1280, 1024, 23}, {1024, 768, 22}}),
                                 {},
                                 {1280, 1024, D3DFMT_R5G6B5}},
                      PolicyCase{"UnlistedPreferenceIsAutomatic",
                                 false,
                                 desktop1280,
                                 Modes({{1024, 768, 22}, {1280, 1024, 22}}),
                                 {1024, 768, D3DFMT_R5G6B5},
                                 {1280, 1024, D3DFMT_X8R8G8B8}},
                      PolicyCase{"ListedPreferenceWins",
                                 false,
                                 desktop1280,
                                 Modes({{800, 600, 22}, {1280, 1024, 22}}),
                                 {800, 600, D3DFMT_X8R8G8B8},
                                 {800, 600, D3DFMT_X8R8G8B8}},
                      PolicyCase{"NoDesktopSizeTakesTheLargest32Bit",
                                 false,
                                 {1920, 1080, 60, D3DFMT_X8R8G8B8},
                                 Modes({{800, 600, 22}, {1280, 1024, 23}, {1280, 1024, 22}, {1024, 768, 23}}),
                                 {},
                                 {1280, 1024, D3DFMT_X8R8G8B8}},
                      PolicyCase{"SoftwareSmallest16BitSkipping400",
                                 true,
                                 desktop1280,
                                 Modes({{640, 400, 23}, {640, 480, 23}, {640, 480, 22}, {800, 600, 23}}),
                                 {},
                                 {640, 480, D3DFMT_R5G6B5}},
                      PolicyCase{"SoftwareAll400KeepsTheFirst",
                                 true,
                                 desktop1280,
                                 Modes({{640, 400, 22}, {800, 400, 22}}),
                                 {},
                                 {640, 400, D3DFMT_X8R8G8B8}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both current and expected are indices into modes. When moves is false they are equal, since a
// failed step must leave the current mode as it was.
struct StepCase {
    const char* name;
    std::vector<D3DDISPLAYMODE> modes; // in ModeOrder order
    DWORD current;
    bool moves;
    DWORD expected;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class StepDown : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepDown, MovesToTheNextSmallerModePreferring32Bit)
{
    const StepCase& c = GetParam();
    static DeviceRecord device;
    // The record is static and keeps its contents from case to case. Without this reset modeCount
    // would go on from the last case and the indices would point at old modes.
    device = {};
    for (const D3DDISPLAYMODE& m : c.modes)
        device.modes[device.modeCount++] = {m.Width, m.Height, m.Format, 0x20, D3DFMT_UNKNOWN};
    device.currentMode = c.current;
    EXPECT_EQ(StepDownMode(device), c.moves);
    EXPECT_EQ(device.currentMode, c.expected);
}

// From index 3, 1024x768 in 16 bit, the step goes to 800x600 in 32 bit at index 2, not to its
// 16-bit twin at index 1. From 1024x768 in 32 bit it first tries the same size in 16 bit. The
// third case picks 800x768 with 614,400 pixels over the wider 1024x480 with 491,520. In the last
// case a larger 32-bit mode exists, but a step never goes up, so the index stays 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepDown,
    ::testing::Values(StepCase{"To32BitAtTheNextSize",
                               Modes({{640, 480, 22}, {800, 600, 23}, {800, 600, 22}, {1024, 768, 23}}), 3, true, 2},
                      StepCase{"From32BitToTheSameSizeIn16", Modes({{800, 600, 22}, {1024, 768, 23}, {1024, 768, 22}}),
                               2, true, 1},
                      StepCase{"TheLargestSmallerModeEvenWhenNarrower",
                               Modes({{800, 768, 22}, {1024, 480, 23}, {1280, 1024, 23}}), 2, true, 0},
                      StepCase{"NothingSmaller", Modes({{640, 480, 23}, {800, 600, 22}}), 0, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FullScreenTest, StepDownStoresTheModeThatWorkedForThatMonitor)
{
    TempConfigHome config;
    std::snprintf(app.registryPath, sizeof app.registryPath, "%s", "Software\\Test\\Saver");
    AddMonitors(2);
    d3d->adapters = {HardwareAdapter(FakeMonitor(0), Modes({{1024, 768, 22}}), 1),
                     HardwareAdapter(FakeMonitor(1), Modes({{1280, 1024, 23}, {1280, 1024, 22}}), 2)};
    d3d->adapters[1].desktopMode = desktop1280;
    // Only the second adapter refuses, and only in 32 bit. Its first attempt at 1280x1024 fails
    // and the step to 16 bit at the same size succeeds, while the first adapter gets its device at
    // once.
    d3d->createResult = [](const CreateCall& c) {
        return c.adapter == 1 && c.params.BackBufferFormat == D3DFMT_X8R8G8B8 ? D3DERR_OUTOFVIDEOMEMORY : S_OK;
    };
    Enumerate();
    app.CreateScreenDevices();
    EXPECT_FALSE(app.errorRecorded);
    ASSERT_EQ(app.screenDeviceCount, 2u);
    // The last call is the attempt that worked, so it must carry the stepped-down format.
    EXPECT_EQ(Created(d3d->createCalls.back()), (Triple{1280, 1024, D3DFMT_R5G6B5}));
    EXPECT_EQ(app.adapters[1]->preferredMode.format, static_cast<DWORD>(D3DFMT_R5G6B5));

    HKEY key = nullptr;
    // Key names count monitors from 1, so adapter index 1 is stored under "Screen 2".
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Test\\Saver\\Screen 2", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD value = 0, size = sizeof value;
    const std::pair<const char*, DWORD> expected[] = {{"Width", 1280}, {"Height", 1024}, {"Format", 23}};
    for (const auto& [name, want] : expected) {
        // RegQueryValueExA takes the buffer size in and writes the data size back through the same
        // variable, so it is set again before each query.
        size = sizeof value;
        ASSERT_EQ(RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
        EXPECT_EQ(value, want) << name;
    }
    GUID id = {};
    size = sizeof id;
    ASSERT_EQ(RegQueryValueExA(key, "Adapter ID", nullptr, nullptr, reinterpret_cast<BYTE*>(&id), &size),
              ERROR_SUCCESS);
    // The adapter's identifier is stored beside the mode, which ties the saved mode to that
    // adapter and not just to the screen number.
    EXPECT_TRUE(id == d3d->adapters[1].identifier.DeviceIdentifier);
    RegCloseKey(key);
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Test\\Saver\\Screen 1", 0, KEY_READ, &key), ERROR_SUCCESS)
        << "the monitor that needed no step-down stores nothing";
}

// Creation itself succeeds here; the approval hook turns down every device. The larger mode is
// tried first, then 800x600, and with nothing smaller left the run ends in ErrCreateDevice. A live
// count of 0 proves that both refused devices were released.
TEST_F(FullScreenTest, ARefusedDeviceIsReleasedAndTheNextModeTried)
{
    AddMonitors(1);
    d3d->adapters = {HardwareAdapter(FakeMonitor(0), Modes({{800, 600, 22}, {1024, 768, 22}}), 1)};
    Enumerate();
    app.approveResult = E_FAIL;
    app.CreateScreenDevices();
    EXPECT_TRUE(app.errorRecorded);
    EXPECT_EQ(app.errorResult, ErrCreateDevice);
    EXPECT_EQ(app.screenDeviceCount, 0u);
    ASSERT_EQ(d3d->createCalls.size(), 2u);
    EXPECT_EQ(Created(d3d->createCalls[1]), (Triple{800, 600, D3DFMT_X8R8G8B8}));
    EXPECT_EQ(d3d->liveDevices(), 0);
}

TEST_F(FullScreenTest, OneDevicePerMonitorOnItsOwnWindowWithHooksInPairs)
{
    AddMonitors(2);
    d3d->adapters = {HardwareAdapter(FakeMonitor(0), Modes({{1024, 768, 22}}), 1),
                     HardwareAdapter(FakeMonitor(1), Modes({{1024, 768, 22}}), 2)};
    Enumerate();
    app.CreateScreenDevices();
    ASSERT_FALSE(app.errorRecorded);
    ASSERT_EQ(app.screenDeviceCount, 2u);
    for (DWORD i = 0; i < 2; ++i) {
        const CreateCall& c = d3d->createCalls[i];
        EXPECT_EQ(c.adapter, i);
        // Both devices share the main window as focus window; only the device window belongs to
        // the monitor.
        EXPECT_EQ(c.focus, app.mainWindow);
        EXPECT_EQ(c.params.hDeviceWindow, app.monitors[i].window);
        EXPECT_FALSE(c.params.Windowed);
        EXPECT_EQ(c.params.BackBufferCount, 1u);
        EXPECT_EQ(c.params.SwapEffect, D3DSWAPEFFECT_DISCARD);
        EXPECT_EQ(c.params.FullScreen_PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_ONE));
        EXPECT_TRUE(c.params.EnableAutoDepthStencil);
        EXPECT_EQ(c.params.AutoDepthStencilFormat, D3DFMT_D16);
        EXPECT_EQ(c.behaviour, 0x50u);
        EXPECT_EQ(app.screenDevices[i].monitorIndex, i);
        EXPECT_TRUE(app.screenDevices[i].created && app.screenDevices[i].restored);
    }
    // Each device finishes its created and reset hooks before the next one starts, and describe
    // runs once after them all.
    EXPECT_EQ(app.log, Log({"created 0", "reset 0", "created 1", "reset 1", "describe"}));
    EXPECT_EQ(app.saverRect.left, 0);
    // Two monitors of 1024 pixels side by side span 0 to 2048, so the second one starts at 1024,
    // as the switch below confirms.
    EXPECT_EQ(app.saverRect.right, 2048);
    app.SwitchToScreenDevice(1);
    EXPECT_EQ(app.currentRect.left, 1024);
    EXPECT_EQ(app.backBufferDesc.Width, 1024u);
    EXPECT_EQ(app.activeDevice, app.screenDevices[1].device);

    // Cleared so that the next check sees only the hooks that the release runs.
    app.log.clear();
    app.ReleaseScreenDevices();
    // The release undoes the set-up in reverse for each device, lost before destroyed, but still
    // walks the devices in creation order.
    EXPECT_EQ(app.log, Log({"lost 0", "destroyed 0", "lost 1", "destroyed 1"}));
    EXPECT_EQ(app.direct3D, nullptr);
    EXPECT_EQ(app.screenDeviceCount, 0u);
    EXPECT_EQ(d3d->refCount(), 1u) << "only the test's reference is left";
}

TEST_F(FullScreenTest, MonitorsThatCannotOrMayNotDrawAreLeftBlack)
{
    AddMonitors(3);
    d3d->adapters = {HardwareAdapter(FakeMonitor(0), Modes({{1024, 768, 22}}), 1),
                     HardwareAdapter(FakeMonitor(1), Modes({{1024, 768, 22}}), 2),
                     HardwareAdapter(FakeMonitor(2), Modes({{1024, 768, 22}}), 3)};
    Enumerate();
    app.adapters[0]->disableHardware = TRUE; // hardware only: black for this run
    app.adapters[1]->leaveBlack = TRUE;
    app.CreateScreenDevices();
    EXPECT_FALSE(app.errorRecorded);
    ASSERT_EQ(app.screenDeviceCount, 1u);
    // Devices are packed without gaps, so the only device sits at index 0 although it belongs to
    // adapter 2. Code must go through adapterOrdinal and not assume that the two indices agree.
    EXPECT_EQ(app.screenDevices[0].adapterOrdinal, 2u);
    // Device creation itself set this flag: with hardware disabled and no software device to fall
    // back on, the adapter is treated as one to leave black, and no error is recorded.
    EXPECT_TRUE(app.adapters[0]->leaveBlack);
}

// One monitor's failure does not stop the other from getting its device, but once the error is
// recorded no set-up hook runs for either, not even describe.
TEST_F(FullScreenTest, AFailedMonitorRecordsTheErrorAndSkipsTheSetUpHooks)
{
    AddMonitors(2);
    d3d->adapters = {HardwareAdapter(FakeMonitor(0), Modes({{1024, 768, 22}}), 1),
                     HardwareAdapter(FakeMonitor(1), Modes({{1024, 768, 22}}), 2)};
    d3d->createResult = [](const CreateCall& c) { return c.adapter == 0 ? D3DERR_NOTAVAILABLE : S_OK; };
    Enumerate();
    app.CreateScreenDevices();
    EXPECT_EQ(app.errorResult, ErrCreateDevice);
    ASSERT_EQ(app.screenDeviceCount, 1u);
    EXPECT_EQ(app.screenDevices[0].adapterOrdinal, 1u);
    EXPECT_TRUE(app.log.empty());
    app.ReleaseScreenDevices();
    EXPECT_TRUE(app.log.empty()) << "no hook ran, so none is undone";
}

// Unlike a failed device creation, a failed hook does not end the set-up: the second device still
// gets its created hook and describe still runs. Since no created hook succeeded, the release has
// nothing to undo and calls neither lost nor destroyed.
TEST_F(FullScreenTest, AFailedCreatedHookSkipsItsResetAndTheWalkGoesOn)
{
    AddMonitors(2);
    d3d->adapters = {HardwareAdapter(FakeMonitor(0), Modes({{1024, 768, 22}}), 1),
                     HardwareAdapter(FakeMonitor(1), Modes({{1024, 768, 22}}), 2)};
    Enumerate();
    app.createdResult = E_FAIL;
    app.CreateScreenDevices();
    EXPECT_EQ(app.errorResult, ErrDeviceSetup);
    EXPECT_EQ(app.log, Log({"created 0", "created 1", "describe"}));
    app.log.clear();
    app.ReleaseScreenDevices();
    EXPECT_TRUE(app.log.empty());
}

TEST_F(FullScreenTest, SingleScreenOnlyDrawsOnTheBestAdapter)
{
    AddMonitors(2);
    // The first adapter has only a software device, so picking the second shows that the choice
    // goes by device type and not by adapter order.
    ScriptedAdapter first = SoftwareAdapter(FakeMonitor(0), Modes({{1024, 768, 22}}), 1);
    d3d->adapters = {first, HardwareAdapter(FakeMonitor(1), Modes({{1024, 768, 22}}), 2)};
    Enumerate();
    app.singleScreenOnly = TRUE;
    app.CreateScreenDevices();
    ASSERT_EQ(app.screenDeviceCount, 1u);
    EXPECT_EQ(app.screenDevices[0].adapterOrdinal, 1u);
}

// With adapterOnMonitor false the adapter reports a monitor that was never added. The default
// expectedFormat lets rows that expect 32 bit, or an error, leave it out.
struct WindowedCase {
    const char* name;
    RunMode mode;
    bool adapterOnMonitor;
    bool createFails;
    std::vector<D3DFORMAT> windowedFormats;
    HRESULT expectedError; // S_OK: created
    D3DFORMAT expectedFormat = D3DFMT_X8R8G8B8;
};

void PrintTo(const WindowedCase& c, std::ostream* os) { *os << c.name; }

class Windowed : public DisplayTest, public ::testing::WithParamInterface<WindowedCase> {};

TEST_P(Windowed, CreatesOneDeviceOnTheMainWindowOrRecordsTheModesError)
{
    const WindowedCase& c = GetParam();
    app.mode = c.mode;
    app.needsDepthBuffer = TRUE;
    AddMonitors(1);
    d3d->adapters = {
        HardwareAdapter(c.adapterOnMonitor ? FakeMonitor(0) : FakeMonitor(5), Modes({{1024, 768, 22}}), 1)};
    d3d->adapters[0].hal.windowedFormats = c.windowedFormats;
    if (c.createFails)
        d3d->createResult = [](const CreateCall&) { return D3DERR_NOTAVAILABLE; };
    Enumerate();
    app.CreateScreenDevices();
    // Checked before the split below because the flag must be set even when no device could be
    // made.
    EXPECT_TRUE(app.windowed);
    if (c.expectedError != S_OK) {
        EXPECT_TRUE(app.errorRecorded);
        EXPECT_EQ(app.errorResult, c.expectedError);
        EXPECT_EQ(app.screenDeviceCount, 0u);
        // Leaves early because a failed case may have made no create call, and createCalls[0]
        // below would then not exist.
        return;
    }
    ASSERT_EQ(app.screenDeviceCount, 1u);
    const CreateCall& call = d3d->createCalls[0];
    EXPECT_TRUE(call.params.Windowed);
    // In windowed mode a width of 0 makes Direct3D take the size from the client area of the
    // device window.
    EXPECT_EQ(call.params.BackBufferWidth, 0u);
    EXPECT_EQ(call.params.BackBufferFormat, c.expectedFormat);
    EXPECT_EQ(call.params.hDeviceWindow, app.mainWindow);
    EXPECT_EQ(call.focus, app.mainWindow);
    EXPECT_EQ(call.params.FullScreen_PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_DEFAULT));
    EXPECT_EQ(call.params.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(app.log, Log({"created 0", "reset 0", "describe"}));
}

// R5G6B5 alone still works as the last format tried, while X1R5G5B5 alone is not among those tried
// and ends in ErrCreateDevice. The same refused creation gives ErrNoPreview in Preview but
// ErrCreateDevice in Test. Preview with no adapter on a monitor also gives ErrCreateDevice, so
// ErrNoPreview stands only for a failed creation here.
INSTANTIATE_TEST_SUITE_P(
    Cases, Windowed,
    ::testing::Values(WindowedCase{"Test", Test, true, false, {}, S_OK},
                      WindowedCase{"Preview", Preview, true, false, {}, S_OK},
                      WindowedCase{
                          "LastBackBufferFormatTried", Test, true, false, {D3DFMT_R5G6B5}, S_OK, D3DFMT_R5G6B5},
                      WindowedCase{"NoBackBufferFormat", Test, true, false, {D3DFMT_X1R5G5B5}, ErrCreateDevice},
                      WindowedCase{"PreviewCreateFails", Preview, true, true, {}, ErrNoPreview},
                      WindowedCase{"TestCreateFails", Test, true, true, {}, ErrCreateDevice},
                      WindowedCase{"PreviewWithoutAdapterOnAMonitor", Preview, false, false, {}, ErrCreateDevice}),
    [](const auto& info) { return std::string(info.param.name); });

// The first three results are scripted: the device's cooperative level, its Reset and the app's
// reset hook. The rest is expected: the return value of RecoverScreenDevice, the hooks run,
// whether an error is recorded and whether the device counts as restored afterwards.
struct RecoveryCase {
    const char* name;
    HRESULT level;
    HRESULT reset;
    HRESULT onReset;
    BOOL goesOn;
    std::vector<std::string> log;
    BOOL error;
    BOOL restored;
};

void PrintTo(const RecoveryCase& c, std::ostream* os) { *os << c.name; }

class Recovery : public FullScreenTest, public ::testing::WithParamInterface<RecoveryCase> {};

TEST_P(Recovery, ResetsWithTheHooksInPairs)
{
    const RecoveryCase& c = GetParam();
    AddMonitors(1);
    d3d->adapters = {HardwareAdapter(FakeMonitor(0), Modes({{1024, 768, 22}}), 1)};
    Enumerate();
    app.CreateScreenDevices();
    ASSERT_EQ(app.screenDeviceCount, 1u);
    TestDevice* device = d3d->devices[0];
    // The failures are scripted only after creation, which runs the reset hook too and would
    // otherwise fail before recovery is reached.
    device->cooperativeLevel = c.level;
    device->resetResult = c.reset;
    app.resetResult = c.onReset;
    app.log.clear();

    app.SwitchToScreenDevice(0);
    EXPECT_EQ(app.RecoverScreenDevice(0), c.goesOn);
    EXPECT_EQ(app.log, c.log);
    EXPECT_EQ(app.errorRecorded, c.error);
    EXPECT_EQ(app.errorResult, 0) << "a failed recovery records no code";
    EXPECT_EQ(app.screenDevices[0].restored, c.restored);

    app.log.clear();
    app.ReleaseScreenDevices();
    // The restored flag decides what the release undoes. A device whose recovery failed has
    // already had its lost hook, so it gets only destroyed; otherwise lost would run twice in a
    // row.
    EXPECT_EQ(app.log, c.restored ? Log({"lost 0", "destroyed 0"}) : Log({"destroyed 0"}));
}

// Only DEVICELOST returns FALSE, and it leaves hooks and flags alone because the device cannot be
// reset yet. DEVICENOTRESET runs lost, then Reset, then the reset hook. A failed Reset stops
// before the hook, so the log ends at "lost 0"; a failed hook has been logged but still leaves the
// device not restored. Both record an error yet return TRUE. Any other failure code is passed over
// without hooks or error.
INSTANTIATE_TEST_SUITE_P(
    Cases, Recovery,
    ::testing::Values(
        RecoveryCase{"Fine", S_OK, S_OK, S_OK, TRUE, {}, FALSE, TRUE},
        RecoveryCase{"LostEndsThePass", D3DERR_DEVICELOST, S_OK, S_OK, FALSE, {}, FALSE, TRUE},
        RecoveryCase{"NotResetIsReset", D3DERR_DEVICENOTRESET, S_OK, S_OK, TRUE, {"lost 0", "reset 0"}, FALSE, TRUE},
        RecoveryCase{"ResetFails", D3DERR_DEVICENOTRESET, D3DERR_INVALIDCALL, S_OK, TRUE, {"lost 0"}, TRUE, FALSE},
        RecoveryCase{"ResetHookFails", D3DERR_DEVICENOTRESET, S_OK, E_FAIL, TRUE, {"lost 0", "reset 0"}, TRUE, FALSE},
        RecoveryCase{"OtherFailureIsLeftAlone", D3DERR_DRIVERINTERNALERROR, S_OK, S_OK, TRUE, {}, FALSE, TRUE}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayTest, AWindowedResetRereadsTheDesktopModeOnce)
{
    // The enum name must be qualified: inside a test body plain Test finds the googletest base
    // class first.
    app.mode = RunMode::Test;
    AddMonitors(1);
    d3d->adapters = {HardwareAdapter(FakeMonitor(0), Modes({{1024, 768, 22}}), 1)};
    Enumerate();
    app.CreateScreenDevices();
    ASSERT_EQ(app.screenDeviceCount, 1u);
    // Installed after creation, so the new desktop mode can reach the adapter record only through
    // the reset.
    d3d->displayModeOverride = [](UINT, D3DDISPLAYMODE* m) { *m = {1600, 1200, 75, D3DFMT_R5G6B5}; };
    d3d->devices[0]->cooperativeLevel = D3DERR_DEVICENOTRESET;
    app.log.clear();
    app.SwitchToScreenDevice(0);
    EXPECT_TRUE(app.RecoverScreenDevice(0));
    EXPECT_TRUE(app.RecoverScreenDevice(0)) << "the second pass finds the device fine";
    EXPECT_EQ(app.log, Log({"lost 0", "reset 0"}));
    EXPECT_EQ(app.adapters[0]->desktopMode.Width, 1600u);
    // Two recovery passes but one Reset and one pair of hooks: the second pass must not reset a
    // device that is already working.
    EXPECT_EQ(d3d->devices[0]->resetCalls, 1);
}

} // namespace
} // namespace twtest
