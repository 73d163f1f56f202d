// The HWND <-> SDL_Window* registry: every window the platform creates or
// wraps gets a handle here. Window creation and messages build on it
// elsewhere; this file only hands out, resolves and retires handles.
#pragma once

#include <string>

#include "platform/win32/types.h"

struct SDL_Window;

namespace win32 {

// A new handle for the window, or the one it already has. Null for a null window.
HWND RegisterSdlWindow(SDL_Window* window);
// Null for a handle that was never registered or was unregistered.
SDL_Window* SdlWindowFromHandle(HWND window);
void UnregisterSdlWindow(HWND window);

// Starts SDL video (one more reference, as SDL_InitSubSystem counts them) with
// the hints every window relies on, which only count before the first start:
// software painting must not make SDL re-create a window (a new X window id),
// and a foreign parent's child must take a GL context. Without an X display it
// fails: another video driver (offscreen, dummy) serves only when
// SDL_VIDEODRIVER names it.
bool StartSdlVideo();
// Why StartSdlVideo last failed, in one line that names the display it tried.
const std::string& VideoStartFailure();
// The exit code when the X server goes away: 1 by default (after one line on
// stderr); a hack run by a screen-saver host ends with 0, as for SIGTERM.
void SetLostDisplayExitCode(int code);

} // namespace win32
