// The null device's COM side: the one interface it answers to.
#include "tests/support/null_device.h"

namespace twtest {

HRESULT NullDevice::QueryInterface(REFIID riid, void** out)
{
    return queryChain(riid, out, {&IID_IUnknown, &IID_IDirect3DDevice8});
}

} // namespace twtest
