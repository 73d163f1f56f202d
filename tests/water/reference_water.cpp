// The scalar reference, one step of the rules per line.
#include "tests/water/reference_water.h"

#include "platform/win32/crt_random.h"

#include <cmath>
#include <limits>

namespace reference {
namespace {

// Ties go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4. A bare
// cast would cut toward zero instead.
int32_t Nint(float v) { return static_cast<int32_t>(std::nearbyint(v)); }

// Stretches a 16x16 octave by 1 << s with bilinear weights that add up to 1 << 2s, which the last
// shift divides out. With s = 1, x = 3, y = 0 and neighbours 10 and 20 the sum is 60, and 60 >> 2
// gives 15. Indices wrap at 16, so the result tiles.
int32_t UpSample(const int32_t d[16][16], int x, int y, int s)
{
    const int size = 1 << s;
    const int xi = x >> s, yi = y >> s, fx = x % size, fy = y % size;
    const int32_t d00 = d[yi % 16][xi % 16], d01 = d[yi % 16][(xi + 1) % 16];
    const int32_t d10 = d[(yi + 1) % 16][xi % 16], d11 = d[(yi + 1) % 16][(xi + 1) % 16];
    return ((d00 * (size - fx) + d01 * fx) * (size - fy) + (d10 * (size - fx) + d11 * fx) * fy) >> (2 * s);
}

// Coordinates carry 12 fraction bits. The mask wraps negatives too: x = -1 reads cell 127 with
// fraction 4095. Each shift drops low bits on its own, so merging them would change results.
// Entries must stay below 2^19 in size for the products to fit 32 bits.
int32_t Look(const int32_t g[128][128], int32_t x, int32_t z)
{
    const int xi = (x >> 12) & 127, zi = (z >> 12) & 127;
    const int32_t fx = x & 4095, fz = z & 4095;
    const int32_t top = (g[zi][xi] * (4096 - fx) + g[zi][(xi + 1) % 128] * fx) >> 12;
    const int32_t bottom = (g[(zi + 1) % 128][xi] * (4096 - fx) + g[(zi + 1) % 128][(xi + 1) % 128] * fx) >> 12;
    return (top * (4096 - fz) + bottom * fz) >> 12;
}

// Laid over the caller's corner array by a cast in FillGrid, so the order of the four floats
// matters.
struct Point4 {
    float x, y, z, w;
};

} // namespace

void BuildNoiseTiles(Field& field)
{
    static float r[65536];
    // The whole array is drawn before any filtering, because the filter reads neighbours on every
    // side. A draw of 0 becomes -2 and 32767 becomes 2.
    for (float& value : r)
        value = (static_cast<float>(crt_rand()) / 32767.0f - 0.5f) * 4.0f;
    for (int t = 0; t < 256; ++t)
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i) {
                auto at = [&](int jj, int ii) { return r[256 * t + 16 * ((jj + 16) % 16) + (ii + 16) % 16]; };
                // The weights add up to 14, so a patch of equal values keeps its value; a patch of
                // 2 stores 32768, one more than 16 signed bits hold.
                const float s = 6.0f * at(j, i) + at(j - 1, i) + at(j + 1, i) + at(j, i - 1) + at(j, i + 1) +
                                at(j - 1, i - 1) + at(j - 1, i + 1) + at(j + 1, i - 1) + at(j + 1, i + 1);
                field.noise[t][j][i] = Nint(s / 14.0f * 16384.0f);
            }
}

void Animate(Field& field, uint32_t now, float& phaseStep)
{
    // Until this is set the count is 0, HeightAt adds no table, and the sea is flat.
    field.octaveCount = 8;
    float total = 0;
    for (int k = 0; k < 8; ++k)
        total += std::ldexp(1.0f, -k);
    for (int k = 0; k < 8; ++k)
        field.weights[k] = std::ldexp(1.0f, -k) / total;

    // Unsigned subtraction survives the clock's wrap: from 0xFFFFFFF0 to 0x10 is 32.
    const uint32_t dt = now - field.lastTime;
    field.lastTime = now;
    // At a steady dt the step settles at dt * 0.002, so 17 gives 0.034.
    phaseStep = phaseStep * 0.99f + static_cast<float>(dt) * 0.002f * 0.01f;
    field.phase += phaseStep;

    float m = 1.0f;
    for (int k = 0; k < 8; ++k) {
        if (k > 0)
            m = m * 1.27f;
        const float x = m * field.phase;
        const float f = std::floor(x);
        const float phi = x - f;
        const long long tile = static_cast<long long>(f);
        // Squared sines 60 degrees apart add up to 3/2, so with the factor 2/3 the three tile
        // weights always total the octave's weight. At phi = 0 they share it 1/2, 1/2, 0, and near
        // phi = 1 0, 1/2, 1/2, so moving on to the next tile causes no jump.
        const float third = 1.0471976f;
        const float s0 = std::sin((phi + 2.0f) * third);
        const float s1 = std::sin((phi + 1.0f) * third);
        const float s2 = std::sin(phi * third);
        const int32_t a0 = Nint(s0 * s0 * (2.0f / 3.0f) * field.weights[k] * 16384.0f);
        const int32_t a1 = Nint(s1 * s1 * (2.0f / 3.0f) * field.weights[k] * 16384.0f);
        const int32_t a2 = Nint(s2 * s2 * (2.0f / 3.0f) * field.weights[k] * 16384.0f);
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i)
                field.octave[k][j][i] = ((field.noise[tile % 256][j][i] * a0) >> 15) +
                                        ((field.noise[(tile + 1) % 256][j][i] * a1) >> 15) +
                                        ((field.noise[(tile + 2) % 256][j][i] * a2) >> 15);
    }

    for (int g = 0; g < 2; ++g) {
        const int b = 4 * g;
        // Octave b spans the table once and octave b + 3 repeats every 16 cells, so each octave
        // has twice the detail of the one before.
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                field.tables[g][y][x] = field.octave[b + 3][y % 16][x % 16] + UpSample(field.octave[b + 2], x, y, 1) +
                                        UpSample(field.octave[b + 1], x, y, 2) + UpSample(field.octave[b], x, y, 3);
    }
}

float HeightAt(const Field& field, float x, float z)
{
    const float px = (x + field.offsetX) * 1556.48f;
    const float pz = (z + field.offsetZ) * 1556.48f;
    const int32_t cx = Nint(px), cz = Nint(pz);
    int32_t sum = 0;
    // Table 1 is read at 16 times the coordinate, which carries the doubling on from octave 3 to
    // 4. The unsigned shift may drop high bits freely, since Look uses only the low 19.
    for (int g = 0; g < field.octaveCount / 4; ++g)
        sum += Look(field.tables[g], static_cast<int32_t>(static_cast<uint32_t>(cx) << (4 * g)),
                    static_cast<int32_t>(static_cast<uint32_t>(cz) << (4 * g)));
    return static_cast<float>(sum) * 0.9f * field.amplitudeScale;
}

void FillGrid(const Field& field, const water::HomogeneousPoint corners[4], int columns, int rows,
              water::WaterVertex* vertices)
{
    const Point4* c = reinterpret_cast<const Point4*>(corners);
    const float du = 1.0f / static_cast<float>(columns - 1);
    const float dv = 1.0f / static_cast<float>(rows - 1);
    // The far distance times 1556.48 is about 1.56e9, which still fits the 32-bit coordinate in
    // HeightAt.
    const float far = 1.0e6f, largest = std::numeric_limits<float>::max();
    float v = 0;
    for (int j = 0; j < rows; ++j) {
        float u = 0;
        for (int i = 0; i < columns; ++i) {
            Point4 lower, upper, q;
            lower.x = (c[1].x - c[0].x) * u + c[0].x;
            lower.z = (c[1].z - c[0].z) * u + c[0].z;
            lower.w = (c[1].w - c[0].w) * u + c[0].w;
            upper.x = (c[3].x - c[2].x) * u + c[2].x;
            upper.z = (c[3].z - c[2].z) * u + c[2].z;
            upper.w = (c[3].w - c[2].w) * u + c[2].w;
            q.x = upper.x * v + lower.x * (1.0f - v);
            q.z = upper.z * v + lower.z * (1.0f - v);
            q.w = upper.w * v + lower.w * (1.0f - v);
            float x = q.x / q.w, z = q.z / q.w;
            // Points through the eye's plane (infinite, or NaN where corners
            // are not finite) go to the far distance, NaN to its low side;
            // every finite point stays as computed, however far.
            if (!(std::fabs(x) <= largest))
                x = x > 0 ? far : -far;
            if (!(std::fabs(z) <= largest))
                z = z > 0 ? far : -far;
            water::WaterVertex& out = vertices[j * columns + i];
            out.x = x;
            out.y = HeightAt(field, x, z);
            out.z = z;
            // Repeated addition rounds differently from i * du, and the result must match to the
            // bit.
            u += du;
        }
        v += dv;
    }
    // A second pass, because each normal needs the finished heights of all four neighbours. Border
    // vertices lack some, so their normals stay as the caller left them, as does every colour.
    for (int j = 1; j < rows - 1; ++j)
        for (int i = 1; i < columns - 1; ++i) {
            const water::WaterVertex& l = vertices[j * columns + i - 1];
            const water::WaterVertex& r = vertices[j * columns + i + 1];
            const water::WaterVertex& d = vertices[(j - 1) * columns + i];
            const water::WaterVertex& t = vertices[(j + 1) * columns + i];
            const float ax = r.x - l.x, ay = r.y - l.y, az = r.z - l.z;
            const float bx = t.x - d.x, by = t.y - d.y, bz = t.z - d.z;
            // This is b x a, negated below. With a = (2, 0, 0) and b = (0, 0, -2), cy is -4 and
            // the normal points up.
            const float cx = by * az - bz * ay, cy = bz * ax - bx * az, cz = bx * ay - by * ax;
            const float length = std::sqrt(cx * cx + cy * cy + cz * cz);
            water::WaterVertex& out = vertices[j * columns + i];
            // Coincident neighbours give length 0, and huge differences overflow to infinity or
            // NaN; all of these fail the test and get the upward normal.
            if (length > 0 && length <= std::numeric_limits<float>::max()) {
                out.nx = -cx / length;
                out.ny = -cy / length;
                out.nz = -cz / length;
            } else {
                out.nx = 0;
                out.ny = 1;
                out.nz = 0;
            }
        }
}

} // namespace reference
