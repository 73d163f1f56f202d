// A scripted Direct3D 8 object for tests: adapters with their identifiers,
// desktop modes, monitors, display modes, device types with caps and formats,
// depth formats, and scripted failures of device creation, the cooperative
// level and Reset. It answers only what the display code asks; drawing calls
// on its devices fail with D3DERR_INVALIDCALL.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "tests/support/null_device.h"

namespace twtest {

struct ScriptedDeviceType {
    bool present = false;
    D3DCAPS8 caps = {};
    // Formats for which CheckDeviceType passes (full screen: display = back buffer).
    std::vector<D3DFORMAT> formats;
    // Back-buffer formats a windowed device takes on the desktop; `formats` when empty.
    std::vector<D3DFORMAT> windowedFormats;
};

struct ScriptedAdapter {
    D3DADAPTER_IDENTIFIER8 identifier = {};
    D3DDISPLAYMODE desktopMode = {1024, 768, 60, D3DFMT_X8R8G8B8};
    HMONITOR monitor = nullptr;
    std::vector<D3DDISPLAYMODE> modes;
    ScriptedDeviceType hal, sw, ref;
    // CheckDeviceFormat passes for these depth formats; CheckDepthStencilMatch
    // passes for those not also in depthMismatch.
    std::vector<D3DFORMAT> depthFormats = {D3DFMT_D16, D3DFMT_D24X8};
    std::vector<D3DFORMAT> depthMismatch;

    ScriptedDeviceType& type(D3DDEVTYPE t) { return t == D3DDEVTYPE_HAL ? hal : (t == D3DDEVTYPE_SW ? sw : ref); }
};

struct CreateCall {
    UINT adapter;
    D3DDEVTYPE type;
    HWND focus;
    DWORD behaviour;
    D3DPRESENT_PARAMETERS params;
    HRESULT result;
};

class TestDevice;

class TestDirect3D final : public win32::ComObject<IDirect3D8> {
public:
    TestDirect3D() = default;

    std::vector<ScriptedAdapter> adapters;
    // Decides each CreateDevice; S_OK when unset.
    std::function<HRESULT(const CreateCall&)> createResult;
    std::vector<CreateCall> createCalls;
    std::vector<TestDevice*> devices; // every device created, alive or released; freed with this object
    int checkDeviceFormatCalls = 0;
    int depthStencilMatchCalls = 0;
    // What GetAdapterDisplayMode answers after the desktop changed (when set).
    std::function<void(UINT adapter, D3DDISPLAYMODE*)> displayModeOverride;

    int liveDevices() const;

    HRESULT QueryInterface(REFIID riid, void** out) override;
    HRESULT RegisterSoftwareDevice(void*) override { return D3DERR_INVALIDCALL; }
    UINT GetAdapterCount() override { return static_cast<UINT>(adapters.size()); }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* out) override;
    UINT GetAdapterModeCount(UINT adapter) override;
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT backBuffer,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT format) override;
    HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE) override
    {
        return D3DERR_NOTAVAILABLE;
    }
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT renderTarget,
                                   D3DFORMAT depth) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
    HMONITOR GetAdapterMonitor(UINT adapter) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behaviour, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice8** out) override;

private:
    ~TestDirect3D() override;
    const ScriptedAdapter* find(UINT adapter) const { return adapter < adapters.size() ? &adapters[adapter] : nullptr; }
};

// A device that keeps its creation values and answers the lifetime calls
// from its script.
class TestDevice final : public twtest::NullDevice {
public:
    TestDevice(TestDirect3D* owner, const CreateCall& call);

    CreateCall creation;
    D3DPRESENT_PARAMETERS current; // the present parameters of the last successful Reset or creation
    HRESULT cooperativeLevel = S_OK;
    HRESULT resetResult = S_OK;
    int resetCalls = 0;
    int presentCalls = 0;
    bool released = false;
    // The back buffer's size when the present parameters leave it to the window.
    UINT windowWidth = 640, windowHeight = 480;

    HRESULT TestCooperativeLevel() override { return cooperativeLevel; }
    HRESULT GetDirect3D(IDirect3D8** out) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* out) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override
    {
        ++presentCalls;
        return S_OK;
    }
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** out) override;
    // Its adapter's caps for its device type, as Direct3D answers.
    HRESULT GetDeviceCaps(D3DCAPS8* out) override;

private:
    friend class TestDirect3D;
    ~TestDevice() = default;
    void lastReleased() override;
    TestDirect3D* owner;
};

// Caps of a hardware device with transform and lighting, a pure device,
// windowed rendering and vertex shaders 1.1; of a software device without.
D3DCAPS8 HardwareCaps();
D3DCAPS8 SoftwareCaps();

// Modes from {width, height, format} triples, refresh 60.
std::vector<D3DDISPLAYMODE> Modes(std::initializer_list<std::initializer_list<UINT>> modes);

// An adapter with a hardware device over the given formats.
ScriptedAdapter HardwareAdapter(HMONITOR monitor, std::vector<D3DDISPLAYMODE> modes, BYTE guidTag);

} // namespace twtest
