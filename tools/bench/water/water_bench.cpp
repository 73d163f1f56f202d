// Benchmarks of the sea's frame: Animate, the grid fill with its normals, and
// both together, per kernel set and quality, beside the plain scalar reference
// in the same run. A frame that allocates or a result that differs from the
// reference fails the run.
#include "media/render_context.h"
#include "tests/water/memory_device.h"
#include "tests/water/reference_water.h"
#include "tests/water/water_cameras.h"
#include "water/field_kernels.h"
#include "water/water_surface.h"

#include "platform/win32/crt_random.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Every heap allocation of the process is counted, so a timed loop can show
// that a frame makes none.
namespace {
// Counts calls to the replaced operator new forms below, across all threads. It only rises, so a
// measurement is the difference of two reads. Frees are not subtracted, so a block allocated and
// released within one frame still shows up.
std::atomic<long> allocations{0};

// Returns null when memory runs out and leaves the reaction to the caller: the throwing forms
// raise bad_alloc, the nothrow forms pass the null on. An alignment of 0 asks for the default one.
void* Allocate(std::size_t size, std::size_t alignment = 0)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which the throwing operators would take for exhausted memory.
    if (size == 0)
        size = 1;
    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 100
    // bytes at alignment 64 become 128. Smaller alignments are met by malloc as it is.
    if (alignment > alignof(std::max_align_t))
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    return std::malloc(size);
}
} // namespace

void* operator new(std::size_t size)
{
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
// The array forms forward to the single-object form, so each request is counted once.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t a)
{
    if (void* p = Allocate(size, static_cast<std::size_t>(a)))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t a) { return operator new(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return Allocate(size, static_cast<std::size_t>(a));
}
// Blocks from malloc and from aligned_alloc are both released with free, so the delete forms can
// ignore size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

struct Scene {
    // Declared before the surface, so it is destroyed after it.
    watertest::MemoryDevice device;
    std::unique_ptr<CWaterSurface> surface;
    float angle = 0;

    explicit Scene(int quality)
    {
        // The generator is reseeded before Create, so whatever Create draws from it repeats from
        // one Scene to the next.
        crt_srand(0);
        // The global points at this device only while Create runs, so no pointer to a member of
        // the Scene is left behind in it.
        renderContext.currentDevice = &device;
        surface.reset(CWaterSurface::Create(quality, 50));
        renderContext.currentDevice = nullptr;
        // Room for the draw records is taken here, and clear() in FillAndDraw keeps that capacity,
        // so recording up to four draws does not allocate inside a timed loop.
        device.draws.reserve(4);
        surface->Animate();
    }

    // Moves the surface and turns the camera on every call, so successive iterations work on
    // changing input. Returns false when the range matrix or the fill reports failure; the fill is
    // not tried after a failed matrix.
    bool FillAndDraw()
    {
        device.draws.clear();
        surface->offsetZ += 0.15f;
        angle += 0.01f;
        const watertest::Camera camera = watertest::Orbit(angle);
        D3DXMATRIX range;
        return surface->ComputeRangeMatrix(camera.view, camera.projection, &range) &&
               surface->UpdateAndDrawGrid(0, range);
    }
    // Needs a fill first, since it reads the device's last vertex memory.
    const water::WaterVertex* Vertices() const
    {
        return reinterpret_cast<const water::WaterVertex*>(device.lastVertexMemory->data());
    }
};

// The reference state copied from a surface, and the corners of its last fill.
struct ReferenceScene {
    std::unique_ptr<reference::Field> field = std::make_unique<reference::Field>();
    std::vector<water::WaterVertex> vertices;
    water::HomogeneousPoint corners[4];
    int columns, rows;
    float phaseStep = 0;

    // Build it after the surface's fill: the corners and offsets are copies of the values at that
    // moment, and later frames of the surface do not reach them.
    explicit ReferenceScene(const CWaterSurface& s)
        : vertices(static_cast<size_t>(s.columns * s.rows)), columns(s.columns), rows(s.rows)
    {
        // The byte counts come from the reference's own members, so the surface's arrays must have
        // the same layout and at least that size.
        std::memcpy(field->noise, s.noiseTiles, sizeof field->noise);
        std::memcpy(field->tables, s.heightTables, sizeof field->tables);
        field->octaveCount = s.octaveCount;
        field->phase = s.phase;
        field->lastTime = s.lastTime;
        field->offsetX = s.offsetX;
        field->offsetZ = s.offsetZ;
        field->amplitudeScale = s.amplitudeScale;
        for (int c = 0; c < 4; ++c)
            corners[c] = {s.gridCorners[c].x, s.gridCorners[c].y, s.gridCorners[c].z, s.gridCorners[c].w};
    }
    void Fill() { reference::FillGrid(*field, corners, columns, rows, vertices.data()); }
};

// Failures that make the run's exit status non-zero, unlike a skip.
int failures = 0;

void Fail(benchmark::State& state, const char* why)
{
    ++failures;
    state.SkipWithError(why);
}

// Called before the Scene is built, so that its first Animate already runs on the chosen kernels.
// An unsupported set is a skip and leaves the failure count alone.
bool Select(benchmark::State& state, water::KernelLevel level)
{
    if (!water::UseKernels(level)) {
        state.SkipWithError("this processor cannot run these kernels");
        return false;
    }
    return true;
}

// Runs body once per iteration and fails the run if any iteration allocated.
template <typename Body> void TimedWithoutAllocation(benchmark::State& state, Body body)
{
    const long before = allocations.load();
    for (auto _ : state)
        body();
    // Read before the counter below is stored, because adding an entry to that map allocates too.
    const long made = allocations.load() - before;
    // An average for the report: 300 allocations in 100 iterations show as 3. The test below uses
    // the raw total, so a single allocation in the whole loop fails.
    state.counters["allocs/frame"] = static_cast<double>(made) / static_cast<double>(state.iterations());
    if (made != 0)
        Fail(state, "the frame allocated");
}

void Animate(benchmark::State& state, water::KernelLevel level)
{
    if (!Select(state, level))
        return;
    Scene scene(1);
    TimedWithoutAllocation(state, [&] { scene.surface->Animate(); });
}

void ReferenceAnimate(benchmark::State& state)
{
    Scene scene(1);
    ReferenceScene reference(*scene.surface);
    // Asking for a time 16 past the field's own lastTime gives the same step on each iteration,
    // whatever the real clock does.
    for (auto _ : state)
        reference::Animate(*reference.field, reference.field->lastTime + 16, reference.phaseStep);
}

void FillAndNormals(benchmark::State& state, water::KernelLevel level, int quality)
{
    if (!Select(state, level))
        return;
    Scene scene(quality);
    // An untimed fill that supplies the vertices to compare and sets the corners the reference
    // copies next.
    if (!scene.FillAndDraw()) {
        Fail(state, "no water in view");
        return;
    }
    ReferenceScene reference(*scene.surface);
    // Starting from the surface's own vertices means the comparison can only differ in bytes the
    // reference fill writes.
    reference.vertices.assign(scene.Vertices(), scene.Vertices() + reference.vertices.size());
    reference.Fill();
    // A bytewise comparison, so even a last-bit rounding difference or -0.0 against 0.0 counts as
    // a mismatch.
    if (std::memcmp(reference.vertices.data(), scene.Vertices(),
                    reference.vertices.size() * sizeof(water::WaterVertex))) {
        Fail(state, "the fill differs from the scalar reference");
        return;
    }
    TimedWithoutAllocation(state, [&] { benchmark::DoNotOptimize(scene.FillAndDraw()); });
}

void ReferenceFillAndNormals(benchmark::State& state, int quality)
{
    Scene scene(quality);
    // Sets the corners that ReferenceScene copies; the loop then refills that one grid.
    scene.FillAndDraw();
    ReferenceScene reference(*scene.surface);
    for (auto _ : state) {
        reference.Fill();
        benchmark::DoNotOptimize(reference.vertices.data());
    }
}

void Frame(benchmark::State& state, water::KernelLevel level, int quality)
{
    if (!Select(state, level))
        return;
    Scene scene(quality);
    TimedWithoutAllocation(state, [&] {
        scene.surface->Animate();
        benchmark::DoNotOptimize(scene.FillAndDraw());
    });
}

void ReferenceFrame(benchmark::State& state, int quality)
{
    Scene scene(quality);
    scene.FillAndDraw();
    ReferenceScene reference(*scene.surface);
    for (auto _ : state) {
        reference::Animate(*reference.field, reference.field->lastTime + 16, reference.phaseStep);
        reference.Fill();
        benchmark::DoNotOptimize(reference.vertices.data());
    }
}

} // namespace

int main(int argc, char** argv)
{
    struct Level {
        const char* name;
        water::KernelLevel level;
    };
    const Level levels[] = {{"avx2", water::KernelLevel::Avx2}, {"generic", water::KernelLevel::Generic}};
    for (const Level& l : levels)
        benchmark::RegisterBenchmark((std::string("Animate/") + l.name).c_str(), Animate, l.level)
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Animate/reference", ReferenceAnimate)->Unit(benchmark::kMicrosecond);
    // Names come out like "Frame/avx2/q:5", which lets a filter pick one part. Each quality adds
    // six benchmarks, so with the three for Animate there are 21.
    for (int q : {1, 5, 9}) {
        const std::string suffix = "/q:" + std::to_string(q);
        for (const Level& l : levels)
            benchmark::RegisterBenchmark(("FillAndNormals/" + std::string(l.name) + suffix).c_str(), FillAndNormals,
                                         l.level, q)
                ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("FillAndNormals/reference" + suffix).c_str(), ReferenceFillAndNormals, q)
            ->Unit(benchmark::kMicrosecond);
        for (const Level& l : levels)
            benchmark::RegisterBenchmark(("Frame/" + std::string(l.name) + suffix).c_str(), Frame, l.level, q)
                ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Frame/reference" + suffix).c_str(), ReferenceFrame, q)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows; anything left over ends the program before a
    // benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return failures == 0 ? 0 : 1;
}
