// A settings file of a chosen size in the layout people and the store's
// writer use: many keys under the saver's key, each with numbers, texts and
// wrapped byte lists, with every value it holds. Shared by the registry tests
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

inline BigSettingsFile MakeBigSettingsFile(size_t targetBytes, const std::string& underKey)
{
    BigSettingsFile file;
    file.text = "REGEDIT4\n\n";
    std::mt19937 random(7);
    char line[128];
    for (int k = 0; file.text.size() < targetBytes; ++k) {
        const std::string key = underKey + "\\Group " + std::to_string(k % 17) + "\\Item " + std::to_string(k);
        file.text += "[HKEY_CURRENT_USER\\" + key + "]\n";
        for (int v = 0; v < 12; ++v) {
            BigSettingsFile::Entry e{key, "Value " + std::to_string(v), REG_DWORD, {}};
            if (v % 3 == 0) {
                const DWORD n = DWORD(random());
                e.data = {BYTE(n), BYTE(n >> 8), BYTE(n >> 16), BYTE(n >> 24)};
                std::snprintf(line, sizeof line, "\"%s\"=dword:%08x\n", e.name.c_str(), unsigned(n));
                file.text += line;
            } else if (v % 3 == 1) {
                e.type = REG_SZ;
                const std::string s = "text " + std::to_string(random() % 100000) + " of item " + std::to_string(k);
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
        }
        file.text += "\n";
    }
    return file;
}

} // namespace twtest
