// The real scene on the GL device, frozen where the caller says. The media
// table is installed as the executable does; the window is an ordinary SDL
// window on the X server (or SDL's offscreen driver when there is none).
#include "tools/bench/frame/frame_harness.h"

#include "media/resource_table.h"
#include "platform/win32/clock.h"
#include "platform/win32/crt_random.h"
#include "platform/win32/window_handles.h"
#include "media/render_context.h"
#include "water/water_surface.h"

#include <epoxy/gl.h>

#include <cstdlib>

namespace framebench {

// Open makes the window and device, Build makes the scene on them, and Render, ReadPixels and
// Present then work on one frame at a time. Open has to succeed before Build, which hands the
// stored device and size to the scene, and Build has to come before Render, which uses the scene
// pointer unchecked. Freeze belongs between Build and Render. ReadPixels goes before Present,
// since the discard swap effect does not keep the back buffer's contents afterwards.
bool GlScene::Open(UINT w, UINT h, std::string* reason)
{
    width = w;
    height = h;
    // SDL reads this variable when its video starts, so it is set before Direct3D is created. A
    // driver or display chosen by the caller wins.
    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    win32::SetModuleResources(&media::ModuleResourceTable());
    direct3D = Direct3DCreate8(D3D_SDK_VERSION);
    if (!direct3D) {
        *reason = "no SDL video or OpenGL 3.3 core context";
        return false;
    }
    window = SDL_CreateWindow("Tidewander frame", 0, 0, static_cast<int>(w), static_cast<int>(h), SDL_WINDOW_OPENGL);
    if (!window) {
        *reason = SDL_GetError();
        return false;
    }
    handle = win32::RegisterSdlWindow(window);
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = w;
    params.BackBufferHeight = h;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.Windowed = TRUE;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    // Immediate presentation: a bench measures work, not the display's rate.
    params.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    presentParameters = params;
    if (FAILED(
            direct3D->CreateDevice(0, D3DDEVTYPE_HAL, handle, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &device))) {
        *reason = "CreateDevice failed";
        return false;
    }
    return true;
}

void GlScene::Close()
{
    // The scene goes while its device still exists, and the device before the window it presents
    // to. Nulled pointers make a second Close, such as the destructor's, harmless, and let it
    // clean up after an Open that stopped halfway.
    delete scene;
    scene = nullptr;
    renderContext = RenderContext{};
    if (device)
        device->Release();
    device = nullptr;
    if (direct3D)
        direct3D->Release();
    direct3D = nullptr;
    if (window) {
        win32::UnregisterSdlWindow(handle);
        SDL_DestroyWindow(window);
    }
    window = nullptr;
}

void GlScene::Build(ViewSplit split, int quality, int windStrength)
{
    // A later Build keeps this object and only creates its contents anew.
    if (!scene)
        scene = new COceanScene;
    // The application seeds the generator with 0 before any scene: the sea's
    // noise is the same in every run.
    crt_srand(0);
    scene->Select(device);
    SceneParams params;
    params.device = device;
    params.backBuffer.Format = D3DFMT_X8R8G8B8;
    params.backBuffer.Type = D3DRTYPE_SURFACE;
    params.backBuffer.Width = width;
    params.backBuffer.Height = height;
    params.waterQuality = quality;
    params.windStrength = windStrength;
    params.split = split;
    scene->Create(params);
    scene->Select(device);
}

void GlScene::Freeze(float wavePhase, float travel)
{
    if (!scene || !scene->water)
        return;
    // This is a static member, so the zero outlives the scene; a caller that wants moving waves
    // later has to save and restore it.
    WaveField::phaseStep = 0;
    scene->water->phase = wavePhase;
    scene->water->offsetZ = travel;
    scene->water->lastTime = timeGetTime();
}

bool GlScene::Render(float angle)
{
    scene->Advance(angle);
    if (!scene->BeginFrame())
        return false;
    scene->Draw();
    scene->EndFrame();
    return true;
}

std::vector<unsigned char> GlScene::ReadPixels() const
{
    std::vector<unsigned char> rgba(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    // GL's first row is the bottom one, so rows are flipped while alpha is dropped. At 1280x720,
    // pixel (2, 0) fills bytes 6 to 8 from row 719, starting at byte (719 * 1280 + 2) * 4.
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(size_t(y) * width + x) * 3 + c] = rgba[(size_t(height - 1 - y) * width + x) * 4 + c];
    return rgb;
}

void GlScene::Present() { device->Present(nullptr, nullptr, nullptr, nullptr); }

} // namespace framebench
