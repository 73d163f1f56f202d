// The system clocks: the multimedia millisecond clock and the performance
// counter, on CLOCK_MONOTONIC. A test can install its own readings.
#pragma once

#include "platform/win32/types.h"

DWORD timeGetTime();
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);

namespace win32 {

// Readings a test sets by hand; while one is installed the functions above
// answer from it instead of the monotonic clock.
struct TestClock {
    bool hasPerformanceCounter = true;
    LONGLONG frequency = 1000000;
    LONGLONG counter = 0;
    DWORD milliseconds = 0;
};

void InstallTestClock(TestClock* clock); // null restores the real clock

// From now on the time the process spends stopped (SIGSTOP to SIGCONT) does
// not pass on either clock: after SIGCONT they go on from their last reading.
void HoldClocksWhileStopped();

} // namespace win32
