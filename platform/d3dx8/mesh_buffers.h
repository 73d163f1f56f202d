// Private to the mesh: vertex and index buffers held in process memory behind
// the Direct3D 8 buffer interfaces, and flexible-vertex-format layouts.
#pragma once

#include <vector>

#include "platform/d3d8/d3d8.h"

namespace d3dx8 {

// Byte offsets inside one vertex of a flexible vertex format; -1 where absent.
struct FvfLayout {
    UINT stride = 0;
    int position = -1, normal = -1, psize = -1, diffuse = -1, specular = -1;
    UINT texSets = 0;
    int tex[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    UINT texDims[8] = {};
};

// False for a code with no position of the XYZ or XYZBn kind, or with reserved bits.
bool LayoutFromFvf(DWORD fvf, FvfLayout& out);

class MemoryVertexBuffer;
class MemoryIndexBuffer;

// New buffers with one reference; `device` (may be null) is held for their life.
MemoryVertexBuffer* NewVertexBuffer(IDirect3DDevice8* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
MemoryIndexBuffer* NewIndexBuffer(IDirect3DDevice8* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);

IDirect3DVertexBuffer8* AsInterface(MemoryVertexBuffer* b);
IDirect3DIndexBuffer8* AsInterface(MemoryIndexBuffer* b);
std::vector<BYTE>& BytesOf(MemoryVertexBuffer* b);
std::vector<BYTE>& BytesOf(MemoryIndexBuffer* b);

} // namespace d3dx8
