// The dialog model driven through the headless host: notifications of each
// user action, control messages, nested dialogs and owned message boxes; and
// the GTK host under Xvfb, driven with xdotool: keys, tab clicks, focus and
// placement on the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "platform/win32/dialog.h"
#include "platform/win32/dialog_headless.h"
#include "platform/win32/module_resources.h"

namespace {

using win32::DialogControl;
using win32::DialogTemplate;
using win32::HeadlessDialog;
using win32::HeadlessDialogHost;

// Control 140 is the one row that leaves out WS_VISIBLE by not using this constant, so it starts
// hidden. Several tests rely on that to show that a hidden static keeps its text and takes no
// click.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Row order is behaviour here: it sets the Tab order and the extent of each arrow-key group, so
// moving a row breaks the expected focus lists. A group runs from one WS_GROUP row to the next.
// OK, Cancel and 100 share the first group, 101 and 102 the second, and 103 opens another.
const DialogControl kMainControls[] = {
    {IDOK, WC_BUTTONA, "OK", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 150, 7, 50, 14},
    {IDCANCEL, WC_BUTTONA, "Cancel", kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 150, 24, 50, 14},
    {100, WC_BUTTONA, "&Check me", kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 7, 7, 100, 10},
    {101, WC_BUTTONA, "&One", kChild | BS_AUTORADIOBUTTON | WS_GROUP, 0, 7, 20, 60, 10},
    {102, WC_BUTTONA, "&Two", kChild | BS_AUTORADIOBUTTON, 0, 7, 32, 60, 10},
    {103, WC_BUTTONA, "&Three", kChild | BS_AUTORADIOBUTTON | WS_GROUP, 0, 70, 32, 60, 10},
    {110, TRACKBAR_CLASSA, nullptr, kChild | TBS_HORZ | TBS_AUTOTICKS | WS_TABSTOP, 0, 7, 46, 100, 14},
    {111, TRACKBAR_CLASSA, nullptr, kChild | TBS_VERT | TBS_AUTOTICKS | TBS_BOTH, 0, 115, 46, 20, 50},
    {120, WC_COMBOBOXA, nullptr, kChild | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 0, 7, 64, 100, 80},
    {IDC_STATIC, WC_BUTTONA, "Group", kChild | BS_GROUPBOX, 0, 4, 80, 140, 40},
    {IDC_STATIC, WC_STATICA, "A centred note that wraps over two lines of the dialog, as long as they hold.",
     kChild | SS_CENTER, 0, 10, 92, 130, 20},
    {140, WC_STATICA, "%d by %d", WS_CHILD | SS_LEFT, 0, 7, 130, 60, 8},
    {150, WC_BUTTONA, "&Sub...", kChild | BS_PUSHBUTTON | WS_TABSTOP, 0, 150, 41, 50, 14},
    {160, WC_BUTTONA, "Off", kChild | BS_PUSHBUTTON | WS_DISABLED, 0, 150, 58, 50, 14},
    {130, WC_TABCONTROLA, "Tab1", kChild, 0, 2, 124, 204, 30},
};
// The title is how the GTK tests find the window, and the 210 by 160 size is repeated as a ratio
// in GtkHostShowsTheTemplateAndTakesKeys. Change either here and the tests must follow.
const DialogTemplate kMain{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                           0,
                           10,
                           10,
                           210,
                           160,
                           "Model test",
                           "MS Shell Dlg",
                           8,
                           kMainControls,
                           std::size(kMainControls)};

// Shared by the nested dialog and the three badly placed templates below. Neither row has
// WS_TABSTOP, unlike the buttons of the main template.
const DialogControl kSubControls[] = {
    {IDOK, WC_BUTTONA, "OK", kChild | BS_DEFPUSHBUTTON, 0, 7, 7, 50, 14},
    {200, WC_BUTTONA, "&Help", kChild | BS_PUSHBUTTON, 0, 7, 24, 50, 14},
};
const DialogTemplate kSub{WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER,
                          0,
                          0,
                          0,
                          70,
                          45,
                          "Sub",
                          "MS Shell Dlg",
                          8,
                          kSubControls,
                          std::size(kSubControls)};

// Templates that do not fit the screen where they ask to be.
const DialogTemplate kFarOff{WS_POPUP | WS_CAPTION | DS_MODALFRAME,
                             0,
                             3000,
                             3000,
                             70,
                             45,
                             "Far off",
                             "MS Shell Dlg",
                             8,
                             kSubControls,
                             std::size(kSubControls)};
// The offsets exceed the size, so the asked-for place lies wholly beyond the top-left corner: -400
// + 70 = -330 across and -300 + 45 = -255 down.
const DialogTemplate kAboveLeft{WS_POPUP | WS_CAPTION | DS_MODALFRAME,
                                0,
                                -400,
                                -300,
                                70,
                                45,
                                "Above left",
                                "MS Shell Dlg",
                                8,
                                kSubControls,
                                std::size(kSubControls)};
// Asks for 100, 100 rather than the origin, so finding it at the work area's corner proves that it
// was moved.
const DialogTemplate kHuge{WS_POPUP | WS_CAPTION | DS_MODALFRAME,
                           0,
                           100,
                           100,
                           2000,
                           2000,
                           "Huge",
                           "MS Shell Dlg",
                           8,
                           kSubControls,
                           std::size(kSubControls)};

// These numbers are what the tests pass through MAKEINTRESOURCEA. Number 77 must stay absent,
// because EdgesOfTheModalRun uses it as the template that does not exist.
const win32::DialogEntry kDialogs[] = {{1, &kMain}, {2, &kSub}, {3, &kFarOff}, {4, &kAboveLeft}, {5, &kHuge}};
const win32::ModuleResources kModule{nullptr, 0, nullptr, 0, kDialogs, std::size(kDialogs)};

// One message flattened into plain values. The notify fields are copied out because the NMHDR
// behind a WM_NOTIFY lParam belongs to the sender and need not outlive the call. For other
// messages they stay zero and null.
struct Heard {
    UINT message;
    WORD lo, hi;
    LPARAM lParam;
    UINT notifyCode;
    UINT_PTR notifyId;
    HWND notifyFrom;
};

// Filled by MainProc alone. SubProc records nothing, so the messages of the nested dialog do not
// appear here. The log runs on across dialogs until a test clears it.
std::vector<Heard> heard;
// Lets a test act inside WM_INITDIALOG. It may hold a lambda that captures the fixture, so it must
// be emptied before the fixture goes.
std::function<void(HWND)> onInit;

INT_PTR SubProc(HWND dlg, UINT message, WPARAM wParam, LPARAM)
{
    // The owner passed is the button, not the dialog, on purpose:
    // NestedDialogAndItsOwnedMessageBox checks that the host is told the dialog instead.
    if (message == WM_COMMAND && LOWORD(wParam) == 200)
        MessageBoxA(GetDlgItem(dlg, 200), "Help text", "Sub help", MB_ICONINFORMATION);
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK)
        EndDialog(dlg, 1);
    return message == WM_INITDIALOG || message == WM_COMMAND;
}

// Records each message before acting on it, so the log keeps delivery order even when the action
// ends the dialog or runs a nested one inside this call.
INT_PTR MainProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    Heard h{message, LOWORD(wParam), HIWORD(wParam), lParam, 0, 0, nullptr};
    if (message == WM_NOTIFY) {
        auto* nm = (const NMHDR*)lParam;
        h.notifyCode = nm->code;
        h.notifyId = nm->idFrom;
        h.notifyFrom = nm->hwndFrom;
    }
    heard.push_back(h);
    switch (message) {
    case WM_INITDIALOG:
        // MAKELPARAM puts the minimum in the low word and the maximum in the high word, giving
        // 0..100. With the position of 40 set below, this is the starting point that the trackbar
        // tests count from.
        SendDlgItemMessageA(dlg, 110, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
        SendDlgItemMessageA(dlg, 111, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
        SendDlgItemMessageA(dlg, 111, TBM_SETTICFREQ, 10, 0);
        SendDlgItemMessageA(dlg, 110, TBM_SETPOS, TRUE, 40);
        // Added in reverse alphabetical order so that the sort shows: "None" ends at index 0 and
        // "Surf" at 1. The selection set afterwards is therefore "None".
        SendDlgItemMessageA(dlg, 120, CB_ADDSTRING, 0, (LPARAM) "Surf");
        SendDlgItemMessageA(dlg, 120, CB_ADDSTRING, 0, (LPARAM) "None");
        SendDlgItemMessageA(dlg, 120, CB_SETCURSEL, 0, 0);
        for (const char* label : {"Monitor 1", "Monitor 2"}) {
            TCITEMA item{TCIF_TEXT, 0, 0, (LPSTR)label, 0, -1, 0};
            // Index 9 is past the end both times, so each tab is appended: "Monitor 1" becomes 0
            // and "Monitor 2" becomes 1. The mask names only the text, so the other fields of the
            // item are not read.
            SendDlgItemMessageA(dlg, 130, TCM_INSERTITEMA, 9, (LPARAM)&item);
        }
        // Ticks 101 and clears 102, leaving 103 alone. The tick also makes 101 the group's tab
        // stop, although no radio button here has WS_TABSTOP.
        CheckRadioButton(dlg, 101, 102, 101);
        // Runs last, so the hook finds the controls already filled and can override any of the
        // values set above.
        if (onInit)
            onInit(dlg);
        // TRUE leaves the initial focus to the dialog code, which gives it to the first tab stop,
        // OK.
        return TRUE;
    case WM_COMMAND:
        // The id becomes the dialog's result, so a test can tell OK from Cancel or Escape by the
        // value DialogBoxParamA returns.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(dlg, LOWORD(wParam));
        // Modal: this call returns only once the nested dialog has ended, so the main dialog's
        // WM_COMMAND stays in progress meanwhile. The null instance goes with template 2 of the
        // module set in SetUp.
        if (LOWORD(wParam) == 150)
            DialogBoxParamA(nullptr, MAKEINTRESOURCEA(2), dlg, SubProc, 0);
        return TRUE;
    // TRUE only says the message was handled. It is no veto of TCN_SELCHANGING, as the tab tests
    // expect the switch to go through.
    case WM_NOTIFY: return TRUE;
    default: return FALSE;
    }
}

// Runs each test against a fresh headless host and an empty log. The module, the host pointer, the
// log and the hook are all global state, so they are set again for each test rather than once.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        win32::SetModuleResources(&kModule);
        win32::SetDialogHost(&host_);
        heard.clear();
        onInit = nullptr;
    }
    void TearDown() override
    {
        // The library holds a plain pointer to host_, which is destroyed with the fixture after
        // TearDown. Clearing it here keeps that pointer from dangling.
        win32::SetDialogHost(nullptr);
        onInit = nullptr;
    }
    // Blocks until the dialog has ended and returns its result. The script runs while the dialog
    // is open, which is why scripts may capture a test's locals by reference.
    INT_PTR Show(HeadlessDialogHost::Script script, LPARAM param = 0)
    {
        host_.script = std::move(script);
        return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(1), nullptr, MainProc, param);
    }
    // What the procedure heard after WM_INITDIALOG, without WM_DESTROY.
    static std::vector<Heard> AfterInit()
    {
        // Builds a copy, so it can be called from within a script while the dialog is still adding
        // to the log.
        std::vector<Heard> out;
        for (const Heard& h : heard)
            if (h.message != WM_INITDIALOG && h.message != WM_DESTROY)
                out.push_back(h);
        return out;
    }
    HeadlessDialogHost host_;
};

TEST_F(DialogTest, InitParamThenDefaultButtonEndsWithItsId)
{
    // Carried out of the script so that the handle can be tested again once the dialog is gone.
    HWND seenDialog = nullptr;
    INT_PTR r = Show(
        [&](HeadlessDialog& d) {
            seenDialog = d.Handle();
            EXPECT_EQ(d.TemplateId(), 1);
            char text[32];
            // The count leaves out the terminating null: "%d by %d" has 8 characters. The text
            // must come back as it stands, with its percent signs not treated as a format.
            EXPECT_EQ(GetDlgItemTextA(d.Handle(), 140, text, sizeof text), 8u) << "hidden statics keep their text";
            EXPECT_STREQ(text, "%d by %d");
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(d.Handle(), 140)));
            GetWindowTextA(d.Handle(), text, sizeof text);
            EXPECT_STREQ(text, "Model test");
            // Enter presses the default button, MainProc hears IDOK and ends the dialog with that
            // id, which Show then returns.
            d.PressEnter();
        },
        0x5EED);
    EXPECT_EQ(r, IDOK);
    // Initialisation, the OK command and destruction make three. Asserting this first also keeps
    // front() and back() off an empty log.
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard.front().message, (UINT)WM_INITDIALOG);
    EXPECT_EQ(heard.front().lParam, 0x5EED);
    EXPECT_EQ(heard.back().message, (UINT)WM_DESTROY);
    EXPECT_FALSE(IsWindow(seenDialog)) << "the handle dies with the dialog";
}

// The two words mean different things by message: for WM_COMMAND the control's id and its
// notification code, for the scroll messages the scroll code and the position.
struct Expect {
    UINT message;
    WORD lo, hi; // for WM_NOTIFY: lo is unused, hi unused, notify code below
    UINT notifyCode;
};

// accepted is the answer the host's own action must give, separate from what the procedure hears.
// check may be null; otherwise it runs after the log is compared, with the dialog still open.
struct ActionCase {
    const char* name;
    std::function<bool(HeadlessDialog&)> act;
    bool accepted;
    std::vector<Expect> expected;
    std::function<void(HWND)> check;
};

TEST_F(DialogTest, UserActionsDeliverTheControlsNotifications)
{
    // Each row gets its own dialog, so it starts from the state set in WM_INITDIALOG: 101 ticked,
    // trackbar 110 at 40, combo entry 0 and tab 0 selected. Moving 110 to 150, for instance, must
    // store and report 100, the end of its range, and then send TB_ENDTRACK with a zero high word.
    // Rows that are refused must leave the log empty.
    const ActionCase cases[] = {
        {"auto check box toggles",
         [](HeadlessDialog& d) { return d.Click(100); },
         true,
         {{WM_COMMAND, 100, BN_CLICKED, 0}},
         [](HWND dlg) { EXPECT_EQ(IsDlgButtonChecked(dlg, 100), (UINT)BST_CHECKED); }},
        {"auto radio clears its group only",
         [](HeadlessDialog& d) { return d.Click(102); },
         true,
         {{WM_COMMAND, 102, BN_CLICKED, 0}},
         [](HWND dlg) {
             // 101 was ticked at the start, so finding it clear proves that the click on 102
             // reached back over the group. The row after this one finds 101 still ticked when
             // 103, in another group, is clicked.
             EXPECT_EQ(IsDlgButtonChecked(dlg, 101), (UINT)BST_UNCHECKED);
             EXPECT_EQ(IsDlgButtonChecked(dlg, 102), (UINT)BST_CHECKED);
         }},
        {"radio in the next group",
         [](HeadlessDialog& d) { return d.Click(103); },
         true,
         {{WM_COMMAND, 103, BN_CLICKED, 0}},
         [](HWND dlg) { EXPECT_EQ(IsDlgButtonChecked(dlg, 101), (UINT)BST_CHECKED); }},
        {"horizontal trackbar clamps and scrolls",
         [](HeadlessDialog& d) { return d.MoveTrackbar(110, 150); },
         true,
         {{WM_HSCROLL, TB_THUMBPOSITION, 100, 0}, {WM_HSCROLL, TB_ENDTRACK, 0, 0}},
         [](HWND dlg) { EXPECT_EQ(SendDlgItemMessageA(dlg, 110, TBM_GETPOS, 0, 0), 100); }},
        {"vertical trackbar scrolls vertically",
         [](HeadlessDialog& d) { return d.MoveTrackbar(111, 30); },
         true,
         {{WM_VSCROLL, TB_THUMBPOSITION, 30, 0}, {WM_VSCROLL, TB_ENDTRACK, 0, 0}},
         nullptr},
        {"combo choice changes then ends ok",
         [](HeadlessDialog& d) { return d.ChooseComboItem(120, 1); },
         true,
         {{WM_COMMAND, 120, CBN_SELCHANGE, 0}, {WM_COMMAND, 120, CBN_SELENDOK, 0}},
         [](HWND dlg) { EXPECT_EQ(SendDlgItemMessageA(dlg, 120, CB_GETCURSEL, 0, 0), 1); }},
        {"choosing the selected entry only ends",
         [](HeadlessDialog& d) { return d.ChooseComboItem(120, 0); },
         true,
         {{WM_COMMAND, 120, CBN_SELENDOK, 0}},
         nullptr},
        {"tab switch notifies twice",
         [](HeadlessDialog& d) { return d.SelectTab(130, 1); },
         true,
         {{WM_NOTIFY, 0, 0, TCN_SELCHANGING}, {WM_NOTIFY, 0, 0, TCN_SELCHANGE}},
         [](HWND dlg) { EXPECT_EQ(SendDlgItemMessageA(dlg, 130, TCM_GETCURSEL, 0, 0), 1); }},
        {"the current tab again is no change",
         [](HeadlessDialog& d) { return d.SelectTab(130, 0); },
         false,
         {},
         nullptr},
        {"disabled button hears nothing", [](HeadlessDialog& d) { return d.Click(160); }, false, {}, nullptr},
        {"hidden static hears nothing", [](HeadlessDialog& d) { return d.Click(140); }, false, {}, nullptr},
        {"absent control",
         [](HeadlessDialog& d) { return d.Click(999) || d.MoveTrackbar(998, 1); },
         false,
         {},
         nullptr},
        {"combo index out of range", [](HeadlessDialog& d) { return d.ChooseComboItem(120, 2); }, false, {}, nullptr},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The log outlives a dialog, so without this the messages of the previous row would be
        // counted again.
        heard.clear();
        Show([&](HeadlessDialog& d) {
            EXPECT_EQ(c.act(d), c.accepted);
            std::vector<Heard> got = AfterInit();
            // A failed ASSERT leaves only the script, not the test: the host then cancels the
            // dialog left open and the next row still runs. The equal sizes are what make indexing
            // c.expected by i valid below.
            ASSERT_EQ(got.size(), c.expected.size());
            HWND control = nullptr;
            for (size_t i = 0; i < got.size(); ++i) {
                const Expect& e = c.expected[i];
                EXPECT_EQ(got[i].message, e.message);
                if (e.message == WM_NOTIFY) {
                    EXPECT_EQ(got[i].notifyCode, e.notifyCode);
                    // 130 is the only tab control in the template, so its id can stand here
                    // instead of in the table.
                    EXPECT_EQ(got[i].notifyId, 130u);
                    control = GetDlgItem(d.Handle(), 130);
                    EXPECT_EQ(got[i].notifyFrom, control);
                } else {
                    EXPECT_EQ(got[i].lo, e.lo);
                    EXPECT_EQ(got[i].hi, e.hi);
                    // Checked while the dialog is open, since the handle stops being a window once
                    // the dialog ends.
                    EXPECT_TRUE(got[i].lParam && IsWindow((HWND)got[i].lParam)) << "lParam is the control";
                }
            }
            if (c.check)
                c.check(d.Handle());
            // Comes after the comparison, so the cancel command it causes is not taken for a
            // result of the action.
            d.PressEscape();
        });
    }
}

TEST_F(DialogTest, ControlMessagesKeepTheModelAndNotifyNobody)
{
    Show([](HeadlessDialog& d) {
        HWND dlg = d.Handle();
        // Drops what initialisation logged. From here to the AfterInit check at the end nothing
        // may be heard, including from the clicks that are refused.
        heard.clear();
        // Trackbar: a position below the range shows as its minimum.
        SendDlgItemMessageA(dlg, 110, TBM_SETPOS, TRUE, -1);
        EXPECT_EQ(SendDlgItemMessageA(dlg, 110, TBM_GETPOS, 0, 0), 0);
        // 80 lies within 0..100 but outside the new range 0..8, so it must come back as 8, the
        // nearest end.
        SendDlgItemMessageA(dlg, 110, TBM_SETPOS, TRUE, 80);
        SendDlgItemMessageA(dlg, 110, TBM_SETRANGE, TRUE, MAKELPARAM(0, 8));
        EXPECT_EQ(SendDlgItemMessageA(dlg, 110, TBM_GETPOS, 0, 0), 8) << "a narrower range pulls the position in";
        EXPECT_EQ(SendDlgItemMessageA(dlg, 110, TBM_GETRANGEMAX, 0, 0), 8);
        // Combo box: sorted insertion keeps each entry's data.
        HWND combo = GetDlgItem(dlg, 120);
        // Index 0 is "None", so the length is 4 without the terminating null.
        EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXTLEN, 0, 0), 4);
        char text[16];
        SendMessageA(combo, CB_GETLBTEXT, 0, (LPARAM)text);
        EXPECT_STREQ(text, "None") << "CBS_SORT puts None before Surf";
        // Marks "Surf", now at index 1, and selects it, so the insertion below can show that both
        // the data and the selection move with the entry.
        SendMessageA(combo, CB_SETITEMDATA, 1, 77);
        EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 1, 0), 1);
        // The answer is the index where the string landed: "Ocean" sorts between "None" and "Surf"
        // and takes 1, pushing "Surf" to 2.
        EXPECT_EQ(SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM) "Ocean"), 1);
        EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 2, 0), 77) << "Surf moved to 2 with its data";
        EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2) << "the selection follows its entry";
        // A start of -1 searches from the first entry. The match ignores case but needs the whole
        // string, so "surf" finds index 2 and "Sur" finds nothing.
        EXPECT_EQ(SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "surf"), 2);
        EXPECT_EQ(SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "Sur"), CB_ERR);
        // An index past the three entries is refused, yet it also clears the selection, which is
        // why the next line reads -1 and not 2.
        EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 9, 0), CB_ERR);
        EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), -1);
        EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 9, 0), CB_ERR);
        SendMessageA(combo, CB_RESETCONTENT, 0, 0);
        EXPECT_EQ(SendMessageA(combo, CB_GETCOUNT, 0, 0), 0);
        // Tabs: the first tab inserted became the selection; an index past the end appends.
        EXPECT_EQ(SendDlgItemMessageA(dlg, 130, TCM_GETITEMCOUNT, 0, 0), 2);
        EXPECT_EQ(SendDlgItemMessageA(dlg, 130, TCM_GETCURSEL, 0, 0), 0);
        // Answers the tab selected before, 0, and not the new one. The focused tab moves along
        // with the selection, as the next line checks.
        EXPECT_EQ(SendDlgItemMessageA(dlg, 130, TCM_SETCURSEL, 1, 0), 0);
        EXPECT_EQ(SendDlgItemMessageA(dlg, 130, TCM_GETCURFOCUS, 0, 0), 1);
        // With two tabs index 5 does not exist, and the answer is -1 instead of an earlier
        // selection.
        EXPECT_EQ(SendDlgItemMessageA(dlg, 130, TCM_SETCURSEL, 5, 0), -1);
        // Buttons, enabling and text.
        CheckDlgButton(dlg, 100, BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dlg, 100), (UINT)BST_CHECKED);
        // The result tells whether the control was disabled before the call, not whether the call
        // worked: false the first time, true the second.
        EXPECT_EQ(EnableWindow(GetDlgItem(dlg, 100), FALSE), FALSE);
        EXPECT_NE(EnableWindow(GetDlgItem(dlg, 100), FALSE), FALSE) << "it was disabled already";
        EXPECT_FALSE(d.Click(100));
        SetDlgItemTextA(dlg, 140, "Monitor %d");
        // The size counts the terminating null, so 5 leaves room for four characters of "Monitor
        // %d".
        GetDlgItemTextA(dlg, 140, text, 5);
        EXPECT_STREQ(text, "Moni") << "text is cut to the buffer";
        ShowWindow(GetDlgItem(dlg, 150), SW_HIDE);
        EXPECT_FALSE(d.Click(150));
        // Controls the template lacks: every call does nothing.
        EXPECT_EQ(GetDlgItem(dlg, 2015), nullptr);
        // GetDlgItem gave null for this id just above, and the calls that follow must cope with
        // that and answer 0 or false.
        EXPECT_EQ(SendDlgItemMessageA(dlg, 2015, BM_GETCHECK, 0, 0), 0);
        EXPECT_FALSE(CheckDlgButton(dlg, 2015, BST_CHECKED));
        EXPECT_EQ(IsDlgButtonChecked(dlg, 2015), 0u);
        EXPECT_FALSE(EnableWindow(GetDlgItem(dlg, 2015), TRUE));
        EXPECT_TRUE(AfterInit().empty()) << "messages that set state send no notification";
        d.PressEscape();
    });
}

// The page size follows the range, a fifth of it and at least 1, until it is
// set; TBM_SETPAGESIZE answers the size it replaces.
TEST_F(DialogTest, TrackbarPageSizeFollowsTheRangeUntilSet)
{
    // Passed to SendMessageA as it is. For the range messages wParam is the redraw flag and the
    // values are in lParam; TBM_SETPAGESIZE takes its size from lParam too.
    struct Step {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int pageSize, rangeMin, rangeMax;
    };
    // The page is the integer part of a fifth of the range: 8 / 5 gives 1, 3 / 5 gives 0 and is
    // raised to 1, and -100..100 spans 200 and gives 40. MAKELPARAM keeps only 16 bits of each
    // end, so the -100 comes back right only if the word is read as signed. In the two-step row
    // 500..1000 gives 100.
    const Case cases[] = {
        {"the default range", {}, 20, 0, 100},
        {"water quality's range", {{TBM_SETRANGE, FALSE, MAKELPARAM(0, 8)}}, 1, 0, 8},
        {"a range under five", {{TBM_SETRANGE, FALSE, MAKELPARAM(0, 3)}}, 1, 0, 3},
        {"an empty range", {{TBM_SETRANGE, FALSE, MAKELPARAM(5, 5)}}, 1, 5, 5},
        {"a wide range", {{TBM_SETRANGE, FALSE, MAKELPARAM(0, 1000)}}, 200, 0, 1000},
        {"a signed range", {{TBM_SETRANGE, FALSE, MAKELPARAM(-100, 100)}}, 40, -100, 100},
        {"a new minimum", {{TBM_SETRANGEMIN, FALSE, 50}}, 10, 50, 100},
        {"a new maximum", {{TBM_SETRANGEMAX, FALSE, 400}}, 80, 0, 400},
        {"both ends in turn", {{TBM_SETRANGEMAX, FALSE, 1000}, {TBM_SETRANGEMIN, FALSE, 500}}, 100, 500, 1000},
        {"a set size survives new ranges",
         {{TBM_SETPAGESIZE, 0, 7}, {TBM_SETRANGE, FALSE, MAKELPARAM(0, 1000)}, {TBM_SETRANGEMAX, FALSE, 50}},
         7,
         0,
         50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show([&](HeadlessDialog& d) {
            HWND bar = GetDlgItem(d.Handle(), 110);
            for (const Step& step : c.steps)
                SendMessageA(bar, step.message, step.wParam, step.lParam);
            EXPECT_EQ(SendMessageA(bar, TBM_GETPAGESIZE, 0, 0), c.pageSize);
            EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMIN, 0, 0), c.rangeMin);
            EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMAX, 0, 0), c.rangeMax);
            // Overwrites the size as well as reading it, so it has to be the last check. The next
            // case opens a new dialog and is not affected.
            EXPECT_EQ(SendMessageA(bar, TBM_SETPAGESIZE, 0, 3), c.pageSize) << "the old size comes back";
            d.PressEscape();
        });
    }
}

// Keys in a table: Tab walks the WS_TABSTOP controls in template order over
// the enabled and visible ones (the ticked radio button holds its group's
// stop); the arrows walk the focus's WS_GROUP group, skipping statics and
// group boxes, ticking auto radio buttons, and leave it on controls that use
// arrows themselves.
TEST_F(DialogTest, TabAndArrowKeysMoveTheFocusInTemplateOrder)
{
    // Click102 is not a key: it ticks a radio button without moving the focus, so a row can show
    // that the tab stop follows the tick.
    enum Key { Tab, ShiftTab, Down, Up, Right, Click102 };
    struct Case {
        const char* name;
        std::vector<Key> keys;
        std::vector<int> focus; // the focused control's id after each key
        std::vector<int> clicked; // BN_CLICKED heard, in order
    };
    // In the radio row three Tabs reach 101. Down then goes to 102, Right wraps to 101 and Up
    // wraps back to 102, since the group has only two members. Each arrival by arrow is a click;
    // the arrival at 101 by Tab is not. 103 is never ticked, so Tab passes over it from 101 to
    // 110.
    const Case cases[] = {
        {"tab goes round", {Tab, Tab, Tab, Tab, Tab, Tab, Tab}, {IDCANCEL, 100, 101, 110, 120, 150, IDOK}, {}},
        {"shift tab goes back", {ShiftTab, ShiftTab, ShiftTab}, {150, 120, 110}, {}},
        {"the tab stop follows the tick", {Click102, Tab, Tab, Tab}, {IDOK, IDCANCEL, 100, 102}, {102}},
        {"arrows stay in the buttons' group", {Down, Down, Down, Up}, {IDCANCEL, 100, IDOK, 100}, {}},
        {"arrows tick the radio they reach",
         {Tab, Tab, Tab, Down, Right, Up},
         {IDCANCEL, 100, 101, 102, 101, 102},
         {102, 101, 102}},
        {"a trackbar takes the arrows itself", {ShiftTab, ShiftTab, ShiftTab, Down}, {150, 120, 110, 110}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        Show([&](HeadlessDialog& d) {
            EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDOK) << "the first tab stop has the focus";
            // Leaves only the messages caused by the keys for the click list below.
            heard.clear();
            std::vector<int> focus;
            for (Key k : c.keys) {
                switch (k) {
                case Tab: d.PressTab(); break;
                case ShiftTab: d.PressTab(true); break;
                case Down: d.PressKey(VK_DOWN); break;
                case Up: d.PressKey(VK_UP); break;
                case Right: d.PressKey(VK_RIGHT); break;
                case Click102: d.Click(102); break;
                }
                // One entry for each key, even if the focus stayed, so the list lines up with the
                // row's keys.
                focus.push_back(GetDlgCtrlID(GetFocus()));
            }
            EXPECT_EQ(focus, c.focus);
            std::vector<int> clicked;
            // Gathered before Escape is pressed, as the cancel command that follows could
            // otherwise count as a click.
            for (const Heard& h : heard)
                if (h.message == WM_COMMAND && h.hi == BN_CLICKED)
                    clicked.push_back(h.lo);
            EXPECT_EQ(clicked, c.clicked);
            d.PressEscape();
        });
    }
    EXPECT_EQ(GetFocus(), nullptr) << "no dialog is open";
}

// The keys of a focused trackbar: a line or a page (a fifth of 0..100) either
// way, or an end, held in the range; each sends its scroll code, then TB_ENDTRACK.
TEST_F(DialogTest, KeysOnAFocusedTrackbarStepByLineAndPage)
{
    const struct {
        UINT key;
        int pos;
        WORD code;
    } keys[] = {
        {VK_NEXT, 60, TB_PAGEDOWN}, {VK_RIGHT, 61, TB_LINEDOWN}, {VK_UP, 60, TB_LINEUP}, {VK_PRIOR, 40, TB_PAGEUP},
        {VK_END, 100, TB_BOTTOM},   {VK_NEXT, 100, TB_PAGEDOWN}, {VK_HOME, 0, TB_TOP},   {VK_LEFT, 0, TB_LINEUP},
    };
    Show([&](HeadlessDialog& d) {
        // Four Tabs from OK pass Cancel, 100 and 101 and reach the trackbar.
        for (int i = 0; i < 4; ++i)
            d.PressTab();
        ASSERT_EQ(GetDlgCtrlID(GetFocus()), 110);
        for (const auto& k : keys) {
            SCOPED_TRACE(k.key);
            // Cleared for each key, so exactly two messages are left to check: the scroll code and
            // TB_ENDTRACK.
            heard.clear();
            EXPECT_TRUE(d.PressKey(k.key));
            EXPECT_EQ(SendDlgItemMessageA(d.Handle(), 110, TBM_GETPOS, 0, 0), k.pos);
            ASSERT_EQ(heard.size(), 2u);
            EXPECT_EQ(heard[0].message, (UINT)WM_HSCROLL);
            EXPECT_EQ(heard[0].lo, k.code);
            EXPECT_EQ(heard[1].lo, TB_ENDTRACK);
            EXPECT_EQ(GetDlgCtrlID(GetFocus()), 110) << "the focus stays";
        }
        EXPECT_FALSE(d.PressKey(VK_TAB)) << "not a trackbar key";
        d.PressEscape();
    });
}

TEST_F(DialogTest, NextTabAndGroupItemsSkipWhatCannotTakeTheFocus)
{
    Show([](HeadlessDialog& d) {
        HWND dlg = d.Handle();
        auto item = [dlg](int id) { return GetDlgItem(dlg, id); };
        EXPECT_EQ(GetNextDlgTabItem(dlg, nullptr, FALSE), item(IDOK)) << "no start: the first stop";
        EXPECT_EQ(GetNextDlgTabItem(dlg, nullptr, TRUE), item(150)) << "no start, backwards: the last stop";
        // Takes Cancel and 100 out of play, one disabled and one hidden. The next stop after OK is
        // then 101, and OK has no other member left in its own group.
        EnableWindow(item(IDCANCEL), FALSE);
        ShowWindow(item(100), SW_HIDE);
        EXPECT_EQ(GetNextDlgTabItem(dlg, item(IDOK), FALSE), item(101));
        EXPECT_EQ(GetNextDlgGroupItem(dlg, item(IDOK), FALSE), item(IDOK)) << "alone in its group";
        // 103 follows 102 in the template but opens a new group, so the walk turns back to 101
        // instead.
        EXPECT_EQ(GetNextDlgGroupItem(dlg, item(102), FALSE), item(101)) << "wraps inside the group";
        EXPECT_EQ(GetNextDlgGroupItem(dlg, item(101), TRUE), item(102));
        EXPECT_EQ(GetNextDlgTabItem(nullptr, item(IDOK), FALSE), nullptr);
        EXPECT_EQ(GetNextDlgTabItem(dlg, dlg, FALSE), nullptr) << "not one of its controls";
        d.PressEscape();
    });
}

TEST_F(DialogTest, NestedDialogAndItsOwnedMessageBox)
{
    HWND sub = nullptr;
    // The answer is set beforehand because the headless box has no user to wait for.
    host_.messageBoxAnswer = IDOK;
    // One script serves both dialogs, as the host runs it for each dialog that opens; the template
    // id tells which one is calling. The click on 150 opens the nested dialog, whose script runs
    // to its end inside that click, and only then is Cancel clicked.
    host_.script = [&](HeadlessDialog& d) {
        if (d.TemplateId() == 2) {
            sub = d.Handle();
            EXPECT_TRUE(d.Click(200));
            d.PressEnter();
            return;
        }
        EXPECT_TRUE(d.Click(150));
        EXPECT_TRUE(d.Click(IDCANCEL));
    };
    // Called directly and not through Show, which would replace the script set above.
    INT_PTR r = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(1), nullptr, MainProc, 0);
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_EQ(host_.shownTemplates, (std::vector<WORD>{1, 2}));
    ASSERT_EQ(host_.messageBoxes.size(), 1u);
    EXPECT_EQ(host_.messageBoxes[0].owner, sub) << "a box owned by a control belongs to its dialog";
    EXPECT_EQ(host_.messageBoxes[0].text, "Help text");
    EXPECT_EQ(host_.messageBoxes[0].caption, "Sub help");
    EXPECT_EQ(host_.messageBoxes[0].type, (UINT)MB_ICONINFORMATION);
}

TEST_F(DialogTest, EdgesOfTheModalRun)
{
    // A script that leaves the dialog open: the host cancels as Escape would.
    EXPECT_EQ(Show([](HeadlessDialog&) {}), IDCANCEL);
    // Ended during WM_INITDIALOG: never shown.
    host_.shownTemplates.clear();
    // The result must be 42 and the script must not run, because the dialog is over before the
    // host is asked to show it. The list was cleared first since the run above had added to it.
    onInit = [](HWND dlg) { EndDialog(dlg, 42); };
    EXPECT_EQ(Show([](HeadlessDialog&) { ADD_FAILURE() << "shown after ending"; }), 42);
    EXPECT_TRUE(host_.shownTemplates.empty());
    // Left in place, the hook would end any later dialog during its initialisation.
    onInit = nullptr;
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(77), nullptr, MainProc, 0), -1) << "no such template";
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(1), nullptr, nullptr, 0), -1) << "no procedure";
    EXPECT_FALSE(EndDialog(nullptr, 1));
}

// The GTK host under Xvfb: the mnemonic of "&Check me" ticks it, Escape cancels.
// The window has the template's proportions: the wrapping note must not make
// it as tall as the label would be with one word per line.
TEST_F(DialogTest, GtkHostShowsTheTemplateAndTakesKeys)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X server (DISPLAY)";
    // With no host set, the dialog functions use the GTK one instead of the headless one from
    // SetUp.
    win32::SetDialogHost(nullptr);
    // The accessibility bridge keeps its bus names past exit, which the leak checker would report.
    setenv("NO_AT_BRIDGE", "1", 1);
    // Static, as is geometry, because the timer callback must convert to a plain function pointer
    // and so cannot capture locals.
    static std::string shot = std::string(::testing::TempDir()) + "tw-gtk-dialog.png";
    static const std::string geometry = std::string(::testing::TempDir()) + "tw-gtk-dialog.geometry";
    // A file left by an earlier run would otherwise pass for this dialog's geometry if xdotool
    // wrote nothing.
    std::remove(geometry.c_str());
    if (const char* keep = std::getenv("TW_SCREENSHOT_DIR"))
        shot = std::string(keep) + "/tw-gtk-dialog.png";
    // The timers start during initialisation because DialogBoxParamA does not return until the
    // dialog ends. They then fire from the dialog's own loop.
    onInit = [](HWND dlg) {
        g_timeout_add(
            700,
            [](gpointer) -> gboolean {
                // In the background: the dialog's loop must keep running to map and draw it.
                std::system(("(xdotool search --sync --onlyvisible --name '^Model test$' windowfocus --sync; "
                             "sleep 0.3; import -window root '" +
                             shot +
                             "'; "
                             "xdotool search --onlyvisible --name '^Model test$' getwindowgeometry --shell > '" +
                             geometry +
                             "'; "
                             "xdotool key alt+c sleep 0.3 key Escape) &")
                                .c_str());
                return G_SOURCE_REMOVE;
            },
            nullptr);
        // Should the keys never arrive, end the dialog so the test fails instead of hanging.
        g_timeout_add(
            8000,
            [](gpointer d) -> gboolean {
                // -2 is neither a button's id nor the -1 of a dialog that could not open, so a
                // timeout can be told apart in the result.
                EndDialog((HWND)d, -2);
                return G_SOURCE_REMOVE;
            },
            dlg);
    };
    INT_PTR r = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(1), nullptr, MainProc, 0);
    ASSERT_NE(r, -1) << "GTK could not open the display";
    EXPECT_EQ(r, IDCANCEL);
    bool clicked = false;
    for (const Heard& h : heard)
        clicked = clicked || (h.message == WM_COMMAND && h.lo == 100 && h.hi == BN_CLICKED);
    EXPECT_TRUE(clicked) << "the mnemonic reached the check box";
    int width = 0, height = 0;
    if (FILE* f = std::fopen(geometry.c_str(), "r")) {
        char line[64];
        // xdotool writes one NAME=value line for each item. sscanf leaves its variable alone when
        // the name does not match, so both patterns can be tried on each line.
        while (std::fgets(line, sizeof line, f)) {
            std::sscanf(line, "WIDTH=%d", &width);
            std::sscanf(line, "HEIGHT=%d", &height);
        }
        std::fclose(f);
    }
    ASSERT_GT(width, 0) << "no geometry of the dialog window";
    // Dialog units are about as tall as they are wide in the fonts used here.
    const double expected = width * 160.0 / 210.0;
    // Allows a fifth either way for differences between fonts: a window 420 wide should be about
    // 320 high, and 257 to 383 passes.
    EXPECT_LT(height, expected * 1.2) << width << " x " << height;
    EXPECT_GT(height, expected * 0.8) << width << " x " << height;
    std::printf("screenshot: %s\n", shot.c_str());
}

// What the GTK tests share: a step run from the dialog's own loop every 50 ms
// once its window is mapped, until it says it is done; then the dialog ends
// with IDOK. Should a condition never come, the dialog ends with -2 after
// 30 s, so the test fails instead of hanging.
class GtkDialogTest : public DialogTest {
protected:
    using Step = std::function<bool(HWND dialog, GtkWindow* window)>;

    void SetUp() override
    {
        // The base goes first because it installs the headless host, which is then taken out again
        // below. In the other order these tests would run headless.
        DialogTest::SetUp();
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server (DISPLAY)";
        win32::SetDialogHost(nullptr);
        // The accessibility bridge keeps its bus names past exit, which the leak checker would report.
        setenv("NO_AT_BRIDGE", "1", 1);
    }

    // Starts the timer from WM_INITDIALOG and blocks until the dialog ends. The answer is IDOK
    // when the step finished, -2 on a timeout, or -1 if no dialog could be opened.
    INT_PTR RunOnGtk(WORD id, const char* caption, Step step)
    {
        step_ = std::move(step);
        caption_ = caption;
        ticks_ = 0;
        onInit = [this](HWND dlg) {
            dialog_ = dlg;
            source_ = g_timeout_add(50, Tick, this);
        };
        INT_PTR r = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(id), nullptr, MainProc, 0);
        // Still set only if the dialog ended with the timer pending. Tick zeroes it whenever it
        // removes itself, since removing a source twice is an error in GLib.
        if (source_)
            g_source_remove(source_);
        source_ = 0;
        onInit = nullptr;
        return r;
    }

    // Finds the window by its title, and returns null until it is mapped. The list belongs to the
    // caller and is freed here; the windows in it do not.
    static GtkWindow* MappedWindow(const std::string& caption)
    {
        GtkWindow* found = nullptr;
        GList* all = gtk_window_list_toplevels();
        for (GList* l = all; l; l = l->next) {
            GtkWindow* w = GTK_WINDOW(l->data);
            const char* title = gtk_window_get_title(w);
            if (title && caption == title && gtk_widget_get_mapped(GTK_WIDGET(w)))
                found = w;
        }
        g_list_free(all);
        return found;
    }

    // The window's position on the screen and its size.
    static GdkRectangle Frame(GtkWindow* window)
    {
        // The origin is in screen coordinates, as the xdotool pointer and the monitor's work area
        // need. The window must be realized, which holds for what MappedWindow returns.
        GdkRectangle r{0, 0, 0, 0};
        GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(window));
        gdk_window_get_origin(g, &r.x, &r.y);
        r.width = gdk_window_get_width(g);
        r.height = gdk_window_get_height(g);
        return r;
    }

    // Waits for xdotool to exit, and this blocks the dialog's loop. The window handles the input
    // only after the step has returned, so a step must look for the effect on a later tick.
    static void XdoTool(const std::string& arguments)
    {
        EXPECT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
    }

private:
    // Static because GLib calls a plain function; the fixture comes in through data. Each path
    // that returns G_SOURCE_REMOVE clears source_ first, so that RunOnGtk does not remove the
    // timer again.
    static gboolean Tick(gpointer data)
    {
        auto* self = static_cast<GtkDialogTest*>(data);
        // The dialog may have ended by another way, such as a key press, and then there is nothing
        // left to step or to end.
        if (!IsWindow(self->dialog_)) {
            self->source_ = 0;
            return G_SOURCE_REMOVE;
        }
        // 600 ticks of 50 ms make the 30 s. Ticks are counted rather than time, so slow steps
        // stretch the limit.
        if (++self->ticks_ > 600) {
            ADD_FAILURE() << "the dialog's condition never came";
            EndDialog(self->dialog_, -2);
            self->source_ = 0;
            return G_SOURCE_REMOVE;
        }
        GtkWindow* window = MappedWindow(self->caption_);
        if (window) // mapped for GTK; a round trip makes it so for the server, and for xdotool
            gdk_display_sync(gtk_widget_get_display(GTK_WIDGET(window)));
        if (!window || !self->step_(self->dialog_, window))
            return G_SOURCE_CONTINUE;
        EndDialog(self->dialog_, IDOK);
        self->source_ = 0;
        return G_SOURCE_REMOVE;
    }

    Step step_;
    std::string caption_;
    HWND dialog_ = nullptr;
    // Zero means that no timer is running.
    guint source_ = 0;
    int ticks_ = 0;
};

// Searches the widget tree depth first and returns the first notebook, or null if there is none.
GtkWidget* FindNotebook(GtkWidget* w)
{
    if (GTK_IS_NOTEBOOK(w))
        return w;
    if (!GTK_IS_CONTAINER(w))
        return nullptr;
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(w));
    for (GList* l = children; l && !found; l = l->next)
        found = FindNotebook(GTK_WIDGET(l->data));
    // gtk_container_get_children returns a new list that the caller must free; the widgets stay
    // with their container.
    g_list_free(children);
    return found;
}

// Clicking tabs back and forth: each click selects its tab and notifies once.
// The notebook once lost its pages under GTK's own switch and crashed.
TEST_F(GtkDialogTest, ClickingTabsBackAndForthSwitchesThem)
{
    // Starting from tab 0, the seven clicks select 1, 0, 1, 0, 1, 1, 0. The sixth lands on the tab
    // already selected, which leaves six changes.
    const std::vector<int> targets = {1, 0, 1, 0, 1, 1, 0};
    size_t next = 0;
    bool clicked = false;
    INT_PTR r = RunOnGtk(1, "Model test", [&](HWND dlg, GtkWindow* window) {
        GtkNotebook* nb = GTK_NOTEBOOK(FindNotebook(GTK_WIDGET(window)));
        if (!nb)
            return false;
        HWND tabs = GetDlgItem(dlg, 130);
        // A click and its check fall on different ticks. This half waits until the model and the
        // GTK notebook both show the target; a repeated target meets that at once. Only then does
        // the code below click the next tab.
        if (clicked) {
            if (SendMessageA(tabs, TCM_GETCURSEL, 0, 0) != targets[next] ||
                gtk_notebook_get_current_page(nb) != targets[next])
                return false;
            clicked = false;
            if (++next == targets.size())
                return true;
        }
        // The middle of the tab's label is turned into window coordinates, and the window's origin
        // is added further down to give the screen position that xdotool moves to.
        GtkWidget* label = gtk_notebook_get_tab_label(nb, gtk_notebook_get_nth_page(nb, targets[next]));
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(label, GTK_WIDGET(window), gtk_widget_get_allocated_width(label) / 2,
                                         gtk_widget_get_allocated_height(label) / 2, &x, &y);
        const GdkRectangle frame = Frame(window);
        XdoTool("mousemove " + std::to_string(frame.x + x) + " " + std::to_string(frame.y + y) + " click 1");
        clicked = true;
        return false;
    });
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(next, targets.size());
    int changes = 0;
    // Each comparison adds 0 or 1. TCN_SELCHANGING is left out, so a switch counts once.
    for (const Heard& h : heard)
        changes += h.message == WM_NOTIFY && h.notifyCode == TCN_SELCHANGE;
    EXPECT_EQ(changes, 6) << "a click on the selected tab is no change";
}

// Real key presses: Tab and Shift+Tab follow the template over the tab stops,
// the arrows move inside a group and tick radio buttons; GetFocus follows
// GTK's focus, which starts on the first tab stop. Each key's release follows
// its press at once, so no auto-repeat doubles it under load.
TEST_F(GtkDialogTest, KeysMoveTheFocusInTemplateOrder)
{
    // Each pair is a key and the id that must have the focus after it. The last Down moves from
    // 101 to 102 inside the radio group and is the only key here that ticks anything.
    const std::vector<std::pair<const char*, int>> keys = {
        {"Tab", IDCANCEL}, {"Tab", 100},      {"Tab", 101},       {"Tab", 110},  {"Tab", 120},
        {"Tab", 150},      {"Tab", IDOK},     {"shift+Tab", 150}, {"Tab", IDOK}, {"Down", IDCANCEL},
        {"Up", IDOK},      {"Tab", IDCANCEL}, {"Tab", 100},       {"Tab", 101},  {"Down", 102},
    };
    std::vector<int> expected, focus;
    for (const auto& k : keys)
        expected.push_back(k.second);
    bool started = false;
    size_t pressed = 0;
    int before = 0, waited = 0;
    std::string initial;
    RunOnGtk(1, "Model test", [&](HWND, GtkWindow* window) {
        if (!started) {
            // Read from GTK itself before any key is sent, so the starting focus is checked
            // independently of GetFocus.
            GtkWidget* w = gtk_window_get_focus(window);
            if (w && GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w)))
                initial = gtk_button_get_label(GTK_BUTTON(w));
            // xdotool sends keys to whichever window has the X focus, so the dialog must have it
            // before the first key.
            XdoTool("windowfocus --sync " +
                    std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window)))));
            started = true;
        } else {
            const int now = GetDlgCtrlID(GetFocus());
            // Gives the focus up to 100 ticks, about 5 s, to move. After that the unchanged id is
            // recorded, so the lists differ and the test fails without using up the whole 30 s.
            if (now == before && ++waited < 100)
                return false; // every key here moves the focus: wait for it
            focus.push_back(now);
            waited = 0;
            if (pressed == keys.size())
                return true;
        }
        // Taken just before the key is sent, so the next tick can tell the old focus from the new.
        before = GetDlgCtrlID(GetFocus());
        XdoTool(std::string("key --delay 0 ") + keys[pressed++].first);
        return false;
    });
    EXPECT_EQ(initial, "OK");
    EXPECT_EQ(focus, expected);
    std::vector<int> clicked;
    for (const Heard& h : heard)
        if (h.message == WM_COMMAND && h.hi == BN_CLICKED)
            clicked.push_back(h.lo);
    EXPECT_EQ(clicked, std::vector<int>{102}) << "only the radio button that Down reached was clicked";
}

// Page Down and Page Up on a focused slider of range 0 to 8 step by one page:
// a fifth of the range, not from one end to the other.
TEST_F(GtkDialogTest, PageKeysStepAFocusedSliderByItsPageSize)
{
    // -1 marks a key that only moves the focus; no position is recorded for it. The page is 8 / 5
    // = 1, so two Page Downs reach 2 and Page Up goes back to 1.
    const std::vector<std::pair<const char*, int>> keys = {
        {"Tab", -1}, {"Tab", -1}, {"Tab", -1},  {"Tab", -1}, // OK, Cancel, 100, 101 to the slider
        {"Next", 1}, {"Next", 2}, {"Prior", 1},
    };
    std::vector<int> positions, expected;
    for (const auto& k : keys)
        if (k.second >= 0)
            expected.push_back(k.second);
    bool started = false;
    size_t pressed = 0;
    int waited = 0;
    RunOnGtk(1, "Model test", [&](HWND dlg, GtkWindow* window) {
        HWND bar = GetDlgItem(dlg, 110);
        if (!started) {
            // Replaces the range 0..100 and position 40 from WM_INITDIALOG. The wait below takes 0
            // as the position before the first Page Down, so the position has to start there.
            SendMessageA(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 8));
            SendMessageA(bar, TBM_SETPOS, TRUE, 0);
            XdoTool("windowfocus --sync " +
                    std::to_string(gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window)))));
            started = true;
        } else if (keys[pressed - 1].second >= 0) {
            const int pos = (int)SendMessageA(bar, TBM_GETPOS, 0, 0);
            // Compares with the last position recorded, or 0 when there is none yet, and waits at
            // most 100 ticks for a change.
            if (pos == (positions.empty() ? 0 : positions.back()) && ++waited < 100)
                return false;
            positions.push_back(pos);
            waited = 0;
        } else if (GetFocus() != bar && pressed == 4 && ++waited < 100) {
            // After the fourth Tab the slider must really have the focus, or Page Down would go to
            // another control. The earlier Tabs need no wait, as the keys are handled in order.
            return false;
        }
        if (pressed == keys.size())
            return true;
        XdoTool(std::string("key --delay 0 ") + keys[pressed++].first);
        return false;
    });
    EXPECT_EQ(positions, expected);
}

// Dialogs placed partly or wholly off the screen are moved into the work
// area; one larger than it keeps its top-left corner there.
TEST_F(GtkDialogTest, DialogsAreMovedIntoTheWorkArea)
{
    struct Case {
        WORD id;
        const char* caption;
        bool larger;
    };
    for (const Case& c : {Case{3, "Far off", false}, Case{4, "Above left", false}, Case{5, "Huge", true}}) {
        SCOPED_TRACE(c.caption);
        GdkRectangle frame{}, area{};
        // One look is enough, so the step finishes on the first tick that finds the window mapped.
        // MainProc still sends its setup messages although these templates lack the controls, and
        // relies on such calls doing nothing.
        RunOnGtk(c.id, c.caption, [&](HWND, GtkWindow* window) {
            frame = Frame(window);
            GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
            gdk_monitor_get_workarea(
                gdk_display_get_monitor_at_window(display, gtk_widget_get_window(GTK_WIDGET(window))), &area);
            return true;
        });
        // Zero means the step never ran, in which case the comparisons below would say nothing
        // about placement.
        ASSERT_GT(area.width, 0);
        EXPECT_GE(frame.x, area.x);
        EXPECT_GE(frame.y, area.y);
        // A window larger than the area cannot have all its edges inside, so only its top-left
        // corner is held to an exact place. The others must also keep their right and bottom edges
        // within the area.
        if (c.larger) {
            EXPECT_EQ(frame.x, area.x);
            EXPECT_EQ(frame.y, area.y);
            EXPECT_GT(frame.width, area.width) << "the template is larger than the screen";
        } else {
            EXPECT_LE(frame.x + frame.width, area.x + area.width);
            EXPECT_LE(frame.y + frame.height, area.y + area.height);
        }
    }
}

} // namespace
