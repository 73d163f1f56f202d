// The screen-saver command-line grammar, one row per command line.
#include <gtest/gtest.h>

#include "shell/command_line.h"

namespace {

struct CommandLineCase {
    const char* line;
    RunMode mode;
    uintptr_t parent;
};

void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.line; }

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, GivesModeAndParent)
{
    const CommandLineCase& c = GetParam();
    // The start value is neither null nor expected by a row, so rows with parent 0 prove that the
    // parser clears the parent itself.
    HWND parent = reinterpret_cast<HWND>(static_cast<uintptr_t>(0xdead));
    EXPECT_EQ(ParseSaverCommandLine(c.line, &parent), c.mode) << c.line;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(parent), c.parent) << c.line;
}

// A quoted program is skipped as a whole: in "/opt/a-b/c /s" -t the /s belongs to the path and the
// mode is Test. No switch at all means Configure, while a bare slash or an unknown letter means
// FullScreen. The parent may follow the letter directly, after a colon or after a blank, and /t
// ignores it. 4294967295 is the largest 32-bit value and is kept; one more gives 0, in decimal as
// in hexadecimal.
const CommandLineCase cases[] = {
    {"tidewander", Configure, 0},
    {"tidewander ", Configure, 0},
    {"tidewander nothing here", Configure, 0},
    {"\"/opt/my saver/tide-wander.scr\"", Configure, 0},
    {"\"/opt/my saver/tide-wander.scr\" /p 77", Preview, 77},
    {"\"/opt/a-b/c /s\" -t", Test, 0},
    {"\"unterminated /s", Configure, 0},
    {"tidewander /S", FullScreen, 0},
    {"tidewander /s", FullScreen, 0},
    {"tidewander /x", FullScreen, 0},
    {"tidewander /", FullScreen, 0},
    {"tidewander /p", Preview, 0},
    {"tidewander /p abc", Preview, 0},
    {"tidewander /p 1234", Preview, 1234},
    {"tidewander /p:1234", Preview, 1234},
    {"tidewander /c:1234", Configure, 1234},
    {"tidewander /c", Configure, 0},
    {"tidewander -P1234", Preview, 1234},
    {"tidewander /a 5", PasswordChange, 5},
    {"tidewander /t", Test, 0},
    {"tidewander /t 99", Test, 0},
    {"tidewander /p 4294967295", Preview, 4294967295u},
    // Too large for a 32-bit window handle: no parent rather than a wrong one.
    {"tidewander /p 4294967296", Preview, 0},
    {"tidewander /p 99999999999999999999999", Preview, 0},
    // Hosts write X window ids in hexadecimal.
    {"tidewander /p 0x200001", Preview, 0x200001},
    {"tidewander /p:0XfFfFfFfF", Preview, 0xffffffffu},
    {"tidewander /p 0x", Preview, 0},
    {"tidewander /p 0x100000000", Preview, 0},
    // Only the first switch counts.
    {"tidewander /t /s", Test, 0},
    {"C:\\saver.scr /p 12 /c 34", Preview, 12},
};

INSTANTIATE_TEST_SUITE_P(Grammar, CommandLineTest, testing::ValuesIn(cases));

TEST(CommandLine, NullLineIsConfigure)
{
    // Starting from a non-null handle shows that a null line also resets the parent, instead of
    // returning early and leaving the caller's old value.
    HWND parent = reinterpret_cast<HWND>(static_cast<uintptr_t>(1));
    EXPECT_EQ(ParseSaverCommandLine(nullptr, &parent), Configure);
    EXPECT_EQ(parent, nullptr);
}

} // namespace
