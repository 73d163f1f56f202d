// The configuration dialog (template 106): the three sliders of the saver's
// settings table, the buttons that open the display and sound dialogs, and
// the web page button. OK stores everything; Cancel re-reads what the
// registry held when the dialog opened.
#pragma once

#include "media/resource_ids.h"
#include "platform/win32/dialog.h"
#include "settings/saver_settings.h"

// What the dialog works on, given as DialogBoxParamA's init parameter: the
// saver's settings table and the application's ways to store it, read it
// back and open the two sub-dialogs, which edit the application's own values.
class ConfigDialogHost {
public:
    virtual SaverSettings& Settings() = 0;
    // 0, or the Win32 error of the first value that could not be written.
    virtual int SaveSettings() = 0;
    virtual void LoadSettings() = 0;
    virtual void ShowDisplaySettings(HWND dialog) = 0;
    virtual void ShowSoundSettings(HWND dialog) = 0;
    // The caption of the dialog's message boxes.
    virtual const char* Title() = 0;

protected:
    ~ConfigDialogHost() = default;
};

INT_PTR ConfigDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Each slider row's trackbar shows the row's number minus 1, and gives back
// its position plus 1.
void SettingsToDialog(const SaverSettings& settings, HWND dialog);
void SettingsFromDialog(SaverSettings& settings, HWND dialog);
