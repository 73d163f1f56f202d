// ID3DXMesh in process memory: its vertex and index buffers are memory
// buffers, its attributes a DWORD per face. Optimisation reorders faces and
// vertices in place; cloning converts the vertex layout; the X loader and
// D3DXComputeNormals build on the same object.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numeric>

#include "platform/d3dx8/com_object.h"
#include "platform/d3dx8/d3dx8mesh.h"
#include "platform/d3dx8/mesh_buffers.h"
#include "platform/d3dx8/mesh_geometry.h"
#include "platform/d3dx8/xfile.h"

namespace d3dx8 {
namespace {

constexpr DWORD kOptimizeFlags = D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE |
                                 D3DXMESHOPT_STRIPREORDER | D3DXMESHOPT_IGNOREVERTS;
// Only bits 0 to 16 may be set in the options. Mesh::create refuses a request with a higher bit
// set instead of ignoring that bit.
constexpr DWORD kMeshOptions = 0x1FFFF;

// Managed wins when a caller sets both flags, and neither flag means the default pool. The flags
// come in as parameters because the vertex and index buffers have separate option bits for the
// same choice.
D3DPOOL poolOf(DWORD options, DWORD managed, DWORD system)
{
    return (options & managed) ? D3DPOOL_MANAGED : (options & system) ? D3DPOOL_SYSTEMMEM : D3DPOOL_DEFAULT;
}

DWORD usageOf(DWORD options, DWORD writeOnly, DWORD dynamic, DWORD software)
{
    return ((options & writeOnly) ? DWORD(D3DUSAGE_WRITEONLY) : 0) |
           ((options & dynamic) ? DWORD(D3DUSAGE_DYNAMIC) : 0) |
           ((options & software) ? DWORD(D3DUSAGE_SOFTWAREPROCESSING) : 0);
}

// The mesh stores no separate counts: the face count is the size of attributes_, and the vertex
// count is the vertex buffer's byte size divided by the stride. Resizing either container
// therefore changes what the mesh reports. table_ is a cache over the current face order and
// attributes, so code that alters either has to clear or rebuild it.
class Mesh final : public win32::ComObject<ID3DXMesh> {
public:
    static HRESULT create(DWORD faces, DWORD vertices, DWORD options, DWORD fvf, IDirect3DDevice8* device, Mesh** out)
    {
        *out = nullptr;
        FvfLayout layout;
        if (!device || !faces || !vertices || (options & ~kMeshOptions) || !LayoutFromFvf(fvf, layout))
            return D3DERR_INVALIDCALL;
        bool wide = options & D3DXMESH_32BIT;
        // A mesh with 16-bit indices holds at most 65535 vertices, so its highest valid index is
        // 65534 and setIndex can store any in-range index without losing bits.
        if (!wide && vertices > 0xFFFF)
            return D3DERR_INVALIDCALL;
        // The products are taken in 64 bits so that they cannot wrap before the comparison. With a
        // 32-byte stride the limit is 67108863 vertices, and with 16-bit indices (6 bytes a face)
        // it is 357913941 faces. The 32-bit size arithmetic below relies on this check.
        if (uint64_t(vertices) * layout.stride > 0x7FFFFFFF || uint64_t(faces) * 3 * (wide ? 4 : 2) > 0x7FFFFFFF)
            return D3DERR_INVALIDCALL;
        Mesh* m = new (std::nothrow) Mesh(device, options, fvf, layout);
        if (!m)
            return E_OUTOFMEMORY;
        m->vb_ = NewVertexBuffer(
            device, vertices * layout.stride,
            usageOf(options, D3DXMESH_VB_WRITEONLY, D3DXMESH_VB_DYNAMIC, D3DXMESH_VB_SOFTWAREPROCESSING), fvf,
            poolOf(options, D3DXMESH_VB_MANAGED, D3DXMESH_VB_SYSTEMMEM));
        m->ib_ = NewIndexBuffer(
            device, faces * 3 * (wide ? 4 : 2),
            usageOf(options, D3DXMESH_IB_WRITEONLY, D3DXMESH_IB_DYNAMIC, D3DXMESH_IB_SOFTWAREPROCESSING),
            wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16, poolOf(options, D3DXMESH_IB_MANAGED, D3DXMESH_IB_SYSTEMMEM));
        // Release runs the destructor, which accepts a null buffer, so one path cleans up
        // whichever of the two allocations succeeded and gives back the device reference.
        if (!m->vb_ || !m->ib_) {
            m->Release();
            return E_OUTOFMEMORY;
        }
        // This gives the mesh its face count, with every face in attribute 0. Before this line
        // GetNumFaces returns 0.
        m->attributes_.assign(faces, 0);
        *out = m;
        return S_OK;
    }

    HRESULT QueryInterface(REFIID riid, void** out) override
    {
        return queryChain(riid, out, {&IID_IUnknown, &IID_ID3DXBaseMesh, &IID_ID3DXMesh});
    }

    // With a table entry for the attribute, the faces are drawn straight from the index buffer as
    // one contiguous run. Without one, for instance after UnlockAttributeBuffer has cleared the
    // table, the matching faces are copied into a temporary index list on every call, which is
    // slower but needs no sorting.
    HRESULT DrawSubset(DWORD attrib) override
    {
        std::vector<uint32_t> chosen;
        DWORD start = 0, count = 0;
        bool ranged = false;
        for (const D3DXATTRIBUTERANGE& r : table_)
            if (r.AttribId == attrib) {
                start = r.FaceStart;
                count = r.FaceCount;
                ranged = true;
            }
        // A range counts in faces, so the byte offset is start * 3 * index size: face 10 with
        // 16-bit indices begins at byte 60.
        const BYTE* indexData = BytesOf(ib_).data() + size_t(start) * 3 * indexSize();
        std::vector<BYTE> gathered;
        if (!ranged) {
            // Unsorted: gather this attribute's faces.
            for (DWORD f = 0; f < GetNumFaces(); ++f)
                if (attributes_[f] == attrib) {
                    const BYTE* face = BytesOf(ib_).data() + size_t(f) * 3 * indexSize();
                    gathered.insert(gathered.end(), face, face + 3 * indexSize());
                    ++count;
                }
            indexData = gathered.data();
        }
        // A subset without faces counts as success and leaves the device state alone, since the
        // vertex format is set only after this test.
        if (count == 0)
            return S_OK;
        // In Direct3D 8 a vertex format code passed to SetVertexShader selects the fixed-function
        // pipeline with that layout. It must match the stride given to the draw call below.
        HRESULT hr = device_->SetVertexShader(fvf_);
        if (FAILED(hr))
            return hr;
        // The indices are relative to the whole vertex array, even for one subset, so the minimum
        // index is 0 and the full vertex count is passed.
        return device_->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, GetNumVertices(), count, indexData,
                                               wide() ? D3DFMT_INDEX32 : D3DFMT_INDEX16, BytesOf(vb_).data(),
                                               layout_.stride);
    }

    DWORD GetNumFaces() override { return DWORD(attributes_.size()); }
    // Derived from the buffer size, so it drops by itself when OptimizeInplace compacts the
    // vertices.
    DWORD GetNumVertices() override { return DWORD(BytesOf(vb_).size() / layout_.stride); }
    DWORD GetFVF() override { return fvf_; }
    DWORD GetOptions() override { return options_; }
    HRESULT GetDevice(LPDIRECT3DDEVICE8* ppDevice) override
    {
        if (!ppDevice)
            return D3DERR_INVALIDCALL;
        // The caller receives its own reference and must release it.
        device_->AddRef();
        *ppDevice = device_;
        return S_OK;
    }

    // Builds a second mesh with its own buffers and converts vertex by vertex, matching components
    // by meaning and not by byte offset. Face order, attributes and vertex order stay the same, so
    // indices and the attribute table carry over unchanged.
    HRESULT CloneMeshFVF(DWORD options, DWORD fvf, LPDIRECT3DDEVICE8 device, LPD3DXMESH* ppClone) override
    {
        if (!ppClone)
            return D3DERR_INVALIDCALL;
        *ppClone = nullptr;
        Mesh* clone;
        HRESULT hr = create(GetNumFaces(), GetNumVertices(), options, fvf, device, &clone);
        if (FAILED(hr))
            return hr;
        const FvfLayout& to = clone->layout_;
        const BYTE* src = BytesOf(vb_).data();
        BYTE* dst = BytesOf(clone->vb_).data();
        for (DWORD v = 0; v < GetNumVertices(); ++v, src += layout_.stride, dst += to.stride) {
            std::memcpy(dst, src, 12);
            // A negative offset marks a component the layout lacks. A component is copied only if
            // both layouts have it; one that only the source has is dropped.
            auto copy = [&](int from, int into, size_t n) {
                if (from >= 0 && into >= 0)
                    std::memcpy(dst + into, src + from, n);
            };
            copy(layout_.normal, to.normal, 12);
            copy(layout_.psize, to.psize, 4);
            copy(layout_.diffuse, to.diffuse, 4);
            copy(layout_.specular, to.specular, 4);
            // Only the sets both layouts have are copied, each cut to the smaller dimension. From
            // a 2D set to a 3D set this copies 8 bytes and does not write the third coordinate.
            for (UINT t = 0; t < std::min(layout_.texSets, to.texSets); ++t)
                copy(layout_.tex[t], to.tex[t], 4 * std::min(layout_.texDims[t], to.texDims[t]));
        }
        // Going through index and setIndex converts between 16-bit and 32-bit indices when the
        // options differ. A plain copy of the bytes would work only for equal widths.
        for (size_t i = 0; i < size_t(GetNumFaces()) * 3; ++i)
            clone->setIndex(i, index(i));
        clone->attributes_ = attributes_;
        clone->table_ = table_;
        *ppClone = clone;
        return S_OK;
    }

    HRESULT GetVertexBuffer(LPDIRECT3DVERTEXBUFFER8* out) override { return hand(AsInterface(vb_), out); }
    HRESULT GetIndexBuffer(LPDIRECT3DINDEXBUFFER8* out) override { return hand(AsInterface(ib_), out); }
    // Offset 0 with size 0 locks the entire buffer in Direct3D 8.
    HRESULT LockVertexBuffer(DWORD flags, BYTE** data) override { return AsInterface(vb_)->Lock(0, 0, data, flags); }
    HRESULT UnlockVertexBuffer() override { return AsInterface(vb_)->Unlock(); }
    HRESULT LockIndexBuffer(DWORD flags, BYTE** data) override { return AsInterface(ib_)->Lock(0, 0, data, flags); }
    HRESULT UnlockIndexBuffer() override { return AsInterface(ib_)->Unlock(); }

    // Passing a null table returns just the count, which lets a caller size its array first. The
    // array must have room for all ranges, because the value in *size on entry is not read.
    HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* size) override
    {
        if (!size)
            return D3DERR_INVALIDCALL;
        if (table)
            std::copy(table_.begin(), table_.end(), table);
        *size = DWORD(table_.size());
        return S_OK;
    }

    HRESULT ConvertAdjacencyToPointReps(const DWORD* adjacency, DWORD* reps) override
    {
        if (!reps)
            return D3DERR_INVALIDCALL;
        std::vector<DWORD> r;
        if (adjacency)
            PointRepsFromAdjacency(indices(), GetNumVertices(), adjacency, r);
        else {
            // Without adjacency no vertices are known to be shared, so each one represents itself.
            r.resize(GetNumVertices());
            std::iota(r.begin(), r.end(), 0);
        }
        std::copy(r.begin(), r.end(), reps);
        return S_OK;
    }

    HRESULT GenerateAdjacency(FLOAT epsilon, DWORD* adjacency) override
    {
        // Written as a negated comparison so that NaN is refused along with negative values. The
        // output array needs three DWORDs for each face.
        if (!adjacency || !(epsilon >= 0))
            return D3DERR_INVALIDCALL;
        std::vector<DWORD> reps;
        PointRepsFromPositions(BytesOf(vb_).data(), layout_.stride, GetNumVertices(), epsilon, reps);
        AdjacencyFromPointReps(indices(), reps, adjacency);
        return S_OK;
    }

    // Hands out a pointer to the live attribute array, not a copy. OptimizeInplace replaces that
    // array, so the pointer must not be kept across such a call. Locks are counted and may nest.
    HRESULT LockAttributeBuffer(DWORD, DWORD** data) override
    {
        if (!data)
            return D3DERR_INVALIDCALL;
        *data = attributes_.data();
        ++attributeLocks_;
        return S_OK;
    }
    HRESULT UnlockAttributeBuffer() override
    {
        if (!attributeLocks_)
            return D3DERR_INVALIDCALL;
        --attributeLocks_;
        // Attributes may have changed under the table.
        table_.clear();
        return S_OK;
    }

    // The work is done on a clone, so this mesh keeps its order; the adjacency and remap outputs
    // describe the returned mesh.
    HRESULT Optimize(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                     LPD3DXBUFFER* vertexRemap, LPD3DXMESH* out) override
    {
        if (!out)
            return D3DERR_INVALIDCALL;
        *out = nullptr;
        // The clone keeps this mesh's options apart from the optimisation bits.
        LPD3DXMESH clone;
        HRESULT hr = CloneMeshFVF(options_, fvf_, device_, &clone);
        if (SUCCEEDED(hr))
            hr = clone->OptimizeInplace(flags, adjacencyIn, adjacencyOut, faceRemap, vertexRemap);
        if (FAILED(hr)) {
            clone->Release();
            return hr;
        }
        *out = clone;
        return S_OK;
    }

    // Works out the new face order first, then the vertex order that follows from it, and writes
    // attributes and indices back near the end. Both orders map new positions to old ones, and
    // that is also the form in which the remap outputs are returned.
    HRESULT OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut, DWORD* faceRemap,
                            LPD3DXBUFFER* vertexRemap) override
    {
        if (vertexRemap)
            *vertexRemap = nullptr;
        bool cache = flags & (D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER);
        // Cache order and strip order are alternatives, so asking for both is an error, as is any
        // unknown flag.
        if ((flags & ~kOptimizeFlags) || ((flags & D3DXMESHOPT_VERTEXCACHE) && (flags & D3DXMESHOPT_STRIPREORDER)))
            return D3DERR_INVALIDCALL;
        DWORD faces = GetNumFaces(), vertices = GetNumVertices();
        std::vector<uint32_t> idx = indices();
        // Must come before the reordering, since the arrays below are subscripted by these vertex
        // numbers without further checks.
        for (uint32_t i : idx)
            if (i >= vertices)
                return D3DXERR_INVALIDMESH;

        std::vector<DWORD> order =
            OptimizedFaceOrder(idx, attributes_, vertices, (flags & D3DXMESHOPT_ATTRSORT) != 0, cache);
        // The inverse of order, from old face to new, needed to translate neighbour numbers. With
        // order {2, 0, 1}, newFaceOf becomes {1, 2, 0}: old face 0 is now face 1.
        std::vector<DWORD> newFaceOf(faces);
        for (DWORD f = 0; f < faces; ++f)
            newFaceOf[order[f]] = f;
        std::vector<uint32_t> newIdx(idx.size());
        std::vector<DWORD> newAttr(faces);
        for (DWORD f = 0; f < faces; ++f) {
            std::copy_n(&idx[size_t(order[f]) * 3], 3, &newIdx[size_t(f) * 3]);
            newAttr[f] = attributes_[order[f]];
        }

        // Vertices: first use in the new face order, unused ones after (or dropped by COMPACT).
        std::vector<DWORD> vertexOrder; // new vertex -> old
        // Sorting by attribute alone moves faces but leaves the vertices where they are, as does
        // IGNOREVERTS with any other flag.
        if (!(flags & D3DXMESHOPT_IGNOREVERTS) &&
            (flags & (D3DXMESHOPT_COMPACT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER))) {
            // Here kNoFace means that the vertex has no new place yet. It lets take ignore
            // repeats, so a vertex shared by several faces is placed once, at its first use.
            std::vector<DWORD> newOf(vertices, kNoFace);
            bool reorder = cache;
            auto take = [&](DWORD v) {
                if (newOf[v] == kNoFace) {
                    newOf[v] = DWORD(vertexOrder.size());
                    vertexOrder.push_back(v);
                }
            };
            // Numbers vertices in the order the new face list meets them, so that neighbouring
            // faces read nearby memory. Indices 5, 2, 5, 7 make old vertex 5 the new 0, 2 the new
            // 1 and 7 the new 2.
            if (reorder) {
                for (uint32_t v : newIdx)
                    take(v);
            } else {
                // For COMPACT alone the surviving vertices keep their relative order and the gaps
                // close: if only 2, 5 and 7 are used, they become 0, 1 and 2.
                std::vector<bool> used(vertices, false);
                for (uint32_t v : newIdx)
                    used[v] = true;
                for (DWORD v = 0; v < vertices; ++v)
                    if (used[v])
                        take(v);
            }
            // Offers every vertex again; those already placed are skipped, so the unused ones land
            // at the end in their old order and the vertex count stays the same.
            if (!(flags & D3DXMESHOPT_COMPACT))
                for (DWORD v = 0; v < vertices; ++v)
                    take(v);
            for (uint32_t& v : newIdx)
                v = newOf[v];
            std::vector<BYTE>& bytes = BytesOf(vb_);
            // Vertices can move in either direction, so they are gathered in a second array;
            // copying within the buffer would overwrite some before they were read.
            std::vector<BYTE> moved(vertexOrder.size() * layout_.stride);
            for (size_t n = 0; n < vertexOrder.size(); ++n)
                std::memcpy(&moved[n * layout_.stride], &bytes[size_t(vertexOrder[n]) * layout_.stride],
                            layout_.stride);
            // With COMPACT the array may be shorter than before, and this is what lowers the
            // mesh's vertex count.
            bytes = std::move(moved);
        } else {
            // The identity order keeps the vertex remap meaningful when no vertex moved.
            vertexOrder.resize(vertices);
            std::iota(vertexOrder.begin(), vertexOrder.end(), 0);
        }

        if (adjacencyOut) {
            // The result is built aside so that adjacencyIn and adjacencyOut may be the same
            // array.
            std::vector<DWORD> adj(size_t(faces) * 3);
            if (adjacencyIn) {
                for (DWORD f = 0; f < faces; ++f)
                    for (int k = 0; k < 3; ++k) {
                        // Two translations are needed: the row is found through the old face
                        // number, and the neighbour in it is renumbered. With order {2, 0, 1}, new
                        // face 0 reads old row 2, and a neighbour 0 there is stored as 1. A number
                        // that is no valid face, such as an open edge, becomes kNoFace.
                        DWORD n = adjacencyIn[size_t(order[f]) * 3 + k];
                        adj[size_t(f) * 3 + k] = n < faces ? newFaceOf[n] : kNoFace;
                    }
            }
            std::copy(adj.begin(), adj.end(), adjacencyOut);
        }
        if (faceRemap)
            std::copy(order.begin(), order.end(), faceRemap);
        if (vertexRemap) {
            // One DWORD for each new vertex, giving its old number; after COMPACT the buffer has
            // fewer entries than the mesh had vertices.
            HRESULT hr = CreateBufferWith(vertexOrder.data(), vertexOrder.size() * 4, vertexRemap);
            if (FAILED(hr))
                return hr;
        }

        attributes_ = std::move(newAttr);
        // The indices have to be stored before the table is built and adjacency is generated,
        // because both read them back from the buffer.
        for (size_t i = 0; i < newIdx.size(); ++i)
            setIndex(i, newIdx[i]);
        // The old ranges describe the previous face order. After COMPACT alone the table stays
        // empty and DrawSubset gathers faces instead.
        table_.clear();
        if (flags & (D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER))
            buildAttributeTable();
        // Without incoming adjacency the outgoing one is recomputed from positions.
        if (adjacencyOut && !adjacencyIn)
            GenerateAdjacency(0.0f, adjacencyOut);
        return S_OK;
    }

    // ---- for the loader and D3DXComputeNormals ----

    std::vector<uint32_t> indices() const
    {
        std::vector<uint32_t> r(size_t(attributes_.size()) * 3);
        for (size_t i = 0; i < r.size(); ++i)
            r[i] = index(i);
        return r;
    }
    uint32_t index(size_t i) const
    {
        // The buffer is an array of bytes, so values are read with memcpy, which needs no
        // alignment and breaks no aliasing rule.
        const BYTE* p = BytesOf(ib_).data();
        if (wide()) {
            uint32_t v;
            std::memcpy(&v, p + i * 4, 4);
            return v;
        }
        uint16_t v;
        std::memcpy(&v, p + i * 2, 2);
        return v;
    }
    // Stores only the low 16 bits in a narrow mesh. Callers must pass indices below the vertex
    // count, which create keeps within that range.
    void setIndex(size_t i, uint32_t v)
    {
        BYTE* p = BytesOf(ib_).data();
        if (wide()) {
            std::memcpy(p + i * 4, &v, 4);
        } else {
            uint16_t s = uint16_t(v);
            std::memcpy(p + i * 2, &s, 2);
        }
    }
    // The pointer is valid until OptimizeInplace replaces the vertex bytes.
    BYTE* vertexBytes() { return BytesOf(vb_).data(); }
    const FvfLayout& layout() const { return layout_; }
    // Gives direct write access without clearing the table, which suits a newly made mesh whose
    // table is still empty. The size must stay at one entry per face, as it defines the face
    // count.
    std::vector<DWORD>& attributes() { return attributes_; }

private:
    Mesh(IDirect3DDevice8* device, DWORD options, DWORD fvf, const FvfLayout& layout)
        : device_(device), options_(options), fvf_(fvf), layout_(layout)
    {
        device_->AddRef();
    }
    ~Mesh() override
    {
        // Either buffer may be null here when create gave up halfway.
        if (vb_)
            AsInterface(vb_)->Release();
        if (ib_)
            AsInterface(ib_)->Release();
        device_->Release();
    }

    bool wide() const { return options_ & D3DXMESH_32BIT; }
    size_t indexSize() const { return wide() ? 4 : 2; }

    template <class I> static HRESULT hand(I* buffer, I** out)
    {
        if (!out)
            return D3DERR_INVALIDCALL;
        buffer->AddRef();
        *out = buffer;
        return S_OK;
    }

    // Appends one range for each run of neighbouring faces with equal attributes, so the table
    // must be empty on entry. Attributes {0, 0, 1} give a range of two faces from face 0 and a
    // range of one face from face 2.
    void buildAttributeTable()
    {
        DWORD faces = GetNumFaces();
        for (DWORD f = 0; f < faces;) {
            D3DXATTRIBUTERANGE r{attributes_[f], f, 0, 0xFFFFFFFF, 0};
            DWORD lo = 0xFFFFFFFF, hi = 0;
            for (; f < faces && attributes_[f] == r.AttribId; ++f, ++r.FaceCount)
                for (int k = 0; k < 3; ++k) {
                    uint32_t v = index(size_t(f) * 3 + k);
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            r.VertexStart = lo;
            // The count spans everything between the lowest and highest index, used or not:
            // indices from 4 to 9 give 6. Each run has at least one face, so lo and hi are both
            // set by now.
            r.VertexCount = hi - lo + 1;
            table_.push_back(r);
        }
    }

    // Holds a reference from construction to destruction.
    IDirect3DDevice8* device_;
    DWORD options_, fvf_;
    // Byte offsets of the vertex components, negative for those the format lacks.
    FvfLayout layout_;
    MemoryVertexBuffer* vb_ = nullptr;
    MemoryIndexBuffer* ib_ = nullptr;
    std::vector<DWORD> attributes_;
    std::vector<D3DXATTRIBUTERANGE> table_;
    UINT attributeLocks_ = 0;
};

Mesh* meshOf(ID3DXBaseMesh* m)
{
    // Every ID3DXBaseMesh comes from this file; the check guards against a foreign one.
    ID3DXMesh* full = nullptr;
    if (!m || FAILED(m->QueryInterface(IID_ID3DXMesh, reinterpret_cast<void**>(&full))))
        return nullptr;
    // The reference from QueryInterface is dropped at once; the returned pointer is borrowed and
    // lives as long as the caller's own reference to the mesh.
    full->Release();
    return dynamic_cast<Mesh*>(full);
}

// Packs everything into one buffer: the array of materials first, then the texture names with
// their terminators. The name pointers point into the same buffer, so they are valid only while it
// lives, and a single Release frees it all.
HRESULT materialsBuffer(const XMeshData& data, LPD3DXBUFFER* out)
{
    size_t count = data.materials.size();
    size_t size = count * sizeof(D3DXMATERIAL);
    for (const XMaterial& m : data.materials)
        if (m.hasTexture)
            size += m.textureFilename.size() + 1;
    HRESULT hr = D3DXCreateBuffer(DWORD(size), out);
    if (FAILED(hr))
        return hr;
    BYTE* base = static_cast<BYTE*>((*out)->GetBufferPointer());
    char* names = reinterpret_cast<char*>(base + count * sizeof(D3DXMATERIAL));
    for (size_t i = 0; i < count; ++i) {
        const XMaterial& m = data.materials[i];
        // Zeroing leaves the ambient colour black and the texture name null for materials without
        // a texture.
        D3DXMATERIAL mat{};
        mat.MatD3D.Diffuse = {m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]};
        mat.MatD3D.Specular = {m.specular[0], m.specular[1], m.specular[2], 1.0f};
        mat.MatD3D.Emissive = {m.emissive[0], m.emissive[1], m.emissive[2], 1.0f};
        mat.MatD3D.Power = m.power;
        if (m.hasTexture) {
            std::memcpy(names, m.textureFilename.c_str(), m.textureFilename.size() + 1);
            mat.pTextureFilename = names;
            names += m.textureFilename.size() + 1;
        }
        std::memcpy(base + i * sizeof(D3DXMATERIAL), &mat, sizeof mat);
    }
    return S_OK;
}

} // namespace
} // namespace d3dx8

using namespace d3dx8;

HRESULT D3DXCreateMeshFVF(DWORD NumFaces, DWORD NumVertices, DWORD Options, DWORD FVF, LPDIRECT3DDEVICE8 pDevice,
                          LPD3DXMESH* ppMesh)
{
    if (!ppMesh)
        return D3DERR_INVALIDCALL;
    Mesh* m;
    // create nulls its output before any check, so *ppMesh is null on failure.
    HRESULT hr = Mesh::create(NumFaces, NumVertices, Options, FVF, pDevice, &m);
    *ppMesh = m;
    return hr;
}

// Parses the file into plain arrays, creates a mesh whose format has just the components the file
// supplies, and fills it. The optional adjacency and material buffers follow, and the mesh is
// handed over only when all of it has succeeded.
HRESULT D3DXLoadMeshFromXInMemory(LPCVOID Memory, DWORD SizeOfMemory, DWORD Options, LPDIRECT3DDEVICE8 pDevice,
                                  LPD3DXBUFFER* ppAdjacency, LPD3DXBUFFER* ppMaterials, DWORD* pNumMaterials,
                                  LPD3DXMESH* ppMesh)
{
    // The optional outputs are cleared before the arguments are checked, so after an early error
    // they hold no stale pointers.
    if (ppAdjacency)
        *ppAdjacency = nullptr;
    if (ppMaterials)
        *ppMaterials = nullptr;
    if (!Memory || !pDevice || !ppMesh)
        return D3DERR_INVALIDCALL;
    *ppMesh = nullptr;
    XMeshData data;
    HRESULT hr = ParseXFile(Memory, SizeOfMemory, data);
    if (FAILED(hr))
        return hr;
    DWORD fvf = D3DFVF_XYZ | (data.hasNormals ? D3DFVF_NORMAL : 0) | (data.hasTexcoords ? D3DFVF_TEX1 : 0);
    Mesh* mesh;
    if (FAILED(hr = Mesh::create(DWORD(data.faceCount()), DWORD(data.vertexCount()), Options, fvf, pDevice, &mesh)))
        return hr;
    const FvfLayout& l = mesh->layout();
    BYTE* v = mesh->vertexBytes();
    for (size_t i = 0; i < data.vertexCount(); ++i, v += l.stride) {
        std::memcpy(v + l.position, &data.positions[i * 3], 12);
        if (l.normal >= 0)
            std::memcpy(v + l.normal, &data.normals[i * 3], 12);
        // Eight bytes are the two floats of a 2D texture coordinate, the default size for a set in
        // a vertex format.
        if (l.tex[0] >= 0)
            std::memcpy(v + l.tex[0], &data.texcoords[i * 2], 8);
    }
    for (size_t i = 0; i < data.indices.size(); ++i)
        mesh->setIndex(i, data.indices[i]);
    mesh->attributes() = data.attributes;

    if (ppAdjacency) {
        // Three DWORDs of 4 bytes for each face, one per edge: 10 faces take 120 bytes.
        hr = D3DXCreateBuffer(DWORD(data.faceCount() * 12), ppAdjacency);
        if (SUCCEEDED(hr))
            mesh->GenerateAdjacency(0.0f, static_cast<DWORD*>((*ppAdjacency)->GetBufferPointer()));
    }
    // A file without materials leaves the output null and reports a count of 0.
    if (SUCCEEDED(hr) && ppMaterials && !data.materials.empty())
        hr = materialsBuffer(data, ppMaterials);
    if (FAILED(hr)) {
        if (ppAdjacency)
            SafeRelease(*ppAdjacency);
        mesh->Release();
        return hr;
    }
    if (pNumMaterials)
        *pNumMaterials = DWORD(data.materials.size());
    *ppMesh = mesh;
    return S_OK;
}

// Adds up the unit normals of the faces around each vertex and normalises the sum. Every face
// weighs the same whatever its area. With adjacency, vertices that share a representative also
// share one sum, so shading is smooth across them; without it, only faces using the same vertex
// number are averaged.
HRESULT D3DXComputeNormals(LPD3DXBASEMESH pMesh, const DWORD* pAdjacency)
{
    Mesh* mesh = meshOf(pMesh);
    if (!mesh || mesh->layout().normal < 0)
        return D3DERR_INVALIDCALL;
    const FvfLayout& l = mesh->layout();
    DWORD vertices = mesh->GetNumVertices();
    std::vector<uint32_t> idx = mesh->indices();
    for (uint32_t i : idx)
        if (i >= vertices)
            return D3DXERR_INVALIDMESH;
    std::vector<DWORD> reps(vertices);
    if (pAdjacency)
        PointRepsFromAdjacency(idx, vertices, pAdjacency, reps);
    else
        std::iota(reps.begin(), reps.end(), 0);
    BYTE* base = mesh->vertexBytes();
    auto pos = [&](uint32_t v, int c) {
        float f;
        std::memcpy(&f, base + size_t(v) * l.stride + l.position + c * 4, 4);
        return f;
    };
    std::vector<float> sum(size_t(vertices) * 3, 0.0f);
    for (size_t f = 0; f < idx.size() / 3; ++f) {
        uint32_t a = idx[f * 3], b = idx[f * 3 + 1], c = idx[f * 3 + 2];
        float e1[3], e2[3];
        for (int k = 0; k < 3; ++k) {
            e1[k] = pos(b, k) - pos(a, k);
            e2[k] = pos(c, k) - pos(a, k);
        }
        // The cross product of the two edges, so the winding decides the direction: (0,0,0),
        // (1,0,0), (0,1,0) gives (0,0,1).
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A face without area has no direction, and dividing by its zero length would spoil the
        // sums with NaN.
        if (len == 0)
            continue;
        for (uint32_t v : {a, b, c})
            for (int k = 0; k < 3; ++k)
                sum[size_t(reps[v]) * 3 + k] += n[k] / len;
    }
    for (DWORD v = 0; v < vertices; ++v) {
        // Reads the sum of the representative, not of the vertex itself. Faces with normals
        // (0,0,1) and (1,0,0) give about (0.707, 0, 0.707) at a shared vertex.
        const float* s = &sum[size_t(reps[v]) * 3];
        float len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        // Stays zero for a vertex that no usable face touches, or whose face normals cancel out
        // exactly.
        float n[3] = {0, 0, 0};
        if (len > 0)
            for (int k = 0; k < 3; ++k)
                n[k] = s[k] / len;
        std::memcpy(base + size_t(v) * l.stride + l.normal, n, 12);
    }
    return S_OK;
}
