// Shared test helpers: where the public test files are, and reading a file whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_data.h"

namespace d3dx8test {

// The public test-data folder that TW_TESTDATA names, or empty when there is none.
std::string TestDataDir();
bool ReadFile(const std::string& path, std::vector<unsigned char>& out);

// The cases of a vs11 vector file: each "source:" block, and the words of its
// "tokens:" line (none for an "expect:" case, which must fail).
struct ShaderCase {
    std::string source;
    std::vector<uint32_t> tokens;
};
std::vector<ShaderCase> ReadShaderCases(const std::string& path);

} // namespace d3dx8test
