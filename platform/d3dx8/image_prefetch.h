// Decoding image files ahead of their texture loads. A program that knows
// which images it will load (its embedded media) starts them here, so that
// they decode on worker threads while the windows and the graphics driver come
// up; the texture loader later takes the decoded pixels of exactly those bytes
// instead of decoding them itself. Not a Direct3DX service: an addition of
// this library, invisible to callers that never prefetch.
#pragma once

#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/image_decode.h"
#include "platform/win32/hresult.h"

namespace d3dx8 {

// Starts decoding [data, data + size) on a worker thread. The bytes must stay
// valid and unchanged until a texture load takes the result. Each call serves
// one later load; repeating a pending prefetch does nothing.
void PrefetchImage(const void* data, UINT size);

// As PrefetchImage, and the worker also scales the image to width x height as
// D3DXLoadSurfaceFromSurface would from its texture with the default filter,
// for one later LoadSurfaceFromPrefetchedScale.
void PrefetchImage(const void* data, UINT size, UINT width, UINT height);

// When a scaled copy of exactly these bytes at the surface's size was asked
// for: waits for it, writes it into the surface (as D3DXLoadSurfaceFromSurface
// would have), forgets it and returns true. Otherwise returns false and
// touches nothing.
bool LoadSurfaceFromPrefetchedScale(IDirect3DSurface8* dest, const void* data, UINT size);

// When a prefetch of exactly these bytes is pending: waits for it, moves its
// pixels to `out`, stores its decoding result in `*result`, forgets it and
// returns true. Otherwise returns false and touches nothing.
bool TakePrefetchedImage(const void* data, UINT size, DecodedImage& out, HRESULT* result);

} // namespace d3dx8
