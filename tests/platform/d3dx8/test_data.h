// Shared test helpers: where the public test files are, and reading a file whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace d3dx8test {

// The public test-data folder (TW_TESTDATA, else $TW_SOURCE_DIR/../shared/testdata),
// or empty when neither exists.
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
