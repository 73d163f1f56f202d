// Backend-neutral Direct3D 8 resources held in process memory: vertex and
// index buffers tied to no graphics API, for system-memory meshes and other
// callers that only fill and read geometry. Vertex-format arithmetic lives here
// too. The GL device's own buffers build on the same storage (buffers.cpp).
#pragma once

#include "platform/d3d8/d3d8.h"

namespace d3d8 {

// Bytes of one vertex of a flexible vertex format; 0 for a code that names no valid layout.
UINT VertexSizeFromFvf(DWORD fvf);

// `device` may be null (GetDevice then answers D3DERR_INVALIDCALL); when given it
// is held by one reference for the buffer's life. Length 0 or a bad pool or
// format is D3DERR_INVALIDCALL.
HRESULT CreateMemoryVertexBuffer(IDirect3DDevice8* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                 IDirect3DVertexBuffer8** ppVertexBuffer);
HRESULT CreateMemoryIndexBuffer(IDirect3DDevice8* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DIndexBuffer8** ppIndexBuffer);

} // namespace d3d8
