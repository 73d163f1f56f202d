// The configuration dialog on the headless host over the real registry store:
// what opening writes, the slider transfer, OK and Cancel with the two
// sub-dialogs' edits, which display template opens, and the web page button.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings/config_dialog.h"
#include "tests/dialogs/dialog_fixture.h"

namespace dialogs_test {
namespace {

// Drives the configuration dialog from stored values back to stored values. A test may first put
// values into the registry, then stages its monitors, loads the settings, registers scripts by
// template id and calls ShowConfigDialog, during which the host runs those scripts in place of a
// user. Afterwards the registry, and in some tests the application object too, is compared with
// what the pressed button should leave. Values must be stored before LoadSettings and scripts
// registered before ShowConfigDialog, or they come too late to count.
const std::vector<ModeRecord> twoModes = {
    {640, 480, D3DFMT_R5G6B5, 0x20, D3DFMT_D16},
    {1024, 768, D3DFMT_X8R8G8B8, 0x20, D3DFMT_D16},
};

class ConfigDialogTest : public DialogTest {
protected:
    // What Initialize does before Execute shows the dialog.
    void Start()
    {
        // The monitor is staged before the load so that an adapter record already exists when the
        // settings, including those under "Screen 1", are read.
        adapter = AddMonitor("Monitor A", hardwareAndSoftware, twoModes);
        app->LoadSettings();
    }
    // Null until Start has run. The record belongs to the application object, and TearDown frees
    // it through FreeAdapterRecords, so a test must not delete it.
    AdapterRecord* adapter = nullptr;
};

struct EmptyRegistryCase {
    int button;
    DWORD sliderValue; // each slider row after the dialog closed
};

// GoogleTest finds this overload through the namespace of its argument and uses it to describe a
// failing case; without it the raw bytes of the struct are printed.
void PrintTo(const EmptyRegistryCase& c, std::ostream* os) { *os << (c.button == IDOK ? "OK" : "Cancel"); }

class EmptyRegistryTest : public ConfigDialogTest, public testing::WithParamInterface<EmptyRegistryCase> {};

// Opening writes every value, so even Cancel leaves a complete key; OK takes
// the left ends (position 0, shown for a number of 0) back as 1.
TEST_P(EmptyRegistryTest, OpeningWritesEverythingAndOkStoresTheLeftEnds)
{
    Start();
    On(configDialogId, [&](win32::HeadlessDialog& d) {
        // With nothing stored the sliders start from the number 0, which is shown at position 0
        // and not at -1.
        for (int id : {speedSlider, windStrengthSlider, waterQualitySlider})
            EXPECT_EQ(TrackbarPos(d.Handle(), id), 0) << id;
        EXPECT_TRUE(d.Click(GetParam().button));
    });
    app->ShowConfigDialog();

    // OK stores position plus one, so 0 becomes 1. Cancel keeps the 0 that opening wrote. The
    // names must be spelled exactly as the application stores them.
    for (const char* name : {"Water Quality", "Speed", "Wind Srength"})
        EXPECT_EQ(Stored(name), GetParam().sliderValue) << name;
    // The sound values come out the same for both buttons, because OK takes back only the sliders
    // of this dialog and the sound dialog was not opened.
    EXPECT_EQ(Stored("Dolphin Sound"), 101u);
    EXPECT_EQ(Stored("Sound Balance"), 50u);
    EXPECT_EQ(Stored("Mute"), 0u);
    EXPECT_EQ(Stored("AllScreensSame"), 0u);
    // Per-monitor values live in a subkey, and "Screen 1" belongs to the first one.
    for (const char* name : {"Leave Black", "Disable Hardware", "Width", "Height", "Format"})
        EXPECT_EQ(Stored(name, "Screen 1"), 0u) << name;
    EXPECT_FALSE(Stored("URL1").has_value());
}

INSTANTIATE_TEST_SUITE_P(Buttons, EmptyRegistryTest,
                         testing::Values(EmptyRegistryCase{IDOK, 1}, EmptyRegistryCase{IDCANCEL, 0}));

// The three arrays share one index order. A stored number is the slider position plus one, so 51
// is shown at 50 and stored as 51 again.
struct RoundTripCase {
    DWORD stored[3]; // speed, wind, quality
    int shown[3];
    DWORD afterOk[3];
};

void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << "stored " << c.stored[0] << "/" << c.stored[1] << "/" << c.stored[2];
}

class SliderRoundTripTest : public ConfigDialogTest, public testing::WithParamInterface<RoundTripCase> {};

// No slider is moved, so a difference between the stored and the final numbers can come only from
// the conversion in the two directions.
TEST_P(SliderRoundTripTest, OkWithoutChangeStoresWhatWasShown)
{
    const RoundTripCase& c = GetParam();
    Store("Speed", c.stored[0]);
    Store("Wind Srength", c.stored[1]);
    Store("Water Quality", c.stored[2]);
    Start();
    On(configDialogId, [&](win32::HeadlessDialog& d) {
        EXPECT_EQ(TrackbarPos(d.Handle(), speedSlider), c.shown[0]);
        EXPECT_EQ(TrackbarPos(d.Handle(), windStrengthSlider), c.shown[1]);
        EXPECT_EQ(TrackbarPos(d.Handle(), waterQualitySlider), c.shown[2]);
        // Enter presses the default button, so this also covers leaving by OK from the keyboard.
        d.PressEnter();
    });
    app->ShowConfigDialog();
    EXPECT_EQ(Stored("Speed"), c.afterOk[0]);
    EXPECT_EQ(Stored("Wind Srength"), c.afterOk[1]);
    EXPECT_EQ(Stored("Water Quality"), c.afterOk[2]);
}

// In the last row speed 1000 is cut to position 100 and comes back as 101, and quality 10 would be
// position 9 but is cut to 8 and comes back as 9. OK thus replaces an oversized stored value with
// the largest valid one.
INSTANTIATE_TEST_SUITE_P(Values, SliderRoundTripTest,
                         testing::Values(RoundTripCase{{51, 20, 3}, {50, 19, 2}, {51, 20, 3}},
                                         RoundTripCase{{101, 1, 9}, {100, 0, 8}, {101, 1, 9}},
                                         // Stored values beyond the ranges show at the right end.
                                         RoundTripCase{{1000, 500, 10}, {100, 100, 8}, {101, 101, 9}}));

// OK whose values cannot be stored says so in a box owned by the dialog;
// a store that takes them shows none. The settings folder's place holds a
// file, which no user, root included, can write into.
TEST_F(ConfigDialogTest, OkThatCannotStoreTheValuesSaysSo)
{
    for (bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "writable" : "a file where the folder should be");
        // Clears what the previous round left, so the second round can put a file where the first
        // had its folder.
        std::filesystem::remove_all(folder + "/tidewander");
        // The temporary stream is destroyed at the end of the statement, so the file is complete
        // before the settings are loaded.
        if (!writable)
            std::ofstream(folder + "/tidewander") << "not a folder";
        // The host outlives both rounds, and a box left from an earlier one would spoil the count
        // below.
        host.messageBoxes.clear();
        // Capturing starts before the load, so messages from loading and from OK both land in the
        // captured text.
        testing::internal::CaptureStderr();
        // Start is not used here because each call of it would stage a further monitor.
        app->LoadSettings();
        On(106, [&](win32::HeadlessDialog& d) {
            EXPECT_TRUE(d.MoveTrackbar(speedSlider, 30));
            EXPECT_TRUE(d.Click(IDOK));
            // The dialog closes on OK even when the values could not be stored; the message box
            // does not keep it open.
            EXPECT_TRUE(d.Ended());
        });
        app->ShowConfigDialog();
        // Ends the capture in both rounds, before the branch, since GoogleTest allows only one
        // capture of a stream at a time.
        const std::string said = testing::internal::GetCapturedStderr();
        if (writable) {
            EXPECT_TRUE(host.messageBoxes.empty());
            EXPECT_EQ(Stored("Speed"), 31u);
            continue;
        }
        ASSERT_EQ(host.messageBoxes.size(), 1u);
        const win32::RecordedMessageBox& box = host.messageBoxes[0];
        EXPECT_NE(box.text.find("could not be saved"), std::string::npos) << box.text;
        EXPECT_EQ(box.caption, app->title);
        // The type also carries button bits, so the icon is masked out before comparing.
        EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONERROR);
        EXPECT_NE(said.find("cannot save the settings"), std::string::npos) << said;
        // The obstacle is still in place, so a direct save fails as well and hands the error to
        // its caller.
        EXPECT_EQ(app->SaveSettings(), ERROR_WRITE_FAULT);
    }
}

// The wind slider is left untouched and still ends at 1, as position 0 is stored plus one. Both
// the registry and the settings in memory must hold the new speed.
TEST_F(ConfigDialogTest, MovedSlidersAreStoredPlusOneAndUrlIsLeftAlone)
{
    StoreText("URL1", "http://example.org/");
    Start();
    On(configDialogId, [&](win32::HeadlessDialog& d) {
        EXPECT_TRUE(d.MoveTrackbar(speedSlider, 70));
        EXPECT_TRUE(d.MoveTrackbar(waterQualitySlider, 5));
        EXPECT_TRUE(d.Click(IDOK));
    });
    app->ShowConfigDialog();
    EXPECT_EQ(Stored("Speed"), 71u);
    EXPECT_EQ(Stored("Water Quality"), 6u);
    EXPECT_EQ(Stored("Wind Srength"), 1u);
    EXPECT_EQ(app->settings.number(SaverSettings::Speed), 71u);
    EXPECT_STREQ(app->settings.text(SaverSettings::Url), "http://example.org/");
}

// Keyboard users meet the controls in template order, and Page Down on the
// water-quality slider steps by a fifth of its range, not from end to end.
TEST_F(ConfigDialogTest, TabOrderFollowsTheTemplateAndSlidersPageByAFifth)
{
    Start();
    On(106, [&](win32::HeadlessDialog& d) {
        std::vector<int> order = {GetDlgCtrlID(GetFocus())};
        // There are eight tab stops, so the eighth press has to arrive back at the OK button where
        // the focus began.
        for (int i = 0; i < 8; ++i) {
            EXPECT_TRUE(d.PressTab());
            order.push_back(GetDlgCtrlID(GetFocus()));
        }
        EXPECT_EQ(order,
                  (std::vector<int>{IDOK, IDCANCEL, visitOnlineButton, displaySettingsButton, soundSettingsButton,
                                    speedSlider, windStrengthSlider, waterQualitySlider, IDOK}));
        // The ranges are 0 to 100 for speed and wind and 0 to 8 for quality. A fifth is 20 for the
        // first two, and 8 / 5 gives 1 in whole numbers for the third.
        EXPECT_EQ(SendDlgItemMessageA(d.Handle(), speedSlider, TBM_GETPAGESIZE, 0, 0), 20);
        EXPECT_EQ(SendDlgItemMessageA(d.Handle(), windStrengthSlider, TBM_GETPAGESIZE, 0, 0), 20);
        EXPECT_EQ(SendDlgItemMessageA(d.Handle(), waterQualitySlider, TBM_GETPAGESIZE, 0, 0), 1);
        // The focus is on OK again, so seven presses reach the last of the eight stops.
        for (int i = 0; i < 7; ++i)
            d.PressTab();
        ASSERT_EQ(GetDlgCtrlID(GetFocus()), waterQualitySlider);
        // VK_NEXT is the Page Down key. One page moves the slider from 0 to 1.
        EXPECT_TRUE(d.PressKey(VK_NEXT));
        EXPECT_EQ(TrackbarPos(d.Handle(), waterQualitySlider), 1);
        d.PressEscape();
    });
    app->ShowConfigDialog();
}

// Edits in both sub-dialogs reach the registry with OK only; Cancel puts the
// values of the moment the dialog opened back, in memory and in the registry.
class SubDialogEditsTest : public ConfigDialogTest, public testing::WithParamInterface<int> {};

// One script per template plays the nested dialogs. Both sub-dialogs are always closed with OK, so
// only the button of the outer dialog decides whether their edits last.
TEST_P(SubDialogEditsTest, ReachTheRegistryOnlyWithOk)
{
    Store("Speed", 51);
    Store("Dolphin Sound", 80);
    Store("Sound Balance", 30);
    Store("Mute", 0);
    Start();
    On(displayDialogSingleId, [&](win32::HeadlessDialog& d) {
        EXPECT_TRUE(d.Click(disableHardwareBox));
        // Row 0 is "Automatic", so row 2 is the second entry of twoModes, 1024 by 768.
        EXPECT_TRUE(d.ChooseComboItem(displayModeList, 2));
        EXPECT_TRUE(d.Click(IDOK));
    });
    On(soundDialogId, [&](win32::HeadlessDialog& d) {
        // The volume slider runs the other way: position 70 is stored as 101 - 70 = 31. Balance
        // follows the usual rule, and 90 becomes 91.
        EXPECT_TRUE(d.MoveTrackbar(soundVolumeSlider, 70));
        EXPECT_TRUE(d.MoveTrackbar(soundBalanceSlider, 90));
        // Choosing row 0 of this list is what turns "Mute" to 1 below.
        EXPECT_TRUE(d.ChooseComboItem(soundSchemaList, 0));
        EXPECT_TRUE(d.Click(IDOK));
    });
    On(configDialogId, [&](win32::HeadlessDialog& d) {
        EXPECT_TRUE(d.MoveTrackbar(speedSlider, 10));
        // The click returns after the sub-dialog has opened, run its own script and closed, so its
        // edits can be checked directly afterwards.
        EXPECT_TRUE(d.Click(displaySettingsButton));
        EXPECT_TRUE(d.Click(soundSettingsButton));
        // The sub-dialogs changed the application object, not yet the registry.
        EXPECT_TRUE(adapter->disableHardware);
        EXPECT_EQ(adapter->preferredMode.width, 1024u);
        EXPECT_EQ(app->soundVolume, 31u);
        EXPECT_EQ(Stored("Dolphin Sound"), 80u);
        EXPECT_TRUE(d.Click(GetParam()));
    });
    app->ShowConfigDialog();
    EXPECT_EQ(host.shownTemplates, (std::vector<WORD>{configDialogId, displayDialogSingleId, soundDialogId}));

    const bool kept = GetParam() == IDOK;
    // Cancel must give back the numbers stored at the top of the test. The "Screen 1" values were
    // not stored there and return to 0.
    EXPECT_EQ(Stored("Speed"), kept ? 11u : 51u);
    EXPECT_EQ(Stored("Dolphin Sound"), kept ? 31u : 80u);
    EXPECT_EQ(Stored("Sound Balance"), kept ? 91u : 30u);
    EXPECT_EQ(Stored("Mute"), kept ? 1u : 0u);
    EXPECT_EQ(Stored("Disable Hardware", "Screen 1"), kept ? 1u : 0u);
    EXPECT_EQ(Stored("Width", "Screen 1"), kept ? 1024u : 0u);
    EXPECT_EQ(Stored("Format", "Screen 1"), kept ? DWORD(D3DFMT_X8R8G8B8) : 0u);

    // Memory is checked apart from the registry, because the sub-dialogs had already changed the
    // application object before Cancel.
    EXPECT_EQ(app->settings.number(SaverSettings::Speed), kept ? 11u : 51u);
    EXPECT_EQ(app->soundVolume, kept ? 31u : 80u);
    EXPECT_EQ(app->soundMute, kept ? 1u : 0u);
    EXPECT_EQ(adapter->disableHardware, kept ? TRUE : FALSE);
    EXPECT_EQ(adapter->preferredMode.width, kept ? 1024u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Buttons, SubDialogEditsTest, testing::Values(IDOK, IDCANCEL));

struct TemplateChoiceCase {
    int monitors;
    // When set, the single-monitor template is expected even with two adapters, as the last case
    // shows.
    BOOL singleScreenOnly;
    WORD expected;
};

void PrintTo(const TemplateChoiceCase& c, std::ostream* os)
{
    *os << c.monitors << " adapters" << (c.singleScreenOnly ? ", single screen" : "");
}

class DisplayTemplateChoiceTest : public ConfigDialogTest, public testing::WithParamInterface<TemplateChoiceCase> {};

TEST_P(DisplayTemplateChoiceTest, SeveralAdaptersOpenTheTabbedTemplate)
{
    const TemplateChoiceCase& c = GetParam();
    // Start is bypassed because it stages exactly one monitor, while this test needs a chosen
    // number.
    for (int m = 0; m < c.monitors; ++m)
        AddMonitor(m == 0 ? "Monitor A" : "Monitor B", hardwareAndSoftware, twoModes);
    app->singleScreenOnly = c.singleScreenOnly;
    app->LoadSettings();
    // The display dialog has no script here, so the fixture's callback does nothing for it, but
    // the host still records its template.
    On(configDialogId, [](win32::HeadlessDialog& d) { EXPECT_TRUE(d.Click(displaySettingsButton)); });
    app->ShowConfigDialog();
    EXPECT_EQ(host.shownTemplates, (std::vector<WORD>{configDialogId, c.expected}));
}

INSTANTIATE_TEST_SUITE_P(Adapters, DisplayTemplateChoiceTest,
                         testing::Values(TemplateChoiceCase{1, FALSE, displayDialogSingleId},
                                         TemplateChoiceCase{2, FALSE, displayDialogMultiId},
                                         TemplateChoiceCase{2, TRUE, displayDialogSingleId}));

// The button opens the stored "URL1" with the registered browser, here a
// script that records its arguments.
TEST_F(ConfigDialogTest, VisitOnlineStartsTheBrowserWithTheStoredUrl)
{
    const std::string browser = folder + "/browser";
    {
        // The inner block closes the script file before it is run; Linux refuses to execute a file
        // that is still open for writing.
        std::ofstream script(browser);
        // The argument goes to a temporary file that is then renamed, so "url" appears only when
        // it is complete and the polling loop cannot read half of it. The '%s' format adds no
        // newline.
        script << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << folder << "/url.tmp\"\nmv \"" << folder << "/url.tmp\" \""
               << folder << "/url\"\n";
    }
    chmod(browser.c_str(), 0755);
    // Opening a file stream does not create folders, so the store's folder has to exist before
    // classes.reg is written.
    mkdir((folder + "/tidewander").c_str(), 0700);
    {
        std::ofstream reg(folder + "/tidewander/classes.reg");
        // Quotes and backslashes are escaped once for C++ and once for the .reg format. The value
        // read back is the quoted script path followed by "%1" in quotes, the place for the
        // address.
        reg << "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\http\\shell\\open\\command]\n@=\"\\\"" << browser
            << "\\\" \\\"%1\\\"\"\n";
    }
    // The space, quotes, semicolon and $( ) would be split or replaced if a shell parsed the
    // address. It must arrive unchanged as one argument.
    const char* url = "http://example.org/a b?q=\"x\";$(id)";
    StoreText("URL1", url);
    Start();
    On(configDialogId, [](win32::HeadlessDialog& d) {
        EXPECT_TRUE(d.Click(visitOnlineButton));
        d.Click(IDCANCEL);
    });
    app->ShowConfigDialog();

    const std::string recorded = folder + "/url";
    // The browser is a separate process and may finish after the dialog has closed. The wait is at
    // most 250 times 20 ms, about 5 seconds; if the file never appears, the text stays empty and
    // the comparison fails.
    for (int i = 0; i < 250 && access(recorded.c_str(), F_OK) != 0; ++i)
        usleep(20000);
    std::ifstream in(recorded);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), url);
}

} // namespace
} // namespace dialogs_test
