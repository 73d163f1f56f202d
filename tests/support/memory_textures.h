// Lockable textures, cube textures and surfaces held in process memory, for
// the device doubles of several suites. A level's surface is the level's
// memory, so what a loader writes through a surface is what the texture
// holds, and its references count with its texture, as in Direct3D 8.
#pragma once

#include "platform/d3d8/d3d8.h"

namespace twtest {

// Who a memory resource answers to. `device` is what GetDevice hands out
// (null: GetDevice fails), without a reference held; `liveResources`, when
// given, counts the textures, cube textures and stand-alone surfaces alive.
struct MemoryOwner {
    IDirect3DDevice8* device = nullptr;
    int* liveResources = nullptr;
};

// Formats without a known size, and zero extents, are D3DERR_INVALIDCALL.
HRESULT CreateMemoryTexture(const MemoryOwner& owner, UINT width, UINT height, UINT levels, DWORD usage,
                            D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture);
HRESULT CreateMemoryCubeTexture(const MemoryOwner& owner, UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DCubeTexture8** cube);
HRESULT CreateMemorySurface(const MemoryOwner& owner, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DSurface8** surface);

} // namespace twtest
