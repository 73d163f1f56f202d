// The entry point: one application object in automatic storage, initialised
// and run; its exit code is what Execute returns. A mode that shows something
// needs a display: without one the process says so and fails at once.
#include "media/resource_table.h"
#include "platform/win32/dialog.h"
#include "platform/win32/library.h"
#include "platform/win32/module_resources.h"
#include "platform/win32/process.h"
#include "platform/win32/window_handles.h"
#include "shell/command_line.h"
#include "shell/ocean_saver_app.h"

#include <cstdio>

int main(int argc, char** argv)
{
    win32::InitializeProcessServices();
    win32::SetModuleResources(&media::ModuleResourceTable());
    char commandLine[32768];
    win32::BuildCommandLine(argc, argv, commandLine, sizeof commandLine);
    win32::SetProcessCommandLine(commandLine);
    HINSTANCE instance = GetModuleHandleA(nullptr);

    // The password change shows nothing here: its library does not load.
    HWND parent = nullptr;
    if (ParseSaverCommandLine(commandLine, &parent) != PasswordChange && !win32::StartSdlVideo()) {
        std::fprintf(stderr, "tidewander: %s\n", win32::VideoStartFailure().c_str());
        return 1;
    }

    COceanSaverApp app;
    InitCommonControls();
    const HRESULT initialized = app.Initialize(instance);
    if (FAILED(initialized)) {
        app.ShowErrorMessage(initialized);
        return 0;
    }
    return app.Execute();
}
