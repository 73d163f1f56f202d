// The raw lookup goes through the module resource functions, as every other
// reader of the media does, so a test table installed there is seen here too.
#include "media/embedded_resources.h"

#include "platform/d3dx8/d3dx8tex.h"
#include "platform/d3dx8/image_prefetch.h"
#include "platform/win32/module_resources.h"
#include "media/render_context.h"

// Finds embedded media by id and passes the raw bytes on to the Direct3DX loaders. The other
// functions here all start from this lookup, so a missing or empty resource reaches them as a null
// pointer, which each turns into its own answer. Textures are also created on the render context's
// current device, which must therefore be set first.
const BYTE* FindEmbeddedResource(WORD id, DWORD* size)
{
    // Cleared before the lookup so that each early return below reports 0 bytes along with its
    // null pointer.
    if (size)
        *size = 0;
    HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(id), "DDS");
    if (!resource)
        return nullptr;
    const DWORD bytes = SizeofResource(nullptr, resource);
    if (bytes == 0)
        return nullptr;
    HGLOBAL loaded = LoadResource(nullptr, resource);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        return nullptr;
    if (size)
        *size = bytes;
    return static_cast<const BYTE*>(data);
}

HRESULT CreateTextureFromResource(WORD id, IDirect3DTexture8** texture)
{
    if (!texture)
        return E_INVALIDARG;
    DWORD size = 0;
    const BYTE* bytes = FindEmbeddedResource(id, &size);
    if (bytes) {
        // One level at the image's own size, unfiltered: the media are powers of two already.
        const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
            renderContext.currentDevice, bytes, size, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
            D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, nullptr, nullptr, texture);
        // Returned at once, because the final test would otherwise hide the loader's code behind
        // E_FAIL, or behind S_OK if the caller's pointer was already set.
        if (FAILED(hr))
            return hr;
    }
    // This reads the caller's pointer even when nothing was loaded, so it must be initialised
    // before the call.
    return *texture ? S_OK : E_FAIL;
}

void PrefetchImageResource(WORD id)
{
    DWORD size = 0;
    if (const BYTE* bytes = FindEmbeddedResource(id, &size))
        d3dx8::PrefetchImage(bytes, size);
}

void PrefetchImageResource(WORD id, UINT edge)
{
    DWORD size = 0;
    if (const BYTE* bytes = FindEmbeddedResource(id, &size))
        d3dx8::PrefetchImage(bytes, size, edge, edge);
}

bool LoadSurfaceFromPrefetchedResource(WORD id, IDirect3DSurface8* surface)
{
    DWORD size = 0;
    const BYTE* bytes = FindEmbeddedResource(id, &size);
    return bytes && d3dx8::LoadSurfaceFromPrefetchedScale(surface, bytes, size);
}

HRESULT CreateEffectFromResource(IDirect3DDevice8* device, WORD id, ID3DXEffect** effect)
{
    DWORD size = 0;
    const BYTE* bytes = FindEmbeddedResource(id, &size);
    if (!bytes)
        return E_FAIL;
    // The null last argument means the compiler's error text is not collected; only its result
    // code reaches the caller.
    return D3DXCreateEffect(device, bytes, size, effect, nullptr);
}
