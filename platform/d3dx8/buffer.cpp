// ID3DXBuffer: a block of bytes owned by a reference-counted object, and the
// assembler entry point that hands its results out in such blocks.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/d3dx8/com_object.h"
#include "platform/d3dx8/d3dx8core.h"
#include "platform/d3dx8/vs_assembler.h"

namespace d3dx8 {
namespace {

// Keeps a fixed-size byte block inside a COM object, so that results of any length can be passed
// out and released by the caller. D3DXCreateBuffer makes an empty block, CreateBufferWith makes
// one and copies data in, and D3DXAssembleShader uses the latter for tokens, constants and error
// text. The bytes are never resized, so a pointer to them holds as long as the object lives.
class Buffer final : public win32::ComObject<ID3DXBuffer> {
public:
    explicit Buffer(DWORD size) : bytes_(size) {}
    HRESULT QueryInterface(REFIID riid, void** out) override
    {
        return queryChain(riid, out, {&IID_IUnknown, &IID_ID3DXBuffer});
    }
    LPVOID GetBufferPointer() override { return bytes_.empty() ? nullptr : bytes_.data(); }
    DWORD GetBufferSize() override { return DWORD(bytes_.size()); }

private:
    std::vector<unsigned char> bytes_;
};

} // namespace

HRESULT CreateBufferWith(const void* data, size_t size, LPD3DXBUFFER* out)
{
    HRESULT hr = D3DXCreateBuffer(DWORD(size), out);
    // An empty buffer has a null pointer, so the copy is skipped for size 0.
    if (SUCCEEDED(hr) && size)
        std::memcpy((*out)->GetBufferPointer(), data, size);
    return hr;
}

} // namespace d3dx8

HRESULT D3DXCreateBuffer(DWORD NumBytes, LPD3DXBUFFER* ppBuffer)
{
    if (!ppBuffer)
        return D3DERR_INVALIDCALL;
    *ppBuffer = new (std::nothrow) d3dx8::Buffer(NumBytes);
    return *ppBuffer ? S_OK : E_OUTOFMEMORY;
}

HRESULT D3DXAssembleShader(LPCVOID pSrcData, UINT SrcDataLen, DWORD, LPD3DXBUFFER* ppConstants,
                           LPD3DXBUFFER* ppCompiledShader, LPD3DXBUFFER* ppCompilationErrors)
{
    // Outputs are cleared before any check, so an early return leaves null and not a stale
    // pointer.
    if (ppConstants)
        *ppConstants = nullptr;
    if (ppCompiledShader)
        *ppCompiledShader = nullptr;
    if (ppCompilationErrors)
        *ppCompilationErrors = nullptr;
    if (!pSrcData)
        return D3DERR_INVALIDCALL;
    d3dx8::AssembledShader shader;
    std::string errors;
    HRESULT hr = d3dx8::AssembleVertexShader(static_cast<const char*>(pSrcData), SrcDataLen, shader, errors);
    if (FAILED(hr)) {
        // The extra byte carries the terminating zero, so the buffer can be read as a C string.
        // The assembler's own error code is returned whether or not this buffer could be made.
        if (ppCompilationErrors)
            d3dx8::CreateBufferWith(errors.c_str(), errors.size() + 1, ppCompilationErrors);
        return hr;
    }
    if (ppCompiledShader &&
        FAILED(hr = d3dx8::CreateBufferWith(shader.tokens.data(), shader.tokens.size() * 4, ppCompiledShader)))
        return hr;
    if (ppConstants &&
        FAILED(hr = d3dx8::CreateBufferWith(shader.constants.data(), shader.constants.size() * 4, ppConstants))) {
        d3dx8::SafeRelease(*ppCompiledShader);
        return hr;
    }
    return S_OK;
}
