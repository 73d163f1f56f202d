// Points the registry store at a fresh temporary folder for one test, and
// puts back what XDG_CONFIG_HOME was.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace twtest {

class TempConfigHome {
public:
    TempConfigHome()
    {
        char pattern[] = "/tmp/tw-config-XXXXXX";
        const char* made = mkdtemp(pattern);
        folder = made ? made : "";
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) {
            hadOld = true;
            oldValue = old;
        }
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~TempConfigHome()
    {
        if (hadOld)
            setenv("XDG_CONFIG_HOME", oldValue.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    TempConfigHome(const TempConfigHome&) = delete;
    TempConfigHome& operator=(const TempConfigHome&) = delete;

    std::string folder;

private:
    bool hadOld = false;
    std::string oldValue;
};

} // namespace twtest
