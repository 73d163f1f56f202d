// The loop's pace: how long a frame lasts at least, chosen from what the
// devices can do and what the command line asked, and when the next frame is
// due on the performance counter. The loop waits for messages until then.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"

class CSaverApp;

// The error display steps at this pace, as the hosts' hacks do.
inline constexpr int64_t errorStepMicroseconds = 33333;
// A software rasteriser's default: every frame costs CPU a GPU would not spend.
inline constexpr int64_t softwareFrameMicroseconds = 33333;

struct PaceFacts {
    int64_t requestedMicroseconds; // --delay; below zero: none asked
    bool softwareRasterizer;
    bool swapIntervalPaces; // presentation waits for the vertical blank
    DWORD refreshRate; // Hz; 0 when the display does not say
};

// The shortest time from one frame's start to the next. No pace is faster
// than the refresh rate; where presentation syncs to it, half a refresh
// leaves the pace to the presentation.
int64_t FrameIntervalMicroseconds(const PaceFacts& facts);

// The slowest pace any of the application's devices needs.
int64_t ChooseFrameInterval(const CSaverApp& app);

// GL_RENDERER names of Mesa's software rasterisers, as the adapter describes itself.
bool IsSoftwareRasterizer(const char* description);

class FramePacer {
public:
    // Milliseconds to wait before the next frame may start; 0 when it may now.
    DWORD MillisecondsUntilDue(int64_t intervalMicroseconds) const;
    void FrameStarted();

private:
    bool started = false;
    LONGLONG lastStart = 0;
};
