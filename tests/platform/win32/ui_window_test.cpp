// The queue, timers, windows and input of the user-interface layer, on real
// SDL windows under Xvfb; input comes from xdotool, closing and parent
// destruction from a second X client, as a window manager or another program would.
#include "tests/platform/win32/ui_test_support.h"

#include <SDL2/SDL.h>

#include <thread>

#include "platform/win32/ui_internal.h"

// After the test headers: Xlib's macros (None, Bool) would break them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace uitest;

namespace {

struct XClient {
    Display* d = XOpenDisplay(nullptr);
    ~XClient()
    {
        if (d)
            XCloseDisplay(d);
    }
};

// The X window of one of our windows, found the way another client would: by position.
unsigned long XWindowAt(Display* d, int x, int y)
{
    ::Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned n = 0;
    unsigned long found = 0;
    XQueryTree(d, root, &root, &parent, &children, &n);
    for (unsigned i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.x == x && a.y == y)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

unsigned long XWindowNamed(Display* d, const char* name)
{
    ::Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned n = 0;
    unsigned long found = 0;
    XQueryTree(d, root, &root, &parent, &children, &n);
    for (unsigned i = 0; i < n && !found; ++i) {
        XTextProperty title{};
        XWindowAttributes a;
        // SDL stores the title as UTF-8, which XFetchName does not return.
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
            XGetWMName(d, children[i], &title) && title.value) {
            if (std::string((const char*)title.value, title.nitems) == name)
                found = children[i];
            XFree(title.value);
        }
    }
    if (children)
        XFree(children);
    return found;
}

TEST_F(UiTest, QueueGivesPostedThenQuitThenPaintThenTimer)
{
    HWND w = Make(0, WS_POPUP | WS_VISIBLE, 10, 10, 50, 50);
    ASSERT_TRUE(w);
    // The first paint of a shown window validates it; only the invalidation
    // below leaves a paint to come.
    ASSERT_TRUE(PumpUntil([&] { return Find(w, WM_PAINT) != nullptr; })) << "a shown window is painted";
    EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
    InvalidateRect(w, nullptr, FALSE);
    EXPECT_TRUE(GetUpdateRect(w, nullptr, FALSE));
    ASSERT_NE(SetTimer(w, 7, 10, nullptr), 0u);
    ASSERT_TRUE(WaitForQueued(w, WM_TIMER));
    PostMessageA(w, WM_USER + 1, 1, 0);
    PostMessageA(nullptr, WM_USER + 2, 2, 0);
    PostMessageA(w, WM_USER + 3, 3, 0);
    PostQuitMessage(5);

    MSG m;
    // Peeking without removal leaves the message first in line.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, (UINT)WM_USER + 1);
    // A range filter skips what lies outside it.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(m.wParam, 3u);

    std::vector<UINT> order;
    while (order.size() < 6) {
        BOOL r = GetMessageA(&m, nullptr, 0, 0);
        if (m.message == WM_QUIT) {
            EXPECT_EQ(r, FALSE);
            EXPECT_EQ(m.wParam, 5u);
        }
        if (m.message == WM_PAINT || m.message == WM_TIMER || m.message == WM_QUIT || m.message >= WM_USER) {
            if (order.empty() || order.back() != m.message)
                order.push_back(m.message);
        }
        if (m.message == WM_TIMER) {
            KillTimer(w, 7);
            break;
        }
        DispatchMessageA(&m); // WM_PAINT is validated by DefWindowProcA
    }
    std::vector<UINT> expected{WM_USER + 1, WM_USER + 2, WM_QUIT, WM_PAINT, WM_TIMER};
    EXPECT_EQ(order, expected);
}

TEST_F(UiTest, TimerFiresCoalescesAndStopsWhenKilled)
{
    HWND w = Make(0, WS_POPUP, 0, 0, 20, 20);
    ASSERT_TRUE(w);
    ASSERT_EQ(SetTimer(w, 1, 20, nullptr), 1u);
    ASSERT_TRUE(WaitForQueued(w, WM_TIMER));
    // Several more periods pass while the first WM_TIMER waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    MSG m;
    int timers = 0;
    while (PeekMessageA(&m, w, WM_TIMER, WM_TIMER, PM_REMOVE)) {
        ++timers;
        EXPECT_EQ(m.wParam, 1u);
        EXPECT_EQ(m.hwnd, w);
    }
    EXPECT_EQ(timers, 1) << "ten periods pending make one WM_TIMER";
    EXPECT_TRUE(KillTimer(w, 1));
    EXPECT_FALSE(KillTimer(w, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(PeekMessageA(&m, w, WM_TIMER, WM_TIMER, PM_REMOVE));
    // A destroyed window takes its timers and queued messages with it.
    SetTimer(w, 2, 10, nullptr);
    PostMessageA(w, WM_USER, 0, 0);
    DestroyWindow(w);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_USER, WM_TIMER, PM_REMOVE) && m.hwnd == w);
    EXPECT_FALSE(PostMessageA(w, WM_USER, 0, 0));
    EXPECT_FALSE(SetTimer(w, 3, 10, nullptr));
}

// The frame loop's wait: it returns when a message of the mask's kinds is
// queued, however long the timeout, and never before otherwise.
TEST_F(UiTest, MessageWaitEndsWhenAMessageOfItsKindArrives)
{
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::time_point since) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
    };
    HWND w = Make(0, WS_POPUP | WS_VISIBLE, 400, 300, 80, 60);
    ASSERT_TRUE(w);
    PumpUntil([] { return false; }, 300); // the window's first paint and focus messages

    auto start = Clock::now();
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 80, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_GE(ms(start), 80);

    // A timer wakes a long wait, but not a wait for keys only.
    ASSERT_NE(SetTimer(w, 1, 100, nullptr), 0u);
    start = Clock::now();
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 250, QS_KEY), WAIT_TIMEOUT);
    EXPECT_GE(ms(start), 250);
    start = Clock::now();
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 20000, QS_ALLINPUT), WAIT_OBJECT_0);
    EXPECT_LT(ms(start), 10000);
    KillTimer(w, 1);
    PumpUntil([] { return false; }, 50);

    // A key typed by another client during the wait ends it, and stays queued.
    std::thread typist([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        RunCommand("xdotool mousemove 420 320 key k");
    });
    start = Clock::now();
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 20000, QS_KEY), WAIT_OBJECT_0);
    EXPECT_LT(ms(start), 10000);
    typist.join();
    MSG m;
    EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));

    // What is already queued ends the wait at once; handles cannot be waited on.
    PostMessageA(w, WM_USER, 0, 0);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_POSTMESSAGE), WAIT_OBJECT_0);
    EXPECT_TRUE(PeekMessageA(&m, w, WM_USER, WM_USER, PM_REMOVE));
    HANDLE event = nullptr;
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
}

TEST_F(UiTest, TopmostBorderlessPopupCoversItsBoundsAndIsOwned)
{
    HWND first = Make(WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE, 100, 80, 320, 240);
    HWND second = Make(WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE, 500, 80, 200, 100, first);
    ASSERT_TRUE(first && second);
    XClient x;
    ASSERT_TRUE(x.d);
    unsigned long xFirst = 0, xSecond = 0;
    ASSERT_TRUE(PumpUntil([&] {
        xFirst = XWindowAt(x.d, 100, 80);
        xSecond = XWindowAt(x.d, 500, 80);
        return xFirst && xSecond;
    })) << "the windows sit at their bounds on the X server";
    RECT rc;
    ASSERT_TRUE(GetWindowRect(first, &rc));
    EXPECT_EQ(rc.left, 100);
    EXPECT_EQ(rc.top, 80);
    EXPECT_EQ(rc.right, 420);
    EXPECT_EQ(rc.bottom, 320);
    ASSERT_TRUE(GetClientRect(first, &rc));
    EXPECT_EQ(rc.right, 320);
    EXPECT_EQ(rc.bottom, 240);
    EXPECT_EQ(GetWindow(second, GW_OWNER), first);

    XWindowAttributes a;
    XGetWindowAttributes(x.d, xFirst, &a);
    EXPECT_EQ(a.width, 320);
    EXPECT_EQ(a.height, 240);
    ::Window transientFor = 0;
    ASSERT_TRUE(XGetTransientForHint(x.d, xSecond, &transientFor));
    EXPECT_EQ(transientFor, xFirst);
    // Topmost is asked of the window manager through _NET_WM_STATE_ABOVE.
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    Atom state = XInternAtom(x.d, "_NET_WM_STATE", False), above = XInternAtom(x.d, "_NET_WM_STATE_ABOVE", False);
    XGetWindowProperty(x.d, xFirst, state, 0, 16, False, XA_ATOM, &type, &format, &count, &after, &data);
    bool isAbove = false;
    for (unsigned long i = 0; data && i < count; ++i)
        isAbove = isAbove || ((Atom*)data)[i] == above;
    if (data)
        XFree(data);
    EXPECT_TRUE(isAbove);
}

struct InputCase {
    const char* name;
    const char* xdotool; // after the pointer sits at window point (30, 40)
    UINT message;
    WPARAM wParam;
    int x, y; // expected client point, or -1 when the message carries none
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class InputTest : public UiTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(InputTest, ReachesTheWindowProcedurePacked)
{
    const InputCase& c = GetParam();
    HWND w = Make(0, WS_POPUP | WS_VISIBLE, 200, 300, 160, 120);
    ASSERT_TRUE(w);
    ASSERT_TRUE(WaitViewable(w));
    RunCommand("xdotool mousemove 230 340");
    // The pointer has arrived once the window is asked for its cursor (the
    // first motion SDL reports carries no distance, so it is no WM_MOUSEMOVE).
    ASSERT_TRUE(PumpUntil([&] { return Find(w, WM_SETCURSOR) != nullptr; }));
    seen().clear();
    RunCommand(std::string("xdotool ") + c.xdotool);
    bool isKey = c.x < 0;
    auto match = [&]() -> const Seen* {
        for (const Seen& s : seen())
            if (s.hwnd == w && s.message == c.message && (!isKey || s.wParam == c.wParam))
                return &s;
        return nullptr;
    };
    ASSERT_TRUE(PumpUntil([&] { return match() != nullptr; })) << c.name;
    const Seen* s = match();
    if (c.x >= 0) {
        EXPECT_EQ(GET_X_LPARAM(s->lParam), c.x);
        EXPECT_EQ(GET_Y_LPARAM(s->lParam), c.y);
        EXPECT_EQ(s->wParam & c.wParam, c.wParam);
        // WM_SETCURSOR is sent before the mouse message, for the client area.
        const Seen* cursor = Find(w, WM_SETCURSOR);
        ASSERT_TRUE(cursor);
        EXPECT_LT(cursor, s);
        EXPECT_EQ(LOWORD(cursor->lParam), HTCLIENT);
        EXPECT_EQ(HIWORD(cursor->lParam), c.message);
    } else {
        EXPECT_EQ(s->lParam & 0xFFFF, 1) << "repeat count";
        EXPECT_EQ((s->lParam >> 29) & 1, c.message == WM_SYSKEYDOWN ? 1 : 0) << "Alt context bit";
    }
}

INSTANTIATE_TEST_SUITE_P(Xdotool, InputTest,
                         ::testing::Values(InputCase{"key", "key b", WM_KEYDOWN, 'B', -1, -1},
                                           InputCase{"escape", "key Escape", WM_KEYDOWN, VK_ESCAPE, -1, -1},
                                           InputCase{"alt+x", "key alt+x", WM_SYSKEYDOWN, 'X', -1, -1},
                                           InputCase{"left click", "click 1", WM_LBUTTONDOWN, MK_LBUTTON, 30, 40},
                                           InputCase{"right click", "click 3", WM_RBUTTONDOWN, MK_RBUTTON, 30, 40},
                                           InputCase{"middle click", "click 2", WM_MBUTTONDOWN, MK_MBUTTON, 30, 40},
                                           InputCase{"motion", "mousemove 345 411", WM_MOUSEMOVE, 0, 145, 111}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!isalnum((unsigned char)ch))
                                     ch = '_';
                             return n;
                         });

TEST_F(UiTest, TranslateMessageAddsTheCharacter)
{
    HWND w = Make(0, WS_POPUP | WS_VISIBLE, 200, 300, 160, 120);
    ASSERT_TRUE(w);
    ASSERT_TRUE(WaitViewable(w));
    RunCommand("xdotool mousemove 230 340 key q");
    ASSERT_TRUE(PumpUntil([&] { return Find(w, WM_CHAR) != nullptr; }));
    EXPECT_EQ(Find(w, WM_CHAR)->wParam, (WPARAM)'q');
}

// A click that comes with the focus is still a click, as Windows delivers it,
// also when the program reads the two together (a busy one does).
TEST_F(UiTest, AClickReadTogetherWithTheFocusIsStillAClick)
{
    HWND w = Make(0, WS_POPUP | WS_VISIBLE, 200, 300, 160, 120);
    ASSERT_TRUE(w);
    ASSERT_TRUE(WaitViewable(w));
    XClient x;
    ASSERT_TRUE(x.d);
    // The window has the focus and loses it to another client's window...
    ::Window other = XCreateSimpleWindow(x.d, DefaultRootWindow(x.d), 600, 500, 40, 40, 0, 0, 0);
    XMapWindow(x.d, other);
    XSync(x.d, False);
    ASSERT_TRUE(PumpUntil([&] {
        XWindowAttributes a;
        return XGetWindowAttributes(x.d, other, &a) && a.map_state == IsViewable;
    }));
    XSetInputFocus(x.d, win32::ui::xWindowOf(w), RevertToPointerRoot, CurrentTime);
    XSync(x.d, False);
    ASSERT_TRUE(PumpUntil([&] { return Find(w, WM_SETFOCUS) != nullptr; }));
    XSetInputFocus(x.d, other, RevertToPointerRoot, CurrentTime);
    XSync(x.d, False);
    ASSERT_TRUE(PumpUntil([&] { return Find(w, WM_KILLFOCUS) != nullptr; }));
    seen().clear();
    // ...then comes back with the click; nothing is pumped until both have arrived.
    XSetInputFocus(x.d, win32::ui::xWindowOf(w), RevertToPointerRoot, CurrentTime);
    XSync(x.d, False);
    RunCommand("xdotool mousemove 230 340 click 1");
    ASSERT_TRUE(PumpUntil([&] { return Find(w, WM_LBUTTONDOWN) != nullptr; }));
    EXPECT_TRUE(Find(w, WM_SETFOCUS)) << "the focus came with it";
}

TEST_F(UiTest, CloseRequestEndsInDestroyThroughTheDefaultProcedure)
{
    HWND w = Make(0, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, 50, 50, 600, 400);
    ASSERT_TRUE(w);
    RECT rc;
    GetClientRect(w, &rc);
    EXPECT_EQ(rc.right, 600);
    EXPECT_EQ(rc.bottom, 400);
    XClient x;
    ASSERT_TRUE(x.d);
    unsigned long xw = 0;
    ASSERT_TRUE(PumpUntil([&] { return (xw = XWindowAt(x.d, 50, 50)) != 0; }));
    // What a window manager sends when the user closes the window.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = xw;
    e.xclient.message_type = XInternAtom(x.d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(x.d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(x.d, xw, False, NoEventMask, &e);
    XFlush(x.d);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(w); }));
    std::vector<UINT> order;
    for (const Seen& s : seen())
        if (s.hwnd == w && (s.message == WM_SYSCOMMAND || s.message == WM_CLOSE || s.message == WM_DESTROY ||
                            s.message == WM_NCDESTROY))
            order.push_back(s.message);
    std::vector<UINT> expected{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY};
    EXPECT_EQ(order, expected);
}

TEST_F(UiTest, ChildOfAForeignWindowNoticesItsParentsDestruction)
{
    XClient x;
    ASSERT_TRUE(x.d);
    ::Window parent = XCreateSimpleWindow(x.d, DefaultRootWindow(x.d), 600, 500, 152, 112, 0, 0, 0);
    XMapWindow(x.d, parent);
    XSync(x.d, False);
    HWND foreign = (HWND)(uintptr_t)parent;
    RECT rc;
    ASSERT_TRUE(GetClientRect(foreign, &rc));
    EXPECT_EQ(rc.right, 152);
    EXPECT_EQ(rc.bottom, 112);
    HWND child = Make(0, WS_CHILD | WS_VISIBLE, 0, 0, rc.right, rc.bottom, foreign);
    ASSERT_TRUE(child);
    RECT onScreen;
    ASSERT_TRUE(GetWindowRect(child, &onScreen));
    EXPECT_EQ(onScreen.left, 600);
    EXPECT_EQ(onScreen.top, 500);

    ::Window root, xparent, *kids = nullptr;
    unsigned n = 0;
    XQueryTree(x.d, parent, &root, &xparent, &kids, &n);
    EXPECT_EQ(n, 1u) << "the child is an X child of the given window";
    if (kids)
        XFree(kids);

    XDestroyWindow(x.d, parent);
    XSync(x.d, False);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(child); }));
    EXPECT_TRUE(Find(child, WM_DESTROY));
}

// Another client destroys the X window under us: the window ends with
// WM_DESTROY, and a present on it meanwhile (an X error about a window that is
// gone) ends nothing else.
TEST_F(UiTest, WindowDestroyedByAnotherClientEndsWithWmDestroy)
{
    HWND w = Make(0, WS_POPUP | WS_VISIBLE, 700, 100, 64, 48);
    ASSERT_TRUE(w);
    SDL_Window* sdl = win32::ui::findWindow(w)->sdl;
    SDL_GLContext gl = SDL_GL_CreateContext(sdl);
    ASSERT_TRUE(gl) << SDL_GetError();
    XClient x;
    XDestroyWindow(x.d, win32::ui::xWindowOf(w));
    XSync(x.d, False);
    SDL_GL_SwapWindow(sdl);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(w); }));
    EXPECT_TRUE(Find(w, WM_DESTROY));
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(gl);
}

// A loop serving one window (the preview's start-up pause) must still learn
// that the process quits, and must end when its window goes while it waits.
TEST_F(UiTest, GetMessageForOneWindowEndsOnQuitAndWhenTheWindowGoes)
{
    HWND w = Make(0, WS_POPUP | WS_VISIBLE, 10, 600, 40, 30);
    ASSERT_TRUE(w);
    // Only the timer is in the range besides WM_QUIT: a missed quit shows as
    // WM_TIMER two seconds later instead of a wait for ever.
    ASSERT_NE(SetTimer(w, 9, 2000, nullptr), 0u);
    PostQuitMessage(4);
    MSG m{};
    EXPECT_EQ(GetMessageA(&m, w, WM_TIMER, WM_TIMER), FALSE);
    EXPECT_EQ(m.message, (UINT)WM_QUIT);
    EXPECT_EQ(m.wParam, 4u);
    KillTimer(w, 9);

    XClient x;
    ::Window parent = XCreateSimpleWindow(x.d, DefaultRootWindow(x.d), 100, 600, 40, 30, 0, 0, 0);
    XMapWindow(x.d, parent);
    XSync(x.d, False);
    HWND child = Make(0, WS_CHILD | WS_VISIBLE, 0, 0, 40, 30, (HWND)(uintptr_t)parent);
    ASSERT_TRUE(child);
    XDestroyWindow(x.d, parent);
    XSync(x.d, False);
    EXPECT_EQ(GetMessageA(&m, child, WM_USER + 50, WM_USER + 50), -1);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_TRUE(Find(child, WM_DESTROY));
}

TEST_F(UiTest, BadForeignParentIsRefused)
{
    HWND bogus = (HWND)(uintptr_t)0x1FFFFFF;
    RECT rc;
    EXPECT_FALSE(GetClientRect(bogus, &rc));
    EXPECT_FALSE(IsWindow(bogus));
    EXPECT_FALSE(Make(0, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, bogus));
    EXPECT_FALSE(Make(0, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, nullptr));
}

TEST(UiSystem, ScreenSaverRunningIsRecorded)
{
    BOOL old = TRUE, now = FALSE;
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, &old, 0));
    EXPECT_FALSE(old);
    SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &now, 0);
    EXPECT_TRUE(now);
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);
    SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &now, 0);
    EXPECT_FALSE(now);
}

} // namespace

namespace {

// The Direct3D layer draws with GL on these windows and later paints them
// with GDI once its context is gone; both must work on the same X window.
TEST_F(UiTest, WindowsTakeAGlContextAndPaintAfterIt)
{
    XClient x;
    ::Window parent = XCreateSimpleWindow(x.d, DefaultRootWindow(x.d), 900, 700, 64, 48, 0, 0, 0);
    XMapWindow(x.d, parent);
    XSync(x.d, False);
    HWND popup = Make(0, WS_POPUP | WS_VISIBLE, 900, 500, 64, 48);
    HWND child = Make(0, WS_CHILD | WS_VISIBLE, 0, 0, 64, 48, (HWND)(uintptr_t)parent);
    ASSERT_TRUE(popup && child);
    for (HWND w : {popup, child}) {
        SDL_Window* sdl = win32::ui::findWindow(w)->sdl;
        ASSERT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL);
        SDL_GLContext gl = SDL_GL_CreateContext(sdl);
        ASSERT_TRUE(gl) << SDL_GetError();
        SDL_GL_MakeCurrent(sdl, nullptr);
        SDL_GL_DeleteContext(gl);
        unsigned long before = win32::ui::xWindowOf(w);
        HDC dc = GetDC(w);
        ASSERT_TRUE(dc);
        RECT all{0, 0, 64, 48};
        EXPECT_TRUE(FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH)));
        ReleaseDC(w, dc);
        EXPECT_EQ(win32::ui::xWindowOf(w), before) << "software painting keeps the X window";
    }
    XDestroyWindow(x.d, parent);
    XSync(x.d, False);
    PumpUntil([&] { return !IsWindow(child); });
}

} // namespace

namespace {

// A box with no dialog owner is SDL's; its Escape answer maps back to the Win32 id.
TEST_F(UiTest, MessageBoxWithoutADialogOwnerAnswersWithWin32Ids)
{
    struct Case {
        UINT type;
        const char* key;
        int expected;
    } cases[] = {
        {MB_OKCANCEL | MB_ICONERROR, "Escape", IDCANCEL},
        {MB_YESNO | MB_ICONWARNING, "Return", IDYES},
        {MB_OK | MB_ICONERROR, "Escape", IDOK},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each box has its own caption: the previous one may still be on its way out.
        std::string caption = "Box test " + std::to_string(n++);
        // The box blocks this thread; another one finds it by its caption and
        // answers, again if a key arrived before the box listened.
        std::thread answer([&] {
            XClient x;
            bool shown = false;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
            while (std::chrono::steady_clock::now() < deadline) {
                unsigned long box = XWindowNamed(x.d, caption.c_str());
                if (box)
                    RunCommand("xdotool windowfocus --sync " + std::to_string(box) + " sleep 0.2 key " + c.key);
                else if (shown)
                    return; // answered and gone
                shown = shown || box;
                std::this_thread::sleep_for(std::chrono::milliseconds(box ? 300 : 10));
            }
            ADD_FAILURE() << "the box " << caption << (shown ? " took no answer" : " did not show") << " in 90 s";
        });
        EXPECT_EQ(MessageBoxA(nullptr, "Direct3D 8.0 could not be initialized.", caption.c_str(), c.type), c.expected);
        answer.join();
    }
}

} // namespace

namespace {

// Owned windows go first, deepest first; one destroyed along the way is not touched again.
TEST_F(UiTest, DestroyingAnOwnerTakesItsOwnedChainFirst)
{
    HWND a = Make(0, WS_POPUP, 0, 0, 20, 20);
    HWND b = Make(0, WS_POPUP, 0, 0, 20, 20, a);
    HWND c = Make(0, WS_POPUP, 0, 0, 20, 20, b);
    ASSERT_TRUE(a && b && c);
    seen().clear();
    EXPECT_TRUE(DestroyWindow(a));
    std::vector<HWND> order;
    for (const Seen& s : seen())
        if (s.message == WM_DESTROY)
            order.push_back(s.hwnd);
    EXPECT_EQ(order, (std::vector<HWND>{c, b, a}));
    EXPECT_FALSE(IsWindow(a) || IsWindow(b) || IsWindow(c));
    EXPECT_FALSE(DestroyWindow(a));
}

} // namespace
