// SetTimer and KillTimer over SDL timers. The SDL callback runs on SDL's timer
// thread and only pushes an event naming the timer; the UI thread marks the
// timer due and the queue hands out one WM_TIMER per due timer.
#include <SDL2/SDL.h>

#include <map>

#include "platform/win32/ui_internal.h"

namespace win32::ui {
namespace {

struct Timer {
    HWND window;
    UINT_PTR id;
    TIMERPROC callback;
    SDL_TimerID sdlId;
    bool due;
};

struct Timers {
    std::map<Uint32, Timer> byKey; // key travels in the SDL event
    Uint32 nextKey = 1;
    Uint32 eventType = (Uint32)-1;
    UINT_PTR nextThreadTimerId = 0x7FF0;
};

Timers& timers()
{
    static Timers t;
    return t;
}

Uint32 fire(Uint32 interval, void* param)
{
    SDL_Event e{};
    e.type = timers().eventType; // written once before any timer starts
    e.user.code = (Sint32)(uintptr_t)param;
    SDL_PushEvent(&e);
    return interval;
}

bool ensureTimerEvents()
{
    Timers& t = timers();
    if (t.eventType != (Uint32)-1)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0)
        return false;
    t.eventType = SDL_RegisterEvents(1);
    return t.eventType != (Uint32)-1;
}

bool inRange(UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (WM_TIMER >= lo && WM_TIMER <= hi); }

} // namespace

UINT timerEventType() { return timers().eventType; }

void timerEvent(const SDL_Event& event)
{
    auto& byKey = timers().byKey;
    auto it = byKey.find((Uint32)event.user.code);
    if (it != byKey.end())
        it->second.due = true;
}

bool takeTimerMessage(HWND filter, UINT filterMin, UINT filterMax, bool remove, MSG* out)
{
    if (!inRange(filterMin, filterMax))
        return false;
    for (auto& [key, t] : timers().byKey) {
        if (!t.due)
            continue;
        if (filter == (HWND)-1 ? t.window != nullptr : (filter && t.window != filter))
            continue;
        if (remove)
            t.due = false;
        *out = MSG{t.window, WM_TIMER, t.id, (LPARAM)t.callback, SDL_GetTicks(), {}};
        return true;
    }
    return false;
}

void killTimersOf(HWND handle)
{
    auto& byKey = timers().byKey;
    for (auto it = byKey.begin(); it != byKey.end();) {
        if (it->second.window == handle) {
            SDL_RemoveTimer(it->second.sdlId);
            it = byKey.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace win32::ui

using namespace win32::ui;

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC callback)
{
    if (window && !findWindow(window) && !findDialog(window))
        return 0;
    if (!ensureTimerEvents())
        return 0;
    Timers& t = timers();
    if (!window)
        id = ++t.nextThreadTimerId; // thread timers get their id from the system
    // Setting a timer that exists restarts it with the new period.
    for (auto it = t.byKey.begin(); it != t.byKey.end(); ++it) {
        if (it->second.window == window && it->second.id == id) {
            SDL_RemoveTimer(it->second.sdlId);
            t.byKey.erase(it);
            break;
        }
    }
    Uint32 key = t.nextKey++;
    Uint32 period = elapseMs < 10 ? 10 : elapseMs;
    SDL_TimerID sdlId = SDL_AddTimer(period, fire, (void*)(uintptr_t)key);
    if (!sdlId)
        return 0;
    t.byKey[key] = Timer{window, id, callback, sdlId, false};
    return window ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    auto& byKey = timers().byKey;
    for (auto it = byKey.begin(); it != byKey.end(); ++it) {
        if (it->second.window == window && it->second.id == id) {
            SDL_RemoveTimer(it->second.sdlId);
            byKey.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}
