// The display settings dialog on the headless host: the rendering line, the
// hardware switch and the help text by adapter flags; the mode list and its
// selection; what template 200 lacks against 201; Cancel across tabs.
#include "display/display_settings_dialog.h"
#include "tests/dialogs/dialog_fixture.h"

namespace dialogs_test {
namespace {

ModeRecord Mode(DWORD width, DWORD height, D3DFORMAT format)
{
    return ModeRecord{width, height, format, 0x20, D3DFMT_D16};
}

// In the order enumeration sorts them: at equal size the larger format first.
const std::vector<ModeRecord> modes = {
    Mode(640, 480, D3DFMT_X1R5G5B5), Mode(640, 480, D3DFMT_R5G6B5),   Mode(800, 600, D3DFMT_R8G8B8),
    Mode(1024, 768, D3DFMT_R5G6B5),  Mode(1024, 768, D3DFMT_X8R8G8B8), Mode(1024, 768, D3DFMT_A8R8G8B8),
};

using DisplayDialogTest = DialogTest;

struct FlagsCase {
    const char* name;
    AdapterFlags flags;
    BOOL disableHardware;
    UINT rendering;
    UINT help;
    bool hardwareSwitch; // 2005 enabled
};

void PrintTo(const FlagsCase& c, std::ostream* os)
{
    *os << c.name;
}

class AdapterFlagsTest : public DialogTest, public testing::WithParamInterface<FlagsCase> {};

TEST_P(AdapterFlagsTest, RenderingLineSwitchAndHelpText)
{
    const FlagsCase& c = GetParam();
    AdapterRecord* a = AddMonitor("Monitor A", c.flags, modes);
    a->disableHardware = c.disableHardware;
    On(200, [&](win32::HeadlessDialog& d) {
        EXPECT_EQ(ItemText(d.Handle(), 2002), "Monitor A");
        EXPECT_EQ(ItemText(d.Handle(), 2003), Text(c.rendering));
        EXPECT_EQ(Enabled(d.Handle(), 2005), c.hardwareSwitch);
        EXPECT_EQ(Ticked(d.Handle(), 2005), c.hardwareSwitch && c.disableHardware);
        EXPECT_TRUE(d.Click(2004));
    });
    OpenDisplaySettingsDialog(nullptr);
    ASSERT_EQ(host.messageBoxes.size(), 1u);
    EXPECT_EQ(host.messageBoxes[0].text, Text(c.help));
    EXPECT_EQ(host.messageBoxes[0].caption, "Monitor A");
    EXPECT_EQ(host.messageBoxes[0].type & MB_ICONMASK, MB_ICONINFORMATION);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, AdapterFlagsTest,
    testing::Values(FlagsCase{"hardware", {true, true, true, true}, FALSE, 2210, 2200, true},
                    FlagsCase{"hardware_unfit_software", {true, false, true, true}, FALSE, 2211, 2201, false},
                    FlagsCase{"hardware_and_software_unfit", {true, false, true, false}, FALSE, 2212, 2202, false},
                    FlagsCase{"hardware_unfit_no_software", {true, false, false, false}, FALSE, 2212, 2203, false},
                    FlagsCase{"disabled_software", {true, true, true, true}, TRUE, 2211, 2207, true},
                    FlagsCase{"disabled_software_unfit", {true, true, true, false}, TRUE, 2212, 2208, true},
                    FlagsCase{"disabled_no_software", {true, true, false, false}, TRUE, 2212, 2209, true},
                    FlagsCase{"software_only", {false, false, true, true}, FALSE, 2211, 2204, false},
                    FlagsCase{"software_unfit", {false, false, true, false}, FALSE, 2212, 2205, false},
                    FlagsCase{"nothing", {false, false, false, false}, FALSE, 2212, 2206, false}),
    [](const testing::TestParamInfo<FlagsCase>& info) { return std::string(info.param.name); });

TEST_F(DisplayDialogTest, MonitorWithoutHandleGetsTheNoHardwareHelp)
{
    AddMonitor("Monitor A", hardwareAndSoftware, modes);
    app->monitors[0].monitor = nullptr;
    On(200, [](win32::HeadlessDialog& d) { EXPECT_TRUE(d.Click(2004)); });
    OpenDisplaySettingsDialog(nullptr);
    ASSERT_EQ(host.messageBoxes.size(), 1u);
    EXPECT_EQ(host.messageBoxes[0].text, Text(2206));
}

TEST_F(DisplayDialogTest, DisablingHardwareSwitchesTheRenderingLineAtOnce)
{
    AdapterRecord* a = AddMonitor("Monitor A", hardwareAndSoftware, modes);
    On(200, [&](win32::HeadlessDialog& d) {
        EXPECT_EQ(ItemText(d.Handle(), 2003), Text(2210));
        EXPECT_TRUE(d.Click(2005));
        EXPECT_TRUE(a->disableHardware);
        EXPECT_EQ(ItemText(d.Handle(), 2003), Text(2211));
        EXPECT_TRUE(d.Click(IDOK));
    });
    OpenDisplaySettingsDialog(nullptr);
    EXPECT_TRUE(a->disableHardware);
}

TEST_F(DisplayDialogTest, ModeListNamesEveryModeWithItsBitDepthAndSetsThePreferredMode)
{
    AdapterRecord* a = AddMonitor("Monitor A", hardwareAndSoftware, modes);
    On(200, [&](win32::HeadlessDialog& d) {
        EXPECT_EQ(ComboEntries(d.Handle(), 2011),
                  (std::vector<std::string>{"Automatic", "640 by 480, 16 bit color", "640 by 480, 16 bit color",
                                            "800 by 600, 32 bit color", "1024 by 768, 16 bit color",
                                            "1024 by 768, 32 bit color", "1024 by 768, 32 bit color"}));
        EXPECT_EQ(SendDlgItemMessageA(d.Handle(), 2011, CB_GETITEMDATA, 0, 0), -1);
        EXPECT_EQ(SendDlgItemMessageA(d.Handle(), 2011, CB_GETITEMDATA, 6, 0), 5);
        EXPECT_EQ(ComboSelection(d.Handle(), 2011), 0);

        EXPECT_TRUE(d.ChooseComboItem(2011, 4));
        EXPECT_EQ(a->preferredMode.width, 1024u);
        EXPECT_EQ(a->preferredMode.height, 768u);
        EXPECT_EQ(a->preferredMode.format, DWORD(D3DFMT_R5G6B5));
        EXPECT_TRUE(d.ChooseComboItem(2011, 5));
        EXPECT_EQ(a->preferredMode.format, DWORD(D3DFMT_X8R8G8B8));
        EXPECT_TRUE(d.ChooseComboItem(2011, 0));
        EXPECT_EQ(a->preferredMode.width, 0u);
        EXPECT_EQ(a->preferredMode.format, 0u);
        EXPECT_TRUE(d.Click(IDOK));
    });
    OpenDisplaySettingsDialog(nullptr);
}

struct PreferredCase {
    PreferredMode preferred;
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
    On(200, [&](win32::HeadlessDialog& d) {
        EXPECT_EQ(ComboSelection(d.Handle(), 2011), GetParam().selected);
        EXPECT_TRUE(d.Click(IDOK));
    });
    OpenDisplaySettingsDialog(nullptr);
    EXPECT_EQ(a->preferredMode.width, GetParam().preferred.width);
    EXPECT_EQ(a->preferredMode.height, GetParam().preferred.height);
    EXPECT_EQ(a->preferredMode.format, GetParam().preferred.format);
}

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
    a->leaveBlack = TRUE;
    On(200, [&](win32::HeadlessDialog& d) {
        EXPECT_EQ(GetDlgItem(d.Handle(), 2008), nullptr);
        EXPECT_FALSE(d.Click(2007));
        EXPECT_TRUE(Enabled(d.Handle(), 2011));
        EXPECT_TRUE(Enabled(d.Handle(), 2010));
        EXPECT_TRUE(d.Click(IDOK));
    });
    OpenDisplaySettingsDialog(nullptr);
    EXPECT_TRUE(a->leaveBlack);
}

TEST_F(DisplayDialogTest, MonitorUsageRadiosSwitchTheModeControls)
{
    AdapterRecord* a = AddMonitor("Monitor A", hardwareAndSoftware, modes);
    AddMonitor("Monitor B", hardwareAndSoftware, modes);
    a->leaveBlack = TRUE;
    On(201, [&](win32::HeadlessDialog& d) {
        HWND h = d.Handle();
        EXPECT_TRUE(Ticked(h, 2008));
        for (int id : {2009, 2010, 2011, 2013})
            EXPECT_FALSE(Enabled(h, id)) << id;
        EXPECT_TRUE(d.Click(2007));
        EXPECT_FALSE(a->leaveBlack);
        for (int id : {2009, 2010, 2011, 2013})
            EXPECT_TRUE(Enabled(h, id)) << id;
        EXPECT_TRUE(d.Click(2008));
        EXPECT_TRUE(a->leaveBlack);
        EXPECT_FALSE(Enabled(h, 2011));
        EXPECT_TRUE(d.Click(IDOK));
    });
    OpenDisplaySettingsDialog(nullptr);
    EXPECT_TRUE(a->leaveBlack);
}

// Tab reaches the monitor-usage group at its ticked button, which differs from page to page.
TEST_F(DisplayDialogTest, TabStopOfTheUsageGroupIsItsTickedButton)
{
    AddMonitor("Monitor A", hardwareAndSoftware, modes);
    AddMonitor("Monitor B", hardwareAndSoftware, modes)->leaveBlack = TRUE;
    On(201, [&](win32::HeadlessDialog& d) {
        auto order = [&] {
            std::vector<int> ids;
            for (int i = 0; i < 9; ++i) {
                d.PressTab();
                ids.push_back(GetDlgCtrlID(GetFocus()));
            }
            return ids;
        };
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), 2004) << "the first tab stop";
        EXPECT_EQ(order(), (std::vector<int>{2005, 2007, 2011, IDOK, IDCANCEL, 2015, 2000, 2004, 2005}));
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
    AddMonitor("Monitor B", AdapterFlags{true, false, false, false});
    AddMonitor("Monitor C", hardwareAndSoftware, {}, false);
    On(201, [&](win32::HeadlessDialog& d) {
        HWND h = d.Handle();
        HWND tabs = GetDlgItem(h, 2000);
        ASSERT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
        for (int tab : {1, 2}) {
            EXPECT_TRUE(d.SelectTab(2000, tab));
            EXPECT_EQ(ItemText(h, 2002), tab == 1 ? "Monitor B" : "Monitor C");
            EXPECT_EQ(ItemText(h, 2003), Text(2212));
            EXPECT_TRUE(Ticked(h, 2008));
            for (int id : {2005, 2006, 2007, 2008})
                EXPECT_FALSE(Enabled(h, id)) << tab << " " << id;
            EXPECT_EQ(ComboEntries(h, 2011), tab == 1 ? std::vector<std::string>{"Automatic"}
                                                      : std::vector<std::string>{});
        }
        EXPECT_TRUE(d.Click(2004));
        EXPECT_TRUE(d.Click(IDOK));
    });
    OpenDisplaySettingsDialog(nullptr);
    ASSERT_EQ(host.messageBoxes.size(), 1u);
    EXPECT_EQ(host.messageBoxes[0].caption, "Monitor C");
    EXPECT_EQ(host.messageBoxes[0].text, Text(2206));
}

class SeveralMonitorsTest : public DialogTest, public testing::WithParamInterface<int> {};

TEST_P(SeveralMonitorsTest, CancelRestoresEveryMonitorAndTheReverseOrderBox)
{
    AdapterRecord* a = AddMonitor("Monitor A", hardwareAndSoftware, modes);
    AdapterRecord* b = AddMonitor("Monitor B", hardwareAndSoftware, modes);
    b->preferredMode = PreferredMode{800, 600, D3DFMT_R8G8B8};
    On(201, [&](win32::HeadlessDialog& d) {
        HWND h = d.Handle();
        EXPECT_FALSE(Ticked(h, 2015));
        EXPECT_TRUE(d.Click(2005));
        EXPECT_TRUE(d.ChooseComboItem(2011, 5));
        EXPECT_TRUE(d.SelectTab(2000, 1));
        EXPECT_EQ(ItemText(h, 2002), "Monitor B");
        EXPECT_EQ(ComboSelection(h, 2011), 3);
        EXPECT_TRUE(d.ChooseComboItem(2011, 0));
        EXPECT_TRUE(d.Click(2008));
        EXPECT_TRUE(d.Click(2015));
        EXPECT_EQ(app->allScreensSame, 1u);
        EXPECT_TRUE(d.SelectTab(2000, 0));
        EXPECT_TRUE(Ticked(h, 2005));
        EXPECT_EQ(ComboSelection(h, 2011), 5);
        EXPECT_TRUE(d.Click(GetParam()));
    });
    OpenDisplaySettingsDialog(nullptr);

    const bool kept = GetParam() == IDOK;
    EXPECT_EQ(a->disableHardware, kept ? TRUE : FALSE);
    EXPECT_EQ(a->preferredMode.width, kept ? 1024u : 0u);
    EXPECT_EQ(b->leaveBlack, kept ? TRUE : FALSE);
    EXPECT_EQ(b->preferredMode.width, kept ? 0u : 800u);
    EXPECT_EQ(app->allScreensSame, kept ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Buttons, SeveralMonitorsTest, testing::Values(IDOK, IDCANCEL));

// Keeping to one screen opens template 200 on the best adapter's monitor:
// the first one with usable hardware, not simply the first monitor.
TEST_F(DisplayDialogTest, SingleScreenEditsTheBestAdaptersMonitor)
{
    AdapterRecord* first = AddMonitor("Monitor A", AdapterFlags{false, false, true, true}, modes);
    AdapterRecord* best = AddMonitor("Monitor B", hardwareAndSoftware, modes);
    app->singleScreenOnly = TRUE;
    On(200, [&](win32::HeadlessDialog& d) {
        EXPECT_EQ(ItemText(d.Handle(), 2002), "Monitor B");
        EXPECT_TRUE(d.Click(2005));
        EXPECT_TRUE(d.Click(IDOK));
    });
    OpenDisplaySettingsDialog(nullptr);
    EXPECT_EQ(host.shownTemplates, std::vector<WORD>{200});
    EXPECT_TRUE(best->disableHardware);
    EXPECT_FALSE(first->disableHardware);
}

} // namespace
} // namespace dialogs_test
