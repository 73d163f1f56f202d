// Shared fixture for the Direct3D 8 tests: an SDL window registered as an
// HWND, the Direct3D object and a windowed HAL device on it, pixel read-back
// from the back buffer, and the end-of-test check that every count is zero.
// The window and windowed-parameter helpers serve the other device tests too.
#pragma once

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/d3d8/d3d8.h"
#include "platform/win32/window_handles.h"

namespace d3d8test {

inline constexpr int kWidth = 64;
inline constexpr int kHeight = 64;

struct Rgb {
    int r, g, b;
};

inline Rgb rgb_from_d3dcolor(D3DCOLOR c) { return {(int)((c >> 16) & 0xFF), (int)((c >> 8) & 0xFF), (int)(c & 0xFF)}; }

// Whether two colours agree within `tolerance` per channel (8-bit units).
inline ::testing::AssertionResult Near(Rgb actual, Rgb expected, int tolerance = 3)
{
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << actual.r << ", " << actual.g << ", " << actual.b
                                         << "), expected (" << expected.r << ", " << expected.g << ", " << expected.b
                                         << ") within " << tolerance;
}

// An SDL window for a device, registered as its HWND; false with SDL's reason
// on failure.
inline ::testing::AssertionResult OpenTestWindow(const char* title, int x, int y, int width, int height,
                                                 SDL_Window** window, HWND* hwnd)
{
    *window = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_OPENGL);
    if (!*window)
        return ::testing::AssertionFailure() << SDL_GetError();
    *hwnd = win32::RegisterSdlWindow(*window);
    return ::testing::AssertionSuccess();
}

inline void CloseTestWindow(SDL_Window*& window, HWND& hwnd)
{
    if (!window)
        return;
    win32::UnregisterSdlWindow(hwnd);
    SDL_DestroyWindow(window);
    window = nullptr;
    hwnd = nullptr;
}

// A test window for the length of one test body.
struct ScopedTestWindow {
    ScopedTestWindow(const char* title, int x, int y, int width, int height)
    {
        opened = OpenTestWindow(title, x, y, width, height, &window, &hwnd);
    }
    ~ScopedTestWindow() { CloseTestWindow(window, hwnd); }
    ScopedTestWindow(const ScopedTestWindow&) = delete;
    ScopedTestWindow& operator=(const ScopedTestWindow&) = delete;

    SDL_Window* window = nullptr;
    HWND hwnd = nullptr;
    ::testing::AssertionResult opened = ::testing::AssertionFailure();
};

// Windowed, discarding swaps, X8R8G8B8; with a D16 depth buffer when asked.
inline D3DPRESENT_PARAMETERS WindowedParameters(bool depth)
{
    D3DPRESENT_PARAMETERS p{};
    p.Windowed = TRUE;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (depth) {
        p.EnableAutoDepthStencil = TRUE;
        p.AutoDepthStencilFormat = D3DFMT_D16;
    }
    return p;
}

class DeviceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server (set DISPLAY)";
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr) << "no SDL video or GL 3.3 core context";
        ASSERT_TRUE(OpenTestWindow("d3d8 test", 0, 0, kWidth, kHeight, &window, &hwnd));
        params = WindowedParameters(true);
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device),
                  D3D_OK);
    }

    void TearDown() override
    {
        if (device) {
            EXPECT_EQ(device->Release(), 0u) << "a test left a reference to the device or one of its resources";
        }
        if (d3d) {
            EXPECT_EQ(d3d->Release(), 0u);
        }
        CloseTestWindow(window, hwnd);
    }

    // The back buffer's pixel at (x, y), y counted from the top as Direct3D does.
    Rgb pixel(int x, int y)
    {
        unsigned char p[4] = {};
        glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }
    Rgb center() { return pixel(kWidth / 2, kHeight / 2); }

    void begin(D3DCOLOR clear = 0)
    {
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
    }
    void end() { ASSERT_EQ(device->EndScene(), D3D_OK); }

    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;
    SDL_Window* window = nullptr;
    HWND hwnd = nullptr;
    D3DPRESENT_PARAMETERS params{};
};

} // namespace d3d8test
