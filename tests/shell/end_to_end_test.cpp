// The real executable under the test's X server, driven with xdotool: the
// windows of each run mode, the input that ends (or does not end) saving, and
// the error display when Direct3D cannot be had.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/shell/saver_process.h"
#include "tests/support/net_wm_icon.h"

namespace {

using e2e::SaverProcess;
using e2e::WindowInfo;

constexpr double startSeconds = e2e::kStartSeconds;
constexpr char title[] = "Ocean";
// Makes Direct3D impossible to create for real: SDL cannot load OpenGL.
const std::vector<std::string> noOpenGl = {"SDL_OPENGL_LIBRARY=/nonexistent/libGL.so.1"};

bool MentionsXError(const std::string& errorOutput)
{
    return errorOutput.find("X Error") != std::string::npos || errorOutput.find("BadWindow") != std::string::npos ||
           errorOutput.find("BadDrawable") != std::string::npos;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class EndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        if (!server.ok())
            GTEST_SKIP() << "Xvfb could not be started";
        ASSERT_TRUE(x.ok());
        // Park the pointer where the windows under test do not reach.
        e2e::XdoTool({"mousemove", "2", "2"});
    }

    bool StaysRunning(SaverProcess& saver, double seconds) { return !saver.WaitForExit(seconds) && saver.Running(); }

    e2e::XServer server;
    e2e::XDisplay x{server.name()};
};

TEST_F(EndToEnd, TestWindowIgnoresInputAndEndsWhenClosed)
{
    SaverProcess saver({"/t"});
    const auto windows = x.WaitForWindows(title, 1, startSeconds);
    ASSERT_EQ(windows.size(), 1u);
    const WindowInfo& w = windows[0];
    EXPECT_EQ(w.width, 600);
    EXPECT_EQ(w.height, 400);
    EXPECT_EQ(w.x, 50);
    EXPECT_EQ(w.y, 50);

    const std::string id = std::to_string(w.id);
    e2e::XdoTool({"mousemove", "--window", id, "100", "100"});
    e2e::XdoTool({"mousemove", "--window", id, "200", "150"});
    e2e::XdoTool({"click", "1"});
    e2e::XdoTool({"key", "--window", id, "space"});
    for (int i = 0; i < 8; ++i)
        e2e::XdoTool({"mousemove", "--window", id, std::to_string(20 + 30 * i), "60"});
    EXPECT_TRUE(StaysRunning(saver, 1.0));
    e2e::SaveScreenshot("test-window");

    x.SendClose(w.id);
    ASSERT_TRUE(saver.WaitForExit(e2e::kExitSeconds));
    EXPECT_EQ(saver.ExitCode(), 0);
}

// The icon is set just after the window appears, first in SDL's one size and
// then in all of them: wait for the full set, generously.
TEST_F(EndToEnd, TestWindowAndConfigurationDialogCarryTheIcon)
{
    auto iconOf = [&](unsigned long id) {
        std::vector<std::pair<long, long>> sizes;
        e2e::WaitUntil(10, [&] { return (sizes = xtest::NetWmIconSizes(x.get(), id)) == xtest::kSaverIconSizes; });
        return sizes;
    };
    {
        SaverProcess saver({"/t"});
        const auto windows = x.WaitForWindows(title, 1, startSeconds);
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(iconOf(windows[0].id), xtest::kSaverIconSizes) << "the test window";
    }
    SaverProcess saver({"/c"});
    const auto dialogs = x.WaitForWindows("Tidewander Screensaver", 1, startSeconds);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(iconOf(dialogs[0].id), xtest::kSaverIconSizes) << "the GTK dialog";
}

TEST_F(EndToEnd, FullScreenCoversTheMonitorAndEndsOnAKey)
{
    SaverProcess saver({"/s"});
    const auto windows = x.WaitForWindows(title, 1, startSeconds);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].x, 0);
    EXPECT_EQ(windows[0].y, 0);
    EXPECT_EQ(windows[0].width, x.ScreenWidth());
    EXPECT_EQ(windows[0].height, x.ScreenHeight());
    EXPECT_TRUE(x.HasProperty(windows[0].id, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"));
    EXPECT_TRUE(StaysRunning(saver, 1.0));
    e2e::SaveScreenshot("full-screen");
    e2e::XdoTool({"key", "--window", std::to_string(windows[0].id), "a"});
    ASSERT_TRUE(saver.WaitForExit(e2e::kExitSeconds));
    EXPECT_EQ(saver.ExitCode(), 0);
}

TEST_F(EndToEnd, FullScreenEndsOnAClick)
{
    SaverProcess saver({"/s"});
    ASSERT_EQ(x.WaitForWindows(title, 1, startSeconds).size(), 1u);
    EXPECT_TRUE(StaysRunning(saver, 1.0));
    // Into the window first, so the click lands in it (one move of the six).
    e2e::XdoTool({"mousemove", "300", "300"});
    e2e::XdoTool({"click", "1"});
    ASSERT_TRUE(saver.WaitForExit(e2e::kExitSeconds));
    EXPECT_EQ(saver.ExitCode(), 0);
}

TEST_F(EndToEnd, FullScreenEndsOnTheSixthMove)
{
    SaverProcess saver({"/s"});
    ASSERT_EQ(x.WaitForWindows(title, 1, startSeconds).size(), 1u);
    EXPECT_TRUE(StaysRunning(saver, 1.5));
    for (int i = 1; i <= 5; ++i) {
        e2e::XdoTool({"mousemove", std::to_string(100 + 40 * i), std::to_string(100 + 20 * i)});
        e2e::Sleep(0.2);
    }
    EXPECT_TRUE(StaysRunning(saver, 1.0)) << "five moves must not end saving";
    e2e::XdoTool({"mousemove", "700", "500"});
    ASSERT_TRUE(saver.WaitForExit(e2e::kExitSeconds)) << "the sixth move to a new position ends saving";
    EXPECT_EQ(saver.ExitCode(), 0);
}

TEST_F(EndToEnd, PreviewLivesInItsParentAndEndsWithIt)
{
    const Window parent = x.CreateParentWindow(300, 200, 320, 240);
    // Known deviation: on a busy machine LeakSanitizer's own tracer can crash
    // (signal 11) in this exit, right after the pane's window went with its
    // parent, and the run then ends with 1. The other runs of the saver keep the leak check.
    SaverProcess saver({"/p", std::to_string(parent)}, {"ASAN_OPTIONS=detect_leaks=0"});
    const auto windows = x.WaitForChildren(parent, 1, startSeconds);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].x, 300);
    EXPECT_EQ(windows[0].y, 200);
    EXPECT_EQ(windows[0].width, 320);
    EXPECT_EQ(windows[0].height, 240);
    // The pane is black until the device draws the sea into it.
    EXPECT_TRUE(e2e::WaitUntil(startSeconds, [&] { return x.Pixel(460, 320) != 0x000000u; })) << "the preview draws";

    const std::string id = std::to_string(windows[0].id);
    for (int i = 0; i < 8; ++i)
        e2e::XdoTool({"mousemove", std::to_string(310 + 20 * i), "250"});
    e2e::XdoTool({"click", "1"});
    e2e::XdoTool({"key", "--window", id, "Return"});
    EXPECT_TRUE(StaysRunning(saver, 1.0)) << "input never ends the preview";
    e2e::SaveScreenshot("preview");

    x.Destroy(parent);
    ASSERT_TRUE(saver.WaitForExit(e2e::kExitSeconds));
    EXPECT_EQ(saver.ExitCode(), 0);
}

// Another client (xkill, a session ending) destroys the saver's window while
// frames, or the error box without a device, are being presented to it.
struct DestroyedWindowCase {
    const char* name;
    const char* mode;
    std::vector<std::string> environment;
};

void PrintTo(const DestroyedWindowCase& c, std::ostream* os) { *os << c.name; }

class WindowDestroyedByAnotherClient : public EndToEnd, public testing::WithParamInterface<DestroyedWindowCase> {};

TEST_P(WindowDestroyedByAnotherClient, EndsTheModeCleanly)
{
    SaverProcess saver({GetParam().mode}, GetParam().environment);
    const auto windows = x.WaitForWindows(title, 1, startSeconds);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(StaysRunning(saver, 1.0));
    x.Destroy(windows[0].id);
    ASSERT_TRUE(saver.WaitForExit(10)) << saver.ErrorOutput();
    EXPECT_EQ(saver.ExitCode(), 0) << saver.ErrorOutput();
    EXPECT_FALSE(MentionsXError(saver.ErrorOutput())) << saver.ErrorOutput();
}

INSTANTIATE_TEST_SUITE_P(Modes, WindowDestroyedByAnotherClient,
                         testing::Values(DestroyedWindowCase{"Test", "/t", {}},
                                         DestroyedWindowCase{"FullScreen", "/s", {}},
                                         DestroyedWindowCase{"TestShowingItsError", "/t", noOpenGl}),
                         [](const testing::TestParamInfo<DestroyedWindowCase>& info) { return info.param.name; });

TEST_F(EndToEnd, LostXServerEndsTheProcessWithOneLine)
{
    SaverProcess saver({"/t"});
    ASSERT_EQ(x.WaitForWindows(title, 1, startSeconds).size(), 1u);
    EXPECT_TRUE(StaysRunning(saver, 1.0));
    x.Close();
    server.Stop();
    ASSERT_TRUE(saver.WaitForExit(10));
    EXPECT_NE(saver.ExitCode(), 0);
    const std::string message = saver.ErrorOutput();
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_NE(message.find("\"" + server.name() + "\""), std::string::npos) << message;
}

TEST_F(EndToEnd, ErrorBoxBouncesOnTheMonitorAndAKeyStillEnds)
{
    SaverProcess saver({"/s"}, noOpenGl);
    const auto windows = x.WaitForWindows(title, 1, startSeconds);
    ASSERT_EQ(windows.size(), 1u);
    // Black around the box; the box itself in the window colour, framed.
    // 300 x 150 pixels, sampled every 16: about 175 samples, less the text.
    unsigned boxPixels = 0;
    const bool painted = e2e::WaitUntil(startSeconds, [&] {
        boxPixels = 0;
        for (int yy = 0; yy < x.ScreenHeight(); yy += 16)
            for (int xx = 0; xx < x.ScreenWidth(); xx += 16)
                boxPixels += x.Pixel(xx, yy) == 0xFFFFFFu;
        return boxPixels > 80u;
    });
    e2e::SaveScreenshot("error-box");
    EXPECT_TRUE(painted) << "the box is painted";
    EXPECT_EQ(x.Pixel(5, 5), 0x000000u);
    EXPECT_EQ(x.Pixel(x.ScreenWidth() - 5, x.ScreenHeight() - 5), 0x000000u);
    EXPECT_GT(boxPixels, 80u);
    EXPECT_LT(boxPixels, 260u);
    e2e::XdoTool({"key", "--window", std::to_string(windows[0].id), "a"});
    ASSERT_TRUE(saver.WaitForExit(e2e::kExitSeconds));
    EXPECT_EQ(saver.ExitCode(), 0);
}

// The error display steps on a timer and sleeps in between; a spinning
// loop spends about a core on it.
TEST_F(EndToEnd, ErrorBoxIdlesBetweenItsSteps)
{
    SaverProcess saver({"/s"}, noOpenGl);
    ASSERT_EQ(x.WaitForWindows(title, 1, startSeconds).size(), 1u);
    e2e::Sleep(0.5);
    const double before = saver.CpuSeconds();
    e2e::Sleep(3.0);
    const double after = saver.CpuSeconds();
    ASSERT_GE(before, 0);
    ASSERT_GE(after, 0);
    EXPECT_LT(after - before, 0.6) << "CPU seconds in 3 s of the error display";
}

// The loop waits between paced frames; a key during the wait is handled when
// it arrives, not when the wait would have ended.
TEST_F(EndToEnd, KeyDuringThePacedWaitEndsFullScreenAtOnce)
{
    SaverProcess saver({"/s"});
    const auto windows = x.WaitForWindows(title, 1, startSeconds);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(StaysRunning(saver, 1.0));
    e2e::XdoTool({"key", "--window", std::to_string(windows[0].id), "a"});
    EXPECT_TRUE(saver.WaitForExit(3.0)) << "still running 3 s after the key";
    ASSERT_TRUE(saver.WaitForExit(10));
    EXPECT_EQ(saver.ExitCode(), 0);
}

TEST_F(EndToEnd, PreviewWithoutDeviceFillsThePaneWithItsMessage)
{
    const Window parent = x.CreateParentWindow(400, 300, 200, 150);
    SaverProcess saver({"/p", std::to_string(parent)}, noOpenGl);
    ASSERT_EQ(x.WaitForChildren(parent, 1, startSeconds).size(), 1u);
    e2e::WaitUntil(startSeconds, [&] { return x.Pixel(400 + 10, 300 + 10) == 0xFFFFFFu; });
    e2e::SaveScreenshot("preview-error");
    EXPECT_EQ(x.Pixel(400 + 10, 300 + 10), 0xFFFFFFu) << "the box fills the pane";
    EXPECT_EQ(x.Pixel(400 + 190, 300 + 140), 0xFFFFFFu);
    x.Destroy(parent);
    ASSERT_TRUE(saver.WaitForExit(e2e::kExitSeconds));
    EXPECT_EQ(saver.ExitCode(), 0);
}

TEST_F(EndToEnd, ConfigurationShowsTheErrorInAMessageBox)
{
    SaverProcess saver({"/c"}, noOpenGl);
    const auto boxes = x.WaitForWindows(title, 1, startSeconds);
    ASSERT_EQ(boxes.size(), 1u) << "a message box captioned with the title";
    e2e::SaveScreenshot("configure-error");
    EXPECT_TRUE(StaysRunning(saver, 0.5));
    e2e::XdoTool({"key", "--window", std::to_string(boxes[0].id), "Return"});
    ASSERT_TRUE(saver.WaitForExit(e2e::kExitSeconds));
    EXPECT_EQ(saver.ExitCode(), 0);
}

// The host destroys the preview pane while the saver is still starting: before
// its window exists, around its creation, after it. Start-up is slower under the
// sanitizers, so the half-second pause that follows the window's creation is
// also hit directly, counted from the moment its window appears in the pane.
struct PreviewRace {
    const char* name;
    double seconds;
    bool fromPane; // counted from the pane's child appearing, not from the start
};

void PrintTo(const PreviewRace& race, std::ostream* os) { *os << race.name; }

class PreviewHostGone : public EndToEnd, public testing::WithParamInterface<PreviewRace> {};

TEST_P(PreviewHostGone, EndsPromptlyWithoutAnXError)
{
    const Window parent = x.CreateParentWindow(300, 200, 320, 240);
    SaverProcess saver({"/p", std::to_string(parent)});
    if (GetParam().fromPane) {
        ASSERT_EQ(x.WaitForChildren(parent, 1, startSeconds).size(), 1u);
    }
    e2e::Sleep(GetParam().seconds);
    x.Destroy(parent);
    const auto destroyed = std::chrono::steady_clock::now();
    ASSERT_TRUE(saver.WaitForExit(10)) << "still running after the host's window is gone";
    // Generous against a loaded machine; an unloaded one ends well within a second.
    RecordProperty("secondsToEnd", std::to_string(SecondsSince(destroyed)));
    EXPECT_LT(SecondsSince(destroyed), 5.0);
    EXPECT_EQ(saver.ExitCode(), 0) << saver.ErrorOutput();
    EXPECT_FALSE(MentionsXError(saver.ErrorOutput())) << saver.ErrorOutput();
}

INSTANTIATE_TEST_SUITE_P(Races, PreviewHostGone,
                         testing::Values(PreviewRace{"AtStart", 0.0, false}, PreviewRace{"After100ms", 0.1, false},
                                         PreviewRace{"After300ms", 0.3, false}, PreviewRace{"After600ms", 0.6, false},
                                         PreviewRace{"AsThePaneAppears", 0.0, true},
                                         PreviewRace{"DuringThePause", 0.25, true}),
                         [](const testing::TestParamInfo<PreviewRace>& info) { return info.param.name; });

} // namespace

namespace {

// Without an X server to draw on, every mode that shows something says so in
// one line and fails at once, instead of rendering where no one can see it.
struct NoDisplayCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> environment; // DISPLAY and the video driver
    const char* named; // what the message must name
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }

class NoDisplay : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, SaysSoInOneLineAndFails)
{
    std::vector<std::string> environment = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"};
    environment.insert(environment.end(), GetParam().environment.begin(), GetParam().environment.end());
    const auto start = std::chrono::steady_clock::now();
    SaverProcess saver(GetParam().arguments, environment);
    ASSERT_TRUE(saver.WaitForExit(10)) << "still running without a display";
    EXPECT_LT(SecondsSince(start), 2.0);
    EXPECT_NE(saver.ExitCode(), 0);
    const std::string message = saver.ErrorOutput();
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_NE(message.find(GetParam().named), std::string::npos) << message;
}

std::vector<NoDisplayCase> NoDisplayCases()
{
    const std::vector<std::pair<const char*, std::vector<std::string>>> modes = {
        {"FullScreen", {"/s"}}, {"Test", {"/t"}}, {"Preview", {"/p", "4194305"}},
        {"Configure", {"/c"}},  {"NoSwitch", {}}, {"OtherLetter", {"/x"}},
    };
    std::vector<NoDisplayCase> cases;
    for (const auto& [name, arguments] : modes) {
        cases.push_back({name, arguments, {"DISPLAY"}, "DISPLAY"});
        cases.push_back({name, arguments, {"DISPLAY=:1999"}, "\":1999\""});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryMode, NoDisplay, testing::ValuesIn(NoDisplayCases()),
                         [](const testing::TestParamInfo<NoDisplayCase>& info) {
                             return std::string(info.param.name) +
                                    (info.param.environment[0] == "DISPLAY" ? "Unset" : "Unreachable");
                         });

// Asked for by name, the offscreen driver still serves (benchmarks run on it).
TEST(NoDisplayOffscreen, RunsWhenAskedFor)
{
    SaverProcess saver({"/t"}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=offscreen"});
    EXPECT_FALSE(saver.WaitForExit(3.0)) << saver.ErrorOutput();
}

} // namespace

namespace {

// Run by tests/display/run-two-monitors.sh on Xorg's dummy driver with two
// outputs: DUMMY0 at 0,0 (1024x768) and DUMMY1 right of it (800x600).
class TwoMonitorEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        const char* layout = std::getenv("TW_TWO_MONITORS");
        if (!layout || std::string(layout) != "right")
            GTEST_SKIP() << "needs the two-monitor X server of run-two-monitors.sh";
        ASSERT_TRUE(x.ok());
        e2e::XdoTool({"mousemove", "2", "2"});
    }
    e2e::XDisplay x{std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""};
};

TEST_F(TwoMonitorEndToEnd, OneWindowPerMonitorTheSecondOwnedByTheFirstAndAKeyEndsBoth)
{
    SaverProcess saver({"/s"});
    auto windows = x.WaitForWindows(title, 2, startSeconds);
    ASSERT_EQ(windows.size(), 2u);
    e2e::Sleep(1.0);
    windows = x.FindWindows(title);
    ASSERT_EQ(windows.size(), 2u);
    const WindowInfo* first = windows[0].x == 0 ? &windows[0] : &windows[1];
    const WindowInfo* second = first == &windows[0] ? &windows[1] : &windows[0];
    EXPECT_EQ(first->x, 0);
    EXPECT_EQ(first->width, 1024);
    EXPECT_EQ(first->height, 768);
    EXPECT_EQ(second->x, 1024);
    EXPECT_EQ(second->width, 800);
    EXPECT_EQ(second->height, 600);
    EXPECT_EQ(x.TransientFor(second->id), first->id) << "the second window is owned by the first";
    EXPECT_NE(x.TransientFor(first->id), second->id) << "the first window has no saver window as owner";
    e2e::SaveScreenshot("two-monitors");
    // A real key press (XTEST), as the keyboard gives it, to whichever window has it.
    e2e::XdoTool({"key", "a"});
    ASSERT_TRUE(saver.WaitForExit(e2e::kExitSeconds));
    EXPECT_EQ(saver.ExitCode(), 0);
    EXPECT_TRUE(x.FindWindows(title).empty());
}

} // namespace
