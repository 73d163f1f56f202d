// timeGetTime and the performance counter over CLOCK_MONOTONIC: milliseconds
// as a wrapping 32-bit value, counter ticks in nanoseconds.
#include "platform/win32/clock.h"

#include <time.h>

namespace {

win32::TestClock* installedClock = nullptr;

int64_t MonotonicNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

namespace win32 {

void InstallTestClock(TestClock* clock)
{
    installedClock = clock;
}

} // namespace win32

DWORD timeGetTime()
{
    if (installedClock)
        return installedClock->milliseconds;
    return static_cast<DWORD>(static_cast<uint64_t>(MonotonicNanoseconds()) / 1000000u);
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return FALSE;
    if (installedClock) {
        if (!installedClock->hasPerformanceCounter) {
            frequency->QuadPart = 0;
            return FALSE;
        }
        frequency->QuadPart = installedClock->frequency;
        return TRUE;
    }
    frequency->QuadPart = 1000000000;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter)
{
    if (!counter)
        return FALSE;
    if (installedClock) {
        if (!installedClock->hasPerformanceCounter)
            return FALSE;
        counter->QuadPart = installedClock->counter;
        return TRUE;
    }
    counter->QuadPart = MonotonicNanoseconds();
    return TRUE;
}
