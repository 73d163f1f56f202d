// Device creation per monitor (full screen) or for the single window, the
// mode policy with its step-down and the stored fallback mode, switching the
// current device, lost-device recovery and release. Every hook pair runs per
// device: created/destroyed and reset/lost, each after switching to it.
#include <algorithm>
#include <cstdio>

#include "display/device_enum.h"
#include "display/monitor_enumeration.h"
#include "display/screen_key.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/registry.h"
#include "platform/win32/registry_values.h"
#include "shell/saver_app.h"

#ifndef HWND_TOPMOST
// Builds a Direct3D device for each usable monitor, or a single one for the window, and keeps them
// in the first screenDeviceCount slots of screenDevices. CreateScreenDevices picks adapters,
// leaves the choice of device and mode to CreateFullscreenDevice or CreateWindowedDevice, then
// measures the monitors and runs the creation hooks. SwitchToScreenDevice copies one slot into the
// shared current-device members, so it comes before the hooks. The created and restored flags
// record which hooks succeeded, and teardown undoes just those. Creation failures are passed to
// RecordError while CreateScreenDevices itself returns S_OK.
#define HWND_TOPMOST ((HWND)-1)
#endif
#ifndef SWP_NOACTIVATE
#define SWP_NOACTIVATE 0x0010
#endif

namespace {

// UnionRect: an empty rectangle adds nothing.
void GrowRect(RECT& total, const RECT& add)
{
    if (add.right <= add.left || add.bottom <= add.top)
        return;
    // An empty total has no meaningful corners, so it is replaced rather than merged; otherwise a
    // zero rectangle would drag the origin into the union. Afterwards (0,0,1024,768) grown by
    // (1024,0,1824,600) gives (0,0,1824,768).
    if (total.right <= total.left || total.bottom <= total.top) {
        total = add;
        return;
    }
    total.left = std::min(total.left, add.left);
    total.top = std::min(total.top, add.top);
    total.right = std::max(total.right, add.right);
    total.bottom = std::max(total.bottom, add.bottom);
}

DWORD Pixels(const ModeRecord& m) { return m.width * m.height; }

// Automatic mode of a hardware or reference device: the desktop size in its
// first 32-bit format, else in its first format. Without a mode of the desktop
// size, the largest mode, 32-bit preferred at equal size.
DWORD AutomaticHardwareMode(const DeviceRecord& device, const D3DDISPLAYMODE& desktop)
{
    bool found = false;
    DWORD chosen = 0;
    for (DWORD m = 0; m < device.modeCount; ++m) {
        const ModeRecord& r = device.modes[m];
        if (r.width != desktop.Width || r.height != desktop.Height)
            continue;
        if (!found) {
            chosen = m;
            found = true;
        }
        if (Is32BitFormat(r.format))
            return m;
    }
    if (found)
        return chosen;
    // Starts at 1 because chosen is still 0 here, which makes mode 0 the first one to beat.
    for (DWORD m = 1; m < device.modeCount; ++m) {
        const ModeRecord& r = device.modes[m];
        const ModeRecord& best = device.modes[chosen];
        if (Pixels(r) > Pixels(best) ||
            (Pixels(r) == Pixels(best) && Is32BitFormat(r.format) && !Is32BitFormat(best.format)))
            chosen = m;
    }
    return chosen;
}

// Automatic mode of a software device: the smallest height (400-pixel modes
// skipped), 16-bit preferred.
DWORD AutomaticSoftwareMode(const DeviceRecord& device)
{
    bool found = false;
    DWORD chosen = 0;
    for (DWORD m = 0; m < device.modeCount; ++m) {
        const ModeRecord& r = device.modes[m];
        if (r.height == 400)
            continue;
        const ModeRecord& best = device.modes[chosen];
        // Without the found test a 400-line mode 0 would serve as the first yardstick, and no
        // 480-line mode could ever beat it.
        if (!found || r.height < best.height || (r.height == best.height && !Is16BitFormat(best.format))) {
            chosen = m;
            found = true;
        }
    }
    return chosen;
}

void FillPresentParams(D3DPRESENT_PARAMETERS& p, UINT width, UINT height, D3DFORMAT format, HWND window, BOOL windowed,
                       BOOL depth, D3DFORMAT depthFormat)
{
    p = {};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = format;
    p.BackBufferCount = 1;
    p.MultiSampleType = D3DMULTISAMPLE_NONE;
    // Discard leaves the back buffer undefined after each Present, so every frame has to be drawn
    // in full.
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.Windowed = windowed;
    p.EnableAutoDepthStencil = depth;
    p.AutoDepthStencilFormat = depthFormat;
    // Direct3D 8 accepts only the default interval for a windowed device; full screen waits for
    // one vertical retrace per Present.
    p.FullScreen_PresentationInterval = windowed ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_ONE;
}

} // namespace

// Each success either keeps the size and leaves 32-bit, or strictly lowers the pixel count.
// Repeated calls therefore cannot cycle, which is what ends the retry loop in
// CreateFullscreenDevice. FALSE leaves currentMode as it was.
BOOL StepDownMode(DeviceRecord& device)
{
    if (device.currentMode >= device.modeCount)
        return FALSE;
    const ModeRecord& c = device.modes[device.currentMode];
    const bool current32 = Is32BitFormat(c.format);
    DWORD held = notChosen;
    for (DWORD m = 0; m < device.modeCount; ++m) {
        if (m == device.currentMode)
            continue;
        const ModeRecord& r = device.modes[m];
        // Giving up colour depth is preferred to giving up size: from 1024x768 32-bit, a 1024x768
        // 16-bit mode is taken at once, even if a smaller mode is already held.
        if (current32 && r.width == c.width && r.height == c.height && !Is32BitFormat(r.format)) {
            device.currentMode = m;
            return TRUE;
        }
        if (Pixels(r) >= Pixels(c))
            continue;
        if (held == notChosen || Pixels(r) > Pixels(device.modes[held]) ||
            (!Is32BitFormat(device.modes[held].format) && Is32BitFormat(r.format)))
            held = m;
    }
    if (held == notChosen)
        return FALSE;
    device.currentMode = held;
    return TRUE;
}

HRESULT CSaverApp::CreateScreenDevices()
{
    if (mode == FullScreen) {
        windowed = FALSE;
        if (singleScreenOnly) {
            // Every adapter is blacked out first and the best one cleared afterwards, so if none
            // is found all monitors stay black.
            for (DWORD a = 0; a < adapterCount; ++a)
                adapters[a]->leaveBlack = TRUE;
            int32_t best = -1;
            if (!FindBestAdapter(&best))
                RecordError(ErrNoCompatibleDevice);
            else
                adapters[best]->leaveBlack = FALSE;
        }
        for (DWORD m = 0; m < monitorCount; ++m) {
            if (monitors[m].adapterIndex < 0)
                continue;
            AdapterRecord& adapter = *adapters[monitors[m].adapterIndex];
            // With hardware disabled and neither a software nor an allowed reference device to
            // replace it, no device could be chosen, so the monitor is left black without counting
            // as an error.
            if (adapter.disableHardware && !adapter.softwareUsable && !allowReferenceDevice)
                adapter.leaveBlack = TRUE;
            if (adapter.leaveBlack || adapter.deviceCount == 0)
                continue;
            // Must be set before the device is created, since CreateFullscreenDevice passes it on
            // as the device window.
            adapter.adapterWindow = monitors[m].window;
            // The slot is claimed before creation and handed back on failure, which keeps the used
            // slots contiguous from index 0.
            ScreenDevice& screen = screenDevices[screenDeviceCount++];
            screen = {};
            screen.adapterOrdinal = static_cast<DWORD>(monitors[m].adapterIndex);
            if (FAILED(CreateFullscreenDevice(screen))) {
                --screenDeviceCount;
                RecordError(ErrCreateDevice);
            }
        }
    } else {
        windowed = TRUE;
        win32::windowCalls.GetClientRect(mainWindow, &saverRect);
        // SwitchToScreenDevice leaves currentRect alone in windowed mode, so it is set here once.
        currentRect = saverRect;
        int32_t best = -1;
        if (!FindBestAdapter(&best))
            RecordError(ErrCreateDevice);
        else
            adapters[best]->adapterWindow = mainWindow;
        if (!errorRecorded) {
            ScreenDevice& screen = screenDevices[screenDeviceCount++];
            screen = {};
            screen.adapterOrdinal = static_cast<DWORD>(best);
            if (FAILED(CreateWindowedDevice(screen))) {
                --screenDeviceCount;
                RecordError(mode == Preview ? ErrNoPreview : ErrCreateDevice);
            }
        }
    }

    // Creating full-screen devices can change display modes and with them the desktop layout, so
    // the rectangles are read again only now and the windows moved to fit. A monitor whose query
    // fails keeps its earlier rectangle.
    for (DWORD m = 0; m < monitorCount; ++m) {
        MONITORINFO info = {};
        info.cbSize = sizeof info;
        if (!GetMonitorInfoCompat(monitors[m].monitor, &info))
            continue;
        monitors[m].screenRect = info.rcMonitor;
        const RECT& r = info.rcMonitor;
        if (!windowed && monitors[m].window)
            win32::windowCalls.SetWindowPos(monitors[m].window, HWND_TOPMOST, r.left, r.top, r.right - r.left,
                                            r.bottom - r.top, SWP_NOACTIVATE);
    }

    // Monitors without a device do not count towards the saver's total area.
    if (!windowed)
        for (DWORD i = 0; i < screenDeviceCount; ++i)
            GrowRect(saverRect, monitors[screenDevices[i].monitorIndex].screenRect);

    if (!errorRecorded) {
        // A failed creation hook skips the reset hook and leaves created FALSE, so teardown calls
        // neither counterpart for that device. A failed reset hook leaves only restored FALSE. The
        // remaining devices still get their turn.
        for (DWORD i = 0; i < screenDeviceCount; ++i) {
            SwitchToScreenDevice(i);
            if (FAILED(OnDeviceCreated())) {
                RecordError(ErrDeviceSetup);
                continue;
            }
            screenDevices[i].created = TRUE;
            if (FAILED(OnDeviceReset())) {
                RecordError(ErrDeviceSetup);
                continue;
            }
            screenDevices[i].restored = TRUE;
        }
        // This fills the text in each slot; deviceDescription receives it at the next
        // SwitchToScreenDevice.
        DescribeCurrentDevice();
    }

    mouseMoveCount = 0;
    return S_OK;
}

HRESULT CSaverApp::CreateFullscreenDevice(ScreenDevice& screen)
{
    if (screen.adapterOrdinal >= adapterCount || adapters[screen.adapterOrdinal]->deviceCount == 0)
        return E_FAIL;
    AdapterRecord& adapter = *adapters[screen.adapterOrdinal];

    DWORD taken = notChosen;
    bool software = false;
    // An enabled HAL device ends the search. Otherwise software beats reference whatever their
    // order: for REF, SW, HAL with hardware disabled, REF is taken, SW replaces it and HAL is
    // passed over.
    for (DWORD d = 0; d < adapter.deviceCount; ++d) {
        const D3DDEVTYPE type = adapter.devices[d].type;
        if (type == D3DDEVTYPE_HAL && !adapter.disableHardware) {
            taken = d;
            break;
        }
        if (type == D3DDEVTYPE_SW) {
            taken = d;
            software = true;
        } else if (type == D3DDEVTYPE_REF && allowReferenceDevice && !software) {
            taken = d;
        }
    }
    if (taken == notChosen)
        return ErrNoHardwareDevice;
    adapter.currentDevice = taken;
    DeviceRecord& device = adapter.devices[taken];

    device.currentMode = notChosen;
    // A width of 0 means no preference. A preferred mode has to match in width, height and format;
    // one the device does not list falls through to the automatic choice.
    if (adapter.preferredMode.width != 0) {
        for (DWORD m = 0; m < device.modeCount; ++m) {
            const ModeRecord& r = device.modes[m];
            if (r.width == adapter.preferredMode.width && r.height == adapter.preferredMode.height &&
                static_cast<DWORD>(r.format) == adapter.preferredMode.format) {
                device.currentMode = m;
                break;
            }
        }
    }
    if (device.currentMode == notChosen)
        device.currentMode = device.type == D3DDEVTYPE_SW ? AutomaticSoftwareMode(device)
                                                          : AutomaticHardwareMode(device, adapter.desktopMode);

    bool steppedDown = false;
    HRESULT result;
    // Each round rebuilds the parameters from currentMode, so a stepped-down mode brings its own
    // behaviour flags and depth format. When no lower mode is left, the last failure is returned.
    for (;;) {
        const ModeRecord& chosen = device.modes[device.currentMode];
        screen.type = device.type;
        screen.behaviour = chosen.behaviour;
        screen.monitorIndex = static_cast<DWORD>(adapter.monitorIndex);
        FillPresentParams(screen.presentParams, chosen.width, chosen.height, chosen.format, adapter.adapterWindow,
                          FALSE, needsDepthBuffer, chosen.depthFormat);
        // All full-screen devices share mainWindow as focus window, as Direct3D requires for
        // several monitors, while each presents to its own device window.
        result = direct3D->CreateDevice(screen.adapterOrdinal, screen.type, mainWindow, screen.behaviour,
                                        &screen.presentParams, &screen.device);
        // A device can be created and still be refused by ApproveFullscreenDevice. It is released
        // before the next attempt, because its adapter cannot be taken full screen again while it
        // lives.
        if (SUCCEEDED(result)) {
            result = ApproveFullscreenDevice(screen.device);
            if (FAILED(result))
                win32::SafeRelease(screen.device);
        }
        if (SUCCEEDED(result))
            break;
        steppedDown = true;
        if (!StepDownMode(device))
            return result;
    }
    // A mode that worked at the first attempt is not written, so an automatic choice stays
    // automatic.
    if (steppedDown && registryPath[0] != '\0')
        StoreFallbackMode(adapter, screen);
    return result;
}

void CSaverApp::StoreFallbackMode(AdapterRecord& adapter, const ScreenDevice& screen)
{
    // The record in memory is updated even if the registry cannot be opened. Its width is now
    // nonzero, so a later CreateFullscreenDevice looks for this mode first instead of choosing
    // automatically.
    adapter.preferredMode = {screen.presentParams.BackBufferWidth, screen.presentParams.BackBufferHeight,
                             static_cast<DWORD>(screen.presentParams.BackBufferFormat)};
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, registryPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    // OpenScreenKey hands over an open handle, so both keys are closed here, the subkey first.
    if (const HKEY screenKey = OpenScreenKey(key, static_cast<DWORD>(adapter.monitorIndex))) {
        WriteDwordValue(screenKey, "Width", adapter.preferredMode.width);
        WriteDwordValue(screenKey, "Height", adapter.preferredMode.height);
        WriteDwordValue(screenKey, "Format", adapter.preferredMode.format);
        WriteGuidValue(screenKey, "Adapter ID", adapter.identifier.DeviceIdentifier);
        RegCloseKey(screenKey);
    }
    RegCloseKey(key);
}

HRESULT CSaverApp::CreateWindowedDevice(ScreenDevice& screen)
{
    AdapterRecord& adapter = *adapters[screen.adapterOrdinal];
    adapter.currentDevice = notChosen;
    bool software = false;
    // Same preference as for full screen, but HAL and software devices must also be able to render
    // in a window.
    for (DWORD d = 0; d < adapter.deviceCount; ++d) {
        const DeviceRecord& device = adapter.devices[d];
        if (device.type == D3DDEVTYPE_HAL && device.canRenderWindowed && !adapter.disableHardware) {
            adapter.currentDevice = d;
            break;
        }
        if (device.type == D3DDEVTYPE_SW && device.canRenderWindowed) {
            adapter.currentDevice = d;
            software = true;
        } else if (device.type == D3DDEVTYPE_REF && allowReferenceDevice && !software) {
            adapter.currentDevice = d;
        }
    }
    if (adapter.currentDevice == notChosen)
        return ErrNoHardwareDevice;

    // The desktop's own format comes first, as it needs no conversion when presenting. On a 16-bit
    // R5G6B5 desktop that format is tried before any 32-bit one.
    const D3DFORMAT candidates[] = {adapter.desktopMode.Format, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A1R5G5B5,
                                    D3DFMT_R5G6B5};
    WindowedFormatRequest request = {};
    bool confirmed = false;
    for (D3DFORMAT format : candidates) {
        // Starts clean for each candidate, because ConfirmWindowedFormat may have written a
        // behaviour for a format it then rejected.
        request = {format, 0, D3DFMT_UNKNOWN};
        if (SUCCEEDED(ConfirmWindowedFormat(screen.adapterOrdinal, &request))) {
            confirmed = true;
            break;
        }
    }
    if (!confirmed)
        return E_FAIL;

    screen.type = adapter.devices[adapter.currentDevice].type;
    screen.behaviour = request.behaviour;
    screen.monitorIndex = static_cast<DWORD>(adapter.monitorIndex);
    // A size of 0 by 0 lets Direct3D take the client area of the device window.
    FillPresentParams(screen.presentParams, 0, 0, request.backBufferFormat, adapter.adapterWindow, TRUE,
                      needsDepthBuffer, request.depthFormat);
    const HRESULT result = direct3D->CreateDevice(screen.adapterOrdinal, screen.type, mainWindow, screen.behaviour,
                                                  &screen.presentParams, &screen.device);
    return FAILED(result) ? result : S_OK;
}

// Reads adapter.currentDevice, so the caller must have chosen a device already. On success the
// request holds the behaviour and, if a depth buffer is needed, its format; after a failure its
// contents are not to be used.
HRESULT CSaverApp::ConfirmWindowedFormat(UINT adapterOrdinal, WindowedFormatRequest* request)
{
    const AdapterRecord& adapter = *adapters[adapterOrdinal];
    const DeviceRecord& device = adapter.devices[adapter.currentDevice];
    // A windowed device cannot change the display mode, so the desktop format is the display
    // format to check against.
    const HRESULT checked = direct3D->CheckDeviceType(adapterOrdinal, device.type, adapter.desktopMode.Format,
                                                      request->backBufferFormat, TRUE);
    if (FAILED(checked))
        return checked;
    if (!ChooseBehaviour(device.caps, request->backBufferFormat, &request->behaviour))
        return E_FAIL;
    if (needsDepthBuffer &&
        !PickDepthFormat(adapterOrdinal, device.type, request->backBufferFormat, &request->depthFormat))
        return E_FAIL;
    return S_OK;
}

void CSaverApp::SwitchToScreenDevice(DWORD index)
{
    ScreenDevice& screen = screenDevices[index];
    // A plain copy without an added reference: the slot and activeDevice share one reference,
    // which TearDownScreenDevice gives up.
    activeDevice = screen.device;
    if (!windowed)
        currentRect = monitors[screen.monitorIndex].screenRect;
    if (screen.device) {
        IDirect3DSurface8* backBuffer = nullptr;
        // GetBackBuffer adds a reference, and a back buffer still held would make a later Reset
        // fail. If the call fails, backBufferDesc keeps the previous device's values.
        if (SUCCEEDED(screen.device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
            backBuffer->GetDesc(&backBufferDesc);
            backBuffer->Release();
        }
    }
    std::snprintf(deviceDescription, sizeof deviceDescription, "%s", screen.deviceDescription);
    std::snprintf(rateText, sizeof rateText, "%s", screen.rateText);
    SelectScreenDevice(index);
}

// FALSE means the device is lost and cannot be reset yet, so the caller has to try again later.
// TRUE also covers failed recovery, which shows in errorRecorded. It does not switch devices
// itself, so index must already be current when the hooks run.
BOOL CSaverApp::RecoverScreenDevice(DWORD index)
{
    ScreenDevice& screen = screenDevices[index];
    const HRESULT level = screen.device->TestCooperativeLevel();
    if (SUCCEEDED(level))
        return TRUE;
    if (level == D3DERR_DEVICELOST)
        return FALSE;
    if (level != D3DERR_DEVICENOTRESET)
        return TRUE;
    if (windowed)
        direct3D->GetAdapterDisplayMode(screen.adapterOrdinal, &adapters[screen.adapterOrdinal]->desktopMode);
    // Reset fails while default-pool resources exist, so the lost hook has to run first. Clearing
    // restored keeps that hook from running twice if this recovery fails and another follows.
    if (screen.restored) {
        OnDeviceLost();
        screen.restored = FALSE;
    }
    if (FAILED(screen.device->Reset(&screen.presentParams))) {
        errorRecorded = TRUE;
        return TRUE;
    }
    if (FAILED(OnDeviceReset()))
        errorRecorded = TRUE;
    else
        screen.restored = TRUE;
    return TRUE;
}

void CSaverApp::TearDownScreenDevice(DWORD index)
{
    ScreenDevice& screen = screenDevices[index];
    // Makes this device current for the hooks and puts its pointer into activeDevice, through
    // which it is released below.
    SwitchToScreenDevice(index);
    // Undoes setup in reverse, lost before destroyed, and calls a hook only if its counterpart
    // succeeded.
    if (screen.restored) {
        OnDeviceLost();
        screen.restored = FALSE;
    }
    if (screen.created) {
        OnDeviceDestroyed();
        screen.created = FALSE;
    }
    win32::SafeRelease(activeDevice);
    // The slot held the same pointer without a reference of its own, so it must not outlive the
    // release.
    screen.device = nullptr;
}

void CSaverApp::ReleaseScreenDevices()
{
    for (DWORD i = 0; i < screenDeviceCount; ++i)
        TearDownScreenDevice(i);
    // With the count at 0 a second call finds no devices to tear down. The Direct3D object goes
    // last, after the devices made from it.
    screenDeviceCount = 0;
    win32::SafeRelease(direct3D);
}
