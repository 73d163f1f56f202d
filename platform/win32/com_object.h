// The one reference-count base of every COM object in the layer and in the
// tests' doubles, and the QueryInterface answer for a chain of interface ids.
// The count is atomic: sound buffers are released while the mixer thread runs.
#pragma once

#include <atomic>
#include <cassert>
#include <initializer_list>

#include "platform/win32/unknwn.h"

namespace win32 {

// Implements AddRef and Release for Interface. An object that belongs to a
// container (a texture level, a back buffer) is built with the container and
// forwards its count there instead of keeping one.
template <class Interface> class ComObject : public Interface {
public:
    ULONG AddRef() override
    {
        if (container_)
            return container_->AddRef();
        return refs_.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    ULONG Release() override
    {
        if (container_)
            return container_->Release();
        const ULONG before = refs_.fetch_sub(1, std::memory_order_acq_rel);
        assert(before > 0 && "Release without a matching reference: find the extra Release call");
        if (before == 1) {
            lastReleased();
            destroy();
        }
        return before - 1;
    }
    ULONG refCount() const { return container_ ? 0 : refs_.load(std::memory_order_relaxed); }

protected:
    ComObject() = default;
    explicit ComObject(IUnknown* container) : container_(container) {}
    virtual ~ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    // The object whose count this one shares; null when it keeps its own.
    IUnknown* container() const { return container_; }

    // Runs once, when the last reference goes: give back what the object holds of others.
    virtual void lastReleased() {}
    // Ends the object after lastReleased; one that lives elsewhere (a test's stack) keeps itself.
    virtual void destroy() { delete this; }

    // QueryInterface for an object that answers every id in ids with this interface.
    HRESULT queryChain(REFIID riid, void** out, std::initializer_list<const IID*> ids)
    {
        if (!out)
            return E_POINTER;
        for (const IID* id : ids) {
            if (riid == *id) {
                *out = static_cast<Interface*>(this);
                AddRef();
                return S_OK;
            }
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }

private:
    IUnknown* const container_ = nullptr;
    std::atomic<ULONG> refs_{1};
};

} // namespace win32
