// The memory device's textures, surfaces and state tables.
#include "tests/platform/d3dx8/memory_device.h"

#include <cstring>
#include <memory>

namespace d3dx8test {

UINT MemoryFormatBytes(D3DFORMAT f)
{
    switch (f) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2B10G10R10: return 4;
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_A8R3G3B2: return 2;
    case D3DFMT_L8:
    case D3DFMT_A8:
    case D3DFMT_R3G3B2: return 1;
    default: return 0;
    }
}

namespace {

template <class I>
class Counted : public I {
public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        ULONG r = --refs_;
        if (!r)
            delete this;
        return r;
    }

protected:
    virtual ~Counted() = default;

private:
    ULONG refs_ = 1;
};

class Surface final : public Counted<IDirect3DSurface8> {
public:
    Surface(IUnknown* container, UINT w, UINT h, D3DFORMAT f, D3DPOOL pool, DWORD usage)
        : container_(container), bytes_(size_t(w) * h * MemoryFormatBytes(f))
    {
        desc_ = {f, D3DRTYPE_SURFACE, usage, pool, UINT(bytes_.size()), D3DMULTISAMPLE_NONE, w, h};
    }
    HRESULT QueryInterface(REFIID riid, void** out) override
    {
        if (riid == IID_IUnknown || riid == IID_IDirect3DSurface8) {
            AddRef();
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT GetDevice(IDirect3DDevice8**) override { return D3DERR_INVALIDCALL; }
    HRESULT GetContainer(REFIID riid, void** out) override { return container_->QueryInterface(riid, out); }
    HRESULT GetDesc(D3DSURFACE_DESC* d) override
    {
        *d = desc_;
        return S_OK;
    }
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* r, DWORD) override
    {
        if (!locked || locked_)
            return D3DERR_INVALIDCALL;
        UINT bpp = MemoryFormatBytes(desc_.Format);
        RECT whole {0, 0, LONG(desc_.Width), LONG(desc_.Height)};
        const RECT& area = r ? *r : whole;
        if (area.left < 0 || area.top < 0 || area.right > whole.right || area.bottom > whole.bottom
            || area.left >= area.right || area.top >= area.bottom)
            return D3DERR_INVALIDCALL;
        locked->Pitch = INT(desc_.Width * bpp);
        locked->pBits = bytes_.data() + size_t(area.top) * locked->Pitch + size_t(area.left) * bpp;
        locked_ = true;
        return S_OK;
    }
    HRESULT UnlockRect() override
    {
        if (!locked_)
            return D3DERR_INVALIDCALL;
        locked_ = false;
        return S_OK;
    }

    std::vector<BYTE>& bytes() { return bytes_; }

private:
    IUnknown* container_;
    std::vector<BYTE> bytes_;
    D3DSURFACE_DESC desc_;
    bool locked_ = false;
};

template <class I>
class TextureBase : public Counted<I> {
public:
    HRESULT GetDevice(IDirect3DDevice8**) override { return D3DERR_INVALIDCALL; }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    DWORD SetLOD(DWORD) override { return 0; }
    DWORD GetLOD() override { return 0; }
    DWORD GetLevelCount() override { return levels_; }

protected:
    ~TextureBase() override
    {
        for (Surface* s : surfaces_)
            s->Release();
    }
    void build(UINT w, UINT h, UINT levels, D3DFORMAT f, D3DPOOL pool, DWORD usage, int faces)
    {
        UINT full = 1;
        for (UINT a = w, b = h; a > 1 || b > 1; a = a > 1 ? a / 2 : 1, b = b > 1 ? b / 2 : 1)
            ++full;
        levels_ = levels == 0 || levels > full ? full : levels;
        for (int face = 0; face < faces; ++face)
            for (UINT l = 0; l < levels_; ++l)
                surfaces_.push_back(new Surface(this, w >> l ? w >> l : 1, h >> l ? h >> l : 1, f, pool, usage));
    }
    Surface* at(int face, UINT level) { return level < levels_ ? surfaces_[size_t(face) * levels_ + level] : nullptr; }
    HRESULT desc(int face, UINT level, D3DSURFACE_DESC* d)
    {
        Surface* s = at(face, level);
        return s && d ? s->GetDesc(d) : D3DERR_INVALIDCALL;
    }
    HRESULT surface(int face, UINT level, IDirect3DSurface8** out)
    {
        Surface* s = at(face, level);
        if (!s || !out)
            return D3DERR_INVALIDCALL;
        s->AddRef();
        *out = s;
        return S_OK;
    }

    UINT levels_ = 0;
    std::vector<Surface*> surfaces_;
};

class Texture final : public TextureBase<IDirect3DTexture8> {
public:
    Texture(UINT w, UINT h, UINT levels, D3DFORMAT f, D3DPOOL pool, DWORD usage) { build(w, h, levels, f, pool, usage, 1); }
    HRESULT QueryInterface(REFIID riid, void** out) override
    {
        if (riid == IID_IUnknown || riid == IID_IDirect3DResource8 || riid == IID_IDirect3DBaseTexture8
            || riid == IID_IDirect3DTexture8) {
            AddRef();
            *out = static_cast<IDirect3DTexture8*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* d) override { return desc(0, level, d); }
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** out) override { return surface(0, level, out); }
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* l, const RECT* r, DWORD flags) override
    {
        Surface* s = at(0, level);
        return s ? s->LockRect(l, r, flags) : D3DERR_INVALIDCALL;
    }
    HRESULT UnlockRect(UINT level) override
    {
        Surface* s = at(0, level);
        return s ? s->UnlockRect() : D3DERR_INVALIDCALL;
    }
    HRESULT AddDirtyRect(const RECT*) override { return S_OK; }
};

class CubeTexture final : public TextureBase<IDirect3DCubeTexture8> {
public:
    CubeTexture(UINT edge, UINT levels, D3DFORMAT f, D3DPOOL pool, DWORD usage) { build(edge, edge, levels, f, pool, usage, 6); }
    HRESULT QueryInterface(REFIID riid, void** out) override
    {
        if (riid == IID_IUnknown || riid == IID_IDirect3DResource8 || riid == IID_IDirect3DBaseTexture8
            || riid == IID_IDirect3DCubeTexture8) {
            AddRef();
            *out = static_cast<IDirect3DCubeTexture8*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* d) override { return desc(0, level, d); }
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** out) override
    {
        return unsigned(face) < 6 ? surface(int(face), level, out) : D3DERR_INVALIDCALL;
    }
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* l, const RECT* r, DWORD flags) override
    {
        Surface* s = unsigned(face) < 6 ? at(int(face), level) : nullptr;
        return s ? s->LockRect(l, r, flags) : D3DERR_INVALIDCALL;
    }
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override
    {
        Surface* s = unsigned(face) < 6 ? at(int(face), level) : nullptr;
        return s ? s->UnlockRect() : D3DERR_INVALIDCALL;
    }
    HRESULT AddDirtyRect(D3DCUBEMAP_FACES, const RECT*) override { return S_OK; }
};

} // namespace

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
    for (IDirect3DBaseTexture8* t : textures_)
        if (t)
            t->Release();
}

HRESULT MemoryDevice::GetDeviceCaps(D3DCAPS8* caps)
{
    if (!caps)
        return D3DERR_INVALIDCALL;
    *caps = D3DCAPS8 {};
    caps->TextureCaps = textureCaps;
    return S_OK;
}

HRESULT MemoryDevice::CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT f, D3DPOOL pool,
                                    IDirect3DTexture8** out)
{
    if (!out || !w || !h || !MemoryFormatBytes(f))
        return D3DERR_INVALIDCALL;
    *out = new Texture(w, h, levels, f, pool, usage);
    return S_OK;
}

HRESULT MemoryDevice::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT f, D3DPOOL pool,
                                        IDirect3DCubeTexture8** out)
{
    if (!out || !edge || !MemoryFormatBytes(f))
        return D3DERR_INVALIDCALL;
    *out = new CubeTexture(edge, levels, f, pool, usage);
    return S_OK;
}

HRESULT MemoryDevice::SetTransform(D3DTRANSFORMSTATETYPE s, const D3DMATRIX* m)
{
    if (!m)
        return D3DERR_INVALIDCALL;
    transforms_[DWORD(s)] = *m;
    calls.push_back({StateCall::Transform, 0, DWORD(s), 0});
    return S_OK;
}

HRESULT MemoryDevice::GetTransform(D3DTRANSFORMSTATETYPE s, D3DMATRIX* m)
{
    if (!m)
        return D3DERR_INVALIDCALL;
    auto it = transforms_.find(DWORD(s));
    if (it != transforms_.end()) {
        *m = it->second;
    } else {
        *m = D3DMATRIX {};
        m->_11 = m->_22 = m->_33 = m->_44 = 1.0f;
    }
    return S_OK;
}

HRESULT MemoryDevice::SetRenderState(D3DRENDERSTATETYPE s, DWORD v)
{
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
    if (*out)
        (*out)->AddRef();
    return S_OK;
}

HRESULT MemoryDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* t)
{
    if (stage >= 8)
        return D3DERR_INVALIDCALL;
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
