// Child windows as Xlib children of an X window: the preview's foreign parent
// (an X window id given on the command line) or one of our own windows. We
// create the child on our own X connection and wrap it with
// SDL_CreateWindowFrom; x11_watch.cpp turns the parent's destruction into
// WM_DESTROY for the child. A child that covers a foreign parent follows the
// parent's size, and a disabled child selects no input, so the input reaches
// the parent's owner.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>

#include <algorithm>

#include "platform/win32/ui_internal.h"
#include "platform/win32/x11_connection.h"

namespace win32::ui {

unsigned long xWindowOf(HWND handle)
{
    if (Window* w = findWindow(handle)) {
        if (w->xChild)
            return w->xChild;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (w->sdl && SDL_GetWindowWMInfo(w->sdl, &info) && info.subsystem == SDL_SYSWM_X11)
            return info.info.x11.window;
        return 0;
    }
    uintptr_t v = (uintptr_t)handle;
    return v <= 0xFFFFFFFFu ? (unsigned long)v : 0;
}

bool foreignWindowRect(unsigned long xid, RECT* clientRect, POINT* screenOrigin)
{
    Display* d = xDisplay();
    if (!d || !xid)
        return false;
    XWindowAttributes a{};
    ::Window child = 0;
    int sx = 0, sy = 0;
    bool ok = xSucceeds([&] {
        if (XGetWindowAttributes(d, xid, &a))
            XTranslateCoordinates(d, xid, DefaultRootWindow(d), 0, 0, &sx, &sy, &child);
    });
    if (!ok || a.width == 0)
        return false;
    if (clientRect)
        *clientRect = RECT{0, 0, a.width, a.height};
    if (screenOrigin)
        *screenOrigin = POINT{sx, sy};
    return true;
}

SDL_Window* createXChild(Window* window, unsigned long parentXid, int x, int y, int width, int height)
{
    Display* d = xDisplay();
    if (!d || !parentXid)
        return nullptr;
    ::Window child = 0;
    if (!xSucceeds([&] {
            child = XCreateSimpleWindow(d, parentXid, x, y, (unsigned)width, (unsigned)height, 0, 0, 0);
            XSelectInput(d, child, StructureNotifyMask);
            if (window->style & WS_VISIBLE)
                XMapWindow(d, child);
        })) {
        if (child)
            xSucceeds([&] { XDestroyWindow(d, child); });
        return nullptr;
    }
    // Watched before SDL first touches it: the host may destroy the parent, and
    // with it the child, at any moment from now on. The child's own destruction
    // is selected above.
    watchXWindow(parentXid, false);
    watchXWindow(child, false);
    SDL_Window* sdl = SDL_CreateWindowFrom((const void*)(uintptr_t)child);
    if (!sdl) {
        // No loadable GL: the window is still usable for painting.
        SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "0");
        sdl = SDL_CreateWindowFrom((const void*)(uintptr_t)child);
        SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
    }
    if (!sdl) {
        xSucceeds([&] { XDestroyWindow(d, child); });
        return nullptr;
    }
    // SDL does not select input on windows it did not create; ask for it on SDL's connection.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sdl, &info) && info.subsystem == SDL_SYSWM_X11) {
        const long input = (window->style & WS_DISABLED)
                               ? 0
                               : KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                                     PointerMotionMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask;
        XSelectInput(info.info.x11.display, child, input | ExposureMask | StructureNotifyMask);
        XFlush(info.info.x11.display);
    }
    window->xChild = child;
    RECT parentRect{};
    if (!findWindow(window->parent) && foreignWindowRect(parentXid, &parentRect, nullptr) && x == 0 && y == 0 &&
        width == parentRect.right && height == parentRect.bottom) {
        window->followsParent = true;
        watchXWindow(parentXid, true); // its ConfigureNotify too
    }
    return sdl;
}

void destroyXChild(Window* window)
{
    if (!window->xChild)
        return;
    Display* d = xDisplay();
    if (!window->xGone && d)
        xSucceeds([&] { XDestroyWindow(d, window->xChild); });
    window->xChild = 0;
}

void moveXChild(Window* window, int x, int y, int width, int height)
{
    Display* d = xDisplay();
    if (d && window->xChild && !window->xGone) {
        xSucceeds([&] {
            XMoveResizeWindow(d, window->xChild, x, y, (unsigned)std::max(width, 1), (unsigned)std::max(height, 1));
        });
    }
}

bool xChildScreenOrigin(Window* window, POINT* origin)
{
    return !window->xGone && foreignWindowRect(window->xChild, nullptr, origin);
}

void followForeignParent(unsigned long parentXid, int width, int height)
{
    for (HWND h : windowHandles()) {
        Window* w = findWindow(h);
        if (w && !w->xGone && w->xChild && w->followsParent && xWindowOf(w->parent) == parentXid)
            moveXChild(w, 0, 0, width, height);
    }
}

unsigned long desktopXid()
{
    Display* d = xDisplay();
    if (!d)
        return 0;
    const ::Window root = DefaultRootWindow(d);
    ::Window found = root;
    // Desktops that draw their own background window mark it __SWM_VROOT.
    const Atom vroot = XInternAtom(d, "__SWM_VROOT", False);
    ::Window rootOut = 0, parentOut = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, root, &rootOut, &parentOut, &children, &count)) {
        for (unsigned i = 0; i < count && found == root; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (xSucceeds([&] {
                    XGetWindowProperty(d, children[i], vroot, 0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                                       &data);
                }) &&
                type == XA_WINDOW && format == 32 && items == 1 && data)
                found = *reinterpret_cast<::Window*>(data);
            if (data)
                XFree(data);
        }
        if (children)
            XFree(children);
    }
    return found;
}

} // namespace win32::ui
