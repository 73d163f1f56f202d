// SDL events become window messages: keys with virtual-key codes, mouse
// buttons and motion in client coordinates packed in lParam (preceded by a
// sent WM_SETCURSOR), exposure as an update region, close as SC_CLOSE, focus
// as WM_ACTIVATE/WM_ACTIVATEAPP, size and minimise as WM_SIZE. SIGTERM, where
// asked for, becomes WM_CLOSE to one window.
#include <SDL2/SDL.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "platform/win32/gdi.h"
#include "platform/win32/ui_internal.h"
#include "platform/win32/window.h"

namespace win32::ui {
namespace {

bool appActive = false;
volatile sig_atomic_t terminateRequested = 0;
std::atomic<HWND> closeOnTerminate{nullptr};
static_assert(std::atomic<HWND>::is_always_lock_free);

// Before there is a window to close nothing is worth finishing: a host that
// waits for us must not wait for a start-up.
void onTerminate(int)
{
    if (!closeOnTerminate.load())
        _exit(0);
    terminateRequested = 1;
}

UINT vkFromKeycode(SDL_Keycode k)
{
    if (k >= SDLK_a && k <= SDLK_z)
        return (UINT)('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return (UINT)k;
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return VK_F1 + (UINT)(k - SDLK_F1);
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9)
        return VK_NUMPAD0 + 1 + (UINT)(k - SDLK_KP_1);
    switch (k) {
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_LGUI: return VK_LWIN;
    case SDLK_RGUI: return VK_RWIN;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    default: return 0; // punctuation and the rest: an unknown key still counts as input
    }
}

WPARAM mouseKeys(Uint32 buttons)
{
    WPARAM mk = 0;
    if (buttons & SDL_BUTTON_LMASK)
        mk |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK)
        mk |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK)
        mk |= MK_MBUTTON;
    SDL_Keymod mods = SDL_GetModState();
    if (mods & KMOD_SHIFT)
        mk |= MK_SHIFT;
    if (mods & KMOD_CTRL)
        mk |= MK_CONTROL;
    return mk;
}

void post(HWND h, UINT message, WPARAM wParam, LPARAM lParam, Uint32 time)
{
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    postToQueue(MSG{h, message, wParam, lParam, time, POINT{x, y}});
}

void setCursorFor(Window* w, UINT mouseMessage)
{
    SendMessageA(w->handle, WM_SETCURSOR, (WPARAM)w->handle, MAKELPARAM(HTCLIENT, mouseMessage));
}

void keyEvent(Window* w, const SDL_KeyboardEvent& k)
{
    bool down = k.type == SDL_KEYDOWN;
    bool alt = (k.keysym.mod & KMOD_ALT) != 0;
    UINT vk = vkFromKeycode(k.keysym.sym);
    bool sys = alt || vk == VK_F10 || vk == VK_MENU;
    UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // lParam: repeat count 1, scan code, context (Alt) bit 29, previous state 30, transition 31.
    LPARAM lp = 1 | ((LPARAM)(k.keysym.scancode & 0xFF) << 16);
    if (alt)
        lp |= (LPARAM)1 << 29;
    if (!down || k.repeat)
        lp |= (LPARAM)1 << 30;
    if (!down)
        lp |= (LPARAM)1u << 31;
    post(w->handle, message, vk, (LPARAM)(DWORD)lp, k.timestamp);
}

void buttonEvent(Window* w, const SDL_MouseButtonEvent& b)
{
    bool down = b.type == SDL_MOUSEBUTTONDOWN;
    UINT message;
    switch (b.button) {
    case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    default: return;
    }
    if (down)
        setCursorFor(w, message);
    // The state when the event is read may be later than the press; the pressed button is down by definition.
    Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    buttons = down ? (buttons | SDL_BUTTON(b.button)) : (buttons & ~SDL_BUTTON(b.button));
    post(w->handle, message, mouseKeys(buttons), MAKELPARAM(b.x, b.y), b.timestamp);
}

void activation(Window* w, bool gained)
{
    post(w->handle, WM_ACTIVATE, gained ? WA_ACTIVE : WA_INACTIVE, 0, SDL_GetTicks());
    post(w->handle, gained ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0, SDL_GetTicks());
    // The application is active while any of its windows has the focus.
    bool anyFocus = false;
    for (Window* other : allWindows())
        if (other->sdl && (SDL_GetWindowFlags(other->sdl) & SDL_WINDOW_INPUT_FOCUS))
            anyFocus = true;
    if (anyFocus != appActive) {
        appActive = anyFocus;
        post(w->handle, WM_ACTIVATEAPP, appActive ? TRUE : FALSE, 0, SDL_GetTicks());
    }
}

void windowEvent(Window* w, const SDL_WindowEvent& e)
{
    int cw = 0, ch = 0;
    switch (e.event) {
    case SDL_WINDOWEVENT_EXPOSED: invalidateWhole(w, true); break;
    case SDL_WINDOWEVENT_CLOSE: post(w->handle, WM_SYSCOMMAND, SC_CLOSE, 0, e.timestamp); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST: activation(w, e.event == SDL_WINDOWEVENT_FOCUS_GAINED); break;
    case SDL_WINDOWEVENT_ENTER: setCursorFor(w, WM_MOUSEMOVE); break;
    case SDL_WINDOWEVENT_MINIMIZED: post(w->handle, WM_SIZE, SIZE_MINIMIZED, 0, e.timestamp); break;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        SDL_GetWindowSize(w->sdl, &cw, &ch);
        post(w->handle, WM_SIZE, e.event == SDL_WINDOWEVENT_MAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED,
             MAKELPARAM(cw, ch), e.timestamp);
        if (e.event == SDL_WINDOWEVENT_SIZE_CHANGED && (w->classStyle & (CS_HREDRAW | CS_VREDRAW)))
            invalidateWhole(w, true);
        break;
    case SDL_WINDOWEVENT_MOVED: post(w->handle, WM_MOVE, 0, MAKELPARAM(e.data1, e.data2), e.timestamp); break;
    default: break;
    }
}

void translate(const SDL_Event& e)
{
    if (e.type == timerEventType()) {
        timerEvent(e);
        return;
    }
    Window* w = nullptr;
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Without a window manager SDL may not know a keyboard focus yet; the
        // key then goes where the pointer is, as X delivers it, or to our first window.
        w = windowFromSdl(SDL_GetWindowFromID(e.key.windowID));
        if (!w)
            w = windowFromSdl(SDL_GetMouseFocus());
        if (!w) {
            auto all = allWindows();
            w = all.empty() ? nullptr : all.front();
        }
        if (w)
            keyEvent(w, e.key);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if ((w = windowFromSdl(SDL_GetWindowFromID(e.button.windowID))))
            buttonEvent(w, e.button);
        break;
    case SDL_MOUSEMOTION:
        if ((w = windowFromSdl(SDL_GetWindowFromID(e.motion.windowID)))) {
            setCursorFor(w, WM_MOUSEMOVE);
            // SDL reports the pointer it finds in a window as it maps as a
            // motion by (0, 0); the pointer has not moved, so it is no WM_MOUSEMOVE.
            if (e.motion.xrel == 0 && e.motion.yrel == 0)
                break;
            if (findWindow(w->handle))
                post(w->handle, WM_MOUSEMOVE, mouseKeys(e.motion.state), MAKELPARAM(e.motion.x, e.motion.y),
                     e.motion.timestamp);
        }
        break;
    case SDL_MOUSEWHEEL:
        if ((w = windowFromSdl(SDL_GetWindowFromID(e.wheel.windowID)))) {
            int x = 0, y = 0;
            SDL_GetGlobalMouseState(&x, &y);
            post(w->handle, WM_MOUSEWHEEL, MAKEWPARAM(mouseKeys(SDL_GetMouseState(nullptr, nullptr)), e.wheel.y * 120),
                 MAKELPARAM(x, y), e.wheel.timestamp);
        }
        break;
    case SDL_WINDOWEVENT:
        if ((w = windowFromSdl(SDL_GetWindowFromID(e.window.windowID))))
            windowEvent(w, e.window);
        break;
    default: break; // SDL_QUIT and the rest: windows end one by one through WM_CLOSE
    }
}

} // namespace

void pumpEvents()
{
    if (terminateRequested && closeOnTerminate.load()) {
        terminateRequested = 0;
        PostMessageA(closeOnTerminate.load(), WM_CLOSE, 0, 0);
    }
    pollX();
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return;
    SDL_Event e;
    while (SDL_PollEvent(&e))
        translate(e);
}

void waitForEvents(int timeoutMs)
{
    if (!SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Delay((Uint32)timeoutMs);
        return;
    }
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, timeoutMs))
        translate(e);
}

} // namespace win32::ui

namespace win32 {

void PostCloseOnTerminate(HWND window)
{
    ui::closeOnTerminate.store(window);
    struct sigaction action = {};
    action.sa_handler = ui::onTerminate;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait for events returns early and the close goes out at once.
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace win32
