// The configuration dialog's procedure. The sub-dialogs edit the application
// object; only OK here writes it to the registry, and Cancel reads the
// registry back over it.
#include "settings/config_dialog.h"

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
    case WM_INITDIALOG:
        Init(*host, dialog);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            SettingsFromDialog(host->Settings(), dialog);
            host->SaveSettings();
            openHost = nullptr;
            EndDialog(dialog, IDOK);
            break;
        case IDCANCEL:
            host->LoadSettings();
            openHost = nullptr;
            EndDialog(dialog, IDCANCEL);
            break;
        case displaySettingsButton:
            host->ShowDisplaySettings(dialog);
            break;
        case soundSettingsButton:
            host->ShowSoundSettings(dialog);
            break;
        case visitOnlineButton:
            if (HIWORD(wParam) == BN_CLICKED)
                OpenWebPage(host->Settings().text(SaverSettings::Url));
            break;
        default:
            break;
        }
        return TRUE;
    default:
        return FALSE;
    }
}
