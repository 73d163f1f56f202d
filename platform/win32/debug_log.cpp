// The switch is read at each line (lines are rare: refusals and unknown
// values), so a test or a debugger can turn it on while the program runs.
#include "platform/win32/debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace win32 {

bool DebugLogEnabled()
{
    const char* v = std::getenv("TIDEWANDER_DEBUG");
    return v && *v && std::strcmp(v, "0") != 0;
}

void DebugLog(const char* format, ...)
{
    if (!DebugLogEnabled())
        return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "tidewander: %s\n", line);
}

} // namespace win32
