// Both clocks keep base, last and stop times; a stop time of 0 means none is
// set. While stopped, every command but Start and Now sees the stop time.
#include "shell/frame_timer.h"

#include "platform/win32/clock.h"

namespace {

FrameTimerState processTimer;

float CounterCommand(FrameTimerState& s, int command)
{
    LONGLONG t;
    if (s.counterStop != 0 && command != Start && command != Now) {
        t = s.counterStop;
    } else {
        LARGE_INTEGER reading;
        QueryPerformanceCounter(&reading);
        t = reading.QuadPart;
    }
    const double ticks = static_cast<double>(s.ticksPerSecond);
    switch (command) {
    case ResetClock:
        s.counterBase = t;
        s.counterLast = t;
        s.counterStop = 0;
        s.stopped = FALSE;
        return 0.0f;
    case Start:
        if (s.stopped)
            s.counterBase += t - s.counterStop;
        s.counterLast = t;
        s.counterStop = 0;
        s.stopped = FALSE;
        return 0.0f;
    case Stop:
        s.counterStop = t;
        s.counterLast = t;
        s.stopped = TRUE;
        return 0.0f;
    case Step:
        s.counterStop += s.ticksPerSecond / 10;
        return 0.0f;
    case Now:
        return static_cast<float>(static_cast<double>(t) / ticks);
    case SinceStart:
        return static_cast<float>(static_cast<double>(t - s.counterBase) / ticks);
    case SinceLastCall: {
        const double elapsed = static_cast<double>(t - s.counterLast) / ticks;
        s.counterLast = t;
        return static_cast<float>(elapsed);
    }
    }
    return -1.0f;
}

float MillisecondCommand(FrameTimerState& s, int command)
{
    double t;
    if (s.millisecondStop != 0 && command != Start && command != Now)
        t = s.millisecondStop;
    else
        t = static_cast<double>(static_cast<DWORD>(timeGetTime())) * 0.001;
    switch (command) {
    case ResetClock:
        s.millisecondBase = t;
        s.millisecondLast = t;
        s.millisecondStop = 0;
        s.stopped = FALSE;
        return 0.0f;
    case Start:
        if (s.stopped)
            s.millisecondBase += t - s.millisecondStop;
        s.millisecondLast = t;
        s.millisecondStop = 0;
        s.stopped = FALSE;
        return 0.0f;
    case Stop:
        s.millisecondStop = t;
        s.millisecondLast = t;
        s.stopped = TRUE;
        return 0.0f;
    case Step:
        s.millisecondStop += static_cast<double>(0.1f);
        return 0.0f;
    case Now:
        return static_cast<float>(t);
    case SinceStart:
        return static_cast<float>(t - s.millisecondBase);
    case SinceLastCall: {
        const double elapsed = t - s.millisecondLast;
        s.millisecondLast = t;
        return static_cast<float>(elapsed);
    }
    }
    return -1.0f;
}

} // namespace

float RunTimerCommand(FrameTimerState& state, int command)
{
    if (!state.initialised) {
        LARGE_INTEGER frequency;
        if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0) {
            state.ticksPerSecond = frequency.QuadPart;
            state.usesPerformanceCounter = TRUE;
        }
        state.initialised = TRUE;
    }
    if (command < ResetClock || command > SinceLastCall)
        return -1.0f;
    return state.usesPerformanceCounter ? CounterCommand(state, command) : MillisecondCommand(state, command);
}

float FrameTimer(TimerCommand command)
{
    return RunTimerCommand(processTimer, command);
}
