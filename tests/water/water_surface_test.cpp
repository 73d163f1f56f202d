// The projected grid: sizes per quality, the buffers it builds, the range
// matrix, the fill against the scalar reference on real camera paths, and a
// surface whose buffers fail or whose view reaches behind the eye.
#include "media/render_context.h"
#include "tests/water/memory_device.h"
#include "tests/water/reference_water.h"
#include "tests/water/water_cameras.h"
#include "tests/water/water_test_support.h"
#include "water/water_surface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace {

using water::WaterVertex;

using watertest::Camera;
using watertest::LookFrom;
using watertest::Orbit;

// Gives each test a memory-backed device through the global renderContext. A test makes a surface,
// lets DrawFrame fill its vertex buffer, then compares Vertices() with ReferenceFill(), which
// recomputes the same grid from the surface's current state.
class SurfaceTest : public WaterTest {
protected:
    void SetUp() override
    {
        WaterTest::SetUp();
        renderContext.currentDevice = &device;
    }
    void TearDown() override
    {
        // Cleared before the base tears down, so nothing there still sees the device. Surfaces are
        // locals of the test body and have released their buffers by now.
        renderContext.currentDevice = nullptr;
        WaterTest::TearDown();
    }
    // The caller owns the surface. Its buffers come from whatever renderContext.currentDevice and
    // the failure script are at this moment, so both must be set up first.
    std::unique_ptr<CWaterSurface> Make(int quality, int wind = 40)
    {
        return std::unique_ptr<CWaterSurface>(CWaterSurface::Create(quality, wind));
    }
    // Reads the newest vertex buffer, whichever surface made it. The pointer is null once that
    // buffer is released, so call this only while its surface is alive.
    const WaterVertex* Vertices() const
    {
        return reinterpret_cast<const WaterVertex*>(device.lastVertexMemory->data());
    }
    // What the shading's draw does with the grid: fill and draw when water is in view.
    bool DrawFrame(CWaterSurface& surface, const Camera& camera)
    {
        D3DXMATRIX range;
        if (!surface.ComputeRangeMatrix(camera.view, camera.projection, &range))
            return false;
        // False can thus mean either that no water is in view or that the fill failed; tests that
        // need to tell them apart call the two steps themselves.
        return surface.UpdateAndDrawGrid(0, range);
    }
    // The reference fill from the surface's own field state and corners.
    std::vector<WaterVertex> ReferenceFill(const CWaterSurface& surface)
    {
        // The field holds about 390 KB of arrays, too much to put on the stack lightly. Only what
        // HeightAt reads is copied in, so this checks the fill and not the animation that made the
        // tables.
        auto field = std::make_unique<reference::Field>();
        std::memcpy(field->tables, surface.heightTables, sizeof field->tables);
        field->octaveCount = surface.octaveCount;
        field->offsetX = surface.offsetX;
        field->offsetZ = surface.offsetZ;
        field->amplitudeScale = surface.amplitudeScale;
        water::HomogeneousPoint corners[4];
        // These are the corners of the latest fill, so call this after the draw under test and
        // before the surface is animated, moved or drawn again.
        for (int c = 0; c < 4; ++c)
            corners[c] = {surface.gridCorners[c].x, surface.gridCorners[c].y, surface.gridCorners[c].z,
                          surface.gridCorners[c].w};
        // Starts from the surface's own vertices because FillGrid writes neither colours nor
        // border normals. Those therefore compare equal whatever they hold, and
        // FillKeepsColoursAndBorderNormalsAndPointsInteriorNormalsUp checks them instead.
        std::vector<WaterVertex> expected(Vertices(), Vertices() + surface.columns * surface.rows);
        reference::FillGrid(*field, corners, surface.columns, surface.rows, expected.data());
        return expected;
    }

    watertest::MemoryDevice device;
};

TEST_F(SurfaceTest, GridSizeFollowsTheQualityAndClampsOutsideOneToNine)
{
    struct Case {
        int quality, columns, rows;
    };
    // The columns follow 32 + 18.5 * (quality - 1), cut to a whole number: quality 2 gives 50.5,
    // so 50. Rows are twice the columns. The largest grid has 180 * 360 = 64800 vertices, which
    // 16-bit indices can still reach.
    const Case cases[] = {{-3, 32, 64},  {0, 32, 64},   {1, 32, 64},    {2, 50, 100},    {5, 106, 212},
                          {8, 161, 322}, {9, 180, 360}, {10, 180, 360}, {1000, 180, 360}};
    for (const Case& c : cases) {
        int columns = 0, rows = 0;
        CWaterSurface::GridSize(c.quality, &columns, &rows);
        EXPECT_EQ(columns, c.columns) << c.quality;
        EXPECT_EQ(rows, c.rows) << c.quality;
    }
}

TEST_F(SurfaceTest, BuildsItsBuffersWithColoursUpwardNormalsAndSixteenBitIndices)
{
    for (int quality : {1, 9}) {
        auto surface = Make(quality);
        ASSERT_TRUE(surface);
        const int n = surface->columns, m = surface->rows;
        ASSERT_EQ(device.vertexBuffers.size(), 1u);
        // A vertex is six floats and a 32-bit colour, 28 bytes. The format 0x52 checked next is
        // the flags for position (0x02), normal (0x10) and diffuse colour (0x40).
        EXPECT_EQ(device.vertexBuffers[0].length, static_cast<UINT>(n * m * 28));
        EXPECT_EQ(device.vertexBuffers[0].fvf, 0x52u);
        EXPECT_EQ(device.vertexBuffers[0].pool, D3DPOOL_MANAGED);
        ASSERT_EQ(device.indexBuffers.size(), 1u);
        // Each cell takes two triangles, six indices of two bytes, hence 12.
        EXPECT_EQ(device.indexBuffers[0].length, static_cast<UINT>((n - 1) * (m - 1) * 12));
        EXPECT_EQ(device.indexBuffers[0].format, D3DFMT_INDEX16);
        EXPECT_EQ(device.indexBuffers[0].usage, static_cast<DWORD>(D3DUSAGE_WRITEONLY));
        EXPECT_EQ(device.indexBuffers[0].pool, D3DPOOL_DEFAULT);

        const WaterVertex* v = Vertices();
        for (int k = 0; k < n * m; ++k) {
            ASSERT_EQ(v[k].diffuse, 0xE0C0FFAAu) << k;
            ASSERT_TRUE(v[k].nx == 0 && v[k].ny == 1 && v[k].nz == 0) << k;
        }
        const auto* index = reinterpret_cast<const uint16_t*>(device.lastIndexMemory->data());
        // Both triangles share the diagonal from vertex 1 to vertex n. Only the first and last
        // cells are pinned here; BandOrderDrawsEveryTriangleOfTheGridExactlyOnce covers those
        // between, whose order is free.
        const uint16_t firstCell[6] = {
            0, 1, static_cast<uint16_t>(n), static_cast<uint16_t>(n), 1, static_cast<uint16_t>(n + 1)};
        EXPECT_EQ(0, std::memcmp(index, firstCell, sizeof firstCell));
        // For quality 1 the grid is 32 x 64 with 1953 cells, so the last one starts at index 11712
        // and runs from vertex 2014 to vertex 2047.
        const size_t last = static_cast<size_t>((n - 1) * (m - 1) - 1) * 6;
        EXPECT_EQ(index[last + 5], n * m - 1);
        EXPECT_EQ(index[last], (m - 2) * n + n - 2);

        // Release comes first so that the counts below show leaks. The records are cleared because
        // the next round again expects exactly one buffer of each kind.
        surface.reset();
        device.vertexBuffers.clear();
        device.indexBuffers.clear();
        EXPECT_EQ(device.liveBuffers, 0);
        EXPECT_EQ(device.References(), 1u);
    }
}

// The index order may change for speed, the triangles may not: each cell's
// two, with their diagonal and winding, exactly once.
TEST(GridIndices, BandOrderDrawsEveryTriangleOfTheGridExactlyOnce)
{
    std::vector<std::pair<int, int>> sizes = {{2, 2}, {3, 5}, {17, 4}, {18, 3}, {33, 2}, {40, 7}};
    for (int quality = 1; quality <= 9; ++quality) {
        int columns = 0, rows = 0;
        CWaterSurface::GridSize(quality, &columns, &rows);
        sizes.emplace_back(columns, rows);
    }
    // A triangle as its vertices rotated to start at the smallest: the same
    // triangle with the same winding compares equal, a flipped one does not.
    using Triangle = std::array<int, 3>;
    // For example (5, 2, 9) becomes (2, 9, 5), while the flipped (9, 2, 5) becomes (2, 5, 9).
    auto canonical = [](int a, int b, int c) {
        Triangle t = {a, b, c};
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        return t;
    };
    for (const auto& [columns, rows] : sizes) {
        const size_t count = static_cast<size_t>((columns - 1) * (rows - 1)) * 6;
        // One spare slot holds a marker, so a write just past the last index shows up.
        std::vector<uint16_t> indices(count + 1, 0xBEEF);
        CWaterSurface::WriteGridIndices(columns, rows, indices.data());
        ASSERT_EQ(indices[count], 0xBEEF) << "written past the end at " << columns << " x " << rows;

        std::map<Triangle, int> seen;
        for (size_t i = 0; i < count; i += 3)
            ++seen[canonical(indices[i], indices[i + 1], indices[i + 2])];
        for (int r = 0; r + 1 < rows; ++r)
            for (int c = 0; c + 1 < columns; ++c) {
                const int here = r * columns + c, below = here + columns;
                // The same two triangles as the first cell of the built buffer, moved to this
                // cell. Their shared edge is here + 1 to below, so the other diagonal would not be
                // found.
                for (const Triangle& t : {canonical(here, here + 1, below), canonical(below, here + 1, below + 1)}) {
                    auto it = seen.find(t);
                    ASSERT_TRUE(it != seen.end() && it->second == 1)
                        << columns << " x " << rows << ": cell " << c << "," << r << " drawn "
                        << (it == seen.end() ? 0 : it->second) << " times";
                    // Found triangles are removed, so whatever remains after all cells are visited
                    // belongs to no cell.
                    seen.erase(it);
                }
            }
        EXPECT_TRUE(seen.empty()) << columns << " x " << rows << ": triangles that are no cell's";
    }
}

TEST_F(SurfaceTest, GridCornersLieOnTheSeaPlane)
{
    auto surface = Make(5);
    for (float angle : {0.0f, 1.3f, 4.0f, 9.7f}) {
        const Camera camera = Orbit(angle);
        D3DXMATRIX range;
        ASSERT_TRUE(surface->ComputeRangeMatrix(camera.view, camera.projection, &range));
        for (float u : {0.0f, 1.0f})
            for (float v : {0.0f, 1.0f}) {
                const D3DXVECTOR4 p = surface->ProjectGridCorner(u, v, range);
                // The corner is homogeneous, so w must be nonzero before the division means
                // anything.
                ASSERT_NE(p.w, 0);
                EXPECT_NEAR(p.y / p.w, 0, 1e-3f) << angle;
            }
    }
}

TEST_F(SurfaceTest, ACameraLookingUpFromAboveTheSlabSeesNoWaterAndLeavesTheBuffer)
{
    auto surface = Make(1);
    // A successful draw first, so there is a filled buffer and a draw count that the second camera
    // could disturb.
    ASSERT_TRUE(DrawFrame(*surface, Orbit(0)));
    const std::vector<BYTE> before = *device.lastVertexMemory;
    const size_t draws = device.draws.size();
    // The small z offset keeps the view direction from being parallel to the up vector, where a
    // look-at matrix has no defined sideways axis.
    EXPECT_FALSE(DrawFrame(*surface, LookFrom({0, 40, 0}, {0, 100, 0.01f})));
    EXPECT_EQ(*device.lastVertexMemory, before);
    EXPECT_EQ(device.draws.size(), draws);
}

TEST_F(SurfaceTest, PassZeroFillsAndBindsEveryPassDraws)
{
    auto surface = Make(5);
    surface->Animate();
    D3DXMATRIX range;
    const Camera camera = Orbit(2);
    ASSERT_TRUE(surface->ComputeRangeMatrix(camera.view, camera.projection, &range));
    ASSERT_TRUE(surface->UpdateAndDrawGrid(0, range));
    const int locks = device.vertexLocks;
    ASSERT_TRUE(surface->UpdateAndDrawGrid(1, range));
    // An unchanged lock count shows that pass 1 reuses the vertices pass 0 wrote.
    EXPECT_EQ(device.vertexLocks, locks);
    ASSERT_EQ(device.draws.size(), 2u);
    for (const watertest::DrawCall& d : device.draws) {
        EXPECT_EQ(d.type, D3DPT_TRIANGLELIST);
        EXPECT_EQ(d.minIndex, 0u);
        // Quality 5 is 106 x 212: 22472 vertices, and 105 * 211 cells of two triangles make 44310.
        EXPECT_EQ(d.vertexCount, 22472u);
        EXPECT_EQ(d.startIndex, 0u);
        EXPECT_EQ(d.primitiveCount, 44310u);
        EXPECT_EQ(d.vertexShader, 0x52u);
        EXPECT_EQ(d.stream, surface->vertexBuffer);
        EXPECT_EQ(d.stride, 28u);
        EXPECT_EQ(d.indices, surface->indexBuffer);
        EXPECT_EQ(d.baseVertex, 0u);
    }
}

// Runs each test once per kernel level. The kernels are chosen in SetUp, before the body makes a
// surface, and a skip there keeps the body from running at all.
class SurfaceExactness : public SurfaceTest, public ::testing::WithParamInterface<water::KernelLevel> {
protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        if (!water::UseKernels(GetParam()))
            GTEST_SKIP() << "this processor cannot run these kernels";
    }
};

// Compares raw bytes, so even 0 and -0 count as different, while two NaNs with the same bits would
// pass; ExpectFinite covers that case. A failed ASSERT leaves only this function, so loops calling
// it must check HasFatalFailure. The columns serve only to turn k into a grid position for the
// message.
void ExpectSameGeometry(const std::vector<WaterVertex>& expected, const WaterVertex* actual, int columns,
                        const char* what)
{
    for (size_t k = 0; k < expected.size(); ++k)
        ASSERT_EQ(0, std::memcmp(&expected[k], &actual[k], sizeof(WaterVertex)))
            << what << ": vertex " << k % columns << "," << k / columns << " is (" << actual[k].x << "," << actual[k].y
            << "," << actual[k].z << " / " << actual[k].nx << "," << actual[k].ny << "," << actual[k].nz
            << "), expected (" << expected[k].x << "," << expected[k].y << "," << expected[k].z << " / "
            << expected[k].nx << "," << expected[k].ny << "," << expected[k].nz << ")";
}

TEST_P(SurfaceExactness, EveryQualityAndFrameEqualsTheScalarReference)
{
    for (int quality = 1; quality <= 9; ++quality) {
        auto surface = Make(quality);
        ASSERT_TRUE(surface);
        const int frames = quality == 1 || quality == 9 ? 60 : 6;
        for (int frame = 0; frame < frames; ++frame) {
            // Animate takes its time step from this clock; without the advance the phase would
            // move only by what is left of the smoothed step.
            clock.milliseconds += 17;
            surface->Animate();
            // Moves the field under the grid, so the fill is also compared with a nonzero offset.
            surface->offsetZ += 0.15f;
            // Adding the quality starts each grid at a different point of the orbit.
            ASSERT_TRUE(DrawFrame(*surface, Orbit(0.37f * frame + quality)));
            ExpectSameGeometry(ReferenceFill(*surface), Vertices(), surface->columns, "orbit");
            if (HasFatalFailure())
                return;
        }
    }
}

// Needed beside the byte comparison, which would accept a NaN that the surface and the reference
// both produce.
void ExpectFinite(const WaterVertex* v, int count)
{
    for (int k = 0; k < count; ++k) {
        const float values[6] = {v[k].x, v[k].y, v[k].z, v[k].nx, v[k].ny, v[k].nz};
        for (float value : values)
            ASSERT_TRUE(std::isfinite(value)) << "vertex " << k;
    }
}

// Before the first Animate the sea is flat; tables written by hand may hold
// values wider than 16 bits. Both still match the reference.
TEST_P(SurfaceExactness, FlatAndWideTablesEqualTheScalarReference)
{
    auto surface = Make(4);
    ASSERT_TRUE(DrawFrame(*surface, Orbit(1)));
    ExpectSameGeometry(ReferenceFill(*surface), Vertices(), surface->columns, "flat");
    for (int k = 0; k < surface->columns * surface->rows; ++k)
        ASSERT_EQ(Vertices()[k].y, 0.0f);

    // Nothing has been animated, so the count is still the flat sea's. Eight makes the fill read
    // both tables.
    surface->octaveCount = 8;
    for (int g = 0; g < 2; ++g)
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                surface->heightTables[g][y][x] = ((x * 7 + y * 13 + g) % 97 - 48) * 1500;
    ASSERT_TRUE(DrawFrame(*surface, Orbit(2)));
    ExpectSameGeometry(ReferenceFill(*surface), Vertices(), surface->columns, "wide tables");
}

// Cameras in and under the slab, looking up or along the sea, collect points
// that project from behind the eye: the grid stays finite and exact.
TEST_P(SurfaceExactness, ViewsFromInsideTheSlabGiveFiniteExactVertices)
{
    auto surface = Make(3);
    surface->Animate();
    std::vector<Camera> cameras = {LookFrom({0, 1, 0}, {0, 50, 1}),      LookFrom({0, 0.5f, 0}, {0, 0.5f, -10}),
                                   LookFrom({0, -2, 0}, {3, -1, -10}),   LookFrom({0, 2.9f, 0}, {1, -40, 0.1f}),
                                   LookFrom({5, 10, 5}, {5, 10.5f, -5}), LookFrom({0, -20, 0}, {0, 10, -1})};
    // The fixed seed gives the same cameras on each run with a given standard library.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> spread(-60, 60), height(-8, 12);
    for (int n = 0; n < 60; ++n)
        cameras.push_back(LookFrom({spread(random), height(random), spread(random)},
                                   {spread(random), height(random), spread(random)}));
    int drawn = 0;
    for (const Camera& camera : cameras) {
        // Some of these views hold no water and are passed over. The count checked at the end
        // keeps the test from passing with hardly anything drawn.
        if (!DrawFrame(*surface, camera))
            continue;
        ++drawn;
        ExpectFinite(Vertices(), surface->columns * surface->rows);
        ExpectSameGeometry(ReferenceFill(*surface), Vertices(), surface->columns, "camera in the slab");
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(drawn, 10);
}

// Range matrices whose grid meets the eye's plane: corners that are not
// finite (grid lines parallel to the sea), and a row whose homogeneous w is
// exactly 0 with points on both sides of the eye around it. Only the points
// that divide to infinity or NaN move (to the far distance); the rows beside
// keep their far positions as computed, beyond the fixed-point range too.
TEST_P(SurfaceExactness, GridRowsThroughTheEyeAreGuardedOnlyWhereNotFinite)
{
    auto surface = Make(1);
    surface->Animate();
    // Row 20's v, summed as the fill sums it. Writing 20 * dv could differ in the last bit, and w
    // in that row would then be tiny instead of 0.
    float vStar = 0;
    const float dv = 1.0f / static_cast<float>(surface->rows - 1);
    for (int j = 0; j < 20; ++j)
        vStar += dv;
    D3DXMATRIX parallel;
    D3DXMatrixIdentity(&parallel);
    // (u, v, z, 1) -> (1e5 u, z, 100 v, v - v*): corners (1e5 u, 0, 100 v, v - v*).
    const D3DXMATRIX throughEye(1e5f, 0, 0, 0, 0, 0, 100, 1, 0, 1, 0, 0, 0, 0, 0, -vStar);
    for (const D3DXMATRIX& range : {parallel, throughEye}) {
        ASSERT_TRUE(surface->UpdateAndDrawGrid(0, range));
        const WaterVertex* v = Vertices();
        ExpectFinite(v, surface->columns * surface->rows);
        // Column 1 is used because x is nonzero there: 1e5 / 31 over 0 is infinite. In column 0
        // the second matrix gives 0 / 0 instead, the NaN case.
        EXPECT_EQ(std::fabs(v[20 * surface->columns + 1].x), water::kFarCoordinate);
        ExpectSameGeometry(ReferenceFill(*surface), v, surface->columns, "row through the eye");
    }
    // The buffer now holds the second matrix's grid. Row 20 is left out below because its points
    // were moved to the far distance.
    const WaterVertex* v = Vertices();
    float farthest = 0;
    for (int k = 0; k < surface->columns * surface->rows; ++k)
        if (k / surface->columns != 20)
            farthest = std::max(farthest, std::fabs(v[k].x));
    // The limit is about 1.38 million, above the far distance of 1 million, so a fill that clamped
    // finite points would fail here. Row 19 has w near -1/63, which puts its last point about 6.3
    // million away.
    EXPECT_GT(farthest, 2147483648.0f / 1556.48f) << "a point whose cell coordinate is past 32 bits";
}

INSTANTIATE_TEST_SUITE_P(Kernels, SurfaceExactness,
                         ::testing::Values(water::KernelLevel::Generic, water::KernelLevel::Avx2), KernelName);

TEST_F(SurfaceTest, FillKeepsColoursAndBorderNormalsAndPointsInteriorNormalsUp)
{
    auto surface = Make(2);
    for (int frame = 0; frame < 5; ++frame) {
        clock.milliseconds += 40;
        surface->Animate();
        ASSERT_TRUE(DrawFrame(*surface, Orbit(frame * 2.0f)));
    }
    const int n = surface->columns, m = surface->rows;
    const WaterVertex* v = Vertices();
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < n; ++i) {
            const WaterVertex& p = v[j * n + i];
            ASSERT_EQ(p.diffuse, 0xE0C0FFAAu);
            // The border keeps the upward normals written when the buffer was built, since the
            // fill computes only interior ones.
            if (i == 0 || j == 0 || i == n - 1 || j == m - 1) {
                ASSERT_TRUE(p.nx == 0 && p.ny == 1 && p.nz == 0) << i << "," << j;
            } else {
                ASSERT_GT(p.ny, 0) << i << "," << j;
                ASSERT_NEAR(p.nx * p.nx + p.ny * p.ny + p.nz * p.nz, 1, 1e-5f);
            }
        }
}

// Create must return a usable object even when a buffer cannot be made: the field still works and
// only drawing is refused.
TEST_F(SurfaceTest, BuffersThatFailLeaveTheSurfaceUndrawnAndTheNoiseSequenceIntact)
{
    struct Case {
        const char* name;
        watertest::FailureScript script;
    };
    watertest::FailureScript vb, ib, vbLock, ibLock;
    vb.createVertexBuffer = true;
    ib.createIndexBuffer = true;
    vbLock.vertexLocksBeforeFailure = 0;
    ibLock.indexLock = true;
    const Case cases[] = {
        {"vertex buffer", vb}, {"index buffer", ib}, {"first vertex lock", vbLock}, {"index lock", ibLock}};

    // The value drawn after a healthy surface marks how far construction advanced the generator.
    // Each failing case reseeds and must leave it at the same point, or whatever draws random
    // numbers next would change.
    crt_srand(0);
    auto healthy = Make(1);
    const int after = crt_rand();
    for (const Case& c : cases) {
        device.failures = c.script;
        device.draws.clear();
        // The healthy surface is still alive, so its buffers belong to the baseline.
        const int liveBefore = device.liveBuffers;
        crt_srand(0);
        auto surface = Make(1);
        ASSERT_TRUE(surface) << c.name;
        EXPECT_EQ(crt_rand(), after) << c.name;
        EXPECT_EQ(0, std::memcmp(surface->noiseTiles, healthy->noiseTiles, sizeof healthy->noiseTiles)) << c.name;
        surface->Animate();
        const Camera camera = Orbit(1);
        D3DXMATRIX range;
        ASSERT_TRUE(surface->ComputeRangeMatrix(camera.view, camera.projection, &range));
        EXPECT_FALSE(surface->UpdateAndDrawGrid(0, range)) << c.name;
        // Pass 1 is asked directly as well, because it does not fill and could otherwise draw with
        // buffers that were never completed.
        EXPECT_FALSE(surface->UpdateAndDrawGrid(1, range)) << c.name;
        EXPECT_TRUE(device.draws.empty()) << c.name;
        surface.reset();
        // A case that fails halfway may already have made one buffer; the destructor must release
        // that too.
        EXPECT_EQ(device.liveBuffers, liveBefore) << c.name;
    }
}

TEST_F(SurfaceTest, AFrameWhoseLockFailsDrawsNothingAndTheNextOneRecovers)
{
    auto surface = Make(1);
    surface->Animate();
    ASSERT_TRUE(DrawFrame(*surface, Orbit(0)));
    // The limit equals the locks made so far, so the very next one fails.
    device.failures.vertexLocksBeforeFailure = device.vertexLocks;
    device.draws.clear();
    EXPECT_FALSE(DrawFrame(*surface, Orbit(1)));
    D3DXMATRIX range;
    const Camera camera = Orbit(1);
    ASSERT_TRUE(surface->ComputeRangeMatrix(camera.view, camera.projection, &range));
    // The buffer was last filled for Orbit(0). Drawing pass 1 now would show that old grid under
    // the new camera, so a failed pass 0 must hold back the later passes too.
    EXPECT_FALSE(surface->UpdateAndDrawGrid(1, range));
    EXPECT_TRUE(device.draws.empty());
    device.failures.vertexLocksBeforeFailure = -1;
    EXPECT_TRUE(DrawFrame(*surface, Orbit(2)));
    // Counted since the clear above, so neither the failed fill nor the refused pass 1 added a
    // draw.
    EXPECT_EQ(device.draws.size(), 1u);
}

TEST_F(SurfaceTest, WithoutADeviceNothingIsCreatedOrDrawn)
{
    // Must come before Make, which is where the buffers are created.
    renderContext.currentDevice = nullptr;
    auto surface = Make(1);
    ASSERT_TRUE(surface);
    EXPECT_EQ(surface->vertexBuffer, nullptr);
    surface->Animate();
    D3DXMATRIX range;
    const Camera camera = Orbit(0);
    // The range matrix depends on the cameras and the surface alone, so it still succeeds; only
    // the draw needs a device.
    ASSERT_TRUE(surface->ComputeRangeMatrix(camera.view, camera.projection, &range));
    EXPECT_FALSE(surface->UpdateAndDrawGrid(0, range));
}

TEST_F(SurfaceTest, FloatPoseWritesTheMatrixOfTheField)
{
    auto surface = Make(1);
    clock.milliseconds += 3000;
    // The step is static, shared by all fields. A large value set before Animate moves the phase
    // well on, so the pose is taken from a moving sea.
    WaveField::phaseStep = 0.5f;
    surface->Animate();
    float plain[4][4];
    // The qualified name picks the base version, which fills a plain array; the surface's own
    // version takes a D3DXMATRIX. Both get the same arguments and must agree to the bit.
    surface->WaveField::FloatPose(10, 20, plain);
    D3DXMATRIX pose;
    surface->FloatPose(10, 20, &pose);
    EXPECT_EQ(0, std::memcmp(pose.m, plain, sizeof plain));
    EXPECT_NE(pose.m[3][1], -10.0f);
}

} // namespace
