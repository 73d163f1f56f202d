// Adapter, device type and mode enumeration on the scripted Direct3D object:
// mode filtering and order, behaviours, depth formats, default modes, device
// types, the monitor link and the best adapter.
#include <gtest/gtest.h>

#include "display/device_enum.h"
#include "tests/display/display_fixture.h"

namespace twtest {
namespace {

// Fills the scripted Direct3D object with adapters, runs the application's enumeration over them
// and compares the adapter, device and mode records it leaves behind. Monitors, adapters and the
// application's options have to be set before Enumerate, because the enumeration is what reads
// them. The parameterized suites keep one struct per case and share a single test body. The
// best-adapter cases skip enumeration and build their records by hand, and the mode comparison is
// called directly without a fixture.
struct Triple {
    DWORD width, height, format;
    bool operator==(const Triple&) const = default;
};

// Keeps the record's own order, so a comparison with a literal list checks sorting as well as
// content. Refresh rate, behaviour and depth format are left out and cannot make such a comparison
// fail.
std::vector<Triple> ModesOf(const DeviceRecord& d)
{
    std::vector<Triple> out;
    for (DWORD m = 0; m < d.modeCount; ++m)
        out.push_back({d.modes[m].width, d.modes[m].height, static_cast<DWORD>(d.modes[m].format)});
    return out;
}

void PrintTo(const Triple& t, std::ostream* os) { *os << t.width << "x" << t.height << "/" << t.format; }

// Nine modes go in and six come out: 640x350 and 512x384 fall to the filter while 640x400 stays,
// and the second 800x600 in format 22 merges with the first.
TEST_F(DisplayTest, ModesAreFilteredDeduplicatedAndSortedWithTheLargerFormatFirst)
{
    AddMonitors(1);
    ScriptedAdapter a = HardwareAdapter(FakeMonitor(0),
                                        Modes({{800, 600, 22},
                                               {640, 350, 22},
                                               {512, 384, 22},
                                               {640, 400, 22},
                                               {800, 600, 23},
                                               {640, 480, 22},
                                               {640, 480, 25},
                                               {640, 480, 21}}),
                                        1);
    a.modes.push_back({800, 600, 85, D3DFMT_X8R8G8B8}); // differs only by refresh rate
    d3d->adapters.push_back(a);
    Enumerate();
    // Sizes ascend but formats descend within a size, so 640x480 reads 25, 22, 21 and 800x600
    // reads 23, 22.
    const std::vector<Triple> expected = {{640, 400, 22}, {640, 480, 25}, {640, 480, 22},
                                          {640, 480, 21}, {800, 600, 23}, {800, 600, 22}};
    EXPECT_EQ(ModesOf(Device(0, 0)), expected);
    EXPECT_EQ(app.adapterCount, 1u);
    EXPECT_TRUE(app.adapters[0]->hardwareUsable);
}

TEST(ModeOrder, WidthThenHeightThenFormatDescending)
{
    const D3DDISPLAYMODE small = {640, 480, 0, D3DFMT_X8R8G8B8};
    const D3DDISPLAYMODE taller = {640, 512, 0, D3DFMT_R5G6B5};
    const D3DDISPLAYMODE wider = {800, 400, 0, D3DFMT_R5G6B5};
    const D3DDISPLAYMODE sixteen = {640, 480, 0, D3DFMT_R5G6B5};
    EXPECT_LT(ModeOrder(small, taller), 0);
    EXPECT_LT(ModeOrder(taller, wider), 0);
    // The 16-bit format has the larger number, 23 against 22, so it sorts first at equal size;
    // swapping the arguments must flip the sign.
    EXPECT_LT(ModeOrder(sixteen, small), 0);
    EXPECT_GT(ModeOrder(small, sixteen), 0);
    EXPECT_EQ(ModeOrder(small, small), 0);
}

struct BehaviourCase {
    const char* name;
    DWORD devCaps;
    std::vector<DWORD> refused;
    BOOL multithreaded;
    DWORD expected; // 0: the format is not accepted
};

void PrintTo(const BehaviourCase& c, std::ostream* os) { *os << c.name; }

class Behaviour : public DisplayTest, public ::testing::WithParamInterface<BehaviourCase> {};

TEST_P(Behaviour, IsTheFirstAcceptedInTheOrderOfTries)
{
    const BehaviourCase& c = GetParam();
    AddMonitors(1);
    ScriptedAdapter a = HardwareAdapter(FakeMonitor(0), Modes({{640, 480, 22}}), 1);
    a.hal.caps.DevCaps = c.devCaps;
    d3d->adapters.push_back(a);
    app.refusedBehaviours = c.refused;
    app.multithreadedDevices = c.multithreaded;
    Enumerate();
    // With all tries refused the only mode goes, and with it the device record. The hardware type
    // still counts as present, which keeps existing apart from being usable.
    if (c.expected == 0) {
        EXPECT_EQ(app.adapters[0]->deviceCount, 0u);
        EXPECT_TRUE(app.adapters[0]->hasHardwareDevice) << "CheckDeviceType passed, so the type exists";
        EXPECT_FALSE(app.adapters[0]->hardwareUsable);
        return;
    }
    ASSERT_EQ(Device(0, 0).modeCount, 1u);
    EXPECT_EQ(Device(0, 0).modes[0].behaviour, c.expected);
}

constexpr DWORD tnl = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
constexpr DWORD pure = D3DDEVCAPS_PUREDEVICE;

// The expected values are Direct3D creation flags: 0x40 hardware vertex processing, 0x10 pure
// device on top of it, 0x80 mixed, 0x20 software, 0x04 multithreaded. With both capability bits
// the tries run 0x50, 0x40, 0x80, 0x20, so refusing the first two yields 0x80. The pure bit
// without transform and lighting leads to 0x20. The lambda makes the case name part of the test
// name, so names must be unique and hold just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Behaviour,
                         ::testing::Values(BehaviourCase{"PureFirst", tnl | pure, {}, FALSE, 0x50},
                                           BehaviourCase{"HardwareWithoutPureCaps", tnl, {}, FALSE, 0x40},
                                           BehaviourCase{"HardwareWhenPureRefused", tnl | pure, {0x50}, FALSE, 0x40},
                                           BehaviourCase{
                                               "MixedWhenHardwareRefused", tnl | pure, {0x50, 0x40}, FALSE, 0x80},
                                           BehaviourCase{"SoftwareLast", tnl | pure, {0x50, 0x40, 0x80}, FALSE, 0x20},
                                           BehaviourCase{"SoftwareOnlyWithoutTnL", pure, {}, FALSE, 0x20},
                                           BehaviourCase{"MultithreadedAdded", tnl, {}, TRUE, 0x44},
                                           BehaviourCase{"NothingAccepted", tnl, {0x40, 0x80, 0x20}, FALSE, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DepthCase {
    const char* name;
    BOOL needsDepth;
    DWORD leastDepth, leastStencil;
    std::vector<D3DFORMAT> supported, mismatched;
    D3DFORMAT expected; // D3DFMT_UNKNOWN with needsDepth: the mode is dropped
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class DepthChoice : public DisplayTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(DepthChoice, TakesTheFirstCandidateThatFitsAndMatches)
{
    const DepthCase& c = GetParam();
    AddMonitors(1);
    ScriptedAdapter a = HardwareAdapter(FakeMonitor(0), Modes({{640, 480, 22}}), 1);
    a.depthFormats = c.supported;
    a.depthMismatch = c.mismatched;
    d3d->adapters.push_back(a);
    app.needsDepthBuffer = c.needsDepth;
    app.leastDepthBits = c.leastDepth;
    app.leastStencilBits = c.leastStencil;
    Enumerate();
    // Without a depth buffer the mode is kept with format 0, and the zero call count shows that
    // neither the format nor the match check was made. The expected field of such a case is not
    // read.
    if (!c.needsDepth) {
        ASSERT_EQ(Device(0, 0).modeCount, 1u);
        EXPECT_EQ(Device(0, 0).modes[0].depthFormat, 0);
        EXPECT_EQ(d3d->checkDeviceFormatCalls + d3d->depthStencilMatchCalls, 0);
        return;
    }
    // No fitting depth format drops the mode, and a device left without modes gets no record, so
    // Device(0, 0) must not be touched here.
    if (c.expected == D3DFMT_UNKNOWN) {
        EXPECT_EQ(app.adapters[0]->deviceCount, 0u);
        return;
    }
    ASSERT_EQ(Device(0, 0).modeCount, 1u);
    EXPECT_EQ(Device(0, 0).modes[0].depthFormat, c.expected);
}

const std::vector<D3DFORMAT> allDepths = {D3DFMT_D16,   D3DFMT_D15S1,   D3DFMT_D24X8,
                                          D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32};

// A candidate needs at least the asked depth and stencil bits. With 16 and 1, D16 and D24X8 have
// no stencil and D15S1 has just 15 depth bits, so D24S8 is taken, or D24X4S4 when D24S8 is not
// supported. Lowering the depth to 15 lets D15S1 in. A format that fits but fails the match is
// passed over, as D16 is for D24X8.
INSTANTIATE_TEST_SUITE_P(
    Cases, DepthChoice,
    ::testing::Values(
        DepthCase{"NoDepthBufferNoQuery", FALSE, 16, 0, allDepths, {}, D3DFMT_UNKNOWN},
        DepthCase{"DefaultsTakeD16", TRUE, 16, 0, allDepths, {}, D3DFMT_D16},
        DepthCase{"DefaultsSkipD15S1", TRUE, 16, 0, {D3DFMT_D15S1, D3DFMT_D32}, {}, D3DFMT_D32},
        DepthCase{"MismatchSkipsACandidate", TRUE, 16, 0, {D3DFMT_D16, D3DFMT_D24X8}, {D3DFMT_D16}, D3DFMT_D24X8},
        DepthCase{"OneStencilBitNeeds24", TRUE, 16, 1, allDepths, {}, D3DFMT_D24S8},
        DepthCase{
            "OneStencilBitFallsToX4S4", TRUE, 16, 1, {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X4S4}, {}, D3DFMT_D24X4S4},
        DepthCase{"FifteenBitsAllowD15S1", TRUE, 15, 1, allDepths, {}, D3DFMT_D15S1},
        DepthCase{"ThirtyTwoBitsOnlyD32", TRUE, 32, 0, allDepths, {}, D3DFMT_D32},
        DepthCase{"NoneDropsTheMode", TRUE, 16, 0, {D3DFMT_D15S1}, {}, D3DFMT_UNKNOWN}),
    [](const auto& info) { return std::string(info.param.name); });

struct DefaultModeCase {
    const char* name;
    std::vector<D3DDISPLAYMODE> modes;
    Triple expected;
};

void PrintTo(const DefaultModeCase& c, std::ostream* os) { *os << c.name; }

class DefaultMode : public DisplayTest, public ::testing::WithParamInterface<DefaultModeCase> {};

TEST_P(DefaultMode, IsTheFirst16BitOr640By480Else0)
{
    AddMonitors(1);
    d3d->adapters.push_back(HardwareAdapter(FakeMonitor(0), GetParam().modes, 1));
    Enumerate();
    const DeviceRecord& d = Device(0, 0);
    // currentMode indexes the sorted list, not the order in which the adapter reported its modes.
    const ModeRecord& m = d.modes[d.currentMode];
    EXPECT_EQ((Triple{m.width, m.height, static_cast<DWORD>(m.format)}), GetParam().expected);
}

// The sorted order explains the results. In the first case 23 precedes 22, and the 16-bit entry is
// not replaced by the later 640x480. In the second 22 precedes 21, neither is 16-bit, and the
// later one wins. In the third nothing matches and index 0 stands, which after sorting is 800x600
// though it was listed second.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultMode,
    ::testing::Values(DefaultModeCase{"SixteenBitWins", Modes({{640, 480, 22}, {640, 480, 23}}), {640, 480, 23}},
                      DefaultModeCase{"LastOf640By480", Modes({{640, 480, 21}, {640, 480, 22}}), {640, 480, 21}},
                      DefaultModeCase{
                          "FirstWithout640By480", Modes({{1024, 768, 22}, {800, 600, 22}}), {800, 600, 22}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DisplayTest, TypesWithoutModesLeaveNoRecordAndSoftwareComesBeforeReference)
{
    AddMonitors(1);
    ScriptedAdapter a = HardwareAdapter(FakeMonitor(0), Modes({{640, 480, 22}, {800, 600, 23}}), 1);
    a.hal.formats.clear(); // the hardware type exists but takes no format
    a.hal.present = true;
    a.sw = {true, SoftwareCaps(), {D3DFMT_X8R8G8B8}, {}};
    a.ref = {true, HardwareCaps(), {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}, {}};
    d3d->adapters.push_back(a);
    app.allowReferenceDevice = TRUE;
    Enumerate();
    const AdapterRecord& r = *app.adapters[0];
    ASSERT_EQ(r.deviceCount, 2u);
    // Direct3D numbers the reference type 2 and the software type 3, so this order is the
    // enumeration's own and not the numeric one.
    EXPECT_EQ(r.devices[0].type, D3DDEVTYPE_SW);
    EXPECT_STREQ(r.devices[0].typeName, "SW");
    EXPECT_EQ(r.devices[1].type, D3DDEVTYPE_REF);
    // No format passed for the hardware type, so even this flag stays clear, unlike a type whose
    // behaviours alone were refused.
    EXPECT_FALSE(r.hasHardwareDevice);
    EXPECT_FALSE(r.hardwareUsable);
    EXPECT_TRUE(r.hasSoftwareDevice);
    EXPECT_TRUE(r.softwareUsable);
    EXPECT_EQ(ModesOf(r.devices[0]), (std::vector<Triple>{{640, 480, 22}}));
}

TEST_F(DisplayTest, ReferenceTypeTakesNoPartUnlessAllowed)
{
    AddMonitors(1);
    ScriptedAdapter a = HardwareAdapter(FakeMonitor(0), Modes({{640, 480, 22}}), 1);
    a.ref = {true, HardwareCaps(), {D3DFMT_X8R8G8B8}, {}};
    d3d->adapters.push_back(a);
    Enumerate();
    EXPECT_EQ(app.adapters[0]->deviceCount, 1u);
}

TEST_F(DisplayTest, WindowedRenderingDependsOnTheDesktopFormatAlone)
{
    AddMonitors(2);
    // Desktop in 16 bits that no mode lists; the device accepts it.
    ScriptedAdapter first = HardwareAdapter(FakeMonitor(0), Modes({{640, 480, 22}}), 1);
    first.desktopMode.Format = D3DFMT_R5G6B5;
    first.hal.formats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    // Desktop format refused although its modes are fine.
    ScriptedAdapter second = HardwareAdapter(FakeMonitor(1), Modes({{640, 480, 22}}), 2);
    second.desktopMode.Format = D3DFMT_A8R8G8B8;
    second.hal.formats = {D3DFMT_X8R8G8B8};
    d3d->adapters = {first, second};
    Enumerate();
    // The mode list holds format 22 only, so a windowed answer taken from the modes would fail
    // here. On the second adapter the refused desktop format clears the flag and leaves the mode
    // in place.
    EXPECT_TRUE(Device(0, 0).canRenderWindowed);
    EXPECT_EQ(Device(0, 0).modeCount, 1u);
    EXPECT_FALSE(Device(1, 0).canRenderWindowed);
    EXPECT_EQ(Device(1, 0).modeCount, 1u);
}

TEST_F(DisplayTest, AdaptersLinkToTheMonitorWithTheirHandle)
{
    AddMonitors(2);
    d3d->adapters = {HardwareAdapter(FakeMonitor(1), Modes({{640, 480, 22}}), 1),
                     HardwareAdapter(FakeMonitor(7), Modes({{640, 480, 22}}), 2),
                     HardwareAdapter(nullptr, Modes({{640, 480, 22}}), 3)};
    Enumerate();
    ASSERT_EQ(app.adapterCount, 3u);
    EXPECT_EQ(app.adapters[0]->monitorIndex, 1);
    EXPECT_EQ(app.monitors[1].adapterIndex, 0);
    EXPECT_EQ(app.monitors[0].adapterIndex, -1);
    // Handle 7 belongs to no monitor record and the third adapter reports a null handle; both keep
    // -1 and are still enumerated.
    EXPECT_EQ(app.adapters[1]->monitorIndex, -1);
    EXPECT_EQ(app.adapters[2]->monitorIndex, -1);
}

TEST_F(DisplayTest, MoreAdaptersThanRecordsAreDropped)
{
    AddMonitors(1);
    for (int i = 0; i < 11; ++i)
        d3d->adapters.push_back(HardwareAdapter(FakeMonitor(i), Modes({{640, 480, 22}}), static_cast<BYTE>(i)));
    Enumerate();
    // Eleven adapters are more than the table of records holds; the surplus is left out and the
    // enumeration still succeeds.
    EXPECT_EQ(app.adapterCount, static_cast<DWORD>(maxAdapters));
}

struct BestCase {
    const char* name;
    std::vector<int> kinds; // per monitor: 0 no adapter, 1 software only, 2 hardware, 3 nothing usable
    int expected;
};

void PrintTo(const BestCase& c, std::ostream* os) { *os << c.name; }

class BestAdapter : public DisplayTest, public ::testing::WithParamInterface<BestCase> {};

TEST_P(BestAdapter, FirstHardwareElseLastSoftware)
{
    const BestCase& c = GetParam();
    AddMonitors(static_cast<int>(c.kinds.size()));
    // Counts adapters separately from monitors, since a monitor of kind 0 gets no record. With
    // kinds {0, 1, 0} monitor 1 therefore points to adapter 0.
    DWORD a = 0;
    for (size_t m = 0; m < c.kinds.size(); ++m) {
        if (c.kinds[m] == 0)
            continue;
        app.adapters[a] = new AdapterRecord{};
        app.adapters[a]->hardwareUsable = c.kinds[m] == 2;
        app.adapters[a]->softwareUsable = c.kinds[m] == 1;
        app.adapters[a]->disableHardware = TRUE; // plays no part
        app.monitors[m].adapterIndex = static_cast<int32_t>(a);
        ++a;
    }
    app.adapterCount = a;
    // A value no case expects, so a result of -1 proves that failure writes the output too.
    int32_t best = 99;
    EXPECT_EQ(app.FindBestAdapter(&best), c.expected >= 0);
    EXPECT_EQ(best, c.expected);
}

// The result is an adapter index. Two software adapters give the later one, while {1, 2, 2} yields
// 1: the first hardware adapter beats both the software one before it and the hardware one after
// it.
INSTANTIATE_TEST_SUITE_P(Cases, BestAdapter,
                         ::testing::Values(BestCase{"BothSoftwareGivesTheSecond", {1, 1}, 1},
                                           BestCase{"HardwareAnsweredAtOnce", {1, 2, 2}, 1},
                                           BestCase{"MonitorsWithoutAdapterSkipped", {0, 1, 0}, 0},
                                           BestCase{"NothingUsable", {3, 0}, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace twtest
