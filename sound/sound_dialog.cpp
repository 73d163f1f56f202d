// The sound settings dialog's procedure. The volume slider is the dialog's
// only vertical control and the balance slider its only horizontal one, so the
// scroll messages are told apart by direction alone.
#include "sound/sound_dialog.h"

#include "shell/saver_app.h"

namespace {

constexpr WORD surfResource = 145;
constexpr int noneSchema = 0; // the sorted list keeps "None" before "Surf"
constexpr int surfSchema = 1;

int SliderPos(HWND dialog, int id)
{
    return (int)SendDlgItemMessageA(dialog, id, TBM_GETPOS, 0, 0);
}

bool NoneChosen(HWND dialog)
{
    return SendDlgItemMessageA(dialog, soundSchemaList, CB_GETCURSEL, 0, 0) == noneSchema;
}

void Init(CSaverApp& app, HWND dialog)
{
    SendDlgItemMessageA(dialog, soundVolumeSlider, TBM_SETTICFREQ, 10, 0);
    SendDlgItemMessageA(dialog, soundVolumeSlider, TBM_SETRANGE, FALSE, MAKELONG(0, 100));
    SendDlgItemMessageA(dialog, soundBalanceSlider, TBM_SETRANGE, FALSE, MAKELONG(0, 100));
    // DWORD arithmetic reinterpreted as LONG, as the control takes it: out-of-range
    // members land beyond an end and are clamped there.
    SendDlgItemMessageA(dialog, soundVolumeSlider, TBM_SETPOS, TRUE, (LONG)(101 - app.soundVolume));
    SendDlgItemMessageA(dialog, soundBalanceSlider, TBM_SETPOS, TRUE, (LONG)(app.soundBalance - 1));
    SendDlgItemMessageA(dialog, soundSchemaList, CB_ADDSTRING, 0, (LPARAM) "None");
    SendDlgItemMessageA(dialog, soundSchemaList, CB_ADDSTRING, 0, (LPARAM) "Surf");
    SendDlgItemMessageA(dialog, soundSchemaList, CB_SETCURSEL, app.soundMute == 0 ? surfSchema : noneSchema, 0);
    app.ambientSound.Create(dialog, (int)app.soundVolume - 1, (int)app.soundBalance - 1);
    app.ambientSound.Start(surfResource, true);
    app.ambientSound.SetStopped(app.soundMute == 1);
}

} // namespace

INT_PTR SoundDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    CSaverApp* app = saverAppForWindowProc;
    if (!app)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        Init(*app, dialog);
        return TRUE;
    case WM_VSCROLL:
        app->ambientSound.SetVolumeValue(100 - SliderPos(dialog, soundVolumeSlider));
        return TRUE;
    case WM_HSCROLL:
        app->ambientSound.SetPanValue(SliderPos(dialog, soundBalanceSlider));
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            app->ambientSound.Close();
            app->soundVolume = (DWORD)(101 - SliderPos(dialog, soundVolumeSlider));
            app->soundBalance = (DWORD)(SliderPos(dialog, soundBalanceSlider) + 1);
            app->soundMute = NoneChosen(dialog) ? 1 : 0;
            EndDialog(dialog, IDOK);
            break;
        case IDCANCEL:
            app->ambientSound.Close();
            EndDialog(dialog, IDCANCEL);
            break;
        case soundSchemaList:
            if (HIWORD(wParam) == CBN_SELENDOK)
                app->ambientSound.SetStopped(NoneChosen(dialog));
            break;
        default:
            break;
        }
        return TRUE;
    default:
        return FALSE;
    }
}
