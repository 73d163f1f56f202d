// Private helpers for the library's COM objects; their reference-count base is
// platform/win32/com_object.h.
#pragma once

#include "platform/d3dx8/d3dx8core.h"
#include "platform/win32/com_object.h"

namespace d3dx8 {

template <class T>
void SafeRelease(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// A new ID3DXBuffer holding a copy of size bytes.
HRESULT CreateBufferWith(const void* data, size_t size, LPD3DXBUFFER* out);

} // namespace d3dx8
