// timeGetTime and the performance counter over CLOCK_MONOTONIC: milliseconds
// as a wrapping 32-bit value, counter ticks in nanoseconds; the time spent
// stopped by a signal taken out where asked for.
#include "platform/win32/clock.h"

#include <signal.h>
#include <time.h>

#include <atomic>

namespace {

win32::TestClock* installedClock = nullptr;

// Both written from the SIGCONT handler: lock-free atomics only.
std::atomic<int64_t> lastReading{0};
std::atomic<int64_t> stoppedNanoseconds{0};
static_assert(std::atomic<int64_t>::is_always_lock_free);

int64_t RawNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t MonotonicNanoseconds()
{
    const int64_t raw = RawNanoseconds();
    lastReading.store(raw, std::memory_order_relaxed);
    return raw - stoppedNanoseconds.load(std::memory_order_relaxed);
}

// Everything since the last reading counts as stopped: the reading before the
// stop is at most a frame old, so the clocks resume where they were.
void OnContinue(int)
{
    const int64_t now = RawNanoseconds();
    const int64_t last = lastReading.exchange(now, std::memory_order_relaxed);
    if (last != 0 && now > last)
        stoppedNanoseconds.fetch_add(now - last, std::memory_order_relaxed);
}

} // namespace

namespace win32 {

void InstallTestClock(TestClock* clock) { installedClock = clock; }

void HoldClocksWhileStopped()
{
    struct sigaction action = {};
    action.sa_handler = OnContinue;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGCONT, &action, nullptr);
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
