// The ocean screen saver: the framework object with the ocean's scenes and
// settings, overriding the hooks that set up and draw them.
#pragma once

#include "settings/saver_settings.h"
#include "scene/ocean_scene.h"
#include "shell/saver_app.h"

class COceanSaverApp : public CSaverApp {
public:
    COceanSaverApp();
    ~COceanSaverApp() override;

    // Starts decoding the scene's images for the modes that draw it, so that
    // they decode while the windows and the graphics driver come up.
    HRESULT Initialize(HINSTANCE instance) override;

    // The scene hooks: each works on the scene of the current screen device.
    void SelectScreenDevice(DWORD index) override;
    HRESULT AcceptDevice(const D3DCAPS8* caps, DWORD behaviour, D3DFORMAT format) override;
    HRESULT OnDeviceReset() override;
    HRESULT DrawFrame() override;
    // The scene's objects go before its device is reset or released.
    HRESULT OnDeviceLost() override;
    HRESULT OnDeviceDestroyed() override;

    // Reads and writes the saver's table and the display settings in one pass
    // over the saver's key; nothing happens when the key cannot be had.
    void LoadSettings() override;
    // 0 when every value was stored, else the Win32 error of the first
    // write that failed; every value is tried either way.
    int SaveSettings();
    // The option switches over the values just read, in the saver modes.
    void ApplyOptionOverrides();
    // The configuration dialog, owned by the window of the /c switch if one was given.
    void ShowConfigDialog() override;

    SaverSettings settings;

    static constexpr DWORD kSceneCount = 10;
    COceanScene scenes[kSceneCount];
    COceanScene* currentScene = nullptr;
    // Scene set-ups made while exactly two screen devices existed.
    DWORD splitCount = 0;
};

// The one ocean application object, for the dialog procedures.
extern COceanSaverApp* oceanAppForDialogProc;
