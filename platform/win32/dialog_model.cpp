// The dialog model: DialogBoxParamA and EndDialog over templates, controls
// built from the template's entries, and the user actions that both hosts
// share, each delivering the notifications a real control would send.
// Control messages (BM_, CB_, TBM_, TCM_) are in dialog_controls.cpp.
#include <strings.h>

#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/win32/module_resources.h"
#include "platform/win32/ui_internal.h"

namespace win32 {

namespace {
// Null stands for the GTK host.
DialogHost* installedHost = nullptr;
}

// The pointer is kept without ownership. DialogBoxParamA reads it once for each dialog without an
// owner dialog, so a change here leaves dialogs already open on their old host.
void SetDialogHost(DialogHost* host) { installedHost = host; }

DialogHost* GetDialogHost() { return installedHost ? installedHost : GtkDialogHost(); }

} // namespace win32

namespace win32::ui {
namespace {

// Class names compare without regard to case. The button type is a number in the low style bits,
// not a set of flags, so it is masked out and compared whole.
ControlKind kindOf(const char* className, DWORD style)
{
    if (!className)
        return ControlKind::Other;
    if (strcasecmp(className, WC_BUTTONA) == 0) {
        switch (style & BS_TYPEMASK) {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON: return ControlKind::PushButton;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE: return ControlKind::CheckBox;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return ControlKind::RadioButton;
        case BS_GROUPBOX: return ControlKind::GroupBox;
        default: return ControlKind::Other;
        }
    }
    if (strcasecmp(className, WC_STATICA) == 0)
        return ControlKind::Static;
    if (strcasecmp(className, WC_COMBOBOXA) == 0)
        return ControlKind::ComboBox;
    if (strcasecmp(className, TRACKBAR_CLASSA) == 0)
        return ControlKind::Trackbar;
    if (strcasecmp(className, WC_TABCONTROLA) == 0)
        return ControlKind::TabControl;
    return ControlKind::Other;
}

// Copies one template entry into a live control. The new handle is not registered here;
// DialogBoxParamA does that once the control is in the dialog's list.
std::unique_ptr<Control> buildControl(Dialog* d, const DialogControl& t)
{
    auto c = std::make_unique<Control>();
    c->handle = newObjectHandle();
    c->dialog = d;
    c->id = t.id;
    c->className = t.className ? t.className : "";
    c->text = t.text ? t.text : "";
    c->style = t.style;
    c->exStyle = t.exStyle;
    c->x = t.x;
    c->y = t.y;
    c->cx = t.cx;
    c->cy = t.cy;
    c->kind = kindOf(t.className, t.style);
    c->visible = (t.style & WS_VISIBLE) != 0;
    c->enabled = (t.style & WS_DISABLED) == 0;
    // These low bits mean a button type only for the button class, so both uses below test the
    // kind first.
    UINT type = t.style & BS_TYPEMASK;
    if (c->kind == ControlKind::CheckBox || c->kind == ControlKind::RadioButton)
        c->autoCheck = type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON;
    c->isDefault = c->kind == ControlKind::PushButton && type == BS_DEFPUSHBUTTON;
    return c;
}

// Sends WM_COMMAND as a control does: id in the low word, notification code in the high word, the
// control's handle in lParam.
LRESULT command(Control* c, WORD code)
{
    Dialog* d = c->dialog;
    return dialogMessage(d, WM_COMMAND, MAKEWPARAM(c->id, code), (LPARAM)c->handle);
}

// The gate for actions on a control. The ended test keeps further input from a procedure that has
// already called EndDialog.
bool actionable(Control* c) { return c && c->enabled && c->visible && !c->dialog->ended; }

// Auto radio buttons clear the others of their group.
void checkRadioInGroup(Control* c)
{
    // groupBounds works on positions, so the control's index is found first. The search has no end
    // test: c must belong to its dialog's list.
    auto& all = c->dialog->controls;
    size_t at = 0;
    while (all[at].get() != c)
        ++at;
    size_t first = 0, end = 0;
    groupBounds(c->dialog, at, &first, &end);
    // The end is exclusive. The other radio buttons are cleared before c is checked, and other
    // kinds of control inside the group are left alone.
    for (size_t i = first; i < end; ++i) {
        Control* o = all[i].get();
        if (o->kind == ControlKind::RadioButton && o != c && o->check != BST_UNCHECKED)
            setCheck(o, BST_UNCHECKED);
    }
    setCheck(c, BST_CHECKED);
}

} // namespace

// Drops each prefix mark and keeps the character after it, so "Save && E&xit" gives "Save & Exit".
// A lone mark at the very end is dropped.
std::string textWithoutPrefix(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            if (i + 1 == s.size())
                break;
            ++i;
        }
        out += s[i];
    }
    return out;
}

void notifyView(Control* c)
{
    if (c->view && c->dialog->host)
        c->dialog->host->ControlChanged(c->handle);
}

// The caption messages are answered from the model and never reach the procedure; everything else
// does.
LRESULT dialogMessage(Dialog* d, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT:
        d->caption = lParam ? (const char*)lParam : "";
        if (d->view)
            d->host->ControlChanged(d->handle);
        return TRUE;
    case WM_GETTEXT: return copyWindowText(d->caption, wParam, lParam);
    case WM_GETTEXTLENGTH: return (LRESULT)d->caption.size();
    default: break;
    }
    INT_PTR r = d->proc(d->handle, message, wParam, lParam);
    // An unhandled WM_CLOSE turns into the cancel command, so the procedure still decides whether
    // to end. The return value stays 0 even if it does.
    if (!r && message == WM_CLOSE)
        userCancel(d);
    return r;
}

// The check state changes before BN_CLICKED goes out, so the procedure reads the new state.
// Without an auto style the state is left for the procedure to set.
bool userClick(Control* c)
{
    if (!actionable(c))
        return false;
    switch (c->kind) {
    case ControlKind::PushButton: break;
    case ControlKind::CheckBox:
        if (c->autoCheck) {
            bool three = (c->style & BS_TYPEMASK) == BS_AUTO3STATE;
            // A three-state box goes unchecked, checked, indeterminate, unchecked; a two-state box
            // goes from checked straight back to unchecked.
            c->check = c->check == BST_UNCHECKED            ? BST_CHECKED
                       : (c->check == BST_CHECKED && three) ? BST_INDETERMINATE
                                                            : BST_UNCHECKED;
            notifyView(c);
        }
        break;
    case ControlKind::RadioButton:
        if (c->autoCheck)
            checkRadioInGroup(c);
        break;
    default: return false; // statics, group boxes and the rest send nothing on a click
    }
    command(c, BN_CLICKED);
    return true;
}

bool userSetTrackbarPos(Control* c, int pos, bool dragging)
{
    if (!actionable(c) || c->kind != ControlKind::Trackbar)
        return false;
    // std::clamp needs its low bound not above the high one. With rangeMin 10 and rangeMax 0 the
    // upper bound becomes 10, so the position is 10.
    pos = std::clamp(pos, c->rangeMin, std::max(c->rangeMin, c->rangeMax));
    if (pos != c->pos) {
        c->pos = pos;
        notifyView(c);
    }
    UINT message = (c->style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    Dialog* d = c->dialog;
    // Sent even when the position is unchanged. The high word holds 16 bits, so 70000 arrives as
    // 4464 while c->pos keeps the whole number.
    dialogMessage(d, message, MAKEWPARAM(dragging ? TB_THUMBTRACK : TB_THUMBPOSITION, pos), (LPARAM)c->handle);
    // The procedure may have ended the dialog in the message before. During a drag TB_ENDTRACK
    // waits for the closing call with dragging false.
    if (!dragging && !d->ended)
        dialogMessage(d, message, MAKEWPARAM(TB_ENDTRACK, 0), (LPARAM)c->handle);
    return true;
}

bool userTrackbarKey(Control* c, UINT code)
{
    if (!actionable(c) || c->kind != ControlKind::Trackbar)
        return false;
    const int top = c->rangeMin, bottom = std::max(c->rangeMin, c->rangeMax);
    // Wider than int, so that adding a page to a position near the int limit cannot overflow
    // before the clamp.
    long long pos = c->pos;
    switch (code) {
    case TB_LINEUP: pos -= c->lineSize; break;
    case TB_LINEDOWN: pos += c->lineSize; break;
    case TB_PAGEUP: pos -= c->pageSize; break;
    case TB_PAGEDOWN: pos += c->pageSize; break;
    case TB_TOP: pos = top; break;
    case TB_BOTTOM: pos = bottom; break;
    // An unknown code leaves before the position changes or a message goes out.
    default: return false;
    }
    pos = std::clamp(pos, (long long)top, (long long)bottom);
    if (pos != c->pos) {
        c->pos = (int)pos;
        notifyView(c);
    }
    UINT message = (c->style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    Dialog* d = c->dialog;
    // Unlike the thumb codes, these carry no position, so the high word is 0.
    dialogMessage(d, message, MAKEWPARAM(code, 0), (LPARAM)c->handle);
    if (!d->ended)
        dialogMessage(d, message, MAKEWPARAM(TB_ENDTRACK, 0), (LPARAM)c->handle);
    return true;
}

bool userChooseComboItem(Control* c, int index)
{
    if (!actionable(c) || c->kind != ControlKind::ComboBox || index < 0 || index >= (int)c->items.size())
        return false;
    // Choosing the current item again is no change: only CBN_SELENDOK follows. For a new item
    // curSel is set first, so the procedure sees the new choice.
    if (index != c->curSel) {
        c->curSel = index;
        notifyView(c);
        command(c, CBN_SELCHANGE);
    }
    if (!c->dialog->ended)
        command(c, CBN_SELENDOK);
    return true;
}

// Selecting the current tab is refused and sends nothing.
bool userSelectTab(Control* c, int index)
{
    if (!actionable(c) || c->kind != ControlKind::TabControl || index < 0 || index >= (int)c->items.size() ||
        index == c->curSel)
        return false;
    // Sent while curSel still names the old tab, so the procedure can store that page's values.
    // The header lives on the stack, so its pointer holds only during the call.
    NMHDR changing{c->handle, (UINT_PTR)c->id, TCN_SELCHANGING};
    dialogMessage(c->dialog, WM_NOTIFY, (WPARAM)c->id, (LPARAM)&changing);
    c->curSel = index;
    notifyView(c);
    NMHDR change{c->handle, (UINT_PTR)c->id, TCN_SELCHANGE};
    dialogMessage(c->dialog, WM_NOTIFY, (WPARAM)c->id, (LPARAM)&change);
    return true;
}

// Only asks: the dialog ends if the procedure calls EndDialog. The command goes out even when the
// template has no IDCANCEL control, with a null lParam.
void userCancel(Dialog* d)
{
    if (d->ended)
        return;
    HWND cancel = GetDlgItem(d->handle, IDCANCEL);
    dialogMessage(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)cancel);
}

void userEnter(Dialog* d)
{
    if (d->ended)
        return;
    for (auto& c : d->controls) {
        if (c->isDefault) {
            // The first default button decides. If it is disabled or hidden the click is refused
            // and there is no fall back to IDOK.
            userClick(c.get());
            return;
        }
    }
    dialogMessage(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(d->handle, IDOK));
}

} // namespace win32::ui

using namespace win32::ui;

void InitCommonControls()
{
    // The common control classes are part of the dialog model and always present.
}

// Only the structure size is checked; which classes are asked for makes no difference.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init)
{
    return init && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

// Runs a modal dialog from start to end: builds the model, sends WM_INITDIALOG, lets the host run
// it, sends WM_DESTROY and takes the handles back. It returns the EndDialog result, or -1 on
// failure.
INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC dialogProc, LPARAM initParam)
{
    if (!dialogProc || !IS_INTRESOURCE(templateName))
        return -1;
    // The pointer is really a number, tested above, with the template id in its low 16 bits.
    WORD id = (WORD)(ULONG_PTR)templateName;
    const win32::DialogTemplate* t = win32::FindDialogTemplate(id);
    if (!t)
        return -1;
    auto d = std::make_unique<Dialog>();
    d->handle = newObjectHandle();
    d->templateId = id;
    d->tmpl = t;
    d->proc = dialogProc;
    d->owner = owner;
    d->caption = t->caption ? t->caption : "";
    // The owner may be a dialog or a control in one. Either way the nested dialog takes its
    // owner's host, even if another has been installed since.
    Dialog* ownerDialog = findDialog(owner);
    if (!ownerDialog)
        if (Control* c = findControl(owner))
            ownerDialog = c->dialog;
    d->host = ownerDialog ? ownerDialog->host : win32::GetDialogHost();
    assert(d->host && "no dialog host: install one with win32::SetDialogHost");
    // The handle table gets raw pointers, while d owns the dialog and its controls. Registering
    // them before WM_INITDIALOG lets the procedure find its controls there.
    insertHandle(d->handle, Kind::Dialog, d.get());
    for (size_t i = 0; i < t->controlCount; ++i) {
        d->controls.push_back(buildControl(d.get(), t->controls[i]));
        insertHandle(d->controls.back()->handle, Kind::Control, d->controls.back().get());
    }
    Control* focus = nullptr;
    for (auto& c : d->controls)
        if ((c->style & WS_TABSTOP) && c->visible && c->enabled) {
            focus = c.get();
            break;
        }
    pushOpenDialog(d.get());
    // TRUE asks for the focus on the first tab stop; FALSE means the procedure placed it.
    if (dialogProc(d->handle, WM_INITDIALOG, (WPARAM)(focus ? focus->handle : nullptr), initParam) && !d->focus)
        d->focus = focus;
    INT_PTR result;
    // A procedure may call EndDialog during WM_INITDIALOG; the host is then never run and the
    // result stands. If Run fails, -1 replaces any stored result.
    if (!d->ended && !d->host->Run(d->handle))
        result = -1;
    else
        result = d->result;
    // Sent while the handles still resolve, so the procedure can read its controls one last time.
    dialogProc(d->handle, WM_DESTROY, 0, 0);
    popOpenDialog(d.get());
    // The handles must go before d is destroyed on return, or the table would point at freed
    // controls.
    for (auto& c : d->controls)
        eraseHandle(c->handle);
    eraseHandle(d->handle);
    return result;
}

// Only marks the dialog and stores the result; DialogBoxParamA does the teardown after the host
// returns. A second call before then replaces the result.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    Dialog* d = findDialog(dialog);
    if (!d)
        return FALSE;
    d->ended = true;
    d->result = result;
    return TRUE;
}

// With duplicate ids the first control in template order wins.
HWND GetDlgItem(HWND dialog, int id)
{
    Dialog* d = findDialog(dialog);
    if (!d)
        return nullptr;
    for (auto& c : d->controls)
        if (c->id == id)
            return c->handle;
    return nullptr;
}

int GetDlgCtrlID(HWND control)
{
    Control* c = findControl(control);
    return c ? c->id : 0;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessageA(c, message, wParam, lParam) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND c = GetDlgItem(dialog, id);
    return c ? SetWindowTextA(c, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount)
{
    HWND c = GetDlgItem(dialog, id);
    if (!c) {
        // A missing control yields an empty string, so the caller does not read old buffer
        // contents.
        if (text && maxCount > 0)
            text[0] = 0;
        return 0;
    }
    return (UINT)GetWindowTextA(c, text, maxCount);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND c = GetDlgItem(dialog, id);
    if (!c)
        return FALSE;
    SendMessageA(c, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND c = GetDlgItem(dialog, id);
    return c ? (UINT)SendMessageA(c, BM_GETCHECK, 0, 0) : 0;
}

// Goes by id number, not by WS_GROUP. A checkId outside firstId to lastId clears the whole range.
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId)
{
    Dialog* d = findDialog(dialog);
    if (!d)
        return FALSE;
    for (auto& c : d->controls)
        if (c->id >= firstId && c->id <= lastId)
            SendMessageA(c->handle, BM_SETCHECK, c->id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}
