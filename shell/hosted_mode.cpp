// The hosted mode: the host's window, its pace (one frame per --delay, the
// hosts' convention, in the saver's paced loop), and the device's Reset when
// the host resizes the window. The host owns the input and the cursor; it ends us with SIGTERM
// or by destroying the window, and may stop and continue us.
#include "shell/hosted_mode.h"

#include <cstdio>
#include <cstdlib>

#include "platform/win32/clock.h"
#include "platform/win32/messages.h"
#include "platform/win32/window.h"
#include "shell/frame_timer.h"
#include "shell/saver_app.h"

namespace {

constexpr int64_t defaultDelayMicroseconds = 30000;

void Say(char* message, size_t size, const char* format, const char* what)
{
    if (message && size > 0)
        std::snprintf(message, size, format, what);
}

} // namespace

HWND ResolveHostWindow(const SaverOptions& options, char* message, size_t messageSize)
{
    HWND window = options.windowId;
    char named[64] = "";
    if (window) {
        std::snprintf(named, sizeof named, "--window-id 0x%lx", (unsigned long)(uintptr_t)window);
    } else if (const char* env = std::getenv("XSCREENSAVER_WINDOW"); env && *env) {
        if (!ParseWindowId(env, &window)) {
            Say(message, messageSize, "tidewander: XSCREENSAVER_WINDOW=%s is not a window id", env);
            return nullptr;
        }
        std::snprintf(named, sizeof named, "XSCREENSAVER_WINDOW 0x%lx", (unsigned long)(uintptr_t)window);
    } else {
        window = GetDesktopWindow();
        if (!window) {
            Say(message, messageSize, "tidewander: --root needs an X display, and %s has none",
                std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "DISPLAY is unset and");
            return nullptr;
        }
        return window;
    }
    if (!IsWindow(window)) {
        Say(message, messageSize, "tidewander: %s is not a window on this display", named);
        return nullptr;
    }
    return window;
}

void CSaverApp::PrepareHostedLoop()
{
    win32::HoldClocksWhileStopped();
    if (frameDelayMicroseconds < 0)
        frameDelayMicroseconds = defaultDelayMicroseconds;
}

void CSaverApp::FollowWindowSize()
{
    windowSizeChanged = FALSE;
    RECT now = {};
    if (!GetClientRect(mainWindow, &now) || (now.right == saverRect.right && now.bottom == saverRect.bottom &&
                                             now.left == saverRect.left && now.top == saverRect.top))
        return;
    saverRect = now;
    currentRect = now;
    if (screenDeviceCount == 0 || !screenDevices[0].device)
        return;
    ScreenDevice& screen = screenDevices[0];
    SwitchToScreenDevice(0);
    if (screen.restored) {
        OnDeviceLost();
        screen.restored = FALSE;
    }
    // A windowed back buffer of size 0 takes the window's size.
    screen.presentParams.BackBufferWidth = 0;
    screen.presentParams.BackBufferHeight = 0;
    if (FAILED(screen.device->Reset(&screen.presentParams))) {
        RecordError(ErrResetDevice);
        return;
    }
    SwitchToScreenDevice(0);
    if (FAILED(OnDeviceReset()))
        RecordError(ErrDeviceSetup);
    else
        screen.restored = TRUE;
}
