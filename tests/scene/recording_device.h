// A device for the scene's tests: it keeps the state it is given (render and
// stage states, transforms, textures, lights, shader constants, streams), logs
// every call that changes or draws in order, and holds buffers, textures, cube
// textures and surfaces in process memory. Scripted failures stand in for a
// device that cannot begin a scene or make a shader.
#pragma once

#include "platform/d3d8/d3d8.h"
#include "tests/support/null_device.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace scenetest {

struct FailureScript {
    bool beginScene = false;
    bool createVertexShader = false;
    bool createTexture = false;
    bool createCubeTexture = false;
};

struct DrawRecord {
    std::string what; // "DrawPrimitiveUP" or "DrawIndexedPrimitive"
    D3DPRIMITIVETYPE type;
    UINT count; // primitives
    UINT vertices; // NumVertices of an indexed draw
    IDirect3DBaseTexture8* texture0;
    DWORD vertexShader;
    DWORD zEnable;
    std::vector<BYTE> userVertices; // the vertices of a DrawPrimitiveUP
    UINT userStride;
    D3DMATRIX view;
    DWORD stage0ColorOp;
    DWORD stage0TexCoordIndex;
    DWORD stage1ColorOp;
};

class RecordingDevice final : public twtest::NullDevice {
public:
    RecordingDevice();
    ~RecordingDevice();

    // The device's state, as Direct3D 8 defaults it.
    std::map<DWORD, DWORD> renderStates;
    std::array<std::array<DWORD, 32>, 8> stageStates{};
    std::map<DWORD, D3DMATRIX> transforms;
    std::array<IDirect3DBaseTexture8*, 8> textures{};
    std::map<DWORD, D3DLIGHT8> lights;
    std::map<DWORD, BOOL> lightEnabled;
    D3DMATERIAL8 material{};
    std::array<std::array<float, 4>, 96> constants{};
    DWORD vertexShader = 0;
    IDirect3DVertexBuffer8* stream0 = nullptr;
    UINT stride0 = 0;
    IDirect3DIndexBuffer8* indices = nullptr;

    FailureScript failures;
    std::vector<std::string> log;
    std::vector<DrawRecord> draws;
    std::vector<std::vector<DWORD>> shaderDeclarations;
    std::vector<std::vector<DWORD>> shaderFunctions;
    std::vector<DWORD> liveShaders;
    int liveResources = 0;

    // Drops the device's own references to textures and buffers, so that a
    // test can check that everything the scene made is gone.
    void Unbind();

    // The entries of the log that start with one of `keep`, in order.
    std::vector<std::string> Calls(const std::vector<std::string>& keep) const;

    HRESULT TestCooperativeLevel() override { return D3D_OK; }
    UINT GetAvailableTextureMem() override { return 64u << 20; }
    HRESULT ResourceManagerDiscardBytes(DWORD) override { return D3D_OK; }
    HRESULT GetDeviceCaps(D3DCAPS8* pCaps) override;
    HRESULT Present(const RECT*, const RECT*, HWND, const void*) override;
    HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                          IDirect3DTexture8** ppTexture) override;
    HRESULT CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DCubeTexture8** ppCubeTexture) override;
    HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                               IDirect3DVertexBuffer8** ppVertexBuffer) override;
    HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DIndexBuffer8** ppIndexBuffer) override;
    HRESULT CreateImageSurface(UINT Width, UINT Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
    HRESULT SetViewport(const D3DVIEWPORT8*) override { return D3D_OK; }
    HRESULT SetMaterial(const D3DMATERIAL8* pMaterial) override;
    HRESULT GetMaterial(D3DMATERIAL8* pMaterial) override;
    HRESULT SetLight(DWORD Index, const D3DLIGHT8* pLight) override;
    HRESULT GetLight(DWORD Index, D3DLIGHT8* pLight) override;
    HRESULT LightEnable(DWORD Index, BOOL Enable) override;
    HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
    HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture8** ppTexture) override;
    HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture8* pTexture) override;
    HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
    HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
    HRESULT ValidateDevice(DWORD* pNumPasses) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT MinIndex, UINT NumVertices, UINT StartIndex,
                                 UINT PrimitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData,
                            UINT VertexStreamZeroStride) override;
    HRESULT CreateVertexShader(const DWORD* pDeclaration, const DWORD* pFunction, DWORD* pHandle, DWORD Usage) override;
    HRESULT SetVertexShader(DWORD Handle) override;
    HRESULT GetVertexShader(DWORD* pHandle) override;
    HRESULT DeleteVertexShader(DWORD Handle) override;
    HRESULT SetVertexShaderConstant(DWORD Register, const void* pConstantData, DWORD ConstantCount) override;
    HRESULT GetVertexShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount) override;
    HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride) override;
    HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData, UINT* pStride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8* pIndexData, UINT BaseVertexIndex) override;
    HRESULT GetIndices(IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex) override;
    HRESULT SetPixelShader(DWORD) override { return D3D_OK; }
    HRESULT GetPixelShader(DWORD* pHandle) override
    {
        *pHandle = 0;
        return D3D_OK;
    }

private:
    DWORD nextShader = 0x100;
};

} // namespace scenetest
