// Child-process and X server helpers for the end-to-end tests.
#include "tests/shell/saver_process.h"

#include "platform/win32/process.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace e2e {

// Splits the time into whole seconds and nanoseconds, because nanosleep refuses a nanosecond part
// of 1e9 or more: 2.5 becomes 2 s and 500000000 ns. A signal can cut the sleep short, and the rest
// is not slept.
void Sleep(double seconds)
{
    timespec t{static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
    nanosleep(&t, nullptr);
}

// The environment variable wins over the path compiled in, so the same tests can run against
// another build of the saver.
std::string SaverExecutable()
{
    const char* path = std::getenv("TW_SAVER_EXE");
    return path ? path : TW_SAVER_EXE;
}

namespace {

// The display every helper process is started on.
std::string currentDisplay;

// An entry without an equals sign is its own name, since substr then takes the whole string. Spawn
// relies on this for entries that remove a variable.
std::string VariableName(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// outputPath: stdout and stderr go there; errorFile: stderr only (/dev/null
// quiets a child such as Xvfb, which reports every display number it finds taken).
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment,
            const std::string& outputPath = {}, const std::string& errorFile = {})
{
    // The child's environment is the parent's, changed by the extra entries: "NAME=value" sets a
    // variable and a bare "NAME" removes it. Inherited entries with a name that also occurs among
    // the extras are dropped first, so the child never sees both values.
    std::vector<std::string> environment;
    bool displayGiven = false; // the test's own DISPLAY, or none, wins over the server's
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& extra : extraEnvironment)
            if (VariableName(entry) == VariableName(extra))
                replaced = true;
        if (!replaced)
            environment.push_back(entry);
    }
    for (const std::string& extra : extraEnvironment) {
        // A bare name has done its work by keeping the inherited entry out, so it is not passed on
        // itself.
        if (extra.find('=') != std::string::npos)
            environment.push_back(extra);
        displayGiven = displayGiven || VariableName(extra) == "DISPLAY";
    }
    // Points the child at the running test server unless the caller mentioned DISPLAY. A bare
    // "DISPLAY" counts as a mention, and that is how a test starts a program with no display at
    // all.
    if (!currentDisplay.empty() && !displayGiven) {
        // An inherited DISPLAY is emptied here and skipped when the pointer list is built below.
        for (std::string& entry : environment)
            if (entry.rfind("DISPLAY=", 0) == 0)
                entry.clear();
        environment.push_back("DISPLAY=" + currentDisplay);
    }
    // These lists hold pointers into the strings of argv and environment, so neither may change
    // until the spawn call has returned.
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment)
        if (!e.empty())
            envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the child in the order they were added. Should both files be given, the
    // later duplication of stdout onto stderr wins.
    if (!errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    // The file is opened once and then duplicated, so stdout and stderr share one file position
    // and do not overwrite each other.
    if (!outputPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    // posix_spawnp searches PATH for a name without a slash, and it returns an error number in
    // place of setting errno. The pid counts only when the result is 0; otherwise callers get -1.
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

} // namespace

// Polls the condition about every 0.05 s and returns as soon as it holds. The steady clock keeps
// the limit right when the system time is changed.
bool WaitUntil(double seconds, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        Sleep(0.05);
    }
    // One last look after the deadline catches a condition that came true during the final sleep.
    // It also means that the condition is tested at least once, even with a limit of 0.
    return done();
}

XServer::XServer()
{
    // Xvfb picks a free display number and writes it to the pipe once it
    // takes clients, so tests starting servers in parallel cannot collide.
    int fds[2];
    // Both ends start out closed to child programs. The next step reopens just the writing end,
    // the one Xvfb has to inherit.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    fcntl(fds[1], F_SETFD, 0);
    // Keeps Spawn from giving the new server the display of an earlier one.
    currentDisplay.clear();
    pid = Spawn(
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-noreset", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
        {}, {}, "/dev/null");
    // The parent's copy of the writing end has to go. While it stayed open, reading would not
    // report the end of the pipe if Xvfb died without a word, and the loop below would sit out its
    // full time limit.
    close(fds[1]);
    std::string number;
    // The loop waits up to 60 s for each byte and stops at the newline, so "99" followed by a
    // newline gives the display name ":99".
    pollfd readable{fds[0], POLLIN, 0};
    char c;
    // A loaded machine can take many seconds to start a server.
    while (pid > 0 && poll(&readable, 1, 60000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    // No digits means that the start failed, the wait ran out or the server ended early. The
    // process, if there is one, is then killed and reaped.
    running = !number.empty();
    if (!running && pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    if (running)
        displayName = ":" + number;
    if (running)
        currentDisplay = displayName;
}

XServer::~XServer()
{
    // Cleared first, so that nothing is started on a display that is about to go away.
    currentDisplay.clear();
    Stop();
}

void XServer::Stop()
{
    // Waits until the server is really gone, and then forgets the pid. A test may therefore stop
    // the server itself, and the destructor's second call does nothing.
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

SaverProcess::SaverProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                           const std::string& outputPath)
{
    std::vector<std::string> argv = {SaverExecutable()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // Without an output path stderr goes to a temporary file that this object deletes later, and
    // stdout is inherited. With one, both streams go to the caller's file, which is left in place.
    if (outputPath.empty()) {
        // mkstemp writes the generated name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char name[] = "/tmp/tidewander-stderr-XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0) {
            // Just the name is needed from here on: Spawn opens the file again by path in the
            // child.
            close(fd);
            errorFile = name;
            ownsErrorFile = true;
        }
    } else {
        errorFile = outputPath;
    }
    // At idle priority the saver gets no processor while other builds keep the machine busy.
    std::vector<std::string> env = {"TW_NO_IDLE_PRIORITY=1"};
    env.insert(env.end(), environment.begin(), environment.end());
    pid = Spawn(argv, env, outputPath, outputPath.empty() ? errorFile : std::string());
}

void SaverProcess::Signal(int signal)
{
    // After the process has been reaped its number may belong to another process, so nothing is
    // sent once exited is set.
    if (pid > 0 && !exited)
        kill(pid, signal);
}

pid_t StartProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                   const std::string& outputPath)
{
    // Hands the bare pid to the caller, who then has to wait for the process; no object here will
    // end or reap it.
    return Spawn(argv, environment, outputPath);
}

SaverProcess::~SaverProcess()
{
    // A saver that is still going is killed outright, so a failed test leaves no process behind.
    // The wait reaps it.
    if (pid > 0 && !exited) {
        kill(pid, SIGKILL);
        int status;
        waitpid(pid, &status, 0);
    }
    if (ownsErrorFile)
        unlink(errorFile.c_str());
}

std::string SaverProcess::ErrorOutput() const
{
    return errorFile.empty() ? std::string() : ReadFile(errorFile);
}

// Besides answering, this reaps the child: the first call after its end stores the exit code and
// sets exited. The code is therefore valid only once this, or WaitForExit through it, has seen the
// end. A process that never started counts as not running.
bool SaverProcess::Running()
{
    if (pid <= 0 || exited)
        return false;
    int status = 0;
    // With WNOHANG the call returns 0 at once while the child is alive, and the pid when it has
    // just been reaped.
    if (waitpid(pid, &status, WNOHANG) == pid) {
        exited = true;
        // A death by signal is coded as shells do it, 128 plus the signal number: SIGKILL, number
        // 9, gives 137.
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

// User and system time together, or -1 if the times cannot be read; a caller that takes a
// difference has to rule that out first.
double SaverProcess::CpuSeconds() const
{
    win32::ProcessTimes times;
    if (!win32::ReadProcessTimes(static_cast<int>(pid), &times))
        return -1;
    return times.userSeconds + times.systemSeconds;
}

bool SaverProcess::WaitForExit(double seconds)
{
    return WaitUntil(seconds, [this] { return !Running(); });
}

bool SaverProcess::WaitForIdle(double seconds)
{
    // The task directory with the pid repeated is the main thread, so work done by other threads
    // does not count here.
    const std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat";
    // No real tick count equals this value, so the first sample cannot pass for an unchanged one.
    unsigned long long last = ~0ull;
    int still = 0;
    return WaitUntil(seconds, [&] {
        // Fields after the parenthesised name: state is the first, utime and stime the 12th and 13th.
        std::FILE* f = std::fopen(path.c_str(), "r");
        if (!f)
            return true; // ended: nothing more to handle
        char line[1024] = {};
        const bool read = std::fgets(line, sizeof line, f) != nullptr;
        std::fclose(f);
        // The last closing parenthesis is taken because the program name inside the pair may
        // itself contain spaces or parentheses.
        const char* rest = read ? std::strrchr(line, ')') : nullptr;
        char state = 0;
        unsigned long long user = 0, system = 0;
        if (!rest ||
            std::sscanf(rest + 1, " %c %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu %llu", &state, &user, &system) != 3)
            return false;
        const unsigned long long ticks = user + system;
        // A sample counts as still when the thread sleeps and has used no processor time since the
        // previous sample; otherwise the count starts again at 0.
        still = state == 'S' && ticks == last ? still + 1 : 0;
        last = ticks;
        // Four still samples in a row need five readings, about 0.2 s of quiet at the polling step
        // of 0.05 s. One quiet sample could simply fall between two pieces of work.
        return still >= 4;
    });
}

namespace {
// Windows come and go while the tests look at them (a saver starting or
// ending); a request about one that just vanished is not the test's failure.
int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }
} // namespace

XDisplay::XDisplay(const std::string& name) : display(name.empty() ? nullptr : XOpenDisplay(name.c_str()))
{
    // The handler applies to the whole process, not to this connection. Xlib's own handler would
    // end the test program on the first error.
    XSetErrorHandler(IgnoreXErrors);
}

XDisplay::~XDisplay() { Close(); }

void XDisplay::Close()
{
    // Resetting the pointer lets a test close the connection early without the destructor closing
    // it again.
    if (display)
        XCloseDisplay(display);
    display = nullptr;
}

std::string XDisplay::WindowName(Window window)
{
    // WM_NAME, or the UTF-8 _NET_WM_NAME that some toolkits set instead.
    std::string name;
    char* legacy = nullptr;
    if (XFetchName(display, window, &legacy) && legacy) {
        name = legacy;
        XFree(legacy);
        return name;
    }
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // The length of 256 counts units of four bytes, so up to 1024 bytes of the name are read. A
    // property of another type yields no items and the name stays empty.
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 256, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        name.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return name;
}

// Lists the direct children that are really visible; a window that is unmapped or has an unmapped
// ancestor is left out. Positions are relative to the root window, not to the parent.
std::vector<WindowInfo> XDisplay::ChildrenOf(Window parent)
{
    std::vector<WindowInfo> found;
    Window root, parentOfParent, *children = nullptr;
    unsigned count = 0;
    // Waits until the server has handled what this connection sent before, so the tree below
    // reflects it.
    XSync(display, False);
    if (!XQueryTree(display, parent, &root, &parentOfParent, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // A child may vanish between the tree query and this request; it is then skipped like an
        // invisible one.
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        WindowInfo info;
        info.id = children[i];
        Window child;
        // The attributes give a position relative to the parent, so the child's own corner 0,0 is
        // translated to root coordinates.
        XTranslateCoordinates(display, children[i], root, 0, 0, &info.x, &info.y, &child);
        info.width = attributes.width;
        info.height = attributes.height;
        found.push_back(info);
    }
    if (children)
        XFree(children);
    return found;
}

std::vector<WindowInfo> XDisplay::WaitForChildren(Window parent, size_t count, double seconds)
{
    std::vector<WindowInfo> windows;
    // On a timeout the caller gets whatever the last look found, so it has to check the size
    // itself. More windows than asked for are returned as well.
    WaitUntil(seconds, [&] {
        windows = ChildrenOf(parent);
        return windows.size() >= count;
    });
    return windows;
}

std::vector<WindowInfo> XDisplay::FindWindows(const std::string& title)
{
    std::vector<WindowInfo> found;
    // Walks the whole tree depth first. The std::function gives the lambda a name by which it can
    // call itself. Children are visited even below a window that is hidden or has another title,
    // since a window manager may wrap the wanted window in a frame of its own.
    std::function<void(Window)> visit = [&](Window window) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
            const std::string name = WindowName(window);
            {
                // The title has to match in full; a part of it is not enough.
                if (title == name) {
                    WindowInfo info;
                    info.id = window;
                    Window child;
                    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &info.x, &info.y, &child);
                    info.width = attributes.width;
                    info.height = attributes.height;
                    info.overrideRedirect = attributes.override_redirect;
                    found.push_back(info);
                }
            }
        }
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i)
                visit(children[i]);
            if (children)
                XFree(children);
        }
    };
    XSync(display, False);
    visit(DefaultRootWindow(display));
    return found;
}

std::vector<WindowInfo> XDisplay::WaitForWindows(const std::string& title, size_t count, double seconds)
{
    std::vector<WindowInfo> windows;
    WaitUntil(seconds, [&] {
        windows = FindWindows(title);
        return windows.size() >= count;
    });
    return windows;
}

// Tells whether a property that holds a list of atoms contains the given one, as with window
// states. A missing property, or one of another type or format, gives false.
bool XDisplay::HasProperty(Window window, const char* property, const char* atomValue)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 64, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) != Success ||
        !data)
        return false;
    bool has = false;
    if (format == 32 && type == XA_ATOM) {
        const Atom wanted = XInternAtom(display, atomValue, False);
        // Xlib delivers items of format 32 as longs, which take eight bytes on 64-bit Linux. Atom
        // is an unsigned long, so the cast steps through them correctly.
        for (unsigned long i = 0; i < count; ++i)
            has = has || reinterpret_cast<Atom*>(data)[i] == wanted;
    }
    XFree(data);
    return has;
}

Window XDisplay::TransientFor(Window window)
{
    Window owner = 0;
    return XGetTransientForHint(display, window, &owner) ? owner : 0;
}

// Reads one pixel of the root window as the low 24 bits. The value for a failed read has its top
// byte set, so it cannot be mistaken for a colour.
unsigned XDisplay::Pixel(int x, int y)
{
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0xFFFFFFFFu;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return static_cast<unsigned>(pixel & 0xFFFFFF);
}

// Asks the window to close the way a window manager does, with a WM_DELETE_WINDOW message. The
// program can react to it or ignore it, unlike with a destroyed window.
void XDisplay::SendClose(Window window)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. The flush is needed because Xlib would otherwise keep the request in its buffer.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

Window XDisplay::CreateParentWindow(int x, int y, int width, int height)
{
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                                              static_cast<unsigned>(height), 0, 0, 0x404040);
    XStoreName(display, window, "Preview pane");
    XMapWindow(display, window);
    // The window has to exist on the server before its id is given to another process, which uses
    // a connection of its own.
    XSync(display, False);
    return window;
}

void XDisplay::Destroy(Window window)
{
    XDestroyWindow(display, window);
    XSync(display, False);
}

int XDisplay::ScreenWidth() { return DisplayWidth(display, DefaultScreen(display)); }

int XDisplay::ScreenHeight() { return DisplayHeight(display, DefaultScreen(display)); }

bool XdoTool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t pid = Spawn(argv, {});
    if (pid <= 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    // True only if the tool ran to its end and reported success, so a crash or a failed search
    // counts as false. The call blocks until then.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SaveScreenshot(const std::string& name)
{
    const char* folder = std::getenv("TW_SCREENSHOT_DIR");
    const std::string path = std::string(folder ? folder : TW_SCREENSHOT_DEFAULT_DIR) + "/" + name + ".png";
    // Uses ImageMagick's import tool. If it cannot be started or fails, there is simply no
    // picture, and the test goes on.
    const pid_t pid = Spawn({"import", "-window", "root", path}, {});
    if (pid > 0) {
        int status;
        waitpid(pid, &status, 0);
    }
}

void ServerTest::SetUp()
{
    // The skip returns from SetUp and keeps the test body from running, so a machine without Xvfb
    // reports skipped tests and not failed ones.
    if (server && !server->ok())
        GTEST_SKIP() << "Xvfb could not be started";
    ASSERT_TRUE(x.ok());
    // Park the pointer where the windows under test do not reach.
    XdoTool({"mousemove", "2", "2"});
    char pattern[] = "/tmp/tw-e2e-XXXXXX";
    // mkdtemp writes the real name into the array and returns it, or null on failure, which leaves
    // folder empty for the check below.
    if (const char* made = mkdtemp(pattern))
        folder = made;
    ASSERT_FALSE(folder.empty());
    // mkdtemp makes the folder with access for its owner alone; this lets other users enter and
    // read it.
    chmod(folder.c_str(), 0755);
}

void ServerTest::TearDown()
{
    std::error_code ignored;
    // GoogleTest calls TearDown even after SetUp skipped or failed, so the folder may not exist.
    // The error code keeps a failed removal from throwing.
    if (!folder.empty())
        std::filesystem::remove_all(folder, ignored);
}

// Returns an empty string for a file that cannot be opened, so polling code can call this before
// the child has created its file.
std::string ReadFile(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return "";
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        text.append(chunk, got);
    std::fclose(f);
    return text;
}

std::vector<pid_t> ProcessesOf(const std::string& executable)
{
    std::vector<pid_t> found;
    char wanted[4096];
    // The links under /proc hold resolved paths, so the wanted path has its symbolic links
    // resolved too before the two are compared.
    if (!realpath(executable.c_str(), wanted))
        return found;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            // Names in /proc that are not numbers, such as "self", become 0 here and are skipped.
            const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
            if (pid <= 0)
                continue;
            char link[64], target[4096];
            std::snprintf(link, sizeof link, "/proc/%d/exe", pid);
            // readlink adds no terminator, so one byte is kept free for it. The call fails for
            // processes that have just ended or may not be inspected, and those are passed over.
            const ssize_t n = readlink(link, target, sizeof target - 1);
            if (n <= 0)
                continue;
            target[n] = '\0';
            if (std::strcmp(target, wanted) == 0)
                found.push_back(pid);
        }
        closedir(proc);
    }
    return found;
}

// Starts a private bus with its socket in the given folder and then a monitor that logs its
// traffic. The words in prefix go in front of both commands, so a test can run them through a
// wrapper program.
SessionBus::SessionBus(const std::string& folder, const std::vector<std::string>& prefix)
{
    const std::string addressFile = folder + "/bus-address";
    std::vector<std::string> argv = prefix;
    for (const char* a : {"dbus-daemon", "--session", "--nofork", "--print-address=1"})
        argv.push_back(a);
    argv.push_back("--address=unix:path=" + folder + "/bus");
    daemon = Spawn(argv, {}, addressFile);
    // The daemon prints its address as one line into the file. Waiting for the newline makes sure
    // that the address is complete and not half written.
    WaitUntil(10, [&] {
        address = ReadFile(addressFile);
        return address.find('\n') != std::string::npos;
    });
    if (address.find('\n') == std::string::npos) {
        // An empty address marks a bus that did not come up in time, and no monitor is started for
        // it.
        address.clear();
        return;
    }
    // Cuts the text at the first newline, which leaves the bare address that the monitor expects.
    address.erase(address.find('\n'));
    monitorLog = folder + "/monitor.log";
    argv = prefix;
    for (const char* a : {"dbus-monitor", "--address"})
        argv.push_back(a);
    argv.push_back(address);
    monitor = Spawn(argv, {}, monitorLog);
    // The monitor has attached once it shows its own NameAcquired.
    WaitUntil(10, [&] { return ReadFile(monitorLog).find("NameAcquired") != std::string::npos; });
}

SessionBus::~SessionBus()
{
    // The monitor goes first, while its bus is still there. A pid that is not positive belongs to
    // a program that never started and is passed over.
    for (pid_t pid : {monitor, daemon})
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
}

// Reads the log afresh on each call, so a test can poll it for a message that has yet to arrive.
std::string SessionBus::Seen() const { return ReadFile(monitorLog); }

} // namespace e2e
