// The frame bench: renders N frames of the real scene at a given size and
// water quality and reports the median frame time split into the per-frame
// CPU work (camera, wave animation, grid fill and the calls that submit the
// frame) and the drawing that finishes it, the "limit" (the same triangles
// drawn with no per-frame CPU work), the start-up to the first presented
// frame, and the C++ allocations made inside the frame loop (by the system's
// code and the driver alike) once the driver's programs exist.
//
//   frame_bench [--frames N] [--width W] [--height H] [--quality Q]
#include "tools/bench/frame/frame_harness.h"

#include "media/resource_table.h"
#include "platform/win32/module_resources.h"
#include "scene/cruise_camera.h"
#include "water/sky_box.h"
#include "water/water_surface.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point processStart = Clock::now();

std::atomic<bool> countAllocations{false};
std::atomic<long> allocations{0};

double Milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The frame without per-frame CPU work: the sea as the last full frame left
// it, the yacht where it was, only the device calls.
void DrawLimitFrame(framebench::GlScene& gl)
{
    COceanScene& s = *gl.scene;
    IDirect3DDevice8* device = gl.device;
    if (!s.BeginFrame())
        return;
    CWaterSurface* water = s.water;
    if (water && water->effect) {
        UINT passes = 0;
        water->effect->Begin(&passes, 0);
        for (UINT pass = 0; pass < passes; ++pass) {
            water->effect->Pass(pass);
            device->SetVertexShader(CWaterSurface::kVertexFormat);
            device->SetStreamSource(0, water->vertexBuffer, 28);
            device->SetIndices(water->indexBuffer, 0);
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, water->rows * water->columns, 0,
                                         (water->rows - 1) * (water->columns - 1) * 2);
        }
        water->effect->End();
    }
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    s.hull.Draw();
    s.sail.Draw();
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    s.EndFrame();
}

} // namespace

void* operator new(std::size_t size)
{
    if (countAllocations.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (countAllocations.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv)
{
    int frames = 100;
    UINT width = 1280, height = 720;
    int quality = 9;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--frames"))
            frames = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--width"))
            width = static_cast<UINT>(std::max(16, std::atoi(argv[i + 1])));
        else if (!std::strcmp(argv[i], "--height"))
            height = static_cast<UINT>(std::max(16, std::atoi(argv[i + 1])));
        else if (!std::strcmp(argv[i], "--quality"))
            quality = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr, "usage: %s [--frames N] [--width W] [--height H] [--quality Q]\n", argv[0]);
            return 2;
        }
    }

    framebench::GlScene gl;
    std::string reason;
    // As the saver does: the scene's images decode while the driver loads.
    win32::SetModuleResources(&media::ModuleResourceTable());
    COceanScene::PrefetchMedia();
    const Clock::time_point openStart = Clock::now();
    if (!gl.Open(width, height, &reason)) {
        std::fprintf(stderr, "frame_bench: %s\n", reason.c_str());
        return 1;
    }
    const Clock::time_point opened = Clock::now();
    cameraPhases = CameraPhases{3, 9, 5};
    gl.Build(WholeView, quality, 50);
    const Clock::time_point built = Clock::now();
    gl.Render(0.0f);
    gl.Present();
    glFinish();
    const Clock::time_point firstFrame = Clock::now();
    const double startup = Milliseconds(processStart, firstFrame);

    // The driver compiles its program variants in the first frames; those
    // frames are start-up, not the loop being measured.
    float angle = 0.0f;
    for (int i = 0; i < 5; ++i) {
        angle += 1.0f / 60.0f;
        gl.Render(angle);
        gl.Present();
        DrawLimitFrame(gl);
        gl.Present();
    }
    glFinish();

    // Full and limit frames alternate, so drift on a shared machine falls on
    // both sides alike instead of on whichever half ran first.
    std::vector<double> full, cpu, drawing, limit;
    long frameAllocations = 0;
    for (int i = 0; i < frames; ++i) {
        angle += 1.0f / 60.0f;
        countAllocations = true;
        const Clock::time_point t0 = Clock::now();
        gl.Render(angle);
        const Clock::time_point t1 = Clock::now();
        gl.Present();
        glFinish();
        const Clock::time_point t2 = Clock::now();
        countAllocations = false;
        cpu.push_back(Milliseconds(t0, t1));
        drawing.push_back(Milliseconds(t1, t2));
        full.push_back(Milliseconds(t0, t2));

        const Clock::time_point l0 = Clock::now();
        DrawLimitFrame(gl);
        gl.Present();
        glFinish();
        limit.push_back(Milliseconds(l0, Clock::now()));
    }
    frameAllocations = allocations.load();

    const double medianFull = Median(full), medianLimit = Median(limit);
    std::printf("frames %d at %ux%u, water quality %d (%d x %d grid)\n", frames, width, height, quality,
                gl.scene->water ? gl.scene->water->columns : 0, gl.scene->water ? gl.scene->water->rows : 0);
    std::printf("median frame        %8.2f ms\n", medianFull);
    std::printf("  cpu work          %8.2f ms  (camera, waves, grid fill, submission)\n", Median(cpu));
    std::printf("  drawing           %8.2f ms  (present and finish)\n", Median(drawing));
    std::printf("median limit        %8.2f ms  (same triangles, no per-frame cpu work)\n", medianLimit);
    std::printf("frame over limit    %8.1f %%\n", medianLimit > 0 ? (medianFull / medianLimit - 1) * 100 : 0.0);
    std::printf("start-up to first presented frame %8.1f ms\n", startup);
    std::printf("  device %.1f ms, scene %.1f ms, first frame %.1f ms\n", Milliseconds(openStart, opened),
                Milliseconds(opened, built), Milliseconds(built, firstFrame));
    std::printf("allocations in the frame loop     %8ld\n", frameAllocations);
    return 0;
}
