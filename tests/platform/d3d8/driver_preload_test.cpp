// The GL driver preload works beside the main thread: a device made while
// it runs draws, it ends whether or not a frame was presented and whether or
// not a display opens, and X errors on other connections still reach the
// handler that was there before it.
#include <cstdlib>
#include <string>

#include "platform/d3d8/driver_preload.h"
#include "tests/platform/d3d8/d3d8_fixture.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>

namespace d3d8test {
namespace {

int recordedErrors = 0;

int RecordError(Display*, XErrorEvent*)
{
    ++recordedErrors;
    return 0;
}

class DriverPreloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server (set DISPLAY)";
    }
};

TEST_F(DriverPreloadTest, ADeviceMadeWhileTheDriverLoadsDrawsAndPresents)
{
    const d3d8::DriverPreload preload(true);
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    ScopedTestWindow window("preload test", 0, 0, kWidth, kHeight);
    ASSERT_TRUE(window.opened);
    D3DPRESENT_PARAMETERS params = WindowedParameters(false);
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window.hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
              D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FF8000, 1.0f, 0), D3D_OK);
    unsigned char p[4] = {};
    glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    EXPECT_TRUE(Near({p[0], p[1], p[2]}, {255, 128, 0}));
    // The first present lets the worker go; a second finds it gone.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(d3d->Release(), 0u);
}

// A saver that ends early (a bad switch, a missing host window) drops the
// preload before any frame: it must not wait for one.
TEST_F(DriverPreloadTest, EndsWithoutAnyFrame)
{
    for (int i = 0; i < 3; ++i)
        const d3d8::DriverPreload preload(true);
}

TEST_F(DriverPreloadTest, EndsWhereNoDisplayOpens)
{
    const std::string display = std::getenv("DISPLAY");
    setenv("DISPLAY", ":32767", 1);
    {
        const d3d8::DriverPreload preload(true);
    }
    setenv("DISPLAY", display.c_str(), 1);
}

TEST_F(DriverPreloadTest, ErrorsOnOtherConnectionsReachTheEarlierHandler)
{
    const XErrorHandler before = XSetErrorHandler(RecordError);
    recordedErrors = 0;
    {
        const d3d8::DriverPreload preload(true);
        Display* other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        XWindowAttributes attributes;
        XGetWindowAttributes(other, 0x7ffffff0, &attributes); // no such window: BadWindow
        XSync(other, False);
        EXPECT_EQ(recordedErrors, 1);
        XCloseDisplay(other);
    }
    XSetErrorHandler(before);
}

} // namespace
} // namespace d3d8test
