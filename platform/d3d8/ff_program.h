// Fixed-function emulation: the state that selects a generated program (the
// key), and the GLSL it generates. The device builds keys from its states and
// caches one linked program per key (shaders.cpp); nothing here touches GL.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/d3d8/d3d8types.h"

namespace d3d8 {

inline constexpr int kMaxStages = 8;
inline constexpr int kMaxLights = 8;

// Texture types a stage can sample.
enum : uint8_t { kTexNone = 0, kTex2D = 1, kTexCube = 2 };

struct StageKey {
    uint8_t colorOp, colorArg0, colorArg1, colorArg2;
    uint8_t alphaOp, alphaArg0, alphaArg1, alphaArg2;
    uint8_t resultArg, texType, ttfCount, projected;
};

// Everything the generated fragment program depends on. Stages after the
// first disabled one are zero, so equal pipelines share one program.
struct FragmentKey {
    StageKey stage[kMaxStages];
    uint8_t specularEnable, alphaTest, alphaFunc;
    uint8_t fogMode; // D3DFOG_*; kFogFromShader: the vertex program's oFog is the factor
    uint8_t flatShade; // colours from each triangle's first vertex
    uint8_t pad[3];
};

inline constexpr uint8_t kFogFromShader = 0x80;

struct VertexKey {
    uint8_t rhw, hasNormal, hasDiffuse, hasSpecular;
    uint8_t texCount, lighting, colorVertex, localViewer;
    uint8_t normalizeNormals, specularEnable, diffuseSource, ambientSource;
    uint8_t specularSource, emissiveSource, rangeFog, pad0;
    uint8_t texDims[kMaxStages]; // per FVF coordinate set: 1..4
    uint8_t lightType[kMaxLights]; // 0: off, else D3DLIGHTTYPE
    uint8_t stageCoordIndex[kMaxStages];
    uint8_t stageTexGen[kMaxStages]; // D3DTSS_TCI_* >> 16
    uint8_t stageTtfCount[kMaxStages]; // 0: no texture transform
};

// The vertex program is either generated (vsHandle 0) or a vs.1.1 translation.
struct ProgramKey {
    DWORD vsHandle;
    VertexKey vertex; // zero when vsHandle is set
    FragmentKey fragment;
    bool operator==(const ProgramKey& o) const { return memcmp(this, &o, sizeof *this) == 0; }
};

struct ProgramKeyHash {
    size_t operator()(const ProgramKey& k) const;
};

// Attribute locations of the generated vertex program.
enum FfAttribute : unsigned {
    kAttrPosition = 0,
    kAttrNormal = 1,
    kAttrDiffuse = 2,
    kAttrSpecular = 3,
    kAttrTexCoord0 = 4, // .. 11
};

std::string GenerateVertexGlsl(const VertexKey& key);
// The colour outputs of a vertex program made flat (no interpolation), for D3DSHADE_FLAT.
std::string FlatColors(const std::string& vertexGlsl);
std::string GenerateFragmentGlsl(const FragmentKey& key);

// True when the stage operation is one the generated program performs.
bool SupportedTextureOp(DWORD op);

} // namespace d3d8
