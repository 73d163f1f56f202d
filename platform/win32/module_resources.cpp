// Lookups over the installed resource tables. A handle is the address of the
// table entry, so it stays valid for the life of the process.
#include "platform/win32/module_resources.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {
const win32::ModuleResources* installedTable = nullptr;
}

namespace win32 {

// Null takes the table away, after which the lookups find nothing. Resource handles given out
// earlier still point into the previous table.
void SetModuleResources(const ModuleResources* table) { installedTable = table; }

const ModuleResources* GetModuleResources() { return installedTable; }

const DialogTemplate* FindDialogTemplate(WORD id)
{
    if (!installedTable)
        return nullptr;
    for (size_t i = 0; i < installedTable->dialogCount; ++i)
        if (installedTable->dialogs[i].id == id)
            return installedTable->dialogs[i].dialog;
    return nullptr;
}

} // namespace win32

HRSRC FindResourceA(HMODULE, LPCSTR name, LPCSTR type)
{
    // Only integer ids are used for names; type names compare without case, as Windows does.
    if (!installedTable || !type || IS_INTRESOURCE(type) || !IS_INTRESOURCE(name))
        return nullptr;
    // An integer id travels in the pointer value itself: MAKEINTRESOURCEA(101) arrives as address
    // 101 and becomes id 101. A null name also passes the integer test above, becomes id 0 and is
    // refused below.
    const WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    if (id == 0)
        return nullptr;
    for (size_t i = 0; i < installedTable->resourceCount; ++i) {
        const win32::ResourceEntry& entry = installedTable->resources[i];
        if (entry.id == id && strcasecmp(entry.type, type) == 0)
            return reinterpret_cast<HRSRC>(const_cast<win32::ResourceEntry*>(&entry));
    }
    return nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC resource)
{
    if (!resource)
        return 0;
    return reinterpret_cast<const win32::ResourceEntry*>(resource)->size;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    if (!resource)
        return nullptr;
    // The handle is the data pointer itself, which is why LockResource can return it unchanged.
    // Nothing is copied or counted, and the bytes still belong to the table although const is cast
    // away.
    return const_cast<BYTE*>(reinterpret_cast<const win32::ResourceEntry*>(resource)->data);
}

LPVOID LockResource(HGLOBAL data) { return data; }

int LoadStringA(HINSTANCE, UINT id, LPSTR buffer, int bufferSize)
{
    if (!buffer || bufferSize <= 0 || !installedTable)
        return 0;
    for (size_t i = 0; i < installedTable->stringCount; ++i) {
        if (installedTable->strings[i].id != id)
            continue;
        const char* text = installedTable->strings[i].text;
        // One byte is kept for the terminator. With bufferSize 5 and the text "Settings", min(8,
        // 4) copies "Sett" and returns 4, the length without the terminator. An unknown id returns
        // 0 and leaves the buffer untouched.
        const size_t length = std::min(std::strlen(text), static_cast<size_t>(bufferSize - 1));
        std::memcpy(buffer, text, length);
        buffer[length] = '\0';
        return static_cast<int>(length);
    }
    return 0;
}
