// The vs.1.1 assembler: shader text to Direct3D shader tokens. D3DXAssembleShader
// wraps it in buffers; translating the tokens for a device is the d3d8 layer's.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace d3dx8 {

struct AssembledShader {
    std::vector<DWORD> tokens; // version token .. end token
    std::vector<DWORD> constants; // the def'd constants as declaration tokens (D3DVSD_CONST, four values)
};

// S_OK, or D3DXERR_INVALIDDATA with `errors` holding "line N: reason" lines.
HRESULT AssembleVertexShader(const char* text, size_t length, AssembledShader& out, std::string& errors);

} // namespace d3dx8
