// The wave field's construction, animation and queries. Compiled without
// floating-point contraction: every rounding here is part of the result. The
// height-table build is dispatched to the fastest kernel the processor runs.
#include "water/wave_field.h"

#include "platform/win32/clock.h"
#include "platform/win32/crt_random.h"
#include "water/field_kernels.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Being static, the speed outlives any one surface: a new surface starts at the pace already
// reached, while the first one eases in from zero.
float WaveField::phaseStep = 0;

namespace water {

int32_t NearestInt(float value)
{
#if defined(__SSE2__)
    // cvtss2si rounds by the default mode (nearest, ties to even) and gives
    // INT32_MIN for NaN and out-of-range values, as the vector form does.
    return _mm_cvtss_si32(_mm_set_ss(value));
#else
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    // The upper bound is exclusive because 2^31 does not fit in an int32_t.
    if (!(value >= -2147483648.0f && value < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(std::nearbyint(value));
#endif
}

// Squared sines at three angles 60 degrees apart sum to 3/2, so the factor 2/3 makes the weights
// add up to octaveWeight, apart from rounding. For a share of 1, phi = 0 gives 8192, 8192, 0. As
// phi nears 1 they approach 0, 8192, 8192, which matches the next tile triple at phi = 0, so the
// change of tile does not show.
void OctaveBlendWeights(float phi, float octaveWeight, int32_t out[3])
{
    const float thirdPi = 1.0471976f;
    const float twoThirds = 2.0f / 3.0f;
    for (int n = 0; n < 3; ++n) {
        const float s = std::sin((phi + static_cast<float>(2 - n)) * thirdPi);
        out[n] = NearestInt(s * s * twoThirds * octaveWeight * 16384.0f);
    }
}

int GuardWindStrength(int windStrength) { return windStrength >= 160 ? 101 : windStrength; }

} // namespace water

WaveField::WaveField(int windStrength)
{
    const int w = water::GuardWindStrength(windStrength);
    // Stronger wind shrinks the divisor and raises the waves: strength 1 gives 1 / 3180, strength
    // 101 gives 1 / 1180.
    amplitudeScale = 1.0f / (3200.0f - 20.0f * static_cast<float>(w));
    lastTime = timeGetTime();
}

int WaveField::TablesInUse() const
{
    // Four octaves fill one table, so eight give two. Before the first Animate octaveCount is 0
    // and no table is used.
    const int tables = octaveCount / 4;
    if (tables < 0)
        return 0;
    return tables < water::kTableCount ? tables : water::kTableCount;
}

void WaveField::BuildNoiseTiles()
{
    constexpr int N = water::kTileSize;
    static_assert(water::kNoiseTileCount * N * N == 65536);
    for (int t = 0; t < water::kNoiseTileCount; ++t) {
        float r[N][N];
        // The raw values lie in -2..2. They are complete before smoothing starts, so the filter
        // never reads its own output.
        for (int j = 0; j < N; ++j)
            for (int i = 0; i < N; ++i)
                r[j][i] = (static_cast<float>(crt_rand()) / 32767.0f - 0.5f) * 4.0f;
        for (int j = 0; j < N; ++j) {
            // Neighbours wrap round the edges, which lets the tile repeat without a seam. Adding N
            // - 1 rather than subtracting 1 keeps the remainder non-negative.
            const int jm = (j + N - 1) % N, jp = (j + 1) % N;
            for (int i = 0; i < N; ++i) {
                const int im = (i + N - 1) % N, ip = (i + 1) % N;
                const float s = 6.0f * r[j][i] + r[jm][i] + r[jp][i] + r[j][im] + r[j][ip] + r[jm][im] + r[jm][ip] +
                                r[jp][im] + r[jp][ip];
                // The filter weights sum to 6 + 8 = 14, so the division keeps the average within
                // -2..2, or -32768..32768 in fixed point.
                noiseTiles[t][j][i] = water::NearestInt(s / 14.0f * 16384.0f);
            }
        }
    }
}

void WaveField::Animate()
{
    octaveCount = water::kOctaveCount;
    float total = 0;
    float power = 1;
    for (int k = 0; k < water::kOctaveCount; ++k, power *= 0.5f)
        total += power;
    power = 1;
    // Each octave has half the share of the one before, normalised to a sum of 1: the first gets
    // 128 / 255, the last 1 / 255.
    for (int k = 0; k < water::kOctaveCount; ++k, power *= 0.5f)
        octaveWeights[k] = power / total;

    const uint32_t now = timeGetTime();
    // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFFB to 5 is
    // 10.
    const uint32_t dt = now - lastTime;
    lastTime = now;
    // Smooths the speed over many frames. At a steady frame time it settles at dt * 0.002, or
    // 0.032 a frame for 16 ms.
    phaseStep = phaseStep * 0.99f + static_cast<float>(dt) * 0.002f * 0.01f;
    phase += phaseStep;

    float m = 1.0f;
    for (int k = 0; k < water::kOctaveCount; ++k) {
        // Higher octaves move faster, the last about 5.3 times as fast as the first, so they do
        // not change tiles in step.
        if (k > 0)
            m *= 1.27f;
        const float x = m * phase;
        const float whole = std::floor(x);
        const float phi = x - whole;
        // Beyond 2^24 every float is an integer, so the low bits of F stay exact.
        const uint32_t f = static_cast<uint32_t>(static_cast<int64_t>(whole) & 0xFF);
        int32_t a[3];
        water::OctaveBlendWeights(phi, octaveWeights[k], a);
        const int32_t* t0 = &noiseTiles[f][0][0];
        // The mask wraps the tile sequence: f = 255 blends tiles 255, 0 and 1.
        const int32_t* t1 = &noiseTiles[(f + 1) & 0xFF][0][0];
        const int32_t* t2 = &noiseTiles[(f + 2) & 0xFF][0][0];
        int32_t* out = &octaveTiles[k][0][0];
        for (int e = 0; e < water::kTileSize * water::kTileSize; ++e)
            out[e] = ((t0[e] * a[0]) >> 15) + ((t1[e] * a[1]) >> 15) + ((t2[e] * a[2]) >> 15);
    }
    // Runs last because it reads all the octave tiles just blended; HeightAt sees the new waves
    // from here on.
    water::ActiveKernels().buildHeightTables(octaveTiles, heightTables);
}

float WaveField::HeightAt(float x, float z) const
{
    // Positions become integer table coordinates after the offset is added: 0.5 with no offset
    // gives 778.
    const int32_t cx = water::NearestInt((x + offsetX) * 1556.48f);
    const int32_t cz = water::NearestInt((z + offsetZ) * 1556.48f);
    const int32_t sum = water::SampleTables(heightTables, TablesInUse(), cx, cz);
    return static_cast<float>(sum) * 0.9f * amplitudeScale;
}

// Samples the water at the body's four extremes and turns the height differences into small
// angles, using the slope itself as the angle. Both half extents must be non-zero, since they are
// divisors. The height comes from fore and aft alone.
void WaveField::FloatPose(float halfWidth, float halfLength, float out[4][4]) const
{
    const float fore = 0.7f * HeightAt(0, halfLength);
    const float aft = 0.7f * HeightAt(0, -halfLength);
    const float right = 0.7f * HeightAt(halfWidth, 0);
    const float left = 0.7f * HeightAt(-halfWidth, 0);
    const float centre = (fore + aft) / 2.0f;
    // With fore = 2, aft = 0 and halfLength = 7 the centre is 1 and the pitch -0.1. In the matrix
    // below, a negative pitch lifts the +z end, and a positive roll lifts the +x side.
    const float pitch = -0.7f * (fore - centre) / halfLength;
    const float roll = 0.7f * 0.5f * (right - left) / halfWidth;

    // Rz(roll) x Rx(pitch), multiplied out; the zero terms add nothing.
    const float sr = std::sin(roll), cr = std::cos(roll);
    const float sp = std::sin(pitch), cp = std::cos(pitch);
    const float m[4][4] = {
        {cr, sr * cp, sr * sp, 0},
        {-sr, cr * cp, cr * sp, 0},
        {0, -sp, cp, 0},
        {0, centre - 10.0f, 0, 1},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = m[r][c];
}
