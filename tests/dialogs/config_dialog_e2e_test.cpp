// The configuration dialog of the real executable on the test's X server:
// `tidewander /c` shows it, xdotool clicks through both sub-dialogs, and OK
// leaves the chosen values in the registry file; on two monitors, the tabbed
// display settings dialog. Screenshots of every dialog are saved for people
// to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/registry.h"
#include "tests/shell/saver_process.h"

namespace {

constexpr double startSeconds = e2e::kStartSeconds;
constexpr char saverKey[] = "Software\\Orlumin Software\\Screensavers\\Tidewander";

// A control's rectangle in dialog units, as its template gives it.
struct Units {
    int x, y, cx, cy;
};

// Drives the saver's dialogs on an X server: its own Xvfb, or the one the
// test runs on (the two-monitor server of run-two-monitors.sh).
class DialogEndToEnd : public testing::Test {
protected:
    explicit DialogEndToEnd(bool ownServer)
        : server(ownServer ? std::make_unique<e2e::XServer>() : nullptr),
          x(server ? server->name() : std::string(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""))
    {
    }
    void SetUp() override
    {
        if (server && !server->ok())
            GTEST_SKIP() << "Xvfb could not be started";
        ASSERT_TRUE(x.ok());
        std::string pattern = (std::filesystem::temp_directory_path() / "tw-dialogs-e2e-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        e2e::XdoTool({"mousemove", "2", "2"});
    }
    void TearDown() override
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }

    // Waits for the dialog with this caption. The first one shown sets the
    // scale: its window is exactly its template's size in dialog units, and
    // every dialog uses the same font.
    bool WaitForDialog(const char* caption, int templateWidth, int templateHeight)
    {
        if (x.WaitForWindows(caption, 1, startSeconds).empty())
            return false;
        Settle(); // GTK places and draws the window after mapping it
        auto found = x.FindWindows(caption);
        if (found.empty())
            return false;
        dialog = found.front();
        if (!scaleKnown) {
            scaleX = double(dialog.width) / templateWidth;
            scaleY = double(dialog.height) / templateHeight;
            scaleKnown = true;
        }
        return true;
    }
    // Clicks inside a control, at a fraction of its width and height.
    void Click(Units u, double fx = 0.5, double fy = 0.5)
    {
        const int px = dialog.x + int((u.x + u.cx * fx) * scaleX);
        const int py = dialog.y + int((u.y + u.cy * fy) * scaleY);
        e2e::XdoTool({"mousemove", std::to_string(px), std::to_string(py), "click", "1"});
        Settle();
    }
    // Drags from a point of a control by (dx, dy) dialog units; a slider's
    // thumb dragged past the end of its track stops at that end.
    void Drag(Units u, double fx, double fy, int dx, int dy)
    {
        const int px = dialog.x + int((u.x + u.cx * fx) * scaleX);
        const int py = dialog.y + int((u.y + u.cy * fy) * scaleY);
        const int tx = px + int(dx * scaleX), ty = py + int(dy * scaleY);
        e2e::XdoTool({"mousemove", std::to_string(px), std::to_string(py), "mousedown", "1"});
        e2e::XdoTool({"mousemove", std::to_string((px + tx) / 2), std::to_string((py + ty) / 2)});
        e2e::XdoTool({"mousemove", std::to_string(tx), std::to_string(ty), "mouseup", "1"});
        Settle();
    }
    void Keys(std::initializer_list<const char*> keys)
    {
        std::vector<std::string> args = {"key"};
        args.insert(args.end(), keys.begin(), keys.end());
        e2e::XdoTool(args);
        Settle();
    }
    bool Gone(const char* caption)
    {
        return e2e::WaitUntil(startSeconds, [&] { return x.FindWindows(caption).empty(); });
    }
    // Input is handled once the saver sleeps again; a busy machine may take seconds.
    void Settle()
    {
        ASSERT_NE(saver, nullptr);
        saver->WaitForIdle(startSeconds);
    }
    DWORD Stored(const char* name, const char* subkey = nullptr)
    {
        std::string path = saverKey;
        if (subkey)
            path += std::string("\\") + subkey;
        HKEY key = nullptr;
        DWORD value = 0xDEADBEEF, size = 4;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
            RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
            RegCloseKey(key);
        }
        return value;
    }

    std::unique_ptr<e2e::XServer> server;
    e2e::XDisplay x;
    e2e::SaverProcess* saver = nullptr;
    std::string folder;
    e2e::WindowInfo dialog;
    double scaleX = 1, scaleY = 1;
    bool scaleKnown = false;
};

class ConfigDialogEndToEnd : public DialogEndToEnd {
protected:
    ConfigDialogEndToEnd() : DialogEndToEnd(true) {}
};

TEST_F(ConfigDialogEndToEnd, ClickingThroughReachesTheSubDialogsAndOkStoresTheValues)
{
    // No accessibility bridge: nothing here reads it, and it keeps its D-Bus
    // strings for the process, which the leak checker would report.
    e2e::SaverProcess running({"/c"}, {"XDG_CONFIG_HOME=" + folder, "SDL_AUDIODRIVER=dummy", "NO_AT_BRIDGE=1"});
    saver = &running;
    ASSERT_TRUE(WaitForDialog("Tidewander Screensaver", 239, 153));
    e2e::SaveScreenshot("dialogs_config");
    const e2e::WindowInfo config = dialog;

    Click({39, 15, 102, 14}); // "&Display Settings..."
    ASSERT_TRUE(WaitForDialog("Display Settings", 255, 170));
    e2e::SaveScreenshot("dialogs_display");
    Click({14, 54, 215, 10}, 0.03); // "&Disable hardware 3D rendering"
    Click({144, 93, 100, 12}); // the mode list: the first mode follows "Automatic"
    Keys({"Down", "Return"});
    Click({143, 148, 50, 14}); // OK
    ASSERT_TRUE(Gone("Display Settings"));

    dialog = config;
    Click({39, 49, 102, 14}); // "&Sound Settings..."
    ASSERT_TRUE(WaitForDialog("Sound Settings", 134, 107));
    e2e::SaveScreenshot("dialogs_sound");
    Drag({25, 12, 29, 75}, 0.5, 0.02, 0, 120); // the volume thumb, from the top past the quiet end
    Click({77, 76, 50, 12}); // the schema list: "None" is above "Surf"
    Keys({"Up", "Return"});
    Click({77, 9, 50, 14}); // OK
    ASSERT_TRUE(Gone("Sound Settings"));

    dialog = config;
    Drag({82, 85, 88, 11}, 0.03, 0.5, 150, 0); // the speed thumb, from the left end past the right one
    Click({183, 9, 50, 14}); // OK
    ASSERT_TRUE(running.WaitForExit(e2e::kExitSeconds));
    EXPECT_EQ(running.ExitCode(), 0);

    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    EXPECT_EQ(Stored("Speed"), 101u);
    EXPECT_EQ(Stored("Water Quality"), 1u);
    EXPECT_EQ(Stored("Dolphin Sound"), 1u);
    EXPECT_EQ(Stored("Mute"), 1u);
    EXPECT_EQ(Stored("Disable Hardware", "Screen 1"), 1u);
    EXPECT_EQ(Stored("Width", "Screen 1"), DWORD(x.ScreenWidth()));
    EXPECT_EQ(Stored("Height", "Screen 1"), DWORD(x.ScreenHeight()));
    unsetenv("XDG_CONFIG_HOME");
}

} // namespace

namespace {

// Run by tests/display/run-two-monitors.sh on Xorg's dummy driver: DUMMY0 at
// 0,0 (1024x768) and DUMMY1 right of it (800x600), so the display settings
// dialog has a tab per monitor.
class TwoMonitorDialogEndToEnd : public DialogEndToEnd {
protected:
    TwoMonitorDialogEndToEnd() : DialogEndToEnd(false) {}
    void SetUp() override
    {
        const char* layout = std::getenv("TW_TWO_MONITORS");
        if (!layout || std::string(layout) != "right")
            GTEST_SKIP() << "needs the two-monitor X server of run-two-monitors.sh";
        DialogEndToEnd::SetUp();
    }
    // The tabs sit in a row along the top of the tab control (7, 7), about
    // 44 dialog units apart with the labels "Monitor 1" and "Monitor 2".
    void ClickTab(int index) { Click({7 + 44 * index, 7, 44, 14}); }
    // The pixels of the adapter-name line (2002), which names the page's monitor.
    std::vector<unsigned> NameLine()
    {
        const Units u{65, 35, 168, 8};
        std::vector<unsigned> pixels;
        for (int py = int(u.y * scaleY); py < int((u.y + u.cy) * scaleY); ++py)
            for (int px = int(u.x * scaleX); px < int((u.x + u.cx) * scaleX); px += 2)
                pixels.push_back(x.Pixel(dialog.x + px, dialog.y + py));
        return pixels;
    }
    // Waits (10 s at most) until the name line is drawn, or differs from or
    // equals a reading before.
    bool NameLineDrawn()
    {
        return Within([&](const std::vector<unsigned>& line) {
            return std::adjacent_find(line.begin(), line.end(), std::not_equal_to<>()) != line.end();
        });
    }
    bool NameLineIs(const std::vector<unsigned>& reading, bool same)
    {
        return Within([&](const std::vector<unsigned>& line) { return (line == reading) == same; });
    }
    bool Within(const std::function<bool(const std::vector<unsigned>&)>& done)
    {
        for (int i = 0; i < 100; ++i) {
            if (done(NameLine()))
                return true;
            e2e::Sleep(0.1);
        }
        return false;
    }
};

TEST_F(TwoMonitorDialogEndToEnd, BothTabsClickedRepeatedlyEditTheirOwnMonitorAndOkStoresBoth)
{
    e2e::SaverProcess running({"/c"}, {"XDG_CONFIG_HOME=" + folder, "SDL_AUDIODRIVER=dummy", "NO_AT_BRIDGE=1"});
    saver = &running;
    ASSERT_TRUE(WaitForDialog("Tidewander Screensaver", 239, 153));
    const e2e::WindowInfo config = dialog;

    Click({39, 15, 102, 14}); // "&Display Settings..."
    ASSERT_TRUE(WaitForDialog("Display Settings", 270, 281));
    // Opened at its owner's corner it would reach below the first monitor.
    EXPECT_GE(dialog.x, 0);
    EXPECT_GE(dialog.y, 0);
    EXPECT_LE(dialog.x + dialog.width, 1024) << "inside the first monitor";
    EXPECT_LE(dialog.y + dialog.height, 768) << "OK and Cancel on the screen";
    ASSERT_TRUE(NameLineDrawn());
    const std::vector<unsigned> firstName = NameLine();
    for (int round = 0; round < 3; ++round) {
        ClickTab(1);
        EXPECT_TRUE(NameLineIs(firstName, false)) << "the second page names another monitor";
        ClickTab(0);
        EXPECT_TRUE(NameLineIs(firstName, true)) << "the first page names its monitor again";
        ASSERT_TRUE(running.Running()) << "switching tabs ended the saver";
    }
    Click({19, 120, 200, 10}, 0.03); // first monitor: "Display &nothing on this monitor"
    ClickTab(1);
    Click({19, 71, 215, 10}, 0.03); // second monitor: "&Disable hardware 3D rendering on this monitor"
    e2e::SaveScreenshot("dialogs_display_two_monitors");
    Click({159, 259, 50, 14}); // OK
    ASSERT_TRUE(Gone("Display Settings"));
    ASSERT_TRUE(running.Running());

    dialog = config;
    Click({183, 9, 50, 14}); // OK
    ASSERT_TRUE(running.WaitForExit(e2e::kExitSeconds));
    EXPECT_EQ(running.ExitCode(), 0);

    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    EXPECT_EQ(Stored("Leave Black", "Screen 1"), 1u);
    EXPECT_EQ(Stored("Disable Hardware", "Screen 1"), 0u);
    EXPECT_EQ(Stored("Leave Black", "Screen 2"), 0u);
    EXPECT_EQ(Stored("Disable Hardware", "Screen 2"), 1u);
    unsetenv("XDG_CONFIG_HOME");
}

} // namespace
