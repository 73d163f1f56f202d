// The raw lookup goes through the module resource functions, as every other
// reader of the media does, so a test table installed there is seen here too.
#include "scene/embedded_resources.h"

#include "platform/win32/module_resources.h"

const BYTE* FindEmbeddedResource(WORD id, DWORD* size)
{
    if (size)
        *size = 0;
    HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(id), "DDS");
    if (!resource)
        return nullptr;
    const DWORD bytes = SizeofResource(nullptr, resource);
    if (bytes == 0)
        return nullptr;
    HGLOBAL loaded = LoadResource(nullptr, resource);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        return nullptr;
    if (size)
        *size = bytes;
    return static_cast<const BYTE*>(data);
}
