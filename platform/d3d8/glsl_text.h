// printf-style appending to generated GLSL text, shared by the fixed-function
// generator and the vs.1.1 translator.
#pragma once

#include <string>

namespace d3d8 {

void AppendFormat(std::string& s, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

} // namespace d3d8
