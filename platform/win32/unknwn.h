// IUnknown, the COM contract every interface of the layer starts with: lookup
// by interface id and a reference count. The implementation base that counts
// is com_object.h.
#pragma once

#include "platform/win32/hresult.h"
#include "platform/win32/types.h"

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** ppvObj) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
