// The per-monitor display settings in the saver's key: "AllScreensSame" and
// one "Screen %d" subkey per monitor that an adapter drives, tied to that
// adapter by its identifier GUID. Opening and closing the saver's key is the
// caller's (LoadSettings, SaveSettings).
#include "display/screen_key.h"
#include "platform/win32/registry.h"
#include "platform/win32/registry_values.h"
#include "shell/saver_app.h"

namespace {

// "Automatic", or a size and display format that some adapter could list.
bool PlausibleMode(const PreferredMode& m)
{
    if (m.width == 0 && m.height == 0 && m.format == 0)
        return true;
    return m.width >= 640 && m.width <= 16384 && m.height >= 400 && m.height <= 16384 && m.format >= D3DFMT_R8G8B8 &&
           m.format <= D3DFMT_A2B10G10R10;
}

} // namespace

void CSaverApp::ReadDisplaySettings(HKEY key)
{
    ReadDwordValue(key, "AllScreensSame", &allScreensSame);
    for (DWORD m = 0; m < monitorCount; ++m) {
        const int32_t a = monitors[m].adapterIndex;
        if (a < 0 || static_cast<DWORD>(a) >= adapterCount || !adapters[a])
            continue;
        AdapterRecord& adapter = *adapters[a];
        const HKEY screenKey = OpenScreenKey(key, m);
        if (!screenKey)
            continue;
        // An identifier of another size or type names no card of ours: it is
        // a foreign card's, never the "none stored" that fits every card.
        GUID stored = {};
        const bool sameCard = ReadGuidValue(screenKey, "Adapter ID", &stored)
                                  ? stored == adapter.identifier.DeviceIdentifier || stored == GUID{}
                                  : !HasValue(screenKey, "Adapter ID");
        DWORD leaveBlack = static_cast<DWORD>(adapter.leaveBlack);
        if (ReadDwordValue(screenKey, "Leave Black", &leaveBlack))
            adapter.leaveBlack = static_cast<BOOL>(leaveBlack);
        if (sameCard) {
            DWORD disableHardware = static_cast<DWORD>(adapter.disableHardware);
            if (ReadDwordValue(screenKey, "Disable Hardware", &disableHardware))
                adapter.disableHardware = static_cast<BOOL>(disableHardware);
            PreferredMode mode = adapter.preferredMode;
            ReadDwordValue(screenKey, "Width", &mode.width);
            ReadDwordValue(screenKey, "Height", &mode.height);
            ReadDwordValue(screenKey, "Format", &mode.format);
            if (PlausibleMode(mode))
                adapter.preferredMode = mode;
        }
        RegCloseKey(screenKey);
    }
}

LONG CSaverApp::WriteDisplaySettings(HKEY key)
{
    LONG result = WriteDwordValue(key, "AllScreensSame", allScreensSame);
    for (DWORD m = 0; m < monitorCount; ++m) {
        const int32_t a = monitors[m].adapterIndex;
        if (a < 0 || static_cast<DWORD>(a) >= adapterCount || !adapters[a])
            continue;
        const AdapterRecord& adapter = *adapters[a];
        LONG opened = ERROR_SUCCESS;
        const HKEY screenKey = OpenScreenKey(key, m, &opened);
        if (!screenKey) {
            result = FirstFailure(result, opened);
            continue;
        }
        result =
            FirstFailure(result, WriteDwordValue(screenKey, "Leave Black", static_cast<DWORD>(adapter.leaveBlack)));
        result = FirstFailure(
            result, WriteDwordValue(screenKey, "Disable Hardware", static_cast<DWORD>(adapter.disableHardware)));
        result = FirstFailure(result, WriteDwordValue(screenKey, "Width", adapter.preferredMode.width));
        result = FirstFailure(result, WriteDwordValue(screenKey, "Height", adapter.preferredMode.height));
        result = FirstFailure(result, WriteDwordValue(screenKey, "Format", adapter.preferredMode.format));
        result = FirstFailure(result, WriteGuidValue(screenKey, "Adapter ID", adapter.identifier.DeviceIdentifier));
        RegCloseKey(screenKey);
    }
    return result;
}
