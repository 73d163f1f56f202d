// Child windows as Xlib children of an X window: the preview's foreign parent
// (an X window id given on the command line) or one of our own windows. We
// create the child on our own X connection, wrap it with SDL_CreateWindowFrom,
// and watch it there, so that the parent's destruction reaches the window as
// WM_DESTROY. A child that covers a foreign parent follows the parent's size,
// and a disabled child selects no input, so the input reaches the parent's
// owner. X errors about our children are expected once they are gone.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

#include "platform/win32/ui_internal.h"

namespace win32::ui {
namespace {

struct XState {
    Display* display = nullptr;
    XErrorHandler previous = nullptr;
    bool trapped = false;
    std::vector<unsigned long> children; // ours, alive or just destroyed
};

XState& xs()
{
    static XState s;
    return s;
}

int onXError(Display* display, XErrorEvent* error)
{
    XState& s = xs();
    if (display == s.display) {
        s.trapped = true;
        return 0;
    }
    if (std::find(s.children.begin(), s.children.end(), error->resourceid) != s.children.end())
        return 0; // SDL or GL touching a child whose parent was destroyed
    return s.previous ? s.previous(display, error) : 0;
}

Display* display()
{
    XState& s = xs();
    // SDL installs its own X error handler when video starts; ours goes on top of it.
    if (!s.display && ensureVideo()) {
        s.display = XOpenDisplay(nullptr);
        if (s.display)
            s.previous = XSetErrorHandler(onXError);
    }
    return s.display;
}

// Runs f and reports whether the server answered with an error.
template <class F>
bool withoutXError(F f)
{
    XState& s = xs();
    s.trapped = false;
    f();
    XSync(s.display, False);
    return !s.trapped;
}

} // namespace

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
    Display* d = display();
    if (!d || !xid)
        return false;
    XWindowAttributes a{};
    ::Window child = 0;
    int sx = 0, sy = 0;
    bool ok = withoutXError([&] {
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
    Display* d = display();
    if (!d || !parentXid)
        return nullptr;
    ::Window child = 0;
    if (!withoutXError([&] {
            child = XCreateSimpleWindow(d, parentXid, x, y, (unsigned)width, (unsigned)height, 0, 0, 0);
            XSelectInput(d, child, StructureNotifyMask);
            if (window->style & WS_VISIBLE)
                XMapWindow(d, child);
        })) {
        if (child)
            withoutXError([&] { XDestroyWindow(d, child); });
        return nullptr;
    }
    SDL_Window* sdl = SDL_CreateWindowFrom((const void*)(uintptr_t)child);
    if (!sdl) {
        // No loadable GL: the window is still usable for painting.
        SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "0");
        sdl = SDL_CreateWindowFrom((const void*)(uintptr_t)child);
        SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
    }
    if (!sdl) {
        withoutXError([&] { XDestroyWindow(d, child); });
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
    xs().children.push_back(child);
    RECT parentRect{};
    if (!findWindow(window->parent) && foreignWindowRect(parentXid, &parentRect, nullptr) && x == 0 && y == 0 &&
        width == parentRect.right && height == parentRect.bottom) {
        window->followsParent = true;
        withoutXError([&] { XSelectInput(d, parentXid, StructureNotifyMask); });
    }
    return sdl;
}

void destroyXChild(Window* window)
{
    if (!window->xChild)
        return;
    Display* d = display();
    if (!window->xGone && d)
        withoutXError([&] { XDestroyWindow(d, window->xChild); });
    window->xChild = 0;
}

void moveXChild(Window* window, int x, int y, int width, int height)
{
    Display* d = display();
    if (d && window->xChild && !window->xGone) {
        withoutXError([&] {
            XMoveResizeWindow(d, window->xChild, x, y, (unsigned)std::max(width, 1), (unsigned)std::max(height, 1));
        });
    }
}

bool xChildScreenOrigin(Window* window, POINT* origin)
{
    return !window->xGone && foreignWindowRect(window->xChild, nullptr, origin);
}

unsigned long desktopXid()
{
    Display* d = display();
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
            if (withoutXError([&] {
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

void pollX()
{
    XState& s = xs();
    if (!s.display || s.children.empty())
        return;
    while (XPending(s.display)) {
        XEvent e;
        XNextEvent(s.display, &e);
        if (e.type != DestroyNotify && e.type != ConfigureNotify)
            continue;
        for (HWND h : windowHandles()) {
            Window* w = findWindow(h); // an earlier destruction may have taken it
            if (!w || w->xGone || !w->xChild)
                continue;
            const bool ofParent = w->followsParent && e.xany.window == xWindowOf(w->parent);
            if (e.type == ConfigureNotify) {
                if (ofParent && e.xconfigure.window == e.xconfigure.event)
                    moveXChild(w, 0, 0, e.xconfigure.width, e.xconfigure.height);
            } else if (w->xChild == e.xdestroywindow.window || (ofParent && e.xdestroywindow.window == e.xany.window)) {
                w->xGone = true;
                DestroyWindow(w->handle);
            }
        }
    }
}

} // namespace win32::ui
