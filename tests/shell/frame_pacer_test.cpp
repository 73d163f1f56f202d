// The loop's pace: the interval chosen from the devices and the command
// line, and the pacer driven the way the loop drives it, on a test clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/win32/clock.h"
#include "shell/frame_pacer.h"

namespace {

struct IntervalCase {
    const char* name;
    PaceFacts facts;
    int64_t expected;
};

const IntervalCase intervalCases[] = {
    {"gpu_with_vsync_leaves_it_to_presentation", {-1, false, true, 60}, 0},
    {"gpu_without_vsync_waits_for_the_refresh", {-1, false, false, 75}, 13334},
    {"unknown_refresh_counts_as_60_hz", {-1, false, false, 0}, 16667},
    {"software_rasterizer_runs_at_30", {-1, true, false, 60}, 33333},
    {"software_rasterizer_with_vsync_still_30", {-1, true, true, 60}, 33333},
    {"delay_sets_the_pace", {50000, false, true, 60}, 50000},
    {"delay_overrides_the_software_default", {20000, true, false, 60}, 20000},
    {"delay_never_beats_the_refresh", {0, true, false, 60}, 16667},
    {"delay_zero_with_vsync_is_the_refresh", {0, false, true, 60}, 0},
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

struct LoopCase {
    const char* name;
    int64_t interval;   // µs
    int64_t frameCost;  // µs the frame itself takes
    int64_t messageGap; // µs between messages that end a wait early; 0: none
    int minFrames, maxFrames; // in one simulated second
};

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
            pacer.FrameStarted();
            starts.push_back(clock.counter);
            clock.counter += c.frameCost;
            continue;
        }
        LONGLONG until = clock.counter + static_cast<LONGLONG>(wait) * 1000;
        if (c.messageGap > 0 && nextMessage < until) {
            until = std::max(nextMessage, clock.counter);
            nextMessage += c.messageGap;
        }
        clock.counter = until;
    }
    for (size_t i = 1; i < starts.size(); ++i)
        ASSERT_GE(starts[i] - starts[i - 1], c.interval) << "frames " << i - 1 << " and " << i;
    EXPECT_GE(static_cast<int>(starts.size()), c.minFrames);
    EXPECT_LE(static_cast<int>(starts.size()), c.maxFrames);
}

INSTANTIATE_TEST_SUITE_P(Cases, PacedLoop, testing::ValuesIn(loopCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
