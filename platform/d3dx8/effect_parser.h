// The effect language as far as fixed-function effects go: parameters,
// techniques, passes and their state assignments, compiled into tables.
// Applying them to a device, saving and restoring, is ID3DXEffect's (effect.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace d3dx8 {

enum class EffectParamType { Dword, Float, Vector, Matrix, Texture };

struct EffectParam {
    std::string name;
    EffectParamType type = EffectParamType::Dword;
    float values[16] = {}; // the initial value: float (1), vector (4) or matrix (16)
    DWORD dword = 0;
};

enum class StateKind {
    RenderState, // state = D3DRENDERSTATETYPE
    StageState, // state = D3DTEXTURESTAGESTATETYPE, stage = n
    Texture, // stage = n
    Transform, // state = D3DTRANSFORMSTATETYPE
    VertexShader, // a flexible vertex format or shader handle
};

struct StateAssignment {
    StateKind kind = StateKind::RenderState;
    DWORD state = 0;
    DWORD stage = 0;
    int param = -1; // index into the parameters, or -1 for the literal value
    DWORD value = 0; // the literal (float states hold the float's bits)
    bool floatState = false; // the state takes a float: a parameter's float goes in as bits
};

struct EffectPass {
    std::string name;
    std::vector<StateAssignment> states;
};

struct EffectTechnique {
    std::string name;
    std::vector<EffectPass> passes;
};

struct EffectDesc {
    std::vector<EffectParam> params;
    std::vector<EffectTechnique> techniques;
};

// S_OK, or D3DXERR_INVALIDDATA with "line N: reason" in `errors` for a syntax
// error, an unknown state or value name, a reference to no parameter or one of
// the wrong type, or an effect without a technique.
HRESULT ParseEffect(const char* text, size_t length, EffectDesc& out, std::string& errors);

} // namespace d3dx8
