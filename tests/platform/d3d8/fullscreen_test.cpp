// Full-screen devices: the window covers its display, and a device whose
// window loses the focus to another application is lost until it is back and
// Reset, while drawing on it keeps answering D3D_OK.
#include "tests/platform/d3d8/d3d8_fixture.h"

namespace d3d8test {
namespace {

// Pumps events until the window's focus is as wanted; a loaded machine may take seconds.
bool focusBecomes(SDL_Window* window, bool focused)
{
    const Uint64 end = SDL_GetTicks64() + 20000;
    for (;;) {
        SDL_PumpEvents();
        if (((SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0) == focused)
            return true;
        if (SDL_GetTicks64() >= end)
            return false;
        SDL_Delay(5);
    }
}

class FullScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server (set DISPLAY)";
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
        ASSERT_TRUE(OpenTestWindow("full screen", 0, 0, 100, 100, &window, &hwnd));
        params.BackBufferWidth = desktop.Width;
        params.BackBufferHeight = desktop.Height;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.BackBufferCount = 1;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D16;
        params.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
                  D3D_OK);
    }
    void TearDown() override
    {
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (d3d) {
            EXPECT_EQ(d3d->Release(), 0u);
        }
        CloseTestWindow(window, hwnd);
    }
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    SDL_Window* window = nullptr;
    HWND hwnd = nullptr;
    D3DDISPLAYMODE desktop{};
    D3DPRESENT_PARAMETERS params{};
};

TEST_F(FullScreen, WindowCoversItsDisplay)
{
    SDL_Rect bounds;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
    int x = -1, y = -1, w = 0, h = 0;
    SDL_PumpEvents();
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, bounds.w);
    EXPECT_EQ(h, bounds.h);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(FullScreen, LosingTheFocusLosesTheDeviceUntilReset)
{
    SDL_RaiseWindow(window);
    SDL_SetWindowInputFocus(window);
    // Each test has an X server of its own, where the focus goes where asked.
    ASSERT_TRUE(focusBecomes(window, true));
    ASSERT_EQ(device->TestCooperativeLevel(), D3D_OK);
    SDL_Window* other = SDL_CreateWindow("other application", 0, 0, 50, 50, 0);
    SDL_SetWindowInputFocus(other);
    ASSERT_TRUE(focusBecomes(window, false));
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Reset(&params), D3DERR_DEVICELOST);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    SDL_DestroyWindow(other);
    SDL_SetWindowInputFocus(window);
    ASSERT_TRUE(focusBecomes(window, true));
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device->Reset(&params), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
}

} // namespace
} // namespace d3d8test
