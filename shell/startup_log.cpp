/*
 * Prints start-up timings to stderr when TIDEWANDER_TIMING_LOG is set, even to an empty value.
 * StartStartupLog must run first: it switches the shared startupLog on and takes the start time.
 * Until then LogStartupStep prints nothing.
 */
#include "shell/startup_log.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "platform/win32/process.h"

namespace {

struct StartupLog {
    bool enabled = false;
    double startSeconds = 0;
    double lastSeconds = 0;
};
StartupLog startupLog;

double MonotonicSeconds()
{
    // The monotonic clock is not moved by changes to the system time.
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace

void StartStartupLog()
{
    startupLog.enabled = std::getenv("TIDEWANDER_TIMING_LOG") != nullptr;
    if (!startupLog.enabled)
        return;
    startupLog.startSeconds = startupLog.lastSeconds = MonotonicSeconds();
    std::fprintf(stderr, "tidewander: start-up: main began at monotonic %.6f s, %.0f ms after exec\n",
                 startupLog.startSeconds, win32::SecondsSinceProcessStart() * 1e3);
}

void LogStartupStep(const char* step)
{
    if (!startupLog.enabled)
        return;
    const double now = MonotonicSeconds();
    std::fprintf(stderr, "tidewander: start-up: %-22s %7.1f ms (+%.1f)\n", step, (now - startupLog.startSeconds) * 1e3,
                 (now - startupLog.lastSeconds) * 1e3);
    // The next step is measured from here: steps ending at 20 and 50 ms print +20.0 and +30.0.
    startupLog.lastSeconds = now;
}

bool StartupLogEnabled() { return startupLog.enabled; }
