// The HAL device's Direct3D 8 front: the interface's methods with their
// argument checks, reference counts and lost-device rules, the state the
// application sets (DeviceState) and the resources it made. The OpenGL side,
// with its objects, state cache and program cache, is the GlBackend it owns.
// Lifetime and presentation are in device.cpp, state setters in
// device_state.cpp, resources in device_resources.cpp, draws in
// device_draw.cpp and vertex shaders in shaders.cpp.
#pragma once

#include <memory>
#include <vector>

#include "platform/d3d8/buffers.h"
#include "platform/d3d8/device_state.h"
#include "platform/d3d8/direct3d.h"
#include "platform/d3d8/gl_backend.h"
#include "platform/d3d8/textures.h"

struct SDL_Window;

namespace d3d8 {

class Device final : public win32::ComObject<IDirect3DDevice8> {
public:
    static HRESULT create(Direct3D* d3d, UINT adapter, SDL_Window* window, HWND focus, DWORD behaviour,
                          D3DPRESENT_PARAMETERS* params, Device** out);

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** out) override;
    // Lifetime and presentation (device.cpp)
    HRESULT TestCooperativeLevel() override;
    UINT GetAvailableTextureMem() override;
    HRESULT ResourceManagerDiscardBytes(DWORD bytes) override;
    HRESULT GetDirect3D(IDirect3D8** out) override;
    HRESULT GetDeviceCaps(D3DCAPS8* out) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE* out) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* out) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Present(const RECT* src, const RECT* dst, HWND override, const void* dirty) override;
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** out) override;
    HRESULT GetRasterStatus(D3DRASTER_STATUS* out) override;
    // Resources (device_resources.cpp)
    HRESULT CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** out) override;
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture8** out) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** out) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** out) override;
    HRESULT CreateImageSurface(UINT w, UINT h, D3DFORMAT format, IDirect3DSurface8** out) override;
    HRESULT CopyRects(IDirect3DSurface8* src, const RECT* rects, UINT count, IDirect3DSurface8* dst,
                      const POINT* points) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture8* src, IDirect3DBaseTexture8* dst) override;
    HRESULT GetRenderTarget(IDirect3DSurface8** out) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** out) override;
    // Frame (device.cpp)
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    // State (device_state.cpp)
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* m) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* m) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* m) override;
    HRESULT SetViewport(const D3DVIEWPORT8* vp) override;
    HRESULT GetViewport(D3DVIEWPORT8* vp) override;
    HRESULT SetMaterial(const D3DMATERIAL8* m) override;
    HRESULT GetMaterial(D3DMATERIAL8* m) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE type, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE type, DWORD* value) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** out) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT ValidateDevice(DWORD* passes) override;
    // Drawing (device_draw.cpp)
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                 UINT count) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT count,
                                   const void* indices, D3DFORMAT indexFormat, const void* data, UINT stride) override;
    // Shaders (shaders.cpp)
    HRESULT CreateVertexShader(const DWORD* decl, const DWORD* function, DWORD* handle, DWORD usage) override;
    HRESULT SetVertexShader(DWORD handle) override;
    HRESULT GetVertexShader(DWORD* handle) override;
    HRESULT DeleteVertexShader(DWORD handle) override;
    HRESULT SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) override;
    HRESULT GetVertexShaderConstant(DWORD reg, void* data, DWORD count) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* vb, UINT stride) override;
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer8** vb, UINT* stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8* ib, UINT baseVertex) override;
    HRESULT GetIndices(IDirect3DIndexBuffer8** ib, UINT* baseVertex) override;
    HRESULT SetPixelShader(DWORD handle) override;
    HRESULT GetPixelShader(DWORD* handle) override;

    // For resources
    void resourceGone(const void* buffer, unsigned glName, D3DPOOL pool);
    void textureGone(BaseTextureImpl* texture);
    void makeCurrent();

    // Counts a test can read: programs linked since creation.
    unsigned programsLinked() const { return gl.programsLinked(); }
    // The adapter's, copied at creation; a bench may turn one off to compare.
    DriverQuirks& driverQuirks() { return gl.quirks; }

private:
    Device() = default;
    ~Device() override;
    void lastReleased() override;

    HRESULT applyPresentParameters(const D3DPRESENT_PARAMETERS& p, bool creating);
    bool createContext();
    void deleteContext();
    bool createBackBuffer();
    template <class T, class I>
    HRESULT createTextureObject(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, I** out);
    bool lossCondition();
    ResourceLists resources() { return {vertexBuffers, indexBuffers, textureList}; }
    // Checks that hold for every draw, then the backend's draw; a lost device
    // accepts and drops its drawing until Reset.
    HRESULT draw(D3DPRIMITIVETYPE type, UINT primitives, bool indexed, UINT startVertex, UINT minIndex,
                 UINT numVertices, unsigned indexType, size_t indexOffset, int baseVertex);

    Direct3D* d3d = nullptr;
    UINT adapter = 0;
    SDL_Window* window = nullptr;
    HWND focusWindow = nullptr;
    DWORD behaviour = 0;
    D3DPRESENT_PARAMETERS present{};
    D3DDISPLAYMODE windowedDesktop{}; // the desktop mode a windowed device was made for
    bool windowModeChanged = false;
    int swapIntervalPending = 0;
    // The driver refused the interval asked for: presentation does not sync, and the caps say so.
    bool swapIntervalRefused = false;
    bool lost = false;
    bool contextLost = false;
    bool hadFocus = false;
    bool inScene = false;
    UINT bbWidth = 0, bbHeight = 0;
    bool hasDepth = false;
    std::unique_ptr<Surface> backBuffer, depthSurface;

    DeviceState state;
    std::vector<VertexBuffer*> vertexBuffers;
    std::vector<IndexBuffer*> indexBuffers;
    std::vector<BaseTextureImpl*> textureList;
    UINT defaultPoolCount = 0;

    GlBackend gl;
};

} // namespace d3d8
