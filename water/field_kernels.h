// The inner loops of the wave field and the grid fill, behind a table of
// functions so that the processor's widest integer and float vectors serve
// them. Every kernel gives the same bits; only the speed differs.
#pragma once

#include "water/grid_fill.h"
#include "water/wave_field.h"

#include <cstdint>

namespace water {

// A grid point through the eye's plane (w = 0) divides to an infinity, or to
// NaN, and is stored at this distance instead (NaN on the low side), so every
// vertex is finite. Every finite point is stored as computed; converted to
// fixed point beyond the 32-bit range it gives INT32_MIN, as NearestInt does.
// A normal whose length overflows is (0, 1, 0), as a degenerate one is.
inline constexpr float kFarCoordinate = 1.0e6f;

struct HeightSampler {
    const int32_t (*tables)[kTableSize][kTableSize];
    int tableCount;
    float offsetX, offsetZ, amplitudeScale;
    // The same tables as 16-bit values, each row followed by a copy of its
    // first cell, so a 32-bit read at a cell holds it and its right
    // neighbour; null unless every value fits 16 bits.
    const int16_t* pairs;
};

inline constexpr int kPairRowStride = kTableSize + 1;
inline constexpr int kPairTableStride = kTableSize * kPairRowStride;
inline constexpr int kPairTableCells = kTableCount * kPairTableStride;

// One grid row: Q = upper * v + lower * (1 - v) per column, then the plane
// point Q.x / Q.w, Q.z / Q.w and its height. Arrays hold count entries,
// count a multiple of 8.
struct RowFill {
    const float *lowerX, *lowerZ, *lowerW, *upperX, *upperZ, *upperW;
    float v, oneMinusV;
    int count;
    float *x, *y, *z;
};

// Normals of columns 1..columns-2 of a row from the rows around it; the
// arrays may be read up to columns + 7.
struct RowNormals {
    const float *x[3], *y[3], *z[3]; // rows j - 1, j, j + 1
    int columns;
    float *nx, *ny, *nz;
};

// One grid row into vertex memory: positions of every column, and with
// normals also the normals of columns 1..columns-2. Colours stay untouched.
struct RowWrite {
    const float *x, *y, *z;
    const float *nx, *ny, *nz; // null for a border row
    int columns;
    WaterVertex* out;
};

// The sum of the bilinear lookups of a fixed-point point (cell coordinates
// with a 12-bit fraction) in the first tableCount tables, table g sampled at
// 2^(4g) times the frequency.
int32_t SampleTables(const int32_t (*tables)[kTableSize][kTableSize], int tableCount, int32_t x, int32_t z);

struct FieldKernels {
    const char* name;
    void (*buildHeightTables)(const int32_t (*octaveTiles)[kTileSize][kTileSize],
                              int32_t (*heightTables)[kTableSize][kTableSize]);
    // Packs the pairs for fillRow; false when a value needs more than 16 bits
    // or the kernels have no use for pairs.
    bool (*packPairs)(const int32_t (*tables)[kTableSize][kTableSize], int tableCount, int16_t* pairs);
    void (*fillRow)(const HeightSampler& field, const RowFill& row);
    void (*normalsRow)(const RowNormals& rows);
    void (*writeRow)(const RowWrite& row);
};

enum class KernelLevel { Generic, Avx2 };

extern const FieldKernels genericKernels;
extern const FieldKernels avx2Kernels;

bool ProcessorRuns(KernelLevel level);
// Chooses the kernels for the whole process; false (and no change) when the
// processor cannot run them. The default is the best the processor runs.
bool UseKernels(KernelLevel level);
const FieldKernels& ActiveKernels();

} // namespace water
