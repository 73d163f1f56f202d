// The frame bench: renders N rounds of the real scene at a given size and
// water quality, each round today's frame (rows of cells, one draw), the new
// frame (bands of cells, the long draw flushed in pieces) and today's limit
// (today's triangles with no per-frame CPU work), interleaved so a shared
// machine's drift falls on all three alike. It reports wall and CPU time (all
// threads) per frame, the ratios with the load average on the same line,
// whether the two frames' pixels are identical, the start-up to the first
// presented frame, and the C++ allocations inside the frame loop.
//
//   frame_bench [--frames N] [--width W] [--height H] [--quality Q]
#include "tools/bench/frame/frame_harness.h"

#include "media/resource_table.h"
#include "platform/win32/module_resources.h"
#include "scene/cruise_camera.h"
#include "water/sky_box.h"
#include "platform/d3d8/device.h"
#include "platform/win32/clock.h"
#include "platform/win32/com_ptr.h"
#include "water/water_surface.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <time.h>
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

double CpuMilliseconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double LoadAverage()
{
    double load = 0;
    return getloadavg(&load, 1) == 1 ? load : -1;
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
void DrawLimitFrame(framebench::GlScene& gl, IDirect3DIndexBuffer8* indices)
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
            device->SetIndices(indices, 0);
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

// Today's index order: the grid's cells row by row.
IDirect3DIndexBuffer8* RowOrderIndices(IDirect3DDevice8* device, const CWaterSurface& water)
{
    const int n = water.columns, m = water.rows;
    IDirect3DIndexBuffer8* buffer = nullptr;
    BYTE* data = nullptr;
    if (FAILED(device->CreateIndexBuffer(static_cast<UINT>((n - 1) * (m - 1) * 12), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                         D3DPOOL_DEFAULT, &buffer)))
        return nullptr;
    if (FAILED(buffer->Lock(0, 0, &data, 0))) {
        buffer->Release();
        return nullptr;
    }
    auto* out = reinterpret_cast<uint16_t*>(data);
    for (int r = 0; r + 1 < m; ++r)
        for (int c = 0; c + 1 < n; ++c) {
            const int here = r * n + c, below = here + n;
            for (int index : {here, here + 1, below, below, here + 1, below + 1})
                *out++ = static_cast<uint16_t>(index);
        }
    buffer->Unlock();
    return buffer;
}

// Switches the device and the sea between today's frame and the new one.
struct FrameVariant {
    IDirect3DIndexBuffer8* indices;
    bool splitLongDraws;
};

void Use(framebench::GlScene& gl, const FrameVariant& v)
{
    gl.scene->water->indexBuffer = win32::ComPtr<IDirect3DIndexBuffer8>(v.indices);
    static_cast<d3d8::Device*>(gl.device)->driverQuirks().splitLongDraws = v.splitLongDraws;
}

struct Timing {
    std::vector<double> wall, cpu;
};

template <typename Draw> void Measure(Timing& t, Draw draw)
{
    const Clock::time_point w0 = Clock::now();
    const double c0 = CpuMilliseconds();
    draw();
    glFinish();
    t.cpu.push_back(CpuMilliseconds() - c0);
    t.wall.push_back(Milliseconds(w0, Clock::now()));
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

    // The same frame both ways, each from a fresh scene on a clock that stands
    // still, as the golden frames are made: the pixels must not change.
    std::vector<unsigned char> pixels[2];
    {
        win32::TestClock stillClock;
        win32::InstallTestClock(&stillClock);
        const float phaseStep = WaveField::phaseStep;
        for (int k = 0; k < 2; ++k) {
            gl.Build(WholeView, quality, 50);
            gl.Freeze(1.25f, 3.0f);
            IDirect3DIndexBuffer8* rows =
                k == 0 && gl.scene->water ? RowOrderIndices(gl.device, *gl.scene->water) : nullptr;
            win32::ComPtr<IDirect3DIndexBuffer8> own; // held while the sea draws the other order
            if (gl.scene->water)
                own = gl.scene->water->indexBuffer;
            const bool split = static_cast<d3d8::Device*>(gl.device)->driverQuirks().splitLongDraws;
            if (rows)
                Use(gl, {rows, false});
            gl.Render(0.4f);
            pixels[k] = gl.ReadPixels();
            gl.Present();
            if (rows) {
                Use(gl, {own, split});
                rows->Release();
            }
        }
        WaveField::phaseStep = phaseStep;
        win32::InstallTestClock(nullptr);
    }
    const bool identical = !pixels[0].empty() && pixels[0] == pixels[1];
    gl.Build(WholeView, quality, 50);

    CWaterSurface* water = gl.scene->water;
    if (!water || !water->indexBuffer) {
        std::fprintf(stderr, "frame_bench: the scene has no sea\n");
        return 1;
    }
    const bool quirk = static_cast<d3d8::Device*>(gl.device)->driverQuirks().splitLongDraws;
    IDirect3DIndexBuffer8* rowIndices = RowOrderIndices(gl.device, *water);
    if (!rowIndices) {
        std::fprintf(stderr, "frame_bench: no index buffer for today's order\n");
        return 1;
    }
    const win32::ComPtr<IDirect3DIndexBuffer8> ownIndices = water->indexBuffer; // held while today's order draws
    const FrameVariant today = {rowIndices, false}, fresh = {ownIndices, quirk};

    // The driver compiles its program variants in the first frames; those
    // frames are start-up, not the loop being measured.
    float angle = 0.0f;
    for (int i = 0; i < 5; ++i) {
        angle += 1.0f / 60.0f;
        for (const FrameVariant& v : {today, fresh}) {
            Use(gl, v);
            gl.Render(angle);
            gl.Present();
        }
        DrawLimitFrame(gl, rowIndices);
        gl.Present();
    }
    glFinish();

    Timing todayTime, freshTime, limitTime;
    for (Timing* t : {&todayTime, &freshTime, &limitTime}) { // the bench's own allocations stay outside the count
        t->wall.reserve(static_cast<size_t>(frames));
        t->cpu.reserve(static_cast<size_t>(frames));
    }
    const double loadBefore = LoadAverage();
    long frameAllocations = 0;
    for (int i = 0; i < frames; ++i) {
        angle += 1.0f / 60.0f;
        Use(gl, today);
        Measure(todayTime, [&] {
            gl.Render(angle);
            gl.Present();
        });
        Use(gl, fresh);
        countAllocations = true;
        Measure(freshTime, [&] {
            gl.Render(angle);
            gl.Present();
        });
        countAllocations = false;
        Use(gl, today);
        Measure(limitTime, [&] {
            DrawLimitFrame(gl, rowIndices);
            gl.Present();
        });
    }
    frameAllocations = allocations.load();
    Use(gl, fresh);
    rowIndices->Release();

    const double t = Median(todayTime.wall), n = Median(freshTime.wall), l = Median(limitTime.wall);
    const double tc = Median(todayTime.cpu), nc = Median(freshTime.cpu), lc = Median(limitTime.cpu);
    std::printf("frames %d rounds at %ux%u, water quality %d (%d x %d grid), pieces flushed: %s\n", frames, width,
                height, quality, water->columns, water->rows, quirk ? "yes" : "no (not a software rasteriser)");
    std::printf("                 wall ms   cpu ms (all threads)\n");
    std::printf("today's frame   %8.2f  %8.2f\n", t, tc);
    std::printf("new frame       %8.2f  %8.2f\n", n, nc);
    std::printf("today's limit   %8.2f  %8.2f\n", l, lc);
    std::printf("new/today %.3f  limit/today %.3f  new/limit %.3f  cpu new/today %.3f  pixels %s  load %.2f %.2f\n",
                t > 0 ? n / t : 0.0, t > 0 ? l / t : 0.0, l > 0 ? n / l : 0.0, tc > 0 ? nc / tc : 0.0,
                identical ? "identical" : "DIFFER", loadBefore, LoadAverage());
    std::printf("start-up to first presented frame %8.1f ms\n", startup);
    std::printf("  device %.1f ms, scene %.1f ms, first frame %.1f ms\n", Milliseconds(openStart, opened),
                Milliseconds(opened, built), Milliseconds(built, firstFrame));
    std::printf("allocations in the new frame loop %8ld\n", frameAllocations);
    return identical ? 0 : 3;
}
