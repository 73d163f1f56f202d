// Typed registry value access over RegQueryValueExA and RegSetValueExA.
#include "platform/win32/registry_values.h"

#include <cstring>

#include "platform/win32/registry.h"

namespace {

// Gives typed access to single registry values. The DWORD and GUID readers share one helper, which
// queries into a local buffer and copies out only after the result, type and exact size have all
// matched, so a failed read leaves the caller's variable untouched. Text has its own path because
// its length varies.
bool ReadExact(HKEY key, const char* name, DWORD type, void* out, DWORD size)
{
    // Sixteen bytes fit the largest value read this way, a GUID.
    BYTE buffer[16];
    DWORD storedType = REG_NONE;
    DWORD storedSize = sizeof buffer;
    if (RegQueryValueExA(key, name, nullptr, &storedType, buffer, &storedSize) != ERROR_SUCCESS || storedType != type ||
        storedSize != size)
        return false;
    std::memcpy(out, buffer, size);
    return true;
}

} // namespace

bool ReadDwordValue(HKEY key, const char* name, DWORD* value)
{
    return ReadExact(key, name, REG_DWORD, value, sizeof *value);
}

bool ReadGuidValue(HKEY key, const char* name, GUID* value)
{
    static_assert(sizeof(GUID) == 16, "the stored identifier is 16 bytes");
    return ReadExact(key, name, REG_BINARY, value, sizeof *value);
}

bool ReadTextValue(HKEY key, const char* name, char* text, DWORD size)
{
    char buffer[1024];
    if (size == 0 || size > sizeof buffer)
        return false;
    DWORD type = REG_NONE;
    // Offers the query the caller's capacity, not the full 1024 bytes of the local buffer.
    DWORD stored = size;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &stored) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    // The stored bytes may lack a terminator, so the scan stops at the stored count. With size 4,
    // "abc" plus its terminator passes, while four characters without one give length 4 and are
    // refused.
    const DWORD length = static_cast<DWORD>(strnlen(buffer, stored));
    if (length >= size)
        return false;
    std::memcpy(text, buffer, length);
    text[length] = '\0';
    return true;
}

bool HasValue(HKEY key, const char* name)
{
    return RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

LONG WriteDwordValue(HKEY key, const char* name, DWORD value)
{
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LONG WriteGuidValue(HKEY key, const char* name, const GUID& value)
{
    return RegSetValueExA(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&value), sizeof value);
}
