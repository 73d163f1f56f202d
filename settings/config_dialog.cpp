// The configuration dialog's procedure and the ocean saver's hook that shows
// it. The sub-dialogs edit the application object; only OK here writes it to
// the registry, and Cancel reads the registry back over it. A save on OK that
// cannot be written says so in a message box.
#include "settings/config_dialog.h"

#include <cstdio>

#include "display/display_settings_dialog.h"
#include "media/dialog_templates.h"
#include "platform/win32/module_resources.h"
#include "settings/web_page.h"
#include "shell/ocean_saver_app.h"
#include "sound/sound_dialog.h"

namespace {

struct SliderRange {
    int controlId;
    int low, high;
};

constexpr SliderRange sliderRanges[] = {
    {1018, 0, 100}, // speed
    {1020, 0, 100}, // wind strength
    {1021, 0, 8},   // water quality
};

// The user's choices are lost when OK cannot store them, so OK says so; the
// store left the file as it was and named it on stderr.
void ReportFailedSave(const COceanSaverApp& app, HWND dialog, int error)
{
    const char* why = error == ERROR_ACCESS_DENIED ? "the settings folder cannot be written"
                                                   : "writing the settings file failed";
    char text[256];
    std::snprintf(text, sizeof text,
                  "Your settings could not be saved: %s. The settings stored before stay as they were.", why);
    MessageBoxA(dialog, text, app.title, MB_OK | MB_ICONERROR);
}

void Init(COceanSaverApp& app, HWND dialog)
{
    // Written now so that the registry holds every current value, which is
    // what Cancel returns to.
    app.SaveSettings();
    for (const SliderRange& r : sliderRanges)
        SendDlgItemMessageA(dialog, r.controlId, TBM_SETRANGE, FALSE, MAKELONG(r.low, r.high));
    SettingsToDialog(app.settings, dialog);
}

} // namespace

void SettingsToDialog(const SaverSettings& settings, HWND dialog)
{
    for (const SettingEntry& row : settings.rows)
        if (row.kind == SettingKind::SliderNumber && row.controlId != 0)
            // The control takes a LONG: a number of 0 is position -1, shown at the left end.
            SendDlgItemMessageA(dialog, row.controlId, TBM_SETPOS, TRUE, (LONG)(row.number - 1));
}

void SettingsFromDialog(SaverSettings& settings, HWND dialog)
{
    for (SettingEntry& row : settings.rows)
        if (row.kind == SettingKind::SliderNumber && row.controlId != 0)
            row.number = (DWORD)SendDlgItemMessageA(dialog, row.controlId, TBM_GETPOS, 0, 0) + 1;
}

INT_PTR ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    COceanSaverApp* app = oceanAppForDialogProc;
    if (!app)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        Init(*app, dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            SettingsFromDialog(app->settings, dialog);
            if (const int error = app->SaveSettings())
                ReportFailedSave(*app, dialog, error);
            EndDialog(dialog, IDOK);
            break;
        case IDCANCEL:
            app->LoadSettings();
            EndDialog(dialog, IDCANCEL);
            break;
        case displaySettingsButton:
            OpenDisplaySettingsDialog(dialog);
            break;
        case soundSettingsButton:
            DialogBoxParamA(app->instance, MAKEINTRESOURCEA(media::soundDialogId), dialog, SoundDialogProc, 0);
            break;
        case visitOnlineButton:
            if (HIWORD(wParam) == BN_CLICKED)
                OpenWebPage(app->settings.text(SaverSettings::Url));
            break;
        default:
            break;
        }
        return TRUE;
    default:
        return FALSE;
    }
}

void COceanSaverApp::ShowConfigDialog()
{
    DialogBoxParamA(instance, MAKEINTRESOURCEA(media::configDialogId), parentWindow, ConfigDialogProc, 0);
}
