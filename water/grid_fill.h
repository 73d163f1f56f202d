// The per-frame arithmetic of the projected grid, apart from any device: grid
// points blended from the four corners, cast onto the sea and lifted to the
// wave height, then the interior normals, written into vertex memory.
#pragma once

#include "water/wave_field.h"

#include <cstdint>
#include <memory>

namespace water {

struct WaterVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t diffuse; // alpha in the top byte, then red, green, blue
};
static_assert(sizeof(WaterVertex) == 28, "the vertex buffer layout is 28 bytes");

inline constexpr uint32_t kWaterColour = 0xE0C0FFAA;

struct HomogeneousPoint {
    float x, y, z, w;
};

// The u and v steps and every scratch row a grid needs, made once so that a
// frame allocates nothing.
class GridFill {
public:
    // Null when memory is short or the size is not a grid.
    static std::unique_ptr<GridFill> Create(int columns, int rows);

    // Computes the position of every vertex, row by row, into the grid's own
    // columns of floats.
    void FillPositions(const WaveField& field, const HomogeneousPoint corners[4]);
    // Computes the interior normals from those positions and writes positions
    // and normals into vertex memory in one pass; border normals and colours
    // are left as they are.
    void WriteVertices(WaterVertex* vertices);

    int Columns() const { return columns; }
    int Rows() const { return rows; }

private:
    GridFill(int columns, int rows, int stride);

    int columns, rows, stride;
    std::unique_ptr<float[]> storage;
    float* uSequence;
    float* vSequence;
    float *lowerX, *lowerZ, *lowerW, *upperX, *upperZ, *upperW;
    float *positionX, *positionY, *positionZ; // rows x stride, the last fill
    float *normalX, *normalY, *normalZ; // one row
    std::unique_ptr<int16_t[]> pairTables;
};

} // namespace water
