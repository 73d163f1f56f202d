// The embedded icon on real windows under an X server: a top-level window,
// with its class icon or without one, carries _NET_WM_ICON with every size of
// icon resource 101, as a window manager or task bar reads it.
#include <SDL2/SDL.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "media/resource_table.h"
#include "media/resource_ids.h"
#include "platform/win32/ui_internal.h"
#include "platform/win32/window.h"

// After the test headers: Xlib's macros (None, Bool) would break them.
#include <SDL2/SDL_syswm.h>
#include "tests/support/net_wm_icon.h"

namespace {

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
        {"IconClass", LoadIconA(nullptr, MAKEINTRESOURCEA(saverIconId))},
        {"NoIconClass", nullptr}, // falls back to the program's own icon
    };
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
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(xtest::NetWmIconSizes(display, info.info.x11.window), xtest::kSaverIconSizes);
        XCloseDisplay(display);
        DestroyWindow(window);
    }
    win32::SetModuleResources(nullptr);
}

} // namespace
