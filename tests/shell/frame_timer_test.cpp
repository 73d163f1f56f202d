// The frame timer on a clock the test sets by hand, for both the counter and
// the millisecond clock.
#include <gtest/gtest.h>

#include "platform/win32/clock.h"
#include "shell/frame_timer.h"

namespace {

// Sends commands to RunTimerCommand and checks the seconds it returns, without real time passing.
// Each parameterised case runs once per clock source: SetUp installs a hand-set clock whose
// parameter decides whether a performance counter exists, Advance moves both sources by the same
// amount, and Run passes one command to the state the case keeps. The two plain tests at the end
// install a clock of their own and remove it again before they check anything.
class FrameTimerTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        clock.hasPerformanceCounter = GetParam();
        // At 1000 ticks a second one counter tick is one millisecond, so both sources start at 5 s
        // and the same expected numbers fit either.
        clock.frequency = 1000;
        clock.counter = 5000;
        clock.milliseconds = 5000;
        win32::InstallTestClock(&clock);
    }
    // The installed clock is a member of the fixture, so its pointer must be withdrawn before the
    // fixture is destroyed.
    void TearDown() override { win32::InstallTestClock(nullptr); }

    void Advance(int milliseconds)
    {
        clock.counter += milliseconds;
        clock.milliseconds += static_cast<DWORD>(milliseconds);
    }
    float Run(int command) { return RunTimerCommand(timer, command); }

    win32::TestClock clock;
    FrameTimerState timer;
};

TEST_P(FrameTimerTest, FirstSinceLastCallCountsFromStart)
{
    Advance(700);
    EXPECT_EQ(Run(Start), 0.0f);
    Advance(250);
    EXPECT_NEAR(Run(SinceLastCall), 0.25f, 1e-6);
    Advance(100);
    // The call before this one restarted the interval, so only the last 100 ms count here, while
    // SinceStart still adds 250 + 100.
    EXPECT_NEAR(Run(SinceLastCall), 0.1f, 1e-6);
    EXPECT_NEAR(Run(SinceStart), 0.35f, 1e-6);
}

TEST_P(FrameTimerTest, StartsStoppedSoTimeCountsFromFirstStart)
{
    Advance(3000);
    Run(Start);
    Advance(500);
    EXPECT_NEAR(Run(SinceStart), 0.5f, 1e-6);
}

TEST_P(FrameTimerTest, StopFreezesAndStepAddsATenth)
{
    Run(Start);
    Advance(400);
    Run(Stop);
    Advance(900);
    const float frozen = Run(SinceStart);
    EXPECT_NEAR(frozen, 0.4f, 1e-6);
    Advance(900);
    EXPECT_EQ(Run(SinceStart), frozen);
    EXPECT_EQ(Run(SinceLastCall), 0.0f);
    // On a stopped timer Step moves the frozen time by a fixed tenth, here from 0.4 to 0.5 s, and
    // the interval grows with it.
    Run(Step);
    EXPECT_NEAR(Run(SinceStart), frozen + 0.1f, 1e-6);
    EXPECT_NEAR(Run(SinceLastCall), 0.1f, 1e-6);
    // Stopping again while stopped changes nothing.
    Run(Stop);
    EXPECT_NEAR(Run(SinceStart), frozen + 0.1f, 1e-6);
    // Now still reads the live clock.
    EXPECT_NEAR(Run(Now), (5000 + 400 + 1800) * 0.001f, 1e-3);
}

TEST_P(FrameTimerTest, StartAfterStopSkipsStoppedTime)
{
    Run(Start);
    Advance(400);
    Run(Stop);
    Advance(2000);
    Run(Start);
    Advance(100);
    // 400 ms before the stop and 100 ms after the restart count; the 2000 ms between them do not.
    EXPECT_NEAR(Run(SinceStart), 0.5f, 1e-6);
}

TEST_P(FrameTimerTest, StartOnRunningTimerOnlyRestartsInterval)
{
    Run(Start);
    Advance(300);
    Run(Start);
    EXPECT_NEAR(Run(SinceStart), 0.3f, 1e-6);
    Advance(50);
    // Measured from the second Start; without that restart the interval would be 0.35 s.
    EXPECT_NEAR(Run(SinceLastCall), 0.05f, 1e-6);
}

TEST_P(FrameTimerTest, ResetClockRestartsFromNow)
{
    Run(Start);
    Advance(800);
    Run(ResetClock);
    Advance(200);
    EXPECT_NEAR(Run(SinceStart), 0.2f, 1e-6);
}

TEST_P(FrameTimerTest, UnknownCommandChangesNothing)
{
    Run(Start);
    Advance(100);
    EXPECT_EQ(Run(7), -1.0f);
    EXPECT_EQ(Run(-1), -1.0f);
    EXPECT_NEAR(Run(SinceLastCall), 0.1f, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(BothClocks, FrameTimerTest, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return info.param ? "PerformanceCounter" : "Milliseconds";
});

TEST(FrameTimer, MillisecondClockReadsUnsigned)
{
    win32::TestClock clock;
    clock.hasPerformanceCounter = false;
    clock.milliseconds = 0x90000000u; // above 2^31 ms
    win32::InstallTestClock(&clock);
    FrameTimerState timer;
    const float now = RunTimerCommand(timer, Now);
    win32::InstallTestClock(nullptr);
    EXPECT_FALSE(timer.usesPerformanceCounter);
    // A float near 2.4 million can only step by 0.25, hence the wide tolerance. Read as signed,
    // the same bits would give a negative time.
    EXPECT_NEAR(now, 0x90000000u * 0.001, 1.0);
    EXPECT_GT(now, 0.0f);
}

TEST(FrameTimer, ClockChoiceIsMadeOnce)
{
    win32::TestClock clock;
    clock.hasPerformanceCounter = false;
    win32::InstallTestClock(&clock);
    FrameTimerState timer;
    RunTimerCommand(timer, Start);
    // The counter appears only after the first command, when the timer has already settled on
    // milliseconds.
    clock.hasPerformanceCounter = true;
    RunTimerCommand(timer, Now);
    win32::InstallTestClock(nullptr);
    EXPECT_FALSE(timer.usesPerformanceCounter);
}

} // namespace
