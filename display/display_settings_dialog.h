// The display settings dialog: per monitor, the adapter's name and rendering,
// the hardware switch, whether the monitor stays black, the full-screen mode,
// and (several monitors) the reverse-order box. It edits only the records in
// memory and undoes its edits on Cancel; the configuration dialog stores them.
#pragma once

#include "media/resource_ids.h"
#include "platform/win32/dialog.h"

// Runs the dialog modally, owned by `owner`: template 201 when there is more
// than one adapter and the application does not keep to one screen, else 200.
void OpenDisplaySettingsDialog(HWND owner);
// Fills the controls for the selected monitor.
void ShowMonitorPage(HWND dialog);
INT_PTR DisplaySettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
