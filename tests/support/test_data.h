// The shared third-party test data, found only through the folder that the
// TW_TESTDATA variable names. A test that needs it and finds none is skipped,
// saying which variable to set; where CI=true it fails, so CI cannot pass by skipping.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace twtest {

// The folder TW_TESTDATA names, or empty when it is unset or no folder.
inline std::string TestDataFolder()
{
    const char* dir = std::getenv("TW_TESTDATA");
    struct stat st;
    if (!dir || !*dir || stat(dir, &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return dir;
}

inline bool TestDataRequired()
{
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

inline std::string TestDataMissing(const std::string& what)
{
    const char* dir = std::getenv("TW_TESTDATA");
    return what + " not found: TW_TESTDATA must name the shared test data folder (it is " +
           (dir ? "\"" + std::string(dir) + "\"" : std::string("unset")) + ")";
}

} // namespace twtest

// Skips the test, or fails it where CI=true, unless `found` holds.
#define TW_REQUIRE_TESTDATA(found, what)                                                                               \
    do {                                                                                                               \
        if (!(found)) {                                                                                                \
            if (twtest::TestDataRequired())                                                                            \
                GTEST_FAIL() << twtest::TestDataMissing(what) << "; CI=true needs it";                                 \
            else                                                                                                       \
                GTEST_SKIP() << twtest::TestDataMissing(what);                                                         \
        }                                                                                                              \
    } while (0)
