// The seam between the dialog model and what shows it. The GTK host is the
// default; tests install the headless host (dialog_headless.h). A host builds its
// view of a dialog, mirrors model changes into it and turns user actions into
// the model's user-action calls, which deliver the notifications.
#pragma once

#include "platform/win32/dialog.h"

namespace win32 {

class DialogHost {
public:
    virtual ~DialogHost() = default;
    // Called once WM_INITDIALOG has run; returns when the dialog has ended.
    // False when the dialog could not be shown at all.
    virtual bool Run(HWND dialog) = 0;
    // A control's state changed through a message; the view follows it.
    virtual void ControlChanged(HWND control) = 0;
    // A message box owned by one of this host's dialogs.
    virtual int MessageBox(HWND dialog, const char* text, const char* caption, UINT type) = 0;
};

// nullptr restores the GTK host. The host must outlive the dialogs it runs.
void SetDialogHost(DialogHost* host);
DialogHost* GetDialogHost();
DialogHost* GtkDialogHost();

} // namespace win32
