// Resource creation on the device (textures, cube textures, buffers, image
// surfaces), copies between them, and their bookkeeping: the default-pool
// count that Reset checks and the bindings cleared when a resource goes.

#include <cstring>
#include <new>
#include <type_traits>

#include "platform/d3d8/device.h"
#include "platform/d3d8/refusal.h"
#include "platform/d3d8/formats.h"
#include "platform/d3d8/memory_resources.h"

namespace d3d8 {

// Creates textures, vertex and index buffers and image surfaces, copies pixels between them in
// system memory, and undoes the device's records when one goes. Arguments are checked first, then
// the object is made, put on the device's list for its kind and counted if it is in the default
// pool; image surfaces are neither listed nor counted. textureGone and resourceGone reverse those
// steps and clear bindings, which are plain pointers. The lists also serve to recognise a texture
// from its interface pointer, and their order means nothing, since removal moves the last entry
// into the gap.
template <class T> static void eraseFrom(std::vector<T*>& list, const void* item)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == item) {
            list[i] = list.back();
            list.pop_back();
            return;
        }
    }
}

// Serves vertex and index buffers alike: the address is compared with both kinds of binding and
// searched for in both lists, where a miss is harmless. The pool has to be passed in, because a
// bare address cannot tell it.
void Device::resourceGone(const void* buffer, unsigned glName, D3DPOOL pool)
{
    // The GL delete below acts on the current context, so this device's context must be current
    // first.
    makeCurrent();
    // One buffer may feed several streams, so the loop goes on after a match.
    for (UINT i = 0; i < kStreamCount; ++i)
        if (state.streams[i] == buffer)
            state.streams[i] = nullptr;
    if (state.indices == buffer)
        state.indices = nullptr;
    if (glName)
        gl.deleteBuffer(glName);
    eraseFrom(vertexBuffers, buffer);
    eraseFrom(indexBuffers, buffer);
    if (pool == D3DPOOL_DEFAULT)
        --defaultPoolCount;
}

void Device::textureGone(BaseTextureImpl* t)
{
    // As in resourceGone, the context must be current before the GL name is deleted.
    makeCurrent();
    // A texture can be bound to several stages at once. Emptying a stage changes the kind of
    // texture it samples, which is part of the program key, so the key is marked for rebuilding
    // just as SetTexture does.
    for (int i = 0; i < kMaxStages; ++i) {
        if (state.textures[i] == t) {
            state.textures[i] = nullptr;
            state.keyDirty = true;
        }
    }
    // Name 0 means that no GL texture has been made for this store.
    if (t->store.glName)
        gl.deleteTexture(t->store.glName);
    eraseFrom(textureList, t);
    if (t->store.pool == D3DPOOL_DEFAULT)
        --defaultPoolCount;
}

// Refuses empty sizes, usage bits other than D3DUSAGE_DYNAMIC, sizes above what the GL probe
// found, and formats with no GL counterpart, which show as an internalFormat of 0.
static bool validTextureArgs(Direct3D* d3d, UINT w, UINT h, DWORD usage, D3DFORMAT format, D3DPOOL pool, bool cube)
{
    if (w == 0 || h == 0 || !validPool(pool) || (usage & ~(DWORD)D3DUSAGE_DYNAMIC))
        return false;
    int max = cube ? d3d->facts().maxCubeSize : d3d->facts().maxTextureSize;
    if ((int)w > max || (int)h > max)
        return false;
    return gl_texture_format_from_d3d(format).internalFormat != 0;
}

// Makes a texture of either kind with its level storage and level surfaces.
template <class T, class I>
HRESULT Device::createTextureObject(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, I** out)
{
    // Known at compile time, this one flag picks the size limit, the number of faces and the
    // interface identifier of the parent handed to the surfaces.
    constexpr bool cube = std::is_same_v<T, CubeTexture>;
    if (!out)
        return Refuse("CreateTexture", "no place for the texture");
    *out = nullptr;
    if (!validTextureArgs(d3d, w, h, usage, format, pool, cube))
        return Refuse("CreateTexture", "%ux%u, usage 0x%x, format %d, pool %d", w, h, usage, (int)format, (int)pool);
    T* t = new (std::nothrow) T(this);
    if (!t)
        return E_OUTOFMEMORY;
    // The list entry, the count and the store's pool are all set before init can fail. textureGone
    // takes back the first two and reads the pool from the store, so this order keeps
    // defaultPoolCount balanced.
    textureList.push_back(t);
    if (pool == D3DPOOL_DEFAULT)
        ++defaultPoolCount;
    TextureStore& st = t->store;
    st.format = format;
    st.pool = pool;
    st.usage = usage;
    UINT faces = cube ? 6 : 1;
    if (!st.init(w, h, levels, faces)) {
        t->Release();
        return Refuse("CreateTexture", "%ux%u with %u levels has no storage", w, h, levels);
    }
    // Surfaces are stored face by face, with levelCount taken from the store after init rather
    // than from the argument. In a cube texture with 3 levels, face 2 level 1 is at index 2 * 3 +
    // 1 = 7.
    const IID& iid = cube ? IID_IDirect3DCubeTexture8 : IID_IDirect3DTexture8;
    for (UINT f = 0; f < faces; ++f)
        for (UINT l = 0; l < st.levelCount; ++l)
            st.surfaces.push_back(std::make_unique<Surface>(t, iid, this, &st, f, l));
    *out = t;
    return D3D_OK;
}

HRESULT Device::CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture8** out)
{
    return createTextureObject<Texture>(w, h, levels, usage, format, pool, out);
}

HRESULT Device::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DCubeTexture8** out)
{
    return createTextureObject<CubeTexture>(edge, edge, levels, usage, format, pool, out);
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** out)
{
    if (!out)
        return Refuse("CreateVertexBuffer", "!out");
    *out = nullptr;
    // An FVF of 0 is accepted as a buffer with no fixed vertex layout; any other code must
    // describe a vertex of non-zero size.
    if (length == 0 || !validPool(pool) || (fvf && VertexSizeFromFvf(fvf) == 0))
        return Refuse("CreateVertexBuffer", "length %u, FVF 0x%x, pool %d", length, fvf, (int)pool);
    D3DVERTEXBUFFER_DESC d = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf};
    VertexBuffer* b = nullptr;
    // A catch is used here because a nothrow new covers just the object's own allocation; a
    // bad_alloc thrown inside the constructor would still escape to the caller.
    try {
        b = new VertexBuffer(this, this, d);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    vertexBuffers.push_back(b);
    if (pool == D3DPOOL_DEFAULT)
        ++defaultPoolCount;
    *out = b;
    return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer8** out)
{
    if (!out)
        return Refuse("CreateIndexBuffer", "!out");
    *out = nullptr;
    // The index width is fixed at creation by the format, so nothing but 16-bit and 32-bit indices
    // is accepted.
    if (length == 0 || !validPool(pool) || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return Refuse("CreateIndexBuffer", "length %u, format %d, pool %d", length, (int)format, (int)pool);
    D3DINDEXBUFFER_DESC d = {format, D3DRTYPE_INDEXBUFFER, usage, pool, length};
    IndexBuffer* b = nullptr;
    try {
        b = new IndexBuffer(this, this, d);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    indexBuffers.push_back(b);
    if (pool == D3DPOOL_DEFAULT)
        ++defaultPoolCount;
    *out = b;
    return D3D_OK;
}

HRESULT Device::CreateImageSurface(UINT w, UINT h, D3DFORMAT format, IDirect3DSurface8** out)
{
    if (!out)
        return Refuse("CreateImageSurface", "!out");
    *out = nullptr;
    // The limit of 16384 also keeps the byte size below in range: at 4 bytes a texel the largest
    // surface takes 16384 * 16384 * 4 = 2^30 bytes, which fits a UINT.
    if (w == 0 || h == 0 || BytesPerTexel(format) == 0 || w > 16384 || h > 16384)
        return Refuse("CreateImageSurface", "%ux%u of format %d", w, h, (int)format);
    D3DSURFACE_DESC d{
        format, D3DRTYPE_SURFACE, 0, D3DPOOL_SYSTEMMEM, w * h * BytesPerTexel(format), D3DMULTISAMPLE_NONE, w, h};
    *out = new (std::nothrow) Surface(this, d, true, nullptr);
    return *out ? D3D_OK : E_OUTOFMEMORY;
}

HRESULT Device::CopyRects(IDirect3DSurface8* src, const RECT* rects, UINT count, IDirect3DSurface8* dst,
                          const POINT* points)
{
    Surface* s = static_cast<Surface*>(src);
    Surface* d = static_cast<Surface*>(dst);
    if (!s || !d || s == d || s->desc.Format != d->desc.Format)
        return Refuse("CopyRects", "!s || !d || s == d || s->desc.Format != d->desc.Format");
    // The copy works on system memory, so a surface whose memory() gives null is refused on either
    // side.
    Level* sl = s->memory();
    Level* dl = d->memory();
    if (!sl || !dl)
        return Refuse("CopyRects", "!sl || !dl");
    RECT whole = {0, 0, (LONG)sl->width, (LONG)sl->height};
    // Without a rectangle list the whole source is copied once and count is ignored.
    UINT n = rects ? count : 1;
    UINT bpp = BytesPerTexel(s->desc.Format);
    for (UINT i = 0; i < n; ++i) {
        RECT r = rects ? rects[i] : whole;
        // Without a point list a rectangle lands at the same position it had in the source.
        POINT p = points ? points[i] : POINT{r.left, r.top};
        // Nothing is clipped: a rectangle that is empty, inverted or reaches past either surface
        // is refused. The sign tests stand before the casts to UINT, as a negative value would
        // turn into a huge one.
        if (r.left < 0 || r.top < 0 || r.right <= r.left || r.bottom <= r.top || (UINT)r.right > sl->width ||
            (UINT)r.bottom > sl->height || p.x < 0 || p.y < 0 || (UINT)(p.x + r.right - r.left) > dl->width ||
            (UINT)(p.y + r.bottom - r.top) > dl->height)
            return Refuse("CopyRects",
                          "r.left < 0 || r.top < 0 || r.right <= r.left || r.bottom <= r.top || (UINT)r.right > "
                          "sl->width || (UINT)r.bottom > sl->height || p.x < 0 || p.y < 0 || (UINT)(p.x + r.right - "
                          "r.left) > dl->width || (UINT)(p.y + r.bottom - r.top) > dl->height");
        // Rows are copied singly because the two pitches may differ. With 4 bytes a texel,
        // rectangle (2,1)-(6,3) and point (10,5), source rows 1 and 2 go to rows 5 and 6, 16 bytes
        // each, from byte 8 of the row to byte 40.
        for (LONG y = r.top; y < r.bottom; ++y)
            memcpy(dl->bytes.data() + (size_t)(p.y + y - r.top) * dl->pitch + (size_t)p.x * bpp,
                   sl->bytes.data() + (size_t)y * sl->pitch + (size_t)r.left * bpp, (size_t)(r.right - r.left) * bpp);
    }
    dl->dirty = true;
    // The level's own flag is not enough, as its texture keeps a summary flag too. The owner is
    // found by comparing level addresses; a surface outside any texture matches none.
    for (BaseTextureImpl* t : textureList)
        for (Level& lv : t->store.levels)
            if (&lv == dl)
                t->store.anyDirty = true;
    return D3D_OK;
}

HRESULT Device::UpdateTexture(IDirect3DBaseTexture8* src, IDirect3DBaseTexture8* dst)
{
    BaseTextureImpl* s = nullptr;
    BaseTextureImpl* d = nullptr;
    // Finds the implementation behind each interface pointer without a cast. A texture of another
    // device is not on the list, stays null and is refused below.
    for (BaseTextureImpl* t : textureList) {
        if (t->asBase() == src)
            s = t;
        if (t->asBase() == dst)
            d = t;
    }
    // The source may have more levels than the destination, but not fewer. Equal top levels and
    // formats make levels of the same index match in size, which the plain assignment of bytes
    // below relies on.
    if (!s || !d || s == d || s->isCube != d->isCube || s->store.pool != D3DPOOL_SYSTEMMEM ||
        d->store.pool != D3DPOOL_DEFAULT || s->store.format != d->store.format ||
        s->store.levelCount < d->store.levelCount || s->store.levels[0].width != d->store.levels[0].width ||
        s->store.levels[0].height != d->store.levels[0].height)
        return Refuse("UpdateTexture",
                      "!s || !d || s == d || s->isCube != d->isCube || s->store.pool != D3DPOOL_SYSTEMMEM || "
                      "d->store.pool != D3DPOOL_DEFAULT || s->store.format != d->store.format || s->store.levelCount < "
                      "d->store.levelCount || s->store.levels[0].width != d->store.levels[0].width || "
                      "s->store.levels[0].height != d->store.levels[0].height");
    for (UINT f = 0; f < d->store.faces; ++f)
        for (UINT l = 0; l < d->store.levelCount; ++l)
            d->store.level(f, l)->bytes = s->store.level(f, l)->bytes;
    d->store.markAllDirty();
    return D3D_OK;
}

} // namespace d3d8
