// Shared test helpers: where the public test files are, and reading a file whole.
#pragma once

#include <string>
#include <vector>

namespace d3dx8test {

// The public test-data folder (TW_TESTDATA, else $TW_SOURCE_DIR/../shared/testdata),
// or empty when neither exists.
std::string TestDataDir();
bool ReadFile(const std::string& path, std::vector<unsigned char>& out);

} // namespace d3dx8test
