// The ocean saver's own settings: a fixed table of named values, each tied to
// a registry value and, where the configuration dialog edits it, to a dialog
// control. The dialog transfer belongs to the configuration dialog.
#pragma once

#include "platform/win32/types.h"

enum class SettingKind { SliderNumber, ExternalText };

struct SettingEntry {
    SettingKind kind;
    DWORD number;
    char text[256];
    int controlId;
    char valueName[40];
};

class SaverSettings {
public:
    enum Row { WaterQuality, Speed, WindStrength, Url, rowCount };

    SaverSettings();

    // Reads every row from an open key; a value that is missing or not of the
    // row's type and size leaves the row as it was.
    void ReadSettingsTable(HKEY key);
    // Writes every slider-number row; the external text is never written.
    // Returns the first write that failed, or ERROR_SUCCESS.
    LONG WriteSettingsTable(HKEY key) const;

    DWORD number(Row row) const { return rows[row].number; }
    const char* text(Row row) const { return rows[row].text; }

    SettingEntry rows[rowCount];
};
