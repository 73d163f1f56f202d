// Shared helpers for the media tests: reading the committed files, and small
// readers for the two X file forms that keep only what the tests check
// (object tree, names, integer and float members). Not a loader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace media_test {

std::string MediaDir();
std::vector<uint8_t> ReadMediaFile(const std::string& name);

struct XObject {
    std::string type; // template name, e.g. "Mesh"
    std::string name; // object name, may be empty
    std::vector<uint32_t> ints;
    std::vector<float> floats;
    std::vector<std::string> strings;
    std::vector<XObject> children;

    const XObject* Child(const std::string& childType) const;
};

// Top-level data objects of a file; false on malformed input.
bool ReadBinaryX(const std::vector<uint8_t>& bytes, std::vector<XObject>* objects);
bool ReadTextX(const std::vector<uint8_t>& bytes, std::vector<XObject>* objects);

} // namespace media_test
