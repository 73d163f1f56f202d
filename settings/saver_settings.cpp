// The settings table with its defaults, and its reading and writing.
#include "settings/saver_settings.h"

#include <cstdio>

#include "platform/win32/registry_values.h"

namespace {

// Builds the table in the constructor, whose row order must match the Row enum because number()
// and text() index by it. Reading fills each row according to its kind, and writing stores the
// slider numbers alone.
SettingEntry Entry(SettingKind kind, int controlId, const char* valueName)
{
    // Zeroed, so a row starts with number 0 and an empty text, and keeps them if its value cannot
    // be read.
    SettingEntry e = {};
    e.kind = kind;
    e.controlId = controlId;
    std::snprintf(e.valueName, sizeof e.valueName, "%s", valueName);
    return e;
}

} // namespace

SaverSettings::SaverSettings()
    // "Wind Srength" is misspelt in every settings file ever stored: kept.
    : rows{Entry(SettingKind::SliderNumber, 1021, "Water Quality"), Entry(SettingKind::SliderNumber, 1018, "Speed"),
           Entry(SettingKind::SliderNumber, 1020, "Wind Srength"), Entry(SettingKind::ExternalText, 0, "URL1")}
{
}

void SaverSettings::ReadSettingsTable(HKEY key)
{
    for (SettingEntry& row : rows) {
        if (row.kind == SettingKind::SliderNumber)
            ReadDwordValue(key, row.valueName, &row.number);
        else
            ReadTextValue(key, row.valueName, row.text, sizeof row.text);
    }
}

LONG SaverSettings::WriteSettingsTable(HKEY key) const
{
    LONG result = ERROR_SUCCESS;
    // A failed write does not end the loop; the later rows are still tried.
    for (const SettingEntry& row : rows)
        if (row.kind == SettingKind::SliderNumber)
            result = FirstFailure(result, WriteDwordValue(key, row.valueName, row.number));
    return result;
}
