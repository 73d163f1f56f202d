// Private helpers for the library's COM objects: one reference-count base and
// the QueryInterface answer for a chain of interface ids.
#pragma once

#include <atomic>
#include <initializer_list>

#include "platform/d3dx8/d3dx8core.h"

namespace d3dx8 {

// Implements AddRef/Release for an interface I; the object deletes itself at zero.
template <class I>
class RefCounted : public I {
public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        ULONG r = --refs_;
        if (r == 0)
            delete this;
        return r;
    }

protected:
    virtual ~RefCounted() = default;
    HRESULT answer(REFIID riid, void** out, std::initializer_list<const IID*> ids)
    {
        if (!out)
            return E_POINTER;
        for (const IID* id : ids)
            if (riid == *id) {
                *out = static_cast<I*>(this);
                AddRef();
                return S_OK;
            }
        *out = nullptr;
        return E_NOINTERFACE;
    }

private:
    std::atomic<ULONG> refs_ {1};
};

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
