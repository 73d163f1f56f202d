// The configuration dialog of the real executable on the test's X server:
// `tidewander /c` shows it, xdotool clicks through both sub-dialogs, and OK
// leaves the chosen values in the registry file. Screenshots of every dialog
// are saved for people to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win32/registry.h"
#include "tests/shell/saver_process.h"

namespace {

constexpr double startSeconds = e2e::kStartSeconds;
constexpr char saverKey[] = "Software\\Orlumin Software\\Screensavers\\Tidewander";

// A control's rectangle in dialog units, as its template gives it.
struct Units {
    int x, y, cx, cy;
};

class ConfigDialogEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        if (!server.ok())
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

    e2e::XServer server;
    e2e::XDisplay x {server.name()};
    e2e::SaverProcess* saver = nullptr;
    std::string folder;
    e2e::WindowInfo dialog;
    double scaleX = 1, scaleY = 1;
    bool scaleKnown = false;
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
    Click({144, 93, 100, 12});      // the mode list: the first mode follows "Automatic"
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
