// The water effect's source text, with carriage return and line feed after
// every line. What its states do is the effect compiler's business.
#pragma once

#include <cstdint>
#include <vector>

namespace mediagen {

std::vector<uint8_t> WaterEffectText();

} // namespace mediagen
