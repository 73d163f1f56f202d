// The ocean screen saver: the framework object with the ocean's scenes and
// settings, overriding the hooks that set up and draw them.
#pragma once

#include "settings/saver_settings.h"
#include "shell/saver_app.h"

class COceanSaverApp : public CSaverApp {
public:
    COceanSaverApp();
    ~COceanSaverApp() override;

    // Reads and writes the saver's table and the display settings in one pass
    // over the saver's key; nothing happens when the key cannot be had.
    void LoadSettings() override;
    int SaveSettings();
    // The configuration dialog, owned by the window of the /c switch if one was given.
    void ShowConfigDialog() override;

    SaverSettings settings;
};

// The one ocean application object, for the dialog procedures.
extern COceanSaverApp* oceanAppForDialogProc;
