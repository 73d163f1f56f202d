// The configuration dialog's procedure. The sub-dialogs edit the application
// object; only OK here writes it to the registry, and Cancel reads the
// registry back over it. A save on OK that cannot be written says so in a
// message box.
#include "settings/config_dialog.h"

#include <cstdio>

#include "platform/win32/hresult.h"
#include "settings/web_page.h"

namespace {

// The open dialog's host; the dialog is modal, so there is at most one.
ConfigDialogHost* openHost = nullptr;

struct SliderRange {
    int controlId;
    int low, high;
};

constexpr SliderRange sliderRanges[] = {
    {speedSlider, 0, 100},
    {windStrengthSlider, 0, 100},
    {waterQualitySlider, 0, 8},
};

// The user's choices are lost when OK cannot store them, so OK says so; the
// store left the file as it was and named it on stderr.
void ReportFailedSave(ConfigDialogHost& host, HWND dialog, int error)
{
    const char* why =
        error == ERROR_ACCESS_DENIED ? "the settings folder cannot be written" : "writing the settings file failed";
    char text[256];
    std::snprintf(text, sizeof text,
                  "Your settings could not be saved: %s. The settings stored before stay as they were.", why);
    MessageBoxA(dialog, text, host.Title(), MB_OK | MB_ICONERROR);
}

void Init(ConfigDialogHost& host, HWND dialog)
{
    // Written now so that the registry holds every current value, which is
    // what Cancel returns to.
    host.SaveSettings();
    for (const SliderRange& r : sliderRanges)
        SendDlgItemMessageA(dialog, r.controlId, TBM_SETRANGE, FALSE, MAKELONG(r.low, r.high));
    SettingsToDialog(host.Settings(), dialog);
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

INT_PTR ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        openHost = reinterpret_cast<ConfigDialogHost*>(lParam);
    ConfigDialogHost* host = openHost;
    if (!host)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG: Init(*host, dialog); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            SettingsFromDialog(host->Settings(), dialog);
            if (const int error = host->SaveSettings())
                ReportFailedSave(*host, dialog, error);
            openHost = nullptr;
            EndDialog(dialog, IDOK);
            break;
        case IDCANCEL:
            host->LoadSettings();
            openHost = nullptr;
            EndDialog(dialog, IDCANCEL);
            break;
        case displaySettingsButton: host->ShowDisplaySettings(dialog); break;
        case soundSettingsButton: host->ShowSoundSettings(dialog); break;
        case visitOnlineButton:
            if (HIWORD(wParam) == BN_CLICKED)
                OpenWebPage(host->Settings().text(SaverSettings::Url));
            break;
        default: break;
        }
        return TRUE;
    default: return FALSE;
    }
}
