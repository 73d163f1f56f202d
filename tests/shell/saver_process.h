// End-to-end helpers: the real saver executable as a child process, and the X
// server it draws on, inspected with Xlib and driven with xdotool.
#pragma once

// GoogleTest before Xlib, whose None and Bool macros it would trip over.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <sys/types.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace e2e {

// A private X server for one test, so input and pointer moves never reach
// another test's windows. Every process the helpers start draws on it.
class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    bool ok() const { return running; }
    const std::string& name() const { return displayName; }
    // Ends the server, as when the X session goes away.
    void Stop();

private:
    pid_t pid = -1;
    bool running = false;
    std::string displayName;
};

class SaverProcess {
public:
    // Starts the saver with the given switches; extra environment entries are
    // "NAME=value" strings added to (or replacing) the test's own environment,
    // and a bare "NAME" removes that variable. Its standard error goes to a
    // file of its own, or with outputPath, stdout and stderr go to that file.
    SaverProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {},
                 const std::string& outputPath = "");
    ~SaverProcess();
    SaverProcess(const SaverProcess&) = delete;
    SaverProcess& operator=(const SaverProcess&) = delete;

    bool Running();
    // Waits for the process to end; false when it did not end in time.
    bool WaitForExit(double seconds);
    // Waits until the program has handled what it was sent: its main thread
    // asleep and using no CPU time for a fifth of a second. False if it never settled.
    bool WaitForIdle(double seconds);
    int ExitCode() const { return exitCode; }
    // User and system time of all its threads so far, or -1 once it is gone.
    double CpuSeconds() const;
    pid_t Pid() const { return pid; }
    // What the process has written to its standard error so far.
    std::string ErrorOutput() const;
    void Signal(int signal);

private:
    pid_t pid = -1;
    std::string errorFile;
    bool ownsErrorFile = false;
    int exitCode = -1;
    bool exited = false;
};

struct WindowInfo {
    Window id = 0;
    int x = 0, y = 0; // root coordinates of the client area
    int width = 0, height = 0;
    bool overrideRedirect = false;
};

class XDisplay {
public:
    explicit XDisplay(const std::string& name);
    ~XDisplay();
    Display* get() const { return display; }
    bool ok() const { return display != nullptr; }
    // Closes the connection before its server goes away.
    void Close();

    // Every mapped window whose name (WM_NAME) equals title, in stacking order.
    std::vector<WindowInfo> FindWindows(const std::string& title);
    // Waits until `count` mapped windows with the title exist.
    std::vector<WindowInfo> WaitForWindows(const std::string& title, size_t count, double seconds);
    // The mapped children of a window (the preview's pane).
    std::vector<WindowInfo> ChildrenOf(Window parent);
    std::vector<WindowInfo> WaitForChildren(Window parent, size_t count, double seconds);
    std::string WindowName(Window window);
    bool HasProperty(Window window, const char* property, const char* atomValue);
    Window TransientFor(Window window);
    // Colour of one root pixel as 0xRRGGBB.
    unsigned Pixel(int x, int y);
    void SendClose(Window window);
    Window CreateParentWindow(int x, int y, int width, int height);
    void Destroy(Window window);
    int ScreenWidth();
    int ScreenHeight();

private:
    Display* display = nullptr;
};

// A test on its own X server with a fresh temporary folder (world-readable,
// for hosts run as another user), removed after the test. Under
// run-two-monitors.sh (TW_TWO_MONITORS set) it runs on that desktop instead.
class ServerTest : public testing::Test {
protected:
    static bool OnTwoMonitors() { return std::getenv("TW_TWO_MONITORS") != nullptr; }
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<XServer> server{OnTwoMonitors() ? nullptr : std::make_unique<XServer>()};
    XDisplay x{server ? server->name() : std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""};
    std::string folder;
};

// Starts a program on the test's X server (PATH searched); output as above.
pid_t StartProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                   const std::string& outputPath = "");
// A private D-Bus session bus with dbus-monitor attached, both started with
// the given command prefix (for example setpriv to another user); what the
// monitor saw is in Seen().
class SessionBus {
public:
    explicit SessionBus(const std::string& folder, const std::vector<std::string>& prefix = {});
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;
    bool ok() const { return !address.empty() && monitor > 0; }
    std::string Seen() const;
    std::string address;

private:
    pid_t daemon = -1, monitor = -1;
    std::string monitorLog;
};

std::string ReadFile(const std::string& path);
// The processes whose executable is the given file.
std::vector<pid_t> ProcessesOf(const std::string& executable);

// Runs xdotool with the arguments; true when it exited with 0.
bool XdoTool(const std::vector<std::string>& arguments);
// Saves a screenshot of the whole screen under the build tree for people to look at.
void SaveScreenshot(const std::string& name);
// The saver executable under test.
std::string SaverExecutable();
void Sleep(double seconds);
// Polls until done holds or the seconds (of the clock, not of polling) passed.
bool WaitUntil(double seconds, const std::function<bool()>& done);

// Generous limits for the saver under the sanitizers on a loaded machine: a
// passing test returns as soon as the condition holds.
constexpr double kStartSeconds = 90;
constexpr double kExitSeconds = 60;

} // namespace e2e
