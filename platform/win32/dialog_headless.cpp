// The headless host: the model is the whole dialog; user actions go straight
// to the shared user-action calls.
#include "platform/win32/dialog_headless.h"

#include "platform/win32/ui_internal.h"

namespace win32 {

using namespace ui;

// The handle is looked up on each call and no pointer is kept, so after DialogBoxParamA has erased
// it this gives 0.
WORD HeadlessDialog::TemplateId() const
{
    Dialog* d = findDialog(dialog_);
    return d ? d->templateId : 0;
}

// A handle that no longer resolves counts as ended too, so a script may keep asking after the
// dialog is gone.
bool HeadlessDialog::Ended() const
{
    Dialog* d = findDialog(dialog_);
    return !d || d->ended;
}

bool HeadlessDialog::Click(int id) { return userClick(findControl(GetDlgItem(dialog_, id))); }

bool HeadlessDialog::MoveTrackbar(int id, int pos)
{
    // The false means a finished move: the procedure gets TB_THUMBPOSITION and then TB_ENDTRACK.
    return userSetTrackbarPos(findControl(GetDlgItem(dialog_, id)), pos, false);
}

bool HeadlessDialog::ChooseComboItem(int id, int index)
{
    return userChooseComboItem(findControl(GetDlgItem(dialog_, id)), index);
}

bool HeadlessDialog::SelectTab(int id, int index) { return userSelectTab(findControl(GetDlgItem(dialog_, id)), index); }

void HeadlessDialog::PressEscape()
{
    if (Dialog* d = findDialog(dialog_))
        userCancel(d);
}

void HeadlessDialog::PressEnter()
{
    if (Dialog* d = findDialog(dialog_))
        userEnter(d);
}

bool HeadlessDialog::PressTab(bool shift)
{
    Dialog* d = findDialog(dialog_);
    return d && userTab(d, shift);
}

bool HeadlessDialog::PressKey(UINT virtualKey)
{
    Dialog* d = findDialog(dialog_);
    return d && userKey(d, virtualKey);
}

bool HeadlessDialogHost::Run(HWND dialog)
{
    Dialog* d = findDialog(dialog);
    if (!d)
        return false;
    // Recorded before the script runs, so an owner's template comes ahead of those of dialogs
    // nested in it.
    shownTemplates.push_back(d->templateId);
    HeadlessDialog view(dialog);
    if (script)
        script(view);
    // If the procedure ignores IDCANCEL the dialog stays open, Run returns false and
    // DialogBoxParamA answers -1.
    if (!d->ended)
        userCancel(d);
    return d->ended;
}

int HeadlessDialogHost::MessageBox(HWND dialog, const char* text, const char* caption, UINT type)
{
    messageBoxes.push_back(RecordedMessageBox{dialog, text, caption, type});
    return messageBoxAnswer;
}

} // namespace win32
