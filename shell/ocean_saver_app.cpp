// Construction of the ocean saver. Seeding the generator with 0 here fixes the
// water's noise for every run.
#include "shell/ocean_saver_app.h"

#include "display/display_settings_dialog.h"
#include "media/dialog_templates.h"
#include "platform/win32/registry_values.h"
#include "shell/frame_rate_overlay.h"

#include "platform/win32/crt_random.h"
#include "platform/win32/module_resources.h"
#include "platform/win32/process.h"
#include "platform/win32/registry.h"
#include "settings/config_dialog.h"
#include "sound/sound_dialog.h"
#include "sound/sound_settings.h"

#include <cassert>
#include <cstdio>

// Fits the ocean scenes, their settings and their dialogs into the CSaverApp framework. The base
// start-up calls LoadSettings, which fills settings and the sound fields from the registry;
// OnDeviceReset and DrawFrame later turn those values into scene parameters and speed. The hooks
// for resetting, drawing and releasing share currentScene, which SelectScreenDevice must have
// pointed at an entry of scenes first. This pointer follows the object's life: the constructor
// sets it and the destructor clears it.
COceanSaverApp* oceanAppForDialogProc = nullptr;

namespace {

// The configuration dialog's view of the application.
class ConfigHost final : public ConfigDialogHost {
public:
    explicit ConfigHost(COceanSaverApp& app) : app(app) {}

    SaverSettings& Settings() override { return app.settings; }
    int SaveSettings() override { return app.SaveSettings(); }
    void LoadSettings() override { app.LoadSettings(); }
    const char* Title() override { return app.title; }
    void ShowDisplaySettings(HWND dialog) override { OpenDisplaySettingsDialog(dialog); }
    void ShowSoundSettings(HWND dialog) override
    {
        SoundDialogState state{app.ambientSound, app.soundVolume, app.soundBalance, app.soundMute};
        // The dialog is modal, so the state on this stack frame outlives every use the dialog
        // procedure makes of its address.
        DialogBoxParamA(app.instance, MAKEINTRESOURCEA(soundDialogId), dialog, SoundDialogProc,
                        reinterpret_cast<LPARAM>(&state));
    }

private:
    // Borrowed, not owned: the host must not outlive the application object.
    COceanSaverApp& app;
};

} // namespace

COceanSaverApp::COceanSaverApp()
{
    oceanAppForDialogProc = this;
    crt_srand(0);
    std::snprintf(registryPath, sizeof registryPath, "%s", "Software\\Orlumin Software\\Screensavers\\Tidewander");
    // instance is still null here, since Initialize sets it later; main registers the module's
    // resources before it constructs this object.
    LoadStringA(instance, titleStringId, title, sizeof title);
    needsDepthBuffer = TRUE;
}

COceanSaverApp::~COceanSaverApp()
{
    // Cleared only while it still names this object, so that the end of one object does not wipe
    // another's entry.
    if (oceanAppForDialogProc == this)
        oceanAppForDialogProc = nullptr;
}

HRESULT COceanSaverApp::Initialize(HINSTANCE moduleInstance)
{
    // The base Initialize parses the command line again and stores the mode; this early pass only
    // decides about the prefetch, which has to start before the base opens windows.
    const RunMode runMode = ModeFromCommandLine(GetCommandLineA());
    if (DrawsTheScene(runMode))
        COceanScene::PrefetchMedia();
    return CSaverApp::Initialize(moduleInstance);
}

void COceanSaverApp::LoadSettings()
{
    HKEY key = nullptr;
    // Creates the key when it is missing, so a first run goes on with an empty key.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, registryPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    settings.ReadSettingsTable(key);
    ReadDisplaySettings(key);
    ReadSoundSettings(key, soundVolume, soundBalance, soundMute);
    RegCloseKey(key);
    // Comes after all the reads, which would otherwise overwrite the command line's values.
    ApplyOptionOverrides();
}

// The command line's values hold for this run only. The configuration
// dialog never takes them: its OK would write them to the registry.
void COceanSaverApp::ApplyOptionOverrides()
{
    if (mode == Configure || mode == PasswordChange)
        return;
    // Stored numbers are the dialog's positions plus one.
    const auto set = [](DWORD& stored, int value) {
        // A value below zero leaves the stored number alone; 0 is stored as 1, and 4 as 5.
        if (value >= 0)
            stored = static_cast<DWORD>(value) + 1;
    };
    set(settings.rows[SaverSettings::Speed].number, options.speed);
    set(settings.rows[SaverSettings::WindStrength].number, options.wind);
    set(settings.rows[SaverSettings::WaterQuality].number, options.quality);
    set(soundVolume, options.volume);
    set(soundBalance, options.balance);
    // Mute is a flag and not a dialog position, so nothing is added to it.
    if (options.mute >= 0)
        soundMute = static_cast<DWORD>(options.mute);
}

int COceanSaverApp::SaveSettings()
{
    HKEY key = nullptr;
    if (const LONG opened =
            RegCreateKeyExA(HKEY_CURRENT_USER, registryPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr))
        return static_cast<int>(opened);
    LONG result = settings.WriteSettingsTable(key);
    // The write is an argument of the call, so it runs even when an earlier one has failed.
    result = FirstFailure(result, WriteDisplaySettings(key));
    result = FirstFailure(result, WriteSoundSettings(key, soundVolume, soundBalance, soundMute));
    RegCloseKey(key);
    return static_cast<int>(result);
}

// The scene hooks: each works on the scene of the current screen device,
// which SelectScreenDevice made current before the framework called it.

void COceanSaverApp::SelectScreenDevice(DWORD index)
{
    assert(index < kSceneCount &&
           "a screen device index is below the scene count; raise kSceneCount with maxScreenDevices");
    // Scenes and screen devices share their index, so each screen keeps its own scene across
    // device switches.
    currentScene = &scenes[index];
    currentScene->Select(activeDevice);
}

HRESULT COceanSaverApp::AcceptDevice(const D3DCAPS8* caps, DWORD behaviour, D3DFORMAT)
{
    // The capabilities are dereferenced below, so null is refused first.
    if (!caps)
        return E_INVALIDARG;
    return AcceptMeshShaderDevice(*caps, behaviour);
}

HRESULT COceanSaverApp::OnDeviceReset()
{
    assert(currentScene && "SelectScreenDevice runs before OnDeviceReset; the framework switches devices first");
    SceneParams params;
    params.device = activeDevice;
    params.backBuffer = backBufferDesc;
    // The preview takes quality 1 whatever the settings say.
    params.waterQuality = mode == Preview ? 1 : static_cast<int>(settings.number(SaverSettings::WaterQuality));
    params.windStrength = static_cast<int>(settings.number(SaverSettings::WindStrength));
    params.split = ChooseSplit(screenDeviceCount, allScreensSame, &splitCount, currentScene->half);
    // WholeView is not stored: a half given to this scene earlier stays in place and is handed to
    // ChooseSplit again at the next reset.
    if (params.split != WholeView)
        currentScene->half = params.split;
    currentScene->Create(params);
    // Also reached in a preview or a muted run, where Initialize has not called StartAmbientSound,
    // and again after later resets.
    ambientSound.Start(kSurfSound, false);
    return S_OK;
}

HRESULT COceanSaverApp::DrawFrame()
{
    assert(currentScene && "SelectScreenDevice runs before DrawFrame; the framework switches devices first");
    const float factor = SpeedFactor(mode == Preview, settings.number(SaverSettings::Speed));
    // The scene gets the scaled time since the start, not a step: appTime 10 with a factor of 0.5
    // gives 5.
    currentScene->Advance(appTime * factor);
    if (currentScene->BeginFrame()) {
        currentScene->Draw();
        // Drawn after the scene, to lie on top of it, and before EndFrame closes the frame.
        if (options.showFrameRate)
            DrawFrameRateOverlay(activeDevice, framesPerSecond);
        currentScene->EndFrame();
    }
    return S_OK;
}

// The scene's objects go before the device is reset or released: a Reset
// refuses while default-pool buffers live, and the next OnDeviceReset builds
// everything anew.
HRESULT COceanSaverApp::OnDeviceLost()
{
    if (currentScene)
        currentScene->Release();
    return S_OK;
}

HRESULT COceanSaverApp::OnDeviceDestroyed()
{
    // Teardown runs the lost hook before this one, so Release can come twice for the same scene.
    if (currentScene)
        currentScene->Release();
    return S_OK;
}

void COceanSaverApp::ShowConfigDialog()
{
    ConfigHost host(*this);
    // Modal as well, so host may live on the stack; parentWindow is null when the command line
    // named no window.
    DialogBoxParamA(instance, MAKEINTRESOURCEA(configDialogId), parentWindow, ConfigDialogProc,
                    reinterpret_cast<LPARAM>(&host));
}
