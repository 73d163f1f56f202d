// Direct3DX effects: ID3DXEffect over the fixed-function effect language.
// Parsing is effect_parser; this interface sets parameters and applies passes.
#pragma once

#include "platform/d3dx8/d3dx8core.h"
#include "platform/d3dx8/d3dx8math.h"

// Begin flag: apply passes without recording and restoring device state.
#define D3DXFX_DONOTSAVESTATE (1 << 0)

enum D3DXPARAMETERTYPE {
    D3DXPT_DWORD = 0,
    D3DXPT_FLOAT = 1,
    D3DXPT_VECTOR = 2,
    D3DXPT_MATRIX = 3,
    D3DXPT_TEXTURE = 4,
    D3DXPT_FORCE_DWORD = 0x7fffffff
};

struct D3DXEFFECT_DESC {
    UINT Parameters;
    UINT Techniques;
};

struct D3DXPARAMETER_DESC {
    LPCSTR Name;
    D3DXPARAMETERTYPE Type;
};

struct D3DXTECHNIQUE_DESC {
    LPCSTR Name;
    UINT Passes;
};

struct ID3DXEffect;
typedef ID3DXEffect* LPD3DXEFFECT;

inline constexpr IID IID_ID3DXEffect = {0x8e1b5c72, 0x3f0d, 0x4a2e, {0xb6, 0x19, 0x54, 0x0a, 0xe3, 0x7c, 0x91, 0x2d}};

// Parameters are named as the effect text declares them (case-sensitive);
// an unknown name or a parameter of another type is D3DERR_INVALIDCALL.
struct ID3DXEffect : IUnknown {
    virtual HRESULT GetDevice(LPDIRECT3DDEVICE8* ppDevice) = 0;
    virtual HRESULT GetDesc(D3DXEFFECT_DESC* pDesc) = 0;
    virtual HRESULT GetParameterDesc(UINT Index, D3DXPARAMETER_DESC* pDesc) = 0;
    virtual HRESULT GetTechniqueDesc(UINT Index, D3DXTECHNIQUE_DESC* pDesc) = 0;
    virtual HRESULT SetDword(LPCSTR pName, DWORD dw) = 0;
    virtual HRESULT GetDword(LPCSTR pName, DWORD* pdw) = 0;
    virtual HRESULT SetFloat(LPCSTR pName, FLOAT f) = 0;
    virtual HRESULT GetFloat(LPCSTR pName, FLOAT* pf) = 0;
    virtual HRESULT SetVector(LPCSTR pName, const D3DXVECTOR4* pVector) = 0;
    virtual HRESULT GetVector(LPCSTR pName, D3DXVECTOR4* pVector) = 0;
    virtual HRESULT SetMatrix(LPCSTR pName, const D3DXMATRIX* pMatrix) = 0;
    virtual HRESULT GetMatrix(LPCSTR pName, D3DXMATRIX* pMatrix) = 0;
    // The effect holds one reference to the texture it is given.
    virtual HRESULT SetTexture(LPCSTR pName, LPDIRECT3DBASETEXTURE8 pTexture) = 0;
    virtual HRESULT GetTexture(LPCSTR pName, LPDIRECT3DBASETEXTURE8* ppTexture) = 0;
    // A null name selects the first technique.
    virtual HRESULT SetTechnique(LPCSTR pTechnique) = 0;
    virtual HRESULT GetTechnique(LPCSTR* ppTechnique) = 0;
    // Records the device states that the technique's passes change (unless
    // D3DXFX_DONOTSAVESTATE) and returns the pass count.
    virtual HRESULT Begin(UINT* pPasses, DWORD Flags) = 0;
    virtual HRESULT Pass(UINT Pass) = 0;
    // Restores exactly the recorded states.
    virtual HRESULT End() = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;

protected:
    ~ID3DXEffect() = default;
};

// The effect holds one reference to the device.
HRESULT D3DXCreateEffect(LPDIRECT3DDEVICE8 pDevice, LPCVOID pSrcData, UINT SrcDataSize, LPD3DXEFFECT* ppEffect,
                         LPD3DXBUFFER* ppCompilationErrors);
