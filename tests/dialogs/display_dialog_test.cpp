// The display settings dialog on the headless host: the rendering line, the
// hardware switch and the help text by adapter flags; the mode list and its
// selection; what template 200 lacks against 201; Cancel across tabs.
#include "display/display_settings_dialog.h"
#include "tests/dialogs/dialog_fixture.h"

namespace dialogs_test {
namespace {

// Opens the display settings dialog directly on hand-made adapter records and checks both what the
// controls show and what they write back. A test stages monitors, changes record fields if needed,
// registers a script for the single or the tabbed template, and then calls
// OpenDisplaySettingsDialog, which runs the script. Edits reach the records at once, so scripts
// can check them while the dialog is open; the closing button decides whether they stay. The
// shared list below fixes the row numbers used throughout: row 0 is "Automatic" and row k + 1 is
// mode k.
ModeRecord Mode(DWORD width, DWORD height, D3DFORMAT format)
{
    return ModeRecord{width, height, format, 0x20, D3DFMT_D16};
}

// In the order enumeration sorts them: at equal size the larger format first.
const std::vector<ModeRecord> modes = {
    Mode(640, 480, D3DFMT_X1R5G5B5), Mode(640, 480, D3DFMT_R5G6B5),    Mode(800, 600, D3DFMT_R8G8B8),
    Mode(1024, 768, D3DFMT_R5G6B5),  Mode(1024, 768, D3DFMT_X8R8G8B8), Mode(1024, 768, D3DFMT_A8R8G8B8),
};

using DisplayDialogTest = DialogTest;

struct FlagsCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // and underscores.
    const char* name;
    // In the order hasHardware, hardwareUsable, hasSoftware, softwareUsable.
    AdapterFlags flags;
    BOOL disableHardware;
    UINT rendering;
    UINT help;
    bool hardwareSwitch; // disableHardwareBox enabled
};

// Prints the short name in failure messages instead of the bytes of the struct.
void PrintTo(const FlagsCase& c, std::ostream* os) { *os << c.name; }

class AdapterFlagsTest : public DialogTest, public testing::WithParamInterface<FlagsCase> {};

// Shows that three outputs follow from the flags and the disable setting: the rendering line, the
// state of the switch and the help text. The texts are compared with the module's strings by id,
// so rewording a string does not break the test.
TEST_P(AdapterFlagsTest, RenderingLineSwitchAndHelpText)
{
    const FlagsCase& c = GetParam();
    AdapterRecord* a = AddMonitor("Monitor A", c.flags, modes);
    // Set on the record before opening, so this checks how the dialog shows an existing setting,
    // not how it reacts to a click.
    a->disableHardware = c.disableHardware;
    On(displayDialogSingleId, [&](win32::HeadlessDialog& d) {
        EXPECT_EQ(ItemText(d.Handle(), adapterNameText), "Monitor A");
        EXPECT_EQ(ItemText(d.Handle(), renderingText), Text(c.rendering));
        EXPECT_EQ(Enabled(d.Handle(), disableHardwareBox), c.hardwareSwitch);
        // The box is expected ticked only where it is enabled, which in the table means usable
        // hardware.
        EXPECT_EQ(Ticked(d.Handle(), disableHardwareBox), c.hardwareSwitch && c.disableHardware);
        EXPECT_TRUE(d.Click(renderingHelpButton));
    });
    OpenDisplaySettingsDialog(nullptr);
    // The help button must have produced exactly one box; the check is fatal because the next
    // lines index into the list.
    ASSERT_EQ(host.messageBoxes.size(), 1u);
    EXPECT_EQ(host.messageBoxes[0].text, Text(c.help));
    EXPECT_EQ(host.messageBoxes[0].caption, "Monitor A");
    EXPECT_EQ(host.messageBoxes[0].type & MB_ICONMASK, MB_ICONINFORMATION);
}

// Only usable devices count for the rendering line. With {true, false, true, true} the hardware is
// present but unfit, so software is used and the switch is disabled. Several cases share the line
// for no rendering and differ only in the help text, which tells a missing device from an unfit
// one and from one that was switched off.
INSTANTIATE_TEST_SUITE_P(
    Flags, AdapterFlagsTest,
    testing::Values(
        FlagsCase{"hardware", {true, true, true, true}, FALSE, renderingTextHardware, helpTextHardware, true},
        FlagsCase{"hardware_unfit_software",
                  {true, false, true, true},
                  FALSE,
                  renderingTextSoftware,
                  helpTextHardwareLacksSoftwareUsed,
                  false},
        FlagsCase{"hardware_and_software_unfit",
                  {true, false, true, false},
                  FALSE,
                  renderingTextNone,
                  helpTextHardwareLacksSoftwareLacks,
                  false},
        FlagsCase{"hardware_unfit_no_software",
                  {true, false, false, false},
                  FALSE,
                  renderingTextNone,
                  helpTextHardwareLacksNoSoftware,
                  false},
        FlagsCase{"disabled_software",
                  {true, true, true, true},
                  TRUE,
                  renderingTextSoftware,
                  helpTextDisabledSoftwareUsed,
                  true},
        FlagsCase{"disabled_software_unfit",
                  {true, true, true, false},
                  TRUE,
                  renderingTextNone,
                  helpTextDisabledSoftwareLacks,
                  true},
        FlagsCase{"disabled_no_software",
                  {true, true, false, false},
                  TRUE,
                  renderingTextNone,
                  helpTextDisabledNoSoftware,
                  true},
        FlagsCase{"software_only",
                  {false, false, true, true},
                  FALSE,
                  renderingTextSoftware,
                  helpTextNoHardwareSoftwareUsed,
                  false},
        FlagsCase{"software_unfit",
                  {false, false, true, false},
                  FALSE,
                  renderingTextNone,
                  helpTextNoHardwareSoftwareLacks,
                  false},
        FlagsCase{
            "nothing", {false, false, false, false}, FALSE, renderingTextNone, helpTextNoHardwareNoSoftware, false}),
    [](const testing::TestParamInfo<FlagsCase>& info) { return std::string(info.param.name); });

TEST_F(DisplayDialogTest, MonitorWithoutHandleGetsTheNoHardwareHelp)
{
    AddMonitor("Monitor A", hardwareAndSoftware, modes);
    // The flags still describe usable hardware, so the help text asserted below can only come from
    // the missing handle.
    app->monitors[0].monitor = nullptr;
    On(displayDialogSingleId, [](win32::HeadlessDialog& d) { EXPECT_TRUE(d.Click(renderingHelpButton)); });
    OpenDisplaySettingsDialog(nullptr);
    ASSERT_EQ(host.messageBoxes.size(), 1u);
    EXPECT_EQ(host.messageBoxes[0].text, Text(helpTextNoHardwareNoSoftware));
}

// The record and the rendering line change with the click itself, before OK. With hardware off,
// the usable software device takes over.
TEST_F(DisplayDialogTest, DisablingHardwareSwitchesTheRenderingLineAtOnce)
{
    AdapterRecord* a = AddMonitor("Monitor A", hardwareAndSoftware, modes);
    On(displayDialogSingleId, [&](win32::HeadlessDialog& d) {
        EXPECT_EQ(ItemText(d.Handle(), renderingText), Text(renderingTextHardware));
        EXPECT_TRUE(d.Click(disableHardwareBox));
        EXPECT_TRUE(a->disableHardware);
        EXPECT_EQ(ItemText(d.Handle(), renderingText), Text(renderingTextSoftware));
        EXPECT_TRUE(d.Click(IDOK));
    });
    OpenDisplaySettingsDialog(nullptr);
    EXPECT_TRUE(a->disableHardware);
}

TEST_F(DisplayDialogTest, ModeListNamesEveryModeWithItsBitDepthAndSetsThePreferredMode)
{
    AdapterRecord* a = AddMonitor("Monitor A", hardwareAndSoftware, modes);
    On(displayDialogSingleId, [&](win32::HeadlessDialog& d) {
        // Modes 0 and 1 differ in format but read the same, as do modes 4 and 5, so the text
        // cannot identify a mode. R8G8B8 is listed as 32 bit.
        EXPECT_EQ(ComboEntries(d.Handle(), displayModeList),
                  (std::vector<std::string>{"Automatic", "640 by 480, 16 bit color", "640 by 480, 16 bit color",
                                            "800 by 600, 32 bit color", "1024 by 768, 16 bit color",
                                            "1024 by 768, 32 bit color", "1024 by 768, 32 bit color"}));
        // The item data ties a row to its mode: -1 marks "Automatic", and row 6 holds index 5, the
        // last of the six modes.
        EXPECT_EQ(SendDlgItemMessageA(d.Handle(), displayModeList, CB_GETITEMDATA, 0, 0), -1);
        EXPECT_EQ(SendDlgItemMessageA(d.Handle(), displayModeList, CB_GETITEMDATA, 6, 0), 5);
        // The new record has a preferred mode of all zeros, which selects "Automatic".
        EXPECT_EQ(ComboSelection(d.Handle(), displayModeList), 0);

        // Row 4 is mode 3, 1024 by 768 in R5G6B5. Row 5 has the same size, so only the format
        // shows that the choice moved.
        EXPECT_TRUE(d.ChooseComboItem(displayModeList, 4));
        EXPECT_EQ(a->preferredMode.width, 1024u);
        EXPECT_EQ(a->preferredMode.height, 768u);
        EXPECT_EQ(a->preferredMode.format, DWORD(D3DFMT_R5G6B5));
        EXPECT_TRUE(d.ChooseComboItem(displayModeList, 5));
        EXPECT_EQ(a->preferredMode.format, DWORD(D3DFMT_X8R8G8B8));
        // Going back to "Automatic" clears the earlier choice to zeros instead of leaving the last
        // mode in place.
        EXPECT_TRUE(d.ChooseComboItem(displayModeList, 0));
        EXPECT_EQ(a->preferredMode.width, 0u);
        EXPECT_EQ(a->preferredMode.format, 0u);
        EXPECT_TRUE(d.Click(IDOK));
    });
    OpenDisplaySettingsDialog(nullptr);
}

struct PreferredCase {
    PreferredMode preferred;
    // The row in the list, counted with "Automatic" as row 0, and not the index into modes.
    int selected;
};

class PreferredModeTest : public DialogTest, public testing::WithParamInterface<PreferredCase> {};

void PrintTo(const PreferredCase& c, std::ostream* os)
{
    *os << c.preferred.width << "x" << c.preferred.height << " format " << c.preferred.format;
}

// A stored mode that the list lacks shows "Automatic" but is kept until the
// user picks an entry.
TEST_P(PreferredModeTest, SelectsTheStoredModeOrAutomatic)
{
    AdapterRecord* a = AddMonitor("Monitor A", hardwareAndSoftware, modes);
    a->preferredMode = GetParam().preferred;
    On(displayDialogSingleId, [&](win32::HeadlessDialog& d) {
        EXPECT_EQ(ComboSelection(d.Handle(), displayModeList), GetParam().selected);
        EXPECT_TRUE(d.Click(IDOK));
    });
    OpenDisplaySettingsDialog(nullptr);
    // OK was pressed without touching the list, so the record must be unchanged even where the
    // list showed "Automatic" for a mode it lacks.
    EXPECT_EQ(a->preferredMode.width, GetParam().preferred.width);
    EXPECT_EQ(a->preferredMode.height, GetParam().preferred.height);
    EXPECT_EQ(a->preferredMode.format, GetParam().preferred.format);
}

// 800 by 600 in R8G8B8 is mode 2 and so row 3. The last case has the same size in another format
// and falls back to row 0, so a match needs width, height and format together.
INSTANTIATE_TEST_SUITE_P(Modes, PreferredModeTest,
                         testing::Values(PreferredCase{{0, 0, 0}, 0}, PreferredCase{{800, 600, D3DFMT_R8G8B8}, 3},
                                         PreferredCase{{1024, 768, D3DFMT_A8R8G8B8}, 6},
                                         PreferredCase{{1280, 1024, D3DFMT_X8R8G8B8}, 0},
                                         PreferredCase{{800, 600, D3DFMT_X8R8G8B8}, 0}));

// Template 200 has no "Monitor usage" group: leaveBlack stays as it is and
// the mode list stays enabled whatever it holds.
TEST_F(DisplayDialogTest, SingleAdapterTemplateCannotLeaveTheMonitorBlack)
{
    AdapterRecord* a = AddMonitor("Monitor A", hardwareAndSoftware, modes);
    // Set before opening, because this template offers no control that could change it.
    a->leaveBlack = TRUE;
    On(displayDialogSingleId, [&](win32::HeadlessDialog& d) {
        EXPECT_EQ(GetDlgItem(d.Handle(), leaveBlackRadio), nullptr);
        // Click reports false for a control that the template does not have.
        EXPECT_FALSE(d.Click(showSaverRadio));
        EXPECT_TRUE(Enabled(d.Handle(), displayModeList));
        EXPECT_TRUE(Enabled(d.Handle(), displayModeLabel));
        EXPECT_TRUE(d.Click(IDOK));
    });
    OpenDisplaySettingsDialog(nullptr);
    EXPECT_TRUE(a->leaveBlack);
}

TEST_F(DisplayDialogTest, MonitorUsageRadiosSwitchTheModeControls)
{
    AdapterRecord* a = AddMonitor("Monitor A", hardwareAndSoftware, modes);
    // The second monitor is there to bring up the tabbed template, the one with the usage radio
    // buttons.
    AddMonitor("Monitor B", hardwareAndSoftware, modes);
    a->leaveBlack = TRUE;
    On(displayDialogMultiId, [&](win32::HeadlessDialog& d) {
        HWND h = d.Handle();
        EXPECT_TRUE(Ticked(h, leaveBlackRadio));
        // While the monitor is left black, the whole mode group is disabled, label and note
        // included, not just the list.
        for (int id : {displayModeGroup, displayModeLabel, displayModeList, automaticNoteText})
            EXPECT_FALSE(Enabled(h, id)) << id;
        EXPECT_TRUE(d.Click(showSaverRadio));
        // The radio buttons write to the record at once, and the mode controls follow in both
        // directions.
        EXPECT_FALSE(a->leaveBlack);
        for (int id : {displayModeGroup, displayModeLabel, displayModeList, automaticNoteText})
            EXPECT_TRUE(Enabled(h, id)) << id;
        EXPECT_TRUE(d.Click(leaveBlackRadio));
        EXPECT_TRUE(a->leaveBlack);
        EXPECT_FALSE(Enabled(h, displayModeList));
        EXPECT_TRUE(d.Click(IDOK));
    });
    OpenDisplaySettingsDialog(nullptr);
    EXPECT_TRUE(a->leaveBlack);
}

// Tab reaches the monitor-usage group at its ticked button, which differs from page to page.
TEST_F(DisplayDialogTest, TabStopOfTheUsageGroupIsItsTickedButton)
{
    AddMonitor("Monitor A", hardwareAndSoftware, modes);
    // Only the second monitor is left black, so the two pages have different ticked buttons.
    AddMonitor("Monitor B", hardwareAndSoftware, modes)->leaveBlack = TRUE;
    On(201, [&](win32::HeadlessDialog& d) {
        // Presses Tab nine times from wherever the focus is and collects the control reached each
        // time. Nine is more than one full round on either page, so the wrap-around is checked
        // too.
        auto order = [&] {
            std::vector<int> ids;
            for (int i = 0; i < 9; ++i) {
                d.PressTab();
                ids.push_back(GetDlgCtrlID(GetFocus()));
            }
            return ids;
        };
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), 2004) << "the first tab stop";
        // The first page has eight stops, so the ninth press repeats the first result, 2005.
        EXPECT_EQ(order(), (std::vector<int>{2005, 2007, 2011, IDOK, IDCANCEL, 2015, 2000, 2004, 2005}));
        // The focus stays where the last round ended, at 2005, so the second round starts with the
        // stop after it. The group is now entered at 2008 instead of 2007, and the page has seven
        // stops.
        EXPECT_TRUE(d.SelectTab(2000, 1));
        // The mode list is disabled on a page left black.
        EXPECT_EQ(order(), (std::vector<int>{2008, IDOK, IDCANCEL, 2015, 2000, 2004, 2005, 2008, IDOK}));
        EXPECT_TRUE(d.Click(IDOK));
    });
    OpenDisplaySettingsDialog(nullptr);
}

// One tab per monitor, also for a monitor without an adapter; an adapter
// that cannot draw and a missing adapter both show an unusable page.
TEST_F(DisplayDialogTest, TabsForEveryMonitorAndPagesThatCannotDraw)
{
    AddMonitor("Monitor A", hardwareAndSoftware, modes);
    // Hardware is present but not usable, there is no software device, and the mode list is left
    // empty.
    AddMonitor("Monitor B", AdapterFlags{true, false, false, false});
    AddMonitor("Monitor C", hardwareAndSoftware, {}, false);
    On(displayDialogMultiId, [&](win32::HeadlessDialog& d) {
        HWND h = d.Handle();
        HWND tabs = GetDlgItem(h, monitorTabs);
        // Three tabs for two adapters: the tabs follow the monitors. On failure this leaves only
        // the script, not the test body.
        ASSERT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
        for (int tab : {1, 2}) {
            EXPECT_TRUE(d.SelectTab(monitorTabs, tab));
            EXPECT_EQ(ItemText(h, adapterNameText), tab == 1 ? "Monitor B" : "Monitor C");
            EXPECT_EQ(ItemText(h, renderingText), Text(renderingTextNone));
            // The pages show the monitor as left black although the test did not set leaveBlack,
            // and the controls that could change this are disabled.
            EXPECT_TRUE(Ticked(h, leaveBlackRadio));
            for (int id : {disableHardwareBox, monitorUsageGroup, showSaverRadio, leaveBlackRadio})
                EXPECT_FALSE(Enabled(h, id)) << tab << " " << id;
            // An adapter without modes still offers "Automatic", while a monitor without an
            // adapter has an empty list.
            EXPECT_EQ(ComboEntries(h, displayModeList),
                      tab == 1 ? std::vector<std::string>{"Automatic"} : std::vector<std::string>{});
        }
        // The loop ended on the third tab, so the help has to be about Monitor C.
        EXPECT_TRUE(d.Click(renderingHelpButton));
        EXPECT_TRUE(d.Click(IDOK));
    });
    OpenDisplaySettingsDialog(nullptr);
    ASSERT_EQ(host.messageBoxes.size(), 1u);
    EXPECT_EQ(host.messageBoxes[0].caption, "Monitor C");
    EXPECT_EQ(host.messageBoxes[0].text, Text(helpTextNoHardwareNoSoftware));
}

class SeveralMonitorsTest : public DialogTest, public testing::WithParamInterface<int> {};

// Edits two monitors and the shared box in one session, moving between the tabs, then leaves by OK
// or Cancel. Cancel has to undo changes on the page that is not showing as well.
TEST_P(SeveralMonitorsTest, CancelRestoresEveryMonitorAndTheReverseOrderBox)
{
    AdapterRecord* a = AddMonitor("Monitor A", hardwareAndSoftware, modes);
    AdapterRecord* b = AddMonitor("Monitor B", hardwareAndSoftware, modes);
    // Monitor B starts with a real mode, so that Cancel has to bring back 800 and cannot pass by
    // leaving zeros.
    b->preferredMode = PreferredMode{800, 600, D3DFMT_R8G8B8};
    On(displayDialogMultiId, [&](win32::HeadlessDialog& d) {
        HWND h = d.Handle();
        EXPECT_FALSE(Ticked(h, reverseOrderBox));
        // The dialog opens on the first tab, so this click and the next choice change Monitor A.
        EXPECT_TRUE(d.Click(disableHardwareBox));
        EXPECT_TRUE(d.ChooseComboItem(displayModeList, 5));
        EXPECT_TRUE(d.SelectTab(monitorTabs, 1));
        EXPECT_EQ(ItemText(h, adapterNameText), "Monitor B");
        EXPECT_EQ(ComboSelection(h, displayModeList), 3);
        // The mode is chosen before the monitor is left black, because that radio button disables
        // the list.
        EXPECT_TRUE(d.ChooseComboItem(displayModeList, 0));
        EXPECT_TRUE(d.Click(leaveBlackRadio));
        EXPECT_TRUE(d.Click(reverseOrderBox));
        // The box writes to the application object and not to an adapter, and does so at once.
        EXPECT_EQ(app->allScreensSame, 1u);
        // Returning to the first tab must show Monitor A's edits again, which proves that
        // switching tabs does not drop them.
        EXPECT_TRUE(d.SelectTab(monitorTabs, 0));
        EXPECT_TRUE(Ticked(h, disableHardwareBox));
        EXPECT_EQ(ComboSelection(h, displayModeList), 5);
        EXPECT_TRUE(d.Click(GetParam()));
    });
    OpenDisplaySettingsDialog(nullptr);

    const bool kept = GetParam() == IDOK;
    EXPECT_EQ(a->disableHardware, kept ? TRUE : FALSE);
    EXPECT_EQ(a->preferredMode.width, kept ? 1024u : 0u);
    EXPECT_EQ(b->leaveBlack, kept ? TRUE : FALSE);
    // The values are the reverse of Monitor A's: the edit cleared the mode to 0, and Cancel
    // restores 800.
    EXPECT_EQ(b->preferredMode.width, kept ? 0u : 800u);
    EXPECT_EQ(app->allScreensSame, kept ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Buttons, SeveralMonitorsTest, testing::Values(IDOK, IDCANCEL));

// Keeping to one screen opens template 200 on the best adapter's monitor:
// the first one with usable hardware, not simply the first monitor.
TEST_F(DisplayDialogTest, SingleScreenEditsTheBestAdaptersMonitor)
{
    // The first monitor can draw, but only in software, so taking the first adapter that works
    // would pick the wrong one here.
    AdapterRecord* first = AddMonitor("Monitor A", AdapterFlags{false, false, true, true}, modes);
    AdapterRecord* best = AddMonitor("Monitor B", hardwareAndSoftware, modes);
    app->singleScreenOnly = TRUE;
    On(displayDialogSingleId, [&](win32::HeadlessDialog& d) {
        EXPECT_EQ(ItemText(d.Handle(), adapterNameText), "Monitor B");
        // The edit has to land on the record of the monitor named on the page, which the two final
        // checks confirm for both adapters.
        EXPECT_TRUE(d.Click(disableHardwareBox));
        EXPECT_TRUE(d.Click(IDOK));
    });
    OpenDisplaySettingsDialog(nullptr);
    EXPECT_EQ(host.shownTemplates, std::vector<WORD>{displayDialogSingleId});
    EXPECT_TRUE(best->disableHardware);
    EXPECT_FALSE(first->disableHardware);
}

} // namespace
} // namespace dialogs_test
