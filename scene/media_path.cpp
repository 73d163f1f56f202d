// The search for media files that X-file materials name (the current
// directory, then the media directory of the registry's SDK key) and the
// bounded copy of text.
#include "scene/mesh_files.h"

#include "platform/win32/files.h"
#include "platform/win32/registry.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

void CopyString(char* destination, const char* source, DWORD count)
{
    if (!destination || !source || count == 0)
        return;
    if (count == static_cast<DWORD>(-1)) {
        std::strcpy(destination, source);
        return;
    }
    std::strncpy(destination, source, count);
    destination[count - 1] = '\0';
}

const char* GetMediaDirectory()
{
    static char directory[260];
    directory[0] = '\0';
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX SDK", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return directory;
    DWORD type = 0;
    DWORD size = sizeof directory;
    const LONG read =
        RegQueryValueExA(key, "DX81SDK Samples Path", nullptr, &type, reinterpret_cast<BYTE*>(directory), &size);
    RegCloseKey(key);
    // A value that is not text, or fills the buffer with no room for the
    // suffix, gives no directory rather than a torn path.
    const size_t length = strnlen(directory, sizeof directory);
    if (read != ERROR_SUCCESS || type != REG_SZ || length + sizeof "\\Media\\" > sizeof directory) {
        directory[0] = '\0';
        return directory;
    }
    std::memcpy(directory + length, "\\Media\\", sizeof "\\Media\\");
    return directory;
}

namespace {
bool Opens(const char* path)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}
} // namespace

HRESULT LocateMediaFile(char* path, const char* name)
{
    if (!path || !name)
        return E_INVALIDARG;
    char fullPath[1024];
    char* filePart = nullptr;
    const DWORD length = GetFullPathNameA(name, sizeof fullPath, fullPath, &filePart);
    if (length == 0 || length >= sizeof fullPath)
        return E_FAIL;
    const char* part = filePart ? filePart : fullPath;
    char inMedia[1024];
    std::snprintf(inMedia, sizeof inMedia, "%s%s", GetMediaDirectory(), part);
    for (const char* candidate : {static_cast<const char*>(fullPath), part, static_cast<const char*>(inMedia)})
        if (std::strlen(candidate) < 260 && Opens(candidate)) {
            CopyString(path, candidate, 260);
            return S_OK;
        }
    CopyString(path, name, 260);
    return E_FAIL;
}
