// The null device's COM side: its one interface and its reference count.
#include "tests/support/null_device.h"

#include <cassert>

namespace twtest {

HRESULT NullDevice::QueryInterface(REFIID riid, void** out)
{
    return AnswerInterface(this, riid, IID_IDirect3DDevice8, out);
}

ULONG NullDevice::Release()
{
    assert(refs_ > 0 && "device released more often than referenced: a double or the code under test lost count");
    const ULONG left = --refs_;
    if (left == 0)
        LastReleased();
    return left;
}

} // namespace twtest
