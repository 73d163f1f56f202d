// The HAL device: an OpenGL 3.3 core context on the device window that
// renders into the window's framebuffer when it matches the back buffer, or
// into a framebuffer object that Present stretches onto the window. State setters (device.cpp), drawing and the GL state cache
// (device_draw.cpp) and shaders (shaders.cpp) share this class.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/d3d8/buffers.h"
#include "platform/d3d8/direct3d.h"
#include "platform/d3d8/ff_program.h"
#include "platform/d3d8/textures.h"
#include "platform/d3d8/vs11.h"

struct SDL_Window;

namespace d3d8 {

struct VertexShaderObject {
    VertexDeclaration declaration;
    TranslatedVs translated;
    std::vector<DWORD> function;
    std::vector<DWORD> declarationTokens;
};

struct LinkedProgram {
    unsigned name = 0;
    int worldView = -1, projection = -1, normalMatrix = -1, viewport = -1, texMatrix = -1;
    int matDiffuse = -1, matAmbient = -1, matSpecular = -1, matEmissive = -1, matPower = -1, globalAmbient = -1;
    int lightDiffuse = -1, lightSpecular = -1, lightAmbient = -1, lightPosition = -1, lightDirection = -1;
    int lightAttenuation = -1, lightSpot = -1;
    int textureFactor = -1, alphaRef = -1, constants = -1, fogColor = -1, fogParams = -1;
    // Versions of the device's uniform groups last uploaded to this program.
    unsigned seenTransforms = 0, seenLights = 0, seenMaterial = 0, seenTexMatrices = 0, seenMisc = 0,
             seenConstants = 0;
};

// What is bound in GL right now, so that a draw sets only what changed.
struct GlStateCache {
    unsigned program = ~0u;
    unsigned arrayBuffer = ~0u;
    unsigned elementBuffer = ~0u;
    int activeUnit = -1;
    unsigned texture2D[kMaxStages];
    unsigned textureCube[kMaxStages];
    int depthTest = -1, depthMask = -1, cull = -1, blend = -1, stencilTest = -1, scissor = -1;
    unsigned depthFunc = 0, cullFace = 0, blendSrc = 0, blendDst = 0, blendEquation = 0;
    unsigned colorMask = ~0u;
    unsigned fillMode = 0;
    float zBias = -1;
    int viewport[4] = {-1, -1, -1, -1};
    float depthRange[2] = {-1, -1};
    // Vertex layout of the last draw: re-pointed only when it changes.
    DWORD layoutShader = ~0u;
    unsigned layoutBuffers[kStreamCount];
    UINT layoutStrides[kStreamCount];
    UINT layoutBase = ~0u;
    void forget();
};

class Device final : public ComObject<IDirect3DDevice8> {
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
    // Resources (device.cpp)
    HRESULT CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** out) override;
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture8** out) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** out) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** out) override;
    HRESULT CreateImageSurface(UINT w, UINT h, D3DFORMAT format, IDirect3DSurface8** out) override;
    HRESULT CopyRects(IDirect3DSurface8* src, const RECT* rects, UINT count, IDirect3DSurface8* dst,
                      const POINT* points) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture8* src, IDirect3DBaseTexture8* dst) override;
    HRESULT GetRenderTarget(IDirect3DSurface8** out) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** out) override;
    // Frame and state (device.cpp)
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) override;
    HRESULT SetViewport(const D3DVIEWPORT8* vp) override;
    HRESULT GetViewport(D3DVIEWPORT8* vp) override;
    HRESULT SetMaterial(const D3DMATERIAL8* m) override;
    HRESULT GetMaterial(D3DMATERIAL8* m) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** out) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT ValidateDevice(DWORD* passes) override;
    // Drawing (device_draw.cpp)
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

    // Counts a test can read: programs linked and GL objects made since creation.
    unsigned programsLinked() const { return linkCount; }

private:
    Device() = default;
    ~Device() override;
    void lastReleased() override;

    HRESULT applyPresentParameters(const D3DPRESENT_PARAMETERS& p, bool creating);
    bool createContext();
    void destroyGlObjects();
    bool createBackBuffer();
    bool createOffscreen();
    void deleteOffscreen();
    bool windowFramebufferFits();
    void setDefaultStates();
    template <class T, class I>
    HRESULT createTextureObject(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, I** out);
    bool lossCondition();

    // device_draw.cpp
    // From this many indices on, a triangle list under the splitLongDraws
    // quirk is drawn in kLongDrawPieces pieces.
    static constexpr UINT kLongDrawIndices = 3 * 16384;
    static constexpr UINT kLongDrawPieces = 4;
    void drawInFlushedPieces(UINT minIndex, UINT numVertices, UINT count, unsigned indexType, size_t indexOffset,
                             int baseVertex);
    HRESULT draw(D3DPRIMITIVETYPE type, UINT primitives, bool indexed, UINT startVertex, UINT minIndex,
                 UINT numVertices, UINT startIndex, unsigned indexType, size_t indexOffset, int baseVertex);
    HRESULT prepareVertexInput(UINT upStride);
    HRESULT prepareStreams();
    void uploadUser(unsigned target, unsigned name, size_t* capacity, size_t offset, size_t bytes, size_t needed,
                    const void* data);
    bool uploadBuffer(VertexBuffer* vb);
    bool uploadIndexBuffer(IndexBuffer* ib);
    void bindTextures();
    void applyRenderStates();
    LinkedProgram* currentProgram();
    void uploadUniforms(LinkedProgram& p);
    void updateDerived();
    void invalidateGl();
    // shaders.cpp
    LinkedProgram* linkProgram(const ProgramKey& key);
    void buildKey();
    void releaseShaders();

public:
    // State, public to the implementation files only through this private header.
    Direct3D* d3d = nullptr;
    UINT adapter = 0;
    SDL_Window* window = nullptr;
    HWND focusWindow = nullptr;
    DWORD behaviour = 0;
    D3DPRESENT_PARAMETERS present{};
    D3DDISPLAYMODE windowedDesktop{};  // the desktop mode a windowed device was made for
    void* context = nullptr;
    bool windowModeChanged = false;
    int swapIntervalPending = 0;
    // The driver refused the interval asked for: presentation does not sync, and the caps say so.
    bool swapIntervalRefused = false;
    // The adapter's, copied at creation; a bench may turn one off to compare.
    DriverQuirks quirks;
    bool lost = false;
    bool contextLost = false;
    int resetQuery = 0;  // 0: none, 1: core / KHR, 2: ARB
    bool hadFocus = false;
    bool inScene = false;
    UINT bbWidth = 0, bbHeight = 0;
    unsigned fbo = 0, colorRb = 0, depthRb = 0;
    bool direct = false;   // rendering into the window's own framebuffer
    bool hasDepth = false;
    unsigned vao = 0, upBuffer = 0, upIndexBuffer = 0;
    size_t upBufferSize = 0, upIndexBufferSize = 0;
    unsigned samplers[kMaxStages] = {};
    bool samplerDirty[kMaxStages] = {};
    std::unique_ptr<Surface> backBuffer, depthSurface;

    DWORD rs[TW_D3DRS_COUNT] = {};
    DWORD tss[kMaxStages][TW_D3DTSS_COUNT] = {};
    D3DMATRIX world{}, view{}, projection{}, texMatrix[kMaxStages]{};
    D3DVIEWPORT8 viewport{};
    D3DMATERIAL8 material{};
    D3DLIGHT8 lights[kMaxLights]{};
    bool lightSet[kMaxLights] = {};
    BOOL lightOn[kMaxLights] = {};
    BaseTextureImpl* textures[kMaxStages] = {};
    VertexBuffer* streams[kStreamCount] = {};
    UINT strides[kStreamCount] = {};
    IndexBuffer* indices = nullptr;
    UINT baseVertexIndex = 0;
    DWORD vertexShader = 0;
    float constants[kVsConstantCount][4] = {};

    // Derived per-draw values and versions of the uniform groups.
    float worldView[16] = {}, normalMatrix[9] = {};
    float lightPos[kMaxLights][4] = {}, lightDir[kMaxLights][4] = {};
    bool derivedDirty = true;
    unsigned vTransforms = 1, vLights = 1, vMaterial = 1, vTexMatrices = 1, vMisc = 1, vConstants = 1;
    bool keyDirty = true;
    ProgramKey key{};
    LinkedProgram* program = nullptr;
    std::unordered_map<ProgramKey, LinkedProgram, ProgramKeyHash> programs;
    std::vector<std::unique_ptr<VertexShaderObject>> shaders;  // handle = (index << 1) | 1
    unsigned linkCount = 0;

    std::vector<VertexBuffer*> vertexBuffers;
    std::vector<IndexBuffer*> indexBuffers;
    std::vector<BaseTextureImpl*> textureList;
    UINT defaultPoolCount = 0;
    GlStateCache cache;
};

VertexShaderObject* ShaderFromHandle(Device& d, DWORD handle);

}  // namespace d3d8
