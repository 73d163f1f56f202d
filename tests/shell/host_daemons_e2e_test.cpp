// The real Debian screen-saver hosts running the built saver on their own X
// server: xscreensaver's daemon as a normal user (it runs no hacks as root)
// and mate-screensaver, each with a private session bus that dbus-monitor
// watches. Skipped, saying why, where a host or root is missing.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/shell/saver_process.h"

namespace {

using e2e::WindowInfo;

// Starts a real screen-saver daemon, has it launch the built saver, and judges the result from
// outside: by the process list, the pixels on the screen, the window tree and the traffic on the
// bus. HostDaemon holds the checks both hosts share and ends what is left running; the two
// fixtures derived from it prepare the settings and environment of one host each. The order
// matters: the bus comes first because the daemon is given its address, then the daemon must
// answer a query before it is told to activate.
constexpr double startSeconds = 30; // the host's fade and llvmpipe under the sanitizers
const char* const normalUser = "nobody";

bool Installed(const char* path) { return access(path, X_OK) == 0; }

// Gives the program's exit code, or -1 both when it could not be started and when a signal ended
// it, so comparing with 0 covers every kind of failure.
int RunAndWait(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {})
{
    const pid_t pid = e2e::StartProgram(argv, environment);
    if (pid <= 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Area {
    int x, y, width, height;
};

// The pixels of a few points spread over an area, as one string.
std::string Sample(e2e::XDisplay& x, const Area& a)
{
    // Nine points at the quarters of each side, away from the edges: for 1024x768 at 0,0 they are
    // x 256, 512, 768 and y 192, 384, 576.
    std::string s;
    for (int i = 1; i < 4; ++i)
        for (int j = 1; j < 4; ++j)
            s += std::to_string(x.Pixel(a.x + a.width * i / 4, a.y + a.height * j / 4)) + ",";
    return s;
}

// The whole screen by default: the one monitor of the test's own X server.
bool ShowsMovingSea(e2e::XDisplay& x, Area a = {})
{
    // A zero width stands for the whole screen, whose size is known only once the display is at
    // hand.
    if (a.width == 0)
        a = {0, 0, x.ScreenWidth(), x.ScreenHeight()};
    std::string first;
    // Each poll takes the sample afresh, so the one kept dates from the poll that found a pixel
    // that is not black. Movement is then measured from a drawn picture, not from the change out
    // of a black screen.
    if (!e2e::WaitUntil(startSeconds, [&] {
            first = Sample(x, a);
            return x.Pixel(a.x + a.width / 2, a.y + a.height / 3) != 0;
        }))
        return false;
    return e2e::WaitUntil(10, [&] { return Sample(x, a) != first; });
}

std::string Lower(std::string s)
{
    // tolower is undefined for negative values, which a plain char can hold for bytes above 127,
    // hence the cast to unsigned char.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Mapped top-level windows of any client but the host; the host's own carry
// its name as their class or their title (xscreensaver's also the hack's pid).
std::vector<std::string> OtherTopLevelWindows(e2e::XDisplay& x, const std::string& host)
{
    Display* d = x.get();
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    std::vector<std::string> others;
    XSync(d, False);
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return others;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable)
            continue;
        XClassHint hint{};
        // The class is copied into a string before the two names, which Xlib allocated, are freed
        // below.
        const std::string cls = XGetClassHint(d, children[i], &hint) && hint.res_class ? hint.res_class : "";
        if (hint.res_name)
            XFree(hint.res_name);
        if (hint.res_class)
            XFree(hint.res_class);
        const std::string name = x.WindowName(children[i]);
        // Only the window's side is lowered, so the caller must pass the host's name in lower
        // case.
        if (Lower(cls) != host && Lower(name) != host)
            others.push_back("'" + name + "' of class '" + cls + "'");
    }
    if (children)
        XFree(children);
    return others;
}

// On a timeout the result is about the limit itself, so a caller that compares it with a smaller
// bound still fails.
double SecondsUntilGone(const std::string& executable, double limit)
{
    const auto start = std::chrono::steady_clock::now();
    e2e::WaitUntil(limit, [&] { return e2e::ProcessesOf(executable).empty(); });
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class HostDaemon : public e2e::ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // A skip or a fatal failure in the base only returns from the base's SetUp, so it has to
        // be checked for here.
        if (IsSkipped() || HasFatalFailure())
            return;
        home = folder + "/home";
        std::filesystem::create_directory(home);
        executable = e2e::SaverExecutable();
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when daemon is still -1, and kill(-1) would
        // signal every process it may reach. The daemon is ended and reaped before the savers, so
        // that it cannot start another one behind the loop below.
        if (daemon > 0) {
            kill(daemon, SIGTERM);
            waitpid(daemon, nullptr, 0);
        }
        for (pid_t pid : e2e::ProcessesOf(executable))
            kill(pid, SIGKILL);
        ServerTest::TearDown();
    }

    // The host's daemon, ended with the test; its output goes to log.
    void StartDaemon(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
    {
        log = folder + "/host.log";
        daemon = e2e::StartProgram(argv, environment, log);
        // This leaves only StartDaemon, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to
        // stop the test as well.
        ASSERT_GT(daemon, 0);
    }

    // Each monitor shows the moving sea, from a process of its own.
    void ExpectTheSaverAloneInTheHostsWindow(const std::string& host, const std::vector<Area>& monitors = {Area{}})
    {
        // Waits for at least one process per monitor; the exact number is checked further down,
        // after the savers have had time to end early or to multiply.
        ASSERT_TRUE(
            e2e::WaitUntil(startSeconds, [&] { return e2e::ProcessesOf(executable).size() >= monitors.size(); }))
            << host << " did not start the saver\n"
            << e2e::ReadFile(log);
        for (const Area& monitor : monitors)
            EXPECT_TRUE(ShowsMovingSea(x, monitor)) << "on the monitor at " << monitor.x << "\n" << e2e::ReadFile(log);
        // A window of ours over the host's would make mate-screensaver end the theme at once.
        e2e::Sleep(1.0);
        EXPECT_EQ(e2e::ProcessesOf(executable).size(), monitors.size()) << "one process per monitor, still running";
        const auto others = OtherTopLevelWindows(x, host);
        EXPECT_TRUE(others.empty()) << "the saver draws in " << host
                                    << "'s window only; also shown: " << (others.empty() ? "" : others[0]);
    }

    void ExpectGoneAtOnce(const char* after)
    {
        // The wait is longer than the 2 s allowed, so that a slow exit is still measured and
        // printed.
        const double gone = SecondsUntilGone(executable, 10);
        std::printf("saver gone %.3f s after %s\n", gone, after);
        EXPECT_LT(gone, 2.0) << "the host waits for the saver; it must end at once";
    }

    // Reads everything the monitor has seen so far, so it belongs after the saver has gone, when
    // its start, run and exit are all covered.
    void ExpectNoInhibit(const e2e::SessionBus& bus)
    {
        const std::string seen = bus.Seen();
        EXPECT_EQ(seen.find("member=Inhibit"), std::string::npos) << seen;
        EXPECT_EQ(seen.find("member=SimulateUserActivity"), std::string::npos) << seen;
    }

    std::string home, executable, log;
    pid_t daemon = -1;
};

class XScreenSaverHost : public HostDaemon {
protected:
    void SetUp() override
    {
        if (getuid() != 0)
            GTEST_SKIP() << "running xscreensaver's daemon as a normal user needs root (setpriv)";
        if (!Installed("/usr/bin/xscreensaver") || !Installed("/usr/bin/xscreensaver-command") ||
            !Installed("/usr/bin/dbus-daemon"))
            GTEST_SKIP() << "xscreensaver and dbus are needed (scripts/deps.txt)";
        const passwd* user = getpwnam(normalUser);
        if (!user)
            GTEST_SKIP() << "no user " << normalUser;
        // The host's own needs are checked before this, so a machine without them skips before the
        // home folder is made.
        HostDaemon::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // A prefix for any command line: the closing -- makes setpriv take what follows as the
        // program and its options. setpriv wants to be told what to do with the supplementary
        // groups when it changes the group, hence --clear-groups.
        asUser = {"setpriv", "--reuid=" + std::to_string(user->pw_uid), "--regid=" + std::to_string(user->pw_gid),
                  "--clear-groups", "--"};
        // The folder was made by root, and the daemon has to use it as its home under the other
        // user.
        ASSERT_EQ(chown(home.c_str(), user->pw_uid, user->pw_gid), 0);
        // Lets the other local user connect to this X server, which the test opened as root.
        ASSERT_EQ(RunAndWait({"xhost", "+si:localuser:" + std::string(normalUser)}), 0);
    }

    // Has to be written before the daemon starts. The hour's timeout leaves activation to the
    // test, a cycle of zero keeps the one hack running, and without fades the time to exit is the
    // saver's own.
    void WriteSettings(const std::string& programs)
    {
        std::ofstream out(home + "/.xscreensaver");
        out << "mode: one\nselected: 0\nsplash: False\nlock: False\nfade: False\nunfade: False\n"
               "timeout: 1:00:00\ncycle: 0:00:00\ndpmsEnabled: False\n"
               "programs: "
            << programs << "\n";
    }

    // Reads the address from bus, so it may only be called, directly or through Command, once
    // Activate has made the bus. The two blank XDG variables keep the normal user away from
    // folders belonging to whoever runs the tests.
    std::vector<std::string> UserEnvironment()
    {
        return {"HOME=" + home,
                "USER=" + std::string(normalUser),
                "LOGNAME=" + std::string(normalUser),
                "DBUS_SESSION_BUS_ADDRESS=" + bus->address,
                "XDG_RUNTIME_DIR=",
                "XDG_CONFIG_HOME="};
    }

    int Command(const std::vector<std::string>& verb)
    {
        std::vector<std::string> argv = asUser;
        argv.push_back("xscreensaver-command");
        argv.insert(argv.end(), verb.begin(), verb.end());
        return RunAndWait(argv, UserEnvironment());
    }

    // The daemon with the one programs line, as a user adds it, forced on.
    void Activate()
    {
        // The bus runs as the same user as the daemon, because a session bus by default turns away
        // connections from other users.
        bus = std::make_unique<e2e::SessionBus>(folder, asUser);
        ASSERT_TRUE(bus->ok()) << "the private session bus did not start";
        // The doubled backslash puts a literal \n in the file, which ends an entry in the programs
        // list.
        WriteSettings("GL: \"Tidewander\" " + executable + " --root \\n");
        std::vector<std::string> argv = asUser;
        for (const char* a : {"xscreensaver", "--no-splash", "--verbose"})
            argv.push_back(a);
        ASSERT_NO_FATAL_FAILURE(StartDaemon(argv, UserEnvironment()));
        // The command succeeds only once the daemon answers, so this poll keeps the selection
        // below from being sent too early.
        ASSERT_TRUE(e2e::WaitUntil(20, [&] { return Command({"-version"}) == 0; })) << e2e::ReadFile(log);
        // -select counts from 1, so this runs the single entry of the list, whereas the settings
        // file counts its selected entry from 0.
        ASSERT_EQ(Command({"-select", "1"}), 0);
    }

    std::vector<std::string> asUser;
    // Destroyed with the fixture, after TearDown, so the bus outlives the daemon that uses it.
    std::unique_ptr<e2e::SessionBus> bus;
};

TEST_F(XScreenSaverHost, RunsTheSaverInItsWindowWithoutInhibitAndEndsItOnDeactivate)
{
    ASSERT_NO_FATAL_FAILURE(Activate());
    ExpectTheSaverAloneInTheHostsWindow("xscreensaver");
    ASSERT_EQ(Command({"-deactivate"}), 0);
    ExpectGoneAtOnce("-deactivate");
    ExpectNoInhibit(*bus);
}

// Run by tests/display/run-two-monitors.sh: DUMMY0 at 0,0 (1024x768) and DUMMY1
// right of it (800x600). xscreensaver starts one process per monitor.
TEST_F(XScreenSaverHost, RunsOneSaverPerMonitor)
{
    if (!OnTwoMonitors())
        GTEST_SKIP() << "needs the two-monitor X server of run-two-monitors.sh";
    ASSERT_NO_FATAL_FAILURE(Activate());
    // Areas are in screen coordinates: on the second monitor the sampled columns are 1224, 1424
    // and 1624, so a saver drawing on the first one alone cannot pass.
    ExpectTheSaverAloneInTheHostsWindow("xscreensaver", {{0, 0, 1024, 768}, {1024, 0, 800, 600}});
    ASSERT_EQ(Command({"-deactivate"}), 0);
    ExpectGoneAtOnce("-deactivate");
    ExpectNoInhibit(*bus);
}

// mate-screensaver runs a theme's Exec only from a folder it knows; a private
// mount namespace puts the built saver in one without touching the system.
class MateScreenSaverHost : public HostDaemon {
protected:
    void SetUp() override
    {
        if (getuid() != 0)
            GTEST_SKIP() << "the private mount of the hack folder needs root";
        if (!Installed("/usr/bin/mate-screensaver") || !Installed("/usr/bin/mate-screensaver-command") ||
            !Installed("/usr/bin/unshare") || !Installed("/usr/bin/dbus-daemon"))
            GTEST_SKIP() << "mate-screensaver, unshare and dbus are needed (scripts/deps.txt)";
        // A trial run, since unshare may be installed and still be refused, as in many containers.
        if (RunAndWait({"unshare", "--mount", "--propagation", "private", "--", "true"}) != 0)
            GTEST_SKIP() << "mount namespaces are not available here";
        HostDaemon::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        namespace fs = std::filesystem;
        fs::create_directories(folder + "/libexec");
        // To the file itself: the mount hides an installed hack's own folder.
        fs::create_symlink(fs::canonical(executable), folder + "/libexec/tidewander");
        fs::create_directories(folder + "/share/applications/screensavers");
        // The theme's id comes from its path below applications, with the slash turned into a
        // dash: screensavers/tidewander.desktop becomes the screensavers-tidewander named in the
        // settings.
        fs::copy_file(TW_THEME_FILE, folder + "/share/applications/screensavers/tidewander.desktop");
        fs::create_directories(folder + "/config/glib-2.0/settings");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a daemon reads it. With idle activation off, only the test's command starts the theme.
        std::ofstream(folder + "/config/glib-2.0/settings/keyfile")
            << "[org/mate/screensaver]\nmode='single'\nthemes=['screensavers-tidewander']\n"
               "lock-enabled=false\nidle-activation-enabled=false\n";
    }

    // The keyfile backend reads its settings below XDG_CONFIG_HOME. The private share folder comes
    // first in the data path, and /usr/share stays for the installed schemas.
    std::vector<std::string> Environment(const e2e::SessionBus& bus)
    {
        return {"DBUS_SESSION_BUS_ADDRESS=" + bus.address,
                "GSETTINGS_BACKEND=keyfile",
                "XDG_CONFIG_HOME=" + folder + "/config",
                "XDG_DATA_DIRS=" + folder + "/share:/usr/share",
                "XDG_CURRENT_DESKTOP=MATE",
                "HOME=" + home};
    }

    // Uses the daemon's own environment, because the command reaches it over the private bus.
    int Command(const std::string& verb, const e2e::SessionBus& bus)
    {
        return RunAndWait({"mate-screensaver-command", verb}, Environment(bus));
    }
};

TEST_F(MateScreenSaverHost, RunsTheThemeInItsWindowWithoutInhibitAndEndsItOnDeactivate)
{
    e2e::SessionBus bus(folder);
    ASSERT_TRUE(bus.ok()) << "the private session bus did not start";
    // The second sh becomes $0 and the folder $1, so the path needs no quoting inside the script.
    // exec puts the host in the shell's place, so the pid kept for TearDown is the host's and
    // SIGTERM reaches it directly.
    ASSERT_NO_FATAL_FAILURE(
        StartDaemon({"unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
                     "mount --bind \"$1\" /usr/libexec/xscreensaver && exec mate-screensaver --no-daemon --debug", "sh",
                     folder + "/libexec"},
                    Environment(bus)));

    ASSERT_TRUE(e2e::WaitUntil(20, [&] { return Command("--query", bus) == 0; })) << e2e::ReadFile(log);
    ASSERT_EQ(Command("--activate", bus), 0);
    ExpectTheSaverAloneInTheHostsWindow("mate-screensaver");
    ASSERT_EQ(Command("--deactivate", bus), 0);
    ExpectGoneAtOnce("--deactivate");
    ExpectNoInhibit(bus);
}

} // namespace
