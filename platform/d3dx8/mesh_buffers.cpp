// System-memory buffers for meshes: the bytes live in a vector, Lock hands out
// a pointer into it after a bounds check, and nothing reaches a GPU.
#include "platform/d3dx8/mesh_buffers.h"

#include <new>

#include "platform/d3dx8/com_object.h"

namespace d3dx8 {

// Turns a vertex format code into byte offsets, and supplies vertex and index buffers kept in
// ordinary memory. The layout part walks the fields in a fixed order, each one starting where the
// last ended. The buffer part is one template that implements either Direct3D interface; two thin
// final classes bind it to their descriptors, which the factory functions fill in. The header only
// declares those classes, so the AsInterface and BytesOf helpers do the conversions here, where
// the types are complete. Lock and BytesOf reach the same vector, so a write through one shows
// through the other.
bool LayoutFromFvf(DWORD fvf, FvfLayout& out)
{
    out = FvfLayout{};
    constexpr DWORD kKnown = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE | D3DFVF_SPECULAR |
                             D3DFVF_TEXCOUNT_MASK | 0xFFFF0000u;
    if (fvf & ~kKnown)
        return false;
    DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position != D3DFVF_XYZ && (position < D3DFVF_XYZB1 || position > D3DFVF_XYZB5))
        return false;
    UINT at = 0;
    out.position = 0;
    // The XYZBn codes step by two and each blend weight adds one float after the position: XYZB1
    // gives 12 + 4 = 16 bytes, XYZB5 gives 12 + 20 = 32.
    at = position == D3DFVF_XYZ ? 12 : 12 + 4 * ((position - D3DFVF_XYZB1) / 2 + 1);
    auto place = [&](DWORD flag, int& field, UINT size) {
        if (fvf & flag) {
            field = int(at);
            at += size;
        }
    };
    // The order of these calls is the order of the fields in memory, as each flag that is set
    // moves `at` on. XYZ with a normal and one two-float texture set puts the normal at 12, the
    // set at 24 and the stride at 32.
    place(D3DFVF_NORMAL, out.normal, 12);
    place(D3DFVF_PSIZE, out.psize, 4);
    place(D3DFVF_DIFFUSE, out.diffuse, 4);
    place(D3DFVF_SPECULAR, out.specular, 4);
    out.texSets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The count field is four bits wide, but tex and texDims have eight entries. On this path the
    // stride is still 0.
    if (out.texSets > 8)
        return false;
    for (UINT i = 0; i < out.texSets; ++i) {
        // Indexed by the two-bit size code that each set has from bit 16 upwards: code 0 means two
        // floats, code 3 means one.
        static constexpr UINT dims[4] = {2, 3, 4, 1};
        out.texDims[i] = dims[(fvf >> (16 + 2 * i)) & 3];
        out.tex[i] = int(at);
        at += 4 * out.texDims[i];
    }
    out.stride = at;
    return true;
}

namespace {

template <class I, class Desc> class MemoryBuffer : public win32::ComObject<I> {
public:
    MemoryBuffer(IDirect3DDevice8* device, UINT length, Desc desc, const IID& iid)
        : device_(device), bytes_(length), desc_(desc), iid_(iid)
    {
        if (device_)
            device_->AddRef();
    }
    ~MemoryBuffer() override
    {
        if (device_)
            device_->Release();
    }

    HRESULT QueryInterface(REFIID riid, void** out) override
    {
        return this->queryChain(riid, out, {&IID_IUnknown, &IID_IDirect3DResource8, &iid_});
    }
    HRESULT GetDevice(IDirect3DDevice8** ppDevice) override
    {
        if (!ppDevice || !device_)
            return D3DERR_INVALIDCALL;
        device_->AddRef();
        *ppDevice = device_;
        return S_OK;
    }
    DWORD SetPriority(DWORD p) override
    {
        DWORD old = priority_;
        priority_ = p;
        return old;
    }
    DWORD GetPriority() override { return priority_; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return desc_.Type; }
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD) override
    {
        // Comparing size with the room left after offset avoids the wrap-around that offset + size
        // could have.
        if (!data || offset > bytes_.size() || size > bytes_.size() - offset)
            return D3DERR_INVALIDCALL;
        *data = bytes_.data() + offset;
        ++locks_;
        return S_OK;
    }
    HRESULT Unlock() override
    {
        // Locks are counted, not exclusive, so several may be open at once and each needs its own
        // Unlock.
        if (locks_ == 0)
            return D3DERR_INVALIDCALL;
        --locks_;
        return S_OK;
    }
    HRESULT GetDesc(Desc* d) override
    {
        if (!d)
            return D3DERR_INVALIDCALL;
        *d = desc_;
        return S_OK;
    }

    // Resizing the vector through this reference would invalidate pointers given out by Lock and
    // leave the length in desc_ stale.
    std::vector<BYTE>& bytes() { return bytes_; }

private:
    IDirect3DDevice8* device_;
    std::vector<BYTE> bytes_;
    Desc desc_;
    // Held by reference, so the IID passed in must outlive the buffer.
    const IID& iid_;
    DWORD priority_ = 0;
    UINT locks_ = 0;
};

} // namespace

class MemoryVertexBuffer final : public MemoryBuffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC> {
    using MemoryBuffer::MemoryBuffer;
};
class MemoryIndexBuffer final : public MemoryBuffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC> {
    using MemoryBuffer::MemoryBuffer;
};

MemoryVertexBuffer* NewVertexBuffer(IDirect3DDevice8* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
{
    D3DVERTEXBUFFER_DESC d{D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, usage, pool, length, fvf};
    return new (std::nothrow) MemoryVertexBuffer(device, length, d, IID_IDirect3DVertexBuffer8);
}

MemoryIndexBuffer* NewIndexBuffer(IDirect3DDevice8* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
{
    D3DINDEXBUFFER_DESC d{format, D3DRTYPE_INDEXBUFFER, usage, pool, length};
    return new (std::nothrow) MemoryIndexBuffer(device, length, d, IID_IDirect3DIndexBuffer8);
}

IDirect3DVertexBuffer8* AsInterface(MemoryVertexBuffer* b) { return b; }
IDirect3DIndexBuffer8* AsInterface(MemoryIndexBuffer* b) { return b; }
std::vector<BYTE>& BytesOf(MemoryVertexBuffer* b) { return b->bytes(); }
std::vector<BYTE>& BytesOf(MemoryIndexBuffer* b) { return b->bytes(); }

} // namespace d3dx8
