// Seed helpers shared by the fuzz targets: reading files of the test-data folder.
#pragma once

#include <string>
#include <vector>

std::vector<std::vector<unsigned char>> ReadSeedFolder(const std::string& folder);
