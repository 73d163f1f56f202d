// Monitor enumeration into the table of MonitorRecords, and the compatibility
// functions over the run-time "USER32" entry points. Real and fallback answers
// are never mixed: the choice is made once for the process.
#include "display/monitor_enumeration.h"

#include <cstdio>
#include <cstring>

#include "platform/win32/library.h"
#include "shell/saver_app.h"

namespace {

// Fills the monitor table from the system's display devices, and answers monitor queries either
// through functions looked up in USER32 or, if one of them is absent, as if there were a single
// primary display. Each Compat function first asks LoadMonitorApi, which does the lookup once and
// keeps the outcome until ForgetMonitorApi. EnumerateMonitors is built on these functions and so
// works either way. It leaves adapterIndex at -1 for EnumerateDevices to fill in later.
struct MonitorApi {
    int (*getSystemMetrics)(int);
    HMONITOR (*monitorFromWindow)(HWND, DWORD);
    HMONITOR (*monitorFromRect)(LPCRECT, DWORD);
    HMONITOR (*monitorFromPoint)(POINT, DWORD);
    BOOL (*enumDisplayMonitors)(HDC, LPCRECT, MONITORENUMPROC, LPARAM);
    BOOL (*getMonitorInfo)(HMONITOR, MONITORINFO*);
    BOOL (*enumDisplayDevices)(LPCSTR, DWORD, DISPLAY_DEVICEA*, DWORD);
};

// Holds either all the pointers or none, and may be called through only when realApi is TRUE.
MonitorApi api;
bool resolved = false;
BOOL realApi = FALSE;

template <class Function> bool Resolve(HMODULE module, const char* name, Function* out)
{
    *out = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    return *out != nullptr;
}

HMONITOR PrimaryFallback() { return reinterpret_cast<HMONITOR>(primaryMonitorFallback); }

} // namespace

BOOL LoadMonitorApi()
{
    if (resolved)
        return realApi;
    // Set before the lookup, so a failure is remembered too and not tried again on each call.
    resolved = true;
    // GetModuleHandleA takes no reference on the module, so there is nothing to free.
    const HMODULE user32 = GetModuleHandleA("USER32");
    realApi = user32 && Resolve(user32, "GetSystemMetrics", &api.getSystemMetrics) &&
              Resolve(user32, "MonitorFromWindow", &api.monitorFromWindow) &&
              Resolve(user32, "MonitorFromRect", &api.monitorFromRect) &&
              Resolve(user32, "MonitorFromPoint", &api.monitorFromPoint) &&
              Resolve(user32, "EnumDisplayMonitors", &api.enumDisplayMonitors) &&
              Resolve(user32, "GetMonitorInfoA", &api.getMonitorInfo) &&
              Resolve(user32, "EnumDisplayDevicesA", &api.enumDisplayDevices);
    // The chain stops at the first missing name; clearing the table removes the pointers found
    // before it.
    if (!realApi)
        api = {};
    return realApi;
}

void ForgetMonitorApi()
{
    resolved = false;
    realApi = FALSE;
    api = {};
}

HMONITOR MonitorFromRectCompat(LPCRECT rect, DWORD flags)
{
    if (LoadMonitorApi())
        return api.monitorFromRect(rect, flags);
    // Either flag promises a monitor whatever the rectangle, and here there is only one to give.
    if (flags & (MONITOR_DEFAULTTOPRIMARY | MONITOR_DEFAULTTONEAREST))
        return PrimaryFallback();
    // The primary display starts at 0,0 and right and bottom edges are exclusive. On a screen 1024
    // wide, a rectangle with left 1024 or right 0 is outside.
    if (rect && rect->right > 0 && rect->bottom > 0 && rect->left < GetSystemMetrics(SM_CXSCREEN) &&
        rect->top < GetSystemMetrics(SM_CYSCREEN))
        return PrimaryFallback();
    return nullptr;
}

HMONITOR MonitorFromWindowCompat(HWND window, DWORD flags)
{
    if (LoadMonitorApi())
        return api.monitorFromWindow(window, flags);
    if (flags & (MONITOR_DEFAULTTOPRIMARY | MONITOR_DEFAULTTONEAREST))
        return PrimaryFallback();
    RECT rect;
    const win32::WindowCalls& calls = win32::windowCalls;
    // A minimised window is judged by the place it would be restored to, since its current
    // rectangle isn't on the visible desktop.
    if (!(calls.IsIconic(window) ? calls.GetRestoredWindowRect(window, &rect) : calls.GetWindowRect(window, &rect)))
        return nullptr;
    return MonitorFromRectCompat(&rect, flags);
}

BOOL GetMonitorInfoCompat(HMONITOR monitor, MONITORINFO* info)
{
    if (LoadMonitorApi())
        return api.getMonitorInfo(monitor, info);
    RECT work;
    if (monitor != PrimaryFallback() || !info || info->cbSize < sizeof(MONITORINFO) ||
        !SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
        return FALSE;
    info->rcMonitor = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    info->rcWork = work;
    info->dwFlags = MONITORINFOF_PRIMARY;
    // The name exists only in the larger structure, so cbSize must confirm that the caller passed
    // one before the cast is used.
    if (info->cbSize >= sizeof(MONITORINFOEXA))
        std::snprintf(static_cast<MONITORINFOEXA*>(info)->szDevice, 32, "%s", "DISPLAY");
    return TRUE;
}

BOOL EnumDisplayDevicesCompat(LPCSTR device, DWORD deviceNumber, DISPLAY_DEVICEA* displayDevice, DWORD flags)
{
    if (LoadMonitorApi())
        return api.enumDisplayDevices(device, deviceNumber, displayDevice, flags);
    // Only device 0 exists in the fallback; the refusal of number 1 is what ends the loop in
    // EnumerateMonitors.
    if (device || deviceNumber != 0 || !displayDevice || displayDevice->cb < sizeof(DISPLAY_DEVICEA))
        return FALSE;
    std::snprintf(displayDevice->DeviceName, sizeof displayDevice->DeviceName, "%s", "DISPLAY");
    std::snprintf(displayDevice->DeviceString, sizeof displayDevice->DeviceString, "%s", "DISPLAY");
    displayDevice->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE;
    return TRUE;
}

void CSaverApp::EnumerateMonitors()
{
    // i counts the system's devices and monitorCount the records kept, so a skipped mirroring
    // driver uses up no record. New records are added after those already in the table.
    for (DWORD i = 0; monitorCount < maxMonitors; ++i) {
        DISPLAY_DEVICEA device = {};
        device.cb = sizeof device;
        if (!EnumDisplayDevicesCompat(nullptr, i, &device, 0))
            break;
        if (device.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER)
            continue;
        MonitorRecord& record = monitors[monitorCount];
        record = {};
        std::snprintf(record.name, sizeof record.name, "%s", device.DeviceString);
        record.adapterIndex = -1;
        // A device that isn't part of the desktop still gets a record, with a null monitor and an
        // empty rectangle.
        if (device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) {
            DEVMODEA settings = {};
            settings.dmSize = sizeof settings;
            settings.dmDriverExtra = 0;
            EnumDisplaySettingsA(device.DeviceName, ENUM_CURRENT_SETTINGS, &settings);
            RECT& rect = record.screenRect;
            // The primary keeps the 0,0 of the cleared record. A second display at x 1024 and 800
            // wide gets left 1024 and right 1824.
            if (!(device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE)) {
                rect.left = settings.dmPosition.x;
                rect.top = settings.dmPosition.y;
            }
            rect.right = rect.left + static_cast<LONG>(settings.dmPelsWidth);
            rect.bottom = rect.top + static_cast<LONG>(settings.dmPelsHeight);
            // MONITOR_DEFAULTTONULL gives null when the rectangle meets no monitor; the other
            // flags would return a neighbour's handle, and EnumerateDevices would then link an
            // adapter to the wrong record.
            record.monitor = MonitorFromRectCompat(&rect, MONITOR_DEFAULTTONULL);
        }
        ++monitorCount;
    }
}
