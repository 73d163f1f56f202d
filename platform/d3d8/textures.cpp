// Texture and surface objects: level storage, locking, descriptions and the
// reference rules (a level surface counts with its texture).
#include "platform/d3d8/textures.h"

#include <cstring>

#include "platform/d3d8/device.h"
#include "platform/d3d8/formats.h"

namespace d3d8 {

// Builds the zero-filled level grid. `format` must be set beforehand, because the pitches depend
// on it. False means too many levels were asked for or memory ran out.
bool TextureStore::init(UINT width, UINT height, UINT wantLevels, UINT faceCount)
{
    // Counts halvings until both sides reach 1: 8x2 goes to 4x1, 2x1 and 1x1, so the full chain
    // has 4 levels.
    UINT full = 1;
    for (UINT w = width, h = height; w > 1 || h > 1; w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1)
        ++full;
    // 0 asks for the full chain. A larger request than the chain allows fails just below.
    levelCount = wantLevels == 0 || wantLevels > full ? full : wantLevels;
    if (wantLevels > full)
        return false;
    faces = faceCount;
    UINT bpp = BytesPerTexel(format);
    try {
        levels.resize((size_t)faces * levelCount);
        for (UINT f = 0; f < faces; ++f) {
            for (UINT l = 0; l < levelCount; ++l) {
                Level& lv = levels[f * levelCount + l];
                // The shorter side reaches 0 first and is held at 1: an 8x2 texture has 2 >> 2 = 0
                // at level 2, so that level is 2x1.
                lv.width = width >> l ? width >> l : 1;
                lv.height = height >> l ? height >> l : 1;
                lv.pitch = lv.width * bpp;
                lv.bytes.assign((size_t)lv.pitch * lv.height, 0);
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

HRESULT TextureStore::levelDesc(UINT index, D3DSURFACE_DESC* out)
{
    // Face 0 stands for all faces, since init gives them equal sizes.
    Level* lv = level(0, index);
    if (!out || !lv)
        return D3DERR_INVALIDCALL;
    *out = D3DSURFACE_DESC{format,    D3DRTYPE_SURFACE, usage, pool, (UINT)lv->bytes.size(), D3DMULTISAMPLE_NONE,
                           lv->width, lv->height};
    return D3D_OK;
}

// Locks one level; `rect` must lie inside it.
static HRESULT lockLevel(Level& lv, D3DFORMAT format, D3DLOCKED_RECT* out, const RECT* rect)
{
    // A level takes one lock at a time; a second one fails until the first is undone.
    if (!out || lv.lockCount)
        return D3DERR_INVALIDCALL;
    UINT x = 0, y = 0;
    if (rect) {
        // The signs are checked before the casts to UINT, where a negative edge would become huge.
        // Right and bottom are exclusive, so they may equal the level's size, but an empty
        // rectangle is refused.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            (UINT)rect->right > lv.width || (UINT)rect->bottom > lv.height)
            return D3DERR_INVALIDCALL;
        x = (UINT)rect->left;
        y = (UINT)rect->top;
    }
    out->Pitch = (INT)lv.pitch;
    // With 4 bytes per texel and a pitch of 64, a rectangle starting at left 2, top 3 begins at
    // byte 3 * 64 + 2 * 4 = 200. The pitch stays that of the whole level.
    out->pBits = lv.bytes.data() + (size_t)y * lv.pitch + (size_t)x * BytesPerTexel(format);
    lv.lockCount = 1;
    return D3D_OK;
}

HRESULT TextureStore::lock(UINT face, UINT index, D3DLOCKED_RECT* out, const RECT* rect, DWORD flags)
{
    Level* lv = level(face, index);
    if (!lv)
        return D3DERR_INVALIDCALL;
    HRESULT hr = lockLevel(*lv, format, out, rect);
    // The caller writes through the pointer unseen, so any successful lock that is not read-only
    // counts as a change to the whole level, even for a small rectangle.
    if (SUCCEEDED(hr) && !(flags & D3DLOCK_READONLY)) {
        lv->dirty = true;
        anyDirty = true;
    }
    return hr;
}

HRESULT TextureStore::unlock(UINT face, UINT index)
{
    Level* lv = level(face, index);
    if (!lv || lv->lockCount == 0)
        return D3DERR_INVALIDCALL;
    lv->lockCount = 0;
    return D3D_OK;
}

// Sets both the per-level flags and the summary flag `anyDirty`, which have to agree, as in lock.
void TextureStore::markAllDirty()
{
    for (Level& lv : levels)
        lv.dirty = true;
    anyDirty = true;
}

// ---- texture objects

template <class I> TextureObject<I>::TextureObject(Device* owner) : device(owner) { device->AddRef(); }

template <class I> HRESULT TextureObject<I>::GetDevice(IDirect3DDevice8** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    // The reference added here belongs to the caller, who must release it.
    device->AddRef();
    *out = device;
    return D3D_OK;
}

// Only managed textures take a new priority; for other pools the call changes nothing and returns
// the stored value.
template <class I> DWORD TextureObject<I>::SetPriority(DWORD p)
{
    DWORD old = store.priority;
    if (store.pool == D3DPOOL_MANAGED)
        store.priority = p;
    return old;
}

template <class I> DWORD TextureObject<I>::SetLOD(DWORD lod)
{
    DWORD old = store.lod;
    // Clamped to the smallest level: with 4 levels, a request for 9 stores 3.
    if (store.pool == D3DPOOL_MANAGED)
        store.lod = lod < store.levelCount ? lod : store.levelCount - 1;
    return old;
}

template <class I> void TextureObject<I>::lastReleased()
{
    // The device must hear of the texture's end before its reference is given back, because that
    // Release may be the last one and destroy the device.
    device->textureGone(this);
    device->Release();
}

// The member templates are defined in this source file, so both kinds are instantiated here for
// other files to link against.
template class TextureObject<IDirect3DTexture8>;
template class TextureObject<IDirect3DCubeTexture8>;

HRESULT Texture::QueryInterface(REFIID riid, void** out)
{
    return queryChain(riid, out,
                      {&IID_IUnknown, &IID_IDirect3DResource8, &IID_IDirect3DBaseTexture8, &IID_IDirect3DTexture8});
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface8** out)
{
    if (!out || level >= store.levelCount)
        return D3DERR_INVALIDCALL;
    *out = store.surfaces[level].get();
    // The surface shares the texture's count, so the reference handed out is taken on the texture
    // and keeps both alive.
    AddRef();
    return D3D_OK;
}

HRESULT Texture::AddDirtyRect(const RECT*)
{
    // The rectangle is ignored: changes are tracked per level, so every level is marked.
    store.markAllDirty();
    return D3D_OK;
}

HRESULT CubeTexture::QueryInterface(REFIID riid, void** out)
{
    return queryChain(riid, out,
                      {&IID_IUnknown, &IID_IDirect3DResource8, &IID_IDirect3DBaseTexture8, &IID_IDirect3DCubeTexture8});
}

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** out)
{
    // The cast turns a negative face into a large number, so one comparison rejects both ends of
    // the range.
    if (!out || (UINT)face >= 6 || level >= store.levelCount)
        return D3DERR_INVALIDCALL;
    *out = store.surfaces[(UINT)face * store.levelCount + level].get();
    AddRef();
    return D3D_OK;
}

HRESULT CubeTexture::AddDirtyRect(D3DCUBEMAP_FACES face, const RECT*)
{
    if ((UINT)face >= 6)
        return D3DERR_INVALIDCALL;
    store.markAllDirty();
    return D3D_OK;
}

// ---- surfaces

Surface::Surface(IUnknown* owner, const IID& iid, IDirect3DDevice8* dev, TextureStore* s, UINT f, UINT l)
    : ComObject(owner), containerIid(&iid), device(dev), store(s), face(f), level(l), lockable(true)
{
    // The description is copied once, so the store must be initialised before its surfaces are
    // made; otherwise the level is not found and `desc` stays zero.
    s->levelDesc(l, &desc);
}

Surface::Surface(IDirect3DDevice8* dev, const D3DSURFACE_DESC& d, bool canLock, IUnknown* forwardTo)
    : ComObject(forwardTo),
      desc(d),
      containerIid(&IID_IDirect3DDevice8),
      device(dev),
      store(nullptr),
      face(0),
      level(0),
      lockable(canLock)
{
    // Only a lockable surface gets texel memory; for the others memory() returns null.
    if (lockable) {
        own.width = d.Width;
        own.height = d.Height;
        own.pitch = d.Width * BytesPerTexel(d.Format);
        own.bytes.assign((size_t)own.pitch * d.Height, 0);
    }
    // A surface that forwards its count takes no device reference of its own. A standalone one
    // does, and destroy gives it back.
    if (!container())
        device->AddRef();
}

HRESULT Surface::QueryInterface(REFIID riid, void** out)
{
    return queryChain(riid, out, {&IID_IUnknown, &IID_IDirect3DSurface8});
}

// A surface of its own holds its device until it is gone.
void Surface::destroy()
{
    // Copied to a local because the member is gone after `delete this`. The release comes last, as
    // it may end the device.
    IDirect3DDevice8* d = device;
    delete this;
    d->Release();
}

HRESULT Surface::GetDevice(IDirect3DDevice8** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    device->AddRef();
    *out = device;
    return D3D_OK;
}

HRESULT Surface::GetContainer(REFIID riid, void** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    // A surface with an owner passes the query to it, so the owner decides which interfaces it
    // answers; a standalone surface asks its device.
    if (container())
        return container()->QueryInterface(riid, out);
    return device->QueryInterface(riid, out);
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = desc;
    return D3D_OK;
}

Level* Surface::memory()
{
    if (store)
        return store->level(face, level);
    return lockable ? &own : nullptr;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* out, const RECT* rect, DWORD flags)
{
    // Going through the store shares the lock count with the texture's own LockRect and marks the
    // level dirty. The surface's own memory has no such tracking, so flags are unused there.
    if (store)
        return store->lock(face, level, out, rect, flags);
    (void)flags;
    if (!lockable)
        return D3DERR_INVALIDCALL;
    return lockLevel(own, desc.Format, out, rect);
}

HRESULT Surface::UnlockRect()
{
    if (store)
        return store->unlock(face, level);
    // Unlocking a surface that is not locked is an error, as it is for a texture level.
    if (!lockable || own.lockCount == 0)
        return D3DERR_INVALIDCALL;
    own.lockCount = 0;
    return D3D_OK;
}

} // namespace d3d8
