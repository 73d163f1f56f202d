// The recording device and its memory buffers; its textures and surfaces are
// the shared memory ones.
#include "tests/scene/recording_device.h"

#include <cstring>
#include <string>

#include "platform/win32/com_object.h"
#include "tests/support/memory_textures.h"

namespace scenetest {
namespace {

// The part vertex and index buffers have in common. Construction and destruction move the device's
// liveResources up and down, which lets a test find a leak by comparing counts.
template <class Interface> class Resource : public win32::ComObject<Interface> {
public:
    Resource(RecordingDevice* device, D3DRESOURCETYPE type) : owner(device), resourceType(type)
    {
        ++owner->liveResources;
    }
    ~Resource() override { --owner->liveResources; }

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // Follows the COM rule that a returned interface carries a reference, which the caller
    // releases.
    HRESULT GetDevice(IDirect3DDevice8** ppDevice) override
    {
        owner->AddRef();
        *ppDevice = owner;
        return D3D_OK;
    }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return resourceType; }

protected:
    // Not a counted reference, so the device must outlive its resources: the destructor writes to
    // the device's counter.
    RecordingDevice* owner;

private:
    D3DRESOURCETYPE resourceType;
};

// A buffer backed by ordinary memory, with Desc being the vertex or index description that matches
// the interface. The memory is sized once from the description and starts zeroed.
template <class Interface, class Desc> class MemoryBuffer final : public Resource<Interface> {
public:
    MemoryBuffer(RecordingDevice* device, D3DRESOURCETYPE type, const Desc& d)
        : Resource<Interface>(device, type), desc(d), memory(d.Size)
    {
    }
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD) override
    {
        // Testing the offset first keeps the subtraction from wrapping. In a buffer of 100 bytes,
        // offset 80 with size 30 is refused because 30 exceeds the 20 left. Size 0 passes, and the
        // pointer then reaches to the end of the buffer.
        if (!data || offset > memory.size() || size > memory.size() - offset)
            return D3DERR_INVALIDCALL;
        *data = memory.data() + offset;
        return D3D_OK;
    }
    // Nothing to do, since Lock gives out the memory itself and writes take effect at once.
    HRESULT Unlock() override { return D3D_OK; }
    HRESULT GetDesc(Desc* out) override
    {
        *out = desc;
        return D3D_OK;
    }

private:
    Desc desc;
    std::vector<BYTE> memory;
};

// Lower-case digits with no prefix or padding, so zero becomes "0". Expected log entries in the
// tests have to be written the same way.
std::string Hex(DWORD v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(v));
    return text;
}

} // namespace

RecordingDevice::RecordingDevice()
{
    // Direct3D 8's defaults for the states the scene relies on.
    renderStates[D3DRS_ZENABLE] = D3DZB_TRUE;
    renderStates[D3DRS_CULLMODE] = D3DCULL_CCW;
    renderStates[D3DRS_LIGHTING] = TRUE;
    renderStates[D3DRS_SPECULARENABLE] = FALSE;
    renderStates[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    for (DWORD stage = 0; stage < 8; ++stage) {
        auto& s = stageStates[stage];
        // Only stage 0 is active at the start. Tests can therefore tell a state the scene set from
        // one it left alone, as with the coordinate index, which begins equal to the stage number.
        s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        s[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        s[D3DTSS_TEXCOORDINDEX] = stage;
        s[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        s[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        s[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    }
    // The transforms begin as identity, so reading one back before it is set gives a usable
    // matrix.
    D3DMATRIX identity{};
    for (int i = 0; i < 4; ++i)
        identity.m[i][i] = 1;
    for (DWORD t : {DWORD(D3DTS_WORLD), DWORD(D3DTS_VIEW), DWORD(D3DTS_PROJECTION), DWORD(D3DTS_TEXTURE0)})
        transforms[t] = identity;
}

// Gives back the references held by the bindings. This happens in the destructor's body, while the
// members are still alive, because a buffer released here counts itself out of liveResources.
RecordingDevice::~RecordingDevice()
{
    for (IDirect3DBaseTexture8*& t : textures)
        if (t) {
            t->Release();
            t = nullptr;
        }
    if (stream0)
        stream0->Release();
    if (indices)
        indices->Release();
}

// Uses the ordinary setters with null, so each bound object loses the device's reference. The
// calls are logged like any others. Run it before checking liveResources, or objects that are
// still bound count as alive.
void RecordingDevice::Unbind()
{
    for (DWORD stage = 0; stage < 8; ++stage)
        SetTexture(stage, nullptr);
    SetStreamSource(0, nullptr, 0);
    SetIndices(nullptr, 0);
}

// Returns the log entries that start with one of the given words, in the order they were made.
// Matching is by prefix, so "Clear" finds "Clear 0 flags=2", but "SetTexture" also finds
// "SetTextureStageState".
std::vector<std::string> RecordingDevice::Calls(const std::vector<std::string>& keep) const
{
    std::vector<std::string> result;
    for (const std::string& entry : log)
        for (const std::string& prefix : keep)
            if (entry.rfind(prefix, 0) == 0) {
                result.push_back(entry);
                // Stops at the first match, so an entry that fits two prefixes is listed once.
                break;
            }
    return result;
}

// Everything not named here is reported as zero. The caps offer vertex shader 1.1, 96 constants
// and textures up to 4096 on a side.
HRESULT RecordingDevice::GetDeviceCaps(D3DCAPS8* pCaps)
{
    std::memset(pCaps, 0, sizeof *pCaps);
    pCaps->VertexShaderVersion = 0xFFFE0101;
    pCaps->MaxVertexShaderConst = 96;
    pCaps->MaxTextureWidth = pCaps->MaxTextureHeight = 4096;
    return D3D_OK;
}

HRESULT RecordingDevice::Present(const RECT*, const RECT*, HWND, const void*)
{
    log.push_back("Present");
    return D3D_OK;
}

// A requested failure returns before anything is made. Otherwise the texture gets the address of
// liveResources, the same counter the buffers use.
HRESULT RecordingDevice::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                       D3DPOOL Pool, IDirect3DTexture8** ppTexture)
{
    if (failures.createTexture)
        return D3DERR_INVALIDCALL;
    return twtest::CreateMemoryTexture({this, &liveResources}, Width, Height, Levels, Usage, Format, Pool, ppTexture);
}

HRESULT RecordingDevice::CreateCubeTexture(UINT EdgeLength, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                           IDirect3DCubeTexture8** ppCubeTexture)
{
    if (failures.createCubeTexture)
        return D3DERR_INVALIDCALL;
    const HRESULT hr =
        twtest::CreateMemoryCubeTexture({this, &liveResources}, EdgeLength, Levels, Usage, Format, Pool, ppCubeTexture);
    // Logged only on success, with the level count as it was asked for and not as it turned out.
    if (SUCCEEDED(hr))
        log.push_back("CreateCubeTexture " + std::to_string(EdgeLength) + " " + std::to_string(Levels));
    return hr;
}

// An empty buffer is refused. On success the caller owns the new object; the device keeps no
// reference until the buffer is bound.
HRESULT RecordingDevice::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                            IDirect3DVertexBuffer8** ppVertexBuffer)
{
    if (!ppVertexBuffer || Length == 0)
        return D3DERR_INVALIDCALL;
    D3DVERTEXBUFFER_DESC d{};
    d.Format = D3DFMT_VERTEXDATA;
    d.Type = D3DRTYPE_VERTEXBUFFER;
    d.Usage = Usage;
    d.Pool = Pool;
    d.Size = Length;
    d.FVF = FVF;
    *ppVertexBuffer = new MemoryBuffer<IDirect3DVertexBuffer8, D3DVERTEXBUFFER_DESC>(this, D3DRTYPE_VERTEXBUFFER, d);
    return D3D_OK;
}

// Length is in bytes, so a buffer of 16-bit indices needs two for each index.
HRESULT RecordingDevice::CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                           IDirect3DIndexBuffer8** ppIndexBuffer)
{
    if (!ppIndexBuffer || Length == 0)
        return D3DERR_INVALIDCALL;
    D3DINDEXBUFFER_DESC d{};
    d.Format = Format;
    d.Type = D3DRTYPE_INDEXBUFFER;
    d.Usage = Usage;
    d.Pool = Pool;
    d.Size = Length;
    *ppIndexBuffer = new MemoryBuffer<IDirect3DIndexBuffer8, D3DINDEXBUFFER_DESC>(this, D3DRTYPE_INDEXBUFFER, d);
    return D3D_OK;
}

// Image surfaces have no pool argument; they are placed in system memory.
HRESULT RecordingDevice::CreateImageSurface(UINT Width, UINT Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface)
{
    return twtest::CreateMemorySurface({this, &liveResources}, Width, Height, Format, D3DPOOL_SYSTEMMEM, ppSurface);
}

// The call is logged before the failure is applied, so a failed BeginScene still appears in the
// log.
HRESULT RecordingDevice::BeginScene()
{
    log.push_back("BeginScene");
    return failures.beginScene ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT RecordingDevice::EndScene()
{
    log.push_back("EndScene");
    return D3D_OK;
}

// Writes every argument but the rectangles into one entry, such as "Clear 0 flags=2 color=0
// z=1.000000 stencil=0". Flags and colour are hexadecimal, the rest decimal.
HRESULT RecordingDevice::Clear(DWORD Count, const D3DRECT*, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil)
{
    log.push_back("Clear " + std::to_string(Count) + " flags=" + Hex(Flags) + " color=" + Hex(Color) +
                  " z=" + std::to_string(Z) + " stencil=" + std::to_string(Stencil));
    return D3D_OK;
}

// A null matrix changes nothing and is not logged. The log names just the state; the values are
// read from transforms.
HRESULT RecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix)
{
    if (!pMatrix)
        return D3DERR_INVALIDCALL;
    transforms[State] = *pMatrix;
    log.push_back("SetTransform " + std::to_string(State));
    return D3D_OK;
}

HRESULT RecordingDevice::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix)
{
    if (!pMatrix)
        return D3DERR_INVALIDCALL;
    *pMatrix = transforms[State];
    return D3D_OK;
}

// The pointer is read without a check, so callers must pass a material.
HRESULT RecordingDevice::SetMaterial(const D3DMATERIAL8* pMaterial)
{
    material = *pMaterial;
    log.push_back("SetMaterial");
    return D3D_OK;
}

HRESULT RecordingDevice::GetMaterial(D3DMATERIAL8* pMaterial)
{
    *pMaterial = material;
    return D3D_OK;
}

HRESULT RecordingDevice::SetLight(DWORD Index, const D3DLIGHT8* pLight)
{
    lights[Index] = *pLight;
    log.push_back("SetLight " + std::to_string(Index));
    return D3D_OK;
}

// A light that was never set is an error, so no made-up values are returned for it.
HRESULT RecordingDevice::GetLight(DWORD Index, D3DLIGHT8* pLight)
{
    auto found = lights.find(Index);
    if (found == lights.end())
        return D3DERR_INVALIDCALL;
    *pLight = found->second;
    return D3D_OK;
}

// Kept apart from the light's own values: enabling a light does not create an entry in lights, and
// GetLight still refuses it.
HRESULT RecordingDevice::LightEnable(DWORD Index, BOOL Enable)
{
    lightEnabled[Index] = Enable;
    log.push_back("LightEnable " + std::to_string(Index) + " " + std::to_string(Enable));
    return D3D_OK;
}

HRESULT RecordingDevice::GetLightEnable(DWORD Index, BOOL* pEnable)
{
    *pEnable = lightEnabled[Index];
    return D3D_OK;
}

// Every call is stored and logged, including one that repeats the current value, so redundant
// changes can be seen.
HRESULT RecordingDevice::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value)
{
    renderStates[State] = Value;
    log.push_back("SetRenderState " + std::to_string(State) + " " + std::to_string(Value));
    return D3D_OK;
}

HRESULT RecordingDevice::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue)
{
    *pValue = renderStates[State];
    return D3D_OK;
}

// A bound texture is returned with an added reference that the caller must release. An empty stage
// gives null and still succeeds.
HRESULT RecordingDevice::GetTexture(DWORD Stage, IDirect3DBaseTexture8** ppTexture)
{
    if (Stage >= 8 || !ppTexture)
        return D3DERR_INVALIDCALL;
    *ppTexture = textures[Stage];
    if (*ppTexture)
        (*ppTexture)->AddRef();
    return D3D_OK;
}

HRESULT RecordingDevice::SetTexture(DWORD Stage, IDirect3DBaseTexture8* pTexture)
{
    if (Stage >= 8)
        return D3DERR_INVALIDCALL;
    // The new texture is referenced before the old one is released. If the same texture is bound
    // again and the stage holds its last reference, the count goes 1, 2, 1; the other way round it
    // would reach 0 and destroy the object.
    if (pTexture)
        pTexture->AddRef();
    if (textures[Stage])
        textures[Stage]->Release();
    textures[Stage] = pTexture;
    log.push_back("SetTexture " + std::to_string(Stage) + (pTexture ? " set" : " null"));
    return D3D_OK;
}

HRESULT RecordingDevice::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue)
{
    // Both limits guard the indexing of stageStates, which is laid out for 8 stages and 32 state
    // types.
    if (Stage >= 8 || static_cast<DWORD>(Type) >= 32)
        return D3DERR_INVALIDCALL;
    *pValue = stageStates[Stage][Type];
    return D3D_OK;
}

HRESULT RecordingDevice::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value)
{
    if (Stage >= 8 || static_cast<DWORD>(Type) >= 32)
        return D3DERR_INVALIDCALL;
    stageStates[Stage][Type] = Value;
    log.push_back("SetTextureStageState " + std::to_string(Stage) + " " + std::to_string(Type) + " " +
                  std::to_string(Value));
    return D3D_OK;
}

// Reports a single pass for whatever state is set, so an effect that asks finds its technique
// accepted.
HRESULT RecordingDevice::ValidateDevice(DWORD* pNumPasses)
{
    *pNumPasses = 1;
    return D3D_OK;
}

// The entry reads type, vertices, primitives, as in "DrawIndexedPrimitive 4 2048 3906". The
// ignored arguments are the minimum index and the start index.
HRESULT RecordingDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT, UINT NumVertices, UINT,
                                              UINT PrimitiveCount)
{
    log.push_back("DrawIndexedPrimitive " + std::to_string(PrimitiveType) + " " + std::to_string(NumVertices) + " " +
                  std::to_string(PrimitiveCount));
    // The record copies the state as it is now, so later changes do not alter it. The texture
    // pointer adds no reference and is meant for comparison. The vertex bytes stay empty with
    // stride 0, because the data is in the bound buffers.
    draws.push_back({"DrawIndexedPrimitive",
                     PrimitiveType,
                     PrimitiveCount,
                     NumVertices,
                     textures[0],
                     vertexShader,
                     renderStates[D3DRS_ZENABLE],
                     {},
                     0,
                     transforms[D3DTS_VIEW],
                     stageStates[0][D3DTSS_COLOROP],
                     stageStates[0][D3DTSS_TEXCOORDINDEX],
                     stageStates[1][D3DTSS_COLOROP]});
    return D3D_OK;
}

HRESULT RecordingDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                         const void* pVertexStreamZeroData, UINT VertexStreamZeroStride)
{
    log.push_back("DrawPrimitiveUP " + std::to_string(PrimitiveType) + " " + std::to_string(PrimitiveCount));
    // A strip shares vertices, so 2 triangles need 4. Every other type is taken as a triangle list
    // with 3 vertices each.
    UINT vertices = PrimitiveType == D3DPT_TRIANGLESTRIP ? PrimitiveCount + 2 : PrimitiveCount * 3;
    const BYTE* bytes = static_cast<const BYTE*>(pVertexStreamZeroData);
    // The vertices are copied because the caller's memory need only last for the call. A sky side
    // is 4 vertices of 20 bytes, 80 in all.
    draws.push_back({"DrawPrimitiveUP", PrimitiveType, PrimitiveCount, vertices, textures[0], vertexShader,
                     renderStates[D3DRS_ZENABLE],
                     std::vector<BYTE>(bytes, bytes + size_t(vertices) * VertexStreamZeroStride),
                     VertexStreamZeroStride, transforms[D3DTS_VIEW], stageStates[0][D3DTSS_COLOROP],
                     stageStates[0][D3DTSS_TEXCOORDINDEX], stageStates[1][D3DTSS_COLOROP]});
    return D3D_OK;
}

HRESULT RecordingDevice::CreateVertexShader(const DWORD* pDeclaration, const DWORD* pFunction, DWORD* pHandle, DWORD)
{
    if (!pDeclaration || !pHandle || failures.createVertexShader)
        return D3DERR_INVALIDCALL;
    std::vector<DWORD> declaration;
    // The declaration has no length, so it is copied up to its end token, which is kept as well.
    for (const DWORD* t = pDeclaration;; ++t) {
        declaration.push_back(*t);
        if (*t == 0xFFFFFFFF)
            break;
    }
    shaderDeclarations.push_back(declaration);
    std::vector<DWORD> function;
    // A null function skips the loop and stores an empty program, which keeps shaderFunctions in
    // step with shaderDeclarations.
    for (const DWORD* t = pFunction; t; ++t) {
        function.push_back(*t);
        if (*t == 0x0000FFFF)
            break;
    }
    shaderFunctions.push_back(function);
    *pHandle = nextShader;
    // Steps of two keep the lowest bit the same in every handle. Direct3D 8 uses that bit to tell
    // shader handles from vertex format codes.
    nextShader += 2;
    liveShaders.push_back(*pHandle);
    log.push_back("CreateVertexShader");
    return D3D_OK;
}

// Accepts a shader handle or a vertex format code and does not check that the shader is still
// alive.
HRESULT RecordingDevice::SetVertexShader(DWORD Handle)
{
    vertexShader = Handle;
    log.push_back("SetVertexShader " + Hex(Handle));
    return D3D_OK;
}

HRESULT RecordingDevice::GetVertexShader(DWORD* pHandle)
{
    *pHandle = vertexShader;
    return D3D_OK;
}

// A handle that is unknown or already deleted is refused, so deleting twice shows up as an error.
// The current shader setting is left as it is.
HRESULT RecordingDevice::DeleteVertexShader(DWORD Handle)
{
    for (auto it = liveShaders.begin(); it != liveShaders.end(); ++it)
        if (*it == Handle) {
            liveShaders.erase(it);
            log.push_back("DeleteVertexShader " + Hex(Handle));
            return D3D_OK;
        }
    return D3DERR_INVALIDCALL;
}

HRESULT RecordingDevice::SetVertexShaderConstant(DWORD Register, const void* pConstantData, DWORD ConstantCount)
{
    // Refuses a range that runs past the last register. Registers 9 and 10, for instance, are
    // Register 9 with a count of 2.
    if (Register + ConstantCount > constants.size())
        return D3DERR_INVALIDCALL;
    // A register is four floats, 16 bytes. One copy fills several registers, which relies on them
    // lying next to each other in memory.
    std::memcpy(constants[Register].data(), pConstantData, ConstantCount * 16);
    log.push_back("SetVertexShaderConstant " + std::to_string(Register) + " " + std::to_string(ConstantCount));
    return D3D_OK;
}

HRESULT RecordingDevice::GetVertexShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount)
{
    if (Register + ConstantCount > constants.size())
        return D3DERR_INVALIDCALL;
    std::memcpy(pConstantData, constants[Register].data(), ConstantCount * 16);
    return D3D_OK;
}

HRESULT RecordingDevice::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride)
{
    // Only stream 0 is modelled.
    if (StreamNumber != 0)
        return D3DERR_INVALIDCALL;
    // Reference first, then release, for the same reason as in SetTexture.
    if (pStreamData)
        pStreamData->AddRef();
    if (stream0)
        stream0->Release();
    stream0 = pStreamData;
    stride0 = Stride;
    log.push_back("SetStreamSource " + std::to_string(Stride));
    return D3D_OK;
}

HRESULT RecordingDevice::GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData, UINT* pStride)
{
    if (StreamNumber != 0)
        return D3DERR_INVALIDCALL;
    *ppStreamData = stream0;
    // The caller receives its own reference and has to release it; with nothing bound it gets
    // null.
    if (stream0)
        stream0->AddRef();
    *pStride = stride0;
    return D3D_OK;
}

// The base vertex index is neither stored nor logged, and GetIndices reports it as zero.
HRESULT RecordingDevice::SetIndices(IDirect3DIndexBuffer8* pIndexData, UINT)
{
    if (pIndexData)
        pIndexData->AddRef();
    if (indices)
        indices->Release();
    indices = pIndexData;
    log.push_back("SetIndices");
    return D3D_OK;
}

HRESULT RecordingDevice::GetIndices(IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex)
{
    *ppIndexData = indices;
    // As with the stream, a bound buffer is returned with a reference for the caller to release.
    if (indices)
        indices->AddRef();
    *pBaseVertexIndex = 0;
    return D3D_OK;
}

} // namespace scenetest
