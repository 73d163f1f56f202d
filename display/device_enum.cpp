// Adapter, device type and mode enumeration into the AdapterRecords, the depth
// format choice, and the choice of the best adapter. Device creation, which
// chooses from these tables, is in screen_devices.cpp.
#include "display/device_enum.h"

#include <algorithm>
#include <new>

#include "shell/saver_app.h"

namespace {

// Builds, for each adapter, the list of full-screen modes that each device type can render in.
// EnumerateDevices drives the work: it gathers the adapter's distinct modes and formats, asks
// ChooseBehaviour and PickDepthFormat once per format, then gives each mode the answers for its
// format. The monitor table must be filled before it runs, because it links adapters and monitors
// in both directions. FindBestAdapter runs last, as it reads those links and the usable flags.
struct DepthCandidate {
    D3DFORMAT format;
    DWORD maxDepthBits;
    DWORD maxStencilBits;
};

// Tried when leastDepthBits <= maxDepthBits and leastStencilBits <= maxStencilBits.
constexpr DepthCandidate depthCandidates[] = {
    {D3DFMT_D16, 16, 0},   {D3DFMT_D15S1, 15, 1},   {D3DFMT_D24X8, 24, 0},
    {D3DFMT_D24S8, 24, 8}, {D3DFMT_D24X4S4, 24, 4}, {D3DFMT_D32, 32, 0},
};

} // namespace

// RefreshRate takes no part, so 0 means the same size and format at whatever rate. At 640x480,
// D3DFMT_R5G6B5 (23) sorts before D3DFMT_X8R8G8B8 (22).
int ModeOrder(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b)
{
    if (a.Width != b.Width)
        return a.Width < b.Width ? -1 : 1;
    if (a.Height != b.Height)
        return a.Height < b.Height ? -1 : 1;
    const int fa = static_cast<int>(a.Format), fb = static_cast<int>(b.Format);
    if (fa != fb)
        return fa > fb ? -1 : 1;
    return 0;
}

BOOL CSaverApp::PickDepthFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, D3DFORMAT* depthFormat)
{
    // The first format to pass wins, so the table order is the order of preference. With
    // leastDepthBits 16 and leastStencilBits 0, D16 is tried first; with leastStencilBits 8 only
    // D24S8 gets past this test.
    for (const DepthCandidate& c : depthCandidates) {
        if (leastDepthBits > c.maxDepthBits || leastStencilBits > c.maxStencilBits)
            continue;
        if (FAILED(
                direct3D->CheckDeviceFormat(adapter, type, format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, c.format)))
            continue;
        // A depth format the adapter supports may still not work with this render target, hence
        // the second question. The format is passed twice because display and back buffer share
        // it.
        if (FAILED(direct3D->CheckDepthStencilMatch(adapter, type, format, format, c.format)))
            continue;
        *depthFormat = c.format;
        return TRUE;
    }
    // *depthFormat is left as it was.
    return FALSE;
}

BOOL CSaverApp::ChooseBehaviour(const D3DCAPS8& caps, D3DFORMAT format, DWORD* behaviour)
{
    // Ordered by how much vertex work the hardware takes on; the first combination accepted is
    // kept.
    const DWORD tries[] = {D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE,
                           D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_MIXED_VERTEXPROCESSING,
                           D3DCREATE_SOFTWARE_VERTEXPROCESSING};
    const bool hardwareTnL = caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    const bool pure = caps.DevCaps & D3DDEVCAPS_PUREDEVICE;
    for (DWORD b : tries) {
        // Mixed processing also needs hardware transform, so without it only the software entry is
        // left to try.
        if (b != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !hardwareTnL)
            continue;
        if (b == (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE) && !pure)
            continue;
        *behaviour = b;
        // AcceptDevice has the last word and sees the flags without D3DCREATE_MULTITHREADED, which
        // is added afterwards. After a refusal *behaviour still holds the last combination tried,
        // so only a TRUE result makes it meaningful.
        if (SUCCEEDED(AcceptDevice(&caps, b, format))) {
            if (multithreadedDevices)
                *behaviour |= D3DCREATE_MULTITHREADED;
            return TRUE;
        }
    }
    return FALSE;
}

HRESULT CSaverApp::EnumerateDevices()
{
    // Monitors are given the ordinal a, and FindBestAdapter uses it as an index into adapters, so
    // the two counters must run in step from 0.
    for (UINT a = 0; a < direct3D->GetAdapterCount() && adapterCount < maxAdapters; ++a) {
        // A record already present is filled again in place. When memory runs out, adapterCount
        // covers just the adapters completed so far.
        if (!adapters[adapterCount]) {
            adapters[adapterCount] = new (std::nothrow) AdapterRecord{};
            if (!adapters[adapterCount])
                return E_OUTOFMEMORY;
        }
        AdapterRecord& adapter = *adapters[adapterCount];
        direct3D->GetAdapterIdentifier(a, D3DENUM_NO_WHQL_LEVEL, &adapter.identifier);
        direct3D->GetAdapterDisplayMode(a, &adapter.desktopMode);
        adapter.monitorIndex = -1;
        adapter.deviceCount = 0;
        adapter.currentDevice = 0;
        adapter.leaveBlack = FALSE;

        if (const HMONITOR monitor = direct3D->GetAdapterMonitor(a)) {
            for (DWORD m = 0; m < monitorCount; ++m) {
                if (monitors[m].monitor == monitor) {
                    adapter.monitorIndex = static_cast<int32_t>(m);
                    monitors[m].adapterIndex = static_cast<int32_t>(a);
                    break;
                }
            }
        }

        D3DFORMAT formats[maxEnumeratedFormats];
        DWORD formatCount = 0;
        // The desktop format must stay in slot 0: accepted[0] later decides canRenderWindowed.
        formats[formatCount++] = adapter.desktopMode.Format;
        D3DDISPLAYMODE modes[maxEnumeratedModes];
        DWORD modeCount = 0;
        const UINT adapterModes = direct3D->GetAdapterModeCount(a);
        for (UINT m = 0; m < adapterModes && modeCount < maxEnumeratedModes; ++m) {
            D3DDISPLAYMODE mode = {};
            if (FAILED(direct3D->EnumAdapterModes(a, m, &mode)))
                continue;
            if (mode.Width < 640 || mode.Height < 400)
                continue;
            mode.RefreshRate = 0;
            // Modes that differ only in refresh rate collapse into one: 640x480 in one format at
            // 60, 75 and 85 Hz takes a single slot.
            if (std::any_of(modes, modes + modeCount, [&](const D3DDISPLAYMODE& x) { return ModeOrder(x, mode) == 0; }))
                continue;
            // A mode whose format has no room in the format list could never be used.
            const bool known = std::find(formats, formats + formatCount, mode.Format) != formats + formatCount;
            if (!known && formatCount == maxEnumeratedFormats)
                continue;
            modes[modeCount++] = mode;
            if (!known)
                formats[formatCount++] = mode.Format;
        }
        // The device mode lists are copied in this order, so index 0 is the smallest usable mode.
        std::sort(modes, modes + modeCount,
                  [](const D3DDISPLAYMODE& x, const D3DDISPLAYMODE& y) { return ModeOrder(x, y) < 0; });

        for (const DeviceTypeRow& row : DeviceTypeTable) {
            if (row.type == D3DDEVTYPE_REF && !allowReferenceDevice)
                continue;
            // Filled in place but counted only once it has a usable mode; otherwise the next row
            // overwrites it.
            DeviceRecord& device = adapter.devices[adapter.deviceCount];
            device.type = row.type;
            device.typeName = row.name;
            device.caps = {};
            direct3D->GetDeviceCaps(a, row.type, &device.caps);
            device.modeCount = 0;
            device.currentMode = 0;
            device.canRenderWindowed = FALSE;

            BOOL accepted[maxEnumeratedFormats] = {};
            DWORD behaviour[maxEnumeratedFormats] = {};
            D3DFORMAT depth[maxEnumeratedFormats] = {};
            for (DWORD k = 0; k < formatCount; ++k) {
                if (FAILED(direct3D->CheckDeviceType(a, row.type, formats[k], formats[k], FALSE)))
                    continue;
                // "Has" is set as soon as the format check passes, "usable" further down only if a
                // mode survives the behaviour and depth tests. The settings dialog explains the
                // difference to the user.
                if (row.type == D3DDEVTYPE_HAL)
                    adapter.hasHardwareDevice = TRUE;
                else if (row.type == D3DDEVTYPE_SW)
                    adapter.hasSoftwareDevice = TRUE;
                accepted[k] = ChooseBehaviour(device.caps, formats[k], &behaviour[k]);
                if (accepted[k] && needsDepthBuffer && !PickDepthFormat(a, row.type, formats[k], &depth[k]))
                    accepted[k] = FALSE;
            }

            // The formats are distinct, so a mode matches one slot at most and is added no more
            // than once.
            for (DWORD m = 0; m < modeCount; ++m)
                for (DWORD k = 0; k < formatCount && device.modeCount < maxModesPerDevice; ++k)
                    if (modes[m].Format == formats[k] && accepted[k])
                        device.modes[device.modeCount++] = {modes[m].Width, modes[m].Height, modes[m].Format,
                                                            behaviour[k], depth[k]};

            // Stops at the first 640x480 mode in one of these 16-bit formats. Failing that, the
            // last 640x480 mode stays chosen, and with none at all, mode 0.
            for (DWORD m = 0; m < device.modeCount; ++m) {
                if (device.modes[m].width == 640 && device.modes[m].height == 480) {
                    device.currentMode = m;
                    const D3DFORMAT f = device.modes[m].format;
                    if (f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 || f == D3DFMT_A1R5G5B5)
                        break;
                }
            }

            device.canRenderWindowed = accepted[0] && (device.caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED);

            if (device.modeCount > 0) {
                ++adapter.deviceCount;
                if (row.type == D3DDEVTYPE_HAL)
                    adapter.hardwareUsable = TRUE;
                else if (row.type == D3DDEVTYPE_SW)
                    adapter.softwareUsable = TRUE;
            }
        }
        ++adapterCount;
    }
    return S_OK;
}

BOOL CSaverApp::FindBestAdapter(int32_t* adapterIndex)
{
    // Hardware wins at the first monitor that has it, while software is overwritten as the loop
    // goes on: if monitors 0 and 1 both offer software only, the adapter of monitor 1 is returned.
    // With neither, *adapterIndex becomes -1 and the result is FALSE.
    int32_t software = -1;
    for (DWORD m = 0; m < monitorCount; ++m) {
        const int32_t a = monitors[m].adapterIndex;
        if (a < 0 || static_cast<DWORD>(a) >= adapterCount || !adapters[a])
            continue;
        if (adapters[a]->hardwareUsable) {
            *adapterIndex = a;
            return TRUE;
        }
        if (adapters[a]->softwareUsable)
            software = a;
    }
    *adapterIndex = software;
    return software >= 0;
}
