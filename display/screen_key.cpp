// The per-monitor subkey, over RegCreateKeyExA.
#include "display/screen_key.h"

#include <cstdio>

#include "platform/win32/registry.h"

// Turns a zero-based monitor index into a numbered subkey, so index 0 opens "Screen 1"; the caller
// must close the returned handle, and error receives ERROR_SUCCESS on success.
HKEY OpenScreenKey(HKEY saverKey, DWORD monitorIndex, LONG* error)
{
    char name[32];
    std::snprintf(name, sizeof name, "Screen %u", monitorIndex + 1);
    HKEY screenKey = nullptr;
    const LONG result = RegCreateKeyExA(saverKey, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &screenKey, nullptr);
    if (error)
        *error = result;
    if (result != ERROR_SUCCESS)
        return nullptr;
    return screenKey;
}
