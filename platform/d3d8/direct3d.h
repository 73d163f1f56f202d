// The Direct3D object: adapters from SDL displays, their modes, caps and
// format checks, and device creation. What the GL probe found (renderer,
// depth formats, limits) is kept here for every device of the object.
#pragma once

#include <string>

#include "platform/d3d8/d3d8.h"
#include "platform/win32/com_object.h"

namespace d3d8 {

// Driver workarounds, each detected once in the probe.
struct DriverQuirks {
    // Mesa's software rasterisers bin a whole draw before rasterising any of
    // it: long draws go in pieces, each flushed, so the two overlap.
    bool splitLongDraws = false;
};

struct GlFacts {
    std::string vendor, renderer, version;
    int major = 0, minor = 0;
    bool depthFormat[4] = {}; // D16, D24X8, D24S8, D32 as renderbuffers
    int maxTextureSize = 0;
    int maxCubeSize = 0;
    bool swapControl = false; // the driver can sync presentation to the vertical blank
    DriverQuirks quirks;
};

class Direct3D final : public win32::ComObject<IDirect3D8> {
public:
    // Null when SDL video or a GL 3.3 core context is not available.
    static Direct3D* create();

    HRESULT QueryInterface(REFIID riid, void** out) override;
    HRESULT RegisterSoftwareDevice(void* init) override;
    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* out) override;
    UINT GetAdapterModeCount(UINT adapter) override;
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT backBuffer,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE rtype, D3DFORMAT format) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE samples) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT renderTarget,
                                   D3DFORMAT depth) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* out) override;
    HMONITOR GetAdapterMonitor(UINT adapter) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behaviour, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice8** out) override;

    const GlFacts& facts() const { return gl; }
    bool depthSupported(D3DFORMAT format) const;
    // The adapter's mode list: SDL's modes with a Direct3D format, in SDL's order.
    UINT modeCount(UINT adapter) const;
    bool mode(UINT adapter, UINT index, D3DDISPLAYMODE* out) const;
    bool desktopMode(UINT adapter, D3DDISPLAYMODE* out) const;
    // The probe's context (an SDL_GLContext, not current), handed over once:
    // null after the first call. The taker owns it.
    void* takeProbeContext();

private:
    Direct3D() = default;
    void lastReleased() override;
    GlFacts gl;
    void* probeContext = nullptr;
};

// Display and back-buffer formats that a device of this backend renders.
bool IsDisplayFormat(D3DFORMAT format);
bool IsBackBufferFormat(D3DFORMAT format);
void FillCaps(const GlFacts& gl, UINT adapter, D3DCAPS8* caps);

} // namespace d3d8
