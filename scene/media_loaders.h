// Textures and effects made from the embedded media. The raw lookup is
// FindEmbeddedResource; decoding and compiling are the Direct3DX library's.
#pragma once

#include "platform/d3d8/d3d8.h"

struct ID3DXEffect;

// A managed texture of the image in resource `id`, on the render context's
// device, one level, the image's size and format. E_FAIL when the resource is
// missing and `texture` held null; the loader's own failure otherwise.
HRESULT CreateTextureFromResource(WORD id, IDirect3DTexture8** texture);
// The effect compiled from the text in resource `id`, on `device`.
HRESULT CreateEffectFromResource(IDirect3DDevice8* device, WORD id, ID3DXEffect** effect);
