// The entry point: one application object in automatic storage, initialised
// and run; its exit code is what Execute returns. A command line whose
// switches do not parse, a mode that shows something without a display, or a
// host window that is not there ends with a line on stderr and exit code 1,
// as screen-saver hosts expect of a hack.
#include "media/resource_table.h"
#include "platform/d3d8/driver_preload.h"
#include "platform/win32/dialog.h"
#include "platform/win32/library.h"
#include "platform/win32/module_resources.h"
#include "platform/win32/process.h"
#include "platform/win32/window_handles.h"
#include "shell/command_line.h"
#include "shell/hosted_mode.h"
#include "shell/ocean_saver_app.h"
#include "shell/saver_options.h"
#include "shell/startup_log.h"

#include <cstdio>

int main(int argc, char** argv)
{
    StartStartupLog();
    win32::InitializeProcessServices();
    win32::SetModuleResources(&media::ModuleResourceTable());
    char commandLine[32768];
    win32::BuildCommandLine(argc, argv, commandLine, sizeof commandLine);
    win32::SetProcessCommandLine(commandLine);
    HINSTANCE instance = GetModuleHandleA(nullptr);

    SaverOptions options;
    char windowsLine[32768];
    char message[1024];
    if (!ParseSaverOptions(commandLine, &options, windowsLine, sizeof windowsLine, message, sizeof message)) {
        std::fprintf(stderr, "%s\n", message);
        return 1;
    }
    HWND parent = nullptr;
    const RunMode mode = options.hosted ? Hosted : ParseSaverCommandLine(windowsLine, &parent);
    // The modes that draw load the GL driver while the rest starts.
    const d3d8::DriverPreload preload(DrawsTheScene(mode));
    // The password change shows nothing here: its library does not load.
    if (mode != PasswordChange && !win32::StartSdlVideo()) {
        std::fprintf(stderr, "tidewander: %s\n", win32::VideoStartFailure().c_str());
        return 1;
    }
    LogStartupStep("video started");
    if (options.hosted && !ResolveHostWindow(options, message, sizeof message)) {
        std::fprintf(stderr, "%s\n", message);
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
