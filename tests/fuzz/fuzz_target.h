// What each fuzz target provides besides LLVMFuzzerTestOneInput: its seeds,
// built in memory or read from the public test-data folder (may be empty).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

std::vector<std::vector<unsigned char>> FuzzSeeds(const std::string& testdata);
