// The registry store behind registry.h: one REGEDIT4-style text file per hive,
// its parser and writer, the per-process copy of each file's keys, and the
// locked, atomic update of the user's file. Handles, access rights and the
// Win32 size rules are registry.cpp's business. Where the files live, how they
// look and what happens to a damaged one is described at the top of
// registry_store.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/win32/types.h"

namespace win32::registry {

enum class Hive { ClassesRoot, CurrentUser, LocalMachine };

const char* HiveName(Hive hive); // "HKEY_CURRENT_USER" ...
bool HiveIsWritable(Hive hive);

// The limits Windows puts on keys; a file beyond them is damaged.
inline constexpr size_t kMaxKeyDepth = 512; // names below the hive
inline constexpr size_t kMaxKeyNameLength = 255; // one name
inline constexpr size_t kMaxKeyPathLength = 32767; // the names joined by backslashes

struct Value {
    std::string name; // empty for the key's default value
    DWORD type = 0;
    std::vector<BYTE> data;
};

// One hive's keys in one flat table, so that no walk over them, their copy or
// their destruction recurses, and every name is found by hashing. Names keep
// the case they were created with; lookups ignore ASCII case, as Windows does.
class Tree {
public:
    using KeyId = uint32_t;
    static constexpr KeyId kRoot = 0;
    static constexpr KeyId kNoKey = UINT32_MAX;

    struct Key {
        std::string name;
        KeyId parent = kNoKey;
        uint32_t depth = 0; // names below the hive
        uint32_t pathLength = 0; // characters of the path below the hive
        std::vector<KeyId> subkeys; // in creation order
        std::vector<Value> values; // in creation order
    };

    Tree();

    const Key& At(KeyId id) const { return keys_[id]; }
    size_t KeyCount() const { return keys_.size(); }

    KeyId Child(KeyId parent, std::string_view name) const;
    KeyId Find(const std::vector<std::string>& path) const; // kNoKey when absent
    // Makes the missing keys of path below the root. kNoKey, with nothing
    // made, when the path would pass the limits above.
    KeyId FindOrCreate(const std::vector<std::string>& path, bool* created);

    const Value* FindValue(KeyId key, std::string_view name) const;
    void SetValue(KeyId key, std::string_view name, DWORD type, const BYTE* data, size_t size);

private:
    // Hash of (owner, case-folded name) to the entry; names are compared on
    // the entry itself, so none is stored twice.
    using Index = std::unordered_multimap<uint64_t, uint32_t>;

    std::vector<Key> keys_;
    Index subkeyIndex_; // to the subkey's id
    Index valueIndex_; // to the value's position in its key

    size_t ValuePosition(KeyId key, std::string_view name) const; // SIZE_MAX when absent
};

bool NamesEqual(std::string_view a, std::string_view b);
bool ValidKeyName(std::string_view name); // one path component
bool ValidValueName(std::string_view name); // what a file line can hold
// a\b\c into its components; false on an empty or invalid component.
bool SplitKeyPath(std::string_view path, std::vector<std::string>& parts);
// Whether a path of these components stays within the key limits.
bool KeyPathWithinLimits(const std::vector<std::string>& parts);

// Parses a whole file of the given hive in one pass. On failure returns false
// with a reason that names the line, and leaves tree empty.
bool ParseHive(std::string_view text, Hive hive, Tree& tree, std::string& error);
std::string FormatHive(const Tree& tree, Hive hive);

// The folders a store lives in, taken from the environment when the caller
// asks, so that a test can point them at a temporary folder.
struct Location {
    std::string userFolder; // empty when no home can be found
    std::vector<std::string> systemFolders; // searched for read-only hives
};
Location CurrentLocation();

// The hive as stored now, read and parsed once for each version of its file
// (device, inode, size, modification and change times); reading takes no
// lock. A missing file is an empty hive; an unreadable one is an empty hive
// too, reported once on stderr.
std::shared_ptr<const Tree> LoadHive(const Location& where, Hive hive);

// Under the store's lock, takes the user's hive as it is on disk, lets edit
// change it, and writes the result atomically when edit reports a change.
// edit returns a Win32 error code; anything but ERROR_SUCCESS abandons the
// update, and edit must then have changed nothing.
LONG UpdateUserHive(const Location& where, const std::function<LONG(Tree& tree, bool& changed)>& edit);

std::string HiveFilePath(const std::string& folder, Hive hive);

} // namespace win32::registry
