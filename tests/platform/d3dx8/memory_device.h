// A Direct3D 8 device held in memory for the d3dx8 tests: it keeps the states
// an effect sets, makes lockable textures and cube textures, and records the
// draws, so the loaders' results can be read back without a GL context; it
// renders nothing, and every call the tests do not need answers
// D3DERR_INVALIDCALL.
#pragma once

#include <map>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "tests/support/null_device.h"

namespace d3dx8test {

struct StateCall {
    enum Kind { Render, Stage, Texture, Transform, Shader } kind;
    DWORD stage, state, value;
};

struct DrawCall {
    UINT vertices, primitives;
    D3DFORMAT indexFormat;
    UINT stride;
    DWORD shader;
};

class MemoryDevice final : public twtest::NullDevice {
public:
    MemoryDevice();

    // Texture caps the loaders read (D3DPTEXTURECAPS_POW2 to demand powers of two).
    DWORD textureCaps = 0;
    std::vector<StateCall> calls; // every Set* call in order
    std::vector<DrawCall> draws;
    ULONG refs() const { return refCount(); } // lives on the test's stack

    HRESULT TestCooperativeLevel() override { return S_OK; }
    UINT GetAvailableTextureMem() override { return 64u << 20; }
    HRESULT ResourceManagerDiscardBytes(DWORD) override { return S_OK; }
    HRESULT GetDeviceCaps(D3DCAPS8* pCaps) override;
    HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                          IDirect3DTexture8** ppTexture) override;
    HRESULT CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DCubeTexture8** ppCubeTexture) override;
    HRESULT BeginScene() override { return S_OK; }
    HRESULT EndScene() override { return S_OK; }
    HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return S_OK; }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
    HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture8** ppTexture) override;
    HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture8* pTexture) override;
    HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
    HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertexIndices,
                                   UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                   const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;
    HRESULT SetVertexShader(DWORD Handle) override;
    HRESULT GetVertexShader(DWORD* pHandle) override;

    ~MemoryDevice();

private:
    DWORD renderStates_[256] = {};
    DWORD stageStates_[8][32] = {};
    IDirect3DBaseTexture8* textures_[8] = {};
    std::map<DWORD, D3DMATRIX> transforms_;
    DWORD shader_ = 0;
};

} // namespace d3dx8test
