// Locating the shared test files for the d3dx8 tests.
#include "tests/platform/d3dx8/test_data.h"

#include "tests/support/test_data.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace d3dx8test {

// Gives the d3dx8 tests their data folder, whole files as bytes, and shader cases parsed from
// text. A file that cannot be opened makes ReadFile return false and leaves its output alone, and
// ReadShaderCases then returns no cases.
std::string TestDataDir() { return twtest::TestDataFolder(); }

bool ReadFile(const std::string& path, std::vector<unsigned char>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::vector<ShaderCase> ReadShaderCases(const std::string& path)
{
    std::vector<unsigned char> bytes;
    std::vector<ShaderCase> cases;
    if (!ReadFile(path, bytes))
        return cases;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    ShaderCase* current = nullptr;
    while (std::getline(in, line)) {
        if (line == "source:") {
            cases.emplace_back();
            // Taken anew for every case, since growing the vector may move the earlier ones and
            // leave an old pointer dangling.
            current = &cases.back();
        } else if (current && (line == "tokens:" || line == "expect:")) {
            if (line == "tokens:" && std::getline(in, line)) {
                std::istringstream words(line);
                std::string w;
                while (words >> w)
                    current->tokens.push_back(uint32_t(std::stoul(w, nullptr, 16)));
            }
            // The case is closed here, so lines up to the next "source:" are skipped.
            current = nullptr;
        } else if (current) {
            current->source += line + "\n";
        }
    }
    return cases;
}

} // namespace d3dx8test
