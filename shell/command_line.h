// The screen-saver command-line grammar: which run mode a command line asks
// for and the window handle that may follow the switch (decimal, or
// hexadecimal after 0x as X hosts write window ids).
#pragma once

#include "platform/win32/types.h"

enum RunMode {
    Configure = 0,
    Preview = 1,
    FullScreen = 2,
    Test = 3,
    PasswordChange = 4,
    // Drawing into a Linux screen-saver host's window (--root, --window-id).
    Hosted = 5,
};

// Works on the whole command line as the system returns it (program name
// first). parentWindow receives the handle after /c, /p or /a, or 0.
RunMode ParseSaverCommandLine(const char* commandLine, HWND* parentWindow);

// Whether the mode opens saver windows and draws the scene in them.
constexpr bool DrawsTheScene(RunMode mode)
{
    return mode == Preview || mode == FullScreen || mode == Test || mode == Hosted;
}
