// The Direct3D 8 state an application sets on a device: render and stage
// states, transforms, viewport, material, lights, bound textures, streams and
// indices, the vertex shader and its constants. Setters only record it and
// mark what changed; the GL backend reads it at the next draw.
#pragma once

#include <memory>
#include <vector>

#include "platform/d3d8/buffers.h"
#include "platform/d3d8/ff_program.h"
#include "platform/d3d8/textures.h"
#include "platform/d3d8/vs11.h"

namespace d3d8 {

struct VertexShaderObject {
    VertexDeclaration declaration;
    TranslatedVs translated;
    std::vector<DWORD> function;
    std::vector<DWORD> declarationTokens;
};

struct DeviceState {
    DWORD rs[TW_D3DRS_COUNT] = {};
    DWORD tss[kMaxStages][TW_D3DTSS_COUNT] = {};
    D3DMATRIX world{}, view{}, projection{}, texMatrix[kMaxStages]{};
    D3DVIEWPORT8 viewport{};
    D3DMATERIAL8 material{};
    D3DLIGHT8 lights[kMaxLights]{};
    bool lightSet[kMaxLights] = {};
    BOOL lightOn[kMaxLights] = {};
    BaseTextureImpl* textures[kMaxStages] = {};
    VertexBuffer* streams[kStreamCount] = {};
    UINT strides[kStreamCount] = {};
    IndexBuffer* indices = nullptr;
    UINT baseVertexIndex = 0;
    DWORD vertexShader = 0; // an FVF code, or a handle with bit 0 set
    float constants[kVsConstantCount][4] = {};
    std::vector<std::unique_ptr<VertexShaderObject>> shaders; // handle = (index << 1) | 1

    // What changed since the backend last looked: versions of the uniform
    // groups, and flags for the derived matrices, the program key and each
    // stage's sampler.
    unsigned vTransforms = 1, vLights = 1, vMaterial = 1, vTexMatrices = 1, vMisc = 1, vConstants = 1;
    bool derivedDirty = true;
    bool keyDirty = true;
    bool samplerDirty[kMaxStages] = {};

    // Direct3D 8's defaults for a back buffer of the given size.
    void setDefaults(bool depthBuffer, UINT width, UINT height);
};

// The shader object of a vertex shader handle, or null for an FVF code or a
// deleted or unknown handle.
VertexShaderObject* ShaderFromHandle(const DeviceState& state, DWORD handle);

} // namespace d3d8
