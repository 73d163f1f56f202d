// The null device's answers: one refusal for each call.
#include "tests/support/null_device.h"

#include <cassert>

namespace twtest {

HRESULT NullDevice::QueryInterface(REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirect3DDevice8) {
        AddRef();
        *out = this;
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG NullDevice::Release()
{
    assert(refs_ > 0 && "device released more often than referenced: a double or the code under test lost count");
    const ULONG left = --refs_;
    if (left == 0)
        LastReleased();
    return left;
}

UINT NullDevice::GetAvailableTextureMem()
{
    return 0;
}

HRESULT NullDevice::TestCooperativeLevel()
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::ResourceManagerDiscardBytes(DWORD)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::GetDirect3D(IDirect3D8**)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::GetDeviceCaps(D3DCAPS8*)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::GetDisplayMode(D3DDISPLAYMODE*)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS*)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::Reset(D3DPRESENT_PARAMETERS*)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::Present(const RECT*, const RECT*, HWND, const void*)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::GetBackBuffer(UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface8**)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::GetRasterStatus(D3DRASTER_STATUS*)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture8**)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture8**)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer8**)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer8**)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::CreateImageSurface(UINT, UINT, D3DFORMAT, IDirect3DSurface8**)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::CopyRects(IDirect3DSurface8*, const RECT*, UINT, IDirect3DSurface8*, const POINT*)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::UpdateTexture(IDirect3DBaseTexture8*, IDirect3DBaseTexture8*)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::GetRenderTarget(IDirect3DSurface8**)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::GetDepthStencilSurface(IDirect3DSurface8**)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::BeginScene()
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::EndScene()
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::MultiplyTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::SetViewport(const D3DVIEWPORT8*)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::GetViewport(D3DVIEWPORT8*)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::SetMaterial(const D3DMATERIAL8*)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::GetMaterial(D3DMATERIAL8*)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::SetLight(DWORD, const D3DLIGHT8*)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::GetLight(DWORD, D3DLIGHT8*)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::LightEnable(DWORD, BOOL)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::GetLightEnable(DWORD, BOOL*)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::SetRenderState(D3DRENDERSTATETYPE, DWORD)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::GetRenderState(D3DRENDERSTATETYPE, DWORD*)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::GetTexture(DWORD, IDirect3DBaseTexture8**)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::SetTexture(DWORD, IDirect3DBaseTexture8*)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::ValidateDevice(DWORD*)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE, UINT, UINT, UINT, UINT)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT, const void*, UINT)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::CreateVertexShader(const DWORD*, const DWORD*, DWORD*, DWORD)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::SetVertexShader(DWORD)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::GetVertexShader(DWORD*)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::DeleteVertexShader(DWORD)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::SetVertexShaderConstant(DWORD, const void*, DWORD)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::GetVertexShaderConstant(DWORD, void*, DWORD)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::SetStreamSource(UINT, IDirect3DVertexBuffer8*, UINT)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::GetStreamSource(UINT, IDirect3DVertexBuffer8**, UINT*)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::SetIndices(IDirect3DIndexBuffer8*, UINT)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::GetIndices(IDirect3DIndexBuffer8**, UINT*)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::SetPixelShader(DWORD)
{
    return D3DERR_INVALIDCALL;
}

HRESULT NullDevice::GetPixelShader(DWORD*)
{
    return D3DERR_INVALIDCALL;
}

} // namespace twtest
