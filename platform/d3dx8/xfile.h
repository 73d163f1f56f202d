// The X-file reader: text, tokenised binary and MSZIP-compressed forms, 32- or
// 64-bit floats, versions 0302 and 0303. It yields every mesh of the file
// merged into one, frames' transforms applied. Building an ID3DXMesh from it
// is the mesh object's job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace d3dx8 {

// Defaults are the material a mesh without a material list gets: white, no texture.
struct XMaterial {
    float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // r, g, b, a
    float power = 0.0f;
    float specular[3] = {0, 0, 0};
    float emissive[3] = {0, 0, 0};
    bool hasTexture = false;
    std::string textureFilename;
};

struct XMeshData {
    std::vector<float> positions; // x, y, z per vertex
    std::vector<float> normals; // x, y, z per vertex (zero where the file gave none)
    std::vector<float> texcoords; // u, v per vertex (zero where the file gave none)
    bool hasNormals = false; // some mesh of the file carried MeshNormals
    bool hasTexcoords = false; // some mesh of the file carried MeshTextureCoords
    std::vector<uint32_t> indices; // three per triangle
    std::vector<uint32_t> attributes; // material id per triangle
    std::vector<XMaterial> materials;
    std::vector<std::string> meshNames; // in the order the meshes were merged

    size_t vertexCount() const { return positions.size() / 3; }
    size_t faceCount() const { return attributes.size(); }
};

// S_OK with at least one face, D3DXERR_LOADEDMESHASNODATA for a valid file
// without any, D3DXERR_INVALIDDATA for anything malformed: a bad header,
// truncation, counts beyond the data, indices out of range.
HRESULT ParseXFile(const void* data, size_t size, XMeshData& out);

} // namespace d3dx8
