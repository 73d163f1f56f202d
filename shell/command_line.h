// The screen-saver command-line grammar: which run mode a command line asks
// for and the window handle that may follow the switch.
#pragma once

#include "platform/win32/types.h"

enum RunMode {
    Configure = 0,
    Preview = 1,
    FullScreen = 2,
    Test = 3,
    PasswordChange = 4,
};

// Works on the whole command line as the system returns it (program name
// first). parentWindow receives the handle after /c, /p or /a, or 0.
RunMode ParseSaverCommandLine(const char* commandLine, HWND* parentWindow);
