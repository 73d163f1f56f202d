// Reference counting shared by every object of the layer: one count per
// object, and deletion when it reaches zero. Objects that belong to a container
// (texture levels, the back buffer) forward their count to it instead.
#pragma once

#include <cassert>

#include "platform/d3d8/d3d8.h"

namespace d3d8 {

template <class Interface>
class ComObject : public Interface {
public:
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override
    {
        assert(refs > 0 && "Release without a matching reference: find the extra Release call");
        ULONG left = --refs;
        if (left == 0) {
            lastReleased();
            delete this;
        }
        return left;
    }
    ULONG refCount() const { return refs; }

protected:
    virtual ~ComObject() = default;
    // Runs once, before deletion: give back what the object holds of others.
    virtual void lastReleased() {}

private:
    ULONG refs = 1;
};

// QueryInterface for an object that answers to IUnknown and a chain of ids.
template <class Self>
HRESULT queryChain(Self* self, REFIID riid, void** out, std::initializer_list<const IID*> ids)
{
    if (!out)
        return E_POINTER;
    for (const IID* id : ids) {
        if (riid == *id) {
            *out = self;
            self->AddRef();
            return S_OK;
        }
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

}  // namespace d3d8
