// Refusals and unknown values as debug lines; nothing is formatted while the
// debug switch is off.
#include "platform/d3d8/refusal.h"

#include <cstdarg>
#include <cstdio>

#include "platform/win32/debug_log.h"

namespace d3d8 {

HRESULT Refuse(const char* call, const char* format, ...)
{
    if (win32::DebugLogEnabled()) {
        char reason[400];
        va_list args;
        va_start(args, format);
        std::vsnprintf(reason, sizeof reason, format, args);
        va_end(args);
        win32::DebugLog("%s refused: %s", call, reason);
    }
    return D3DERR_INVALIDCALL;
}

void LogUnknownValue(const char* what, DWORD value, const char* fallback)
{
    win32::DebugLog("unknown %s %lu, using %s", what, static_cast<unsigned long>(value), fallback);
}

} // namespace d3d8
