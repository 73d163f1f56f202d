// A device for the water's tests and benchmark: vertex and index buffers in
// process memory, scripted creation and lock failures, and a record of the
// draw calls. Every other device method answers D3DERR_INVALIDCALL.
#pragma once

#include "platform/d3d8/d3d8.h"
#include "tests/support/null_device.h"

#include <vector>

namespace watertest {

struct DrawCall {
    D3DPRIMITIVETYPE type;
    UINT minIndex, vertexCount, startIndex, primitiveCount;
    DWORD vertexShader;
    IDirect3DVertexBuffer8* stream;
    UINT stride;
    IDirect3DIndexBuffer8* indices;
    UINT baseVertex;
};

// What the device and its buffers are told to refuse.
struct FailureScript {
    bool createVertexBuffer = false;
    bool createIndexBuffer = false;
    int vertexLocksBeforeFailure = -1; // -1: never fail; n: the (n+1)th lock fails
    bool indexLock = false;
};

struct BufferRecord {
    UINT length;
    DWORD usage;
    DWORD fvf; // vertex buffers
    D3DFORMAT format; // index buffers
    D3DPOOL pool;
};

class MemoryDevice final : public twtest::NullDevice {
public:
    MemoryDevice() = default;
    ~MemoryDevice();

    FailureScript failures;
    std::vector<DrawCall> draws;
    std::vector<BufferRecord> vertexBuffers, indexBuffers;
    // The memory of the last buffers created (null once released).
    std::vector<BYTE>* lastVertexMemory = nullptr;
    std::vector<BYTE>* lastIndexMemory = nullptr;
    int vertexLocks = 0;
    int liveBuffers = 0;

    ULONG References() const { return refCount(); }

    HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                               IDirect3DVertexBuffer8** ppVertexBuffer) override;
    HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DIndexBuffer8** ppIndexBuffer) override;
    HRESULT SetVertexShader(DWORD Handle) override;
    HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8* pIndexData, UINT BaseVertexIndex) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT MinIndex, UINT NumVertices, UINT StartIndex,
                                 UINT PrimitiveCount) override;

private:
    DWORD vertexShader = 0;
    IDirect3DVertexBuffer8* stream = nullptr;
    UINT stride = 0;
    IDirect3DIndexBuffer8* indices = nullptr;
    UINT baseVertex = 0;
};

} // namespace watertest
