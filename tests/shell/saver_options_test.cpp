// The host and option switches: what each command line selects, the values
// refused with a message, and the overrides that hold for one run and never
// reach the stored settings.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/win32/registry.h"
#include "shell/ocean_saver_app.h"
#include "shell/saver_options.h"
#include "tests/support/temp_config.h"

namespace {

// A command line and everything the parser should make of it. In the numeric fields -1 means that
// the switch was absent, which keeps it apart from an explicit 0; a windowId of 0 means that no
// window was named.
struct GoodCase {
    const char* line;
    const char* windowsLine; // what is left for the Windows grammar
    bool hosted;
    uintptr_t windowId;
    int speed, wind, quality, volume, balance, mute;
    int64_t delay;
    bool fps;
};

// GoogleTest finds this function through the parameter's namespace and prints the command line in
// place of the raw bytes of the structure.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.line; }

class GoodSwitches : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodSwitches, AreTakenOutOfTheLine)
{
    const GoodCase& c = GetParam();
    SaverOptions o;
    // Starts with text that no case expects, so a parser that succeeds without writing the
    // remaining line is caught.
    char rest[256] = "?";
    char message[512] = "";
    // An assertion that stops the test, because after a refusal the options below would mean
    // nothing. The parser's own message is shown as the reason.
    ASSERT_TRUE(ParseSaverOptions(c.line, &o, rest, sizeof rest, message, sizeof message)) << message;
    EXPECT_STREQ(rest, c.windowsLine);
    EXPECT_EQ(o.hosted, c.hosted);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(o.windowId), c.windowId);
    EXPECT_EQ(o.speed, c.speed);
    EXPECT_EQ(o.wind, c.wind);
    EXPECT_EQ(o.quality, c.quality);
    EXPECT_EQ(o.volume, c.volume);
    EXPECT_EQ(o.balance, c.balance);
    EXPECT_EQ(o.mute, c.mute);
    EXPECT_EQ(o.delayMicroseconds, c.delay);
    EXPECT_EQ(o.showFrameRate, c.fps);
}

// The columns follow GoodCase: line, remaining line, hosted, window id, speed, wind, quality,
// volume, balance, mute, delay, frame rate. A window id sets hosted even without --root, and it
// may be hexadecimal or decimal: 2097153 is the same number as 0x200001. Values may follow a space
// or an equals sign.
const GoodCase goodCases[] = {
    {"tidewander", "tidewander", false, 0, -1, -1, -1, -1, -1, -1, -1, false},
    {"tidewander /s", "tidewander /s", false, 0, -1, -1, -1, -1, -1, -1, -1, false},
    {"tidewander --root", "tidewander", true, 0, -1, -1, -1, -1, -1, -1, -1, false},
    {"tidewander -root", "tidewander", true, 0, -1, -1, -1, -1, -1, -1, -1, false},
    {"tidewander --window-id 0x200001", "tidewander", true, 0x200001, -1, -1, -1, -1, -1, -1, -1, false},
    {"tidewander -window-id 2097153", "tidewander", true, 2097153, -1, -1, -1, -1, -1, -1, -1, false},
    {"tidewander --window-id=0XABC", "tidewander", true, 0xabc, -1, -1, -1, -1, -1, -1, -1, false},
    // As xscreensaver's settings preview writes it: the id after the hack's own switches.
    {"tidewander --root --speed 30 --window-id 0x1e00007", "tidewander", true, 0x1e00007, 30, -1, -1, -1, -1, -1, -1,
     false},
    {"tidewander --speed 0 --wind 100 --quality 8 --volume 0 --balance 100 --mute --delay 0 --fps", "tidewander", false,
     0, 0, 100, 8, 0, 100, 1, 0, true},
    {"tidewander --speed=55 --delay=10000000", "tidewander", false, 0, 55, -1, -1, -1, -1, -1, 10000000, false},
    // Windows switches stay, in order, around the options.
    {"tidewander --speed 7 /p 0x300 --quality 2", "tidewander /p 0x300", false, 0, 7, -1, 2, -1, -1, -1, -1, false},
    {"\"/opt/my saver/tidewander\" -s --wind 3", "\"/opt/my saver/tidewander\" -s", false, 0, -1, 3, -1, -1, -1, -1, -1,
     false},
    // An unknown single-dash switch is a Windows switch: it selects full screen there.
    {"tidewander -speed 5", "tidewander -speed 5", false, 0, -1, -1, -1, -1, -1, -1, -1, false},
};

INSTANTIATE_TEST_SUITE_P(CommandLines, GoodSwitches, testing::ValuesIn(goodCases));

struct BadCase {
    const char* line;
    const char* says; // part of the one-line message
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.line; }

class BadSwitches : public testing::TestWithParam<BadCase> {};

TEST_P(BadSwitches, AreRefusedWithAMessage)
{
    const BadCase& c = GetParam();
    SaverOptions o;
    char message[512] = "";
    // The remaining line is not wanted here, so the call passes a null buffer of size 0.
    EXPECT_FALSE(ParseSaverOptions(c.line, &o, nullptr, 0, message, sizeof message));
    EXPECT_NE(std::string(message).find(c.says), std::string::npos) << message;
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // message begins with the program's name.
    EXPECT_EQ(std::string(message).rfind("tidewander: ", 0), 0u) << message;
}

// Several cases sit one step outside a range: 101 for speed, 9 for quality, 10000001 for the
// delay, and a window id of 0x100000000, which needs 33 bits. The long wind value does not even
// fit 64 bits. A word that starts with a dash is still taken as the value, so "--speed -1"
// complains about "-1" and not about a missing value.
const BadCase badCases[] = {
    {"tidewander --speed 101", "--speed takes a whole number from 0 to 100, not \"101\""},
    {"tidewander --speed -1", "not \"-1\""},
    {"tidewander --speed fast", "not \"fast\""},
    {"tidewander --speed 5.5", "not \"5.5\""},
    {"tidewander --speed=", "not \"\""},
    {"tidewander --quality 9", "from 0 to 8"},
    {"tidewander --wind 99999999999999999999999", "--wind"},
    {"tidewander --volume 100x", "--volume"},
    {"tidewander --balance", "--balance needs a value"},
    {"tidewander --delay 10000001", "from 0 to 10000000"},
    {"tidewander --mute=1", "--mute takes no value"},
    {"tidewander --window-id", "--window-id needs a value"},
    {"tidewander --window-id 0x", "takes a window id"},
    {"tidewander --window-id 0", "takes a window id"},
    {"tidewander --window-id 0x100000000", "takes a window id"},
    {"tidewander --window-id 12ab", "takes a window id"},
    {"tidewander --bogus", "unknown option --bogus\nusage: tidewander"},
    {"tidewander --", "unknown option --"},
};

INSTANTIATE_TEST_SUITE_P(CommandLines, BadSwitches, testing::ValuesIn(badCases));

TEST(SaverUsage, NamesEveryOptionOfTheTable)
{
    char usage[1024];
    FormatSaverUsage(usage, sizeof usage);
    size_t count = 0;
    const OptionEntry* table = SaverOptionTable(&count);
    // The bracket is part of the text searched for, so an option counts as named only where the
    // usage shows it as an optional item such as [--speed.
    for (size_t i = 0; i < count; ++i)
        EXPECT_NE(std::string(usage).find(std::string("[") + table[i].name), std::string::npos) << table[i].name;
    // The usage has to stay on one line, since the message for an unknown option appends it after
    // its own line break.
    EXPECT_EQ(std::string(usage).find('\n'), std::string::npos);
}

// xscreensaver builds the command line from the option file: every switch it
// can write must parse, with the table's ranges and defaults, and every
// option of the table must be offered.
TEST(HostOptionFile, OffersEveryOptionWithTheTablesRangesAndDefaults)
{
    std::ifstream in(TW_SOURCE_DIR "/packaging/tidewander.xml");
    ASSERT_TRUE(in) << "packaging/tidewander.xml";
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    // Returns an attribute's value, or an empty string if the element lacks it. The leading space
    // and the ="  belong to the search, so asking for arg does not find arg-set. The 3 skips the
    // space, the equals sign and the opening quote: with low="0" whose space is at 7, the value
    // begins at 7 + 3 + 3 = 13.
    const auto attribute = [](const std::string& element, const std::string& name) {
        const size_t at = element.find(" " + name + "=\"");
        if (at == std::string::npos)
            return std::string();
        const size_t begin = at + name.size() + 3;
        return element.substr(begin, element.find('"', begin) - begin);
    };
    size_t count = 0;
    const OptionEntry* table = SaverOptionTable(&count);
    std::set<std::string> offered;
    std::vector<std::pair<std::string, std::string>> elements; // kind, text
    // A plain text scan, not an XML parser: it stops at each opening bracket and keeps the
    // elements of three kinds. The whitespace demanded after the kind rules out longer element
    // names, and a closing tag fails the comparison because of its slash. The text kept runs up to
    // the next closing bracket.
    for (size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
        for (const char* kind : {"command", "number", "boolean"})
            if (xml.compare(at + 1, std::strlen(kind), kind) == 0 &&
                std::isspace((unsigned char)xml[at + 1 + std::strlen(kind)]))
                elements.push_back({kind, xml.substr(at, xml.find('>', at) - at)});
    }
    // With nothing found, the loop below would check nothing and still pass.
    ASSERT_FALSE(elements.empty());
    for (const auto& [kind, element] : elements) {
        std::vector<std::string> lines;
        // A boolean element keeps its switch in arg-set, the text for the ticked state; the other
        // two kinds use arg.
        std::string arg = attribute(element, kind == "boolean" ? "arg-set" : "arg");
        ASSERT_FALSE(arg.empty()) << element;
        // The switch name ends at the first space: "--speed %" gives "--speed". Without a space
        // the whole text is the name.
        const std::string name = arg.substr(0, arg.find(' '));
        offered.insert(name);
        const OptionEntry* entry = nullptr;
        for (size_t i = 0; i < count; ++i)
            if (name == table[i].name)
                entry = &table[i];
        ASSERT_NE(entry, nullptr) << name << " is not a switch of ours";
        // The default and the lower limit must equal the table's, but the upper limit may be
        // smaller, so the settings window can offer a narrower range than the command line
        // accepts.
        if (kind == "number") {
            const std::string low = attribute(element, "low"), high = attribute(element, "high"),
                              value = attribute(element, "default");
            EXPECT_EQ(std::stoll(value), entry->defaultValue) << name;
            EXPECT_EQ(std::stoll(low), entry->low) << name;
            EXPECT_LE(std::stoll(high), entry->high) << name;
            // Puts each number where the percent sign stands, so "--speed %" and 30 become
            // "tidewander --root --speed 30". The two limits and the default are each parsed for
            // real.
            for (const std::string& v : {low, high, value})
                lines.push_back("tidewander --root " + arg.substr(0, arg.find('%')) + v);
        } else {
            lines.push_back("tidewander --root " + arg);
        }
        for (const std::string& line : lines) {
            SaverOptions o;
            char message[512] = "";
            EXPECT_TRUE(ParseSaverOptions(line.c_str(), &o, nullptr, 0, message, sizeof message)) << message;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        // The window id is left out because xscreensaver adds that switch itself for its preview;
        // it is not a setting that the user picks.
        if (table[i].kind != OptionKind::WindowId) {
            EXPECT_TRUE(offered.count(table[i].name)) << table[i].name << " is missing from the option file";
        }
    }
}

// The overrides on a real registry store in a temporary folder.
class OptionOverrides : public testing::Test {
protected:
    // Fills the store through an application of its own, started without switches so that no
    // override mixes in. The numbers differ from those the tests pass as switches, so a result
    // shows where it came from. The writer is destroyed on return, before the test makes its own
    // application, because the global application pointers follow construction and destruction.
    void Store()
    {
        COceanSaverApp writer;
        writer.mode = writer.ModeFromCommandLine("tidewander");
        writer.LoadSettings();
        writer.settings.rows[SaverSettings::Speed].number = 11;
        writer.settings.rows[SaverSettings::WindStrength].number = 22;
        writer.settings.rows[SaverSettings::WaterQuality].number = 3;
        writer.soundVolume = 41;
        writer.soundBalance = 61;
        writer.soundMute = 0;
        writer.SaveSettings();
    }

    // Joins the contents of the files below the temporary folder into one text, so a test can
    // compare the whole store before and after without knowing how it is laid out.
    std::string StoredText()
    {
        std::string all;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(config.folder))
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path());
                std::stringstream text;
                text << in.rdbuf();
                all += text.str();
            }
        return all;
    }

    twtest::TempConfigHome config;
};

TEST_F(OptionOverrides, HoldForTheRunAndLeaveTheStoreAsItWas)
{
    Store();
    const std::string before = StoredText();
    // An empty text would equal another empty text, so the comparison at the end would hold even
    // if Store had written nothing.
    ASSERT_FALSE(before.empty());

    COceanSaverApp app;
    app.mode = app.ModeFromCommandLine(
        "tidewander /s --speed 90 --wind 0 --quality 8 --volume 5 --balance 0 --mute "
        "--delay 40000");
    ASSERT_EQ(app.mode, FullScreen);
    EXPECT_EQ(app.frameDelayMicroseconds, 40000);
    app.LoadSettings();
    // The settings count from 1 while the switches count from 0, so each numeric switch arrives
    // one higher: speed 90 becomes 91, wind 0 becomes 1 and quality 8 becomes 9. Volume and
    // balance follow the same rule below. Mute is a plain flag and the delay is kept as given.
    EXPECT_EQ(app.settings.number(SaverSettings::Speed), 91u);
    EXPECT_EQ(app.settings.number(SaverSettings::WindStrength), 1u);
    EXPECT_EQ(app.settings.number(SaverSettings::WaterQuality), 9u);
    EXPECT_EQ(app.soundVolume, 6u);
    EXPECT_EQ(app.soundBalance, 1u);
    EXPECT_EQ(app.soundMute, 1u);
    EXPECT_EQ(StoredText(), before);
}

TEST_F(OptionOverrides, AbsentSwitchesKeepTheStoredValues)
{
    Store();
    COceanSaverApp app;
    // Just one switch is given: wind 50 arrives as 51, while speed and volume keep the stored 11
    // and 41.
    app.mode = app.ModeFromCommandLine("tidewander /t --wind 50");
    app.LoadSettings();
    EXPECT_EQ(app.settings.number(SaverSettings::Speed), 11u);
    EXPECT_EQ(app.settings.number(SaverSettings::WindStrength), 51u);
    EXPECT_EQ(app.soundVolume, 41u);
    // The delay has no stored value to fall back on, so -1 remains as the sign that no delay was
    // asked for.
    EXPECT_EQ(app.frameDelayMicroseconds, -1);
}

// The dialog's OK writes what it shows: a switch must never get that far.
TEST_F(OptionOverrides, TheConfigurationDialogNeverSeesThem)
{
    Store();
    COceanSaverApp app;
    app.mode = app.ModeFromCommandLine("tidewander /c --speed 90 --mute");
    ASSERT_EQ(app.mode, Configure);
    app.LoadSettings();
    // The stored 11 and not 91: in this mode LoadSettings leaves the overrides out, so the dialog
    // shows and saves the user's own values.
    EXPECT_EQ(app.settings.number(SaverSettings::Speed), 11u);
    EXPECT_EQ(app.soundMute, 0u);
}

} // namespace
