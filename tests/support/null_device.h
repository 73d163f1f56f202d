// A device that can do nothing: the base of the tests' device doubles. Every
// method answers D3DERR_INVALIDCALL (GetAvailableTextureMem answers 0), and
// the COM reference count is kept here; a double overrides only what it does
// and what happens when its last reference goes (LastReleased).
#pragma once

#include "platform/d3d8/d3d8.h"

namespace twtest {

class NullDevice : public IDirect3DDevice8 {
public:
    ULONG refCount() const { return refs_; }

    // Answers IUnknown and IDirect3DDevice8 with this object.
    HRESULT QueryInterface(REFIID riid, void** out) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;

    HRESULT TestCooperativeLevel() override;
    UINT GetAvailableTextureMem() override;
    HRESULT ResourceManagerDiscardBytes(DWORD) override;
    HRESULT GetDirect3D(IDirect3D8**) override;
    HRESULT GetDeviceCaps(D3DCAPS8*) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE*) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS*) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS*) override;
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override;
    HRESULT GetBackBuffer(UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface8**) override;
    HRESULT GetRasterStatus(D3DRASTER_STATUS*) override;
    HRESULT CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture8**) override;
    HRESULT CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture8**) override;
    HRESULT CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer8**) override;
    HRESULT CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer8**) override;
    HRESULT CreateImageSurface(UINT, UINT, D3DFORMAT, IDirect3DSurface8**) override;
    HRESULT CopyRects(IDirect3DSurface8*, const RECT*, UINT, IDirect3DSurface8*, const POINT*) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture8*, IDirect3DBaseTexture8*) override;
    HRESULT GetRenderTarget(IDirect3DSurface8**) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface8**) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override;
    HRESULT SetViewport(const D3DVIEWPORT8*) override;
    HRESULT GetViewport(D3DVIEWPORT8*) override;
    HRESULT SetMaterial(const D3DMATERIAL8*) override;
    HRESULT GetMaterial(D3DMATERIAL8*) override;
    HRESULT SetLight(DWORD, const D3DLIGHT8*) override;
    HRESULT GetLight(DWORD, D3DLIGHT8*) override;
    HRESULT LightEnable(DWORD, BOOL) override;
    HRESULT GetLightEnable(DWORD, BOOL*) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE, DWORD*) override;
    HRESULT GetTexture(DWORD, IDirect3DBaseTexture8**) override;
    HRESULT SetTexture(DWORD, IDirect3DBaseTexture8*) override;
    HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) override;
    HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override;
    HRESULT ValidateDevice(DWORD*) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, UINT, UINT, UINT, UINT) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT, const void*,
                                   UINT) override;
    HRESULT CreateVertexShader(const DWORD*, const DWORD*, DWORD*, DWORD) override;
    HRESULT SetVertexShader(DWORD) override;
    HRESULT GetVertexShader(DWORD*) override;
    HRESULT DeleteVertexShader(DWORD) override;
    HRESULT SetVertexShaderConstant(DWORD, const void*, DWORD) override;
    HRESULT GetVertexShaderConstant(DWORD, void*, DWORD) override;
    HRESULT SetStreamSource(UINT, IDirect3DVertexBuffer8*, UINT) override;
    HRESULT GetStreamSource(UINT, IDirect3DVertexBuffer8**, UINT*) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8*, UINT) override;
    HRESULT GetIndices(IDirect3DIndexBuffer8**, UINT*) override;
    HRESULT SetPixelShader(DWORD) override;
    HRESULT GetPixelShader(DWORD*) override;

protected:
    NullDevice() = default;
    NullDevice(const NullDevice&) = delete;
    NullDevice& operator=(const NullDevice&) = delete;
    virtual ~NullDevice() = default;

    // Called once the count reaches zero; a device on the test's stack keeps
    // living, a heap one may delete itself here (and must touch nothing after).
    virtual void LastReleased() {}

private:
    ULONG refs_ = 1;
};

} // namespace twtest
