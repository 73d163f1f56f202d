// The multi-monitor functions reached through "USER32" at run time, with the
// single-monitor fallbacks used when the module lacks any of them. The
// monitor table itself is filled by CSaverApp::EnumerateMonitors.
#pragma once

#include "platform/win32/monitors.h"

inline constexpr uintptr_t primaryMonitorFallback = 0x12340042;

BOOL LoadMonitorApi();
// Forgets the answer of LoadMonitorApi, so that a test can resolve again
// after changing the "USER32" module.
void ForgetMonitorApi();

HMONITOR MonitorFromRectCompat(LPCRECT rect, DWORD flags);
HMONITOR MonitorFromWindowCompat(HWND window, DWORD flags);
BOOL GetMonitorInfoCompat(HMONITOR monitor, MONITORINFO* info);
BOOL EnumDisplayDevicesCompat(LPCSTR device, DWORD deviceNumber, DISPLAY_DEVICEA* displayDevice, DWORD flags);
