// The memory device's state tables; its textures are the shared memory ones.
#include "tests/platform/d3dx8/memory_device.h"

#include <cstring>

#include "tests/support/memory_textures.h"

namespace d3dx8test {

// Keeps device state in plain tables so that a test can set it, read it back and look at what was
// asked for. A setter checks its arguments, stores the value and then appends to calls, so a
// refused call leaves both the tables and the log as they were. Getters read the same tables and
// log nothing. A draw renders nothing but notes its sizes together with the shader set at that
// moment.
MemoryDevice::MemoryDevice()
{
    // A few of Direct3D 8's defaults, so that restored values are told apart from zero.
    renderStates_[D3DRS_LIGHTING] = TRUE;
    renderStates_[D3DRS_ZENABLE] = TRUE;
    renderStates_[D3DRS_CULLMODE] = D3DCULL_CCW;
    for (DWORD s = 0; s < 8; ++s) {
        stageStates_[s][D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        stageStates_[s][D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        stageStates_[s][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        stageStates_[s][D3DTSS_COLORARG2] = D3DTA_CURRENT;
        stageStates_[s][D3DTSS_TEXCOORDINDEX] = s;
        stageStates_[s][D3DTSS_MINFILTER] = D3DTEXF_POINT;
        stageStates_[s][D3DTSS_MAGFILTER] = D3DTEXF_POINT;
    }
}

MemoryDevice::~MemoryDevice()
{
    // Textures still bound hold the reference that SetTexture took, so it is given back here.
    for (IDirect3DBaseTexture8* t : textures_)
        if (t)
            t->Release();
}

HRESULT MemoryDevice::GetDeviceCaps(D3DCAPS8* caps)
{
    if (!caps)
        return D3DERR_INVALIDCALL;
    *caps = D3DCAPS8{};
    // The rest of the caps stay zero. The value is read at the call, so a test may change
    // textureCaps between loads.
    caps->TextureCaps = textureCaps;
    return S_OK;
}

// The textures answer to no device: GetDevice on them fails, as the loaders must cope with.
HRESULT MemoryDevice::CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT f, D3DPOOL pool,
                                    IDirect3DTexture8** out)
{
    return twtest::CreateMemoryTexture({}, w, h, levels, usage, f, pool, out);
}

HRESULT MemoryDevice::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT f, D3DPOOL pool,
                                        IDirect3DCubeTexture8** out)
{
    return twtest::CreateMemoryCubeTexture({}, edge, levels, usage, f, pool, out);
}

HRESULT MemoryDevice::SetTransform(D3DTRANSFORMSTATETYPE s, const D3DMATRIX* m)
{
    if (!m)
        return D3DERR_INVALIDCALL;
    // Keyed by number in a map rather than an array, since world matrices start at 256
    // (D3DTS_WORLD).
    transforms_[DWORD(s)] = *m;
    calls.push_back({StateCall::Transform, 0, DWORD(s), 0});
    return S_OK;
}

HRESULT MemoryDevice::GetTransform(D3DTRANSFORMSTATETYPE s, D3DMATRIX* m)
{
    if (!m)
        return D3DERR_INVALIDCALL;
    // A transform that was never set reads as the identity, not as zeros.
    auto it = transforms_.find(DWORD(s));
    if (it != transforms_.end()) {
        *m = it->second;
    } else {
        *m = D3DMATRIX{};
        m->_11 = m->_22 = m->_33 = m->_44 = 1.0f;
    }
    return S_OK;
}

HRESULT MemoryDevice::SetRenderState(D3DRENDERSTATETYPE s, DWORD v)
{
    // The bound is the length of renderStates_; a larger number would write past the table.
    if (DWORD(s) >= 256)
        return D3DERR_INVALIDCALL;
    renderStates_[s] = v;
    calls.push_back({StateCall::Render, 0, DWORD(s), v});
    return S_OK;
}

HRESULT MemoryDevice::GetRenderState(D3DRENDERSTATETYPE s, DWORD* v)
{
    if (DWORD(s) >= 256 || !v)
        return D3DERR_INVALIDCALL;
    *v = renderStates_[s];
    return S_OK;
}

HRESULT MemoryDevice::GetTexture(DWORD stage, IDirect3DBaseTexture8** out)
{
    if (stage >= 8 || !out)
        return D3DERR_INVALIDCALL;
    *out = textures_[stage];
    // The caller gets a reference of its own and must release it; an empty stage gives null and
    // still succeeds.
    if (*out)
        (*out)->AddRef();
    return S_OK;
}

HRESULT MemoryDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* t)
{
    if (stage >= 8)
        return D3DERR_INVALIDCALL;
    // The new texture gains its reference before the old one loses its own. Setting the texture a
    // stage already holds would otherwise let the count reach zero in between.
    if (t)
        t->AddRef();
    if (textures_[stage])
        textures_[stage]->Release();
    textures_[stage] = t;
    calls.push_back({StateCall::Texture, stage, 0, 0});
    return S_OK;
}

HRESULT MemoryDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* v)
{
    // Both indices are checked against the 8 by 32 table before it is read.
    if (stage >= 8 || DWORD(type) >= 32 || !v)
        return D3DERR_INVALIDCALL;
    *v = stageStates_[stage][type];
    return S_OK;
}

HRESULT MemoryDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD v)
{
    if (stage >= 8 || DWORD(type) >= 32)
        return D3DERR_INVALIDCALL;
    stageStates_[stage][type] = v;
    calls.push_back({StateCall::Stage, stage, DWORD(type), v});
    return S_OK;
}

HRESULT MemoryDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT vertices, UINT primitives, const void* idx,
                                             D3DFORMAT format, const void* data, UINT stride)
{
    if (!idx || !data || !stride)
        return D3DERR_INVALIDCALL;
    // The index and vertex data are not read or kept, only the counts, format and stride.
    draws.push_back({vertices, primitives, format, stride, shader_});
    return S_OK;
}

HRESULT MemoryDevice::SetVertexShader(DWORD handle)
{
    if (handle == 0) // neither a vertex format nor a shader, as on the GL device
        return D3DERR_INVALIDCALL;
    shader_ = handle;
    calls.push_back({StateCall::Shader, 0, 0, handle});
    return S_OK;
}

HRESULT MemoryDevice::GetVertexShader(DWORD* handle)
{
    if (!handle)
        return D3DERR_INVALIDCALL;
    *handle = shader_;
    return S_OK;
}

} // namespace d3dx8test
