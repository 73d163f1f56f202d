// Shared fixture of the user-interface tests: a display check, a recording
// window procedure, pumping until a condition holds, and xdotool and X
// helpers for input and pixel read-back (the Xlib side in ui_test_support.cpp).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/window.h"

namespace uitest {

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<Seen>& seen()
{
    static std::vector<Seen> s;
    return s;
}

// Optional per-test painting and cursor answers.
inline std::function<void(HWND, HDC)>& painter()
{
    static std::function<void(HWND, HDC)> p;
    return p;
}

inline LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    seen().push_back(Seen{hwnd, message, wParam, lParam});
    if (message == WM_PAINT && painter()) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        painter()(hwnd, dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

inline const char* kClassName = "UiTestClass";

inline void RegisterTestClass()
{
    static bool done = false;
    if (done)
        return;
    WNDCLASSA wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = RecordingProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = kClassName;
    done = RegisterClassA(&wc) != 0;
}

// Dispatches messages until pred holds or the time is up. The default is
// generous: a loaded machine may take seconds, and a pass returns at once.
inline bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 20000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pred();
}

// Waits, without taking it, until a message of the kind is queued for hwnd.
inline bool WaitForQueued(HWND hwnd, UINT message, int timeoutMs = 20000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    MSG msg;
    while (!PeekMessageA(&msg, hwnd, message, message, PM_NOREMOVE)) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Pumps until the X server shows the window (input reaches it only then).
bool WaitViewable(HWND hwnd, int timeoutMs = 20000);

inline int RunCommand(const std::string& command) { return std::system(command.c_str()); }

inline const Seen* Find(HWND hwnd, UINT message)
{
    for (const Seen& s : seen())
        if (s.hwnd == hwnd && s.message == message)
            return &s;
    return nullptr;
}

class UiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server (DISPLAY)";
        RegisterTestClass();
        seen().clear();
        painter() = nullptr;
    }
    void TearDown() override
    {
        for (HWND w : windows_)
            if (IsWindow(w))
                DestroyWindow(w);
        painter() = nullptr;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    HWND Make(DWORD exStyle, DWORD style, int x, int y, int w, int h, HWND parent = nullptr)
    {
        HWND hwnd =
            CreateWindowExA(exStyle, kClassName, "ui test", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
        if (hwnd)
            windows_.push_back(hwnd);
        return hwnd;
    }
    std::vector<HWND> windows_;
};

} // namespace uitest
