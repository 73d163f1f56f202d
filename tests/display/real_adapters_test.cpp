// Adapter, device type and mode enumeration over the real Direct3D layer on
// the X server: one adapter per monitor, in monitor order, each linked to its
// own monitor, with the modes of its display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "shell/saver_app.h"

namespace {

// Runs the saver's monitor and device enumeration against a live X display and checks that
// adapters and monitors refer to each other by index. The fixture enumerates monitors first, then
// creates the Direct3D object, then enumerates devices, so each test starts from fresh state in
// app. One helper checks a single adapter; the tests add the counts, the two-output layout and the
// creation of full-screen devices. Without a display, a Direct3D layer or the two-output server,
// the tests concerned skip instead of failing.
class RealAdapters : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server (DISPLAY)";
        app.needsDepthBuffer = TRUE;
        app.EnumerateMonitors();
        app.direct3D = Direct3DCreate8(D3D_SDK_VERSION);
        if (!app.direct3D)
            GTEST_SKIP() << "this build has no Direct3D layer";
        ASSERT_EQ(app.EnumerateDevices(), S_OK);
    }
    // GoogleTest calls this after a skip or a failed assertion in SetUp too, so direct3D may still
    // be null here.
    void TearDown() override
    {
        if (app.direct3D)
            app.direct3D->Release();
        // Cleared at once so that app holds no pointer to a released object while its records are
        // freed and it is destroyed.
        app.direct3D = nullptr;
        app.FreeAdapterRecords();
    }

    // A failed ASSERT in here leaves only this helper, so the calling test goes on to its next
    // adapter; the trace tells which index failed.
    void ExpectLinkedWithDesktopMode(DWORD i)
    {
        SCOPED_TRACE(i);
        const AdapterRecord& a = *app.adapters[i];
        EXPECT_EQ(a.monitorIndex, static_cast<int32_t>(i));
        EXPECT_EQ(app.monitors[i].adapterIndex, static_cast<int32_t>(i));
        const RECT& r = app.monitors[i].screenRect;
        EXPECT_EQ(a.desktopMode.Width, static_cast<UINT>(r.right - r.left));
        EXPECT_EQ(a.desktopMode.Height, static_cast<UINT>(r.bottom - r.top));
        // Has to stop the helper, because devices[0] is read next.
        ASSERT_GE(a.deviceCount, 1u);
        const DeviceRecord& d = a.devices[0];
        EXPECT_EQ(d.type, D3DDEVTYPE_HAL);
        EXPECT_TRUE(a.hardwareUsable);
        ASSERT_GT(d.modeCount, 0u);
        // Gathered over the whole mode list: one mode with the desktop's width and height is
        // enough, whatever its place.
        bool desktopListed = false;
        for (DWORD m = 0; m < d.modeCount; ++m) {
            desktopListed |= d.modes[m].width == a.desktopMode.Width && d.modes[m].height == a.desktopMode.Height;
            EXPECT_NE(d.modes[m].depthFormat, D3DFMT_UNKNOWN);
            EXPECT_GE(d.modes[m].width, 640u);
            EXPECT_GE(d.modes[m].height, 400u);
        }
        EXPECT_TRUE(desktopListed);
    }

    CSaverApp app;
};

TEST_F(RealAdapters, OneAdapterPerMonitorWithItsModes)
{
    ASSERT_GE(app.monitorCount, 1u);
    // Fatal because the loop uses one index for both adapters and monitors.
    ASSERT_EQ(app.adapterCount, app.monitorCount);
    EXPECT_TRUE(app.HasUsableAdapter());
    for (DWORD i = 0; i < app.adapterCount; ++i)
        ExpectLinkedWithDesktopMode(i);
}

// Run by run-two-monitors.sh on Xorg's dummy driver.
TEST_F(RealAdapters, TwoOutputsGiveTwoAdaptersInMonitorOrder)
{
    const char* layout = std::getenv("TW_TWO_MONITORS");
    if (!layout || std::strcmp(layout, "right") != 0)
        GTEST_SKIP() << "runs on the two-output Xorg server of run-two-monitors.sh";
    ASSERT_EQ(app.adapterCount, 2u);
    ExpectLinkedWithDesktopMode(0);
    ExpectLinkedWithDesktopMode(1);
    EXPECT_EQ(app.adapters[1]->desktopMode.Width, 800u);
    // The second output starts where the 1024-pixel-wide first one ends.
    EXPECT_EQ(app.monitors[1].screenRect.left, 1024);
    EXPECT_NE(app.monitors[1].monitor, app.monitors[0].monitor);
}

} // namespace

#if __has_include("platform/win32/window_handles.h")
#include <SDL.h>

#include "platform/win32/window_handles.h"

namespace {

// Until the window module lands, the saver windows are plain SDL windows at
// the monitors' rectangles, registered as window handles.
TEST_F(RealAdapters, OneFullScreenDevicePerMonitorOnItsOwnWindow)
{
    const char* layout = std::getenv("TW_TWO_MONITORS");
    if (!layout || std::strcmp(layout, "right") != 0)
        GTEST_SKIP() << "runs on the two-output Xorg server of run-two-monitors.sh";
    ASSERT_EQ(app.monitorCount, 2u);
    SDL_Window* windows[2] = {};
    for (DWORD i = 0; i < 2; ++i) {
        const RECT& r = app.monitors[i].screenRect;
        windows[i] = SDL_CreateWindow("screen", r.left, r.top, r.right - r.left, r.bottom - r.top,
                                      SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
        ASSERT_NE(windows[i], nullptr) << SDL_GetError();
        app.monitors[i].window = win32::RegisterSdlWindow(windows[i]);
    }
    // The window handles, the main window and the mode are all set before the devices are created,
    // since each device presents to its monitor's window.
    app.mainWindow = app.monitors[0].window;
    app.mode = FullScreen;
    app.CreateScreenDevices();
    EXPECT_FALSE(app.errorRecorded) << std::hex << app.errorResult;
    ASSERT_EQ(app.screenDeviceCount, 2u);
    const UINT widths[2] = {1024, 800};
    for (DWORD i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ScreenDevice& screen = app.screenDevices[i];
        EXPECT_EQ(screen.adapterOrdinal, i);
        EXPECT_EQ(screen.presentParams.hDeviceWindow, app.monitors[i].window);
        EXPECT_TRUE(screen.created && screen.restored);
        // The switch brings that screen's back buffer description and rectangle into app's current
        // fields, which are read next.
        app.SwitchToScreenDevice(i);
        EXPECT_EQ(app.backBufferDesc.Width, widths[i]);
        EXPECT_EQ(app.currentRect.left, app.monitors[i].screenRect.left);
    }
    // Right edge of both monitors together: 1024 + 800 = 1824.
    EXPECT_EQ(app.saverRect.right, 1824);
    // The devices go before the windows they present to.
    app.ReleaseScreenDevices();
    for (SDL_Window* w : windows) {
        win32::UnregisterSdlWindow(win32::RegisterSdlWindow(w));
        SDL_DestroyWindow(w);
    }
}

} // namespace
#endif
