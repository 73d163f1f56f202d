// Handle registry for SDL windows. Handles count up from a base and are never
// reused within a process, so a stale HWND cannot reach a newer window.
#include "platform/win32/window_handles.h"

#include <SDL.h>

#include <unordered_map>

namespace win32 {
namespace {

struct Registry {
    std::unordered_map<uintptr_t, SDL_Window*> byHandle;
    uintptr_t next = 0x00010010;
};

Registry& registry()
{
    static Registry r;
    return r;
}

}  // namespace

HWND RegisterSdlWindow(SDL_Window* window)
{
    if (!window)
        return nullptr;
    Registry& r = registry();
    for (const auto& [handle, w] : r.byHandle)
        if (w == window)
            return reinterpret_cast<HWND>(handle);
    uintptr_t handle = r.next;
    r.next += 0x10;
    r.byHandle.emplace(handle, window);
    return reinterpret_cast<HWND>(handle);
}

SDL_Window* SdlWindowFromHandle(HWND window)
{
    Registry& r = registry();
    auto it = r.byHandle.find(reinterpret_cast<uintptr_t>(window));
    return it == r.byHandle.end() ? nullptr : it->second;
}

void UnregisterSdlWindow(HWND window)
{
    registry().byHandle.erase(reinterpret_cast<uintptr_t>(window));
}

}  // namespace win32

namespace win32 {

bool StartSdlVideo()
{
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A click that brings the focus is a click, as Windows delivers it. SDL
    // otherwise drops a press read within 10 ms of the focus, which is every
    // press a busy program reads in one go with its focus event.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

}  // namespace win32
