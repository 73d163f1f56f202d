// The display settings dialog's procedure and page filling. One procedure
// serves both templates: a control that the template lacks is absent and
// every call on it does nothing. The undo copies live only while it is open.
#include "display/display_settings_dialog.h"

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <new>

#include "media/dialog_templates.h"
#include "platform/win32/module_resources.h"
#include "shell/saver_app.h"

namespace {

// Runs a modal dialog that changes the live AdapterRecords as the controls are used, not when OK
// is pressed. InitDialog first copies the records and allScreensSame; Cancel copies them back and
// OK merely drops the copies. A change of tab or of the hardware switch goes through ShowPage,
// which refills the page from the record that SelectedMonitor finds. The application is reached
// through saverAppForWindowProc, and the entry points do nothing while that is null. The undo
// state is shared by the whole process, so one dialog can be open at a time.
constexpr int patternSize = 100;
constexpr int renderingSize = 200;
constexpr int helpSize = 500;

// Indexed like the application's adapters. A null entry means no copy was made, and Cancel skips
// it.
std::unique_ptr<AdapterRecord> undoCopies[maxAdapters];
DWORD savedAllScreensSame = 0;

// The dialog's patterns use only %d; anything else is copied as it stands,
// so no template text can make the formatting read past its numbers.
void FormatNumbers(char* out, size_t size, const char* pattern, std::initializer_list<long> numbers)
{
    size_t at = 0;
    auto next = numbers.begin();
    auto put = [&](char ch) {
        // One byte is held back for the terminator, so text that is too long is cut short.
        if (at + 1 < size)
            out[at++] = ch;
    };
    for (const char* p = pattern; *p; ++p) {
        // Once the numbers are used up, a further %d is copied as text. The pattern "%d%%" with
        // the number 50 gives "50%".
        if (p[0] == '%' && p[1] == 'd' && next != numbers.end()) {
            char digits[24];
            std::snprintf(digits, sizeof digits, "%ld", *next++);
            for (const char* d = digits; *d; ++d)
                put(*d);
            // Steps over the second character of the pair; the loop steps over the first.
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            put('%');
            ++p;
        } else {
            put(*p);
        }
    }
    if (size > 0)
        out[at] = 0;
}

void EnableItem(HWND dialog, int id, bool enable)
{
    if (HWND item = GetDlgItem(dialog, id))
        EnableWindow(item, enable ? TRUE : FALSE);
}

// A control missing from the template reads as not ticked.
bool Ticked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// The monitor being edited and its adapter; either may be absent.
struct Selection {
    MonitorRecord* monitor = nullptr;
    AdapterRecord* adapter = nullptr;
};

// The tab's position is the monitor's index. An application kept to one screen takes the best
// adapter's monitor instead, and without tabs or a best adapter monitor 0 is used. tabQuery is the
// tab control message that asks for the position: ShowPage and Command pass different ones.
Selection SelectedMonitor(CSaverApp& app, HWND dialog, UINT tabQuery)
{
    LRESULT index = 0;
    if (app.singleScreenOnly) {
        int32_t best = -1;
        if (app.FindBestAdapter(&best) && best >= 0 && (DWORD)best < app.adapterCount && app.adapters[best])
            index = app.adapters[best]->monitorIndex;
    } else if (HWND tabs = GetDlgItem(dialog, monitorTabs)) {
        index = SendMessageA(tabs, tabQuery, 0, 0);
    }
    Selection s;
    // Catches the -1 of an adapter without a monitor and of a tab control without a current tab.
    if (index < 0 || (DWORD)index >= app.monitorCount)
        return s;
    s.monitor = &app.monitors[index];
    int32_t a = s.monitor->adapterIndex;
    if (a >= 0 && (DWORD)a < app.adapterCount)
        s.adapter = app.adapters[a];
    return s;
}

// The adapter's current device type; none when it has no device record.
const DeviceRecord* CurrentDevice(const AdapterRecord& a)
{
    // The value notChosen (0xFFFF) is never below deviceCount, so a device type not yet chosen
    // gives null as well.
    return a.currentDevice < a.deviceCount && a.currentDevice < (DWORD)maxDeviceTypes ? &a.devices[a.currentDevice]
                                                                                      : nullptr;
}

bool CanHardware(const AdapterRecord& a) { return a.hasHardwareDevice && !a.disableHardware && a.hardwareUsable; }

// Tells apart a device type that is present from one that is usable. A card with hardware but no
// usable hardware mode, whose software device works, gives helpTextHardwareLacksSoftwareUsed. Once
// the user has disabled hardware, its usability no longer matters and only the software side is
// examined.
UINT HelpTextId(const Selection& s)
{
    const AdapterRecord* a = s.adapter;
    if (!s.monitor || !s.monitor->monitor || !a)
        return helpTextNoHardwareNoSoftware;
    if (a->hasHardwareDevice) {
        if (!a->disableHardware) {
            if (a->hardwareUsable)
                return helpTextHardware;
            if (!a->hasSoftwareDevice)
                return helpTextHardwareLacksNoSoftware;
            return a->softwareUsable ? helpTextHardwareLacksSoftwareUsed : helpTextHardwareLacksSoftwareLacks;
        }
        if (!a->hasSoftwareDevice)
            return helpTextDisabledNoSoftware;
        return a->softwareUsable ? helpTextDisabledSoftwareUsed : helpTextDisabledSoftwareLacks;
    }
    if (!a->hasSoftwareDevice)
        return helpTextNoHardwareNoSoftware;
    return a->softwareUsable ? helpTextNoHardwareSoftwareUsed : helpTextNoHardwareSoftwareLacks;
}

void EnableModeControls(HWND dialog, bool enable)
{
    for (int id : {displayModeList, displayModeLabel, displayModeGroup, automaticNoteText})
        EnableItem(dialog, id, enable);
}

// The caller empties the list first. Each row carries its mode index as item data, and the
// automatic row carries -1, so Command can get from a row back to device->modes.
void FillModeList(HWND dialog, const AdapterRecord& a)
{
    char automatic[patternSize] = "";
    char pattern[patternSize] = "";
    GetDlgItemTextA(dialog, automaticModeText, automatic, patternSize);
    GetDlgItemTextA(dialog, modeEntryPattern, pattern, patternSize);
    LRESULT first = SendDlgItemMessageA(dialog, displayModeList, CB_ADDSTRING, 0, (LPARAM)automatic);
    SendDlgItemMessageA(dialog, displayModeList, CB_SETITEMDATA, first, -1);
    LRESULT chosen = 0;
    if (const DeviceRecord* device = CurrentDevice(a)) {
        for (DWORD k = 0; k < device->modeCount && k < (DWORD)maxModesPerDevice; ++k) {
            const ModeRecord& m = device->modes[k];
            // Just two depths are shown: 24-bit D3DFMT_R8G8B8 is labelled 32 as well, and every
            // other format 16.
            bool deep = m.format == D3DFMT_R8G8B8 || m.format == D3DFMT_A8R8G8B8 || m.format == D3DFMT_X8R8G8B8;
            char entry[patternSize];
            FormatNumbers(entry, sizeof entry, pattern, {(long)m.width, (long)m.height, deep ? 32L : 16L});
            LRESULT at = SendDlgItemMessageA(dialog, displayModeList, CB_ADDSTRING, 0, (LPARAM)entry);
            SendDlgItemMessageA(dialog, displayModeList, CB_SETITEMDATA, at, (LPARAM)k);
            // The first match is kept, since chosen leaves 0 then. A preferred mode that this
            // device doesn't list shows as automatic, but the record keeps it: CB_SETCURSEL sends
            // no CBN_SELCHANGE.
            if (chosen == 0 && m.width == a.preferredMode.width && m.height == a.preferredMode.height &&
                (DWORD)m.format == a.preferredMode.format)
                chosen = at;
        }
    }
    SendDlgItemMessageA(dialog, displayModeList, CB_SETCURSEL, chosen, 0);
}

void ShowPage(CSaverApp& app, HWND dialog)
{
    Selection s = SelectedMonitor(app, dialog, TCM_GETCURFOCUS);
    const AdapterRecord* a = s.adapter;
    SetDlgItemTextA(dialog, adapterNameText, s.monitor ? s.monitor->name : "");

    UINT rendering = renderingTextNone;
    if (a && CanHardware(*a))
        rendering = renderingTextHardware;
    else if (a && a->hasSoftwareDevice && a->softwareUsable)
        rendering = renderingTextSoftware;
    char text[renderingSize] = "";
    LoadStringA(app.instance, rendering, text, renderingSize);
    SetDlgItemTextA(dialog, renderingText, text);

    // Leaves disableHardware out on purpose of the test: with CanHardware here, ticking the box
    // would grey it out and the user couldn't untick it.
    bool hardwareSwitch = a && a->hasHardwareDevice && a->hardwareUsable;
    EnableItem(dialog, disableHardwareBox, hardwareSwitch);
    CheckDlgButton(dialog, disableHardwareBox, hardwareSwitch && a->disableHardware ? BST_CHECKED : BST_UNCHECKED);

    bool canDraw = a && ((a->hardwareUsable && !a->disableHardware) || a->softwareUsable);
    // An adapter that can't draw shows as black with the radios greyed, while its stored
    // leaveBlack stays unchanged.
    CheckRadioButton(dialog, showSaverRadio, leaveBlackRadio,
                     canDraw && !a->leaveBlack ? showSaverRadio : leaveBlackRadio);
    for (int id : {showSaverRadio, leaveBlackRadio, monitorUsageGroup})
        EnableItem(dialog, id, canDraw);

    // Reads the radio button just set above, so it has to come after CheckRadioButton.
    EnableModeControls(dialog, !Ticked(dialog, leaveBlackRadio));

    // Emptied even without an adapter, or the previous monitor's modes would remain on show.
    SendDlgItemMessageA(dialog, displayModeList, CB_RESETCONTENT, 0, 0);
    if (a)
        FillModeList(dialog, *a);
}

void InitDialog(CSaverApp& app, HWND dialog)
{
    char pattern[patternSize] = "";
    GetDlgItemTextA(dialog, monitorTabPattern, pattern, patternSize);
    if (HWND tabs = GetDlgItem(dialog, monitorTabs)) {
        for (DWORD i = 0; i < app.monitorCount; ++i) {
            char label[patternSize];
            // Labels count from 1 while tab positions count from 0: monitor 0 gets the number 1.
            FormatNumbers(label, sizeof label, pattern, {(long)i + 1});
            TCITEMA item = {};
            item.mask = TCIF_TEXT | TCIF_IMAGE;
            item.pszText = label;
            item.iImage = -1;
            SendMessageA(tabs, TCM_INSERTITEMA, i, (LPARAM)&item);
        }
    }
    // The copies must be taken before the user can change a record. Resetting first frees whatever
    // an earlier run left, so a failed allocation can't leave an old copy for Cancel to restore.
    for (DWORD i = 0; i < app.adapterCount && i < (DWORD)maxAdapters; ++i) {
        undoCopies[i].reset();
        if (app.adapters[i])
            undoCopies[i].reset(new (std::nothrow) AdapterRecord(*app.adapters[i]));
    }
    savedAllScreensSame = app.allScreensSame;
    ShowPage(app, dialog);
    CheckDlgButton(dialog, reverseOrderBox, app.allScreensSame ? BST_CHECKED : BST_UNCHECKED);
}

void DropUndoCopies()
{
    for (auto& copy : undoCopies)
        copy.reset();
}

void Command(CSaverApp& app, HWND dialog, WORD id, WORD code)
{
    switch (id) {
    case IDOK:
        DropUndoCopies();
        EndDialog(dialog, IDOK);
        return;
    case IDCANCEL:
        // Puts back the whole record, not just the fields this dialog edits.
        for (DWORD i = 0; i < app.adapterCount && i < (DWORD)maxAdapters; ++i)
            if (undoCopies[i] && app.adapters[i])
                *app.adapters[i] = *undoCopies[i];
        DropUndoCopies();
        app.allScreensSame = savedAllScreensSame;
        EndDialog(dialog, IDCANCEL);
        return;
    // Handled before a monitor is looked up, because the setting belongs to the application and
    // needs no adapter.
    case reverseOrderBox: app.allScreensSame = Ticked(dialog, reverseOrderBox) ? 1 : 0; return;
    default: break;
    }

    Selection s = SelectedMonitor(app, dialog, TCM_GETCURSEL);
    // Comes before the adapter check: HelpTextId has an answer for a monitor without an adapter
    // too.
    if (id == renderingHelpButton) {
        char text[helpSize] = "";
        LoadStringA(app.instance, HelpTextId(s), text, helpSize);
        MessageBoxA(dialog, text, s.monitor ? s.monitor->name : "", MB_OK | MB_ICONINFORMATION);
        return;
    }
    AdapterRecord* a = s.adapter;
    if (!a)
        return;
    switch (id) {
    case disableHardwareBox:
        a->disableHardware = Ticked(dialog, disableHardwareBox) ? TRUE : FALSE;
        // The switch affects the rendering text and whether the adapter can draw at all, so the
        // whole page is refilled.
        ShowPage(app, dialog);
        break;
    case showSaverRadio:
    case leaveBlackRadio:
        // Both radio buttons end here, and the state of one is enough to tell which is chosen.
        a->leaveBlack = Ticked(dialog, leaveBlackRadio) ? TRUE : FALSE;
        EnableModeControls(dialog, !a->leaveBlack);
        break;
    case displayModeList: {
        if (code != CBN_SELCHANGE)
            break;
        LRESULT sel = SendDlgItemMessageA(dialog, displayModeList, CB_GETCURSEL, 0, 0);
        // Row 0 is the automatic entry. It is stored as three zeros, the form PlausibleMode
        // accepts as automatic when settings are read.
        if (sel == 0) {
            a->preferredMode = PreferredMode{0, 0, 0};
            break;
        }
        LRESULT k = SendDlgItemMessageA(dialog, displayModeList, CB_GETITEMDATA, (WPARAM)sel, 0);
        const DeviceRecord* device = CurrentDevice(*a);
        // CB_ERR is negative, so a missing selection or missing item data stops here, before k is
        // used as an index.
        if (sel < 0 || !device || k < 0 || (DWORD)k >= device->modeCount)
            break;
        const ModeRecord& m = device->modes[k];
        // Size and format are stored instead of the index, so FillModeList can find the mode again
        // in another device's list.
        a->preferredMode = PreferredMode{m.width, m.height, (DWORD)m.format};
        break;
    }
    default: break;
    }
}

} // namespace

void ShowMonitorPage(HWND dialog)
{
    if (CSaverApp* app = saverAppForWindowProc)
        ShowPage(*app, dialog);
}

INT_PTR DisplaySettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    CSaverApp* app = saverAppForWindowProc;
    if (!app)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG: InitDialog(*app, dialog); return TRUE;
    case WM_NOTIFY: {
        auto* header = (const NMHDR*)lParam;
        // Other notifications are answered with TRUE but change nothing.
        if (header && header->code == TCN_SELCHANGE)
            ShowPage(*app, dialog);
        return TRUE;
    }
    case WM_COMMAND: Command(*app, dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    default: return FALSE;
    }
}

void OpenDisplaySettingsDialog(HWND owner)
{
    CSaverApp* app = saverAppForWindowProc;
    if (!app)
        return;
    WORD id = app->adapterCount > 1 && !app->singleScreenOnly ? displayDialogMultiId : displayDialogSingleId;
    // Returns only after Command has called EndDialog, by which time the undo copies are gone.
    DialogBoxParamA(app->instance, MAKEINTRESOURCEA(id), owner, DisplaySettingsDialogProc, 0);
}
