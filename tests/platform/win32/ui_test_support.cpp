// The Xlib side of the user-interface fixture, apart from the tests: Xlib's
// macros (None, Bool) would break the headers they include.
#include "tests/platform/win32/ui_test_support.h"

#include "platform/win32/ui_internal.h"

#include <X11/Xlib.h>

namespace uitest {

bool WaitViewable(HWND hwnd, int timeoutMs)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    bool viewable = PumpUntil(
        [&] {
            XWindowAttributes a;
            return XGetWindowAttributes(d, win32::ui::xWindowOf(hwnd), &a) && a.map_state == IsViewable;
        },
        timeoutMs);
    XCloseDisplay(d);
    return viewable;
}

} // namespace uitest
