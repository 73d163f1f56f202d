// Vertex shader 1.1 token programs and their declarations: parsing into
// what the device binds, and translation of the program into GLSL 3.30.
// Needs no GL context; compiling and linking is the device's (shaders.cpp).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8types.h"

namespace d3d8 {

inline constexpr UINT kVsConstantCount = 96;
inline constexpr UINT kVsInputCount = 16;
inline constexpr UINT kVsTempCount = 12;
inline constexpr UINT kStreamCount = 16;

struct DeclElement {
    UINT stream;
    UINT offset; // bytes into the stream's vertex
    UINT type; // D3DVSDT_*
    UINT reg; // input register vN
};

struct ConstantLoad {
    UINT reg;
    std::array<float, 4> value;
};

struct VertexDeclaration {
    std::vector<DeclElement> elements;
    std::vector<ConstantLoad> constants; // D3DVSD_CONST blocks
};

// Bytes a D3DVSDT_* type takes in a stream; 0 for an unknown type.
UINT DeclTypeSize(UINT type);

// Reads tokens up to D3DVSD_END(), at most maxTokens. Tessellator and
// extension tokens, repeated registers and bad types fail with D3DERR_INVALIDCALL.
HRESULT ParseDeclaration(const DWORD* tokens, size_t maxTokens, VertexDeclaration* out);

struct TranslatedVs {
    std::string glsl; // a complete vertex shader
    UINT inputMask = 0; // bit n: the program reads vN
    std::vector<ConstantLoad> defs; // def instructions
    DWORD version = 0;
};

// Translates a vs.1.0 / vs.1.1 program ending with D3DVS_END(), reading at most
// maxTokens. Anything outside vs.1.1 (other versions, unknown opcodes,
// co-issue, source modifiers other than negation, destination modifiers,
// register numbers out of range, a missing end) fails with D3DERR_INVALIDCALL.
HRESULT TranslateVs11(const DWORD* tokens, size_t maxTokens, TranslatedVs* out);

} // namespace d3d8
