// Both clocks keep base, last and stop times; a stop time of 0 means none is
// set. While stopped, every command but Start and Now sees the stop time.
#include "shell/frame_timer.h"

#include "platform/win32/clock.h"

namespace {

// Holds the process's timer, which FrameTimer drives through RunTimerCommand. The first command
// picks the clock; each command then takes either the stop time or a fresh reading as its time,
// and one shared template applies it to the base, last and stop times. Callers share this state,
// so one caller's SinceLastCall shortens the next one's span.
FrameTimerState processTimer;

// The command rules, the same for both clocks; only the time type differs
// (64-bit counter ticks, or seconds as a double).
template <typename Time, typename ToSeconds>
float ApplyCommand(int command, Time t, Time& base, Time& last, Time& stop, Time stepSize, BOOL& stopped,
                   ToSeconds toSeconds)
{
    switch (command) {
    case ResetClock:
        base = t;
        last = t;
        stop = 0;
        stopped = FALSE;
        return 0.0f;
    case Start:
        // Moves the base past the pause: base 100, stopped at 160 and started at 200 gives base
        // 140, so at 210 SinceStart is 70. On a new state stop and base are 0, so the first Start
        // sets the base to t.
        if (stopped)
            base += t - stop;
        last = t;
        stop = 0;
        stopped = FALSE;
        return 0.0f;
    case Stop:
        stop = t;
        last = t;
        stopped = TRUE;
        return 0.0f;
    // Moves a stopped clock on by a tenth of a second, the step both callers pass.
    case Step: stop += stepSize; return 0.0f;
    case Now: return static_cast<float>(toSeconds(t));
    case SinceStart: return static_cast<float>(toSeconds(t - base));
    // While stopped, a second call gives 0 unless a Step came between.
    case SinceLastCall: {
        const double elapsed = toSeconds(t - last);
        last = t;
        return static_cast<float>(elapsed);
    }
    }
    return -1.0f;
}

float CounterCommand(FrameTimerState& s, int command)
{
    LONGLONG t = s.counterStop;
    if (s.counterStop == 0 || command == Start || command == Now) {
        LARGE_INTEGER reading;
        QueryPerformanceCounter(&reading);
        t = reading.QuadPart;
    }
    // Spans are subtracted as whole ticks before this division, which keeps short spans exact on a
    // large counter.
    const double ticks = static_cast<double>(s.ticksPerSecond);
    return ApplyCommand(command, t, s.counterBase, s.counterLast, s.counterStop, s.ticksPerSecond / 10, s.stopped,
                        [ticks](LONGLONG span) { return static_cast<double>(span) / ticks; });
}

float MillisecondCommand(FrameTimerState& s, int command)
{
    double t = s.millisecondStop;
    if (s.millisecondStop == 0 || command == Start || command == Now)
        t = static_cast<double>(static_cast<DWORD>(timeGetTime())) * 0.001;
    // This clock already counts in seconds, so spans pass through unchanged.
    return ApplyCommand(command, t, s.millisecondBase, s.millisecondLast, s.millisecondStop, static_cast<double>(0.1f),
                        s.stopped, [](double span) { return span; });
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
        // Set even when no counter was found, so a state keeps one clock and its stored times keep
        // one unit.
        state.initialised = TRUE;
    }
    if (command < ResetClock || command > SinceLastCall)
        return -1.0f;
    return state.usesPerformanceCounter ? CounterCommand(state, command) : MillisecondCommand(state, command);
}

float FrameTimer(TimerCommand command) { return RunTimerCommand(processTimer, command); }
