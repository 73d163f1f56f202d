// The scripted Direct3D object and its devices; see display_direct3d.h.
#include "tests/support/display_direct3d.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

namespace twtest {

namespace {

// Exact match only: a format that differs in its alpha or unused bits counts as missing.
bool Contains(const std::vector<D3DFORMAT>& list, D3DFORMAT format)
{
    return std::find(list.begin(), list.end(), format) != list.end();
}

// What GetBackBuffer hands out: a surface description with no pixels behind it. Only GetDesc and
// the COM calls succeed; locking and the device and container queries fail.
class TestSurface final : public win32::ComObject<IDirect3DSurface8> {
public:
    explicit TestSurface(const D3DSURFACE_DESC& desc) : desc(desc) {}
    HRESULT QueryInterface(REFIID riid, void** out) override
    {
        return queryChain(riid, out, {&IID_IUnknown, &IID_IDirect3DSurface8});
    }
    HRESULT GetDevice(IDirect3DDevice8**) override { return D3DERR_INVALIDCALL; }
    HRESULT GetContainer(REFIID, void**) override { return D3DERR_INVALIDCALL; }
    HRESULT GetDesc(D3DSURFACE_DESC* out) override
    {
        if (!out)
            return D3DERR_INVALIDCALL;
        *out = desc;
        return S_OK;
    }
    HRESULT LockRect(D3DLOCKED_RECT*, const RECT*, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT UnlockRect() override { return D3DERR_INVALIDCALL; }

private:
    ~TestSurface() override = default;
    D3DSURFACE_DESC desc;
};

} // namespace

// Each live device holds a reference, so all of them are released by now.
TestDirect3D::~TestDirect3D()
{
    // The list holds plain pointers without references. NullDevice's empty destroy leaves a
    // released device allocated, so this loop is what frees it; TestDevice's private destructor is
    // open to this class as a friend.
    for (TestDevice* device : devices)
        delete device;
}

int TestDirect3D::liveDevices() const
{
    // Goes by the released flag because released devices stay in the list: three created and one
    // released gives 2.
    return static_cast<int>(std::count_if(devices.begin(), devices.end(), [](TestDevice* d) { return !d->released; }));
}

HRESULT TestDirect3D::QueryInterface(REFIID riid, void** out)
{
    return queryChain(riid, out, {&IID_IUnknown, &IID_IDirect3D8});
}

HRESULT TestDirect3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* out)
{
    const ScriptedAdapter* a = find(adapter);
    if (!a || !out)
        return D3DERR_INVALIDCALL;
    *out = a->identifier;
    return S_OK;
}

UINT TestDirect3D::GetAdapterModeCount(UINT adapter)
{
    const ScriptedAdapter* a = find(adapter);
    // An unknown adapter reports no modes, so a loop over the count simply ends.
    return a ? static_cast<UINT>(a->modes.size()) : 0;
}

HRESULT TestDirect3D::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out)
{
    const ScriptedAdapter* a = find(adapter);
    // The adapter is tested before its mode list is read through it. With three modes, indexes 0
    // to 2 pass and 3 fails.
    if (!a || !out || mode >= a->modes.size())
        return D3DERR_INVALIDCALL;
    *out = a->modes[mode];
    return S_OK;
}

HRESULT TestDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out)
{
    const ScriptedAdapter* a = find(adapter);
    if (!a || !out)
        return D3DERR_INVALIDCALL;
    *out = a->desktopMode;
    // Runs on the already filled mode, so it may change just one field. CheckDeviceType still
    // compares with desktopMode, not with what is answered here.
    if (displayModeOverride)
        displayModeOverride(adapter, out);
    return S_OK;
}

HRESULT TestDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT backBuffer,
                                      BOOL windowed)
{
    // Indexed directly rather than through find, which returns a const adapter, while type() is
    // not a const method.
    ScriptedAdapter* a = adapter < adapters.size() ? &adapters[adapter] : nullptr;
    if (!a)
        return D3DERR_INVALIDCALL;
    // Anything other than HAL or SW selects the ref entry.
    const ScriptedDeviceType& t = a->type(type);
    if (!t.present)
        return D3DERR_NOTAVAILABLE;
    // In a window the display format must be the desktop's, but the back buffer may differ from
    // it. On an X8R8G8B8 desktop with R5G6B5 in windowedFormats, an R5G6B5 back buffer passes here
    // and would fail full screen, where both formats must be equal.
    if (windowed) {
        const std::vector<D3DFORMAT>& backBuffers = t.windowedFormats.empty() ? t.formats : t.windowedFormats;
        return display == a->desktopMode.Format && Contains(backBuffers, backBuffer) ? S_OK : D3DERR_NOTAVAILABLE;
    }
    return display == backBuffer && Contains(t.formats, display) ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT TestDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE, D3DFORMAT, DWORD usage, D3DRESOURCETYPE resourceType,
                                        D3DFORMAT format)
{
    // Counted before the checks, so refused queries are included.
    ++checkDeviceFormatCalls;
    const ScriptedAdapter* a = find(adapter);
    // Only depth-stencil surfaces are scripted. The device type and adapter format have no
    // influence on the answer.
    if (!a || usage != D3DUSAGE_DEPTHSTENCIL || resourceType != D3DRTYPE_SURFACE)
        return D3DERR_NOTAVAILABLE;
    return Contains(a->depthFormats, format) ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT TestDirect3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE, D3DFORMAT adapterFormat, D3DFORMAT renderTarget,
                                             D3DFORMAT depth)
{
    ++depthStencilMatchCalls;
    const ScriptedAdapter* a = find(adapter);
    if (!a || adapterFormat != renderTarget)
        return D3DERR_NOTAVAILABLE;
    // A depth format in both lists passes CheckDeviceFormat and fails here, which lets a test
    // separate the two steps of choosing a depth format.
    return Contains(a->depthFormats, depth) && !Contains(a->depthMismatch, depth) ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT TestDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps)
{
    ScriptedAdapter* a = adapter < adapters.size() ? &adapters[adapter] : nullptr;
    if (!a || !caps)
        return D3DERR_INVALIDCALL;
    const ScriptedDeviceType& t = a->type(type);
    if (!t.present)
        return D3DERR_NOTAVAILABLE;
    *caps = t.caps;
    // The type and ordinal come from the query and replace whatever the scripted caps hold, so one
    // caps value can serve several adapters.
    caps->DeviceType = type;
    caps->AdapterOrdinal = adapter;
    return S_OK;
}

HMONITOR TestDirect3D::GetAdapterMonitor(UINT adapter)
{
    const ScriptedAdapter* a = find(adapter);
    return a ? a->monitor : nullptr;
}

HRESULT TestDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behaviour,
                                   D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** out)
{
    // A call without parameters or an output pointer is refused before it is recorded in
    // createCalls.
    if (!params || !out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // The present parameters are copied, so the record keeps the values of this call even if the
    // caller changes its structure for the next attempt. S_OK stands unless one of the branches
    // below replaces it.
    CreateCall call = {adapter, type, focus, behaviour, *params, S_OK};
    if (!find(adapter))
        call.result = D3DERR_INVALIDCALL;
    else if (createResult)
        call.result = createResult(call);
    // Recorded once the result is known and before the failure return, so a test sees the failed
    // attempts in order as well.
    createCalls.push_back(call);
    if (FAILED(call.result))
        return call.result;
    auto* device = new TestDevice(this, call);
    devices.push_back(device);
    *out = device;
    return S_OK;
}

TestDevice::TestDevice(TestDirect3D* owner, const CreateCall& call) : creation(call), current(call.params), owner(owner)
{
    // Paired with the Release in lastReleased: the Direct3D object outlives each device still in
    // use.
    owner->AddRef();
}

// The device stays allocated after its last release (the Direct3D object keeps
// the list), so that a test can look at what happened to it.
void TestDevice::lastReleased()
{
    // Set first, because the owner's Release can end the owner, whose destructor deletes the
    // devices in its list, this one included.
    released = true;
    owner->Release();
}

HRESULT TestDevice::GetDirect3D(IDirect3D8** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    // The caller receives its own reference and must release it.
    owner->AddRef();
    *out = owner;
    return S_OK;
}

HRESULT TestDevice::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = {creation.adapter, creation.type, creation.focus, creation.behaviour};
    return S_OK;
}

HRESULT TestDevice::Reset(D3DPRESENT_PARAMETERS* params)
{
    // Counts calls with null parameters and scripted failures too.
    ++resetCalls;
    if (!params)
        return D3DERR_INVALIDCALL;
    // A failed Reset keeps the old parameters and the cooperative level, so a lost device stays
    // lost until resetResult is set to a success code.
    if (SUCCEEDED(resetResult)) {
        current = *params;
        cooperativeLevel = S_OK;
    }
    return resetResult;
}

// Read from the adapter's script at the time of the call, so a change made after creation shows.
HRESULT TestDevice::GetDeviceCaps(D3DCAPS8* out) { return owner->GetDeviceCaps(creation.adapter, creation.type, out); }

HRESULT TestDevice::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** out)
{
    // There is one back buffer, index 0, whatever count the present parameters ask for.
    if (!out || index != 0 || type != D3DBACKBUFFER_TYPE_MONO)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc = {};
    desc.Format = current.BackBufferFormat;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = D3DUSAGE_RENDERTARGET;
    desc.Pool = D3DPOOL_DEFAULT;
    // Each dimension falls back separately: a width of 800 with a height of 0 gives 800 x 480 with
    // the default window size.
    desc.Width = current.BackBufferWidth ? current.BackBufferWidth : windowWidth;
    desc.Height = current.BackBufferHeight ? current.BackBufferHeight : windowHeight;
    *out = new TestSurface(desc);
    return S_OK;
}

D3DCAPS8 HardwareCaps()
{
    D3DCAPS8 caps = {};
    caps.Caps2 = D3DCAPS2_CANRENDERWINDOWED;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
    return caps;
}

D3DCAPS8 SoftwareCaps()
{
    D3DCAPS8 caps = {};
    caps.Caps2 = D3DCAPS2_CANRENDERWINDOWED;
    return caps;
}

std::vector<D3DDISPLAYMODE> Modes(std::initializer_list<std::initializer_list<UINT>> modes)
{
    std::vector<D3DDISPLAYMODE> out;
    for (const auto& m : modes) {
        // Checked in builds with assertions; a shorter list would make the reads below run past
        // its end.
        assert(m.size() == 3 && "a mode is {width, height, format}");
        const UINT* v = m.begin();
        out.push_back({v[0], v[1], 60, static_cast<D3DFORMAT>(v[2])});
    }
    return out;
}

ScriptedAdapter HardwareAdapter(HMONITOR monitor, std::vector<D3DDISPLAYMODE> modes, BYTE guidTag)
{
    ScriptedAdapter a;
    a.monitor = monitor;
    a.modes = std::move(modes);
    // The tag enters the identifier twice, so adapters with different tags have different GUIDs:
    // tag 2 gives 0x1236 as the first field and 2 as the first byte of the last.
    a.identifier.DeviceIdentifier = {0x1234u + guidTag, 0x10, 0x20, {guidTag, 1, 2, 3, 4, 5, 6, 7}};
    std::snprintf(a.identifier.Description, sizeof a.identifier.Description, "Scripted card %u", guidTag);
    a.hal.present = true;
    a.hal.caps = HardwareCaps();
    // Collects each format once, in the order the modes first use it.
    for (const D3DDISPLAYMODE& m : a.modes)
        if (std::find(a.hal.formats.begin(), a.hal.formats.end(), m.Format) == a.hal.formats.end())
            a.hal.formats.push_back(m.Format);
    // The desktop's format is added even when no mode has it, so a windowed device can match the
    // desktop. Modes in R5G6B5 alone give R5G6B5 and then X8R8G8B8.
    if (std::find(a.hal.formats.begin(), a.hal.formats.end(), a.desktopMode.Format) == a.hal.formats.end())
        a.hal.formats.push_back(a.desktopMode.Format);
    return a;
}

} // namespace twtest
