// What the saver shows without Direct3D: black monitors, the bouncing error
// box, and the per-device frame-rate and description texts.
#include <cstdio>
#include <cstring>

#include "display/monitor_enumeration.h"
#include "platform/win32/clock.h"
#include "platform/win32/gdi.h"
#include "platform/win32/window.h"
#include "shell/frame_timer.h"
#include "shell/saver_app.h"

namespace {

// Paints with GDI when no device can draw, and prepares the texts shown while devices run.
// AnimateErrorBox moves a box kept in each monitor record and invalidates the areas it touches;
// PaintStatus then draws that box and blackens the rest of the monitor. UpdateFrameRate and
// DescribeCurrentDevice write their texts into each ScreenDevice, from where SwitchToScreenDevice
// copies them for the current device. The timing state is shared by the whole process, not kept
// per monitor.
constexpr float boxWidth = 300;
constexpr float boxHeight = 150;

// Process-wide clocks of the error display and the frame-rate counter.
DWORD previousErrorStep = 0;
// A separate flag is needed because 0 is a valid clock value; it makes the first step last 0
// seconds.
bool errorStepTaken = false;
DWORD framesSinceUpdate = 0;
float lastRateUpdate = 0;

// A box holds x, y, width, height and then its speed across and down in pixels per second.
// Painting and invalidation both round through here, so they agree on the pixels: {10.6, 20.2,
// 300, 150} gives (10, 20, 310, 170).
RECT TruncatedBox(const float box[6])
{
    RECT rect;
    rect.left = static_cast<LONG>(box[0]);
    rect.top = static_cast<LONG>(box[1]);
    rect.right = static_cast<LONG>(box[0] + box[2]);
    rect.bottom = static_cast<LONG>(box[1] + box[3]);
    return rect;
}

// For a window whose client area starts at x 1024, a monitor spanning 1024 to 1824 becomes 0 to
// 800.
RECT ScreenToClientRect(HWND window, const RECT& screen)
{
    POINT topLeft = {screen.left, screen.top};
    POINT bottomRight = {screen.right, screen.bottom};
    ScreenToClient(window, &topLeft);
    ScreenToClient(window, &bottomRight);
    return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

const char* DepthSuffix(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D32: return " (D32)";
    case D3DFMT_D15S1: return " (D15S1)";
    case D3DFMT_D24S8: return " (D24S8)";
    case D3DFMT_D24X8: return " (D24X8)";
    case D3DFMT_D24X4S4: return " (D24X4S4)";
    case D3DFMT_D16: return " (D16)";
    default: return "";
    }
}

const char* VertexProcessingSuffix(DWORD behaviour, bool hardware)
{
    // The pure flag comes together with the hardware flag, so this test must precede the plain
    // hardware one. On a device that is not HAL the same flags are reported as simulated.
    if ((behaviour & D3DCREATE_HARDWARE_VERTEXPROCESSING) && (behaviour & D3DCREATE_PUREDEVICE))
        return hardware ? " (pure hw vp)" : " (simulated pure hw vp)";
    if (behaviour & D3DCREATE_HARDWARE_VERTEXPROCESSING)
        return hardware ? " (hw vp)" : " (simulated hw vp)";
    if (behaviour & D3DCREATE_MIXED_VERTEXPROCESSING)
        return hardware ? " (mixed vp)" : " (simulated mixed vp)";
    if (behaviour & D3DCREATE_SOFTWARE_VERTEXPROCESSING)
        return " (sw vp)";
    return "";
}

const char* DeviceTypeName(D3DDEVTYPE type)
{
    switch (type) {
    case D3DDEVTYPE_HAL: return "HAL";
    case D3DDEVTYPE_SW: return "SW";
    case D3DDEVTYPE_REF: return "REF";
    default: return "";
    }
}

} // namespace

void CSaverApp::PaintStatus(HWND window, HDC dc)
{
    const HMONITOR monitorHandle = MonitorFromWindowCompat(window, MONITOR_DEFAULTTONEAREST);
    MonitorRecord* monitor = nullptr;
    for (DWORD i = 0; i < monitorCount; ++i)
        if (monitors[i].monitor == monitorHandle)
            monitor = &monitors[i];
    // The nearest monitor may be absent from the table, and then nothing is painted.
    if (!monitor)
        return;

    const RECT box = TruncatedBox(monitor->errorBox);
    // GDI takes a system colour index plus one in place of a brush handle.
    FillRect(dc, &box, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1)));
    FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

    // An empty text draws nothing; laying it out would start the font system for nothing.
    if (errorText[0] != '\0') {
        // DT_CALCRECT changes the rectangle and draws nothing, so it works on a copy. With a box
        // from 100 to 250 and text 30 high, the text starts at (350 - 30) / 2 = 160.
        RECT measured = box;
        const int textHeight = DrawTextA(dc, errorText, -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
        RECT textRect = box;
        textRect.top = (box.top + box.bottom - textHeight) / 2;
        DrawTextA(dc, errorText, -1, &textRect, DT_WORDBREAK | DT_CENTER);
    }

    // Keeps the black fill off the box just drawn, which would otherwise be erased or flicker.
    ExcludeClipRect(dc, box.left, box.top, box.right, box.bottom);
    const RECT screen = ScreenToClientRect(window, monitor->screenRect);
    FillRect(dc, &screen, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void CSaverApp::AnimateErrorBox()
{
    // Devices are released before the box is shown, as a full-screen device would own the screen.
    // The release zeroes the count, so this happens once.
    if (errorRecorded && screenDeviceCount > 0)
        ReleaseScreenDevices();

    const DWORD now = timeGetTime();
    if (!errorStepTaken) {
        previousErrorStep = now;
        errorStepTaken = true;
    }
    // Unsigned subtraction survives the wrap of the millisecond clock: from 0xFFFFFFF0 to 0x10 is
    // 32 ms, or 0.032 seconds.
    const float dt = static_cast<float>(static_cast<DWORD>(now - previousErrorStep)) * 0.001f;
    previousErrorStep = now;

    if (errorText[0] == '\0')
        LookupErrorText(errorResult, errorText, sizeof errorText);

    for (DWORD i = 0; i < monitorCount; ++i) {
        MonitorRecord& monitor = monitors[i];
        const HWND window = monitor.window;
        if (!window)
            continue;
        const RECT area = mode == FullScreen ? ScreenToClientRect(window, monitor.screenRect) : saverRect;
        float* box = monitor.errorBox;

        // A width of 0 marks a box not yet placed. In preview it fills the window and stays still.
        // Elsewhere it starts centred: on a 1024x768 monitor at (362, 309), moving 102.4 pixels
        // per second across and 38.4 down.
        if (box[2] == 0) {
            if (mode == Preview) {
                box[0] = 0;
                box[1] = 0;
                box[2] = static_cast<float>(area.right - area.left);
                box[3] = static_cast<float>(area.bottom - area.top);
                box[4] = 0;
                box[5] = 0;
                InvalidateRect(window, nullptr, FALSE);
                UpdateWindow(window);
            } else {
                box[2] = boxWidth;
                box[3] = boxHeight;
                box[0] = static_cast<float>(area.left + area.right - boxWidth) * 0.5f;
                box[1] = static_cast<float>(area.top + area.bottom - boxHeight) * 0.5f;
                box[4] = static_cast<float>(area.right - area.left) * 0.1f;
                box[5] = static_cast<float>(area.bottom - area.top) * 0.05f;
            }
            continue;
        }
        if (mode == Preview)
            continue;

        const RECT oldRect = TruncatedBox(box);
        // The speed flips only while the box still heads outward, so one already past an edge
        // returns instead of jittering there. With the edge at 1024, x 720, width 300 and a 0.1
        // second step at 102.4, the right side would reach 1034.24 and the box turns back.
        if ((box[0] + box[2] + dt * box[4] > area.right && box[4] > 0) ||
            (box[0] + dt * box[4] < area.left && box[4] < 0))
            box[4] = -box[4];
        if ((box[1] + box[3] + dt * box[5] > area.bottom && box[5] > 0) ||
            (box[1] + dt * box[5] < area.top && box[5] < 0))
            box[5] = -box[5];
        box[0] += dt * box[4];
        box[1] += dt * box[5];
        const RECT newRect = TruncatedBox(box);
        // Movement below a whole pixel causes no repaint. Otherwise the old place is blackened and
        // the new one drawn, without a background erase.
        if (newRect.left != oldRect.left || newRect.top != oldRect.top) {
            InvalidateRect(window, &oldRect, FALSE);
            InvalidateRect(window, &newRect, FALSE);
            UpdateWindow(window);
        }
    }
}

void CSaverApp::UpdateFrameRate()
{
    const float t = FrameTimer(Now);
    ++framesSinceUpdate;
    // The rate is averaged over more than a second: 120 frames in 1.5 seconds give 80.00.
    if (!(t - lastRateUpdate > 1.0f))
        return;
    framesPerSecond = static_cast<float>(framesSinceUpdate) / (t - lastRateUpdate);
    framesSinceUpdate = 0;
    lastRateUpdate = t;

    for (DWORD i = 0; i < screenDeviceCount; ++i) {
        ScreenDevice& screen = screenDevices[i];
        // Stays zero if the Direct3D object has been released, so the text then shows a size of
        // 0x0.
        D3DDISPLAYMODE displayMode = {};
        if (direct3D)
            direct3D->GetAdapterDisplayMode(screen.adapterOrdinal, &displayMode);
        char text[128];
        int length = std::snprintf(text, sizeof text, "%.02f fps (%dx%dx%d)", framesPerSecond,
                                   static_cast<int>(displayMode.Width), static_cast<int>(displayMode.Height),
                                   displayMode.Format == D3DFMT_X8R8G8B8 ? 32 : 16);
        const AdapterRecord* adapter = adapters[screen.adapterOrdinal];
        if (needsDepthBuffer && adapter && length > 0) {
            const DeviceRecord& device = adapter->devices[adapter->currentDevice];
            if (device.currentMode < device.modeCount)
                std::snprintf(text + length, sizeof text - static_cast<size_t>(length), "%s",
                              DepthSuffix(device.modes[device.currentMode].depthFormat));
        }
        std::snprintf(screen.rateText, sizeof screen.rateText, "%.41s", text);
    }
}

void CSaverApp::DescribeCurrentDevice()
{
    for (DWORD i = 0; i < screenDeviceCount; ++i) {
        ScreenDevice& screen = screenDevices[i];
        char text[512];
        int length = std::snprintf(text, sizeof text, "%s%s", DeviceTypeName(screen.type),
                                   VertexProcessingSuffix(screen.behaviour, screen.type == D3DDEVTYPE_HAL));
        const AdapterRecord* adapter = adapters[screen.adapterOrdinal];
        // Only a HAL device names the adapter, since the other types do not render on its
        // hardware.
        if (screen.type == D3DDEVTYPE_HAL && adapter && length > 0)
            std::snprintf(text + length, sizeof text - static_cast<size_t>(length), ": %.299s",
                          adapter->identifier.Description);
        std::snprintf(screen.deviceDescription, sizeof screen.deviceDescription, "%.89s", text);
    }
}
