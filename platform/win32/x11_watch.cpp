// The watch over our X windows. Another client may destroy any of them (a
// preview host closing its pane, a user killing the test window); SDL and the
// GL driver then meet errors about a window that is gone. Those end the
// window (WM_DESTROY at the next look at the queue) instead of the process;
// every other X error still goes to the handler below ours. A lost X server
// ends the process with one line.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/win32/ui_internal.h"
#include "platform/win32/window_handles.h"
#include "platform/win32/x11_connection.h"

namespace win32::ui {
namespace {

struct Watched {
    unsigned long xid = 0;
    bool gone = false;
};

struct XState {
    Display* display = nullptr;
    XErrorHandler previous = nullptr;
    bool trapped = false;
    bool goneNoticed = false; // a window went since pollX last looked
    int lostDisplayExitCode = 1;
    std::vector<Watched> watched; // kept after our own destruction: stale requests may follow
};

XState& xs()
{
    static XState s;
    return s;
}

Watched* findWatched(unsigned long xid)
{
    for (Watched& w : xs().watched)
        if (w.xid == xid)
            return &w;
    return nullptr;
}

void markGone(Watched& w)
{
    if (!w.gone) {
        w.gone = true;
        xs().goneNoticed = true;
    }
}

// Asked on our own connection, which a handler for another connection may use.
bool exists(unsigned long xid)
{
    XState& s = xs();
    const bool wasTrapped = s.trapped;
    XWindowAttributes a{};
    s.trapped = false;
    XGetWindowAttributes(s.display, xid, &a);
    XSync(s.display, False);
    const bool found = !s.trapped;
    s.trapped = wasTrapped;
    return found;
}

int onXError(Display* display, XErrorEvent* error)
{
    XState& s = xs();
    if (display == s.display) {
        s.trapped = true;
        return 0;
    }
    if (Watched* w = findWatched(error->resourceid)) {
        if (w->gone || !exists(w->xid)) {
            markGone(*w);
            return 0;
        }
    }
    return s.previous ? s.previous(display, error) : 0;
}

int onXConnectionLost(Display* display)
{
    // Xlib's own report takes several lines and the handler may not return.
    std::fprintf(stderr, "tidewander: lost the connection to the X server \"%s\"\n", DisplayString(display));
    std::fflush(stderr);
    std::_Exit(xs().lostDisplayExitCode);
}

void destroyWindowsGone()
{
    for (HWND h : windowHandles()) {
        Window* w = findWindow(h); // an earlier destruction may have taken it
        if (!w || w->xGone || w->destroying)
            continue;
        const Watched* watched = findWatched(xWindowOf(h));
        if (watched && watched->gone) {
            w->xGone = true;
            DestroyWindow(h);
        }
    }
}

} // namespace

Display* xDisplay()
{
    XState& s = xs();
    // SDL installs its own X error handler when video starts; ours goes on top of it.
    if (!s.display && ensureVideo()) {
        s.display = XOpenDisplay(nullptr);
        if (s.display) {
            s.previous = XSetErrorHandler(onXError);
            XSetIOErrorHandler(onXConnectionLost);
        }
    }
    return s.display;
}

bool xSucceeds(const std::function<void()>& requests)
{
    XState& s = xs();
    s.trapped = false;
    requests();
    XSync(s.display, False);
    return !s.trapped;
}

void watchXWindow(unsigned long xid, bool selectDestroy)
{
    Display* d = xDisplay();
    if (!d || !xid)
        return;
    Watched* w = findWatched(xid);
    if (!w) {
        xs().watched.push_back(Watched{xid});
        w = &xs().watched.back();
    }
    // Each client selects its own events: ours see the destruction whoever causes it.
    if (selectDestroy && !xSucceeds([&] { XSelectInput(d, xid, StructureNotifyMask); }))
        markGone(*w);
}

void watchSdlWindow(SDL_Window* sdl)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sdl, &info) && info.subsystem == SDL_SYSWM_X11)
        watchXWindow(info.info.x11.window, true);
}

void releaseGoneSdlWindow(SDL_Window* sdl)
{
    // Hiding a window it created, as SDL does before destroying it, waits for
    // the server's UnmapNotify; a window already destroyed sends none, and
    // SDL's look at whether it is mapped reads attributes the server refused.
    // The event put back answers that wait at once, and nothing else.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    XEvent e{};
    e.xunmap.type = UnmapNotify;
    e.xunmap.display = info.info.x11.display;
    e.xunmap.event = info.info.x11.window;
    e.xunmap.window = info.info.x11.window;
    XPutBackEvent(info.info.x11.display, &e);
}

void pollX()
{
    XState& s = xs();
    if (!s.display || s.watched.empty())
        return;
    while (XPending(s.display)) {
        XEvent e;
        XNextEvent(s.display, &e);
        if (e.type == DestroyNotify) {
            if (Watched* w = findWatched(e.xdestroywindow.window))
                markGone(*w);
        } else if (e.type == ConfigureNotify && e.xconfigure.window == e.xconfigure.event) {
            followForeignParent(e.xconfigure.window, e.xconfigure.width, e.xconfigure.height);
        }
    }
    if (s.goneNoticed) {
        s.goneNoticed = false;
        destroyWindowsGone();
    }
}

} // namespace win32::ui

namespace win32 {

void SetLostDisplayExitCode(int code) { ui::xs().lostDisplayExitCode = code; }

} // namespace win32
