// Process and thread services: the command line as Windows shows it, the
// version query, thread priority, SystemParametersInfoA and process launch.
#pragma once

#include "platform/win32/types.h"

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_NORMAL 0

LPSTR GetCommandLineA();
BOOL GetVersionExA(OSVERSIONINFOA* info);
HANDLE GetCurrentThread();
BOOL SetThreadPriority(HANDLE thread, int priority);

namespace win32 {

// Builds the Windows form of a command line: the program path quoted when it
// holds a space, then each argument, quoted when it holds a space, one blank apart.
void BuildCommandLine(int argc, const char* const* argv, char* out, size_t outSize);

// Replaces the process command line that GetCommandLineA returns (the entry
// point sets it from argv; tests set their own).
void SetProcessCommandLine(const char* line);

// Process-wide set-up that the entry point does first. SIGTERM and SIGINT keep
// their default meaning (the process ends), as for any other program, instead
// of becoming an event no window would answer. Where no D-Bus session bus
// can be reached, none is started on the process's behalf.
void InitializeProcessServices();

// A process's CPU time, all threads, and when it started (seconds since
// boot), to the kernel's clock tick (10 ms); false when it is gone.
struct ProcessTimes {
    double userSeconds = 0, systemSeconds = 0, startSeconds = 0;
};
bool ReadProcessTimes(int pid, ProcessTimes* out);

// Seconds since the kernel started this process (its exec); -1 when the system does not say.
double SecondsSinceProcessStart();

// The platform id the version query reports. Linux is of the NT family; a test
// platform can report the 9x family to exercise that path.
void SetReportedPlatformId(DWORD platformId);

} // namespace win32
