// The ocean screen saver: the framework object with the ocean's scenes and
// settings, overriding the hooks that set up and draw them.
#pragma once

#include "shell/saver_app.h"

class COceanSaverApp : public CSaverApp {
public:
    COceanSaverApp();
    ~COceanSaverApp() override;
};

// The one ocean application object, for the dialog procedures.
extern COceanSaverApp* oceanAppForDialogProc;
