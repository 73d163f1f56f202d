// The owning holder of one COM reference, and SafeRelease for the raw slots
// that cannot hold one (out parameters, tables filled by the callee). The
// holder is one pointer wide and allocates nothing, so the frame loop may use it.
#pragma once

#include <cstddef>
#include <utility>

namespace win32 {

// Gives back the reference in p, if any, and leaves p null.
template <class T> void SafeRelease(T*& p)
{
    if (p) {
        T* old = p;
        p = nullptr;
        old->Release();
    }
}

// Owns one reference to a T: released on reset, on assignment of another
// object and on destruction. &holder releases what it held and hands out the
// slot for a call that returns a new reference.
template <class T> class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    // Shares p: takes a reference of its own.
    explicit ComPtr(T* p) noexcept : p_(p)
    {
        if (p_)
            p_->AddRef();
    }
    ComPtr(const ComPtr& other) noexcept : ComPtr(other.p_) {}
    ComPtr(ComPtr&& other) noexcept : p_(other.detach()) {}
    ~ComPtr() { SafeRelease(p_); }

    ComPtr& operator=(const ComPtr& other) noexcept
    {
        ComPtr(other).swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        ComPtr(std::move(other)).swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) noexcept
    {
        SafeRelease(p_);
        return *this;
    }

    // Takes over a reference the caller holds, releasing the old one.
    void attach(T* p) noexcept
    {
        T* old = p_;
        p_ = p;
        if (old)
            old->Release();
    }
    // Hands the reference to the caller; the holder is left empty.
    T* detach() noexcept { return std::exchange(p_, nullptr); }
    void reset() noexcept { SafeRelease(p_); }

    T** operator&() noexcept
    {
        SafeRelease(p_);
        return &p_;
    }
    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    operator T*() const noexcept { return p_; }

    void swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

private:
    T* p_ = nullptr;
};

} // namespace win32
