// The registry functions: key handles, access rights, the Win32 size rules of
// RegQueryValueExA, over the files of registry_store. A handle names a key by
// its path in the store it was opened in; every call reads the file afresh, so
// what another process saved is seen at once. A key that vanished from the
// file under an open handle reads as empty and is made again by a write.
#include "platform/win32/registry.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/win32/registry_store.h"

namespace reg = win32::registry;

namespace {

struct OpenKey {
    reg::Hive hive = reg::Hive::CurrentUser;
    std::vector<std::string> path;
    REGSAM access = 0;
    reg::Location where;
};

constexpr REGSAM kWriteAccess = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

// One lock for the handle table and the file work: calls from several threads
// run one at a time, as the file lock orders them between processes.
std::mutex gMutex;
std::unordered_map<uintptr_t, OpenKey> gKeys;
uintptr_t gNextHandle = 0x1000; // never reused, so a stale handle stays invalid

bool predefinedHive(HKEY key, reg::Hive& hive)
{
    if (key == HKEY_CLASSES_ROOT)
        hive = reg::Hive::ClassesRoot;
    else if (key == HKEY_CURRENT_USER)
        hive = reg::Hive::CurrentUser;
    else if (key == HKEY_LOCAL_MACHINE)
        hive = reg::Hive::LocalMachine;
    else
        return false;
    return true;
}

LONG resolve(HKEY key, OpenKey& out)
{
    reg::Hive hive;
    if (predefinedHive(key, hive)) {
        out = OpenKey{hive, {}, reg::HiveIsWritable(hive) ? REGSAM(KEY_ALL_ACCESS) : REGSAM(KEY_READ),
                      reg::CurrentLocation()};
        return ERROR_SUCCESS;
    }
    auto it = gKeys.find(reinterpret_cast<uintptr_t>(key));
    if (it == gKeys.end())
        return ERROR_INVALID_HANDLE;
    out = it->second;
    return ERROR_SUCCESS;
}

// The key subKey names below key, to be opened with desired access; a
// trailing backslash is tolerated.
LONG resolveChild(HKEY key, LPCSTR subKey, REGSAM desired, OpenKey& parent, OpenKey& child)
{
    if (LONG error = resolve(key, parent))
        return error;
    std::string_view sub = subKey ? subKey : "";
    if (!sub.empty() && sub.back() == '\\')
        sub.remove_suffix(1);
    std::vector<std::string> parts;
    if (!reg::SplitKeyPath(sub, parts))
        return ERROR_INVALID_PARAMETER;
    child = OpenKey{parent.hive, parent.path, desired, parent.where};
    child.path.insert(child.path.end(), parts.begin(), parts.end());
    return ERROR_SUCCESS;
}

HKEY addHandle(OpenKey key)
{
    uintptr_t id = gNextHandle;
    gNextHandle += 4;
    gKeys.emplace(id, std::move(key));
    return reinterpret_cast<HKEY>(id);
}

} // namespace

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR /*keyClass*/, DWORD options,
                     REGSAM desired, void* /*security*/, HKEY* result, LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (reserved != 0 || options != REG_OPTION_NON_VOLATILE)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(gMutex);
    OpenKey parent, child;
    if (LONG error = resolveChild(key, subKey, desired, parent, child))
        return error;

    bool created = false;
    if (!reg::HiveIsWritable(child.hive)) {
        if (desired & kWriteAccess)
            return ERROR_ACCESS_DENIED;
        if (!reg::LoadHive(child.where, child.hive).Find(child.path))
            return ERROR_ACCESS_DENIED; // would have to create it
    } else {
        LONG error = reg::UpdateUserHive(child.where, [&](reg::Key& root, bool& changed) -> LONG {
            if (root.Find(child.path))
                return ERROR_SUCCESS;
            if (!(parent.access & KEY_CREATE_SUB_KEY))
                return ERROR_ACCESS_DENIED;
            root.FindOrCreate(child.path, &created);
            changed = true;
            return ERROR_SUCCESS;
        });
        if (error)
            return error;
    }
    *result = addHandle(std::move(child));
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD /*options*/, REGSAM desired, HKEY* result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::lock_guard<std::mutex> lock(gMutex);
    OpenKey parent, child;
    if (LONG error = resolveChild(key, subKey, desired, parent, child))
        return error;
    if (!reg::HiveIsWritable(child.hive) && (desired & kWriteAccess))
        return ERROR_ACCESS_DENIED;
    if (!reg::LoadHive(child.where, child.hive).Find(child.path))
        return ERROR_FILE_NOT_FOUND;
    *result = addHandle(std::move(child));
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize)
{
    if (reserved || (data && !dataSize))
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(gMutex);
    OpenKey open;
    if (LONG error = resolve(key, open))
        return error;
    if (!(open.access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    reg::Key root = reg::LoadHive(open.where, open.hive);
    const reg::Key* found = root.Find(open.path);
    const reg::Value* value = found ? found->FindValue(valueName ? valueName : "") : nullptr;
    if (!value)
        return ERROR_FILE_NOT_FOUND;

    DWORD size = DWORD(value->data.size());
    if (type)
        *type = value->type;
    if (!data) {
        if (dataSize)
            *dataSize = size;
        return ERROR_SUCCESS;
    }
    // Too small: report the size needed and leave the caller's bytes alone.
    bool fits = *dataSize >= size;
    if (fits && size)
        std::memcpy(data, value->data.data(), size);
    *dataSize = size;
    return fits ? ERROR_SUCCESS : ERROR_MORE_DATA;
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD /*reserved*/, DWORD type, const BYTE* data,
                    DWORD dataSize)
{
    std::string_view name = valueName ? valueName : "";
    if ((!data && dataSize) || !reg::ValidValueName(name))
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(gMutex);
    OpenKey open;
    if (LONG error = resolve(key, open))
        return error;
    if (!reg::HiveIsWritable(open.hive) || !(open.access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    return reg::UpdateUserHive(open.where, [&](reg::Key& root, bool& changed) -> LONG {
        reg::Key& target = root.FindOrCreate(open.path, nullptr);
        const reg::Value* old = target.FindValue(name);
        if (old && old->type == type && old->data.size() == dataSize &&
            (dataSize == 0 || std::memcmp(old->data.data(), data, dataSize) == 0))
            return ERROR_SUCCESS; // unchanged: no need to rewrite the file
        target.SetValue(name, type, data, dataSize);
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegCloseKey(HKEY key)
{
    reg::Hive hive;
    if (predefinedHive(key, hive))
        return ERROR_SUCCESS;
    std::lock_guard<std::mutex> lock(gMutex);
    return gKeys.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
