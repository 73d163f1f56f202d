// The HWND <-> SDL_Window* registry: every window the platform creates or
// wraps gets a handle here. Window creation and messages build on it
// elsewhere; this file only hands out, resolves and retires handles.
#pragma once

#include "platform/win32/types.h"

struct SDL_Window;

namespace win32 {

// A new handle for the window, or the one it already has. Null for a null window.
HWND RegisterSdlWindow(SDL_Window* window);
// Null for a handle that was never registered or was unregistered.
SDL_Window* SdlWindowFromHandle(HWND window);
void UnregisterSdlWindow(HWND window);

}  // namespace win32
