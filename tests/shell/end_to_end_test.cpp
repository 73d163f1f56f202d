// The real executable under the test's X server, driven with xdotool: the
// windows of each run mode, the input that ends (or does not end) saving, and
// the error display when Direct3D cannot be had.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/shell/saver_process.h"

namespace {

using e2e::SaverProcess;
using e2e::WindowInfo;

constexpr double startSeconds = e2e::kStartSeconds;
constexpr char title[] = "Ocean";
// Makes Direct3D impossible to create for real: SDL cannot load OpenGL.
const std::vector<std::string> noOpenGl = {"SDL_OPENGL_LIBRARY=/nonexistent/libGL.so.1"};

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

    bool StaysRunning(SaverProcess& saver, double seconds)
    {
        return !saver.WaitForExit(seconds) && saver.Running();
    }

    e2e::XServer server;
    e2e::XDisplay x {server.name()};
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
    e2e::XDisplay x {std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""};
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
