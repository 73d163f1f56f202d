// X file writers: the tokenised binary form (32-bit floats) for the yacht's
// top-level meshes, and the text form for the sail inside one frame with an
// identity transform and one grey material. Templates are left out: readers
// know the standard ones.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/mediagen/yacht_model.h"

namespace mediagen {

std::vector<uint8_t> WriteBinaryXFile(const std::vector<Mesh>& meshes);
std::vector<uint8_t> WriteSailTextXFile(const Mesh& sail);

} // namespace mediagen
