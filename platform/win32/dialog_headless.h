// The headless dialog host: runs dialog procedures without any display. A
// test installs it, gives it a script per shown dialog, and acts as the user
// (click, move a trackbar, choose a combo item, switch a tab, move the focus
// with the keyboard); message boxes owned by its dialogs are recorded and
// answered.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/dialog_host.h"

namespace win32 {

class HeadlessDialog {
public:
    explicit HeadlessDialog(HWND dialog) : dialog_(dialog) {}
    HWND Handle() const { return dialog_; }
    WORD TemplateId() const;
    bool Ended() const;
    // Each returns false when the control is missing, hidden, disabled or
    // cannot take the action; the dialog procedure then hears nothing.
    bool Click(int id);
    bool MoveTrackbar(int id, int pos);
    bool ChooseComboItem(int id, int index);
    bool SelectTab(int id, int index);
    void PressEscape();
    void PressEnter();
    // Tab and Shift+Tab move the focus that GetFocus reports; the arrows
    // move it in its group, or a focused trackbar with VK_PRIOR, VK_NEXT,
    // VK_HOME and VK_END too. False when the key goes unused.
    bool PressTab(bool shift = false);
    bool PressKey(UINT virtualKey);

private:
    HWND dialog_;
};

struct RecordedMessageBox {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

class HeadlessDialogHost : public DialogHost {
public:
    using Script = std::function<void(HeadlessDialog&)>;
    // Called for every dialog shown, nested ones included. A dialog that the
    // script leaves open is cancelled as the Escape key would.
    Script script;
    int messageBoxAnswer = IDOK;
    std::vector<RecordedMessageBox> messageBoxes;
    std::vector<WORD> shownTemplates;

    bool Run(HWND dialog) override;
    void ControlChanged(HWND) override {}
    int MessageBox(HWND dialog, const char* text, const char* caption, UINT type) override;
};

} // namespace win32
