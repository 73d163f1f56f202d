// Process services on POSIX. The command line is rebuilt from /proc/self/cmdline
// the first time it is asked for, unless the entry point set it from argv.
#include "platform/win32/process.h"

#include <SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

char commandLine[32768];
bool commandLineSet = false;
DWORD reportedPlatformId = VER_PLATFORM_WIN32_NT;

void AppendArgument(std::string& line, const char* argument)
{
    if (!line.empty())
        line += ' ';
    if (std::strchr(argument, ' ')) {
        line += '"';
        line += argument;
        line += '"';
    } else {
        line += argument;
    }
}

void ReadProcessCommandLine()
{
    std::vector<char> bytes;
    const int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char chunk[4096];
        ssize_t got;
        while ((got = read(fd, chunk, sizeof chunk)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + got);
        close(fd);
    }
    // The terminator goes in before any pointer into the bytes is taken.
    const size_t length = bytes.size();
    bytes.push_back('\0');
    std::vector<const char*> argv;
    for (size_t i = 0; i < length;) {
        argv.push_back(&bytes[i]);
        i += std::strlen(&bytes[i]) + 1;
    }
    win32::BuildCommandLine(static_cast<int>(argv.size()), argv.data(), commandLine, sizeof commandLine);
    commandLineSet = true;
}

} // namespace

namespace win32 {

void BuildCommandLine(int argc, const char* const* argv, char* out, size_t outSize)
{
    if (!out || outSize == 0)
        return;
    std::string line;
    for (int i = 0; i < argc; ++i)
        AppendArgument(line, argv[i] ? argv[i] : "");
    std::snprintf(out, outSize, "%s", line.c_str());
}

void SetProcessCommandLine(const char* line)
{
    std::snprintf(commandLine, sizeof commandLine, "%s", line ? line : "");
    commandLineSet = true;
}

void InitializeProcessServices()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Where no session bus runs, D-Bus clients (SDL's input-method support,
    // GTK) would autolaunch one through dbus-launch, which outlives us. An
    // address of an unknown kind makes every connection fail at once instead.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const std::string socket = std::string(runtime ? runtime : "") + "/bus";
        if (!runtime || !*runtime || access(socket.c_str(), F_OK) != 0)
            setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    }
}

void SetReportedPlatformId(DWORD platformId) { reportedPlatformId = platformId; }

} // namespace win32

LPSTR GetCommandLineA()
{
    if (!commandLineSet)
        ReadProcessCommandLine();
    return commandLine;
}

BOOL GetVersionExA(OSVERSIONINFOA* info)
{
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA))
        return FALSE;
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = reportedPlatformId;
    info->szCSDVersion[0] = '\0';
    return TRUE;
}

HANDLE GetCurrentThread()
{
    // The pseudo handle of the calling thread, as Windows returns it.
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    if (thread != GetCurrentThread())
        return FALSE;
    sched_param param{};
    // TW_NO_IDLE_PRIORITY=1 (the tests' runs of the saver): on a machine kept
    // busy, an idle thread gets no processor at all and the run could never end.
    const char* noIdle = std::getenv("TW_NO_IDLE_PRIORITY");
    if (priority <= THREAD_PRIORITY_IDLE && !(noIdle && std::strcmp(noIdle, "1") == 0))
        return pthread_setschedparam(pthread_self(), SCHED_IDLE, &param) == 0;
    return pthread_setschedparam(pthread_self(), SCHED_OTHER, &param) == 0;
}

bool win32::ReadProcessTimes(int pid, ProcessTimes* out)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    FILE* f = std::fopen(path, "r");
    if (!f)
        return false;
    char text[1024] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    // Fields 14, 15 and 22, counted after the name in parentheses (which may hold spaces).
    const char* rest = std::strrchr(text, ')');
    unsigned long user = 0, system = 0;
    unsigned long long start = 0;
    if (!rest || std::sscanf(rest + 1,
                             " %*c"
                             " %*d %*d %*d %*d %*d"
                             " %*u %*u %*u %*u %*u"
                             " %lu %lu %*d %*d"
                             " %*d %*d %*d %*d %llu",
                             &user, &system, &start) != 3)
        return false;
    const double tick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    out->userSeconds = static_cast<double>(user) * tick;
    out->systemSeconds = static_cast<double>(system) * tick;
    out->startSeconds = static_cast<double>(start) * tick;
    return true;
}

double win32::SecondsSinceProcessStart()
{
    ProcessTimes times;
    timespec now;
    if (!ReadProcessTimes(static_cast<int>(getpid()), &times) || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -1;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - times.startSeconds;
}
