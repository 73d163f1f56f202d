// The water grid's cost through the Direct3D 8 layer against the same draw in
// raw GL: a 180 x 360 grid (64,800 vertices, 128,522 triangles) refilled and
// uploaded every frame, lit with specular and a reflected cube map. Both
// paths use the same generated GLSL and sample the same cube (128 pixels, a
// full mip chain, one colour, linear within the nearest level), so the ratio
// is the layer's own cost.
// Usage: bench_d3d8 [frames] [width height]
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <time.h>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/device.h"
#include "platform/d3d8/ff_program.h"
#include "platform/win32/window_handles.h"

namespace {

// The grid has to stay below 65536 vertices, because the indices are 16 bits wide; 180 * 360 =
// 64800 just fits.
constexpr int kRows = 180, kColumns = 360;
constexpr int kVertices = kRows * kColumns;
constexpr int kTriangles = (kRows - 1) * (kColumns - 1) * 2;

// 28 bytes without padding: position at 0, normal at 12, colour at 24. The raw path writes these
// offsets and the stride out as numbers, and the layer's vertex format 0x52 has to describe the
// same layout, so a change here must be made in all three places.
struct WaterVertex {
    float x, y, z, nx, ny, nz;
    DWORD color;
};

// Writes kVertices entries row by row, the order that gridIndices counts in, so v must have room
// for all of them. Both paths call it within their timed frame, so its cost falls on both alike.
void fillGrid(WaterVertex* v, float t)
{
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            // Column 0 maps to -1 and column 359 to 1, and rows likewise.
            float x = c * (2.f / (kColumns - 1)) - 1, y = r * (2.f / (kRows - 1)) - 1;
            // The wave shifts with t, so each frame uploads new data. Its height stays within
            // 0.05, which keeps z between 0.45 and 0.55 and clear of both ends of the depth range.
            float h = 0.05f * std::sin(8 * x + t) * std::cos(6 * y - t);
            *v++ = WaterVertex{x, y * 0.8f, 0.5f + h, 0.3f * std::cos(8 * x + t), 0.2f, -1, 0xE0C0FFAAu};
        }
}

std::vector<WORD> gridIndices()
{
    std::vector<WORD> i;
    i.reserve((size_t)kTriangles * 3);
    for (int r = 0; r < kRows - 1; ++r)
        for (int c = 0; c < kColumns - 1; ++c) {
            // The cast loses nothing, as the largest index is 64799.
            WORD a = (WORD)(r * kColumns + c);
            // Each grid square gives two triangles that share a diagonal: for a = 0 they are 0,
            // 360, 1 and 1, 360, 361.
            for (WORD k : {a, (WORD)(a + kColumns), (WORD)(a + 1), (WORD)(a + 1), (WORD)(a + kColumns),
                           (WORD)(a + kColumns + 1)})
                i.push_back(k);
        }
    return i;
}

double now()
{
    // The steady clock cannot be set back during a run, so differences are true elapsed
    // milliseconds.
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The level count follows from the edge: 128, 64, 32, 16, 8, 4, 2 and 1 are eight levels. Change
// both together.
constexpr int kCubeEdge = 128, kCubeLevels = 8; // 128 down to 1
constexpr DWORD kCubeColour = 0xFF8080C0u;

double cpuNow()
{
    // This clock adds up the processor time of all threads in the process, driver threads
    // included, and leaves out time spent waiting. It can therefore exceed the wall time of the
    // same frame.
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

const D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

// The layer path: set up once, then `frame` draws one frame.
struct LayerPath {
    // This struct holds one reference to each of these interfaces, and tearDown gives them back.
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* dev = nullptr;
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    IDirect3DCubeTexture8* cube = nullptr;
    HWND hwnd = nullptr;
    bool setUp(SDL_Window* window, int width, int height);
    void frame(float t);
    void tearDown();
};

bool LayerPath::setUp(SDL_Window* window, int width, int height)
{
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d)
        return false;
    hwnd = win32::RegisterSdlWindow(window);
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferWidth = (UINT)width;
    pp.BackBufferHeight = (UINT)height;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev)))
        return false;
    // One draw call, as the raw path makes: the pieces a software rasteriser
    // gets are a speed-up of their own, measured by the frame bench.
    static_cast<d3d8::Device*>(dev)->driverQuirks().splitLongDraws = false;
    dev->CreateVertexBuffer(kVertices * sizeof(WaterVertex), 0, 0x52, D3DPOOL_MANAGED, &vb);
    // Three indices of two bytes each make 6 bytes per triangle, 771132 in all, which is exactly
    // what the copy below writes.
    dev->CreateIndexBuffer(kTriangles * 6, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
    std::vector<WORD> idx = gridIndices();
    BYTE* p = nullptr;
    ib->Lock(0, 0, &p, 0);
    memcpy(p, idx.data(), idx.size() * 2);
    ib->Unlock();
    // A level count of 0 asks for the full mip chain. The check below makes sure that it has as
    // many levels as the raw path uploads, since otherwise the two would not sample the same
    // texture.
    dev->CreateCubeTexture(kCubeEdge, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube);
    if (!cube || cube->GetLevelCount() != kCubeLevels)
        return false;
    for (UINT level = 0; level < kCubeLevels; ++level)
        for (int f = 0; f < 6; ++f) {
            D3DLOCKED_RECT r{};
            if (FAILED(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(f), level, &r, nullptr, 0)))
                return false;
            // Each level halves the edge, from 128 at level 0 to 1 at level 7.
            const int edge = kCubeEdge >> level;
            // Rows are addressed through Pitch because a locked row may be longer than edge * 4
            // bytes.
            for (int y = 0; y < edge; ++y)
                for (int x = 0; x < edge; ++x)
                    memcpy(static_cast<BYTE*>(r.pBits) + y * r.Pitch + x * 4, &kCubeColour, 4);
            cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(f), level);
        }
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = light.Specular = {1, 1, 1, 0};
    // Points from the light into the scene and is not of unit length; the raw path needs the
    // opposite, normalised vector.
    light.Direction = {1, -1, 0};
    dev->SetLight(0, &light);
    dev->LightEnable(0, TRUE);
    // Diffuse stays zero here because the vertex colour supplies it. Specular comes from the
    // material, as the vertex has no second colour.
    D3DMATERIAL8 m{};
    m.Specular = {0.5f, 0.5f, 0.5f, 1};
    m.Power = 100;
    dev->SetMaterial(&m);
    dev->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetTexture(0, cube);
    // Blends the cube with the lit colour by the diffuse alpha: 0xE0 is 224 / 255, so about 88
    // percent of a pixel is reflection.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BLENDDIFFUSEALPHA);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    // The texture coordinates are computed from position and normal as a reflection vector, so the
    // vertex carries none. A cube needs all three components, hence COUNT3 on the next line.
    dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
    dev->SetTransform(D3DTS_TEXTURE0, &kIdentity);
    return true;
}

void LayerPath::frame(float t)
{
    WaterVertex* v = nullptr;
    // An offset and size of zero lock the whole buffer.
    vb->Lock(0, 0, reinterpret_cast<BYTE**>(&v), 0);
    fillGrid(v, t);
    vb->Unlock();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    dev->BeginScene();
    // The format and the buffers are set again every frame, so the layer's handling of these calls
    // is part of its measured time.
    dev->SetVertexShader(0x52);
    dev->SetStreamSource(0, vb, sizeof(WaterVertex));
    dev->SetIndices(ib, 0);
    dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, kVertices, 0, kTriangles);
    dev->EndScene();
    dev->Present(nullptr, nullptr, nullptr, nullptr);
    // Waits until the GPU has finished, so that the time covers the drawing and not just the
    // queuing of commands. The raw path ends its frame the same way.
    glFinish();
}

void LayerPath::tearDown()
{
    // main calls tearDown even after a failed setUp, so the device may not exist.
    if (dev) {
        // The device keeps references to whatever is bound, so the bindings are cleared before the
        // objects are released. The device goes after its resources, and the Direct3D object last.
        dev->SetTexture(0, nullptr);
        dev->SetStreamSource(0, nullptr, 0);
        dev->SetIndices(nullptr, 0);
        cube->Release();
        ib->Release();
        vb->Release();
        dev->Release();
    }
    if (d3d)
        d3d->Release();
    win32::UnregisterSdlWindow(hwnd);
}

GLuint compile(GLenum stage, const std::string& s)
{
    GLuint sh = glCreateShader(stage);
    // GL copies the source during glShaderSource, so the pointer need not outlive the call.
    const char* t = s.c_str();
    glShaderSource(sh, 1, &t, nullptr);
    glCompileShader(sh);
    return sh;
}

// The same frame in plain GL calls, rendering straight to its window.
struct RawPath {
    SDL_Window* window = nullptr;
    // Stays null until setUp has created the context; tearDown uses it to tell whether there is
    // anything to delete.
    SDL_GLContext ctx = nullptr;
    GLuint prog = 0, vao = 0, vbo = 0, ibo = 0, cube = 0;
    std::vector<WaterVertex> vertices;
    bool setUp(SDL_Window* window, int width, int height);
    void frame(float t);
    void tearDown();
};

bool RawPath::setUp(SDL_Window* w, int width, int height)
{
    window = w;
    // SDL reads these attributes when it creates the context, so they have to be set first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    ctx = SDL_GL_CreateContext(window);
    if (!ctx)
        return false;
    // With a swap interval of 1 each swap could wait for the display, and the bench would time the
    // refresh rate.
    SDL_GL_SetSwapInterval(0);
    // The key the layer builds for this state, so that both paths run one program.
    d3d8::VertexKey vk{};
    // These fields repeat by hand the lighting and texture state that LayerPath::setUp sets
    // through the device. A change there needs the same change here, or the two paths run
    // different shaders and the ratio means nothing.
    vk.hasNormal = vk.hasDiffuse = 1;
    vk.lighting = vk.colorVertex = vk.localViewer = vk.specularEnable = 1;
    vk.diffuseSource = D3DMCS_COLOR1;
    vk.specularSource = D3DMCS_COLOR2;
    vk.lightType[0] = D3DLIGHT_DIRECTIONAL;
    // The generation mode sits in the upper 16 bits of the Direct3D constant; the lower bits hold
    // a coordinate index.
    vk.stageTexGen[0] = D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR >> 16;
    vk.stageTtfCount[0] = 3;
    // Direct3D gives each stage its own number as coordinate index by default; stage 0 already has
    // its zero.
    for (int s = 1; s < d3d8::kMaxStages; ++s)
        vk.stageCoordIndex[s] = (uint8_t)s;
    d3d8::FragmentKey fk{};
    // The initialiser goes by position, so it depends on the order of StageKey's fields. The
    // operations and second arguments are those that the layer path sets on stage 0.
    fk.stage[0] = d3d8::StageKey{D3DTOP_BLENDDIFFUSEALPHA,
                                 D3DTA_CURRENT,
                                 D3DTA_TEXTURE,
                                 D3DTA_DIFFUSE,
                                 D3DTOP_SELECTARG2,
                                 D3DTA_CURRENT,
                                 D3DTA_TEXTURE,
                                 D3DTA_DIFFUSE,
                                 D3DTA_CURRENT,
                                 d3d8::kTexCube,
                                 3,
                                 0};
    fk.specularEnable = 1;
    prog = glCreateProgram();
    glAttachShader(prog, compile(GL_VERTEX_SHADER, d3d8::GenerateVertexGlsl(vk)));
    glAttachShader(prog, compile(GL_FRAGMENT_SHADER, d3d8::GenerateFragmentGlsl(fk)));
    // An output location only takes effect at the next link, so this has to come before
    // glLinkProgram.
    glBindFragDataLocation(prog, 0, "twColor");
    glLinkProgram(prog);
    // glUniform calls write to the program in use, so it is made current before the values below.
    glUseProgram(prog);
    const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(prog, "twWorldView"), 1, GL_FALSE, id);
    glUniformMatrix4fv(glGetUniformLocation(prog, "twProjection"), 1, GL_FALSE, id);
    const float n3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    glUniformMatrix3fv(glGetUniformLocation(prog, "twNormalMatrix"), 1, GL_FALSE, n3);
    float tex[8][16];
    // All eight matrices get the identity, because the upload below sends the whole array.
    for (auto& t : tex)
        memcpy(t, id, sizeof id);
    glUniformMatrix4fv(glGetUniformLocation(prog, "twTexMatrix"), 8, GL_FALSE, &tex[0][0]);
    glUniform4f(glGetUniformLocation(prog, "twMatSpecular"), 0.5f, 0.5f, 0.5f, 1);
    glUniform1f(glGetUniformLocation(prog, "twMatPower"), 100);
    // Only the first light has a colour; the other seven entries are zero.
    float lights[8][4] = {{1, 1, 1, 0}};
    glUniform4fv(glGetUniformLocation(prog, "twLightDiffuse"), 8, &lights[0][0]);
    glUniform4fv(glGetUniformLocation(prog, "twLightSpecular"), 8, &lights[0][0]);
    // The layer's direction (1, -1, 0) reversed and divided by its length, the square root of 2,
    // giving a unit vector towards the light.
    float dir[8][4] = {{-0.7071f, 0.7071f, 0, 0}};
    glUniform4fv(glGetUniformLocation(prog, "twLightDirection"), 8, &dir[0][0]);
    glUniform1i(glGetUniformLocation(prog, "twSampler0"), 0);
    glGenVertexArrays(1, &vao);
    // The vertex array records the index buffer and the attribute layout, so it must be bound
    // before they are set. It stays bound, and frame draws without binding anything again.
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // Only reserves the storage; frame fills it anew each time with glBufferSubData.
    glBufferData(GL_ARRAY_BUFFER, kVertices * sizeof(WaterVertex), nullptr, GL_STATIC_DRAW);
    std::vector<WORD> idx = gridIndices();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)idx.size() * 2, idx.data(), GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 28, nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 28, reinterpret_cast<void*>(12));
    // A Direct3D colour lies in memory as blue, green, red, alpha on a little-endian machine.
    // GL_BGRA puts the channels back in order, and normalising maps 0 to 255 onto 0 to 1.
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 28, reinterpret_cast<void*>(24));
    for (GLuint a = 0; a < 3; ++a)
        glEnableVertexAttribArray(a);
    glGenTextures(1, &cube);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    // One array sized for the largest face serves every level: level 7 reads only its first pixel,
    // and all pixels are equal.
    std::vector<DWORD> face(kCubeEdge * kCubeEdge, kCubeColour);
    for (int level = 0; level < kCubeLevels; ++level)
        for (int f = 0; f < 6; ++f)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, level, GL_RGBA8, kCubeEdge >> level, kCubeEdge >> level, 0,
                         GL_BGRA, GL_UNSIGNED_BYTE, face.data());
    // As the layer maps MINFILTER LINEAR with MIPFILTER POINT, on a seamless cube.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, kCubeLevels - 1);
    // Linear within a level but no blending between levels, which is what LINEAR with a POINT mip
    // filter means in Direct3D.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    glEnable(GL_DEPTH_TEST);
    // Matches the default depth comparison of Direct3D; GL would otherwise use GL_LESS.
    glDepthFunc(GL_LEQUAL);
    glViewport(0, 0, width, height);
    // frame writes through data(), so the vector needs its full size and not merely the capacity.
    vertices.resize(kVertices);
    return true;
}

void RawPath::frame(float t)
{
    // The two paths take turns, and the layer draws in a context of its own, so this one is made
    // current again before any GL call.
    SDL_GL_MakeCurrent(window, ctx);
    fillGrid(vertices.data(), t);
    glBufferSubData(GL_ARRAY_BUFFER, 0, kVertices * sizeof(WaterVertex), vertices.data());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The null pointer is an offset of 0 into the bound index buffer. The range promises the
    // driver that no index exceeds 64799.
    glDrawRangeElements(GL_TRIANGLES, 0, kVertices - 1, kTriangles * 3, GL_UNSIGNED_SHORT, nullptr);
    SDL_GL_SwapWindow(window);
    glFinish();
}

void RawPath::tearDown()
{
    // Without a context no GL object was ever created.
    if (!ctx)
        return;
    // Deletions act on the current context, and the last frame drawn may have belonged to the
    // other path.
    SDL_GL_MakeCurrent(window, ctx);
    glDeleteTextures(1, &cube);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(prog);
    SDL_GL_DeleteContext(ctx);
}

// Sorts its own copy, so the caller's list keeps its order. The list must not be empty; with an
// even count the upper of the two middle values is returned, index 2 of four.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is no number, which the check below turns into the usage message.
    int frames = argc > 1 ? std::atoi(argv[1]) : 30;
    // The size counts only when both numbers are given; a width alone is ignored.
    int width = argc > 3 ? std::atoi(argv[2]) : 1280;
    int height = argc > 3 ? std::atoi(argv[3]) : 720;
    if (frames <= 0 || width <= 0 || height <= 0) {
        fprintf(stderr, "usage: bench_d3d8 [frames] [width height]\n");
        return 2;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "no SDL video: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* layerWindow = SDL_CreateWindow("bench_d3d8 layer", 0, 0, width, height, SDL_WINDOW_OPENGL);
    SDL_Window* rawWindow = SDL_CreateWindow("bench_d3d8 raw GL", 0, 0, width, height, SDL_WINDOW_OPENGL);
    if (!layerWindow || !rawWindow)
        return 1;
    LayerPath layerPath;
    RawPath rawPath;
    // The raw path is not set up if the layer path fails.
    bool ok = layerPath.setUp(layerWindow, width, height) && rawPath.setUp(rawWindow, width, height);
    // Interleave short runs of each path so that load from other processes
    // falls on both alike; the medians drop the outliers.
    std::vector<double> layerTimes, rawTimes, layerCpu, rawCpu;
    // Rounds up to whole runs: 30 frames make 6 rounds, while 31 make 7 and so 35 measured frames.
    // A failed setup gives no rounds, and the code goes straight to the cleanup.
    const int slice = 5, rounds = ok ? (frames + slice - 1) / slice : 0;
    for (int r = 0; r < rounds; ++r) {
        for (int i = 0; i < slice + (r == 0 ? 3 : 0); ++i) {
            double t0 = now(), c0 = cpuNow();
            // Both paths get the same t for the same r and i, so they draw the same waves: r = 2
            // and i = 3 give 13 * 0.05 = 0.65.
            layerPath.frame((float)(r * slice + i) * 0.05f);
            if (i < slice) {
                layerTimes.push_back(now() - t0);
                layerCpu.push_back(cpuNow() - c0);
            }
        }
        for (int i = 0; i < slice + (r == 0 ? 3 : 0); ++i) {
            double t0 = now(), c0 = cpuNow();
            rawPath.frame((float)(r * slice + i) * 0.05f);
            if (i < slice) {
                rawTimes.push_back(now() - t0);
                rawCpu.push_back(cpuNow() - c0);
            }
        }
    }
    // The contexts belong to the windows, so both paths are taken down before the windows are
    // destroyed.
    rawPath.tearDown();
    layerPath.tearDown();
    SDL_DestroyWindow(rawWindow);
    SDL_DestroyWindow(layerWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Checked only after the cleanup, so a failed setup frees its windows too, and median is never
    // called on an empty list.
    if (!ok) {
        fprintf(stderr, "a path could not be set up\n");
        return 1;
    }
    double layer = median(layerTimes), raw = median(rawTimes);
    double layerC = median(layerCpu), rawC = median(rawCpu);
    // Stays at -1 in the output if the system cannot report its load.
    double load = -1;
    getloadavg(&load, 1);
    printf("grid %d vertices, %d triangles, %dx%d, %zu frames each, interleaved in runs of %d\n", kVertices, kTriangles,
           width, height, layerTimes.size(), slice);
    printf("layer  %.2f ms/frame, cpu %.2f ms (medians)\nraw GL %.2f ms/frame, cpu %.2f ms (medians)\n", layer, layerC,
           raw, rawC);
    // A ratio above 1 means that the layer costs more: 3 ms against 2 ms prints 1.500.
    printf("ratio  %.3f (layer / raw GL), cpu %.3f  load %.2f\n", layer / raw, layerC / rawC, load);
    return 0;
}
