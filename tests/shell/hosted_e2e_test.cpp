// The hosted mode as a Linux screen-saver host runs it: the real executable
// drawing into a window this test makes, following its size, leaving the input
// to it, and ending on SIGTERM or with the window; and the session bus it must
// neither use to hold the screen saver off nor start.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/shell/saver_process.h"

namespace {

using e2e::SaverProcess;
using e2e::WindowInfo;

constexpr double startSeconds = 20; // llvmpipe start-up under the sanitizers is slow
constexpr unsigned paneColour = 0x404040; // what CreateParentWindow fills with

std::string Hex(Window window)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

using e2e::ReadFile;

class Hosted : public e2e::ServerTest {
protected:
    // A few pixels across the window's area, as one string to compare.
    std::string Sample(const WindowInfo& w)
    {
        std::string s;
        for (int i = 1; i < 4; ++i)
            for (int j = 1; j < 4; ++j)
                s += std::to_string(x.Pixel(w.x + w.width * i / 4, w.y + w.height * j / 4)) + ",";
        return s;
    }

    // Waits until the saver's child covers the pane and shows something other
    // than the pane's own grey or black.
    bool WaitUntilDrawn(Window pane, int width, int height, WindowInfo* child)
    {
        return e2e::WaitUntil(startSeconds, [&] {
            const auto children = x.ChildrenOf(pane);
            if (children.size() != 1 || children[0].width != width || children[0].height != height)
                return false;
            *child = children[0];
            const unsigned p = x.Pixel(child->x + width / 2, child->y + height / 3);
            return p != paneColour && p != 0 && p != 0xFFFFFFFFu;
        });
    }

    bool Moves(const WindowInfo& w)
    {
        const std::string first = Sample(w);
        return e2e::WaitUntil(10, [&] { return Sample(w) != first; });
    }

    std::string LogPath() { return folder + "/saver.log"; }
};

TEST_F(Hosted, DrawsTheMovingSeaInTheGivenWindowFollowsItsSizeAndEndsWithIt)
{
    const Window pane = x.CreateParentWindow(100, 80, 320, 240);
    SaverProcess saver({"--window-id", Hex(pane)});
    WindowInfo child;
    ASSERT_TRUE(WaitUntilDrawn(pane, 320, 240, &child));
    EXPECT_EQ(child.x, 100);
    EXPECT_EQ(child.y, 80);
    EXPECT_TRUE(Moves(child)) << "the sea and the camera move";
    EXPECT_TRUE(x.FindWindows("Ocean").empty()) << "no window of our own beside the host's";

    XResizeWindow(x.get(), pane, 500, 360);
    XSync(x.get(), False);
    ASSERT_TRUE(WaitUntilDrawn(pane, 500, 360, &child)) << "the drawing follows the window's new size";
    // The part that is new after the resize is drawn too, not left as the pane's grey.
    EXPECT_TRUE(e2e::WaitUntil(10, [&] {
        const unsigned p = x.Pixel(100 + 480, 80 + 340);
        return p != paneColour && p != 0;
    }));
    e2e::SaveScreenshot("hosted-resized");

    x.Destroy(pane);
    ASSERT_TRUE(saver.WaitForExit(10)) << "the window's destruction ends the saver";
    EXPECT_EQ(saver.ExitCode(), 0);
}

// After a resize the picture is drawn at the window's new size, not the old
// one stretched: the frame-rate overlay's backing (28 pixels high at any
// window size) shows which. The preview lives in a foreign window too.
TEST_F(Hosted, AResizedWindowGetsAPictureOfItsNewSize)
{
    for (const char* mode : {"--window-id", "/p"}) {
        SCOPED_TRACE(mode);
        const Window pane = x.CreateParentWindow(0, 0, 320, 240);
        SaverProcess saver({mode, Hex(pane), "--fps"});
        // Black rows down the backing's left margin, where no digit is drawn.
        const auto backingHeight = [&] {
            int rows = 0;
            for (int y = 0; y < 100; ++y)
                rows += x.Pixel(5, y) == 0x000000;
            return rows;
        };
        WindowInfo child;
        ASSERT_TRUE(WaitUntilDrawn(pane, 320, 240, &child));
        EXPECT_TRUE(e2e::WaitUntil(10, [&] { return backingHeight() == 28; })) << backingHeight();
        XResizeWindow(x.get(), pane, 640, 480);
        XSync(x.get(), False);
        ASSERT_TRUE(WaitUntilDrawn(pane, 640, 480, &child));
        EXPECT_TRUE(e2e::WaitUntil(10, [&] {
            const unsigned p = x.Pixel(620, 460);
            return p != paneColour && p != 0;
        }));
        e2e::Sleep(0.5); // a stretched picture would show at once; nothing to wait for
        EXPECT_EQ(backingHeight(), 28);
        x.Destroy(pane);
        ASSERT_TRUE(saver.WaitForExit(10));
        EXPECT_EQ(saver.ExitCode(), 0);
    }
}

TEST_F(Hosted, TakesTheWindowFromTheEnvironmentAndEndsOnSigterm)
{
    const Window pane = x.CreateParentWindow(0, 0, 200, 150);
    // A decimal id, as some hosts write it, through the variable hosts set.
    SaverProcess saver({"--root"}, {"XSCREENSAVER_WINDOW=" + std::to_string(pane)});
    WindowInfo child;
    ASSERT_TRUE(WaitUntilDrawn(pane, 200, 150, &child));
    const auto sent = std::chrono::steady_clock::now();
    saver.Signal(SIGTERM);
    ASSERT_TRUE(saver.WaitForExit(5));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    EXPECT_EQ(saver.ExitCode(), 0) << "SIGTERM is the host's ordinary way to end a saver";
    std::printf("SIGTERM to exit: %.3f s\n", seconds);
}

// The X server going away ends a hosted saver as the host's SIGTERM would:
// one line on stderr, exit 0 (the other modes end with 1).
TEST_F(Hosted, EndsWithExitZeroWhenTheXServerGoesAway)
{
    if (!server)
        GTEST_SKIP() << "the two-monitor run shares its server";
    const Window pane = x.CreateParentWindow(0, 0, 200, 150);
    // No sound library's own complaints in the one line.
    SaverProcess saver({"--window-id", Hex(pane)}, {"SDL_AUDIODRIVER=dummy"});
    WindowInfo child;
    ASSERT_TRUE(WaitUntilDrawn(pane, 200, 150, &child));
    x.Close();
    server->Stop();
    ASSERT_TRUE(saver.WaitForExit(e2e::kExitSeconds));
    EXPECT_EQ(saver.ExitCode(), 0);
    const std::string message = saver.ErrorOutput();
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_NE(message.find("lost the connection to the X server"), std::string::npos) << message;
}

// The host may end a saver that is still starting (a quick wake-up): it must
// not have to wait for the start-up to finish.
TEST_F(Hosted, EndsAtOnceOnSigtermWhileStarting)
{
    const Window pane = x.CreateParentWindow(0, 0, 200, 150);
    SaverProcess saver({"--window-id", Hex(pane)});
    // Once the saver catches SIGTERM (its mask in /proc), before it has drawn.
    const std::string status = "/proc/" + std::to_string(saver.Pid()) + "/status";
    ASSERT_TRUE(e2e::WaitUntil(startSeconds, [&] {
        const std::string text = ReadFile(status);
        const size_t at = text.find("SigCgt:");
        return at != std::string::npos && (std::stoull(text.substr(at + 7), nullptr, 16) & (1ull << (SIGTERM - 1)));
    }));
    saver.Signal(SIGTERM);
    ASSERT_TRUE(saver.WaitForExit(5));
    EXPECT_EQ(saver.ExitCode(), 0);
}

TEST_F(Hosted, TheWindowIdSwitchWinsOverTheEnvironment)
{
    const Window pane = x.CreateParentWindow(0, 0, 160, 120);
    const Window other = x.CreateParentWindow(300, 300, 160, 120);
    SaverProcess saver({"-root", "-window-id", std::to_string(pane)}, {"XSCREENSAVER_WINDOW=" + Hex(other)});
    WindowInfo child;
    ASSERT_TRUE(WaitUntilDrawn(pane, 160, 120, &child));
    EXPECT_TRUE(x.ChildrenOf(other).empty());
    saver.Signal(SIGTERM);
    ASSERT_TRUE(saver.WaitForExit(5));
    EXPECT_EQ(saver.ExitCode(), 0);
}

// The host watches its own window for input; ours must not take it first.
TEST_F(Hosted, InputReachesTheHostsWindow)
{
    const Window pane = x.CreateParentWindow(50, 50, 300, 200);
    XSelectInput(x.get(), pane, ButtonPressMask | KeyPressMask | PointerMotionMask);
    XSync(x.get(), False);
    SaverProcess saver({"--window-id", Hex(pane)});
    WindowInfo child;
    ASSERT_TRUE(WaitUntilDrawn(pane, 300, 200, &child));
    e2e::XdoTool({"mousemove", "200", "150"});
    e2e::XdoTool({"click", "1"});
    XEvent event;
    EXPECT_TRUE(e2e::WaitUntil(5, [&] { return XCheckWindowEvent(x.get(), pane, ButtonPressMask, &event) == True; }))
        << "the click over the sea reaches the host's window";
    EXPECT_TRUE(saver.Running()) << "input never ends a hosted saver";
    saver.Signal(SIGTERM);
    ASSERT_TRUE(saver.WaitForExit(5));
    EXPECT_EQ(saver.ExitCode(), 0);
}

TEST_F(Hosted, ShowsTheFrameRateInTheCornerWhenAsked)
{
    const Window pane = x.CreateParentWindow(0, 0, 320, 240);
    SaverProcess saver({"--window-id", Hex(pane), "--fps"});
    WindowInfo child;
    ASSERT_TRUE(WaitUntilDrawn(pane, 320, 240, &child));
    // White digit blocks on a black backing, in the top-left corner only.
    const auto countIn = [&](int x0, int y0, int x1, int y1, unsigned colour) {
        int n = 0;
        for (int y = y0; y < y1; y += 2)
            for (int xx = x0; xx < x1; xx += 2)
                n += x.Pixel(child.x + xx, child.y + y) == colour;
        return n;
    };
    EXPECT_TRUE(e2e::WaitUntil(10, [&] { return countIn(4, 4, 60, 32, 0xFFFFFF) > 10; }));
    EXPECT_GT(countIn(4, 4, 60, 32, 0x000000), 10);
    // The sea and the sail have white of their own, but the sky beside the
    // corner has no black: the backing stays in the corner.
    EXPECT_EQ(countIn(100, 4, 316, 32, 0x000000), 0) << "nothing but the corner is overdrawn";
    saver.Signal(SIGTERM);
    ASSERT_TRUE(saver.WaitForExit(5));
    EXPECT_EQ(saver.ExitCode(), 0);
}

// Hosts hide the pointer with a blank cursor on their window; our window
// must show that, not a cursor of its own.
TEST_F(Hosted, ShowsTheHostsCursor)
{
    const Window pane = x.CreateParentWindow(0, 0, 320, 240);
    static const char bits[1] = {0};
    const Pixmap blank = XCreateBitmapFromData(x.get(), pane, bits, 1, 1);
    XColor black{};
    const Cursor invisible = XCreatePixmapCursor(x.get(), blank, blank, &black, &black, 0, 0);
    XDefineCursor(x.get(), pane, invisible);
    XSync(x.get(), False);
    SaverProcess saver({"--window-id", Hex(pane)});
    WindowInfo child;
    ASSERT_TRUE(WaitUntilDrawn(pane, 320, 240, &child));
    const auto cursorIsBlank = [&] {
        XFixesCursorImage* image = XFixesGetCursorImage(x.get());
        if (!image)
            return false;
        bool blankImage = true;
        for (int i = 0; i < image->width * image->height; ++i)
            blankImage = blankImage && (image->pixels[i] >> 24) == 0;
        XFree(image);
        return blankImage;
    };
    for (int i = 0; i < 5; ++i)
        e2e::XdoTool({"mousemove", std::to_string(100 + 20 * i), "120"});
    e2e::Sleep(0.5); // a cursor of our own would be set on the first motion
    EXPECT_TRUE(cursorIsBlank()) << "a cursor shows over the host's window";
    saver.Signal(SIGTERM);
    ASSERT_TRUE(saver.WaitForExit(5));
    EXPECT_EQ(saver.ExitCode(), 0);
}

struct BadHostCase {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    const char* says;
};

TEST_F(Hosted, AWindowThatIsNotThereIsRefusedWithAMessage)
{
    const BadHostCase cases[] = {
        {{"--window-id", "0x7ffffff"}, {}, "--window-id 0x7ffffff is not a window on this display"},
        {{"--window-id", "999"}, {}, "--window-id 0x3e7 is not a window on this display"},
        {{"--root"}, {"XSCREENSAVER_WINDOW=0x7fffff0"}, "XSCREENSAVER_WINDOW 0x7fffff0 is not a window"},
        {{"--root"}, {"XSCREENSAVER_WINDOW=nonsense"}, "XSCREENSAVER_WINDOW=nonsense is not a window id"},
        {{"--speed", "200", "--root"}, {}, "--speed takes a whole number from 0 to 100"},
        {{"--frobnicate"}, {}, "unknown option --frobnicate"},
    };
    for (const BadHostCase& c : cases) {
        SaverProcess saver(c.arguments, c.environment, LogPath());
        ASSERT_TRUE(saver.WaitForExit(10)) << c.says;
        EXPECT_EQ(saver.ExitCode(), 1) << c.says;
        const std::string said = ReadFile(LogPath());
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
    EXPECT_TRUE(x.FindWindows("Ocean").empty());
}

// The surf plays in the hosted mode as in full screen, and --mute silences it:
// SDL's disk driver writes whatever is mixed to a file.
TEST_F(Hosted, PlaysTheSurfUnlessMuted)
{
    const Window pane = x.CreateParentWindow(0, 0, 160, 120);
    for (const bool muted : {false, true}) {
        const std::string pcm = folder + (muted ? "/muted.raw" : "/surf.raw");
        std::vector<std::string> arguments = {"--window-id", Hex(pane), "--volume", "100"};
        if (muted)
            arguments.push_back("--mute");
        SaverProcess saver(arguments,
                           {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + pcm, "XDG_CONFIG_HOME=" + folder});
        WindowInfo child;
        ASSERT_TRUE(WaitUntilDrawn(pane, 160, 120, &child));
        const auto nonSilent = [&] {
            const std::string bytes = ReadFile(pcm);
            for (char b : bytes)
                if (b != 0)
                    return true;
            return false;
        };
        if (muted) {
            e2e::Sleep(1.0); // nothing to wait for: the file must stay silent
            EXPECT_FALSE(nonSilent());
        } else {
            EXPECT_TRUE(e2e::WaitUntil(10, nonSilent));
        }
        saver.Signal(SIGTERM);
        ASSERT_TRUE(saver.WaitForExit(5));
        EXPECT_EQ(saver.ExitCode(), 0);
        ASSERT_TRUE(e2e::WaitUntil(5, [&] { return x.ChildrenOf(pane).empty(); }));
    }
}

TEST_F(Hosted, NoModeAsksTheSessionBusToHoldTheScreenSaverOff)
{
    e2e::SessionBus bus(folder);
    if (!bus.ok())
        GTEST_SKIP() << "dbus-daemon and dbus-monitor are needed";
    const Window pane = x.CreateParentWindow(0, 0, 160, 120);
    {
        SaverProcess saver({"--window-id", Hex(pane)}, {"DBUS_SESSION_BUS_ADDRESS=" + bus.address});
        WindowInfo child;
        ASSERT_TRUE(WaitUntilDrawn(pane, 160, 120, &child));
        e2e::Sleep(1.0); // SDL's activity simulation would have run by now
        saver.Signal(SIGTERM);
        ASSERT_TRUE(saver.WaitForExit(5));
    }
    {
        SaverProcess saver({"/t"}, {"DBUS_SESSION_BUS_ADDRESS=" + bus.address});
        ASSERT_EQ(x.WaitForWindows("Ocean", 1, startSeconds).size(), 1u);
        e2e::Sleep(1.0);
        x.SendClose(x.FindWindows("Ocean")[0].id);
        ASSERT_TRUE(saver.WaitForExit(10));
    }
    const std::string seen = bus.Seen();
    EXPECT_EQ(seen.find("Inhibit"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("SimulateUserActivity"), std::string::npos) << seen;
}

// Without a session bus, D-Bus clients autolaunch one that would outlive the
// saver; it registers itself as an X selection on the display.
TEST_F(Hosted, StartsNoSessionBusWhereThereIsNone)
{
    std::string machineId = ReadFile("/etc/machine-id");
    if (machineId.empty())
        machineId = ReadFile("/var/lib/dbus/machine-id");
    if (machineId.empty() || access("/usr/bin/dbus-launch", X_OK) != 0)
        GTEST_SKIP() << "needs dbus-launch and a machine id to show an autolaunch";
    machineId.erase(machineId.find_last_not_of("\n") + 1);
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const std::string selection = std::string("_DBUS_SESSION_BUS_SELECTION_") + user->pw_name + "_" + machineId;

    const Window pane = x.CreateParentWindow(0, 0, 160, 120);
    SaverProcess saver({"--window-id", Hex(pane)}, {"DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR=", "HOME=" + folder});
    WindowInfo child;
    ASSERT_TRUE(WaitUntilDrawn(pane, 160, 120, &child));
    saver.Signal(SIGTERM);
    ASSERT_TRUE(saver.WaitForExit(5));
    EXPECT_EQ(saver.ExitCode(), 0);
    const Atom atom = XInternAtom(x.get(), selection.c_str(), False);
    EXPECT_EQ(XGetSelectionOwner(x.get(), atom), 0u) << "a session bus was autolaunched and still runs";
    EXPECT_FALSE(std::filesystem::exists(folder + "/.dbus/session-bus"));
}

} // namespace
