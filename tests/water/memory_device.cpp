// The memory device's buffers: a byte vector each, locked whole or in part,
// with the failures its script asks for.
#include "tests/water/memory_device.h"

#include <cstring>

#include "platform/win32/com_object.h"

namespace watertest {
namespace {

// Backs vertex and index buffers with byte vectors and records what a device is asked to create,
// bind and draw. The create calls check their arguments, then the scripted failures, then log the
// request and return a MemoryBuffer, one template serving both kinds. Each buffer holds a device
// reference, counts itself in `liveBuffers` and publishes its bytes through a pointer in the
// device, so contents can be read without a lock. The Set calls store state that
// DrawIndexedPrimitive copies into `draws`, so bindings must be set before their draw.
template <typename Interface, typename Desc> class MemoryBuffer final : public win32::ComObject<Interface> {
public:
    // The bytes start at zero. `exposed` is the device's slot for this kind of buffer, and the
    // newest buffer takes it over from any earlier one.
    MemoryBuffer(MemoryDevice* owner, const BufferRecord& record, bool isVertex, std::vector<BYTE>** exposed)
        : device(owner), desc(record), vertex(isVertex), memory(record.length), exposedAs(exposed)
    {
        device->AddRef();
        ++device->liveBuffers;
        *exposedAs = &memory;
    }

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }

    HRESULT GetDevice(IDirect3DDevice8** out) override
    {
        if (!out)
            return D3DERR_INVALIDCALL;
        device->AddRef();
        *out = device;
        return D3D_OK;
    }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return vertex ? D3DRTYPE_VERTEXBUFFER : D3DRTYPE_INDEXBUFFER; }

    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD) override
    {
        if (!data || locked)
            return D3DERR_INVALIDCALL;
        if (vertex) {
            // The count is shared by all vertex buffers of the device and rises even for locks
            // that then fail. With a limit of 2, locks 0 and 1 pass and every later one fails; a
            // negative limit turns this off.
            const int n = device->vertexLocks++;
            if (device->failures.vertexLocksBeforeFailure >= 0 && n >= device->failures.vertexLocksBeforeFailure)
                return D3DERR_INVALIDCALL;
        } else if (device->failures.indexLock) {
            return D3DERR_INVALIDCALL;
        }
        // Size 0 means the rest of the buffer: offset 40 of 100 bytes gives 60. An offset past the
        // end wraps here, but the next test rejects it by the offset alone.
        if (size == 0)
            size = static_cast<UINT>(memory.size()) - offset;
        // Compares with the room left rather than adding offset and size, which could overflow. In
        // 100 bytes, offset 60 with size 50 fails because 50 exceeds 40.
        if (offset > memory.size() || size > memory.size() - offset)
            return D3DERR_INVALIDCALL;
        locked = true;
        *data = memory.data() + offset;
        return D3D_OK;
    }
    HRESULT Unlock() override
    {
        if (!locked)
            return D3DERR_INVALIDCALL;
        locked = false;
        return D3D_OK;
    }
    HRESULT GetDesc(Desc* out) override
    {
        if (!out)
            return D3DERR_INVALIDCALL;
        // Clears the fields not set below, which differ between the two description types.
        std::memset(out, 0, sizeof *out);
        out->Type = GetType();
        out->Usage = desc.usage;
        out->Pool = desc.pool;
        out->Size = desc.length;
        return D3D_OK;
    }

private:
    ~MemoryBuffer() override = default;
    void lastReleased() override
    {
        // Clears the slot only if it still shows this buffer; a newer buffer may have replaced it,
        // and its pointer must survive.
        if (*exposedAs == &memory)
            *exposedAs = nullptr;
        --device->liveBuffers;
        // Comes last because it may end the device, whose counter and slot are used above.
        device->Release();
    }

    MemoryDevice* device;
    BufferRecord desc;
    bool vertex;
    // Never resized after construction, so pointers given out by Lock stay valid while the buffer
    // lives.
    std::vector<BYTE> memory;
    std::vector<BYTE>** exposedAs;
    bool locked = false;
};

} // namespace

MemoryDevice::~MemoryDevice() = default;

HRESULT MemoryDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                         IDirect3DVertexBuffer8** out)
{
    if (!out || length == 0)
        return D3DERR_INVALIDCALL;
    // Scripted failures return before the record is added, so `vertexBuffers` lists only buffers
    // that were created.
    if (failures.createVertexBuffer)
        return D3DERR_OUTOFVIDEOMEMORY;
    const BufferRecord record = {length, usage, fvf, D3DFMT_UNKNOWN, pool};
    vertexBuffers.push_back(record);
    *out = new MemoryBuffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>(this, record, true, &lastVertexMemory);
    return D3D_OK;
}

HRESULT MemoryDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DIndexBuffer8** out)
{
    if (!out || length == 0)
        return D3DERR_INVALIDCALL;
    if (failures.createIndexBuffer)
        return D3DERR_OUTOFVIDEOMEMORY;
    // Index buffers have no FVF, so that field is 0; vertex buffers likewise record D3DFMT_UNKNOWN
    // as their format.
    const BufferRecord record = {length, usage, 0, format, pool};
    indexBuffers.push_back(record);
    *out = new MemoryBuffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>(this, record, false, &lastIndexMemory);
    return D3D_OK;
}

HRESULT MemoryDevice::SetVertexShader(DWORD handle)
{
    vertexShader = handle;
    return D3D_OK;
}

HRESULT MemoryDevice::SetStreamSource(UINT number, IDirect3DVertexBuffer8* data, UINT strideBytes)
{
    // Only stream 0 is supported; another number fails and leaves the current binding alone.
    if (number != 0)
        return D3DERR_INVALIDCALL;
    stream = data;
    stride = strideBytes;
    return D3D_OK;
}

HRESULT MemoryDevice::SetIndices(IDirect3DIndexBuffer8* data, UINT base)
{
    indices = data;
    baseVertex = base;
    return D3D_OK;
}

HRESULT MemoryDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                           UINT primitiveCount)
{
    // Stores the arguments with the bindings of this moment, so later Set calls do not alter
    // earlier entries. Nothing is checked against the buffers' sizes.
    draws.push_back(
        {type, minIndex, vertexCount, startIndex, primitiveCount, vertexShader, stream, stride, indices, baseVertex});
    return D3D_OK;
}

} // namespace watertest
