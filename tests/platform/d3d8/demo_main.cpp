// A window that draws a lit, cube-mapped sphere through the Direct3D 8 layer
// alone: directional light with specular, a six-colour cube map addressed by
// the camera-space reflection vector. Runs until closed, or for the number of
// frames given as the first argument.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/win32/window_handles.h"

// SDL video's D-Bus connection lives as long as libdbus; it is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// The field order is fixed by vertex format 0x52: position (0x02), normal (0x10), diffuse colour
// (0x40). The size, 28 bytes, is also the stride given to SetStreamSource.
struct Vertex {
    float x, y, z, nx, ny, nz;
    D3DCOLOR color;
};

D3DMATRIX perspective(float fovY, float aspect, float zn, float zf)
{
    // Dividing by the aspect keeps circles round: 0.9 radians at 4:3 gives ys of about 2.07 and xs
    // of about 1.55.
    float ys = 1.f / std::tan(fovY / 2), xs = ys / aspect;
    return D3DMATRIX{{{xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0}}};
}

} // namespace

int main(int argc, char** argv)
{
    // The default of -1 is a value the frame counter, which starts at 0, does not meet, so the
    // loop runs until closed. An argument of 0, or one that is not a number, ends it before the
    // first frame.
    long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : -1;
    // Held to the end, so the GL driver stays loaded while the program runs down.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "no SDL video: %s\n", SDL_GetError());
        return 1;
    }
    IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
    if (!d3d) {
        fprintf(stderr, "no Direct3D: SDL video or GL 3.3 core unavailable\n");
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Direct3D 8 layer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                                          SDL_WINDOW_OPENGL);
    HWND hwnd = win32::RegisterSdlWindow(window);
    // The back buffer size stays 0, which for a windowed device means the client size of the
    // window.
    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    IDirect3DDevice8* device = nullptr;
    if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device))) {
        fprintf(stderr, "CreateDevice failed\n");
        return 1;
    }
    // The mesh has 25 x 49 = 1225 vertices, well within 16-bit indices. The extra column repeats
    // the first one at a full turn, so the quads close the seam without wrapping their indices.
    const int rings = 24, segments = 48;
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    device->CreateVertexBuffer((rings + 1) * (segments + 1) * sizeof(Vertex), D3DUSAGE_WRITEONLY, 0x52, D3DPOOL_MANAGED,
                               &vb);
    // Each quad takes 12 bytes: six indices of two bytes.
    device->CreateIndexBuffer(rings * segments * 12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
    Vertex* v = nullptr;
    vb->Lock(0, 0, reinterpret_cast<BYTE**>(&v), 0);
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s) {
            float th = (float)M_PI * r / rings, ph = 2 * (float)M_PI * s / segments;
            // On a unit sphere around the origin the position is also the normal, so the same
            // three values fill both.
            float x = std::sin(th) * std::cos(ph), y = std::cos(th), z = std::sin(th) * std::sin(ph);
            *v++ = Vertex{x, y, z, x, y, z, D3DCOLOR_ARGB(160, 40, 90, 200)};
        }
    vb->Unlock();
    WORD* idx = nullptr;
    ib->Lock(0, 0, reinterpret_cast<BYTE**>(&idx), 0);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // `b` lies one ring below `a`. For r = 1 and s = 2, a = 49 + 2 = 51 and b = 100. Both
            // triangles of the quad wind the same way, so culling treats them alike.
            WORD a = (WORD)(r * (segments + 1) + s), b = (WORD)(a + segments + 1);
            WORD q[6] = {a, (WORD)(a + 1), b, b, (WORD)(a + 1), (WORD)(b + 1)};
            for (WORD i : q)
                *idx++ = i;
        }
    ib->Unlock();
    IDirect3DCubeTexture8* cube = nullptr;
    // A level count of 0 asks for the full chain, 32 down to 1, which is six levels. Each is
    // filled below, because the mip filter may read from any of them.
    device->CreateCubeTexture(32, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube);
    const D3DCOLOR faces[6] = {0xFFE04040, 0xFF40E040, 0xFFB0D0FF, 0xFF204060, 0xFFE0E040, 0xFFE040E0};
    for (int f = 0; f < 6; ++f)
        for (UINT l = 0; l < cube->GetLevelCount(); ++l) {
            D3DSURFACE_DESC d;
            cube->GetLevelDesc(l, &d);
            D3DLOCKED_RECT lr;
            cube->LockRect((D3DCUBEMAP_FACES)f, l, &lr, nullptr, 0);
            // Rows are Pitch bytes apart, which need not equal Width x 4. Cells of 4 x 4 texels
            // alternate between the face colour and a darker one: the mask clears each channel's
            // top bit, so 0xE0 becomes 0x60 while 0x40 stays.
            for (UINT y = 0; y < d.Height; ++y)
                for (UINT x = 0; x < d.Width; ++x)
                    reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] =
                        ((x / 4 + y / 4) & 1) ? faces[f] : faces[f] & 0xFF7F7F7F;
            cube->UnlockRect((D3DCUBEMAP_FACES)f, l);
        }
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 0};
    light.Specular = {1, 1, 1, 0};
    light.Direction = {1, -1, 1};
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    // The diffuse member can stay zero, because by default Direct3D takes the diffuse colour from
    // the vertex.
    D3DMATERIAL8 mat{};
    mat.Specular = {0.6f, 0.6f, 0.6f, 1};
    mat.Power = 40;
    device->SetMaterial(&mat);
    device->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    device->SetTexture(0, cube);
    // The vertex alpha of 160 is the weight: about 63 percent lit vertex colour and 37 percent
    // reflection.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BLENDDIFFUSEALPHA);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
    D3DMATRIX proj = perspective(0.9f, 640.f / 480.f, 0.1f, 100.f);
    device->SetTransform(D3DTS_PROJECTION, &proj);
    // Moves the world 3 units away from the camera, so the sphere covers depths 2 to 4.
    D3DMATRIX view = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 3, 1}}};
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetVertexShader(0x52);
    device->SetStreamSource(0, vb, sizeof(Vertex));
    device->SetIndices(ib, 0);
    bool running = true;
    for (long frame = 0; running && frame != frames; ++frame) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT || e.type == SDL_KEYDOWN)
                running = false;
        float a = frame * 0.02f;
        D3DMATRIX world = {{{std::cos(a), 0, -std::sin(a), 0, 0, 1, 0, 0, std::sin(a), 0, std::cos(a), 0, 0, 0, 0, 1}}};
        device->SetTransform(D3DTS_WORLD, &world);
        // The cube map follows the world, as a reflection of a fixed surrounding.
        D3DMATRIX env = {{{std::cos(a), 0, std::sin(a), 0, 0, 1, 0, 0, -std::sin(a), 0, std::cos(a), 0, 0, 0, 0, 1}}};
        // This matrix is the transpose of the world rotation, and so its inverse.
        device->SetTransform(D3DTS_TEXTURE0, &env);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
        device->BeginScene();
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, (rings + 1) * (segments + 1), 0, rings * segments * 2);
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    // Bound objects are held by the device. Unbinding them first lets the releases that follow
    // bring their counts to zero.
    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, nullptr, 0);
    device->SetIndices(nullptr, 0);
    cube->Release();
    ib->Release();
    vb->Release();
    // The device goes before the Direct3D object it came from, and the window only after both. The
    // two counts are added, so a leak in either gives exit code 2, apart from the 1 of a failed
    // start.
    ULONG left = device->Release();
    left += d3d->Release();
    win32::UnregisterSdlWindow(hwnd);
    SDL_DestroyWindow(window);
    if (left != 0)
        fprintf(stderr, "%lu references left\n", (unsigned long)left);
    return left == 0 ? 0 : 2;
}
