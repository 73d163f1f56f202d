// Vertex and index buffer objects, the vertex-format size rule, and the
// backend-neutral creation functions. Uploading to GL is the backend's job.
#include "platform/d3d8/buffers.h"

#include <cstring>
#include <new>

#include "platform/d3d8/device.h"
#include "platform/d3d8/memory_resources.h"

namespace d3d8 {

// Keeps buffer contents in process memory and records which bytes were opened for writing, so that
// a later upload can send just that span. A writing lock widens the dirty span, and unlock only
// balances the lock count. The buffer objects add reference counting and device ownership around
// this storage. The two creation functions check their arguments and make buffers with no GL
// device, while the format size and largest index are computed from the raw data.
HRESULT BufferStorage::lock(UINT offset, UINT size, BYTE** out, DWORD flags)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    UINT length = (UINT)bytes.size();
    if (offset > length)
        return D3DERR_INVALIDCALL;
    if (size == 0)
        size = length - offset;
    // Compared by subtraction because offset + size could wrap around; offset is already known not
    // to exceed length, so length - offset cannot.
    if (size > length - offset)
        return D3DERR_INVALIDCALL;
    *out = bytes.data() + offset;
    ++lockCount;
    if (!(flags & D3DLOCK_READONLY)) {
        if (dirtyBegin == dirtyEnd) {
            dirtyBegin = offset;
            dirtyEnd = offset + size;
        } else {
            // Only one span is kept, so separate writes merge with the gap between them: 0 to 16
            // followed by 64 to 96 becomes 0 to 96.
            dirtyBegin = dirtyBegin < offset ? dirtyBegin : offset;
            dirtyEnd = dirtyEnd > offset + size ? dirtyEnd : offset + size;
        }
    }
    return D3D_OK;
}

HRESULT BufferStorage::unlock()
{
    if (lockCount == 0)
        return D3DERR_INVALIDCALL;
    --lockCount;
    return D3D_OK;
}

template <class I, class D>
Buffer<I, D>::Buffer(IDirect3DDevice8* owner, Device* glOwner, const D& d) : desc(d), gl(glOwner), device(owner)
{
    storage.bytes.assign(d.Size, 0);
    // The whole zero-filled buffer starts out dirty, so a first upload covers all of it even if
    // nobody has locked it.
    storage.markAllDirty();
    if (device)
        device->AddRef();
}

template <class I, class D> HRESULT Buffer<I, D>::QueryInterface(REFIID riid, void** out)
{
    const IID& own = desc.Type == D3DRTYPE_VERTEXBUFFER ? IID_IDirect3DVertexBuffer8 : IID_IDirect3DIndexBuffer8;
    return this->queryChain(riid, out, {&IID_IUnknown, &IID_IDirect3DResource8, &own});
}

template <class I, class D> HRESULT Buffer<I, D>::GetDevice(IDirect3DDevice8** out)
{
    if (!out || !device)
        return D3DERR_INVALIDCALL;
    device->AddRef();
    *out = device;
    return D3D_OK;
}

template <class I, class D> HRESULT Buffer<I, D>::GetDesc(D* out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = desc;
    return D3D_OK;
}

template <class I, class D> void Buffer<I, D>::lastReleased()
{
    // The GL side is told first, because releasing the device reference below may be what destroys
    // the device.
    if (gl)
        gl->resourceGone(this, glName, desc.Pool);
    if (device)
        device->Release();
}

// The member templates are defined in this source file, so other units can link only against the
// instantiations named here.
template class Buffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>;
template class Buffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>;

bool validPool(D3DPOOL pool) { return pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED || pool == D3DPOOL_SYSTEMMEM; }

UINT VertexSizeFromFvf(DWORD fvf)
{
    // A result of 0 marks an unusable format, but a format code of 0 also gives 0; the vertex
    // buffer creation below therefore tests for a nonzero code first.
    if (fvf & (D3DFVF_RESERVED0 | D3DFVF_RESERVED2))
        return 0;
    UINT size = 0;
    switch (fvf & D3DFVF_POSITION_MASK) {
    case 0: break;
    case D3DFVF_XYZ: size = 12; break;
    case D3DFVF_XYZRHW: size = 16; break;
    // The blend-weight codes go up in steps of two from XYZB1, each adding one float to the
    // position: XYZB1 gives 12 + 4 = 16 bytes and XYZB5 gives 12 + 20 = 32.
    default: size = 12 + 4 * (((fvf & D3DFVF_POSITION_MASK) - D3DFVF_XYZB1) / 2 + 1); break;
    }
    if (fvf & D3DFVF_NORMAL)
        size += 12;
    if (fvf & D3DFVF_PSIZE)
        size += 4;
    if (fvf & D3DFVF_DIFFUSE)
        size += 4;
    if (fvf & D3DFVF_SPECULAR)
        size += 4;
    UINT count = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (count > 8)
        return 0;
    for (UINT i = 0; i < count; ++i) {
        // Each texture coordinate set has a two-bit size code from bit 16 upwards, and code 0
        // means two floats. Position, normal and one default set thus make 12 + 12 + 8 = 32 bytes.
        static const UINT floats[4] = {2, 3, 4, 1};
        size += 4 * floats[(fvf >> (16 + 2 * i)) & 3];
    }
    return size;
}

HRESULT CreateMemoryVertexBuffer(IDirect3DDevice8* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                 IDirect3DVertexBuffer8** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (length == 0 || !validPool(pool) || (fvf && VertexSizeFromFvf(fvf) == 0))
        return D3DERR_INVALIDCALL;
    D3DVERTEXBUFFER_DESC d = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf};
    *out = new (std::nothrow) VertexBuffer(device, nullptr, d);
    return *out ? D3D_OK : E_OUTOFMEMORY;
}

HRESULT CreateMemoryIndexBuffer(IDirect3DDevice8* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DIndexBuffer8** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (length == 0 || !validPool(pool) || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    D3DINDEXBUFFER_DESC d = {format, D3DRTYPE_INDEXBUFFER, usage, pool, length};
    *out = new (std::nothrow) IndexBuffer(device, nullptr, d);
    return *out ? D3D_OK : E_OUTOFMEMORY;
}

// Begin and end are byte offsets, not index numbers. The caller keeps end within the buffer and
// begin on an index boundary; an incomplete index at the end is skipped, and an empty range gives
// 0.
UINT LargestIndex(const IndexBuffer& ib, size_t begin, size_t end)
{
    const BYTE* p = ib.storage.bytes.data();
    UINT largest = 0;
    if (ib.desc.Format == D3DFMT_INDEX32) {
        for (size_t i = begin; i + 4 <= end; i += 4) {
            uint32_t v;
            memcpy(&v, p + i, 4);
            largest = v > largest ? v : largest;
        }
    } else {
        for (size_t i = begin; i + 2 <= end; i += 2) {
            uint16_t v;
            memcpy(&v, p + i, 2);
            largest = v > largest ? v : largest;
        }
    }
    return largest;
}

} // namespace d3d8
