// The frame loop's one clock: application time, time since the last call and
// an absolute time, preferring the performance counter over the millisecond
// clock. One process-wide timer, driven through FrameTimer(command).
#pragma once

#include "platform/win32/types.h"

enum TimerCommand {
    ResetClock = 0,
    Start = 1,
    Stop = 2,
    Step = 3,
    Now = 4,
    SinceStart = 5,
    SinceLastCall = 6,
};

struct FrameTimerState {
    BOOL initialised = FALSE;
    BOOL usesPerformanceCounter = FALSE;
    LONGLONG ticksPerSecond = 0;
    LONGLONG counterBase = 0, counterLast = 0, counterStop = 0;
    double millisecondBase = 0, millisecondLast = 0, millisecondStop = 0;
    BOOL stopped = TRUE;
};

// Applies one command to a given timer state; FrameTimer uses the process's.
float RunTimerCommand(FrameTimerState& state, int command);

float FrameTimer(TimerCommand command);
