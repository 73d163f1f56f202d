// Run-time libraries: LoadLibraryA and friends over dlopen, plus modules that
// are built into the executable (their exports are found by name).
#pragma once

#include <cstddef>

#include "platform/win32/types.h"

HMODULE LoadLibraryA(LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);
HMODULE GetModuleHandleA(LPCSTR name);

namespace win32 {

struct BuiltinExport {
    const char* name;
    FARPROC function;
};

struct BuiltinModule {
    const char* name; // compared without case, with or without ".DLL"
    const BuiltinExport* exports;
    size_t exportCount;
};

// The module table stays owned by the caller. Registering a module with a name
// already known replaces it, which is how a test removes an export.
void RegisterBuiltinModule(const BuiltinModule* module);
void UnregisterBuiltinModule(const char* name);

} // namespace win32
