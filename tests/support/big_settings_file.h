// A settings file of a chosen size in the layout people and the store's
// writer use: numbers, texts and wrapped byte lists under the saver's key,
// with every value it holds. Shared by the registry tests
// and the registry bench, which generate it rather than keep it.
#pragma once

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/win32/registry.h"

namespace twtest {

struct BigSettingsFile {
    struct Entry {
        std::string key, name;
        DWORD type;
        std::vector<BYTE> data;
    };
    std::string text;
    std::vector<Entry> entries;
};

// Half of the file is one key with thousands of values, the other half
// thousands of subkeys of one key: the shapes where finding a name by a
// linear search would make reading quadratic.
inline BigSettingsFile MakeBigSettingsFile(size_t targetBytes, const std::string& underKey)
{
    BigSettingsFile file;
    file.text = "REGEDIT4\n\n";
    std::mt19937 random(7);
    char line[128];
    auto addValue = [&](const std::string& key, int n) {
        BigSettingsFile::Entry e{key, "Value " + std::to_string(n), REG_DWORD, {}};
        if (n % 3 == 0) {
            const DWORD number = DWORD(random());
            e.data = {BYTE(number), BYTE(number >> 8), BYTE(number >> 16), BYTE(number >> 24)};
            std::snprintf(line, sizeof line, "\"%s\"=dword:%08x\n", e.name.c_str(), unsigned(number));
            file.text += line;
        } else if (n % 3 == 1) {
            e.type = REG_SZ;
            const std::string s = "text " + std::to_string(random() % 100000) + " of value " + std::to_string(n);
            e.data.assign(s.begin(), s.end());
            e.data.push_back(0);
            file.text += "\"" + e.name + "\"=\"" + s + "\"\n";
        } else {
            e.type = REG_BINARY;
            file.text += "\"" + e.name + "\"=hex:";
            for (int b = 0; b < 40; ++b) {
                e.data.push_back(BYTE(random()));
                std::snprintf(line, sizeof line, "%02x%s", e.data.back(), b + 1 < 40 ? "," : "");
                file.text += line;
                if (b == 19)
                    file.text += "\\\n  ";
            }
            file.text += "\n";
        }
        file.entries.push_back(std::move(e));
    };
    const std::string flat = underKey + "\\Many Values";
    file.text += "[HKEY_CURRENT_USER\\" + flat + "]\n";
    for (int n = 0; file.text.size() < targetBytes / 2; ++n)
        addValue(flat, n);
    for (int k = 0; file.text.size() < targetBytes; ++k) {
        const std::string key = underKey + "\\Many Keys\\Item " + std::to_string(k);
        file.text += "\n[HKEY_CURRENT_USER\\" + key + "]\n";
        for (int n = 0; n < 4; ++n)
            addValue(key, n);
    }
    return file;
}

} // namespace twtest
