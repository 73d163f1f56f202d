// Textures and effects made from the embedded media, on the render context's
// device (textures) or a given one (effects). Decoding and compiling are the
// Direct3DX library's.
#include "scene/media_loaders.h"

#include "platform/d3dx8/d3dx8effect.h"
#include "platform/d3dx8/d3dx8tex.h"
#include "scene/embedded_resources.h"
#include "scene/render_context.h"

HRESULT CreateTextureFromResource(WORD id, IDirect3DTexture8** texture)
{
    if (!texture)
        return E_INVALIDARG;
    DWORD size = 0;
    const BYTE* bytes = FindEmbeddedResource(id, &size);
    if (bytes) {
        const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
            renderContext.currentDevice, bytes, size, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
            D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, nullptr, nullptr, texture);
        if (FAILED(hr))
            return hr;
    }
    return *texture ? S_OK : E_FAIL;
}

HRESULT CreateEffectFromResource(IDirect3DDevice8* device, WORD id, ID3DXEffect** effect)
{
    DWORD size = 0;
    const BYTE* bytes = FindEmbeddedResource(id, &size);
    if (!bytes)
        return E_FAIL;
    return D3DXCreateEffect(device, bytes, size, effect, nullptr);
}
