// The sound settings dialog (template 2214): volume and balance sliders and
// the schema list, heard at once through the application's surf player while
// the dialog is open. The values stay with whoever opened it; storing them
// is the configuration dialog's business.
#pragma once

#include "media/resource_ids.h"
#include "platform/win32/dialog.h"
#include "sound/ambient_sound.h"

// What the dialog edits, given as DialogBoxParamA's init parameter: the stored
// values, changed only by OK, and the player that lets them be heard meanwhile.
struct SoundDialogState {
    CAmbientSound& player;
    DWORD& volume;
    DWORD& balance;
    DWORD& mute;
};

INT_PTR SoundDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
