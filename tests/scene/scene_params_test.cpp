// The ocean application's choices for a scene: the speed factor, the view
// split of two screens (also across device resets) and the device filter.
#include "scene/scene_params.h"

#include <gtest/gtest.h>

namespace {

TEST(SpeedFactorTest, PreviewStandsStillAndSpeedRunsFromHalf)
{
    EXPECT_EQ(SpeedFactor(true, 55), 0.0f);
    EXPECT_FLOAT_EQ(SpeedFactor(false, 0), 0.5f);
    EXPECT_FLOAT_EQ(SpeedFactor(false, 1), 0.51f);
    EXPECT_FLOAT_EQ(SpeedFactor(false, 50), 1.0f);
    EXPECT_FLOAT_EQ(SpeedFactor(false, 101), 1.51f);
}

TEST(ChooseSplitTest, OnlyTwoScreensSplitAndTheOptionReversesTheHalves)
{
    struct Case {
        DWORD devices, reverse;
        ViewSplit first, second;
    };
    for (const Case c :
         {Case{1, 0, WholeView, WholeView}, Case{3, 0, WholeView, WholeView}, Case{2, 0, LeftHalf, RightHalf},
          Case{2, 1, RightHalf, LeftHalf}, Case{2, 7, LeftHalf, RightHalf}}) {
        DWORD count = 0;
        EXPECT_EQ(ChooseSplit(c.devices, c.reverse, &count, WholeView), c.first) << c.devices << " " << c.reverse;
        EXPECT_EQ(ChooseSplit(c.devices, c.reverse, &count, WholeView), c.second) << c.devices << " " << c.reverse;
        EXPECT_EQ(count, c.devices == 2 ? 2u : 0u);
    }
}

TEST(ChooseSplitTest, ScenesKeepTheirHalvesAcrossResets)
{
    DWORD count = 0;
    ViewSplit a = ChooseSplit(2, 0, &count, WholeView);
    ViewSplit b = ChooseSplit(2, 0, &count, WholeView);
    // Both devices reset: each scene is set up again, in either order.
    b = ChooseSplit(2, 0, &count, b);
    a = ChooseSplit(2, 0, &count, a);
    EXPECT_EQ(a, LeftHalf);
    EXPECT_EQ(b, RightHalf);
    // A scene that showed the whole view before a second screen came takes the free half.
    DWORD later = 1;
    EXPECT_EQ(ChooseSplit(2, 0, &later, WholeView), RightHalf);
}

TEST(AcceptDeviceTest, HardwareOrMixedProcessingNeedsVertexShaders)
{
    struct Case {
        DWORD version, behaviour;
        HRESULT expected;
    };
    for (const Case c :
         {Case{0, 0x20, S_OK}, Case{0, 0x40, E_FAIL}, Case{0, 0x80, E_FAIL}, Case{0xFFFE00FF, 0x40, E_FAIL},
          Case{0xFFFE0100, 0x40, S_OK}, Case{0xFFFE0101, 0x80, S_OK}, Case{0xFFFE0000, 0x20, S_OK}}) {
        D3DCAPS8 caps{};
        caps.VertexShaderVersion = c.version;
        EXPECT_EQ(AcceptMeshShaderDevice(caps, c.behaviour), c.expected) << std::hex << c.version << " " << c.behaviour;
    }
}

} // namespace
