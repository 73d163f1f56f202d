// The HAL device's OpenGL side: the context and the objects it owns (the
// back buffer's framebuffer, the vertex array, the streaming buffers for
// drawing from memory, one sampler per stage), the GL state cache and the
// cache of linked programs. It applies a DeviceState at each draw; argument
// checks and reference counts are the Direct3D 8 front's (device.h).
#pragma once

#include <unordered_map>
#include <vector>

#include "platform/d3d8/device_state.h"
#include "platform/d3d8/direct3d.h"
#include "platform/d3d8/gl_state_cache.h"

struct SDL_Window;

namespace d3d8 {

// What the backend needs to know of the back buffer it draws into.
struct RenderTarget {
    UINT width = 0, height = 0;
    bool hasDepth = false;
    bool hasStencil = false;
    bool hasAlpha = false; // A8R8G8B8; X8R8G8B8 reads as alpha 1
};

struct LinkedProgram {
    unsigned name = 0;
    int worldView = -1, projection = -1, normalMatrix = -1, viewport = -1, texMatrix = -1;
    int matDiffuse = -1, matAmbient = -1, matSpecular = -1, matEmissive = -1, matPower = -1, globalAmbient = -1;
    int lightDiffuse = -1, lightSpecular = -1, lightAmbient = -1, lightPosition = -1, lightDirection = -1;
    int lightAttenuation = -1, lightSpot = -1;
    int textureFactor = -1, alphaRef = -1, constants = -1, fogColor = -1, fogParams = -1;
    // Versions of the device's uniform groups last uploaded to this program.
    unsigned seenTransforms = 0, seenLights = 0, seenMaterial = 0, seenTexMatrices = 0, seenMisc = 0, seenConstants = 0;
};

// The GL names held by the device's resources, which the backend deletes or
// forgets with its own objects.
struct ResourceLists {
    std::vector<VertexBuffer*>& vertexBuffers;
    std::vector<IndexBuffer*>& indexBuffers;
    std::vector<BaseTextureImpl*>& textures;
};

class GlBackend {
public:
    // Context and framebuffers (gl_backend.cpp). `context` must be current on
    // the device window when these run.
    void start(void* context);
    // Whether the driver reports that the context was reset (a lost device).
    bool contextWasReset();
    // The window's own framebuffer when it fits the back buffer, else an
    // offscreen one; false when GL could not make it.
    bool attachBackBuffer(SDL_Window* window, const RenderTarget& target, D3DFORMAT depthFormat);
    // A window resized under a direct back buffer moves drawing off screen.
    void followWindowSize(SDL_Window* window);
    // Shows the back buffer on the window (stretched when sizes differ).
    void present(SDL_Window* window);
    // Deletes every GL object, the resources' included; the context stays.
    void destroyObjects(const ResourceLists& resources);
    // After a context loss: every name is gone with the context, and every
    // resource uploads again from memory into the next one.
    void forgetObjects(const ResourceLists& resources);

    // Drawing (gl_draw.cpp).
    void clear(const DeviceState& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
               DWORD stencil);
    // Uploads what changed in the bound streams and points the attributes at them.
    HRESULT prepareStreams(DeviceState& state);
    // Copies caller memory into the streaming vertex or index buffer.
    void uploadUserVertices(size_t offset, size_t bytes, size_t needed, const void* data);
    void uploadUserIndices(size_t bytes, const void* data);
    // Points the vertex attributes at stream data; `upStride` non-zero: stream
    // 0 is the streaming buffer with that stride.
    HRESULT prepareVertexInput(DeviceState& state, UINT upStride);
    void uploadIndexBuffer(IndexBuffer* ib);
    // One draw with the current state; a program that cannot be made refuses it.
    HRESULT draw(DeviceState& state, unsigned mode, UINT count, bool indexed, UINT startVertex, UINT minIndex,
                 UINT numVertices, unsigned indexType, size_t indexOffset, int baseVertex);

    // Programs (program_cache.cpp).
    void releasePrograms(DeviceState& state);
    // Drops the programs made from a vertex shader that is being deleted.
    void releaseProgramsOf(DWORD vsHandle);
    // Compiles generated or translated GLSL; 0 (and a log line) when it fails.
    static unsigned compileShader(unsigned stage, const std::string& source);
    unsigned programsLinked() const { return linkCount; }

    // A resource's GL object goes with it, and no binding is left to it.
    void deleteBuffer(unsigned name);
    void deleteTexture(unsigned name);

    void* context = nullptr;
    int resetQuery = 0; // 0: none, 1: core / KHR, 2: ARB
    bool direct = false; // rendering into the window's own framebuffer
    DriverQuirks quirks;
    GlStateCache cache;

private:
    bool windowFramebufferFits(SDL_Window* window, D3DFORMAT depthFormat);
    bool createOffscreen(D3DFORMAT depthFormat);
    void deleteOffscreen();

    void uploadBuffer(VertexBuffer* vb);
    void uploadUser(unsigned target, unsigned name, size_t* capacity, size_t offset, size_t bytes, size_t needed,
                    const void* data);
    void bindTextures(DeviceState& state);
    void applyRenderStates(const DeviceState& state);
    // From this many indices on, a triangle list under the splitLongDraws
    // quirk is drawn in kLongDrawPieces pieces.
    static constexpr UINT kLongDrawIndices = 3 * 16384;
    static constexpr UINT kLongDrawPieces = 4;
    void drawInFlushedPieces(UINT minIndex, UINT numVertices, UINT count, unsigned indexType, size_t indexOffset,
                             int baseVertex);
    void updateDerived(DeviceState& state);
    void uploadUniforms(DeviceState& state, LinkedProgram& p);

    LinkedProgram* currentProgram(DeviceState& state);
    void buildKey(const DeviceState& state);
    LinkedProgram* linkProgram(const DeviceState& state, const ProgramKey& k);

    RenderTarget target;
    D3DFORMAT depthFormat = D3DFMT_UNKNOWN;
    unsigned fbo = 0, colorRb = 0, depthRb = 0;
    unsigned vao = 0, upBuffer = 0, upIndexBuffer = 0;
    size_t upBufferSize = 0, upIndexBufferSize = 0;
    unsigned samplers[kMaxStages] = {};

    // Derived per-draw values: world x view, its normal matrix, lights in camera space.
    float worldView[16] = {}, normalMatrix[9] = {};
    float lightPos[kMaxLights][4] = {}, lightDir[kMaxLights][4] = {};

    ProgramKey key{};
    LinkedProgram* program = nullptr;
    std::unordered_map<ProgramKey, LinkedProgram, ProgramKeyHash> programs;
    unsigned linkCount = 0;
};

} // namespace d3d8
