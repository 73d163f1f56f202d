// Kernels in portable C++, the fallback where no wider vectors are available.
// They keep every rounding of the fixed-point rules; where an integer sum is
// regrouped, its 32-bit result is the same.
#include "water/field_kernels.h"

#include <cmath>
#include <limits>

namespace water {
namespace {

// One row y of octave tile d magnified by 2^s: the two tile rows are blended
// first, which forms the same 32-bit sums as blending the columns first.
struct MagnifiedRow {
    // The seventeenth entry repeats the first, so At() can read xi + 1 at xi = 15 without
    // wrapping.
    int32_t line[kTileSize + 1];
    int s;

    // Must be called for the row before At() is used. The blended values keep a factor of 2^s,
    // which At() removes along with its own.
    void Prepare(const int32_t (*d)[kTileSize], int y, int shift)
    {
        s = shift;
        const int size = 1 << s;
        const int yi = (y >> s) & 15, yj = (yi + 1) & 15, fy = y & (size - 1);
        for (int c = 0; c < kTileSize; ++c)
            line[c] = d[yi][c] * (size - fy) + d[yj][c] * fy;
        line[kTileSize] = line[0];
    }
    int32_t At(int x) const
    {
        const int size = 1 << s;
        const int xi = (x >> s) & 15, fx = x & (size - 1);
        // With s = 1, tile values 10 and 20 and fy = 0, line holds 20 and 40; column 1 gives (20 +
        // 40) >> 2 = 15. Negative sums round downwards.
        return (line[xi] * (size - fx) + line[xi + 1] * fx) >> (2 * s);
    }
};

// Each table takes four consecutive tiles, the first magnified most and the fourth not at all. All
// of them repeat within 128 entries, so the table wraps without a seam.
void BuildHeightTables(const int32_t (*octaveTiles)[kTileSize][kTileSize],
                       int32_t (*heightTables)[kTableSize][kTableSize])
{
    MagnifiedRow up1, up2, up3;
    for (int g = 0; g < kTableCount; ++g) {
        const int b = 4 * g;
        for (int y = 0; y < kTableSize; ++y) {
            up1.Prepare(octaveTiles[b + 2], y, 1);
            up2.Prepare(octaveTiles[b + 1], y, 2);
            up3.Prepare(octaveTiles[b], y, 3);
            const int32_t* tileRow = octaveTiles[b + 3][y & 15];
            for (int x = 0; x < kTableSize; ++x)
                heightTables[g][y][x] = tileRow[x & 15] + up1.At(x) + up2.At(x) + up3.At(x);
        }
    }
}

// Neighbouring values 100 and 200 with fx = 1024 blend to (100 x 3072 + 200 x 1024) >> 12 = 125.
// Each of the three shifts rounds down, and the vector kernels repeat them in this order.
int32_t Look(const int32_t (*g)[kTableSize], int32_t x, int32_t z)
{
    const int xi = (x >> 12) & 127, zi = (z >> 12) & 127;
    const int xj = (xi + 1) & 127, zj = (zi + 1) & 127;
    const int32_t fx = x & 4095, fz = z & 4095;
    const int32_t top = (g[zi][xi] * (4096 - fx) + g[zi][xj] * fx) >> 12;
    const int32_t bottom = (g[zj][xi] * (4096 - fx) + g[zj][xj] * fx) >> 12;
    return (top * (4096 - fz) + bottom * fz) >> 12;
}

// NaN fails both comparisons, so it takes the negative distance.
float Finite(float value)
{
    if (std::fabs(value) <= std::numeric_limits<float>::max())
        return value;
    return value > 0 ? kFarCoordinate : -kFarCoordinate;
}

// Blends each column between the lower and upper row, divides by w and samples the sea there. Only
// the 32-bit tables are read; field.pairs is ignored.
void FillRow(const HeightSampler& field, const RowFill& row)
{
    for (int i = 0; i < row.count; ++i) {
        const float qx = row.upperX[i] * row.v + row.lowerX[i] * row.oneMinusV;
        const float qz = row.upperZ[i] * row.v + row.lowerZ[i] * row.oneMinusV;
        const float qw = row.upperW[i] * row.v + row.lowerW[i] * row.oneMinusV;
        const float x = Finite(qx / qw), z = Finite(qz / qw);
        const int32_t cx = NearestInt((x + field.offsetX) * 1556.48f);
        const int32_t cz = NearestInt((z + field.offsetZ) * 1556.48f);
        const int32_t sum = SampleTables(field.tables, field.tableCount, cx, cz);
        row.x[i] = x;
        // Multiplied strictly left to right; regrouping the factors could change the last bit.
        row.y[i] = static_cast<float>(sum) * 0.9f * field.amplitudeScale;
        row.z[i] = z;
    }
}

// Fills columns 1 to columns - 2 only and needs the rows on both sides. With x rising along the
// row and z falling from row 0 to row 2, a flat grid gives cy < 0 and so a normal of 0, 1, 0.
void NormalsRow(const RowNormals& r)
{
    for (int i = 1; i + 1 < r.columns; ++i) {
        const float ax = r.x[1][i + 1] - r.x[1][i - 1];
        const float ay = r.y[1][i + 1] - r.y[1][i - 1];
        const float az = r.z[1][i + 1] - r.z[1][i - 1];
        const float bx = r.x[2][i] - r.x[0][i];
        const float by = r.y[2][i] - r.y[0][i];
        const float bz = r.z[2][i] - r.z[0][i];
        const float cx = by * az - bz * ay;
        const float cy = bz * ax - bx * az;
        const float cz = bx * ay - by * ax;
        const float length = std::sqrt(cx * cx + cy * cy + cz * cz);
        // Coinciding points give length 0 and huge ones overflow to infinity; both, and NaN, fall
        // back to straight up instead of dividing.
        if (length > 0 && length <= std::numeric_limits<float>::max()) {
            r.nx[i] = -cx / length;
            r.ny[i] = -cy / length;
            r.nz[i] = -cz / length;
        } else {
            r.nx[i] = 0;
            r.ny[i] = 1;
            r.nz[i] = 0;
        }
    }
}

void WriteRow(const RowWrite& r)
{
    for (int i = 0; i < r.columns; ++i) {
        r.out[i].x = r.x[i];
        r.out[i].y = r.y[i];
        r.out[i].z = r.z[i];
    }
    // A null nx marks a row without normals, whose vertices keep the ones they have.
    if (!r.nx)
        return;
    for (int i = 1; i + 1 < r.columns; ++i) {
        r.out[i].nx = r.nx[i];
        r.out[i].ny = r.ny[i];
        r.out[i].nz = r.nz[i];
    }
}

// Writes nothing and returns false, so there are no 16-bit tables to sample after this kernel.
bool PackPairs(const int32_t (*)[kTableSize][kTableSize], int, int16_t*) { return false; }

} // namespace

// Adds the tables at coordinates 16 times finer for each further one. A count of zero gives 0, a
// flat sea.
int32_t SampleTables(const int32_t (*tables)[kTableSize][kTableSize], int tableCount, int32_t x, int32_t z)
{
    int32_t sum = 0;
    for (int g = 0; g < tableCount; ++g) {
        const int shift = 4 * g;
        // Shifting as unsigned drops the high bits without signed overflow; the lookup masks them
        // away in any case.
        sum += Look(tables[g], static_cast<int32_t>(static_cast<uint32_t>(x) << shift),
                    static_cast<int32_t>(static_cast<uint32_t>(z) << shift));
    }
    return sum;
}

const FieldKernels genericKernels = {"generic", BuildHeightTables, PackPairs, FillRow, NormalsRow, WriteRow};

} // namespace water
