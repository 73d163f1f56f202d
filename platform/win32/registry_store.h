// The registry store behind registry.h: one REGEDIT4-style text file per hive,
// its parser and writer, and the locked, atomic update of the user's file.
// Handles, access rights and the Win32 size rules are registry.cpp's business.
// Where the files live, how they look and what happens to a damaged one is
// described at the top of registry_store.cpp.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/types.h"

namespace win32::registry {

enum class Hive { ClassesRoot, CurrentUser, LocalMachine };

const char* HiveName(Hive hive); // "HKEY_CURRENT_USER" ...
bool HiveIsWritable(Hive hive);

struct Value {
    std::string name; // empty for the key's default value
    DWORD type = 0;
    std::vector<BYTE> data;
};

// Names keep the case they were created with; lookups ignore ASCII case, as
// Windows does.
struct Key {
    std::string name;
    std::vector<Value> values;
    std::vector<Key> subkeys;

    const Key* Find(const std::vector<std::string>& path) const;
    Key* Find(const std::vector<std::string>& path);
    Key& FindOrCreate(const std::vector<std::string>& path, bool* created);
    const Value* FindValue(std::string_view valueName) const;
    void SetValue(std::string_view valueName, DWORD type, const BYTE* data, size_t size);
};

bool NamesEqual(std::string_view a, std::string_view b);
bool ValidKeyName(std::string_view name);   // one path component
bool ValidValueName(std::string_view name); // what a file line can hold
// a\b\c into its components; false on an empty or invalid component.
bool SplitKeyPath(std::string_view path, std::vector<std::string>& parts);

// Parses a whole file of the given hive. On failure returns false with a
// reason that names the line, and leaves root empty.
bool ParseHive(std::string_view text, Hive hive, Key& root, std::string& error);
std::string FormatHive(const Key& root, Hive hive);

// The folders a store lives in, taken from the environment when the caller
// asks, so that a test can point them at a temporary folder.
struct Location {
    std::string userFolder;                // empty when no home can be found
    std::vector<std::string> systemFolders; // searched for read-only hives
};
Location CurrentLocation();

// The hive as stored now. A missing file is an empty hive; an unreadable one
// is an empty hive too, reported once on stderr.
Key LoadHive(const Location& where, Hive hive);

// Re-reads the user's hive under the store's lock, lets edit change it, and
// writes the result atomically when edit reports a change. edit returns a
// Win32 error code; anything but ERROR_SUCCESS abandons the update.
LONG UpdateUserHive(const Location& where, const std::function<LONG(Key& root, bool& changed)>& edit);

std::string HiveFilePath(const std::string& folder, Hive hive);

} // namespace win32::registry
