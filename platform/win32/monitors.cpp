// Monitor services over SDL's video displays. Display 0 is the primary
// monitor; the virtual screen is shifted so that its left-top lies at (0, 0),
// as the system expects of the primary monitor.
#include "platform/win32/monitors.h"
#include "platform/win32/window_handles.h"

#include <SDL.h>
#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/win32/display_handles.h"
#include "platform/win32/library.h"

#include "platform/win32/window.h"

namespace {

// Gives GetWindowPlacement the same shape as GetWindowRect, so that MonitorFromWindow can pick
// either one from the call table.
BOOL RestoredWindowRect(HWND window, LPRECT rect)
{
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window, &placement))
        return FALSE;
    *rect = placement.rcNormalPosition;
    return TRUE;
}
constexpr win32::WindowCalls defaultWindowCalls = {GetWindowRect, GetClientRect, IsIconic, RestoredWindowRect,
                                                   SetWindowPos};

// SDL video is started on first use and kept for the process.
int DisplayCount()
{
    // When video cannot start, the count is 0. Each index then fails its range check, so the
    // services below report no monitors without needing an error path of their own.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && !win32::StartSdlVideo())
        return 0;
    return std::max(0, SDL_GetNumVideoDisplays());
}

// Turns SDL's position and size into edges, with right and bottom one past the last pixel. The
// rectangle is left unwritten on failure.
bool SdlBounds(int index, RECT* rect, bool usable)
{
    SDL_Rect r;
    if ((usable ? SDL_GetDisplayUsableBounds(index, &r) : SDL_GetDisplayBounds(index, &r)) != 0)
        return false;
    *rect = {r.x, r.y, r.x + r.w, r.y + r.h};
    return true;
}

// Display bounds in virtual-screen coordinates (primary at the origin).
bool DisplayRect(int index, RECT* rect, bool usable = false)
{
    RECT primary;
    // DisplayCount runs before the SDL queries because it starts video. The origin is taken from
    // the primary's full bounds even when the usable area is asked for, so a 30-pixel panel at the
    // top gives a work area starting at y = 30. If SDL puts the primary at x = 1920 and a second
    // display at 0, the second one spans -1920 to 0.
    if (index < 0 || index >= DisplayCount() || !SdlBounds(0, &primary, false) || !SdlBounds(index, rect, usable))
        return false;
    rect->left -= primary.left;
    rect->right -= primary.left;
    rect->top -= primary.top;
    rect->bottom -= primary.top;
    return true;
}

// "\\.\DISPLAYn" names display n - 1; a null name or "DISPLAY" (the
// single-monitor name) is the primary.
int DisplayFromDeviceName(LPCSTR name)
{
    if (!name || strcasecmp(name, "DISPLAY") == 0)
        return 0;
    unsigned number = 0;
    char tail = 0;
    // The extra %c detects trailing text. "\\.\DISPLAY2" converts one item and gives index 1,
    // while "\\.\DISPLAY2x" converts two and is refused.
    if (std::sscanf(name, "\\\\.\\DISPLAY%u%c", &number, &tail) != 1 || number == 0)
        return -1;
    const int index = static_cast<int>(number) - 1;
    return index < DisplayCount() ? index : -1;
}

int64_t Overlap(const RECT& a, const RECT& b)
{
    // Widened to 64 bits because the area of two large rectangles can exceed 32 bits. Rectangles
    // that only touch give a width or height of 0 and do not overlap.
    const int64_t w = static_cast<int64_t>(std::min(a.right, b.right)) - std::max(a.left, b.left);
    const int64_t h = static_cast<int64_t>(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top);
    return (w > 0 && h > 0) ? w * h : 0;
}

int64_t DistanceSquared(const RECT& r, POINT p)
{
    // The right edge is exclusive, hence the + 1: for a display spanning 0 to 1920, x = 1919 is
    // inside with distance 0 and x = 1920 is 1 away. The squares are compared directly, so no root
    // is needed.
    const int64_t dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - r.right + 1 : 0);
    const int64_t dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - r.bottom + 1 : 0);
    return dx * dx + dy * dy;
}

// Decides what happens when no display contains the point or rectangle. Nearest is tested before
// primary and wins if both flags are set; with neither flag the answer is null.
HMONITOR ByFlags(DWORD flags, POINT nearTo)
{
    if (flags & MONITOR_DEFAULTTONEAREST) {
        int best = -1;
        int64_t bestDistance = 0;
        RECT r;
        for (int i = 0; i < DisplayCount(); ++i) {
            if (!DisplayRect(i, &r))
                continue;
            const int64_t d = DistanceSquared(r, nearTo);
            // The first measurable display is accepted at any distance. After that only a strictly
            // smaller distance replaces it, so a tie goes to the lower index.
            if (best < 0 || d < bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
        return win32::MonitorFromDisplayIndex(best);
    }
    if ((flags & MONITOR_DEFAULTTOPRIMARY) && DisplayCount() > 0)
        return win32::MonitorFromDisplayIndex(0);
    return nullptr;
}

// Cuts text that is too long, always terminates it, and turns a null name, which SDL returns on
// failure, into an empty string.
void CopyText(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text ? text : ""); }

template <class Function> FARPROC ExportOf(Function* function)
{
    // Through void (*)(): the one function type every other converts to quietly.
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

const win32::BuiltinExport user32Exports[] = {
    {"GetSystemMetrics", ExportOf(&GetSystemMetrics)},       {"MonitorFromWindow", ExportOf(&MonitorFromWindow)},
    {"MonitorFromRect", ExportOf(&MonitorFromRect)},         {"MonitorFromPoint", ExportOf(&MonitorFromPoint)},
    {"EnumDisplayMonitors", ExportOf(&EnumDisplayMonitors)}, {"GetMonitorInfoA", ExportOf(&GetMonitorInfoA)},
    {"EnumDisplayDevicesA", ExportOf(&EnumDisplayDevicesA)},
};
// LoadLibraryA finds this table as "user32" or "USER32.DLL", and GetProcAddress then searches the
// exports above. A function missing from that list cannot be found by name, even if it is defined
// in this file.
const win32::BuiltinModule user32Module = {"USER32", user32Exports, std::size(user32Exports)};

// Registers the module during static initialisation, before main; the comma expression only
// supplies a value to initialise the constant with.
const bool user32Registered = (win32::RegisterUser32Module(), true);

} // namespace

namespace win32 {

// MonitorFromWindow goes through this writable copy, so its window queries can be replaced and
// later put back with ResetWindowCalls.
WindowCalls windowCalls = defaultWindowCalls;

void ResetWindowCalls() { windowCalls = defaultWindowCalls; }

void RegisterUser32Module() { RegisterBuiltinModule(&user32Module); }

} // namespace win32

BOOL EnumDisplayDevicesA(LPCSTR device, DWORD deviceNumber, DISPLAY_DEVICEA* displayDevice, DWORD)
{
    (void)user32Registered;
    // Monitors below an adapter are not listed; one adapter output is one display.
    if (device || !displayDevice || displayDevice->cb < offsetof(DISPLAY_DEVICEA, DeviceID))
        return FALSE;
    // This ends an enumeration: callers count up from 0 until they get FALSE.
    if (deviceNumber >= static_cast<DWORD>(DisplayCount()))
        return FALSE;
    const int index = static_cast<int>(deviceNumber);
    const DWORD cb = displayDevice->cb;
    // Clears what follows cb, up to the smaller of the caller's size and the full structure, so a
    // shorter structure is not overrun. The size check above guarantees that the subtraction
    // cannot wrap and that the fields filled below fit.
    std::memset(reinterpret_cast<char*>(displayDevice) + sizeof cb, 0,
                std::min<size_t>(cb, sizeof *displayDevice) - sizeof cb);
    std::snprintf(displayDevice->DeviceName, sizeof displayDevice->DeviceName, "\\\\.\\DISPLAY%d", index + 1);
    CopyText(displayDevice->DeviceString, sizeof displayDevice->DeviceString, SDL_GetDisplayName(index));
    displayDevice->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | (index == 0 ? DISPLAY_DEVICE_PRIMARY_DEVICE : 0);
    return TRUE;
}

BOOL EnumDisplaySettingsA(LPCSTR deviceName, DWORD modeNumber, DEVMODEA* devMode)
{
    if (!devMode || devMode->dmSize < sizeof(DEVMODEA))
        return FALSE;
    const int index = DisplayFromDeviceName(deviceName);
    if (index < 0 || index >= DisplayCount())
        return FALSE;
    SDL_DisplayMode mode;
    const bool current = modeNumber == ENUM_CURRENT_SETTINGS || modeNumber == ENUM_REGISTRY_SETTINGS;
    // Both special mode numbers read the current mode. Any other number is an index, checked
    // against the mode count before the cast to int; a negative count, SDL's error result, becomes
    // 0 and refuses every index.
    if (current ? SDL_GetCurrentDisplayMode(index, &mode) != 0
                : (modeNumber >= static_cast<DWORD>(std::max(0, SDL_GetNumDisplayModes(index))) ||
                   SDL_GetDisplayMode(index, static_cast<int>(modeNumber), &mode) != 0))
        return FALSE;
    RECT bounds = {};
    DisplayRect(index, &bounds);
    // Both sizes belong to the caller and must survive the memset, which covers the fixed
    // structure but not driver data behind it.
    const WORD size = devMode->dmSize;
    const WORD extra = devMode->dmDriverExtra;
    std::memset(devMode, 0, sizeof *devMode);
    devMode->dmSize = size;
    devMode->dmDriverExtra = extra;
    CopyText(reinterpret_cast<char*>(devMode->dmDeviceName), sizeof devMode->dmDeviceName, SDL_GetDisplayName(index));
    devMode->dmFields = DM_POSITION | DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    devMode->dmPosition = {bounds.left, bounds.top};
    // Windows counts padded 24-bit pixels as 32 bits.
    devMode->dmBitsPerPel = SDL_BYTESPERPIXEL(mode.format) * 8;
    devMode->dmPelsWidth = static_cast<DWORD>(mode.w);
    devMode->dmPelsHeight = static_cast<DWORD>(mode.h);
    devMode->dmDisplayFrequency = static_cast<DWORD>(mode.refresh_rate);
    return TRUE;
}

HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags)
{
    if (!rect)
        return nullptr;
    // An empty rectangle is the point at its left-top, as on Windows.
    if (rect->right <= rect->left || rect->bottom <= rect->top)
        return MonitorFromPoint({rect->left, rect->top}, flags);
    int best = -1;
    int64_t bestArea = 0;
    RECT r;
    for (int i = 0; i < DisplayCount(); ++i) {
        if (!DisplayRect(i, &r))
            continue;
        const int64_t area = Overlap(r, *rect);
        // Starting from 0 means that only a real overlap counts, and equal areas keep the lower
        // index. With two displays 1920 wide side by side, a window from x = 1800 to 2100 has 120
        // columns on the first and 180 on the second, so the second is chosen.
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    if (best >= 0)
        return win32::MonitorFromDisplayIndex(best);
    // The sums are made in 64 bits so that large coordinates cannot overflow before halving. For a
    // rectangle off every display, nearest is measured from this centre.
    const POINT centre = {static_cast<LONG>((static_cast<int64_t>(rect->left) + rect->right) / 2),
                          static_cast<LONG>((static_cast<int64_t>(rect->top) + rect->bottom) / 2)};
    return ByFlags(flags, centre);
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags)
{
    RECT r;
    // Half-open edges give a shared border to one display only: x = 1920 belongs to the one
    // starting there, not to the one ending there.
    for (int i = 0; i < DisplayCount(); ++i)
        if (DisplayRect(i, &r) && point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom)
            return win32::MonitorFromDisplayIndex(i);
    return ByFlags(flags, point);
}

HMONITOR MonitorFromWindow(HWND window, DWORD flags)
{
    RECT rect;
    // A minimized window's current rectangle does not show where it will reappear, so its restored
    // position decides the monitor.
    const bool minimized = win32::windowCalls.IsIconic(window);
    if (!(minimized ? win32::windowCalls.GetRestoredWindowRect(window, &rect)
                    : win32::windowCalls.GetWindowRect(window, &rect)))
        return nullptr;
    return MonitorFromRect(&rect, flags);
}

BOOL EnumDisplayMonitors(HDC dc, LPCRECT clip, MONITORENUMPROC proc, LPARAM data)
{
    // Clipping to a device context's visible region is not provided.
    if (dc || !proc)
        return FALSE;
    RECT r;
    for (int i = 0; i < DisplayCount(); ++i) {
        if (!DisplayRect(i, &r) || (clip && Overlap(r, *clip) == 0))
            continue;
        // The callback gets a pointer to the local r, which is overwritten for the next display,
        // so it must copy what it wants to keep. Returning zero stops the walk.
        if (!proc(win32::MonitorFromDisplayIndex(i), nullptr, &r, data))
            break;
    }
    return TRUE;
}

BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info)
{
    const int index = win32::DisplayIndexFromMonitor(monitor);
    if (!info || info->cbSize < sizeof(MONITORINFO) || index < 0)
        return FALSE;
    RECT bounds, work;
    if (!DisplayRect(index, &bounds) || !DisplayRect(index, &work, true))
        return FALSE;
    info->rcMonitor = bounds;
    info->rcWork = work;
    info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
    // The cast relies on cbSize: only a caller that announces the larger structure has room for
    // szDevice. The name has the form that EnumDisplaySettingsA accepts.
    if (info->cbSize >= sizeof(MONITORINFOEXA))
        std::snprintf(static_cast<MONITORINFOEXA*>(info)->szDevice, 32, "\\\\.\\DISPLAY%d", index + 1);
    return TRUE;
}

int GetSystemMetrics(int index)
{
    RECT r;
    switch (index) {
    case SM_CXSCREEN: return DisplayRect(0, &r) ? r.right - r.left : 0;
    case SM_CYSCREEN: return DisplayRect(0, &r) ? r.bottom - r.top : 0;
    case SM_CMONITORS: return DisplayCount();
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CYVIRTUALSCREEN: {
        // The union of all displays, which stays all zero when there are none. A primary spanning
        // 0 to 1920 with a display at -1280 to 0 on its left gives a virtual left of -1280 and a
        // width of 3200, so callers must expect negative origins.
        RECT all = {};
        for (int i = 0; i < DisplayCount(); ++i) {
            if (!DisplayRect(i, &r))
                continue;
            if (i == 0) {
                all = r;
                continue;
            }
            all = {std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
                   std::max(all.bottom, r.bottom)};
        }
        if (index == SM_XVIRTUALSCREEN)
            return all.left;
        if (index == SM_YVIRTUALSCREEN)
            return all.top;
        return index == SM_CXVIRTUALSCREEN ? all.right - all.left : all.bottom - all.top;
    }
    default: return 0;
    }
}
