// The wave field against its rules: noise tiles, octave blending, the clock,
// the height query and the floating pose, and bit-exact agreement of every
// kernel set with the scalar reference over many frames.
#include "tests/water/reference_water.h"
#include "tests/water/water_test_support.h"

#include <climits>
#include <cstring>
#include <cmath>
#include <random>

namespace {

// Cell e of a tile, row by row.
int32_t Cell(const int32_t (&tile)[16][16], int e) { return tile[e / 16][e % 16]; }

// The tests count a field's elapsed time from its construction, so the clock must hold its
// starting value before this is called.
std::unique_ptr<WaveField> NewField(int windStrength = 50) { return std::make_unique<WaveField>(windStrength); }

TEST_F(WaterTest, NoiseTilesFollowTheSmoothingRuleAndWrapInsideEachTile)
{
    // The fixture has just seeded the generator with 0, which lets the test replay the same draws
    // below and rebuild the tiles by hand.
    auto field = NewField();
    field->BuildNoiseTiles();
    // The 65537th draw follows: nothing else consumed the generator.
    const int next = crt_rand();

    // One draw goes to each cell: 256 tiles of 16 x 16 cells make 65536. A draw of 0 becomes -2
    // and one of 32767 becomes 2.
    crt_srand(0);
    std::vector<double> r(65536);
    for (double& value : r)
        value = (crt_rand() / 32767.0 - 0.5) * 4.0;
    // Both sequences must now stand at the same draw, which proves that the build took exactly one
    // number per cell.
    EXPECT_EQ(crt_rand(), next);

    // Inside this test the name hides the Cell function above.
    struct Cell {
        int tile, row, column;
    };
    // Corners and edges take their neighbours from the opposite side of the
    // same tile, never from the next tile.
    const Cell cells[] = {{0, 0, 0}, {0, 15, 15}, {1, 0, 15}, {17, 8, 8}, {255, 15, 0}, {128, 7, 15}};
    for (const Cell& c : cells) {
        // Adding 16 before the remainder keeps a neighbour index of -1 from staying negative: -1
        // becomes 15, and 16 becomes 0. The tile number is never changed, so the wrap stays within
        // one tile.
        auto at = [&](int j, int i) { return r[256 * c.tile + 16 * ((j + 16) % 16) + (i + 16) % 16]; };
        // The centre weighs 6 and its eight neighbours 1 each, 14 in all, hence the division by 14
        // below.
        double s = 6 * at(c.row, c.column);
        for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di)
                if (dj || di)
                    s += at(c.row + dj, c.column + di);
        // Tiles hold fixed-point numbers with 16384 for 1.0, so a smoothed value of 0.5 is stored
        // as 8192.
        const long expected = std::lrint(s / 14 * 16384);
        // This sum runs in double, so a last-digit difference in rounding is allowed here; the
        // next test demands exact bytes.
        EXPECT_NEAR(field->noiseTiles[c.tile][c.row][c.column], expected, 1)
            << "tile " << c.tile << " cell " << c.row << "," << c.column;
    }
}

TEST_F(WaterTest, NoiseTilesEqualTheReferenceAndLaterSurfacesContinueTheSequence)
{
    // The generator is not seeded again between the two builds, so the second field starts at draw
    // 65537 and gets different noise.
    auto first = NewField();
    first->BuildNoiseTiles();
    auto second = NewField();
    second->BuildNoiseTiles();

    // Seeding again lets the reference replay both builds from the first draw, in the same order.
    crt_srand(0);
    auto expected = std::make_unique<reference::Field>();
    reference::BuildNoiseTiles(*expected);
    EXPECT_EQ(0, std::memcmp(first->noiseTiles, expected->noise, sizeof expected->noise));
    reference::BuildNoiseTiles(*expected);
    EXPECT_EQ(0, std::memcmp(second->noiseTiles, expected->noise, sizeof expected->noise));
}

TEST(OctaveBlendWeights, SumToTheOctaveShareAndCrossIntegersWithoutAJump)
{
    // These are the shares of octaves 0, 1 and 7: 128/255, 64/255 and 1/255. Each octave has half
    // the share of the one before, and the eight add up to 1.
    for (float w : {0.50196081f, 0.2509804f, 0.0039215689f}) {
        int32_t atZero[3];
        water::OctaveBlendWeights(0.0f, w, atZero);
        EXPECT_EQ(atZero[0], atZero[1]);
        EXPECT_EQ(atZero[2], 0);
        // For the largest share this is 0.5 * 0.50196081 * 16384, about 4112.06, so 4112.
        EXPECT_EQ(atZero[0], std::lrint(0.5 * w * 16384));

        for (float phi : {0.1f, 0.5f, 0.9f}) {
            int32_t a[3];
            water::OctaveBlendWeights(phi, w, a);
            // The three weights are rounded separately, so their sum may miss the exact share by a
            // unit or two.
            EXPECT_NEAR(a[0] + a[1] + a[2], w * 16384, 2) << phi;
        }
        // Just below an integer, tile F + 1 carries what tile F carries just
        // after it, and F + 2 what F + 1 carries.
        int32_t below[3];
        // The largest float below 1 stands for the last moment before the tile index moves on by
        // one.
        water::OctaveBlendWeights(std::nextafter(1.0f, 0.0f), w, below);
        EXPECT_LE(below[0], 1);
        EXPECT_NEAR(below[1], atZero[0], 1);
        EXPECT_NEAR(below[2], atZero[1], 1);
    }
}

class AnimateTest : public WaterTest {
protected:
    void SetUp() override
    {
        // The base must run first: it installs the clock that the field reads and seeds the
        // generator that the noise tiles draw from.
        WaterTest::SetUp();
        clock.milliseconds = 1000;
        field = NewField();
        field->BuildNoiseTiles();
    }
    // An Animate that does not move the phase, to look at one phase.
    void AnimateAt(float phase)
    {
        // Animate keeps 0.99 of the old step and adds 0.00002 per elapsed millisecond. With the
        // step cleared and the clock standing still both parts are zero, so the phase stays as set
        // below.
        WaveField::phaseStep = 0;
        field->phase = phase;
        field->Animate();
    }
    std::unique_ptr<WaveField> field;
};

TEST_F(AnimateTest, AtPhaseZeroEachOctaveBlendsTilesZeroAndOneEqually)
{
    AnimateAt(0);
    EXPECT_EQ(field->octaveCount, 8);
    for (int k = 0; k < 8; ++k) {
        // Octave 0 gets 4112 and octave 7 gets 32. The third weight is zero at a whole phase, so
        // tile 2 adds nothing.
        const int32_t a = static_cast<int32_t>(std::lrint(0.5 * std::ldexp(1.0, -k) / (255.0 / 128) * 16384));
        for (int e = 0; e < 256; ++e) {
            // Each product is shifted before the addition, because shifting the sum instead could
            // differ by one. A noise value of 16384 times 4112, shifted by 15, gives 2056.
            const int32_t expected =
                ((Cell(field->noiseTiles[0], e) * a) >> 15) + ((Cell(field->noiseTiles[1], e) * a) >> 15);
            ASSERT_EQ(Cell(field->octaveTiles[k], e), expected) << "octave " << k << " cell " << e;
        }
    }
}

TEST_F(AnimateTest, CrossingAnIntegerPhaseChangesOctaveTilesOnlyByRounding)
{
    // Phase 5 is an ordinary crossing; at 256 the tile index also jumps from 255 back to 0.
    for (float whole : {5.0f, 256.0f}) {
        AnimateAt(std::nextafter(whole, 0.0f));
        int32_t before[16][16];
        // The second AnimateAt overwrites the octave tiles, so the first result has to be copied
        // out.
        std::memcpy(before, field->octaveTiles[0], sizeof before);
        AnimateAt(whole);
        for (int e = 0; e < 256; ++e)
            ASSERT_NEAR(Cell(field->octaveTiles[0], e), Cell(before, e), 2) << "phase " << whole << " cell " << e;
    }
}

TEST_F(AnimateTest, TileIndicesWrapAroundTheRing)
{
    // The whole part picks tile 255, so the next two tiles are 0 and 1. The fraction 0.25 is exact
    // in a float, which lets the weights be compared without tolerance.
    AnimateAt(255.25f);
    int32_t a[3];
    water::OctaveBlendWeights(0.25f, field->octaveWeights[0], a);
    for (int e = 0; e < 256; ++e) {
        const int32_t expected = ((Cell(field->noiseTiles[255], e) * a[0]) >> 15) +
                                 ((Cell(field->noiseTiles[0], e) * a[1]) >> 15) +
                                 ((Cell(field->noiseTiles[1], e) * a[2]) >> 15);
        ASSERT_EQ(Cell(field->octaveTiles[0], e), expected) << e;
    }
}

TEST_F(WaterTest, PhaseStepTakesTheTrueTimeAcrossAMillisecondWrap)
{
    // The unsigned difference from 0xFFFFFF00 to 0x10 is 0x110, or 272 milliseconds; a signed or
    // wider subtraction would give a huge or negative time.
    clock.milliseconds = 0xFFFFFF00u;
    auto field = NewField();
    field->BuildNoiseTiles();
    clock.milliseconds = 0x10;
    field->Animate();
    EXPECT_FLOAT_EQ(WaveField::phaseStep, 272 * 0.00002f);
    EXPECT_FLOAT_EQ(field->phase, 272 * 0.00002f);
    EXPECT_EQ(field->lastTime, 0x10u);
}

TEST_F(WaterTest, PhaseSpeedSettlesAtTwoPerSecondFromAStillSea)
{
    auto field = NewField();
    field->BuildNoiseTiles();
    // Each frame adds 20 * 0.00002 = 0.0004 and keeps 0.99 of the old step, so the step settles at
    // 0.0004 / 0.01 = 0.04 per 20 ms, which is 2 per second. After 100 frames it has covered 1 -
    // 0.99^100, about 0.634 of the way.
    for (int frame = 1; frame <= 1000; ++frame) {
        clock.milliseconds += 20;
        field->Animate();
        if (frame == 100) {
            EXPECT_NEAR(WaveField::phaseStep, 0.04f * 0.634f, 0.001f);
        }
    }
    EXPECT_NEAR(WaveField::phaseStep, 0.04f, 0.0001f);
}

// Two devices' surfaces smooth one shared step, each with its own frame time.
TEST_F(WaterTest, SurfacesShareOnePhaseStep)
{
    // The first field sees 500 + 100 = 600 ms and sets the step to 0.012. The second sees only its
    // own 100 ms and smooths on from there: 0.012 * 0.99 + 0.002 = 0.01388.
    auto first = NewField();
    clock.milliseconds += 500;
    auto second = NewField();
    clock.milliseconds += 100;
    first->Animate();
    const float afterFirst = 600 * 0.00002f;
    EXPECT_FLOAT_EQ(first->phase, afterFirst);
    second->Animate();
    const float afterSecond = afterFirst * 0.99f + 100 * 0.00002f;
    EXPECT_FLOAT_EQ(WaveField::phaseStep, afterSecond);
    EXPECT_FLOAT_EQ(second->phase, afterSecond);
}

// Every strength with a finite, positive scale is used as stored; only those
// that would divide by zero or below (160 and up) take the dialog's strongest.
TEST_F(WaterTest, AmplitudeScaleKeepsEveryStrengthItCanUse)
{
    struct Case {
        int stored, used;
    };
    // The divisor is 3200 - 20 * strength: 20 at 159 and zero at 160, where the fallback to 101
    // gives 1180. Negative strengths only enlarge it.
    const Case cases[] = {{0, 0},     {1, 1},       {50, 50},           {101, 101},    {102, 102},
                          {150, 150}, {159, 159},   {160, 101},         {161, 101},    {1000, 101},
                          {-1, -1},   {-500, -500}, {INT_MIN, INT_MIN}, {INT_MAX, 101}};
    for (const Case& c : cases) {
        const WaveField field(c.stored);
        // Converting to float before multiplying keeps INT_MIN from overflowing an int.
        EXPECT_EQ(field.amplitudeScale, 1.0f / (3200.0f - 20.0f * static_cast<float>(c.used))) << c.stored;
        EXPECT_TRUE(std::isfinite(field.amplitudeScale) && field.amplitudeScale > 0) << c.stored;
    }
    EXPECT_EQ(WaveField(150).amplitudeScale, 1.0f / 200.0f);
}

TEST_F(AnimateTest, HeightIsZeroBeforeTheFirstAnimate)
{
    // SetUp has already built the noise, so the zero comes from the missing Animate.
    for (float x : {0.0f, -17.5f, 1000.0f})
        EXPECT_EQ(field->HeightAt(x, x * 0.5f), 0.0f);
}

// The coordinate whose fixed-point cell coordinate is that of x plus delta.
float ShiftedCoordinate(float x, int32_t delta)
{
    // One unit of x is 1556.48 fixed-point units, and a cell is 4096 of them, so a unit covers
    // 0.38 of a cell.
    const int32_t target = water::NearestInt(x * 1556.48f) + delta;
    float y = static_cast<float>(target) / 1556.48f;
    // The division rounds, so y may land beside the target; these loops walk it float by float
    // until it converts to exactly that integer. This needs floats near y to lie closer together
    // than one fixed-point unit.
    while (water::NearestInt(y * 1556.48f) < target)
        y = std::nextafter(y, INFINITY);
    while (water::NearestInt(y * 1556.48f) > target)
        y = std::nextafter(y, -INFINITY);
    return y;
}

TEST_F(AnimateTest, HeightRepeatsExactlyEvery128CellsAlsoAcrossZero)
{
    clock.milliseconds += 5000;
    // The step becomes 0.3 * 0.99 + 5000 * 0.00002 = 0.397, so the phase lies between tiles.
    WaveField::phaseStep = 0.3f;
    field->Animate();
    // 128 cells of 4096 units are 524288, or about 336.8 units of x.
    const int32_t period = 128 * 4096;
    const float points[][2] = {{0.0f, 0.0f}, {3.7f, -12.25f}, {-1.0f, -0.001f}, {-250.0f, 80.0f}, {123.4f, 5.5f}};
    // Without this flag a field of nothing but zeros would pass every comparison below.
    bool sawWave = false;
    for (const auto& p : points) {
        const float h = field->HeightAt(p[0], p[1]);
        sawWave = sawWave || h != 0;
        for (int32_t delta : {period, -period, 3 * period}) {
            EXPECT_EQ(field->HeightAt(ShiftedCoordinate(p[0], delta), p[1]), h) << p[0] << "," << p[1];
            EXPECT_EQ(field->HeightAt(p[0], ShiftedCoordinate(p[1], delta)), h) << p[0] << "," << p[1];
        }
    }
    EXPECT_TRUE(sawWave);
}

TEST_F(AnimateTest, OffsetsMoveTheSeaUnderAFixedPoint)
{
    field->Animate();
    const float h = field->HeightAt(2.0f, 7.15f);
    // The offset is added to z, so 7.0 now reads the place that 7.15 read before.
    field->offsetZ = 0.15f;
    EXPECT_EQ(field->HeightAt(2.0f, 7.0f), h);
}

TEST_F(WaterTest, FloatPoseOnAFlatSeaIsTheSunkIdentity)
{
    auto field = NewField();
    float pose[4][4];
    field->FloatPose(10, 20, pose);
    // The translation stands in the fourth row, so points are row vectors multiplied from the
    // left. The -10 sinks the body below a water level of zero.
    const float expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, -10, 0, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(pose[r][c], expected[r][c]) << r << "," << c;
}

// Where the sea is higher the body's end rises: a point at the bow or the
// starboard side, moved by the pose, lands above the centre.
TEST_F(WaterTest, FloatPoseTiltsTowardsTheHigherWater)
{
    struct Case {
        bool alongZ;
        int slope; // table units per row or column near the origin
    };
    for (const Case c : {Case{true, 200}, Case{true, -200}, Case{false, 200}, Case{false, -200}}) {
        auto field = NewField(101);
        // Animate would set this count; the tables are filled by hand here, so it has to be set by
        // hand too.
        field->octaveCount = 8;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const int n = c.alongZ ? y : x;
                // Indices from 64 up count as negative, so 127 means -1 and the ramp runs straight
                // through the origin. Its jump lies at index 64, far from the points that the pose
                // reads.
                field->heightTables[0][y][x] = (n < 64 ? n : n - 128) * c.slope;
                field->heightTables[1][y][x] = 0;
            }
        float m[4][4];
        field->FloatPose(10, 20, m);
        // (a, 0, 0) or (0, 0, b) times the rotation rows.
        const float rise = c.alongZ ? 20 * m[2][1] : 10 * m[0][1];
        EXPECT_EQ(rise > 0, c.slope > 0) << (c.alongZ ? "pitch" : "roll") << " slope " << c.slope;
        EXPECT_NE(rise, 0);
        // A slope along one axis must leave the other axis level.
        const float other = c.alongZ ? m[0][1] : m[2][1];
        EXPECT_EQ(other, 0);
        // An exactly antisymmetric ramp keeps the centre at the mean level.
        EXPECT_NEAR(m[3][1], -10, 0.05f);
    }
}

class FieldExactness : public WaterKernelTest {};

TEST_P(FieldExactness, EveryFrameEqualsTheScalarReference)
{
    // The clock starts 65536 ms before its wrap, and the leap at frame 200 carries it across.
    clock.milliseconds = 0xFFFF0000u;
    auto field = NewField(73);
    field->BuildNoiseTiles();
    crt_srand(0);
    auto expected = std::make_unique<reference::Field>();
    reference::BuildNoiseTiles(*expected);
    expected->lastTime = clock.milliseconds;
    // Copying the scale keeps this test to the animation and the heights; the scale has its own
    // test.
    expected->amplitudeScale = field->amplitudeScale;
    float expectedStep = 0;

    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(-2000.0f, 2000.0f);
    for (int frame = 0; frame < 400; ++frame) {
        // Steady frames, stalls and one leap that moves far along the ring.
        clock.milliseconds += frame == 200 ? 900000u : (frame % 50 == 0 ? 250u : 16u + frame % 7);
        // The leap adds 900000 * 0.00002 = 18 to the step, which then fades by one percent a
        // frame, so the phase runs round the 256 tiles several times before the end.
        field->Animate();
        reference::Animate(*expected, clock.milliseconds, expectedStep);
        ASSERT_EQ(field->phase, expected->phase) << frame;
        ASSERT_EQ(0, std::memcmp(field->octaveTiles, expected->octave, sizeof expected->octave)) << frame;
        ASSERT_EQ(0, std::memcmp(field->heightTables, expected->tables, sizeof expected->tables)) << frame;
        field->offsetZ += 0.15f;
        expected->offsetZ = field->offsetZ;
        for (int n = 0; n < 20; ++n) {
            // The range spans several 336.8-unit periods on both sides of zero, so wrapped and
            // negative cells are read as well.
            const float x = coordinate(random), z = coordinate(random);
            ASSERT_EQ(field->HeightAt(x, z), reference::HeightAt(*expected, x, z)) << x << "," << z;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, FieldExactness,
                         ::testing::Values(water::KernelLevel::Generic, water::KernelLevel::Avx2), KernelName);

} // namespace
