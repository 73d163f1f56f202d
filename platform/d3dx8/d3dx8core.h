// Direct3DX core: the ID3DXBuffer blob that the other calls return, and the
// vertex shader assembler entry point (the assembler itself is vs_assembler.cpp).
#pragma once

#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8errors.h"

#define D3DX_DEFAULT ((UINT)-1)

struct ID3DXBuffer;
typedef ID3DXBuffer* LPD3DXBUFFER;

inline constexpr IID IID_ID3DXBuffer = {0x5c1e7a30, 0x7d2b, 0x4e61, {0x9a, 0x0c, 0x3b, 0x44, 0x81, 0x6e, 0x2d, 0x17}};

struct ID3DXBuffer : IUnknown {
    virtual LPVOID GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;

protected:
    ~ID3DXBuffer() = default;
};

HRESULT D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer);

// Assembler flags. Validation beyond the grammar is left to CreateVertexShader,
// so SKIPVALIDATION changes nothing.
#define D3DXASM_DEBUG 0x0001
#define D3DXASM_SKIPVALIDATION 0x0004

// ppConstants receives the def'd constants as declaration tokens, ppCompilationErrors
// the messages as text; either may be null.
HRESULT D3DXAssembleShader(LPCVOID pSrcData, UINT SrcDataLen, DWORD Flags, LPD3DXBUFFER* ppConstants,
                           LPD3DXBUFFER* ppCompiledShader, LPD3DXBUFFER* ppCompilationErrors);
