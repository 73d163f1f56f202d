// The sound settings dialog (template 2214): volume and balance sliders and
// the schema list, heard at once through the application's surf player while
// the dialog is open. The values stay in the application object; storing them
// is the configuration dialog's business.
#pragma once

#include "platform/win32/dialog.h"

inline constexpr int soundVolumeSlider = 1021;
inline constexpr int soundBalanceSlider = 1002;
inline constexpr int soundSchemaList = 1024;

INT_PTR SoundDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
