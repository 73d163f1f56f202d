// Diagnostics for developers: why a call was refused, which value a converter
// did not know. Silent unless the environment variable TIDEWANDER_DEBUG is set
// to anything but "" or "0"; then each line goes to stderr.
#pragma once

namespace win32 {

bool DebugLogEnabled();
void DebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace win32
