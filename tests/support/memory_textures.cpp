/*
 * Builds textures, cube textures and surfaces whose texels lie in ordinary vectors, so they can be
 * locked and read back without a graphics device. The three creation functions check their
 * arguments and make the object; a texture then has Levels build one Surface per face and mip
 * level, and its own lock, description and surface calls are forwarded to the surface concerned.
 * Level surfaces share the texture's reference count and are deleted with it, while a stand-alone
 * surface has its own. The device and the counter in MemoryOwner are kept as plain pointers, so
 * both must outlive the resources.
 */
#include "tests/support/memory_textures.h"

#include <vector>

#include "platform/d3d8/formats.h"
#include "platform/win32/com_object.h"

namespace twtest {
namespace {

// Counts itself among the owner's live resources for its lifetime.
class LiveCount {
public:
    explicit LiveCount(int* counter) : counter_(counter)
    {
        // A null counter turns the counting off, here and in the destructor.
        if (counter_)
            ++*counter_;
    }
    ~LiveCount()
    {
        if (counter_)
            --*counter_;
    }
    // A copy would lower the counter on destruction without ever having raised it.
    LiveCount(const LiveCount&) = delete;
    LiveCount& operator=(const LiveCount&) = delete;

private:
    int* counter_;
};

// GetDevice for all resources here: the device goes out with a reference added for the caller, and
// a resource made without a device fails the call.
HRESULT handOut(IDirect3DDevice8* device, IDirect3DDevice8** out)
{
    if (!device || !out)
        return D3DERR_INVALIDCALL;
    device->AddRef();
    *out = device;
    return D3D_OK;
}

class Surface final : public win32::ComObject<IDirect3DSurface8> {
public:
    // A level of `container`, whose references it shares; or stand-alone when null.
    Surface(const MemoryOwner& owner, IUnknown* container, UINT w, UINT h, D3DFORMAT f, D3DPOOL pool, DWORD usage)
        : ComObject(container),
          device_(owner.device),
          live_(container ? nullptr : owner.liveResources),
          bytes_(size_t(w) * h * d3d8::BytesPerTexel(f))
    {
        // The size is taken from the vector allocated in the initialiser list, so description and
        // memory agree. A 16 x 8 level at 4 bytes per texel has 512 bytes.
        desc_ = {f, D3DRTYPE_SURFACE, usage, pool, UINT(bytes_.size()), D3DMULTISAMPLE_NONE, w, h};
    }
    HRESULT QueryInterface(REFIID riid, void** out) override
    {
        return queryChain(riid, out, {&IID_IUnknown, &IID_IDirect3DSurface8});
    }
    HRESULT GetDevice(IDirect3DDevice8** out) override { return handOut(device_, out); }
    HRESULT GetContainer(REFIID riid, void** out) override
    {
        if (!container()) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        // The texture answers for itself, so the caller can ask for any interface the texture
        // supports.
        return container()->QueryInterface(riid, out);
    }
    HRESULT GetDesc(D3DSURFACE_DESC* d) override
    {
        if (!d)
            return D3DERR_INVALIDCALL;
        *d = desc_;
        return S_OK;
    }
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* r, DWORD) override
    {
        // One lock at a time: a second LockRect fails until UnlockRect, even for a different
        // rectangle.
        if (!locked || locked_)
            return D3DERR_INVALIDCALL;
        const UINT bpp = d3d8::BytesPerTexel(desc_.Format);
        const RECT whole{0, 0, LONG(desc_.Width), LONG(desc_.Height)};
        const RECT& area = r ? *r : whole;
        // Refuses rectangles that reach outside the level and those that are empty or inverted.
        // This keeps the offset below within the vector.
        if (area.left < 0 || area.top < 0 || area.right > whole.right || area.bottom > whole.bottom ||
            area.left >= area.right || area.top >= area.bottom)
            return D3DERR_INVALIDCALL;
        // The pitch is that of a full row, without padding, even for a partial lock. In a level 16
        // texels wide at 4 bytes each it is 64, and a rectangle starting at left 3, top 2 begins
        // at byte 2 * 64 + 3 * 4 = 140.
        locked->Pitch = INT(desc_.Width * bpp);
        locked->pBits = bytes_.data() + size_t(area.top) * locked->Pitch + size_t(area.left) * bpp;
        // The flag belongs to the surface, so a lock taken through the texture also blocks one
        // through GetSurfaceLevel, and either side can unlock it.
        locked_ = true;
        return S_OK;
    }
    HRESULT UnlockRect() override
    {
        // An unlock without a lock is an error, so unbalanced calls show up in the result.
        if (!locked_)
            return D3DERR_INVALIDCALL;
        locked_ = false;
        return S_OK;
    }

private:
    // Levels deletes its surfaces directly and needs the private destructor.
    friend class Levels;
    ~Surface() override = default;

    IDirect3DDevice8* device_;
    // Given no counter for a level of a texture: the texture counts once for all its levels.
    LiveCount live_;
    // Zero-filled on creation, so texels that were not written read as 0.
    std::vector<BYTE> bytes_;
    D3DSURFACE_DESC desc_;
    bool locked_ = false;
};

// The faces x levels surfaces of a texture, deleted with it.
class Levels {
public:
    // Meant to be called once, from the constructor of the texture that passes itself as the
    // container; a second call would append to the surfaces already there.
    void build(const MemoryOwner& owner, IUnknown* container, UINT w, UINT h, UINT levels, D3DFORMAT f, D3DPOOL pool,
               DWORD usage, int faces)
    {
        // Length of the full mip chain, halving each side until both are 1. For 8 x 2 the steps
        // are 4 x 1, 2 x 1 and 1 x 1, so full becomes 4.
        UINT full = 1;
        for (UINT a = w, b = h; a > 1 || b > 1; a = a > 1 ? a / 2 : 1, b = b > 1 ? b / 2 : 1)
            ++full;
        // Zero asks for the full chain, and a larger request is cut to it.
        count = levels == 0 || levels > full ? full : levels;
        // All levels of one face stand together, the order at() relies on. A side shifted down to
        // 0 is held at 1: level 2 of 8 x 2 is 2 x 1.
        for (int face = 0; face < faces; ++face)
            for (UINT l = 0; l < count; ++l)
                surfaces.push_back(
                    new Surface(owner, container, w >> l ? w >> l : 1, h >> l ? h >> l : 1, f, pool, usage));
    }
    ~Levels()
    {
        // Deleted rather than released, since these surfaces have no reference count of their own.
        for (Surface* s : surfaces)
            delete s;
    }
    // Only the level is checked, so callers must pass a face that was built. With 4 levels, face 1
    // level 2 is surfaces[6].
    Surface* at(int face, UINT level) const { return level < count ? surfaces[size_t(face) * count + level] : nullptr; }
    HRESULT desc(int face, UINT level, D3DSURFACE_DESC* d) const
    {
        Surface* s = at(face, level);
        return s ? s->GetDesc(d) : D3DERR_INVALIDCALL;
    }
    HRESULT surface(int face, UINT level, IDirect3DSurface8** out) const
    {
        Surface* s = at(face, level);
        if (!s || !out)
            return D3DERR_INVALIDCALL;
        // The reference lands on the texture, so a caller holding one level keeps the whole
        // texture alive.
        s->AddRef();
        *out = s;
        return S_OK;
    }
    HRESULT lock(int face, UINT level, D3DLOCKED_RECT* l, const RECT* r, DWORD flags) const
    {
        Surface* s = at(face, level);
        return s ? s->LockRect(l, r, flags) : D3DERR_INVALIDCALL;
    }
    HRESULT unlock(int face, UINT level) const
    {
        Surface* s = at(face, level);
        return s ? s->UnlockRect() : D3DERR_INVALIDCALL;
    }

    // Levels per face, not the total number of surfaces.
    UINT count = 0;
    std::vector<Surface*> surfaces;
};

// The part that 2D and cube textures share. Priority and level of detail are accepted but not
// stored, and read back as 0.
template <class I> class TextureBase : public win32::ComObject<I> {
public:
    TextureBase(const MemoryOwner& owner) : device_(owner.device), live_(owner.liveResources) {}
    HRESULT GetDevice(IDirect3DDevice8** out) override { return handOut(device_, out); }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    DWORD SetLOD(DWORD) override { return 0; }
    DWORD GetLOD() override { return 0; }
    DWORD GetLevelCount() override { return levels_.count; }

protected:
    ~TextureBase() override = default;

    // Filled by the derived constructors, which know the number of faces.
    Levels levels_;

private:
    IDirect3DDevice8* device_;
    LiveCount live_;
};

class Texture final : public TextureBase<IDirect3DTexture8> {
public:
    Texture(const MemoryOwner& owner, UINT w, UINT h, UINT levels, D3DFORMAT f, D3DPOOL pool, DWORD usage)
        : TextureBase(owner)
    {
        levels_.build(owner, this, w, h, levels, f, pool, usage, 1);
    }
    HRESULT QueryInterface(REFIID riid, void** out) override
    {
        return queryChain(riid, out,
                          {&IID_IUnknown, &IID_IDirect3DResource8, &IID_IDirect3DBaseTexture8, &IID_IDirect3DTexture8});
    }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* d) override { return levels_.desc(0, level, d); }
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** out) override { return levels_.surface(0, level, out); }
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* l, const RECT* r, DWORD flags) override
    {
        return levels_.lock(0, level, l, r, flags);
    }
    HRESULT UnlockRect(UINT level) override { return levels_.unlock(0, level); }
    // No dirty regions are tracked; the call succeeds so that loaders can go on.
    HRESULT AddDirtyRect(const RECT*) override { return S_OK; }
};

class CubeTexture final : public TextureBase<IDirect3DCubeTexture8> {
public:
    CubeTexture(const MemoryOwner& owner, UINT edge, UINT levels, D3DFORMAT f, D3DPOOL pool, DWORD usage)
        : TextureBase(owner)
    {
        levels_.build(owner, this, edge, edge, levels, f, pool, usage, 6);
    }
    HRESULT QueryInterface(REFIID riid, void** out) override
    {
        return queryChain(
            riid, out,
            {&IID_IUnknown, &IID_IDirect3DResource8, &IID_IDirect3DBaseTexture8, &IID_IDirect3DCubeTexture8});
    }
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
    // Face 0 answers for all six, as they have the same size at each level.
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* d) override { return levels_.desc(0, level, d); }
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** out) override
    {
        // The unsigned cast turns a negative face into a large number, so one comparison covers
        // both ends of the range before at() uses the face as an index.
        return unsigned(face) < 6 ? levels_.surface(int(face), level, out) : D3DERR_INVALIDCALL;
    }
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* l, const RECT* r, DWORD flags) override
    {
        return unsigned(face) < 6 ? levels_.lock(int(face), level, l, r, flags) : D3DERR_INVALIDCALL;
    }
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override
    {
        return unsigned(face) < 6 ? levels_.unlock(int(face), level) : D3DERR_INVALIDCALL;
    }
    HRESULT AddDirtyRect(D3DCUBEMAP_FACES, const RECT*) override { return S_OK; }
};

} // namespace

HRESULT CreateMemoryTexture(const MemoryOwner& owner, UINT width, UINT height, UINT levels, DWORD usage,
                            D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture)
{
    // A texel size of 0 marks a format whose memory cannot be sized. On failure the output pointer
    // is left as it was.
    if (!texture || !width || !height || !d3d8::BytesPerTexel(format))
        return D3DERR_INVALIDCALL;
    *texture = new Texture(owner, width, height, levels, format, pool, usage);
    return S_OK;
}

HRESULT CreateMemoryCubeTexture(const MemoryOwner& owner, UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DCubeTexture8** cube)
{
    if (!cube || !edge || !d3d8::BytesPerTexel(format))
        return D3DERR_INVALIDCALL;
    *cube = new CubeTexture(owner, edge, levels, format, pool, usage);
    return S_OK;
}

HRESULT CreateMemorySurface(const MemoryOwner& owner, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DSurface8** surface)
{
    // The null container passed below makes the surface stand alone: it has its own references and
    // enters the live count itself.
    if (!surface || !width || !height || !d3d8::BytesPerTexel(format))
        return D3DERR_INVALIDCALL;
    *surface = new Surface(owner, nullptr, width, height, format, pool, 0);
    return S_OK;
}

} // namespace twtest
