// Child-process and X server helpers for the end-to-end tests.
#include "tests/shell/saver_process.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

extern char** environ;

namespace e2e {

void Sleep(double seconds)
{
    timespec t {static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
    nanosleep(&t, nullptr);
}

std::string SaverExecutable()
{
    const char* path = std::getenv("TW_SAVER_EXE");
    return path ? path : TW_SAVER_EXE;
}

namespace {

// The display every helper process is started on.
std::string currentDisplay;

// quiet: the child's diagnostics go to /dev/null (Xvfb reports every display number it finds taken).
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment, bool quiet = false)
{
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& extra : extraEnvironment)
            if (entry.substr(0, entry.find('=') + 1) == extra.substr(0, extra.find('=') + 1))
                replaced = true;
        if (!replaced)
            environment.push_back(entry);
    }
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    if (!currentDisplay.empty()) {
        for (std::string& entry : environment)
            if (entry.rfind("DISPLAY=", 0) == 0)
                entry.clear();
        environment.push_back("DISPLAY=" + currentDisplay);
    }
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : environment)
        if (!e.empty())
            envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

} // namespace

bool WaitUntil(double seconds, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        Sleep(0.05);
    }
    return done();
}

XServer::XServer()
{
    // Xvfb picks a free display number and writes it to the pipe once it
    // takes clients, so tests starting servers in parallel cannot collide.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    fcntl(fds[1], F_SETFD, 0);
    currentDisplay.clear();
    pid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-noreset", "-screen", "0", "1024x768x24", "-nolisten",
                 "tcp"},
                {}, true);
    close(fds[1]);
    std::string number;
    pollfd readable{fds[0], POLLIN, 0};
    char c;
    // A loaded machine can take many seconds to start a server.
    while (pid > 0 && poll(&readable, 1, 60000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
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
    currentDisplay.clear();
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

SaverProcess::SaverProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    std::vector<std::string> argv = {SaverExecutable()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // At idle priority the saver gets no processor while other builds keep the machine busy.
    std::vector<std::string> env = {"TW_NO_IDLE_PRIORITY=1"};
    env.insert(env.end(), environment.begin(), environment.end());
    pid = Spawn(argv, env);
}

SaverProcess::~SaverProcess()
{
    if (pid > 0 && !exited) {
        kill(pid, SIGKILL);
        int status;
        waitpid(pid, &status, 0);
    }
}

bool SaverProcess::Running()
{
    if (pid <= 0 || exited)
        return false;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
        exited = true;
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

bool SaverProcess::WaitForExit(double seconds)
{
    return WaitUntil(seconds, [this] { return !Running(); });
}

bool SaverProcess::WaitForIdle(double seconds)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat";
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
        const char* rest = read ? std::strrchr(line, ')') : nullptr;
        char state = 0;
        unsigned long long user = 0, system = 0;
        if (!rest || std::sscanf(rest + 1, " %c %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu %llu", &state, &user,
                                 &system) != 3)
            return false;
        const unsigned long long ticks = user + system;
        still = state == 'S' && ticks == last ? still + 1 : 0;
        last = ticks;
        return still >= 4;
    });
}

namespace {
// Windows come and go while the tests look at them (a saver starting or
// ending); a request about one that just vanished is not the test's failure.
int IgnoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

XDisplay::XDisplay(const std::string& name) : display(name.empty() ? nullptr : XOpenDisplay(name.c_str()))
{
    XSetErrorHandler(IgnoreXErrors);
}

XDisplay::~XDisplay()
{
    if (display)
        XCloseDisplay(display);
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
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 256, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success
        && data) {
        name.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return name;
}

std::vector<WindowInfo> XDisplay::ChildrenOf(Window parent)
{
    std::vector<WindowInfo> found;
    Window root, parentOfParent, *children = nullptr;
    unsigned count = 0;
    XSync(display, False);
    if (!XQueryTree(display, parent, &root, &parentOfParent, &children, &count))
        return found;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        WindowInfo info;
        info.id = children[i];
        Window child;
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
    WaitUntil(seconds, [&] {
        windows = ChildrenOf(parent);
        return windows.size() >= count;
    });
    return windows;
}

std::vector<WindowInfo> XDisplay::FindWindows(const std::string& title)
{
    std::vector<WindowInfo> found;
    std::function<void(Window)> visit = [&](Window window) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
            const std::string name = WindowName(window);
            {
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

bool XDisplay::HasProperty(Window window, const char* property, const char* atomValue)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 64, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) != Success || !data)
        return false;
    bool has = false;
    if (format == 32 && type == XA_ATOM) {
        const Atom wanted = XInternAtom(display, atomValue, False);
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

unsigned XDisplay::Pixel(int x, int y)
{
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0xFFFFFFFFu;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return static_cast<unsigned>(pixel & 0xFFFFFF);
}

void XDisplay::SendClose(Window window)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

Window XDisplay::CreateParentWindow(int x, int y, int width, int height)
{
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                                              static_cast<unsigned>(height), 0, 0, 0x404040);
    XStoreName(display, window, "Preview pane");
    XMapWindow(display, window);
    XSync(display, False);
    return window;
}

void XDisplay::Destroy(Window window)
{
    XDestroyWindow(display, window);
    XSync(display, False);
}

int XDisplay::ScreenWidth()
{
    return DisplayWidth(display, DefaultScreen(display));
}

int XDisplay::ScreenHeight()
{
    return DisplayHeight(display, DefaultScreen(display));
}

bool XdoTool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const pid_t pid = Spawn(argv, {});
    if (pid <= 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void SaveScreenshot(const std::string& name)
{
    const char* folder = std::getenv("TW_SCREENSHOT_DIR");
    const std::string path = std::string(folder ? folder : TW_SCREENSHOT_DEFAULT_DIR) + "/" + name + ".png";
    const pid_t pid = Spawn({"import", "-window", "root", path}, {});
    if (pid > 0) {
        int status;
        waitpid(pid, &status, 0);
    }
}

} // namespace e2e
