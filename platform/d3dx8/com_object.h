// Private helpers for the library's COM objects; their reference-count base and
// SafeRelease are platform/win32's.
#pragma once

#include "platform/d3dx8/d3dx8core.h"
#include "platform/win32/com_object.h"
#include "platform/win32/com_ptr.h"

namespace d3dx8 {

using win32::SafeRelease;

// A new ID3DXBuffer holding a copy of size bytes.
HRESULT CreateBufferWith(const void* data, size_t size, LPD3DXBUFFER* out);

} // namespace d3dx8
