// The entry point: one application object in automatic storage, initialised
// and run; its exit code is what Execute returns.
#include "media/resource_table.h"
#include "platform/win32/dialog.h"
#include "platform/win32/library.h"
#include "platform/win32/module_resources.h"
#include "platform/win32/process.h"
#include "shell/ocean_saver_app.h"

int main(int argc, char** argv)
{
    win32::InitializeProcessServices();
    win32::SetModuleResources(&media::ModuleResourceTable());
    char commandLine[32768];
    win32::BuildCommandLine(argc, argv, commandLine, sizeof commandLine);
    win32::SetProcessCommandLine(commandLine);
    HINSTANCE instance = GetModuleHandleA(nullptr);

    COceanSaverApp app;
    InitCommonControls();
    const HRESULT initialized = app.Initialize(instance);
    if (FAILED(initialized)) {
        app.ShowErrorMessage(initialized);
        return 0;
    }
    return app.Execute();
}
