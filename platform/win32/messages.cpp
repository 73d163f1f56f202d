// The handle table and the message queue. Order of retrieval, as Windows keeps
// it: posted and input messages first in arrival order, then WM_QUIT, then
// WM_PAINT for a window with an update region, then WM_TIMER.
// SDL events are turned into messages by events.cpp before each look.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <deque>
#include <map>

#include "platform/win32/ui_internal.h"
#include "platform/win32/window.h"

namespace win32::ui {
namespace {

struct Entry {
    Kind kind;
    void* object;
};

struct Queue {
    std::map<uintptr_t, Entry> handles;
    uintptr_t nextObjectHandle = uintptr_t(0x7E00) << 32;
    std::deque<MSG> posted;
    bool quitPending = false;
    int quitCode = 0;
    DWORD lastTime = 0;
};

Queue& queue()
{
    static Queue q;
    return q;
}

bool matches(const MSG& m, HWND filter, UINT lo, UINT hi)
{
    if (filter == (HWND)-1) {
        if (m.hwnd)
            return false;
    } else if (filter && m.hwnd != filter) {
        return false;
    }
    if (lo == 0 && hi == 0)
        return true;
    return m.message >= lo && m.message <= hi;
}

void stamp(MSG* m)
{
    m->time = SDL_WasInit(SDL_INIT_TIMER) ? SDL_GetTicks() : 0;
    int x = 0, y = 0;
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_GetGlobalMouseState(&x, &y);
    m->pt = POINT{x, y};
}

bool takePaint(HWND filter, UINT lo, UINT hi, MSG* out)
{
    if (!(lo == 0 && hi == 0) && (WM_PAINT < lo || WM_PAINT > hi))
        return false;
    if (filter == (HWND)-1)
        return false;
    // Walks the table in place: the frame loop peeks every frame and must not allocate.
    for (auto& [handle, entry] : queue().handles) {
        if (entry.kind != Kind::Window)
            continue;
        Window* w = static_cast<Window*>(entry.object);
        if (filter && w->handle != filter)
            continue;
        if (w->update && !cairo_region_is_empty(w->update)) {
            *out = MSG{w->handle, WM_PAINT, 0, 0, 0, {}};
            stamp(out);
            return true;
        }
    }
    return false;
}

bool takeMessage(MSG* msg, HWND filter, UINT lo, UINT hi, bool remove)
{
    Queue& q = queue();
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (matches(*it, filter, lo, hi)) {
            *msg = *it;
            if (remove)
                q.posted.erase(it);
            return true;
        }
    }
    // WM_QUIT whatever the window filter, as Windows hands it out: a loop
    // serving one window must still learn that the process is quitting.
    if (q.quitPending) {
        *msg = MSG{nullptr, WM_QUIT, (WPARAM)q.quitCode, 0, 0, {}};
        stamp(msg);
        if (remove)
            q.quitPending = false;
        return true;
    }
    if (takePaint(filter, lo, hi, msg))
        return true; // WM_PAINT stays until the region is validated
    return takeTimerMessage(filter, lo, hi, remove, msg);
}

// The wake-mask kind a queued message belongs to.
DWORD wakeKind(UINT message)
{
    if (message >= WM_KEYDOWN && message <= WM_SYSCHAR)
        return QS_KEY;
    if (message == WM_MOUSEMOVE)
        return QS_MOUSEMOVE;
    if (message > WM_MOUSEMOVE && message <= WM_MOUSEWHEEL)
        return QS_MOUSEBUTTON;
    return QS_POSTMESSAGE;
}

bool messageQueued(DWORD mask)
{
    Queue& q = queue();
    for (const MSG& m : q.posted)
        if (mask & wakeKind(m.message))
            return true;
    if (q.quitPending && (mask & QS_POSTMESSAGE))
        return true;
    MSG m;
    if ((mask & QS_PAINT) && takePaint(nullptr, 0, 0, &m))
        return true;
    return (mask & QS_TIMER) && takeTimerMessage(nullptr, 0, 0, false, &m);
}

bool validFilter(HWND filter)
{
    return !filter || filter == (HWND)-1 || findWindow(filter) || findDialog(filter) || findControl(filter);
}

} // namespace

void insertHandle(HWND handle, Kind kind, void* object)
{
    assert(handle && "a window object needs a non-null handle");
    queue().handles[(uintptr_t)handle] = Entry{kind, object};
}

void eraseHandle(HWND handle) { queue().handles.erase((uintptr_t)handle); }

HWND newObjectHandle()
{
    Queue& q = queue();
    q.nextObjectHandle += 0x10;
    return (HWND)q.nextObjectHandle;
}

static void* findKind(HWND handle, Kind kind)
{
    auto& h = queue().handles;
    auto it = h.find((uintptr_t)handle);
    return it != h.end() && it->second.kind == kind ? it->second.object : nullptr;
}

Window* findWindow(HWND handle) { return static_cast<Window*>(findKind(handle, Kind::Window)); }

Dialog* findDialog(HWND handle) { return static_cast<Dialog*>(findKind(handle, Kind::Dialog)); }

Control* findControl(HWND handle) { return static_cast<Control*>(findKind(handle, Kind::Control)); }

std::vector<Window*> allWindows()
{
    std::vector<Window*> out;
    for (auto& [handle, entry] : queue().handles)
        if (entry.kind == Kind::Window)
            out.push_back(static_cast<Window*>(entry.object));
    return out;
}

std::vector<HWND> windowHandles()
{
    std::vector<HWND> out;
    for (auto& [handle, entry] : queue().handles)
        if (entry.kind == Kind::Window)
            out.push_back((HWND)handle);
    return out;
}

void postToQueue(const MSG& msg) { queue().posted.push_back(msg); }

void dropMessagesFor(HWND handle)
{
    auto& posted = queue().posted;
    for (auto it = posted.begin(); it != posted.end();)
        it = it->hwnd == handle ? posted.erase(it) : it + 1;
}

DWORD messageTime() { return queue().lastTime; }

} // namespace win32::ui

using namespace win32::ui;

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window && !findWindow(window) && !findDialog(window) && !findControl(window))
        return FALSE;
    MSG m{window, message, wParam, lParam, 0, {}};
    stamp(&m);
    postToQueue(m);
    return TRUE;
}

BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage)
{
    if (!msg || !validFilter(window))
        return FALSE;
    pumpEvents();
    if (!takeMessage(msg, window, filterMin, filterMax, (removeMessage & PM_REMOVE) != 0))
        return FALSE;
    queue().lastTime = msg->time;
    return TRUE;
}

BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax)
{
    if (!msg || !validFilter(window))
        return -1;
    for (;;) {
        pumpEvents();
        if (takeMessage(msg, window, filterMin, filterMax, true))
            break;
        // The window may go while we wait (its X window destroyed by another client).
        if (!validFilter(window))
            return -1;
        waitForEvents(20);
    }
    queue().lastTime = msg->time;
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

DWORD GetMessageTime() { return messageTime(); }

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    UINT vk = (UINT)msg->wParam;
    SDL_Keymod mods = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetModState() : KMOD_NONE;
    bool shift = (mods & KMOD_SHIFT) != 0;
    bool caps = (mods & KMOD_CAPS) != 0;
    int ch = 0;
    if (vk >= 'A' && vk <= 'Z')
        ch = (shift != caps) ? (int)vk : (int)vk + ('a' - 'A');
    else if (vk >= '0' && vk <= '9' && !shift)
        ch = (int)vk;
    else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_BACK || vk == VK_TAB)
        ch = (int)vk;
    if (ch == 0)
        return TRUE;
    MSG m = *msg;
    m.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    m.wParam = (WPARAM)ch;
    // The character comes before any message posted after the key, as on Windows.
    queue().posted.push_front(m);
    return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Window* w = findWindow(window))
        return w->proc ? w->proc(window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
    if (Control* c = findControl(window))
        return controlMessage(c, message, wParam, lParam);
    if (Dialog* d = findDialog(window))
        return dialogMessage(d, message, wParam, lParam);
    return 0;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg || !msg->hwnd)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        auto callback = reinterpret_cast<TIMERPROC>(msg->lParam);
        callback(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode)
{
    queue().quitPending = true;
    queue().quitCode = exitCode;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE*, BOOL, DWORD milliseconds, DWORD wakeMask)
{
    if (count != 0)
        return WAIT_FAILED;
    // The real clock, not the settable one (a test's frozen clock must not
    // make a wait endless), finer than milliseconds so no wait ends early.
    const double ticksPerMs = static_cast<double>(SDL_GetPerformanceFrequency()) / 1000.0;
    const Uint64 start = SDL_GetPerformanceCounter();
    for (;;) {
        pumpEvents();
        if (messageQueued(wakeMask))
            return WAIT_OBJECT_0 + count;
        const double spent = static_cast<double>(SDL_GetPerformanceCounter() - start) / ticksPerMs;
        if (milliseconds != INFINITE && spent >= milliseconds)
            return WAIT_TIMEOUT;
        // In slices: SDL wakes for its own events only, and a foreign
        // parent's destruction is seen by the pump.
        const double left = milliseconds == INFINITE ? 20.0 : std::ceil(milliseconds - spent);
        waitForEvents(static_cast<int>(std::min(left, 20.0)));
    }
}
