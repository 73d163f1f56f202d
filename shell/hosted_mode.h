// The hosted mode's start: which window a Linux screen-saver host gave us.
#pragma once

#include <cstddef>

#include "shell/saver_options.h"

// --window-id, else XSCREENSAVER_WINDOW, else the desktop's (virtual) root.
// Null when that is not a window on the display (or XSCREENSAVER_WINDOW is no
// window id); message then says which and why, in one line.
HWND ResolveHostWindow(const SaverOptions& options, char* message, size_t messageSize);
