// A scripted Direct3D object for tests: adapters, monitors, modes, caps and
// format answers set by the test, CreateDevice failing in chosen modes, and
// devices whose cooperative level and Reset follow a script. It draws nothing;
// drawing is the real layer's, tested under tests/platform/d3d8.
#pragma once

#include <deque>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "tests/support/null_device.h"

namespace testd3d {

// Answers Direct3D 8 queries from plain data and logs what was asked. A test fills `adapters` and
// `createFailures` on a TestDirect3D; queries read those entries, and CreateDevice checks them,
// logs the attempt in `createCalls` and returns a TestDevice. Scripts are copied at creation, so
// they must be set before CreateDevice; a later change goes to the device itself, reachable
// through `liveDevices`. Each device holds a reference to its TestDirect3D, and both delete
// themselves at their last release, so neither may live on the stack.
struct ScriptedAdapter {
    D3DADAPTER_IDENTIFIER8 identifier{};
    HMONITOR monitor = nullptr;
    // Returned by GetAdapterDisplayMode only; it need not appear in `modes`.
    D3DDISPLAYMODE desktop{};
    std::vector<D3DDISPLAYMODE> modes;
    // Device types that CheckDeviceType and GetDeviceCaps answer for, with their caps.
    std::vector<D3DDEVTYPE> types{D3DDEVTYPE_HAL};
    D3DCAPS8 caps{};
    // Display (= back buffer) formats CheckDeviceType accepts; depth formats for the two depth checks.
    std::vector<D3DFORMAT> displayFormats{D3DFMT_X8R8G8B8};
    std::vector<D3DFORMAT> depthFormats{D3DFMT_D16, D3DFMT_D24S8};
    // When false, CheckDeviceType refuses windowed use. CreateDevice does not consult it, so a
    // failing windowed creation needs a CreateFailure.
    bool windowedOk = true;
};

// An adapter with hardware transform and lighting, a pure device, vs.1.1 and
// windowed rendering, `monitor` as its HMONITOR, and the given modes (the
// first is the desktop mode).
ScriptedAdapter StandardAdapter(HMONITOR monitor, std::vector<D3DDISPLAYMODE> modes, const char* description);

// CreateDevice fails with `result` when all given fields match (0 / UNKNOWN match anything).
struct CreateFailure {
    // Compared exactly: unlike the fields below, 0 means the first adapter, not any adapter.
    UINT adapter;
    UINT width, height;
    D3DFORMAT format;
    // Returned from CreateDevice as it stands. A success code lets creation go on and stops the
    // search for further rules.
    HRESULT result;
};

// One CreateDevice attempt, successful or not, in the order made.
struct CreateCall {
    UINT adapter;
    D3DDEVTYPE type;
    HWND focus;
    DWORD behaviour;
    // A copy, all zero when the caller passed null, so it stays valid after the call.
    D3DPRESENT_PARAMETERS params;
    HRESULT result;
};

// Declared ahead because the device points to its owner while the owner's list holds devices.
class TestDirect3D;

class TestDevice final : public twtest::NullDevice {
public:
    // Takes a reference on `owner` and adds itself to its live list. Meant to be called from
    // CreateDevice, which has checked the arguments.
    TestDevice(TestDirect3D* owner, UINT adapter, DWORD behaviour, HWND focus, const D3DPRESENT_PARAMETERS& p);

    // Results TestCooperativeLevel returns, one per call; D3D_OK once empty.
    std::deque<HRESULT> cooperativeScript;
    // Results Reset returns, one per call; D3D_OK once empty.
    std::deque<HRESULT> resetScript;
    // Reset counts every call, failed ones too; beginSceneCalls leaves out refused nested calls.
    int resetCalls = 0, presentCalls = 0, beginSceneCalls = 0;
    // The parameters in force: those from creation, with windowed zero sizes filled in, then those
    // of each successful Reset.
    D3DPRESENT_PARAMETERS params;

    HRESULT TestCooperativeLevel() override;
    // 64 shifted left by 20 is 67,108,864 bytes, or 64 MB, and it never shrinks as buffers are
    // created.
    UINT GetAvailableTextureMem() override { return 64u << 20; }
    HRESULT ResourceManagerDiscardBytes(DWORD) override { return D3D_OK; }
    HRESULT GetDirect3D(IDirect3D8** out) override;
    HRESULT GetDeviceCaps(D3DCAPS8* out) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE* out) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* out) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* p) override;
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override;
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** out) override;
    HRESULT CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture8** out) override;
    HRESULT CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture8** out) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** out) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** out) override;
    HRESULT CreateImageSurface(UINT, UINT, D3DFORMAT, IDirect3DSurface8** out) override;
    // The back buffer is the one render target, so this shares its reference rule: the caller must
    // release what it gets.
    HRESULT GetRenderTarget(IDirect3DSurface8** out) override { return GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, out); }
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** out) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return D3D_OK; }
    // This and the setters below store nothing. They only refuse a null pointer, so a test cannot
    // read the state back from the device.
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX* m) override { return m ? D3D_OK : D3DERR_INVALIDCALL; }
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX* m) override
    {
        return m ? D3D_OK : D3DERR_INVALIDCALL;
    }
    HRESULT SetViewport(const D3DVIEWPORT8* v) override { return v ? D3D_OK : D3DERR_INVALIDCALL; }
    HRESULT SetMaterial(const D3DMATERIAL8* m) override { return m ? D3D_OK : D3DERR_INVALIDCALL; }
    HRESULT SetLight(DWORD, const D3DLIGHT8* l) override { return l ? D3D_OK : D3DERR_INVALIDCALL; }
    HRESULT LightEnable(DWORD, BOOL) override { return D3D_OK; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return D3D_OK; }
    HRESULT SetTexture(DWORD, IDirect3DBaseTexture8*) override { return D3D_OK; }
    HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return D3D_OK; }
    HRESULT ValidateDevice(DWORD* passes) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override { return D3D_OK; }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, UINT, UINT, UINT, UINT) override { return D3D_OK; }
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) override { return D3D_OK; }
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT, const void*,
                                   UINT) override
    {
        return D3D_OK;
    }
    HRESULT CreateVertexShader(const DWORD*, const DWORD*, DWORD* handle, DWORD) override;
    HRESULT SetVertexShader(DWORD) override { return D3D_OK; }
    HRESULT DeleteVertexShader(DWORD) override { return D3D_OK; }
    HRESULT SetVertexShaderConstant(DWORD, const void*, DWORD) override { return D3D_OK; }
    HRESULT SetStreamSource(UINT, IDirect3DVertexBuffer8*, UINT) override { return D3D_OK; }
    HRESULT SetIndices(IDirect3DIndexBuffer8*, UINT) override { return D3D_OK; }
    // No pixel shaders can be made here, so only 0, meaning none, is accepted.
    HRESULT SetPixelShader(DWORD h) override { return h == 0 ? D3D_OK : D3DERR_INVALIDCALL; }
    HRESULT GetPixelShader(DWORD* h) override;

private:
    // Private, so a device can end only through its last Release, which arrives at LastReleased.
    ~TestDevice();
    void LastReleased() override { delete this; }
    TestDirect3D* const owner;
    UINT adapter;
    DWORD behaviour;
    HWND focus;
    // Keeps BeginScene and EndScene strictly paired. Present, Clear and the draw calls do not look
    // at it.
    bool inScene = false;
    // Number of the next vertex shader, before it is turned into a handle. Starting at 1 keeps
    // handles clear of 0 and 1.
    DWORD nextShader = 1;
    // Owned by the device: made in the constructor, deleted in the destructor, and never counted
    // separately.
    IDirect3DSurface8* backBuffer = nullptr;
};

class TestDirect3D final : public IDirect3D8 {
public:
    // A new object with one reference and no adapters.
    static TestDirect3D* Create();

    // The position in this list is the adapter number used in every call.
    std::vector<ScriptedAdapter> adapters;
    // Searched from the front, so a specific rule belongs before a general one.
    std::vector<CreateFailure> createFailures;
    std::vector<CreateCall> createCalls;
    // Scripts copied into each device at its creation.
    std::deque<HRESULT> cooperativeScript;
    std::deque<HRESULT> resetScript;
    // Holds no references. Devices add and remove themselves, so an entry left at the end of a
    // test means a device was not released.
    std::vector<TestDevice*> liveDevices;
    // Includes one reference for each live device as well as those held by callers.
    ULONG refCount() const { return refs; }

    HRESULT QueryInterface(REFIID riid, void** out) override;
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override;
    HRESULT RegisterSoftwareDevice(void*) override { return D3DERR_NOTAVAILABLE; }
    UINT GetAdapterCount() override { return (UINT)adapters.size(); }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* out) override;
    UINT GetAdapterModeCount(UINT adapter) override;
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT back, BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE rtype,
                              D3DFORMAT format) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE samples) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT target,
                                   D3DFORMAT depth) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* out) override;
    HMONITOR GetAdapterMonitor(UINT adapter) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behaviour, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice8** out) override;

private:
    TestDirect3D() = default;
    // Private for the same reason as the device's: only Release may delete the object.
    ~TestDirect3D() = default;
    bool hasType(UINT adapter, D3DDEVTYPE type) const;
    // Starts at one for the caller of Create, who must release it.
    ULONG refs = 1;
};

}  // namespace testd3d
