// Built-in modules are looked up first; anything else goes to dlopen. Windows
// system DLLs with no Linux counterpart (e.g. "MPR.DLL") therefore do not load.
#include "platform/win32/library.h"

#include <dlfcn.h>
#include <strings.h>

#include <cstring>

namespace {

// A null slot is free. Unregistering only clears a slot, so gaps can occur and each lookup has to
// skip them. Static storage starts out null, so modules can register from other files' static
// initialisers before main runs.
constexpr size_t maxBuiltins = 8;
const win32::BuiltinModule* builtins[maxBuiltins];
// The executable's own module: GetModuleHandleA(nullptr).
char executableModuleTag;

bool SameModuleName(const char* registered, const char* asked)
{
    // With "USER32" registered, "user32" leaves an empty rest and "User32.DLL" leaves ".DLL", so
    // both match; "USER32X" leaves "X" and fails. The prefix test must come first, since it proves
    // that asked is long enough to be read at this offset.
    const size_t length = std::strlen(registered);
    if (strncasecmp(registered, asked, length) != 0)
        return false;
    return asked[length] == '\0' || strcasecmp(asked + length, ".dll") == 0;
}

const win32::BuiltinModule* FindBuiltin(const char* name)
{
    for (const win32::BuiltinModule* module : builtins)
        if (module && SameModuleName(module->name, name))
            return module;
    return nullptr;
}

// Compares addresses without reading through the handle, so it also accepts handles that came from
// dlopen.
bool IsBuiltinHandle(HMODULE handle)
{
    for (const win32::BuiltinModule* module : builtins)
        if (module && reinterpret_cast<HMODULE>(const_cast<win32::BuiltinModule*>(module)) == handle)
            return true;
    return false;
}

} // namespace

namespace win32 {

void RegisterBuiltinModule(const BuiltinModule* module)
{
    if (!module)
        return;
    // Clearing the old entry first keeps one entry per name and frees a slot for the new one.
    // Names are compared whole here, without the ".dll" allowance of the lookups.
    UnregisterBuiltinModule(module->name);
    for (const BuiltinModule*& slot : builtins) {
        if (!slot) {
            slot = module;
            return;
        }
    }
}

void UnregisterBuiltinModule(const char* name)
{
    for (const BuiltinModule*& slot : builtins)
        if (slot && strcasecmp(slot->name, name) == 0)
            slot = nullptr;
}

} // namespace win32

HMODULE LoadLibraryA(LPCSTR name)
{
    if (!name || !*name)
        return nullptr;
    if (const win32::BuiltinModule* module = FindBuiltin(name))
        return reinterpret_cast<HMODULE>(const_cast<win32::BuiltinModule*>(module));
    // Windows names (".DLL", ".CPL") have no shared object behind them here.
    const size_t length = std::strlen(name);
    // The length test keeps the suffix pointer inside the string. Built-in modules were tried
    // before this, or "USER32.DLL" would be turned away here.
    if (length > 4 && (strcasecmp(name + length - 4, ".dll") == 0 || strcasecmp(name + length - 4, ".cpl") == 0))
        return nullptr;
    return reinterpret_cast<HMODULE>(dlopen(name, RTLD_NOW | RTLD_LOCAL));
}

HMODULE GetModuleHandleA(LPCSTR name)
{
    if (!name)
        return reinterpret_cast<HMODULE>(&executableModuleTag);
    if (const win32::BuiltinModule* module = FindBuiltin(name))
        return reinterpret_cast<HMODULE>(const_cast<win32::BuiltinModule*>(module));
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    if (!module || !procName)
        return nullptr;
    // The kind of handle must be settled before the cast: a built-in handle is the address of its
    // BuiltinModule, while a dlopen handle may only go to dlsym. Export names, unlike module
    // names, are compared with case.
    if (IsBuiltinHandle(module)) {
        const auto* builtin = reinterpret_cast<const win32::BuiltinModule*>(module);
        for (size_t i = 0; i < builtin->exportCount; ++i)
            if (std::strcmp(builtin->exports[i].name, procName) == 0)
                return builtin->exports[i].function;
        return nullptr;
    }
    if (module == reinterpret_cast<HMODULE>(&executableModuleTag))
        return nullptr;
    return reinterpret_cast<FARPROC>(dlsym(reinterpret_cast<void*>(module), procName));
}

BOOL FreeLibrary(HMODULE module)
{
    if (!module)
        return FALSE;
    // Neither kind came from dlopen, so dlclose must not see them. There is no reference count,
    // and a built-in module stays registered after this call.
    if (IsBuiltinHandle(module) || module == reinterpret_cast<HMODULE>(&executableModuleTag))
        return TRUE;
    return dlclose(reinterpret_cast<void*>(module)) == 0;
}
