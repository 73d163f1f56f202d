// The sound settings dialog's procedure. The volume slider is the dialog's
// only vertical control and the balance slider its only horizontal one, so the
// scroll messages are told apart by direction alone.
#include "sound/sound_dialog.h"

namespace {

// The open dialog's state; the dialog is modal, so there is at most one.
SoundDialogState* openState = nullptr;

constexpr int noneSchema = 0; // the sorted list keeps "None" before "Surf"
constexpr int surfSchema = 1;

int SliderPos(HWND dialog, int id) { return (int)SendDlgItemMessageA(dialog, id, TBM_GETPOS, 0, 0); }

bool NoneChosen(HWND dialog) { return SendDlgItemMessageA(dialog, soundSchemaList, CB_GETCURSEL, 0, 0) == noneSchema; }

void Init(SoundDialogState& state, HWND dialog)
{
    SendDlgItemMessageA(dialog, soundVolumeSlider, TBM_SETTICFREQ, 10, 0);
    SendDlgItemMessageA(dialog, soundVolumeSlider, TBM_SETRANGE, FALSE, MAKELONG(0, 100));
    SendDlgItemMessageA(dialog, soundBalanceSlider, TBM_SETRANGE, FALSE, MAKELONG(0, 100));
    // DWORD arithmetic reinterpreted as LONG, as the control takes it: out-of-range
    // members land beyond an end and are clamped there.
    SendDlgItemMessageA(dialog, soundVolumeSlider, TBM_SETPOS, TRUE, (LONG)(101 - state.volume));
    SendDlgItemMessageA(dialog, soundBalanceSlider, TBM_SETPOS, TRUE, (LONG)(state.balance - 1));
    SendDlgItemMessageA(dialog, soundSchemaList, CB_ADDSTRING, 0, (LPARAM) "None");
    SendDlgItemMessageA(dialog, soundSchemaList, CB_ADDSTRING, 0, (LPARAM) "Surf");
    SendDlgItemMessageA(dialog, soundSchemaList, CB_SETCURSEL, state.mute == 0 ? surfSchema : noneSchema, 0);
    state.player.Create(dialog, (int)state.volume - 1, (int)state.balance - 1);
    state.player.Start(kSurfSound, true);
    state.player.SetStopped(state.mute == 1);
}

} // namespace

INT_PTR SoundDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        openState = reinterpret_cast<SoundDialogState*>(lParam);
    SoundDialogState* state = openState;
    if (!state)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG: Init(*state, dialog); return TRUE;
    case WM_VSCROLL: state->player.SetVolumeValue(100 - SliderPos(dialog, soundVolumeSlider)); return TRUE;
    case WM_HSCROLL: state->player.SetPanValue(SliderPos(dialog, soundBalanceSlider)); return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            state->player.Close();
            state->volume = (DWORD)(101 - SliderPos(dialog, soundVolumeSlider));
            state->balance = (DWORD)(SliderPos(dialog, soundBalanceSlider) + 1);
            state->mute = NoneChosen(dialog) ? 1 : 0;
            openState = nullptr;
            EndDialog(dialog, IDOK);
            break;
        case IDCANCEL:
            state->player.Close();
            openState = nullptr;
            EndDialog(dialog, IDCANCEL);
            break;
        case soundSchemaList:
            if (HIWORD(wParam) == CBN_SELENDOK)
                state->player.SetStopped(NoneChosen(dialog));
            break;
        default: break;
        }
        return TRUE;
    default: return FALSE;
    }
}
