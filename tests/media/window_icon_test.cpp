// The embedded icon on real windows under an X server: a top-level window,
// with its class icon or without one, carries _NET_WM_ICON with every size of
// icon resource 101, as a window manager or task bar reads it.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "media/resource_table.h"
#include "platform/win32/ui_internal.h"
#include "platform/win32/window.h"

// After the test headers: Xlib's macros (None, Bool) would break them.
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The (width, height) pairs of a window's _NET_WM_ICON, read on a connection of our own.
std::vector<std::pair<long, long>> IconSizesOf(unsigned long xWindow)
{
    std::vector<std::pair<long, long>> sizes;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return sizes;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, xWindow, XInternAtom(d, "_NET_WM_ICON", False), 0, 1 << 22, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const long* v = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i + 2 <= count;) {
            const long w = v[i], h = v[i + 1];
            sizes.emplace_back(w, h);
            if (w <= 0 || h <= 0)
                break;
            i += 2 + static_cast<unsigned long>(w * h);
        }
    }
    if (data)
        XFree(data);
    XCloseDisplay(d);
    return sizes;
}

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST(WindowIcon, TopLevelWindowsCarryEverySizeOfTheIcon)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X server (DISPLAY is not set)";
    win32::SetModuleResources(&media::ModuleResourceTable());
    struct Case {
        const char* className;
        HICON classIcon;
    };
    const Case cases[] = {
        {"IconClass", LoadIconA(nullptr, MAKEINTRESOURCEA(101))},
        {"NoIconClass", nullptr}, // falls back to the program's own icon
    };
    const std::vector<std::pair<long, long>> expected = {{16, 16}, {22, 22}, {24, 24}, {32, 32},
                                                         {48, 48}, {64, 64}, {128, 128}, {256, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.hIcon = c.classIcon;
        wc.lpszClassName = c.className;
        ASSERT_NE(RegisterClassA(&wc), 0);
        HWND window = CreateWindowExA(0, c.className, "icon", WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 20, 20, 120, 80,
                                      nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        win32::ui::Window* w = win32::ui::findWindow(window);
        ASSERT_TRUE(w && w->sdl);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(w->sdl, &info));
        ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
        EXPECT_EQ(IconSizesOf(info.info.x11.window), expected);
        DestroyWindow(window);
    }
    win32::SetModuleResources(nullptr);
}

} // namespace
