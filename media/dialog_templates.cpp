// The four dialog templates as the platform layer's template structure:
// controls in template order, rectangles in dialog units (x, y, width, height).
// Hidden statics carry texts that the procedures read at run time.
#include "media/dialog_templates.h"

#include <iterator>

#include "platform/win32/dialog.h"

namespace media {
namespace {

// Holds the dialogs as constant data: style sets built from shared parts, one control array per
// dialog, a template for each array, and a table that pairs templates with dialog ids.
// DialogTemplates hands out that table, and everything it points to has static lifetime, so
// callers neither copy nor free it. The order within an array matters, because the dialog manager
// creates controls in that order and the Tab key follows it.
constexpr DWORD child = WS_CHILD | WS_VISIBLE;
// Without WS_VISIBLE the control is never shown but still exists, so its text can be fetched by
// id. It may therefore overlap visible controls.
constexpr DWORD hiddenChild = WS_CHILD;
constexpr DWORD pushButton = child | BS_PUSHBUTTON | WS_TABSTOP;
// The default button is the one that Enter presses.
constexpr DWORD defaultButton = child | BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr DWORD groupBox = child | BS_GROUPBOX;
// WS_GROUP starts a new group for the arrow keys, which ends the group before it.
constexpr DWORD leftGroup = child | SS_LEFT | WS_GROUP;
constexpr DWORD centredGroup = child | SS_CENTER | WS_GROUP;
constexpr DWORD label = child | SS_LEFT;
constexpr DWORD checkBox = child | BS_AUTOCHECKBOX | WS_TABSTOP;
// The user can pick an entry but not type one. The height given for such a control includes the
// dropped-down list, hence 133 units for a field that looks one line high.
constexpr DWORD modeList = child | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;

// DS_SETFONT with DS_FIXEDSYS makes up the shell font style, under which "MS Shell Dlg" maps to
// the system's dialog font.
constexpr DWORD centredDialog =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT | DS_FIXEDSYS;
// Leaves out DS_CENTER, so the dialog manager does not centre these dialogs by itself.
constexpr DWORD displayDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr char font[] = "MS Shell Dlg";

// Shared by both display dialogs, whose text controls differ in size, so a longer text has to fit
// 227 by 27 units as well as 232 by 22.
constexpr char automaticNote[] =
    "Note: The Automatic display mode finds a mode that works well with your current screen saver "
    "settings and video adapter.";

// Positions are relative to the dialog's client area: OK begins at 183 and is 50 wide, so it ends
// at 233 within the width of 239. The ampersand letters V, D and S are the Alt shortcuts and have
// to stay distinct within the dialog. Sliders have no text of their own, so a static beside each
// names it.
const win32::DialogControl configControls[] = {
    {IDOK, WC_BUTTONA, "OK", defaultButton, 0, 183, 9, 50, 14},
    {IDCANCEL, WC_BUTTONA, "Cancel", pushButton, 0, 183, 33, 50, 14},
    {IDC_STATIC, WC_BUTTONA, "Display Settings", groupBox, 0, 7, 5, 168, 30},
    {IDC_STATIC, WC_STATICA, "Tidewander Screensaver ver 1.0", centredGroup, 0, 6, 131, 227, 19},
    {IDC_STATIC, WC_BUTTONA, "Screensaver Settings", groupBox, 0, 7, 73, 168, 53},
    {IDC_STATIC, WC_STATICA, "Screensaver speed:", leftGroup, 0, 14, 85, 66, 9},
    {visitOnlineButton, WC_BUTTONA, "&Visit Online", pushButton, 0, 183, 57, 50, 15},
    {displaySettingsButton, WC_BUTTONA, "&Display Settings...", pushButton, 0, 39, 15, 102, 14},
    {IDC_STATIC, WC_BUTTONA, "Sound Settings", groupBox, 0, 7, 39, 168, 30},
    {soundSettingsButton, WC_BUTTONA, "&Sound Settings...", pushButton, 0, 39, 49, 102, 14},
    {speedSlider, TRACKBAR_CLASSA, nullptr, child | TBS_HORZ | TBS_BOTH | TBS_NOTICKS | WS_TABSTOP, 0, 82, 85, 88, 11},
    {IDC_STATIC, WC_STATICA, "Wind strength:", leftGroup, 0, 14, 98, 66, 9},
    {windStrengthSlider, TRACKBAR_CLASSA, nullptr, child | TBS_HORZ | TBS_BOTH | TBS_NOTICKS | WS_TABSTOP, 0, 63, 98,
     108, 11},
    {IDC_STATIC, WC_STATICA, "Water quality:", leftGroup, 0, 14, 112, 66, 9},
    {waterQualitySlider, TRACKBAR_CLASSA, nullptr, child | TBS_HORZ | TBS_BOTH | TBS_NOTICKS | WS_TABSTOP, 0, 63, 112,
     108, 11},
};

// The label with the Alt+M shortcut must stay directly before the mode list, because a static
// passes its shortcut to the next control that can take focus. The hidden entry pattern takes
// three integers, width, height and depth, giving for example "1024 by 768, 32 bit color"; a
// changed text must keep their number and order.
const win32::DialogControl singleAdapterControls[] = {
    {IDC_STATIC, WC_BUTTONA, "Video Adapter", groupBox, 0, 7, 7, 241, 69},
    {IDC_STATIC, WC_STATICA, "Name:", label, 0, 13, 18, 33, 8},
    {adapterNameText, WC_STATICA, "", label, 0, 57, 18, 159, 8},
    {IDC_STATIC, WC_STATICA, "Rendering:", label, 0, 13, 31, 36, 8},
    {renderingText, WC_STATICA, "", label, 0, 57, 31, 130, 17},
    {renderingHelpButton, WC_BUTTONA, "&Help", pushButton, 0, 194, 33, 50, 14},
    {disableHardwareBox, WC_BUTTONA, "&Disable hardware 3D rendering", checkBox, 0, 14, 54, 215, 10},
    {displayModeGroup, WC_BUTTONA, "Display Mode", groupBox, 0, 7, 84, 241, 55},
    {displayModeLabel, WC_STATICA, "Display &mode for this video adapter:", label, 0, 13, 95, 126, 8},
    {displayModeList, WC_COMBOBOXA, "", modeList, 0, 144, 93, 100, 133},
    {automaticNoteText, WC_STATICA, automaticNote, label, 0, 13, 109, 227, 27},
    {automaticModeText, WC_STATICA, "Automatic", hiddenChild | SS_LEFT, 0, 184, 126, 32, 8},
    {modeEntryPattern, WC_STATICA, "%d by %d, %d bit color", hiddenChild | SS_LEFT, 0, 13, 152, 71, 8},
    {IDOK, WC_BUTTONA, "OK", defaultButton, 0, 143, 148, 50, 14},
    {IDCANCEL, WC_BUTTONA, "Cancel", pushButton, 0, 197, 148, 50, 14},
};

// Controls shared with the single-adapter dialog keep the same ids, so code that looks them up by
// id works with either. WS_GROUP on the first radio button and on the group box after the second
// bounds the pair, so choosing one clears the other. The tab control comes last, which puts it
// behind the controls lying on it; listed first, it could cover them. The general settings start
// at y 214, below the tab's lower edge at 208, and so apply to no single tab.
const win32::DialogControl multiMonitorControls[] = {
    {monitorTabPattern, WC_STATICA, "Monitor %d", hiddenChild | SS_LEFT, 0, 214, 8, 32, 8},
    {IDC_STATIC, WC_BUTTONA, "Video adapter", groupBox, 0, 13, 23, 244, 65},
    {IDC_STATIC, WC_STATICA, "Name:", label, 0, 19, 35, 40, 8},
    {adapterNameText, WC_STATICA, "", label, 0, 65, 35, 168, 8},
    {IDC_STATIC, WC_STATICA, "Rendering:", label, 0, 19, 48, 40, 8},
    {renderingText, WC_STATICA, "", label, 0, 65, 48, 132, 17},
    {renderingHelpButton, WC_BUTTONA, "&Help", pushButton, 0, 202, 49, 50, 14},
    {disableHardwareBox, WC_BUTTONA, "&Disable hardware 3D rendering on this monitor", checkBox, 0, 19, 71, 215, 10},
    {monitorUsageGroup, WC_BUTTONA, "Monitor usage", groupBox, 0, 13, 94, 244, 44},
    {showSaverRadio, WC_BUTTONA, "Display &screen saver on this monitor",
     child | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 19, 107, 200, 10},
    {leaveBlackRadio, WC_BUTTONA, "Display &nothing on this monitor", child | BS_AUTORADIOBUTTON, 0, 19, 120, 200, 10},
    {displayModeGroup, WC_BUTTONA, "Display mode", groupBox | WS_GROUP, 0, 13, 146, 244, 55},
    {displayModeLabel, WC_STATICA, "Display &mode for this video adapter:", label, 0, 19, 158, 126, 8},
    {displayModeList, WC_COMBOBOXA, "", modeList, 0, 152, 156, 100, 133},
    {automaticNoteText, WC_STATICA, automaticNote, label, 0, 19, 173, 232, 22},
    {automaticModeText, WC_STATICA, "Automatic", hiddenChild | SS_LEFT, 0, 193, 182, 32, 8},
    {modeEntryPattern, WC_STATICA, "%d by %d, %d bit color", hiddenChild | SS_LEFT, 0, 7, 265, 71, 8},
    {IDOK, WC_BUTTONA, "OK", defaultButton, 0, 159, 259, 50, 14},
    {IDCANCEL, WC_BUTTONA, "Cancel", pushButton, 0, 213, 259, 50, 14},
    {generalSettingsGroup, WC_BUTTONA, "General Monitor Settings", groupBox, 0, 7, 214, 256, 32},
    {reverseOrderBox, WC_BUTTONA, "Show &images in reverse order", checkBox, 0, 22, 227, 210, 10},
    {monitorTabs, WC_TABCONTROLA, "Tab1", child | WS_TABSTOP, 0, 7, 7, 256, 201},
};

// A vertical trackbar has its minimum at the top, so a volume that should rise upwards has to be
// inverted when set and read. CBS_SORT orders the list by text, so an entry's position need not
// match the order of adding.
const win32::DialogControl soundControls[] = {
    {IDOK, WC_BUTTONA, "OK", defaultButton, 0, 77, 9, 50, 14},
    {IDCANCEL, WC_BUTTONA, "Cancel", pushButton, 0, 77, 32, 50, 14},
    {soundVolumeSlider, TRACKBAR_CLASSA, nullptr, child | TBS_VERT | TBS_AUTOTICKS | TBS_BOTH | WS_TABSTOP, 0, 25, 12,
     29, 75},
    {soundBalanceSlider, TRACKBAR_CLASSA, nullptr, child | TBS_HORZ | TBS_NOTICKS | WS_TABSTOP, 0, 19, 86, 39, 11},
    {IDC_STATIC, WC_STATICA, "L", centredGroup, 0, 11, 86, 10, 10},
    {IDC_STATIC, WC_STATICA, "R", centredGroup, 0, 53, 86, 15, 10},
    {IDC_STATIC, WC_BUTTONA, "Volume", groupBox, 0, 9, 5, 58, 94},
    {soundSchemaList, WC_COMBOBOXA, nullptr, child | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 0, 77, 76,
     50, 16},
    {IDC_STATIC, WC_STATICA, "Sound schema:", leftGroup, 0, 77, 63, 52, 11},
};

// N is deduced from the array, so adding or removing a control needs no separate count. The
// template keeps a pointer to the array rather than a copy, so the array must live as long as the
// template. All dialogs get the same font at 8 points.
template <size_t N>
constexpr win32::DialogTemplate Template(DWORD style, short cx, short cy, const char* caption,
                                         const win32::DialogControl (&controls)[N])
{
    return win32::DialogTemplate{style, 0, 0, 0, cx, cy, caption, font, 8, controls, N};
}

// The size is in dialog units and has to hold the lowest control: the version text starts at 131
// and is 19 high, ending at 150 of 153.
const win32::DialogTemplate configTemplate =
    Template(centredDialog, 239, 153, "Tidewander Screensaver", configControls);
const win32::DialogTemplate singleAdapterTemplate =
    Template(displayDialog, 255, 170, "Display Settings", singleAdapterControls);
const win32::DialogTemplate multiMonitorTemplate =
    Template(displayDialog, 270, 281, "Display Settings", multiMonitorControls);
const win32::DialogTemplate soundTemplate = Template(centredDialog, 134, 107, "Sound Settings", soundControls);

// A new dialog needs an entry here as well as a template, since lookups by id see only this table.
const win32::DialogEntry entries[] = {
    {configDialogId, &configTemplate},
    {displayDialogSingleId, &singleAdapterTemplate},
    {displayDialogMultiId, &multiMonitorTemplate},
    {soundDialogId, &soundTemplate},
};

} // namespace

// The count is optional and a null pointer skips it. With the four entries above it is set to 4.
const win32::DialogEntry* DialogTemplates(size_t* count)
{
    if (count)
        *count = std::size(entries);
    return entries;
}

} // namespace media
