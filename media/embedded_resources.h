// Access to the media embedded under the resource type "DDS": the raw bytes by
// id, a managed texture from an image, and an effect compiled from its text.
// Decoding and compiling are the Direct3DX loaders' work; meshes and sound read
// the raw bytes themselves.
#pragma once

#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8effect.h"
#include "platform/win32/types.h"

// The bytes of the "DDS" resource `id` of the executable's own module, valid
// for the life of the process, or null when it is missing or empty. `size`
// (may be null) receives the size in bytes, 0 when nothing was found.
const BYTE* FindEmbeddedResource(WORD id, DWORD* size);

// A one-level managed texture of the image in resource `id`, on the current
// device of the render context. A missing resource leaves `*texture` as it was
// and answers E_FAIL when that was null; a loader failure is returned as it is.
HRESULT CreateTextureFromResource(WORD id, IDirect3DTexture8** texture);

// Starts decoding the image in resource `id` on a worker thread, for the next
// CreateTextureFromResource of that id; nothing happens for a missing one.
void PrefetchImageResource(WORD id);
// As above, and a copy scaled to edge x edge is made on the worker too, for
// LoadSurfaceFromPrefetchedResource.
void PrefetchImageResource(WORD id, UINT edge);
// Fills `surface` with the prefetched scaled copy of resource `id` when one
// of its size was asked for; false otherwise, leaving the surface as it was.
bool LoadSurfaceFromPrefetchedResource(WORD id, IDirect3DSurface8* surface);

// An effect compiled from the text in resource `id` on `device`; E_FAIL when
// the resource is missing, otherwise the compiler's result.
HRESULT CreateEffectFromResource(IDirect3DDevice8* device, WORD id, ID3DXEffect** effect);
