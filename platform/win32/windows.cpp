// Window classes and windows on SDL2. Top-level windows are SDL windows (GL
// capable when GL loads, so the Direct3D layer can draw on them); WS_CHILD
// windows are Xlib children (x11_child.cpp). A window's rectangle is its client
// area: the frame, when there is one, belongs to the window manager.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <strings.h>

#include "platform/win32/icons.h"
#include "platform/win32/module_resources.h"
#include "platform/win32/ui_internal.h"
#include "platform/win32/window.h"
#include "platform/win32/window_handles.h"

namespace win32::ui {
namespace {

// Keeps registered window classes and live windows, and answers the Win32 window calls by
// translating them to SDL or to the Xlib child helpers. RegisterClassA stores a class, and
// CreateWindowExA copies its settings into a new Window, makes the native window, publishes a
// handle for it and only then sends the creation messages. Later calls turn the handle back into a
// Window, Control or Dialog, or treat it as a plain X window id. Text, closing and default
// painting go through messages that end in DefWindowProcA, so a window procedure can step in
// first. Destruction funnels into destroyWindowTree, which frees the Window last.
struct ClassInfo {
    WNDCLASSA desc;
    std::string name;
};

// State shared by the whole file. The windows map owns each Window, while handle lookups elsewhere
// hold plain pointers, so erasing an entry here is what ends a window's life. The entries of
// systemCursors stay null until SetCursor first needs that shape.
struct WindowSystem {
    std::vector<ClassInfo> classes;
    std::map<uintptr_t, std::unique_ptr<Window>> windows;
    bool screenSaverRunning = false;
    int cursorCount = 0;
    HCURSOR current = nullptr;
    SDL_Cursor* systemCursors[5] = {};
    bool glUsable = true;
};

// A function-local static, built on first use, so it does not depend on the order in which other
// globals are initialised.
WindowSystem& sys()
{
    static WindowSystem s;
    return s;
}

// The name under which publishSdlWindow stores the handle on the SDL window and windowFromSdl
// reads it back; both must use the same key.
const char* const kHwndKey = "tw.hwnd";

// Matches names without regard to case. The result points into the classes vector, so it is good
// only until the next registration; CreateWindowExA finishes with it before sending a message,
// since a window procedure may register classes.
ClassInfo* findClass(LPCSTR name)
{
    if (!name)
        return nullptr;
    for (ClassInfo& c : sys().classes)
        if (strcasecmp(c.name.c_str(), name) == 0)
            return &c;
    return nullptr;
}

// The pointer shows only when the count is zero or more and a cursor is set, so SetCursor(nullptr)
// hides it even at count 0. Before video starts there is nothing to apply, and the state is just
// kept.
void applyCursorVisibility()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    WindowSystem& s = sys();
    SDL_ShowCursor(s.cursorCount >= 0 && s.current ? SDL_ENABLE : SDL_DISABLE);
}

SDL_Window* createTopLevel(const char* title, DWORD style, DWORD exStyle, int x, int y, int w, int h)
{
    Uint32 flags = (style & WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    // WS_CAPTION is made of two bits, so both must be present: a style with WS_BORDER alone still
    // gives a borderless window.
    if ((style & WS_CAPTION) != WS_CAPTION)
        flags |= SDL_WINDOW_BORDERLESS;
    if (exStyle & WS_EX_TOPMOST)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    if (exStyle & WS_EX_TOOLWINDOW)
        flags |= SDL_WINDOW_SKIP_TASKBAR;
    if (style & WS_THICKFRAME)
        flags |= SDL_WINDOW_RESIZABLE;
    WindowSystem& s = sys();
    SDL_Window* win = nullptr;
    // The first failed attempt with GL clears glUsable, so later windows go straight to the plain
    // call below instead of failing once each.
    if (s.glUsable) {
        win = SDL_CreateWindow(title, x, y, w, h, flags | SDL_WINDOW_OPENGL);
        // Without a loadable GL the window still exists; the Direct3D layer then fails on its own.
        if (!win)
            s.glUsable = false;
    }
    if (!win)
        win = SDL_CreateWindow(title, x, y, w, h, flags);
    return win;
}

} // namespace

bool ensureVideo()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    return StartSdlVideo() && SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_TIMER) == 0;
}

// Links both directions: the returned handle leads to the window, and the data stored on the SDL
// window leads back to the handle, which is how windowFromSdl works.
HWND publishSdlWindow(SDL_Window* sdl)
{
    HWND handle = RegisterSdlWindow(sdl);
    SDL_SetWindowData(sdl, kHwndKey, handle);
    return handle;
}

void withdrawSdlWindow(HWND handle) { UnregisterSdlWindow(handle); }

Window* windowFromSdl(SDL_Window* sdl) { return sdl ? findWindow((HWND)SDL_GetWindowData(sdl, kHwndKey)) : nullptr; }

// Tears a window down in a fixed order: owned windows, WM_DESTROY, children, timers and paint
// state, the native window, WM_NCDESTROY, and finally the handle and the Window itself. The
// pointer w is dead on return.
void destroyWindowTree(Window* w)
{
    if (w->destroying)
        return;
    // Set before any message goes out. A handler that calls DestroyWindow on the same window then
    // gets FALSE, and a nested pass skips it, so the Window is not erased while this call still
    // uses it.
    w->destroying = true;
    HWND handle = w->handle;
    // Destroying one window may destroy others: look each up again by handle.
    auto destroyRelated = [handle](HWND Window::*link) {
        for (HWND h : windowHandles()) {
            Window* other = findWindow(h);
            if (other && other->*link == handle && !other->destroying)
                destroyWindowTree(other);
        }
    };
    // Owned windows go before WM_DESTROY and children after it, so the handler of a parent can
    // still reach its children.
    destroyRelated(&Window::owner);
    SendMessageA(handle, WM_DESTROY, 0, 0);
    destroyRelated(&Window::parent);
    killTimersOf(handle);
    releaseWindowPaintState(w);
    if (w->sdl) {
        SDL_Window* sdl = w->sdl;
        // Cleared before SDL frees the window, so calls made from here on see no native window:
        // GetClientRect reports 0 by 0 and ShowWindow returns FALSE.
        w->sdl = nullptr;
        withdrawSdlWindow(handle);
        // For a top-level window the X server has already destroyed. This must come before
        // SDL_DestroyWindow, which would otherwise wait for an unmap event that never arrives. SDL
        // did not create the X children, so they do not need it.
        if (w->xGone && !w->xChild)
            releaseGoneSdlWindow(sdl);
        SDL_DestroyWindow(sdl);
    }
    // SDL leaves a window it merely wrapped in place, so the X child is destroyed separately,
    // after its wrapper. If the server already took it, only the id is cleared.
    destroyXChild(w);
    // Sent while the handle still resolves, so the procedure can read its user data one last time.
    // Messages queued up to then, including those posted by this handler, are dropped next, before
    // the handle disappears.
    SendMessageA(handle, WM_NCDESTROY, 0, 0);
    dropMessagesFor(handle);
    eraseHandle(handle);
    sys().windows.erase((uintptr_t)handle);
}

} // namespace win32::ui

using namespace win32::ui;

// Returns 0 for a missing name or procedure and for a name already registered, ignoring case. The
// atom comes from the list size after the insert, so the first class gets 0xC001 and the second
// 0xC002.
ATOM RegisterClassA(const WNDCLASSA* wndClass)
{
    if (!wndClass || !wndClass->lpszClassName || !wndClass->lpfnWndProc || findClass(wndClass->lpszClassName))
        return 0;
    WindowSystem& s = sys();
    s.classes.push_back(ClassInfo{*wndClass, wndClass->lpszClassName});
    s.classes.back().desc.lpszClassName = s.classes.back().name.c_str();
    return (ATOM)(0xC000 + s.classes.size());
}

// Returns null for an unknown class, when video cannot start, for a child without a parent, when
// the native window fails, or when the window refuses or does not survive its creation messages.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU, HINSTANCE instance, LPVOID param)
{
    ClassInfo* cls = findClass(className);
    if (!cls || !ensureVideo())
        return nullptr;
    if ((style & WS_CHILD) && !parent)
        return nullptr;
    // The default in x decides for both coordinates, and the default in width for both sizes:
    // whatever y or height the caller passed is then replaced.
    if (x == CW_USEDEFAULT) {
        x = SDL_WINDOWPOS_UNDEFINED;
        y = SDL_WINDOWPOS_UNDEFINED;
    }
    if (width == CW_USEDEFAULT) {
        width = 640;
        height = 480;
    }
    // A zero or negative size becomes 1, as X refuses a window with a zero side.
    width = std::max(width, 1);
    height = std::max(height, 1);

    auto w = std::make_unique<Window>();
    w->className = cls->name;
    w->proc = cls->desc.lpfnWndProc;
    w->classStyle = cls->desc.style;
    w->background = cls->desc.hbrBackground;
    w->cursor = cls->desc.hCursor;
    w->instance = instance;
    w->style = style;
    w->exStyle = exStyle;
    w->text = windowName ? windowName : "";
    // A child keeps its parent handle even when that is a foreign X window id. For other windows
    // the parent becomes the owner, and only if it is one of our windows; a foreign id is dropped.
    if (style & WS_CHILD)
        w->parent = parent;
    else if (parent && findWindow(parent))
        w->owner = parent;

    SDL_Window* sdl = (style & WS_CHILD) ? createXChild(w.get(), xWindowOf(parent), x, y, width, height)
                                         : createTopLevel(w->text.c_str(), style, exStyle, x, y, width, height);
    if (!sdl)
        return nullptr;
    // Children are skipped because createXChild has already put them under watch.
    if (!(style & WS_CHILD)) {
        watchSdlWindow(sdl);
        // A class without an icon shows the program's own, as the desktop lists it.
        applyWindowIcon(sdl, cls->desc.hIcon ? cls->desc.hIcon : win32::DefaultModuleIcon());
    }
    if (w->owner)
        if (Window* o = findWindow(w->owner); o && o->sdl)
            SDL_SetWindowModalFor(sdl, o->sdl);
    // The window must be findable by its handle before the first message, since DefWindowProcA and
    // the handlers look it up. From the move into the map on, only raw refers to it here.
    w->sdl = sdl;
    HWND handle = publishSdlWindow(sdl);
    w->handle = handle;
    Window* raw = w.get();
    sys().windows[(uintptr_t)handle] = std::move(w);
    insertHandle(handle, Kind::Window, raw);

    // The fields follow the Win32 order, with height before width and y before x. The sizes are
    // those after defaults and the minimum of 1 were applied.
    CREATESTRUCTA cs{param, instance, nullptr,     parent,     height,    width,
                     y,     x,        (LONG)style, windowName, className, exStyle};
    // A zero from WM_NCCREATE stops here without sending WM_CREATE; -1 from WM_CREATE also fails
    // the call. The handler may have destroyed the window itself, so the handle is looked up again
    // before raw is used.
    if (!SendMessageA(handle, WM_NCCREATE, 0, (LPARAM)&cs) || SendMessageA(handle, WM_CREATE, 0, (LPARAM)&cs) == -1) {
        if (findWindow(handle))
            destroyWindowTree(raw);
        return nullptr;
    }
    if (!findWindow(handle))
        return nullptr;
    // The size is read back from the window instead of reusing the arguments, because the window
    // manager may have chosen another one.
    RECT rc;
    GetClientRect(handle, &rc);
    SendMessageA(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
    if (style & WS_VISIBLE)
        invalidateWhole(raw, true);
    return handle;
}

// Returns FALSE for handles that are not ours and for a window already being destroyed.
BOOL DestroyWindow(HWND window)
{
    Window* w = findWindow(window);
    if (!w || w->destroying)
        return FALSE;
    destroyWindowTree(w);
    return TRUE;
}

// The fallback for messages a window procedure does not handle itself. After WM_CLOSE or a system
// command, w may already be freed, so those cases return without touching it again.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = findWindow(window);
    if (!w)
        return 0;
    switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved for the system and must be masked off
        // before comparing: 0xF063 counts as SC_CLOSE, 0xF060.
        switch (wParam & 0xFFF0) {
        // Goes through WM_CLOSE, not straight to DestroyWindow, so the window procedure can refuse
        // or ask first.
        case SC_CLOSE: SendMessageA(window, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(window, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); break;
        default: break; // SC_SCREENSAVE: there is no system screen saver to start
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Bit 29 says Alt was down with the key. The close is posted, so it runs after the key
        // message has been dealt with.
        if (wParam == VK_F4 && (lParam & (1 << 29)))
            PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        // Returning 0 tells the sender that the background was not erased.
        if (!w->background)
            return 0;
        RECT rc;
        GetClientRect(window, &rc);
        FillRect((HDC)wParam, &rc, w->background);
        return 1;
    }
    case WM_SETCURSOR:
        // Only the client area of this very window sets the class cursor; a message passed up from
        // another window yields FALSE.
        if (LOWORD(lParam) == HTCLIENT && (HWND)wParam == window) {
            SetCursor(w->cursor);
            return TRUE;
        }
        return FALSE;
    case WM_GETTEXT: return copyWindowText(w->text, wParam, lParam);
    case WM_GETTEXTLENGTH: return (LRESULT)w->text.size();
    case WM_SETTEXT:
        w->text = lParam ? (const char*)lParam : "";
        if (w->sdl)
            SDL_SetWindowTitle(w->sdl, w->text.c_str());
        return TRUE;
    default: return 0;
    }
}

BOOL IsWindow(HWND window)
{
    if (findWindow(window) || findDialog(window) || findControl(window))
        return TRUE;
    uintptr_t v = (uintptr_t)window;
    // Other handles may be X window ids, which fit in 32 bits; larger values are ruled out before
    // the server is asked. With both outputs null the call serves as an existence test.
    return v && v <= 0xFFFFFFFFu && foreignWindowRect((unsigned long)v, nullptr, nullptr);
}

// The desktop handle is an X window id, so GetClientRect and GetWindowRect resolve it by the
// foreign window path. It is null without an X connection.
HWND GetDesktopWindow() { return (HWND)(uintptr_t)desktopXid(); }

// A control answers from its own flag and a dialog always counts as visible; a window needs a live
// SDL window that is shown.
BOOL IsWindowVisible(HWND window)
{
    if (Control* c = findControl(window))
        return c->visible;
    if (findDialog(window))
        return TRUE;
    Window* w = findWindow(window);
    return w && w->sdl && (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_SHOWN) &&
           !(SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_HIDDEN);
}

BOOL IsIconic(HWND window)
{
    Window* w = findWindow(window);
    return w && w->sdl && (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_MINIMIZED) ? TRUE : FALSE;
}

BOOL GetClientRect(HWND window, LPRECT rect)
{
    if (!rect)
        return FALSE;
    if (Window* w = findWindow(window)) {
        int cw = 0, ch = 0;
        if (w->sdl)
            SDL_GetWindowSize(w->sdl, &cw, &ch);
        *rect = RECT{0, 0, cw, ch};
        return TRUE;
    }
    if (Control* c = findControl(window)) {
        *rect = RECT{0, 0, c->cx, c->cy}; // dialog units: the headless host has no pixels
        return TRUE;
    }
    uintptr_t v = (uintptr_t)window;
    return v && v <= 0xFFFFFFFFu && foreignWindowRect((unsigned long)v, rect, nullptr);
}

// Gives the screen position of the client area's top left corner, on which GetWindowRect and both
// point conversions rest. An X child asks the server, since its own position is relative to its
// parent; this fails once the child is gone.
static bool screenOrigin(HWND window, POINT* origin)
{
    if (Window* w = findWindow(window)) {
        if (w->xChild)
            return xChildScreenOrigin(w, origin);
        int x = 0, y = 0;
        if (w->sdl)
            SDL_GetWindowPosition(w->sdl, &x, &y);
        *origin = POINT{x, y};
        return true;
    }
    uintptr_t v = (uintptr_t)window;
    return v && v <= 0xFFFFFFFFu && foreignWindowRect((unsigned long)v, nullptr, origin);
}

// Moves the client size to its screen origin. With the origin at (100, 50) and a 640 by 480 client
// area the result is {100, 50, 740, 530}.
BOOL GetWindowRect(HWND window, LPRECT rect)
{
    RECT client;
    POINT origin;
    if (!rect || !GetClientRect(window, &client) || !screenOrigin(window, &origin))
        return FALSE;
    *rect = RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point)
{
    POINT origin;
    if (!point || !screenOrigin(window, &origin))
        return FALSE;
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point)
{
    POINT origin;
    if (!point || !screenOrigin(window, &origin))
        return FALSE;
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    Window* w = findWindow(window);
    if (!w || !w->sdl)
        return FALSE;
    // moveXChild always sets position and size together, so whichever half the flags leave alone
    // is filled in with its current value. The stacking argument is not used for children.
    if (w->xChild) {
        RECT rc;
        GetClientRect(window, &rc);
        POINT at{0, 0};
        if (flags & SWP_NOMOVE) {
            xChildScreenOrigin(w, &at);
            POINT parentOrigin{0, 0};
            screenOrigin(w->parent, &parentOrigin);
            // X places a child relative to its parent, but the origin just read is in screen
            // coordinates. A child at (130, 90) in a parent at (100, 50) must be passed as (30,
            // 40).
            at.x -= parentOrigin.x;
            at.y -= parentOrigin.y;
        } else {
            at = POINT{x, y};
        }
        moveXChild(w, at.x, at.y, (flags & SWP_NOSIZE) ? rc.right : cx, (flags & SWP_NOSIZE) ? rc.bottom : cy);
    } else {
        if (!(flags & SWP_NOSIZE))
            SDL_SetWindowSize(w->sdl, std::max(cx, 1), std::max(cy, 1));
        if (!(flags & SWP_NOMOVE))
            SDL_SetWindowPosition(w->sdl, x, y);
        if (!(flags & SWP_NOZORDER)) {
            // Only the special values act here; placing a window behind another given window
            // changes nothing.
            if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
                SDL_SetWindowAlwaysOnTop(w->sdl, insertAfter == HWND_TOPMOST ? SDL_TRUE : SDL_FALSE);
                w->exStyle = insertAfter == HWND_TOPMOST ? (w->exStyle | WS_EX_TOPMOST) : (w->exStyle & ~WS_EX_TOPMOST);
            }
            if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST)
                SDL_RaiseWindow(w->sdl);
        }
    }
    // Show is handled before hide, so a call with both flags ends hidden.
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(window, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW)
        ShowWindow(window, SW_HIDE);
    // A new size repaints everything only when the class asked for it with CS_HREDRAW or
    // CS_VREDRAW.
    if (!(flags & SWP_NOSIZE) && (w->classStyle & (CS_HREDRAW | CS_VREDRAW)))
        invalidateWhole(w, true);
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    // The null insertAfter equals HWND_TOP, so without SWP_NOZORDER each move would also raise the
    // window.
    BOOL ok = SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (ok && repaint)
        InvalidateRect(window, nullptr, TRUE);
    return ok;
}

// Returns whether the window was visible before the call, not whether the call succeeded. Controls
// have no native window: only the flag changes, and the view is told just when it differs.
BOOL ShowWindow(HWND window, int command)
{
    if (Control* c = findControl(window)) {
        BOOL was = c->visible;
        c->visible = command != SW_HIDE;
        if (was != (BOOL)c->visible)
            notifyView(c);
        return was;
    }
    Window* w = findWindow(window);
    if (!w || !w->sdl)
        return FALSE;
    BOOL was = IsWindowVisible(window);
    switch (command) {
    case SW_HIDE:
        SDL_HideWindow(w->sdl);
        // WS_VISIBLE in the style follows show and hide. Hiding returns here, because the code
        // after the switch sets the bit again for every other command, minimizing included.
        w->style &= ~WS_VISIBLE;
        return was;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: SDL_MinimizeWindow(w->sdl); break;
    case SW_SHOWMAXIMIZED:
        SDL_ShowWindow(w->sdl);
        SDL_MaximizeWindow(w->sdl);
        break;
    case SW_RESTORE: SDL_RestoreWindow(w->sdl); break;
    default: SDL_ShowWindow(w->sdl); break;
    }
    w->style |= WS_VISIBLE;
    // Only a window that was hidden is repainted in full; showing a visible one again costs no
    // paint.
    if (!was)
        invalidateWhole(w, true);
    return was;
}

BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement)
{
    Window* w = findWindow(window);
    if (!w || !placement || !w->sdl)
        return FALSE;
    Uint32 f = SDL_GetWindowFlags(w->sdl);
    placement->flags = 0;
    // The order of the tests matters: a window both minimized and maximized is reported as
    // minimized.
    placement->showCmd = (f & SDL_WINDOW_MINIMIZED)   ? SW_SHOWMINIMIZED
                         : (f & SDL_WINDOW_MAXIMIZED) ? SW_SHOWMAXIMIZED
                         : (f & SDL_WINDOW_HIDDEN)    ? SW_HIDE
                                                      : SW_SHOWNORMAL;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    GetWindowRect(window, &placement->rcNormalPosition);
    return TRUE;
}

HWND GetWindow(HWND window, UINT command)
{
    Window* w = findWindow(window);
    return w && command == GW_OWNER ? w->owner : nullptr;
}

// The parent wins over the owner. For a child of a foreign window the result is that X window id,
// not a handle of ours.
HWND GetParent(HWND window)
{
    if (Window* w = findWindow(window))
        return w->parent ? w->parent : w->owner;
    if (Control* c = findControl(window))
        return c->dialog->handle;
    if (Dialog* d = findDialog(window))
        return d->owner;
    return nullptr;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index)
{
    Window* w = findWindow(window);
    return w && index == GWLP_USERDATA ? w->userData : 0;
}

// Only GWLP_USERDATA is stored. The old value is returned, so 0 can mean either a refused call or
// that nothing was set before.
LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value)
{
    Window* w = findWindow(window);
    if (!w || index != GWLP_USERDATA)
        return 0;
    LONG_PTR old = w->userData;
    w->userData = value;
    return old;
}

// The rectangle stays as it is: window and client rectangles are the same here, so a wanted client
// size can go to CreateWindowExA unchanged.
BOOL AdjustWindowRect(LPRECT rect, DWORD, BOOL) { return rect ? TRUE : FALSE; }

BOOL AdjustWindowRectEx(LPRECT rect, DWORD, BOOL, DWORD) { return rect ? TRUE : FALSE; }

// The result tells whether the target was disabled before. For a window only the style bit
// changes; a control's view is notified, but only on a real change.
BOOL EnableWindow(HWND window, BOOL enable)
{
    if (Control* c = findControl(window)) {
        BOOL wasDisabled = !c->enabled;
        if (c->enabled != (enable != FALSE)) {
            c->enabled = enable != FALSE;
            notifyView(c);
        }
        return wasDisabled;
    }
    if (Window* w = findWindow(window)) {
        BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
        w->style = enable ? (w->style & ~WS_DISABLED) : (w->style | WS_DISABLED);
        return wasDisabled;
    }
    return FALSE;
}

BOOL IsWindowEnabled(HWND window)
{
    if (Control* c = findControl(window))
        return c->enabled;
    if (Window* w = findWindow(window))
        return (w->style & WS_DISABLED) == 0;
    return findDialog(window) != nullptr;
}

// Asks through WM_GETTEXT, so a window procedure can supply its own text; DefWindowProcA answers
// from the stored title.
int GetWindowTextA(HWND window, LPSTR text, int maxCount)
{
    if (!text || maxCount <= 0)
        return 0;
    return (int)SendMessageA(window, WM_GETTEXT, (WPARAM)maxCount, (LPARAM)text);
}

int GetWindowTextLengthA(HWND window) { return (int)SendMessageA(window, WM_GETTEXTLENGTH, 0, 0); }

BOOL SetWindowTextA(HWND window, LPCSTR text)
{
    // Handles of other programs are turned away here instead of being sent a message.
    if (!findWindow(window) && !findControl(window) && !findDialog(window))
        return FALSE;
    return SendMessageA(window, WM_SETTEXT, 0, (LPARAM)text) ? TRUE : FALSE;
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom)
{
    if (!rect)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

// A null rectangle counts as empty, and so does an inverted one or one without width, such as {10,
// 10, 10, 50}.
BOOL IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

BOOL OffsetRect(LPRECT rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}

// A cursor handle is the position in this table plus one, so that null stays free for no cursor:
// 32512 gives 1 and 32514 gives 3. The order must match the kinds table in SetCursor, which
// subtracts the one again.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    static const WORD ids[] = {32512, 32513, 32514, 32515, 32649};
    if (instance || !IS_INTRESOURCE(name))
        return nullptr; // the module holds no cursor resources
    for (size_t i = 0; i < sizeof ids / sizeof ids[0]; ++i)
        if ((WORD)(ULONG_PTR)name == ids[i])
            return (HCURSOR)(uintptr_t)(i + 1);
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    WindowSystem& s = sys();
    HCURSOR old = s.current;
    s.current = cursor;
    uintptr_t index = (uintptr_t)cursor;
    // A handle above 5 is remembered and returned later, but leaves the shape on screen alone.
    // Handle 3 uses slot 2, the wait cursor, created on first use and then kept.
    if (cursor && index <= 5 && SDL_WasInit(SDL_INIT_VIDEO)) {
        static const SDL_SystemCursor kinds[] = {SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_IBEAM,
                                                 SDL_SYSTEM_CURSOR_WAIT, SDL_SYSTEM_CURSOR_CROSSHAIR,
                                                 SDL_SYSTEM_CURSOR_HAND};
        SDL_Cursor*& c = s.systemCursors[index - 1];
        if (!c)
            c = SDL_CreateSystemCursor(kinds[index - 1]);
        if (c && SDL_GetCursor() != c)
            SDL_SetCursor(c);
    }
    applyCursorVisibility();
    return old;
}

// A counter, not a switch: after two hides it stands at -2, and two shows are needed to bring it
// to 0 and the pointer back.
int ShowCursor(BOOL show)
{
    WindowSystem& s = sys();
    s.cursorCount += show ? 1 : -1;
    applyCursorVisibility();
    return s.cursorCount;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    HRSRC r = FindResourceA(instance, name, "ICON");
    if (!r)
        return nullptr;
    // Its pictures are read now: a class registers its icon before the first
    // window, which waits for the GL driver to load, and shows it only later.
    win32::IconImagesOf((HICON)r);
    // The icon handle is the resource handle itself under another type.
    return (HICON)r;
}

BOOL SystemParametersInfoA(UINT action, UINT uiParam, LPVOID pvParam, UINT)
{
    WindowSystem& s = sys();
    switch (action) {
    case SPI_SETSCREENSAVERRUNNING:
        // The previous state is written out before the new one is stored. The flag is only
        // remembered here, for the query below.
        if (pvParam)
            *(BOOL*)pvParam = s.screenSaverRunning;
        s.screenSaverRunning = uiParam != 0;
        return TRUE;
    case SPI_GETSCREENSAVERRUNNING:
        if (!pvParam)
            return FALSE;
        *(BOOL*)pvParam = s.screenSaverRunning;
        return TRUE;
    // SDL gives position and size, while RECT wants edges: usable bounds at (0, 32) of 1920 by
    // 1048 become {0, 32, 1920, 1080}. Only display 0 is asked.
    case SPI_GETWORKAREA: {
        SDL_Rect r;
        if (!pvParam || !ensureVideo() || SDL_GetDisplayUsableBounds(0, &r) != 0)
            return FALSE;
        *(RECT*)pvParam = RECT{r.x, r.y, r.x + r.w, r.y + r.h};
        return TRUE;
    }
    default: return FALSE;
    }
}
