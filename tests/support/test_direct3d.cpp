// The scripted Direct3D object and its devices. Buffers are real memory
// buffers (they fill and read back); textures and drawing are not provided.
#include "tests/support/test_direct3d.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>

#include "platform/d3d8/memory_resources.h"

namespace testd3d {
namespace {

// The back buffer: a description, counted with its device, not lockable.
class TestSurface final : public IDirect3DSurface8 {
public:
    // The surface keeps a plain pointer and takes no reference: the device owns it, so a counted
    // pointer here would keep the device alive for good.
    TestSurface(IDirect3DDevice8* d, const D3DSURFACE_DESC& desc) : device(d), desc(desc) {}
    HRESULT QueryInterface(REFIID riid, void** out) override
    {
        return twtest::AnswerInterface(this, riid, IID_IDirect3DSurface8, out);
    }
    // Both counts go to the device, so holding the back buffer keeps the device alive and
    // releasing the last surface reference can destroy both. The device's refcount therefore
    // includes back buffer references still held by callers.
    ULONG AddRef() override { return device->AddRef(); }
    ULONG Release() override { return device->Release(); }
    HRESULT GetDevice(IDirect3DDevice8** out) override
    {
        if (!out)
            return D3DERR_INVALIDCALL;
        // The caller gets its own reference and must release it, as COM getters require.
        device->AddRef();
        *out = device;
        return D3D_OK;
    }
    // The container is the device itself, so the interface asked for is looked up there.
    HRESULT GetContainer(REFIID riid, void** out) override { return device->QueryInterface(riid, out); }
    HRESULT GetDesc(D3DSURFACE_DESC* out) override
    {
        if (!out)
            return D3DERR_INVALIDCALL;
        *out = desc;
        return D3D_OK;
    }
    HRESULT LockRect(D3DLOCKED_RECT*, const RECT*, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT UnlockRect() override { return D3DERR_INVALIDCALL; }

    // Not owned. It stays valid for the surface's whole life because the surface is deleted only
    // in the device's destructor.
    IDirect3DDevice8* const device;
    D3DSURFACE_DESC desc;
};

bool contains(const std::vector<D3DFORMAT>& list, D3DFORMAT f)
{
    return std::find(list.begin(), list.end(), f) != list.end();
}

}  // namespace

// The caps and format lists not set here keep the ScriptedAdapter defaults. Each description
// character goes into Data4 at its index modulo 8, as old value times 31 plus the character, cut
// to a byte. "AB" gives 65 and 66 in the first two bytes; a ninth character would mix into the
// first byte again.
ScriptedAdapter StandardAdapter(HMONITOR monitor, std::vector<D3DDISPLAYMODE> modes, const char* description)
{
    ScriptedAdapter a;
    snprintf(a.identifier.Driver, sizeof a.identifier.Driver, "test.dll");
    // A description longer than the field is cut to fit and still terminated. The "%s" keeps
    // percent signs in it from being read as formats.
    snprintf(a.identifier.Description, sizeof a.identifier.Description, "%s", description);
    // A distinct identifier per description, as different cards have.
    for (size_t i = 0; description[i]; ++i)
        a.identifier.DeviceIdentifier.Data4[i % 8] = (BYTE)(a.identifier.DeviceIdentifier.Data4[i % 8] * 31 + description[i]);
    a.identifier.DeviceIdentifier.Data1 = 0x7e570000u;
    a.monitor = monitor;
    // Must come before the move below, which empties `modes`. With no modes given, the desktop is
    // 1024x768 at 60 Hz but the mode list stays empty.
    a.desktop = modes.empty() ? D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8} : modes.front();
    a.modes = std::move(modes);
    a.caps.DeviceType = D3DDEVTYPE_HAL;
    a.caps.Caps2 = D3DCAPS2_CANRENDERWINDOWED;
    a.caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE | D3DDEVCAPS_HWRASTERIZATION;
    a.caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
    a.caps.MaxVertexShaderConst = 96;
    a.caps.MaxTextureWidth = a.caps.MaxTextureHeight = 2048;
    a.caps.MaxActiveLights = 8;
    a.caps.MaxStreams = 16;
    return a;
}

TestDirect3D* TestDirect3D::Create()
{
    return new TestDirect3D();
}

HRESULT TestDirect3D::QueryInterface(REFIID riid, void** out)
{
    return twtest::AnswerInterface(this, riid, IID_IDirect3D8, out);
}

ULONG TestDirect3D::Release()
{
    assert(refs > 0 && "TestDirect3D released more often than referenced");
    // The count is copied to a local because `refs` is gone once the object deletes itself.
    ULONG left = --refs;
    if (left == 0)
        delete this;
    return left;
}

// Indexes `adapters` without a range check, so callers must reject a bad adapter number first, as
// each caller here does.
bool TestDirect3D::hasType(UINT adapter, D3DDEVTYPE type) const
{
    const auto& t = adapters[adapter].types;
    return std::find(t.begin(), t.end(), type) != t.end();
}

HRESULT TestDirect3D::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* out)
{
    if (!out || adapter >= adapters.size())
        return D3DERR_INVALIDCALL;
    *out = adapters[adapter].identifier;
    return D3D_OK;
}

UINT TestDirect3D::GetAdapterModeCount(UINT adapter)
{
    // An unknown adapter has zero modes, so a loop over the count simply does nothing.
    return adapter < adapters.size() ? (UINT)adapters[adapter].modes.size() : 0;
}

HRESULT TestDirect3D::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out)
{
    if (!out || adapter >= adapters.size() || mode >= adapters[adapter].modes.size())
        return D3DERR_INVALIDCALL;
    *out = adapters[adapter].modes[mode];
    return D3D_OK;
}

HRESULT TestDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out)
{
    if (!out || adapter >= adapters.size())
        return D3DERR_INVALIDCALL;
    *out = adapters[adapter].desktop;
    return D3D_OK;
}

// A bad adapter number is an invalid call; a valid question with a negative answer is
// D3DERR_NOTAVAILABLE. The tests keep that order because hasType needs a valid index.
HRESULT TestDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT back, BOOL windowed)
{
    if (adapter >= adapters.size())
        return D3DERR_INVALIDCALL;
    const ScriptedAdapter& a = adapters[adapter];
    if (!hasType(adapter, type) || !contains(a.displayFormats, display) || (windowed && !a.windowedOk))
        return D3DERR_NOTAVAILABLE;
    // The back buffer must equal the display format, except that an X8R8G8B8 display also takes
    // A8R8G8B8, which only adds alpha. The reverse pair, an A8R8G8B8 display with an X8R8G8B8 back
    // buffer, is refused.
    bool backOk = back == display || (display == D3DFMT_X8R8G8B8 && back == D3DFMT_A8R8G8B8);
    return backOk ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT TestDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                        D3DRESOURCETYPE, D3DFORMAT format)
{
    if (adapter >= adapters.size())
        return D3DERR_INVALIDCALL;
    const ScriptedAdapter& a = adapters[adapter];
    if (!hasType(adapter, type) || !contains(a.displayFormats, adapterFormat))
        return D3DERR_NOTAVAILABLE;
    // Only depth-stencil usage is checked against a list. Any other usage succeeds for every
    // format once the type and display format are accepted, and the resource type is ignored.
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        return contains(a.depthFormats, format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT TestDirect3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE samples)
{
    if (adapter >= adapters.size())
        return D3DERR_INVALIDCALL;
    // Multisampling is refused throughout, whatever the device type or surface format.
    return samples == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT TestDirect3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT,
                                             D3DFORMAT depth)
{
    if (adapter >= adapters.size())
        return D3DERR_INVALIDCALL;
    // The render target format plays no part: any listed depth format matches any target on an
    // accepted display format.
    const ScriptedAdapter& a = adapters[adapter];
    return hasType(adapter, type) && contains(a.displayFormats, adapterFormat) && contains(a.depthFormats, depth)
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
}

HRESULT TestDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* out)
{
    if (!out || adapter >= adapters.size())
        return D3DERR_INVALIDCALL;
    if (!hasType(adapter, type))
        return D3DERR_NOTAVAILABLE;
    *out = adapters[adapter].caps;
    // One scripted caps block serves every device type of the adapter, so the type and ordinal are
    // overwritten with those asked for.
    out->DeviceType = type;
    out->AdapterOrdinal = adapter;
    return D3D_OK;
}

HMONITOR TestDirect3D::GetAdapterMonitor(UINT adapter)
{
    return adapter < adapters.size() ? adapters[adapter].monitor : nullptr;
}

// Checks the arguments, then the scripted failures, then logs the attempt, and only then builds
// the device. Attempts with a null `out` return before the log; all others are recorded, failed
// ones included.
HRESULT TestDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behaviour,
                                   D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // The index is tested before hasType, which relies on it, and `params` before the loop below,
    // which dereferences it.
    HRESULT hr = D3D_OK;
    if (!params || adapter >= adapters.size() || !focus)
        hr = D3DERR_INVALIDCALL;
    else if (!hasType(adapter, type))
        hr = D3DERR_NOTAVAILABLE;
    if (SUCCEEDED(hr)) {
        for (const CreateFailure& f : createFailures) {
            // The first matching rule wins, and the adapter has no wildcard. A rule whose result
            // is D3D_OK therefore exempts its mode from later ones: 640x480 with D3D_OK followed
            // by 0x0 with an error lets only 640x480 through.
            if ((f.adapter == adapter) && (f.width == 0 || f.width == params->BackBufferWidth) &&
                (f.height == 0 || f.height == params->BackBufferHeight) &&
                (f.format == D3DFMT_UNKNOWN || f.format == params->BackBufferFormat)) {
                hr = f.result;
                break;
            }
        }
    }
    // Copies the parameters as the caller passed them. A windowed request for 0x0 is logged as
    // 0x0, although the device then takes 640x480 in its own copy.
    createCalls.push_back(CreateCall{adapter, type, focus, behaviour, params ? *params : D3DPRESENT_PARAMETERS{}, hr});
    if (FAILED(hr))
        return hr;
    TestDevice* d = new TestDevice(this, adapter, behaviour, focus, *params);
    // Each device consumes its own copy of the scripts, so a second device starts again from the
    // first entry.
    d->cooperativeScript = cooperativeScript;
    d->resetScript = resetScript;
    *out = d;
    return D3D_OK;
}

TestDevice::TestDevice(TestDirect3D* o, UINT a, DWORD b, HWND f, const D3DPRESENT_PARAMETERS& p)
    : params(p), owner(o), adapter(a), behaviour(b), focus(f)
{
    // Keeps the Direct3D object alive until the device's destructor, even if its creator has
    // already released it.
    owner->AddRef();
    owner->liveDevices.push_back(this);
    // A windowed device with either size zero gets 640x480 for both, so 800x0 also becomes
    // 640x480. Fullscreen sizes are left as given. This must precede the surface description,
    // which reads the final size.
    if (params.Windowed && (params.BackBufferWidth == 0 || params.BackBufferHeight == 0)) {
        params.BackBufferWidth = 640;
        params.BackBufferHeight = 480;
    }
    // The size assumes four bytes a pixel: 640x480 gives 1,228,800 bytes.
    D3DSURFACE_DESC d{params.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                      params.BackBufferWidth * params.BackBufferHeight * 4, D3DMULTISAMPLE_NONE,
                      params.BackBufferWidth, params.BackBufferHeight};
    backBuffer = new TestSurface(this, d);
}

TestDevice::~TestDevice()
{
    // Deleted directly, since the surface's Release would only lower the device's count. The cast
    // restores the concrete type that was created.
    delete static_cast<TestSurface*>(backBuffer);
    auto& live = owner->liveDevices;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    // Must stay last: it may delete the owner, and `live` refers to a vector inside it.
    owner->Release();
}

// A script of D3DERR_DEVICELOST then D3DERR_DEVICENOTRESET gives those two results on the first
// two calls and D3D_OK from the third on.
HRESULT TestDevice::TestCooperativeLevel()
{
    if (cooperativeScript.empty())
        return D3D_OK;
    HRESULT hr = cooperativeScript.front();
    cooperativeScript.pop_front();
    return hr;
}

HRESULT TestDevice::GetDirect3D(IDirect3D8** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    owner->AddRef();
    *out = owner;
    return D3D_OK;
}

HRESULT TestDevice::GetDeviceCaps(D3DCAPS8* out)
{
    // Read from the owner's adapter entry at each call, so changing that entry after creation
    // changes the answer.
    return owner->GetDeviceCaps(adapter, D3DDEVTYPE_HAL, out);
}

HRESULT TestDevice::GetDisplayMode(D3DDISPLAYMODE* out)
{
    return owner->GetAdapterDisplayMode(adapter, out);
}

HRESULT TestDevice::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = D3DDEVICE_CREATION_PARAMETERS{adapter, D3DDEVTYPE_HAL, focus, behaviour};
    return D3D_OK;
}

HRESULT TestDevice::Reset(D3DPRESENT_PARAMETERS* p)
{
    // Every call counts, but one with null parameters returns before taking a script entry.
    ++resetCalls;
    if (!p)
        return D3DERR_INVALIDCALL;
    HRESULT hr = D3D_OK;
    if (!resetScript.empty()) {
        hr = resetScript.front();
        resetScript.pop_front();
    }
    // A failed Reset leaves the previous parameters in place, so `params` shows the last
    // successful set.
    if (SUCCEEDED(hr))
        params = *p;
    return hr;
}

HRESULT TestDevice::Present(const RECT*, const RECT*, HWND, const void*)
{
    ++presentCalls;
    return D3D_OK;
}

HRESULT TestDevice::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** out)
{
    if (!out || index != 0 || type != D3DBACKBUFFER_TYPE_MONO)
        return D3DERR_INVALIDCALL;
    *out = backBuffer;
    // The reference is taken on the device, which the surface's own Release gives back.
    AddRef();
    return D3D_OK;
}

HRESULT TestDevice::CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture8** out)
{
    // The output is cleared on failure so the caller is not left with a stale pointer; a null
    // `out` is tolerated.
    if (out)
        *out = nullptr;
    return D3DERR_NOTAVAILABLE;
}

HRESULT TestDevice::CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture8** out)
{
    if (out)
        *out = nullptr;
    return D3DERR_NOTAVAILABLE;
}

HRESULT TestDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** out)
{
    return d3d8::CreateMemoryVertexBuffer(this, length, usage, fvf, pool, out);
}

HRESULT TestDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer8** out)
{
    return d3d8::CreateMemoryIndexBuffer(this, length, usage, format, pool, out);
}

HRESULT TestDevice::CreateImageSurface(UINT, UINT, D3DFORMAT, IDirect3DSurface8** out)
{
    if (out)
        *out = nullptr;
    return D3DERR_NOTAVAILABLE;
}

HRESULT TestDevice::GetDepthStencilSurface(IDirect3DSurface8** out)
{
    if (out)
        *out = nullptr;
    return D3DERR_NOTFOUND;
}

HRESULT TestDevice::BeginScene()
{
    if (inScene)
        return D3DERR_INVALIDCALL;
    // Counts only scenes that really began; a nested BeginScene fails before this line.
    ++beginSceneCalls;
    inScene = true;
    return D3D_OK;
}

HRESULT TestDevice::EndScene()
{
    if (!inScene)
        return D3DERR_INVALIDCALL;
    inScene = false;
    return D3D_OK;
}

HRESULT TestDevice::ValidateDevice(DWORD* passes)
{
    if (!passes)
        return D3DERR_INVALIDCALL;
    *passes = 1;
    return D3D_OK;
}

HRESULT TestDevice::CreateVertexShader(const DWORD* decl, const DWORD* function, DWORD* handle, DWORD)
{
    if (!decl || !function || !handle)
        return D3DERR_INVALIDCALL;
    *handle = (nextShader++ << 1) | 1;
    return D3D_OK;
}

HRESULT TestDevice::GetPixelShader(DWORD* h)
{
    if (!h)
        return D3DERR_INVALIDCALL;
    *h = 0;
    return D3D_OK;
}

}  // namespace testd3d
