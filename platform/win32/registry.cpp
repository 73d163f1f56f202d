// The registry functions: key handles, access rights, the Win32 size rules of
// RegQueryValueExA, over the files of registry_store. A handle names a key by
// its path in the store it was opened in; every call looks at the file's
// current version, so what another process saved is seen at once. Only a call
// that changes the file takes its lock. A key that vanished from the file
// under an open handle reads as empty and is made again by a write.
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
        out = OpenKey{
            hive, {}, reg::HiveIsWritable(hive) ? REGSAM(KEY_ALL_ACCESS) : REGSAM(KEY_READ), reg::CurrentLocation()};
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
    return reg::KeyPathWithinLimits(child.path) ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

HKEY addHandle(OpenKey key)
{
    uintptr_t id = gNextHandle;
    gNextHandle += 4;
    gKeys.emplace(id, std::move(key));
    return reinterpret_cast<HKEY>(id);
}

} // namespace

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR /*keyClass*/, DWORD options, REGSAM desired,
                     void* /*security*/, HKEY* result, LPDWORD disposition)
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

    // An existing key opens without the lock, so a read-only store reads.
    bool created = false;
    if (reg::LoadHive(child.where, child.hive)->Find(child.path) == reg::Tree::kNoKey) {
        if (!reg::HiveIsWritable(child.hive) || !(parent.access & KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        LONG error = reg::UpdateUserHive(child.where, [&](reg::Tree& tree, bool& changed) -> LONG {
            if (tree.Find(child.path) != reg::Tree::kNoKey)
                return ERROR_SUCCESS; // made by another process meanwhile
            if (tree.FindOrCreate(child.path, &created) == reg::Tree::kNoKey)
                return ERROR_INVALID_PARAMETER;
            changed = true;
            return ERROR_SUCCESS;
        });
        if (error)
            return error;
    } else if (!reg::HiveIsWritable(child.hive) && (desired & kWriteAccess)) {
        return ERROR_ACCESS_DENIED;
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
    if (reg::LoadHive(child.where, child.hive)->Find(child.path) == reg::Tree::kNoKey)
        return ERROR_FILE_NOT_FOUND;
    *result = addHandle(std::move(child));
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    if (reserved || (data && !dataSize))
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(gMutex);
    OpenKey open;
    if (LONG error = resolve(key, open))
        return error;
    if (!(open.access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    std::shared_ptr<const reg::Tree> tree = reg::LoadHive(open.where, open.hive);
    const reg::Tree::KeyId found = tree->Find(open.path);
    const reg::Value* value = found != reg::Tree::kNoKey ? tree->FindValue(found, valueName ? valueName : "") : nullptr;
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

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD /*reserved*/, DWORD type, const BYTE* data, DWORD dataSize)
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
    auto same = [&](const reg::Value* old) {
        return old && old->type == type && old->data.size() == dataSize &&
               (dataSize == 0 || std::memcmp(old->data.data(), data, dataSize) == 0);
    };
    {
        // A value stored as it stands needs no write, and no write access.
        std::shared_ptr<const reg::Tree> tree = reg::LoadHive(open.where, open.hive);
        const reg::Tree::KeyId found = tree->Find(open.path);
        if (found != reg::Tree::kNoKey && same(tree->FindValue(found, name)))
            return ERROR_SUCCESS;
    }
    return reg::UpdateUserHive(open.where, [&](reg::Tree& tree, bool& changed) -> LONG {
        const reg::Tree::KeyId target = tree.FindOrCreate(open.path, nullptr);
        if (target == reg::Tree::kNoKey)
            return ERROR_INVALID_PARAMETER;
        if (same(tree.FindValue(target, name)))
            return ERROR_SUCCESS;
        tree.SetValue(target, name, type, data, dataSize);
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
