// Vertex and index buffers: process-memory storage with Lock/Unlock
// bookkeeping, and the GL buffer that a device-made buffer is mirrored into
// when it is drawn. Binding and upload are the GL backend's (gl_draw.cpp).
#pragma once

#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/win32/com_object.h"

namespace d3d8 {

class Device;

// The bytes of a buffer and which of them changed since the last upload.
struct BufferStorage {
    std::vector<BYTE> bytes;
    UINT lockCount = 0;
    UINT dirtyBegin = 0;
    UINT dirtyEnd = 0; // dirtyBegin == dirtyEnd: nothing to upload

    HRESULT lock(UINT offset, UINT size, BYTE** out, DWORD flags);
    HRESULT unlock();
    void markAllDirty() { dirtyBegin = 0, dirtyEnd = (UINT)bytes.size(); }
};

template <class Interface, class Desc> class Buffer final : public win32::ComObject<Interface> {
public:
    Buffer(IDirect3DDevice8* owner, Device* glOwner, const Desc& d);

    HRESULT QueryInterface(REFIID riid, void** out) override;
    HRESULT GetDevice(IDirect3DDevice8** out) override;
    DWORD SetPriority(DWORD p) override
    {
        DWORD old = priority;
        priority = p;
        return old;
    }
    DWORD GetPriority() override { return priority; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return desc.Type; }
    HRESULT Lock(UINT offset, UINT size, BYTE** out, DWORD flags) override
    {
        return storage.lock(offset, size, out, flags);
    }
    HRESULT Unlock() override { return storage.unlock(); }
    HRESULT GetDesc(Desc* out) override;

    Desc desc;
    BufferStorage storage;
    unsigned glName = 0; // 0 until first drawn, and again after the GL context was re-created
    UINT maxIndex = 0; // index buffers: the largest index, found at each upload
    Device* const gl; // null for a buffer tied to no GL device

private:
    void lastReleased() override;
    IDirect3DDevice8* const device;
    DWORD priority = 0;
};

using VertexBuffer = Buffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>;
using IndexBuffer = Buffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>;

bool validPool(D3DPOOL pool);

// The largest index in an index buffer's bytes [begin, end).
UINT LargestIndex(const IndexBuffer& ib, size_t begin, size_t end);

} // namespace d3d8
