// Construction of the ocean saver. Seeding the generator with 0 here fixes the
// water's noise for every run.
#include "shell/ocean_saver_app.h"

#include "platform/win32/crt_random.h"
#include "platform/win32/module_resources.h"
#include "platform/win32/registry.h"
#include "sound/sound_settings.h"

#include <cstdio>

COceanSaverApp* oceanAppForDialogProc = nullptr;

namespace {
constexpr UINT titleStringId = 1000;
}

COceanSaverApp::COceanSaverApp()
{
    oceanAppForDialogProc = this;
    crt_srand(0);
    std::snprintf(registryPath, sizeof registryPath, "%s", "Software\\Orlumin Software\\Screensavers\\Tidewander");
    LoadStringA(instance, titleStringId, title, sizeof title);
    needsDepthBuffer = TRUE;
}

COceanSaverApp::~COceanSaverApp()
{
    if (oceanAppForDialogProc == this)
        oceanAppForDialogProc = nullptr;
}

void COceanSaverApp::LoadSettings()
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, registryPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    settings.ReadSettingsTable(key);
    ReadDisplaySettings(key);
    ReadSoundSettings(key, soundVolume, soundBalance, soundMute);
    RegCloseKey(key);
}

int COceanSaverApp::SaveSettings()
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, registryPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return 0;
    settings.WriteSettingsTable(key);
    WriteDisplaySettings(key);
    WriteSoundSettings(key, soundVolume, soundBalance, soundMute);
    RegCloseKey(key);
    return 0;
}
