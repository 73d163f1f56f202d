// Grid fill: u and v advance by repeated single-precision addition, once per
// grid; each frame blends the corners per column, then per row, and keeps the
// positions in columns of floats so the normals read them contiguously.
#include "water/grid_fill.h"

#include "water/field_kernels.h"

#include <new>

namespace water {

// Turns four homogeneous corner points and a wave field into a grid of vertices. Create sizes one
// float block for the grid and the constructor carves it into per-column, per-row and whole-grid
// arrays. FillPositions then stores each row's positions there, and WriteVertices derives normals
// from them and copies both out, so it must follow FillPositions for the same frame.
std::unique_ptr<GridFill> GridFill::Create(int columns, int rows)
{
    // Two columns and two rows are the least that keep the step divisions by columns - 1 and rows
    // - 1 from dividing by zero.
    if (columns < 2 || rows < 2 || columns > 0x10000 || rows > 0x10000)
        return nullptr;
    // Room for whole vectors past the last column, and for the neighbour reads
    // of the normal kernels.
    const int stride = (columns + 8 + 7) / 8 * 8;
    std::unique_ptr<GridFill> fill(new (std::nothrow) GridFill(columns, rows, stride));
    // A failed allocation shows up as a null pointer, and the half-built object is freed here.
    if (!fill || !fill->storage || !fill->pairTables)
        return nullptr;
    return fill;
}

GridFill::GridFill(int columns_, int rows_, int stride_) : columns(columns_), rows(rows_), stride(stride_)
{
    const size_t rowFloats = static_cast<size_t>(stride);
    const size_t gridFloats = rowFloats * static_cast<size_t>(rows);
    const size_t vFloats = static_cast<size_t>(rows);
    // Must equal the sum of the take calls below, which check no bounds: one row for u, six for
    // the edges, three for the normals, then v and three grids.
    const size_t total = rowFloats * (1 + 6 + 3) + vFloats + 3 * gridFloats;
    storage.reset(new (std::nothrow) float[total]());
    pairTables.reset(new (std::nothrow) int16_t[kPairTableCells]);
    if (!storage)
        return;
    float* next = storage.get();
    auto take = [&next](size_t count) {
        float* block = next;
        next += count;
        return block;
    };
    uSequence = take(rowFloats);
    lowerX = take(rowFloats);
    lowerZ = take(rowFloats);
    lowerW = take(rowFloats);
    upperX = take(rowFloats);
    upperZ = take(rowFloats);
    upperW = take(rowFloats);
    normalX = take(rowFloats);
    normalY = take(rowFloats);
    normalZ = take(rowFloats);
    vSequence = take(vFloats);
    positionX = take(gridFloats);
    positionY = take(gridFloats);
    positionZ = take(gridFloats);

    const float du = 1.0f / static_cast<float>(columns - 1);
    const float dv = 1.0f / static_cast<float>(rows - 1);
    float u = 0;
    // Runs through the padding, so u passes 1 there: 5 columns give a stride of 16 and a step of
    // 0.25, with u = 1 at column 4 and 3.75 at the last entry.
    for (int i = 0; i < stride; ++i, u += du)
        uSequence[i] = u;
    float v = 0;
    for (int j = 0; j < rows; ++j, v += dv)
        vSequence[j] = v;
}

// c[0] to c[1] is the edge at v = 0, the first row, and c[2] to c[3] the edge at v = 1.
void GridFill::FillPositions(const WaveField& field, const HomogeneousPoint c[4])
{
    // lower = (c1 - c0) * u + c0 and upper = (c3 - c2) * u + c2 depend on the
    // column only. The y component never reaches a vertex.
    const float lowerDx = c[1].x - c[0].x, lowerDz = c[1].z - c[0].z, lowerDw = c[1].w - c[0].w;
    const float upperDx = c[3].x - c[2].x, upperDz = c[3].z - c[2].z, upperDw = c[3].w - c[2].w;
    for (int i = 0; i < stride; ++i) {
        const float u = uSequence[i];
        lowerX[i] = lowerDx * u + c[0].x;
        lowerZ[i] = lowerDz * u + c[0].z;
        lowerW[i] = lowerDw * u + c[0].w;
        upperX[i] = upperDx * u + c[2].x;
        upperZ[i] = upperDz * u + c[2].z;
        upperW[i] = upperDw * u + c[2].w;
    }

    const FieldKernels& kernels = ActiveKernels();
    const int tableCount = field.TablesInUse();
    // Without pairs the sampler carries null, and the kernel has only the 32-bit tables to read.
    const bool paired = kernels.packPairs(field.heightTables, tableCount, pairTables.get());
    const HeightSampler sampler = {field.heightTables, tableCount,           field.offsetX,
                                   field.offsetZ,      field.amplitudeScale, paired ? pairTables.get() : nullptr};
    for (int j = 0; j < rows; ++j) {
        const size_t base = static_cast<size_t>(j) * stride;
        const float v = vSequence[j];
        // The count is the stride, not columns: it is a multiple of 8 and gives the padding
        // computed positions, which the normal kernels may read.
        const RowFill row = {lowerX, lowerZ,   lowerW, upperX,           upperZ,           upperW,
                             v,      1.0f - v, stride, positionX + base, positionY + base, positionZ + base};
        kernels.fillRow(sampler, row);
    }
}

// The output is packed without padding, row j starting at j * columns, so it needs room for rows *
// columns vertices.
void GridFill::WriteVertices(WaterVertex* vertices)
{
    const FieldKernels& kernels = ActiveKernels();
    for (int j = 0; j < rows; ++j) {
        const size_t here = static_cast<size_t>(j) * stride;
        // The first and last rows lack a neighbour, so their vertices get positions only; a grid
        // of two rows gets no normals.
        const bool interior = j > 0 && j + 1 < rows;
        if (interior) {
            const size_t above = here - stride, below = here + stride;
            const RowNormals row = {{positionX + above, positionX + here, positionX + below},
                                    {positionY + above, positionY + here, positionY + below},
                                    {positionZ + above, positionZ + here, positionZ + below},
                                    columns,
                                    normalX,
                                    normalY,
                                    normalZ};
            // The normal arrays hold a single row, overwritten by the next interior one, so
            // writeRow has to use them within this pass.
            kernels.normalsRow(row);
        }
        const RowWrite write = {
            positionX + here, positionY + here, positionZ + here, interior ? normalX : nullptr,
            normalY,          normalZ,          columns,          vertices + static_cast<size_t>(j) * columns};
        kernels.writeRow(write);
    }
}

} // namespace water
