// Kernels on 256-bit integer and float vectors, eight lanes at a time. Each
// lane does the scalar operations in the same order, so the results are the
// generic kernels' bits. Only this file is built for AVX2; the dispatcher
// calls it only on processors that run it.
#include "water/field_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <limits>

#pragma GCC push_options
#pragma GCC target("avx2")

namespace water {
namespace {

// Up() for one row y of a magnified octave tile, eight columns per step: the
// two tile rows are blended first (exact in 32-bit integers, the same sum as
// blending columns first), then neighbouring blended values per lane.
struct MagnifiedRow {
    // At() loads eight entries starting as high as 15, for s = 3, and its highest index reaches
    // entry 22. Repeating the first eight values after the sixteen periodic ones lets those loads
    // run past the tile's edge without masking each lane.
    alignas(32) int32_t line[24]; // blended tile row, 16 periodic values + 8 repeated
    __m256i lowIndex, highIndex, fx, oneMinusFx;
    int s;

    // Has to run before At() whenever y, the tile or the shift changes. The shift may be 1 to 3: a
    // block of eight columns must start on a multiple of 2^s for the lane indices below to fit
    // every block.
    void Prepare(const int32_t (*d)[kTileSize], int y, int shift)
    {
        s = shift;
        const int size = 1 << s;
        // With y = 13 and s = 2 this gives yi = 3, yj = 4 and fy = 1, so tile row 3 weighs 3 and
        // row 4 weighs 1. Row 15 blends into row 0, which keeps the result periodic.
        const int yi = (y >> s) & 15, yj = (yi + 1) & 15, fy = y & (size - 1);
        const __m256i wa = _mm256_set1_epi32(size - fy), wb = _mm256_set1_epi32(fy);
        for (int c = 0; c < 16; c += 8) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&d[yi][c]));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&d[yj][c]));
            // The sum stays multiplied by 2^s here. At() multiplies by another 2^s and removes
            // both factors in one shift, so the value is rounded only once.
            const __m256i l = _mm256_add_epi32(_mm256_mullo_epi32(a, wa), _mm256_mullo_epi32(b, wb));
            _mm256_store_si256(reinterpret_cast<__m256i*>(&line[c]), l);
            if (c == 0)
                _mm256_store_si256(reinterpret_cast<__m256i*>(&line[16]), l);
        }
        // These four vectors depend on the lane alone, because a block's first column adds nothing
        // to the low s bits. For s = 2 lowIndex is 0 0 0 0 1 1 1 1 and fx is 0 1 2 3 0 1 2 3.
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        lowIndex = _mm256_srli_epi32(lane, s);
        highIndex = _mm256_add_epi32(lowIndex, _mm256_set1_epi32(1));
        fx = _mm256_and_si256(lane, _mm256_set1_epi32(size - 1));
        oneMinusFx = _mm256_sub_epi32(_mm256_set1_epi32(size), fx);
    }

    // Columns 8m .. 8m + 7.
    __m256i At(int m) const
    {
        // The tile entry under the block's first column, wrapped at 16. With s = 3, block 17
        // starts at column 136, which lies over entry 17 and so reads from entry 1.
        const int base = ((8 * m) >> s) & 15;
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&line[base]));
        const __m256i lo = _mm256_permutevar8x32_epi32(v, lowIndex);
        const __m256i hi = _mm256_permutevar8x32_epi32(v, highIndex);
        const __m256i sum = _mm256_add_epi32(_mm256_mullo_epi32(lo, oneMinusFx), _mm256_mullo_epi32(hi, fx));
        // An arithmetic shift rounds towards minus infinity, as the signed scalar shift does; a
        // logical shift would break negative heights.
        return _mm256_srai_epi32(sum, 2 * s);
    }
};

// Sums four octave tiles into each table: tile b + 3 at its own size and tiles b + 2, b + 1 and b
// magnified 2, 4 and 8 times. Sixteen entries magnified eight times span exactly 128 columns, so
// the finished table joins up with itself at its edges.
void BuildHeightTables(const int32_t (*octaveTiles)[kTileSize][kTileSize],
                       int32_t (*heightTables)[kTableSize][kTableSize])
{
    MagnifiedRow up1, up2, up3;
    for (int g = 0; g < kTableCount; ++g) {
        const int b = 4 * g;
        for (int y = 0; y < kTableSize; ++y) {
            // The three rows depend on y only, so they are blended once here and then read for
            // every block of columns.
            up1.Prepare(octaveTiles[b + 2], y, 1);
            up2.Prepare(octaveTiles[b + 1], y, 2);
            up3.Prepare(octaveTiles[b], y, 3);
            const int32_t* tileRow = octaveTiles[b + 3][y & 15];
            int32_t* out = heightTables[g][y];
            for (int m = 0; m < kTableSize / 8; ++m) {
                // The offset is either 0 or 8, so the eight-value load never leaves the tile's
                // sixteen-entry row.
                __m256i sum = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tileRow + ((8 * m) & 15)));
                sum = _mm256_add_epi32(sum, up1.At(m));
                sum = _mm256_add_epi32(sum, up2.At(m));
                sum = _mm256_add_epi32(sum, up3.At(m));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * m), sum);
            }
        }
    }
}

// Bilinear lookup at fixed-point coordinates: the low 12 bits are the fraction and the next 7 bits
// the cell. For x = 5000 the cell is 1, with weight 904 for its right neighbour and 3192 for
// itself.
inline __attribute__((always_inline)) __m256i Look(const int32_t* table, __m256i x, __m256i z)
{
    const __m256i mask127 = _mm256_set1_epi32(127), mask4095 = _mm256_set1_epi32(4095);
    const __m256i one = _mm256_set1_epi32(1), full = _mm256_set1_epi32(4096);
    // The arithmetic shift and the mask together wrap negative coordinates too: x = -1 becomes
    // cell 127 with fraction 4095, just short of cell 0.
    const __m256i xi = _mm256_and_si256(_mm256_srai_epi32(x, 12), mask127);
    const __m256i zi = _mm256_and_si256(_mm256_srai_epi32(z, 12), mask127);
    const __m256i xj = _mm256_and_si256(_mm256_add_epi32(xi, one), mask127);
    const __m256i zj = _mm256_and_si256(_mm256_add_epi32(zi, one), mask127);
    const __m256i fx = _mm256_and_si256(x, mask4095), fz = _mm256_and_si256(z, mask4095);
    const __m256i gx = _mm256_sub_epi32(full, fx), gz = _mm256_sub_epi32(full, fz);
    const __m256i row0 = _mm256_slli_epi32(zi, 7), row1 = _mm256_slli_epi32(zj, 7);
    const __m256i g00 = _mm256_i32gather_epi32(table, _mm256_add_epi32(row0, xi), 4);
    const __m256i g01 = _mm256_i32gather_epi32(table, _mm256_add_epi32(row0, xj), 4);
    const __m256i g10 = _mm256_i32gather_epi32(table, _mm256_add_epi32(row1, xi), 4);
    const __m256i g11 = _mm256_i32gather_epi32(table, _mm256_add_epi32(row1, xj), 4);
    // The horizontal blend is rounded down before the vertical one uses it. Merging the two shifts
    // into a single one at the end would change low bits and part from the generic results.
    const __m256i top =
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(g00, gx), _mm256_mullo_epi32(g01, fx)), 12);
    const __m256i bottom =
        _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(g10, gx), _mm256_mullo_epi32(g11, fx)), 12);
    return _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(top, gz), _mm256_mullo_epi32(bottom, fz)), 12);
}

// Copies the tables into 16-bit rows for LookPairs() and reports whether every value fitted. The
// pack saturates, so after a false return the output holds clamped values and must not be sampled.
bool PackPairs(const int32_t (*tables)[kTableSize][kTableSize], int tableCount, int16_t* pairs)
{
    const __m256i low = _mm256_set1_epi32(-32768), high = _mm256_set1_epi32(32767);
    // Each extreme starts at the opposite end of the permitted range, so the first values replace
    // them. A value above 32767 leaves smallest alone but still shows in largest. With no tables
    // the test passes.
    __m256i smallest = high, largest = low;
    for (int g = 0; g < tableCount; ++g)
        for (int z = 0; z < kTableSize; ++z) {
            const int32_t* row = tables[g][z];
            int16_t* out = pairs + g * kPairTableStride + z * kPairRowStride;
            for (int x = 0; x < kTableSize; x += 16) {
                const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
                const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x + 8));
                smallest = _mm256_min_epi32(smallest, _mm256_min_epi32(a, b));
                largest = _mm256_max_epi32(largest, _mm256_max_epi32(a, b));
                // packs works per 128-bit lane; the permute restores the order.
                const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), packed);
            }
            // One extra entry repeats column 0, so a 32-bit read at column 127 finds its wrapped
            // right neighbour. The row stride must therefore leave room for at least 129 entries.
            out[kTableSize] = static_cast<int16_t>(row[0]);
        }
    // The range is tested once for all tables rather than per row: any lane with a value below
    // -32768 or above 32767 sets bits here and makes the result false.
    const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(low, smallest), _mm256_cmpgt_epi32(largest, high));
    return _mm256_testz_si256(outside, outside);
}

// Look() from the 16-bit tables: one 32-bit gather per table row brings a
// cell and its right neighbour, and the horizontal blend is a 16-bit
// multiply-add, which forms the same 32-bit sum exactly.
inline __attribute__((always_inline)) __m256i LookPairs(const int16_t* pairs, __m256i x, __m256i z)
{
    const __m256i mask127 = _mm256_set1_epi32(127), mask4095 = _mm256_set1_epi32(4095);
    const __m256i one = _mm256_set1_epi32(1), full = _mm256_set1_epi32(4096);
    const __m256i xi = _mm256_and_si256(_mm256_srai_epi32(x, 12), mask127);
    const __m256i zi = _mm256_and_si256(_mm256_srai_epi32(z, 12), mask127);
    const __m256i zj = _mm256_and_si256(_mm256_add_epi32(zi, one), mask127);
    const __m256i fx = _mm256_and_si256(x, mask4095), fz = _mm256_and_si256(z, mask4095);
    const __m256i gz = _mm256_sub_epi32(full, fz);
    // The low half holds 4096 - fx and the high half fx, matching a gathered pair whose low half
    // is the cell and high half its right neighbour. Both weights, at most 4096, fit a signed
    // 16-bit number.
    const __m256i weights = _mm256_or_si256(_mm256_sub_epi32(full, fx), _mm256_slli_epi32(fx, 16));
    const __m256i stride = _mm256_set1_epi32(kPairRowStride);
    const int* base = reinterpret_cast<const int*>(pairs);
    // The scale of 2 makes the index count 16-bit entries while each lane still fetches 32 bits.
    // Successive cells therefore overlap by one entry, and xi needs no separately wrapped
    // neighbour.
    const __m256i upper = _mm256_i32gather_epi32(base, _mm256_add_epi32(_mm256_mullo_epi32(zi, stride), xi), 2);
    const __m256i lower = _mm256_i32gather_epi32(base, _mm256_add_epi32(_mm256_mullo_epi32(zj, stride), xi), 2);
    const __m256i top = _mm256_srai_epi32(_mm256_madd_epi16(upper, weights), 12);
    const __m256i bottom = _mm256_srai_epi32(_mm256_madd_epi16(lower, weights), 12);
    return _mm256_srai_epi32(_mm256_add_epi32(_mm256_mullo_epi32(top, gz), _mm256_mullo_epi32(bottom, fz)), 12);
}

// Works in whole blocks of eight, so every input and output row needs space up to the next
// multiple of eight: a count of 10 reads and writes elements 0 to 15. Values past the count are
// computed from whatever the padding holds.
void FillRow(const HeightSampler& field, const RowFill& row)
{
    const __m256 v = _mm256_set1_ps(row.v), w = _mm256_set1_ps(row.oneMinusV);
    const __m256 farPlus = _mm256_set1_ps(kFarCoordinate), farMinus = _mm256_set1_ps(-kFarCoordinate);
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 largest = _mm256_set1_ps(std::numeric_limits<float>::max()), zero = _mm256_setzero_ps();
    // Infinities and NaN to the far distance, NaN on the low side; finite values pass.
    auto finite = [&](__m256 value) {
        // Greater-than is false for NaN, which is how NaN ends up at the negative distance
        // together with minus infinity.
        const __m256 guard = _mm256_blendv_ps(farMinus, farPlus, _mm256_cmp_ps(value, zero, _CMP_GT_OQ));
        return _mm256_blendv_ps(guard, value, _mm256_cmp_ps(_mm256_and_ps(value, magnitude), largest, _CMP_LE_OQ));
    };
    const __m256 offX = _mm256_set1_ps(field.offsetX), offZ = _mm256_set1_ps(field.offsetZ);
    const __m256 cellScale = _mm256_set1_ps(1556.48f), heightScale = _mm256_set1_ps(0.9f);
    const __m256 amplitude = _mm256_set1_ps(field.amplitudeScale);
#pragma GCC unroll 2
    for (int i = 0; i < row.count; i += 8) {
        const __m256 qx = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(row.upperX + i), v),
                                        _mm256_mul_ps(_mm256_loadu_ps(row.lowerX + i), w));
        const __m256 qz = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(row.upperZ + i), v),
                                        _mm256_mul_ps(_mm256_loadu_ps(row.lowerZ + i), w));
        const __m256 qw = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(row.upperW + i), v),
                                        _mm256_mul_ps(_mm256_loadu_ps(row.lowerW + i), w));
        // A blended w of zero divides to infinity or NaN. The replacement has to come before the
        // result is stored as a position or converted to a table coordinate.
        const __m256 x = finite(_mm256_div_ps(qx, qw));
        const __m256 z = finite(_mm256_div_ps(qz, qw));
        // Scaling by 1556.48 makes one unit 0.38 of a cell in table 0, since 4096 x 0.38 =
        // 1556.48. The conversion rounds by the current floating-point mode, to nearest by
        // default.
        const __m256i cx = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_add_ps(x, offX), cellScale));
        const __m256i cz = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_add_ps(z, offZ), cellScale));
        __m256i sum = _mm256_setzero_si256();
        // This branch handles exactly two tables, written out by hand. The 16-bit copy is used
        // only when it is present and the full set is asked for; otherwise the loop below serves
        // any count.
        if (field.pairs && field.tableCount == kTableCount) {
            const int16_t* pairs1 = field.pairs + kPairTableStride;
            sum = _mm256_add_epi32(LookPairs(field.pairs, cx, cz),
                                   LookPairs(pairs1, _mm256_slli_epi32(cx, 4), _mm256_slli_epi32(cz, 4)));
        } else {
            for (int g = 0; g < field.tableCount; ++g) {
                const __m128i shift = _mm_cvtsi32_si128(4 * g);
                sum = _mm256_add_epi32(
                    sum, Look(&field.tables[g][0][0], _mm256_sll_epi32(cx, shift), _mm256_sll_epi32(cz, shift)));
            }
        }
        // The order of the two multiplications is part of the result: folding 0.9 and the
        // amplitude into one factor could round differently from the generic kernel.
        const __m256 y = _mm256_mul_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(sum), heightScale), amplitude);
        _mm256_storeu_ps(row.x + i, x);
        _mm256_storeu_ps(row.y + i, y);
        _mm256_storeu_ps(row.z + i, z);
    }
}

// Takes differences across each point, along the middle row and between the outer rows, and
// normalises their cross product. Blocks start at column 1 and may overrun: with 4 columns, loads
// reach element 9 and stores element 8, so rows need padding.
void NormalsRow(const RowNormals& r)
{
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 sign = _mm256_set1_ps(-0.0f), largest = _mm256_set1_ps(std::numeric_limits<float>::max());
    for (int i = 1; i + 1 < r.columns; i += 8) {
        const __m256 ax = _mm256_sub_ps(_mm256_loadu_ps(r.x[1] + i + 1), _mm256_loadu_ps(r.x[1] + i - 1));
        const __m256 ay = _mm256_sub_ps(_mm256_loadu_ps(r.y[1] + i + 1), _mm256_loadu_ps(r.y[1] + i - 1));
        const __m256 az = _mm256_sub_ps(_mm256_loadu_ps(r.z[1] + i + 1), _mm256_loadu_ps(r.z[1] + i - 1));
        const __m256 bx = _mm256_sub_ps(_mm256_loadu_ps(r.x[2] + i), _mm256_loadu_ps(r.x[0] + i));
        const __m256 by = _mm256_sub_ps(_mm256_loadu_ps(r.y[2] + i), _mm256_loadu_ps(r.y[0] + i));
        const __m256 bz = _mm256_sub_ps(_mm256_loadu_ps(r.z[2] + i), _mm256_loadu_ps(r.z[0] + i));
        const __m256 cx = _mm256_sub_ps(_mm256_mul_ps(by, az), _mm256_mul_ps(bz, ay));
        const __m256 cy = _mm256_sub_ps(_mm256_mul_ps(bz, ax), _mm256_mul_ps(bx, az));
        const __m256 cz = _mm256_sub_ps(_mm256_mul_ps(bx, ay), _mm256_mul_ps(by, ax));
        const __m256 length = _mm256_sqrt_ps(
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(cx, cx), _mm256_mul_ps(cy, cy)), _mm256_mul_ps(cz, cz)));
        // Ordered comparisons are false for NaN, so a zero, overflowed or NaN length all count as
        // invalid. Those lanes receive the upright normal 0, 1, 0.
        const __m256 valid =
            _mm256_and_ps(_mm256_cmp_ps(length, zero, _CMP_GT_OQ), _mm256_cmp_ps(length, largest, _CMP_LE_OQ));
        // Flipping the sign bit after the division gives the same bits as negating the numerator
        // first, as the generic kernel does.
        const __m256 nx = _mm256_xor_ps(_mm256_div_ps(cx, length), sign);
        const __m256 ny = _mm256_xor_ps(_mm256_div_ps(cy, length), sign);
        const __m256 nz = _mm256_xor_ps(_mm256_div_ps(cz, length), sign);
        _mm256_storeu_ps(r.nx + i, _mm256_and_ps(nx, valid));
        _mm256_storeu_ps(r.ny + i, _mm256_blendv_ps(one, ny, valid));
        _mm256_storeu_ps(r.nz + i, _mm256_and_ps(nz, valid));
    }
}

// Eight vertices at a time: x, y, z and nx transposed into one 16-byte store
// per vertex, ny and nz into one 8-byte store; the colour is not touched.
void WriteRow(const RowWrite& r)
{
    // Stays 0 when the row has no normals, so the last loop then copies the whole row, positions
    // only.
    int i = 0;
    if (r.nx) {
        // Vertex 0 is on the border, so only its position is written and its normal keeps its
        // value. The row must have at least one column.
        r.out[0].x = r.x[0];
        r.out[0].y = r.y[0];
        r.out[0].z = r.z[0];
        // The strict test keeps the last column out of the block, as its normal must not be
        // overwritten. Ten columns take one block, 1 to 8; nine columns take none and go through
        // the loop below.
        for (i = 1; i + 8 < r.columns; i += 8) {
            const __m256 a = _mm256_loadu_ps(r.x + i), b = _mm256_loadu_ps(r.y + i);
            const __m256 c = _mm256_loadu_ps(r.z + i), d = _mm256_loadu_ps(r.nx + i);
            const __m256 t0 = _mm256_unpacklo_ps(a, b), t1 = _mm256_unpackhi_ps(a, b);
            const __m256 t2 = _mm256_unpacklo_ps(c, d), t3 = _mm256_unpackhi_ps(c, d);
            // Unpacking works within each 128-bit half, so q[k] holds vertex k in its lower half
            // and vertex k + 4 in its upper half.
            const __m256 q[4] = {_mm256_shuffle_ps(t0, t2, 0x44), _mm256_shuffle_ps(t0, t2, 0xEE),
                                 _mm256_shuffle_ps(t1, t3, 0x44), _mm256_shuffle_ps(t1, t3, 0xEE)};
            WaterVertex* v = r.out + i;
            for (int k = 0; k < 4; ++k) {
                _mm_storeu_ps(&v[k].x, _mm256_castps256_ps128(q[k]));
                _mm_storeu_ps(&v[k + 4].x, _mm256_extractf128_ps(q[k], 1));
            }
            const __m256 e = _mm256_loadu_ps(r.ny + i), f = _mm256_loadu_ps(r.nz + i);
            const __m256 u0 = _mm256_unpacklo_ps(e, f), u1 = _mm256_unpackhi_ps(e, f);
            // Each entry carries ny and nz of two neighbouring vertices. Taking both low halves
            // before the high ones puts them in vertex order: 0 and 1, 2 and 3, 4 and 5, 6 and 7.
            const __m128 pairs[4] = {_mm256_castps256_ps128(u0), _mm256_castps256_ps128(u1),
                                     _mm256_extractf128_ps(u0, 1), _mm256_extractf128_ps(u1, 1)};
            for (int k = 0; k < 4; ++k) {
                // The eight bytes start at offset 16 and end at 24, just before the colour. A full
                // 16-byte store would overwrite it and run into the next vertex.
                _mm_storel_pi(reinterpret_cast<__m64*>(&v[2 * k].ny), pairs[k]);
                _mm_storeh_pi(reinterpret_cast<__m64*>(&v[2 * k + 1].ny), pairs[k]);
            }
        }
        // Interior vertices left over from the blocks, still with normals; the last column is left
        // to the position-only loop.
        for (; i + 1 < r.columns; ++i) {
            r.out[i].x = r.x[i];
            r.out[i].y = r.y[i];
            r.out[i].z = r.z[i];
            r.out[i].nx = r.nx[i];
            r.out[i].ny = r.ny[i];
            r.out[i].nz = r.nz[i];
        }
    }
    for (; i < r.columns; ++i) {
        r.out[i].x = r.x[i];
        r.out[i].y = r.y[i];
        r.out[i].z = r.z[i];
    }
}

} // namespace

// The kernels above are reachable only through this table. Its entries are positional, so their
// order must follow the members of FieldKernels.
const FieldKernels avx2Kernels = {"avx2", BuildHeightTables, PackPairs, FillRow, NormalsRow, WriteRow};

} // namespace water

#pragma GCC pop_options

#else

namespace water {
// Never chosen where the processor has no AVX2; the generic kernels stand in.
const FieldKernels avx2Kernels = genericKernels;
} // namespace water

#endif
