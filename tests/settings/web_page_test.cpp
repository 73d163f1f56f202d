// The browser command: how the URL is put into the registered command, and
// what a real started program receives.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/shell_execute.h"
#include "settings/web_page.h"

namespace {

using Arguments = std::vector<std::string>;

// Expected holds the whole argument vector with the program first, so an extra, missing or wrongly
// split argument fails the comparison.
struct BrowserCase {
    const char* command;
    const char* url;
    Arguments expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BrowserCase; without it a failing case is printed as raw bytes.
void PrintTo(const BrowserCase& c, std::ostream* os) { *os << c.command; }

class BrowserArgumentsTest : public testing::TestWithParam<BrowserCase> {};

TEST_P(BrowserArgumentsTest, UrlIsOneArgument)
{
    const BrowserCase& c = GetParam();
    EXPECT_EQ(BrowserArguments(c.command, c.url), c.expected) << c.command;
}

// Only the first quoted "%1" is replaced, and text touching it stays in the same argument:
// --url="%1" becomes --url= followed by the URL. A second one remains a literal %1. An unquoted %1
// is no placeholder, so it stays and the URL is appended. Quotes and blanks inside the URL do not
// split it, and an empty URL still yields an empty argument.
const BrowserCase browserCases[] = {
    {"\"/usr/bin/my browser\" \"%1\"", "http://a.example/", {"/usr/bin/my browser", "http://a.example/"}},
    {"/usr/bin/browser", "http://a.example/", {"/usr/bin/browser", "http://a.example/"}},
    {"/usr/bin/browser --new-window \"%1\" --x", "u", {"/usr/bin/browser", "--new-window", "u", "--x"}},
    {"browser --url=\"%1\"", "http://x/?a=1&b=2", {"browser", "--url=http://x/?a=1&b=2"}},
    {"browser \"%1\" \"%1\"", "u", {"browser", "u", "%1"}},
    {"browser %1", "u", {"browser", "%1", "u"}},
    {"browser \"%1\"", "http://x/\"; rm -rf ~ #", {"browser", "http://x/\"; rm -rf ~ #"}},
    {"browser \"%1\"", "a b $(touch /tmp/x) `id` | c", {"browser", "a b $(touch /tmp/x) `id` | c"}},
    {"browser \"%1\"", "", {"browser", ""}},
};

INSTANTIATE_TEST_SUITE_P(Commands, BrowserArgumentsTest, testing::ValuesIn(browserCases));

TEST(SplitCommandLine, FollowsTheWindowsRules)
{
    EXPECT_EQ(win32::SplitCommandLine("a  \"b c\"\td"), (Arguments{"a", "b c", "d"}));
    // The raw line is "a\"b" c\\"d e". A backslash before a quote makes the quote literal; two
    // before a quote give one backslash and the quote still opens, so c and d e join.
    EXPECT_EQ(win32::SplitCommandLine("\"a\\\"b\" c\\\\\"d e\""), (Arguments{"a\"b", "c\\d e"}));
    EXPECT_EQ(win32::SplitCommandLine("C:\\path\\x.exe"), (Arguments{"C:\\path\\x.exe"}));
    // Blanks alone give no arguments at all, not one empty argument.
    EXPECT_EQ(win32::SplitCommandLine("   "), Arguments{});
    EXPECT_EQ(win32::SplitCommandLine("\"unterminated arg"), (Arguments{"unterminated arg"}));
}

// A registered browser that records its arguments, one per NUL-terminated entry.
class DefaultBrowserTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tw-browser-XXXXXX";
        // mkdtemp writes the chosen name over the X characters, so pattern has to be a writable
        // array and is copied to folder only afterwards.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        mkdir((folder + "/tidewander").c_str(), 0700);
        previousConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        // The blank in the name forces each test to quote the program in its command.
        browser = folder + "/fake browser";
        std::ofstream script(browser);
        // The list is written to args.tmp and then renamed, so a reader waiting for args never
        // sees half of it. NUL ends each entry because no argument can contain one. "$@" leaves
        // out the program name, so recorded lists start at the first real argument.
        script << "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"" << folder << "/args.tmp\"\nmv \"" << folder
               << "/args.tmp\" \"" << folder << "/args\"\n";
        script.close();
        chmod(browser.c_str(), 0755);
    }
    void TearDown() override
    {
        if (previousConfig.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", previousConfig.c_str(), 1);
        std::system(("rm -rf '" + folder + "'").c_str());
    }
    // Each call rewrites the file, so a later command replaces the earlier one.
    void RegisterCommand(const std::string& command)
    {
        std::string escaped;
        for (char c : command) {
            // Inside a quoted .reg value both characters need a backslash: "%1" is stored as
            // \"%1\".
            if (c == '"' || c == '\\')
                escaped += '\\';
            escaped += c;
        }
        std::ofstream reg(folder + "/tidewander/classes.reg");
        reg << "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\http\\shell\\open\\command]\n@=\"" << escaped << "\"\n";
    }
    Arguments RecordedArguments()
    {
        const std::string path = folder + "/args";
        // The browser runs on its own after the launch returns, so wait up to 200 times 20 ms,
        // about 4 s. If the file never comes, the result is an empty list and the caller's
        // comparison fails.
        for (int i = 0; i < 200 && access(path.c_str(), F_OK) != 0; ++i)
            usleep(20000);
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        Arguments arguments;
        std::string item;
        for (char c : all.str()) {
            if (c == '\0') {
                arguments.push_back(item);
                item.clear();
            } else {
                item += c;
            }
        }
        return arguments;
    }
    std::string folder, browser, previousConfig;
};

TEST_F(DefaultBrowserTest, QuotedPlaceholderGetsTheWholeUrl)
{
    RegisterCommand("\"" + browser + "\" -new \"%1\"");
    const char* url = "http://example.org/a b?q=\"x\";echo pwned>&2|$(id)";
    ASSERT_TRUE(LaunchDefaultBrowser(url));
    EXPECT_EQ(RecordedArguments(), (Arguments{"-new", url}));
}

TEST_F(DefaultBrowserTest, CommandWithoutPlaceholderGetsTheUrlAppended)
{
    RegisterCommand("\"" + browser + "\"");
    ASSERT_TRUE(LaunchDefaultBrowser("http://example.org/"));
    EXPECT_EQ(RecordedArguments(), (Arguments{"http://example.org/"}));
}

// The command is read into 260 characters: one of 259 and its terminator
// fits, one more does not.
TEST_F(DefaultBrowserTest, ACommandFillingTheWholeBufferStillStarts)
{
    const std::string program = "\"" + browser + "\"";
    const std::string placeholder = " \"%1\"";
    for (size_t length : {size_t(MAX_PATH - 1), size_t(MAX_PATH)}) {
        SCOPED_TRACE(length);
        // The padding below is an unsigned subtraction, which would wrap to a huge length if the
        // program path were too long.
        ASSERT_LT(program.size() + placeholder.size(), length);
        // Padding goes between program and placeholder, where a run of blanks is one separator, so
        // the arguments stay the same at either length.
        RegisterCommand(program + std::string(length - program.size() - placeholder.size(), ' ') + placeholder);
        EXPECT_EQ(LaunchDefaultBrowser("http://example.org/"), length < MAX_PATH);
    }
    EXPECT_EQ(RecordedArguments(), (Arguments{"http://example.org/"}));
}

TEST_F(DefaultBrowserTest, MissingCommandOrProgramFails)
{
    // Nothing is registered yet here; the second attempt has a command whose program does not
    // exist.
    EXPECT_FALSE(LaunchDefaultBrowser("http://example.org/"));
    RegisterCommand("/nonexistent/browser \"%1\"");
    EXPECT_FALSE(LaunchDefaultBrowser("http://example.org/"));
}

TEST_F(DefaultBrowserTest, UrlThatWouldBeAnOptionIsRefused)
{
    RegisterCommand("\"" + browser + "\" \"%1\"");
    EXPECT_FALSE(LaunchDefaultBrowser("--renderer-cmd-prefix=/bin/sh"));
}

} // namespace
