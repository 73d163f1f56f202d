// The draw calls of the device: stream and index binding, Clear and the four
// Draw* methods with their checks (every vertex and index a draw reads lies
// in its buffers), handed to the backend's drawing (gl_draw.cpp).
#include <epoxy/gl.h>

#include <cstring>

#include "platform/d3d8/device.h"
#include "platform/d3d8/refusal.h"
#include "platform/d3d8/formats.h"
#include "platform/d3d8/gl_converters.h"
#include "platform/d3d8/memory_resources.h"

namespace d3d8 {
namespace {

// How many whole vertices the bound streams hold for the current vertex
// layout: vertex i may be fetched when i is below this.
uint64_t readableVertices(const DeviceState& d)
{
    // The current vertex shader value is either a handle or an FVF code. No shader object means
    // FVF, which reads stream 0 alone.
    VertexShaderObject* vs = ShaderFromHandle(d, d.vertexShader);
    if (!vs) {
        VertexBuffer* b = d.streams[0];
        UINT size = VertexSizeFromFvf(d.vertexShader);
        if (!b || size > d.strides[0] || size > b->desc.Size)
            return 0;
        // The last vertex needs its own bytes but not a full stride. With 32-byte vertices at
        // stride 40 in 100 bytes, (100 - 32) / 40 + 1 = 2: vertex 1 ends at 72, vertex 2 would end
        // at 112. A bound stream has a stride of at least 1, so the division holds.
        return (b->desc.Size - size) / d.strides[0] + 1;
    }
    // Starts without a limit, and each element lowers it; a declaration with no elements reads no
    // buffer and keeps it. The scarcest stream decides.
    uint64_t n = UINT64_MAX;
    for (const DeclElement& e : vs->declaration.elements) {
        VertexBuffer* b = d.streams[e.stream];
        uint64_t end = (uint64_t)e.offset + DeclTypeSize(e.type);
        if (!b || end > b->desc.Size)
            return 0;
        // Counted per element by where it ends: end 16 at stride 40 in 100 bytes gives 84 / 40 + 1
        // = 3, as vertex 2 ends at 96. The test above keeps the subtraction from wrapping.
        uint64_t fits = (b->desc.Size - end) / d.strides[e.stream] + 1;
        n = fits < n ? fits : n;
    }
    return n;
}

} // namespace

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* vb, UINT stride)
{
    if (stream >= kStreamCount)
        return Refuse("SetStreamSource", "stream %u", stream);
    VertexBuffer* impl = nullptr;
    if (vb) {
        // The pointer is looked up among this device's own buffers and not simply cast, so a
        // buffer of another device is refused.
        for (VertexBuffer* b : vertexBuffers)
            if (static_cast<IDirect3DVertexBuffer8*>(b) == vb)
                impl = b;
        if (!impl || stride == 0 || stride > 255)
            return Refuse("SetStreamSource", impl ? "stride %u" : "a buffer of another device (stride %u)", stride);
    }
    state.streams[stream] = impl;
    // A null buffer unbinds the stream, and its stride is stored as 0 whatever was passed. A
    // stride of 0 thus goes only with an empty stream, which readableVertices relies on when it
    // divides.
    state.strides[stream] = impl ? stride : 0;
    return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** vb, UINT* stride)
{
    if (!vb || !stride || stream >= kStreamCount)
        return Refuse("GetStreamSource", "!vb || !stride || stream >= kStreamCount");
    *vb = state.streams[stream];
    *stride = state.strides[stream];
    // The caller owns the reference added here. An empty stream is no error: it gives null and
    // stride 0.
    if (*vb)
        (*vb)->AddRef();
    return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer8* ib, UINT baseVertex)
{
    IndexBuffer* impl = nullptr;
    if (ib) {
        for (IndexBuffer* b : indexBuffers)
            if (static_cast<IDirect3DIndexBuffer8*>(b) == ib)
                impl = b;
        if (!impl)
            return Refuse("SetIndices", "!impl");
    }
    // The base vertex is kept even with a null buffer. It is not checked here, because its range
    // depends on the streams bound at the time of the draw.
    state.indices = impl;
    state.baseVertexIndex = baseVertex;
    return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer8** ib, UINT* baseVertex)
{
    if (!ib || !baseVertex)
        return Refuse("GetIndices", "!ib || !baseVertex");
    *ib = state.indices;
    *baseVertex = state.baseVertexIndex;
    if (*ib)
        (*ib)->AddRef();
    return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    // Zero rectangles are accepted, with or without a pointer, but a count needs one. Flags must
    // name at least one buffer and nothing beyond the three known bits.
    if ((count && !rects) || (flags & ~(DWORD)(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) || flags == 0)
        return Refuse("Clear", "%u rectangles at %p, flags 0x%x", count, (const void*)rects, flags);
    if ((flags & D3DCLEAR_ZBUFFER) && !hasDepth)
        return Refuse("Clear", "(flags & D3DCLEAR_ZBUFFER) && !hasDepth");
    if ((flags & D3DCLEAR_STENCIL) && !(hasDepth && HasStencil(present.AutoDepthStencilFormat)))
        return Refuse("Clear",
                      "(flags & D3DCLEAR_STENCIL) && !(hasDepth && HasStencil(present.AutoDepthStencilFormat))");
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(z >= 0.f && z <= 1.f))
        return Refuse("Clear", "depth %g", (double)z);
    makeCurrent();
    gl.clear(state, count, rects, flags, color, z, stencil);
    return D3D_OK;
}

// The last step of the four Draw* methods, which have by then checked their ranges and uploaded
// their data. Here the primitive type becomes a GL mode and the count of primitives a count of
// vertices.
HRESULT Device::draw(D3DPRIMITIVETYPE type, UINT primitives, bool indexed, UINT startVertex, UINT minIndex,
                     UINT numVertices, unsigned indexType, size_t indexOffset, int baseVertex)
{
    const unsigned mode = gl_primitive_from_d3d(type);
    if (mode == GL_INVALID_ENUM || primitives == 0)
        return Refuse("Draw*", "primitive type %d, %u primitives", (int)type, primitives);
    if (!inScene)
        return Refuse("Draw*", "outside BeginScene/EndScene");
    // This comes after the argument and scene checks, so a lost device still refuses a bad call
    // but reports success for a good one.
    if (lost)
        return D3D_OK;
    return gl.draw(state, mode, vertex_count_from_primitives(type, primitives), indexed, startVertex, minIndex,
                   numVertices, indexType, indexOffset, baseVertex);
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count)
{
    UINT n = vertex_count_from_primitives(type, count);
    // The sum is taken in 64 bits, so a start near the top of UINT cannot wrap round and pass. A
    // vertex count of 0 is refused here, before any GL work.
    if (n == 0 || (uint64_t)start + n > readableVertices(state))
        return Refuse("DrawPrimitive", "vertices %u..%u of %llu readable", start, start + n,
                      (unsigned long long)readableVertices(state));
    makeCurrent();
    HRESULT hr = gl.prepareStreams(state);
    if (FAILED(hr))
        return hr;
    return draw(type, count, false, start, 0, 0, 0, 0, 0);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                     UINT count)
{
    UINT n = vertex_count_from_primitives(type, count);
    if (n == 0 || !state.indices || numVertices == 0)
        return Refuse("DrawIndexedPrimitive", "n == 0 || !state.indices || numVertices == 0");
    // The index size comes from the buffer's format and turns index positions into byte offsets
    // below.
    UINT indexSize = state.indices->desc.Format == D3DFMT_INDEX32 ? 4 : 2;
    uint64_t readable = readableVertices(state);
    // Two ranges are checked: the indices must lie in the index buffer, and the declared vertices
    // in the streams. With startIndex 6, 36 indices of 2 bytes need (6 + 36) * 2 = 84 bytes. This
    // trusts minIndex and numVertices as given; the indices themselves are looked at below.
    if (((uint64_t)startIndex + n) * indexSize > state.indices->desc.Size ||
        (uint64_t)state.baseVertexIndex + minIndex + numVertices > readable)
        return Refuse("DrawIndexedPrimitive",
                      "((uint64_t)startIndex + n) * indexSize > state.indices->desc.Size || "
                      "(uint64_t)state.baseVertexIndex + minIndex + numVertices > readable");
    makeCurrent();
    HRESULT hr = gl.prepareStreams(state);
    if (FAILED(hr))
        return hr;
    gl.uploadIndexBuffer(state.indices);
    // An index past the vertices would make GL read beyond the buffer: look at
    // the indices drawn only when the buffer's largest one is out of reach.
    if ((uint64_t)state.baseVertexIndex + state.indices->maxIndex >= readable &&
        (uint64_t)state.baseVertexIndex +
                LargestIndex(*state.indices, (size_t)startIndex * indexSize, ((size_t)startIndex + n) * indexSize) >=
            readable)
        return Refuse("DrawIndexedPrimitive",
                      "(uint64_t)state.baseVertexIndex + state.indices->maxIndex >= readable && "
                      "(uint64_t)state.baseVertexIndex + LargestIndex(*state.indices, (size_t)startIndex * indexSize, "
                      "((size_t)startIndex + n) * indexSize) >= readable");
    // The start is passed as a byte offset into the index buffer, and the base vertex separately,
    // so the stored indices stay unchanged.
    return draw(type, count, true, 0, minIndex, numVertices, indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                (size_t)startIndex * indexSize, (int)state.baseVertexIndex);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride)
{
    UINT n = vertex_count_from_primitives(type, count);
    // Drawing from memory works with an FVF layout only: a vertex shader object is refused. The
    // stride may exceed the vertex size but not fall short of it, or vertices would overlap.
    if (!data || n == 0 || stride == 0 || ShaderFromHandle(state, state.vertexShader) ||
        VertexSizeFromFvf(state.vertexShader) > stride)
        return Refuse("DrawPrimitiveUP",
                      "!data || n == 0 || stride == 0 || ShaderFromHandle(state, state.vertexShader) || "
                      "VertexSizeFromFvf(state.vertexShader) > stride");
    makeCurrent();
    size_t bytes = (size_t)n * stride;
    // The vertices must be uploaded before prepareVertexInput describes them by the caller's
    // stride. They start at byte 0, hence start vertex 0 in the draw.
    gl.uploadUserVertices(0, bytes, bytes, data);
    HRESULT hr = gl.prepareVertexInput(state, stride);
    if (SUCCEEDED(hr))
        hr = draw(type, count, false, 0, 0, 0, 0, 0, 0);
    // As in Direct3D 8, drawing from memory leaves stream 0 unset.
    state.streams[0] = nullptr;
    // Cleared whether the draw succeeded or not. A call refused above leaves the stream as it was.
    state.strides[0] = 0;
    return hr;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT count,
                                       const void* indexData, D3DFORMAT indexFormat, const void* data, UINT stride)
{
    UINT n = vertex_count_from_primitives(type, count);
    if (!data || !indexData || n == 0 || stride == 0 || numVertices == 0 ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) ||
        ShaderFromHandle(state, state.vertexShader) || VertexSizeFromFvf(state.vertexShader) > stride)
        return Refuse("DrawIndexedPrimitiveUP",
                      "!data || !indexData || n == 0 || stride == 0 || numVertices == 0 || (indexFormat != "
                      "D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) || ShaderFromHandle(state, state.vertexShader) "
                      "|| VertexSizeFromFvf(state.vertexShader) > stride");
    UINT indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
    // Indices outside the given vertex range would read beyond the caller's memory.
    const BYTE* ip = static_cast<const BYTE*>(indexData);
    // Every index is read here, as there is no stored maximum for caller memory. memcpy is used
    // because the pointer need not be aligned for WORD or UINT.
    for (UINT i = 0; i < n; ++i) {
        UINT v = 0;
        if (indexSize == 2) {
            WORD w;
            memcpy(&w, ip + 2 * i, 2);
            v = w;
        } else {
            memcpy(&v, ip + 4 * i, 4);
        }
        if (v < minIndex || v >= minIndex + numVertices)
            return Refuse("DrawIndexedPrimitiveUP", "v < minIndex || v >= minIndex + numVertices");
    }
    makeCurrent();
    size_t vbytes = (size_t)(minIndex + numVertices) * stride;
    // Only the vertices in range are copied, but to the place their index expects. With minIndex
    // 10, 4 vertices and stride 32, 128 bytes go to offset 320 of a 448-byte space, so index 10
    // finds its vertex with a base vertex of 0.
    gl.uploadUserVertices((size_t)minIndex * stride, (size_t)numVertices * stride, vbytes,
                          static_cast<const BYTE*>(data) + (size_t)minIndex * stride);
    gl.uploadUserIndices((size_t)n * indexSize, indexData);
    HRESULT hr = gl.prepareVertexInput(state, stride);
    if (SUCCEEDED(hr))
        hr = draw(type, count, true, 0, minIndex, numVertices, indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, 0,
                  0);
    // Both stream 0 and the index binding end up unset, so the next DrawIndexedPrimitive is
    // refused until SetIndices is called again.
    state.streams[0] = nullptr;
    state.strides[0] = 0;
    state.indices = nullptr;
    state.baseVertexIndex = 0;
    return hr;
}

} // namespace d3d8
