// The water grid's cost through the Direct3D 8 layer against the same draw in
// raw GL: a 180 x 360 grid (64,800 vertices, 128,522 triangles) refilled and
// uploaded every frame, lit with specular and a reflected cube map. Both
// paths use the same generated GLSL, so the ratio is the layer's own cost.
// Usage: bench_d3d8 [frames] [width height]
#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3d8/ff_program.h"
#include "platform/win32/window_handles.h"

namespace {

constexpr int kRows = 180, kColumns = 360;
constexpr int kVertices = kRows * kColumns;
constexpr int kTriangles = (kRows - 1) * (kColumns - 1) * 2;

struct WaterVertex {
    float x, y, z, nx, ny, nz;
    DWORD color;
};

void fillGrid(WaterVertex* v, float t)
{
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            float x = c * (2.f / (kColumns - 1)) - 1, y = r * (2.f / (kRows - 1)) - 1;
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
            WORD a = (WORD)(r * kColumns + c);
            for (WORD k : {a, (WORD)(a + kColumns), (WORD)(a + 1), (WORD)(a + 1), (WORD)(a + kColumns),
                           (WORD)(a + kColumns + 1)})
                i.push_back(k);
        }
    return i;
}

double now()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

const D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

// Milliseconds per frame through the layer.
double runLayer(SDL_Window* window, int frames, int width, int height)
{
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d)
        return -1;
    HWND hwnd = win32::RegisterSdlWindow(window);
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferWidth = (UINT)width;
    pp.BackBufferHeight = (UINT)height;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    IDirect3DDevice8* dev = nullptr;
    if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev))) {
        d3d->Release();
        return -1;
    }
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    dev->CreateVertexBuffer(kVertices * sizeof(WaterVertex), 0, 0x52, D3DPOOL_MANAGED, &vb);
    dev->CreateIndexBuffer(kTriangles * 6, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
    std::vector<WORD> idx = gridIndices();
    BYTE* p = nullptr;
    ib->Lock(0, 0, &p, 0);
    memcpy(p, idx.data(), idx.size() * 2);
    ib->Unlock();
    IDirect3DCubeTexture8* cube = nullptr;
    dev->CreateCubeTexture(128, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube);
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = light.Specular = {1, 1, 1, 0};
    light.Direction = {1, -1, 0};
    dev->SetLight(0, &light);
    dev->LightEnable(0, TRUE);
    D3DMATERIAL8 m{};
    m.Specular = {0.5f, 0.5f, 0.5f, 1};
    m.Power = 100;
    dev->SetMaterial(&m);
    dev->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetTexture(0, cube);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BLENDDIFFUSEALPHA);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
    dev->SetTransform(D3DTS_TEXTURE0, &kIdentity);
    double total = 0;
    for (int f = -5; f < frames; ++f) {
        double t0 = now();
        WaterVertex* v = nullptr;
        vb->Lock(0, 0, reinterpret_cast<BYTE**>(&v), 0);
        fillGrid(v, f * 0.05f);
        vb->Unlock();
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        dev->BeginScene();
        dev->SetVertexShader(0x52);
        dev->SetStreamSource(0, vb, sizeof(WaterVertex));
        dev->SetIndices(ib, 0);
        dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, kVertices, 0, kTriangles);
        dev->EndScene();
        dev->Present(nullptr, nullptr, nullptr, nullptr);
        glFinish();
        if (f >= 0)
            total += now() - t0;
    }
    dev->SetTexture(0, nullptr);
    dev->SetStreamSource(0, nullptr, 0);
    dev->SetIndices(nullptr, 0);
    cube->Release();
    ib->Release();
    vb->Release();
    dev->Release();
    d3d->Release();
    win32::UnregisterSdlWindow(hwnd);
    return total / frames;
}

GLuint compile(GLenum stage, const std::string& s)
{
    GLuint sh = glCreateShader(stage);
    const char* t = s.c_str();
    glShaderSource(sh, 1, &t, nullptr);
    glCompileShader(sh);
    return sh;
}

// The same frame in plain GL calls, rendering straight to the window.
double runRawGl(SDL_Window* window, int frames, int width, int height)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext ctx = SDL_GL_CreateContext(window);
    if (!ctx)
        return -1;
    SDL_GL_SetSwapInterval(0);
    // The key the layer builds for this state, so that both paths run one program.
    d3d8::VertexKey vk{};
    vk.hasNormal = vk.hasDiffuse = 1;
    vk.lighting = vk.colorVertex = vk.localViewer = vk.specularEnable = 1;
    vk.diffuseSource = D3DMCS_COLOR1;
    vk.specularSource = D3DMCS_COLOR2;
    vk.lightType[0] = D3DLIGHT_DIRECTIONAL;
    vk.stageTexGen[0] = D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR >> 16;
    vk.stageTtfCount[0] = 3;
    for (int s = 1; s < d3d8::kMaxStages; ++s)
        vk.stageCoordIndex[s] = (uint8_t)s;
    d3d8::FragmentKey fk{};
    fk.stage[0] = d3d8::StageKey{D3DTOP_BLENDDIFFUSEALPHA, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_DIFFUSE,
                                 D3DTOP_SELECTARG2, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_DIFFUSE,
                                 D3DTA_CURRENT, d3d8::kTexCube, 3, 0};
    fk.specularEnable = 1;
    GLuint prog = glCreateProgram();
    glAttachShader(prog, compile(GL_VERTEX_SHADER, d3d8::GenerateVertexGlsl(vk)));
    glAttachShader(prog, compile(GL_FRAGMENT_SHADER, d3d8::GenerateFragmentGlsl(fk)));
    glBindFragDataLocation(prog, 0, "twColor");
    glLinkProgram(prog);
    glUseProgram(prog);
    const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(prog, "twWorldView"), 1, GL_FALSE, id);
    glUniformMatrix4fv(glGetUniformLocation(prog, "twProjection"), 1, GL_FALSE, id);
    const float n3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    glUniformMatrix3fv(glGetUniformLocation(prog, "twNormalMatrix"), 1, GL_FALSE, n3);
    float tex[8][16];
    for (auto& t : tex)
        memcpy(t, id, sizeof id);
    glUniformMatrix4fv(glGetUniformLocation(prog, "twTexMatrix"), 8, GL_FALSE, &tex[0][0]);
    glUniform4f(glGetUniformLocation(prog, "twMatSpecular"), 0.5f, 0.5f, 0.5f, 1);
    glUniform1f(glGetUniformLocation(prog, "twMatPower"), 100);
    float lights[8][4] = {{1, 1, 1, 0}};
    glUniform4fv(glGetUniformLocation(prog, "twLightDiffuse"), 8, &lights[0][0]);
    glUniform4fv(glGetUniformLocation(prog, "twLightSpecular"), 8, &lights[0][0]);
    float dir[8][4] = {{-0.7071f, 0.7071f, 0, 0}};
    glUniform4fv(glGetUniformLocation(prog, "twLightDirection"), 8, &dir[0][0]);
    glUniform1i(glGetUniformLocation(prog, "twSampler0"), 0);
    GLuint vao, vbo, ibo, cube;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, kVertices * sizeof(WaterVertex), nullptr, GL_STATIC_DRAW);
    std::vector<WORD> idx = gridIndices();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)idx.size() * 2, idx.data(), GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 28, nullptr);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 28, reinterpret_cast<void*>(12));
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 28, reinterpret_cast<void*>(24));
    for (GLuint a = 0; a < 3; ++a)
        glEnableVertexAttribArray(a);
    glGenTextures(1, &cube);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    std::vector<DWORD> face(128 * 128, 0xFF8080C0u);
    for (int f = 0; f < 6; ++f)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA8, 128, 128, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     face.data());
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glViewport(0, 0, width, height);
    std::vector<WaterVertex> vertices(kVertices);
    double total = 0;
    for (int f = -5; f < frames; ++f) {
        double t0 = now();
        fillGrid(vertices.data(), f * 0.05f);
        glBufferSubData(GL_ARRAY_BUFFER, 0, kVertices * sizeof(WaterVertex), vertices.data());
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawRangeElements(GL_TRIANGLES, 0, kVertices - 1, kTriangles * 3, GL_UNSIGNED_SHORT, nullptr);
        SDL_GL_SwapWindow(window);
        glFinish();
        if (f >= 0)
            total += now() - t0;
    }
    glDeleteTextures(1, &cube);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(prog);
    SDL_GL_DeleteContext(ctx);
    return total / frames;
}

}  // namespace

int main(int argc, char** argv)
{
    int frames = argc > 1 ? std::atoi(argv[1]) : 30;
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
    SDL_Window* window = SDL_CreateWindow("bench_d3d8", 0, 0, width, height, SDL_WINDOW_OPENGL);
    if (!window)
        return 1;
    // Alternate the two paths so that machine load drifts affect both alike.
    double layer = 0, raw = 0;
    const int rounds = 2;
    for (int r = 0; r < rounds; ++r) {
        layer += runLayer(window, frames, width, height);
        raw += runRawGl(window, frames, width, height);
    }
    layer /= rounds;
    raw /= rounds;
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (layer <= 0 || raw <= 0) {
        fprintf(stderr, "a path could not run (layer %.2f, raw %.2f)\n", layer, raw);
        return 1;
    }
    printf("grid %d vertices, %d triangles, %dx%d, %d frames x %d rounds\n", kVertices, kTriangles, width, height,
           frames, rounds);
    printf("layer  %.2f ms/frame\nraw GL %.2f ms/frame\nratio  %.3f (layer / raw GL)\n", layer, raw, layer / raw);
    return 0;
}
