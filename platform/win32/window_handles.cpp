// Handle registry for SDL windows. Handles count up from a base and are never
// reused within a process, so a stale HWND cannot reach a newer window.
#include "platform/win32/window_handles.h"

#include <SDL.h>

#include <cstdlib>
#include <string>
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

} // namespace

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

void UnregisterSdlWindow(HWND window) { registry().byHandle.erase(reinterpret_cast<uintptr_t>(window)); }

} // namespace win32

namespace win32 {
namespace {

std::string videoFailure;

std::string noDisplayMessage()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return "cannot open an X display: DISPLAY is not set";
    return std::string("cannot open the X display \"") + display + "\"";
}

} // namespace

bool StartSdlVideo()
{
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // A screen saver must never hold the screen saver off: without this SDL
    // asks the session bus to inhibit it and keeps simulating user activity.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A click that brings the focus is a click, as Windows delivers it. SDL
    // otherwise drops a press read within 10 ms of the focus, which is every
    // press a busy program reads in one go with its focus event.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // X11 only, unless SDL_VIDEODRIVER asks otherwise (that variable wins over
    // this hint): without a display SDL would fall back to its offscreen driver
    // and render where no one sees it.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
        return true;
    videoFailure =
        std::getenv("SDL_VIDEODRIVER") ? std::string("cannot start video: ") + SDL_GetError() : noDisplayMessage();
    return false;
}

const std::string& VideoStartFailure() { return videoFailure; }

} // namespace win32
