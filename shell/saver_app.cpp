// The framework object's construction, start-up sequence, dispatch by mode and
// the default hooks. Each start-up failure is recorded and shown later,
// instead of the scene; Initialize itself never fails.
#include "shell/saver_app.h"

#include <new>

#include "platform/win32/com_ptr.h"
#include "platform/win32/messages.h"
#include "platform/win32/process.h"
#include "platform/win32/window_handles.h"
#include "shell/hosted_mode.h"
#include "shell/startup_log.h"

// Takes a run from the command line to the exit code. Initialize settles the mode, opens the
// windows, then brings up Direct3D, the adapters, the settings and the sound, in that order
// because the later steps use what the earlier ones stored. Execute branches on the mode and frees
// the adapter records and Direct3D at the end. The two are linked by errorRecorded and
// errorResult, not by Initialize's return value. The empty hooks at the end let an application
// override just what it needs.
CSaverApp* saverAppForWindowProc = nullptr;

CSaverApp::CSaverApp() { saverAppForWindowProc = this; }

CSaverApp::~CSaverApp()
{
    if (saverAppForWindowProc == this)
        saverAppForWindowProc = nullptr;
}

void CSaverApp::RecordError(HRESULT result)
{
    // The latest error wins: if opening the windows fails and Direct3D is then missing too,
    // ErrNoDirect3D is what gets shown.
    errorRecorded = TRUE;
    errorResult = result;
}

// Besides returning the mode it overwrites options, frameDelayMicroseconds and, for some modes,
// parentWindow, so a repeated call must get the same command line.
RunMode CSaverApp::ModeFromCommandLine(const char* commandLine)
{
    // The entry point has refused a command line whose switches do not
    // parse; here the switches are only taken apart again.
    char windowsLine[32768];
    if (!ParseSaverOptions(commandLine, &options, windowsLine, sizeof windowsLine, nullptr, 0)) {
        // Drops whatever a failed parse left behind, so that defaults and an empty Windows line
        // are used.
        options = SaverOptions{};
        windowsLine[0] = '\0';
    }
    frameDelayMicroseconds = options.delayMicroseconds;
    if (options.hosted) {
        parentWindow = ResolveHostWindow(options, nullptr, 0);
        return Hosted;
    }
    return ParseSaverCommandLine(windowsLine, &parentWindow);
}

HRESULT CSaverApp::Initialize(HINSTANCE moduleInstance)
{
    // Idle priority lets other work on the machine go before the saver.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
    instance = moduleInstance;
    mode = ModeFromCommandLine(GetCommandLineA());
    // The host may end us while we start; OpenSaverWindows names the window to close.
    if (mode == Hosted) {
        win32::PostCloseOnTerminate(nullptr);
        win32::SetLostDisplayExitCode(0);
    }

    EnumerateMonitors();

    if (DrawsTheScene(mode)) {
        const HRESULT opened = OpenSaverWindows();
        if (FAILED(opened))
            RecordError(opened);
    }

    LogStartupStep("windows open");
    if (mode == Preview)
        WaitForPreviewIdle();

    direct3D = Direct3DCreate8(D3D_SDK_VERSION);
    if (!direct3D) {
        RecordError(ErrNoDirect3D);
        // Leaving early skips the settings and the sound; the recorded error takes the place of
        // the dialog or the scene.
        return S_OK;
    }

    HRESULT result = PrepareDirect3D();
    if (FAILED(result)) {
        RecordError(result);
        return S_OK;
    }

    result = EnumerateDevices();
    if (FAILED(result)) {
        RecordError(result);
        return S_OK;
    }

    if (!HasUsableAdapter()) {
        RecordError(ErrNoCompatibleDevice);
        return S_OK;
    }

    LogStartupStep("adapters enumerated");
    // Has to precede the sound, whose mute, volume and balance it reads.
    LoadSettings();

    // The preview stays silent.
    if ((mode == FullScreen || mode == Test || mode == Hosted) && !soundMute)
        StartAmbientSound();
    LogStartupStep("settings and sound");

    return S_OK;
}

int CSaverApp::Execute()
{
    switch (mode) {
    case Configure:
        // A failed start-up returned before LoadSettings, so the dialog would offer, and on OK
        // save, values that were not read from the registry.
        if (errorRecorded)
            ShowErrorMessage(errorResult);
        else
            ShowConfigDialog();
        break;
    case Preview:
    case FullScreen:
    case Test:
    case Hosted: {
        const HRESULT result = RunSaverLoop();
        if (FAILED(result))
            ShowErrorMessage(result);
        break;
    }
    case PasswordChange: RunPasswordChange(); break;
    }

    FreeAdapterRecords();
    win32::SafeRelease(direct3D);
    return 0;
}

void CSaverApp::StartAmbientSound()
{
    // Takes off the one that stored positions carry: 8 is passed as 7, and a volume still at its
    // initial 0 as -1.
    ambientSound.Create(mainWindow, static_cast<int>(soundVolume) - 1, static_cast<int>(soundBalance) - 1);
}

void CSaverApp::FreeAdapterRecords()
{
    // Walks the whole table, not just adapterCount entries; deleting null does nothing, and
    // nulling each entry makes a second call harmless.
    for (DWORD i = 0; i < maxAdapters; ++i) {
        delete adapters[i];
        adapters[i] = nullptr;
    }
}

BOOL CSaverApp::HasUsableAdapter() const
{
    // Entries below adapterCount may be null and are skipped; one adapter usable in hardware or
    // software is enough.
    for (DWORD i = 0; i < adapterCount; ++i)
        if (adapters[i] && (adapters[i]->hardwareUsable || adapters[i]->softwareUsable))
            return TRUE;
    return FALSE;
}

void CSaverApp::ShowConfigDialog() {}
void CSaverApp::LoadSettings() {}
void CSaverApp::SelectScreenDevice(DWORD) {}
HRESULT CSaverApp::PrepareDirect3D() { return S_OK; }
// Unless overridden, every device offered is accepted.
HRESULT CSaverApp::AcceptDevice(const D3DCAPS8*, DWORD, D3DFORMAT) { return S_OK; }
HRESULT CSaverApp::ApproveFullscreenDevice(IDirect3DDevice8*) { return S_OK; }
HRESULT CSaverApp::PrepareScene() { return S_OK; }
HRESULT CSaverApp::OnDeviceCreated() { return S_OK; }
HRESULT CSaverApp::OnDeviceReset() { return S_OK; }
HRESULT CSaverApp::AdvanceFrame() { return S_OK; }
HRESULT CSaverApp::DrawFrame() { return S_OK; }
HRESULT CSaverApp::OnDeviceLost() { return S_OK; }
HRESULT CSaverApp::OnDeviceDestroyed() { return S_OK; }
HRESULT CSaverApp::ReleaseScene() { return S_OK; }
