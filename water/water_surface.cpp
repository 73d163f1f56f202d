// The projected grid of CWaterSurface: construction of its buffers, the range
// matrix from the view volume and the water slab, and the per-frame fill and
// draw. A buffer that cannot be made or locked leaves the surface undrawn.
#include "water/water_surface.h"

#include "media/render_context.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace {

// The slab of water the grid must cover: y from -3 to +3.
constexpr float kSlabHalfHeight = 3.0f;

} // namespace

// Clamps quality - 1 to 0..8 and maps it linearly onto 32 to 180 columns, with twice as many rows.
// Quality 5 gives 4 * 148 / 8 + 32 = 106 columns and 212 rows. The largest grid, 180 by 360, has
// 64800 vertices and so stays within the constructor's limit for sixteen-bit indices.
void CWaterSurface::GridSize(int quality, int* columnsOut, int* rowsOut)
{
    int a = quality - 1;
    a = a < 0 ? 0 : (a > 8 ? 8 : a);
    *columnsOut = a * 148 / 8 + 32;
    *rowsOut = 2 * *columnsOut;
}

CWaterSurface* CWaterSurface::Create(int quality, int windStrength)
{
    int n = 0, m = 0;
    GridSize(quality, &n, &m);
    CWaterSurface* surface = new (std::nothrow) CWaterSurface(n, m, renderContext.currentDevice, windStrength);
    // A missing fill makes the whole surface useless and yields null. A missing vertex or index
    // buffer does not: that surface is returned, its height queries work, and UpdateAndDrawGrid
    // returns false.
    if (surface && !surface->fill) {
        delete surface;
        return nullptr;
    }
    return surface;
}

CWaterSurface::CWaterSurface(int columns_, int rows_, IDirect3DDevice8* device_, int windStrength)
    : WaveField(windStrength), device(device_), columns(columns_), rows(rows_)
{
    // Sixteen-bit indices must reach every vertex.
    const bool validGrid = columns >= 2 && rows >= 2 && columns * rows <= 0x10000;
    // The lower bounds are tested before the product, so a grid without a single cell never
    // reaches the buffer code. The noise tiles are built even for a rejected grid, because the
    // wave queries do not depend on the buffers.
    if (validGrid)
        CreateVertexBuffer();
    BuildNoiseTiles();
    if (validGrid) {
        CreateIndexBuffer();
        fill = water::GridFill::Create(columns, rows);
    }
}

CWaterSurface::~CWaterSurface() = default;

void CWaterSurface::CreateVertexBuffer()
{
    if (!device)
        return;
    const UINT length = static_cast<UINT>(columns * rows) * sizeof(water::WaterVertex);
    if (FAILED(device->CreateVertexBuffer(length, 0, kVertexFormat, D3DPOOL_MANAGED, &vertexBuffer))) {
        vertexBuffer.detach(); // a failed call hands over no reference, whatever it left here
        return;
    }
    BYTE* data = nullptr;
    if (FAILED(vertexBuffer->Lock(0, 0, &data, 0)) || !data) {
        // Without its colours and border normals the buffer is of no use.
        vertexBuffer.reset();
        return;
    }
    auto* vertices = reinterpret_cast<water::WaterVertex*>(data);
    // Every vertex starts with an upward normal and the water colour. The per-frame fill replaces
    // interior normals, so the border keeps these values as long as later locks preserve the
    // contents.
    for (int v = 0; v < columns * rows; ++v) {
        vertices[v].nx = 0;
        vertices[v].ny = 1;
        vertices[v].nz = 0;
        vertices[v].diffuse = water::kWaterColour;
    }
    vertexBuffer->Unlock();
}

void CWaterSurface::CreateIndexBuffer()
{
    if (!device)
        return;
    // Twelve bytes a cell: two triangles of three two-byte indices. A 32 by 64 grid has 31 * 63
    // cells and needs 23436 bytes.
    const UINT length = static_cast<UINT>((rows - 1) * (columns - 1)) * 12;
    if (FAILED(device->CreateIndexBuffer(length, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indexBuffer))) {
        indexBuffer.detach(); // a failed call hands over no reference, whatever it left here
        return;
    }
    BYTE* data = nullptr;
    if (FAILED(indexBuffer->Lock(0, 0, &data, 0)) || !data) {
        indexBuffer.reset();
        return;
    }
    WriteGridIndices(columns, rows, reinterpret_cast<uint16_t*>(data));
    indexBuffer->Unlock();
}

void CWaterSurface::WriteGridIndices(int columns, int rows, uint16_t* out)
{
    const int n = columns;
    for (int band = 0; band + 1 < columns; band += kBandCells) {
        // The last band may be narrower. With 32 columns there are 31 cells a row, split into
        // cells 0 to 15 and 16 to 30.
        const int end = std::min(band + kBandCells, columns - 1);
        for (int r = 0; r + 1 < rows; ++r)
            for (int c = band; c < end; ++c) {
                const int here = r * n + c;
                const int below = here + n;
                // Both triangles share the diagonal from here + 1 to below. With 32 columns the
                // first cell gives 0, 1, 32 and 32, 1, 33.
                const int cell[6] = {here, here + 1, below, below, here + 1, below + 1};
                for (int index : cell)
                    *out++ = static_cast<uint16_t>(index);
            }
    }
}

// Collects the points where the view volume meets the slab, flattens them to y = 0, projects them
// back to the screen and takes their bounding rectangle. The result maps the unit square over that
// rectangle and on into homogeneous world space, where ProjectGridCorner uses it.
bool CWaterSurface::ComputeRangeMatrix(const D3DXMATRIX& view, const D3DXMATRIX& projection, D3DXMATRIX* range) const
{
    const D3DXVECTOR3 up(0, 1, 0);
    const D3DXVECTOR3 top(0, kSlabHalfHeight, 0), bottom(0, -kSlabHalfHeight, 0);
    D3DXPLANE upper, lower;
    D3DXPlaneFromPointNormal(&upper, &top, &up);
    D3DXPlaneFromPointNormal(&lower, &bottom, &up);
    auto distance = [](const D3DXPLANE& plane, const D3DXVECTOR3& p) {
        return plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d;
    };

    const D3DXMATRIX viewProjection = view * projection;
    D3DXMATRIX inverse;
    if (!D3DXMatrixInverse(&inverse, nullptr, &viewProjection))
        return false;
    D3DXVECTOR3 corner[8];
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the signs of x, y and z, so two corners joined by an edge differ in
        // exactly one bit, as the pairs in the edge table do.
        const D3DXVECTOR3 clip((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
        D3DXVec3TransformCoord(&corner[i], &clip, &inverse);
    }

    static const int edges[12][2] = {{0, 1}, {0, 2}, {2, 3}, {1, 3}, {0, 4}, {2, 6},
                                     {3, 7}, {1, 5}, {4, 6}, {4, 5}, {5, 7}, {6, 7}};
    // Room for the worst case: twelve edges against two planes plus eight corners make 32.
    D3DXVECTOR3 points[32];
    int count = 0;
    for (const D3DXPLANE* plane : {&upper, &lower})
        for (const auto& edge : edges) {
            const D3DXVECTOR3& a = corner[edge[0]];
            const D3DXVECTOR3& b = corner[edge[1]];
            // A negative ratio means the ends lie on opposite sides of the plane: heights 10 and
            // -5 against the upper plane give 7 / -8. If no intersection is returned, count stays
            // put and the slot is reused.
            if (distance(*plane, a) / distance(*plane, b) < 0 && D3DXPlaneIntersectLine(&points[count], plane, &a, &b))
                ++count;
        }
    // Corners inside the slab count too, otherwise a volume wholly between the planes would yield
    // no points. A corner at height 1 gives -2 / 4, which is negative.
    for (const D3DXVECTOR3& k : corner)
        if (distance(upper, k) / distance(lower, k) < 0)
            points[count++] = k;
    if (count == 0)
        return false;

    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    for (int i = 0; i < count; ++i) {
        D3DXVECTOR3 p = points[i];
        p.y = 0;
        D3DXVec3TransformCoord(&p, &p, &view);
        D3DXVec3TransformCoord(&p, &p, &projection);
        // The first point seeds the bounds; starting from the zeros would force the screen centre
        // into the rectangle.
        if (i == 0) {
            xmin = xmax = p.x;
            ymin = ymax = p.y;
            continue;
        }
        if (p.x < xmin)
            xmin = p.x;
        if (p.x > xmax)
            xmax = p.x;
        if (p.y < ymin)
            ymin = p.y;
        if (p.y > ymax)
            ymax = p.y;
    }
    // A point on the eye's plane projects to infinity: no rectangle to span.
    if (!std::isfinite(xmin) || !std::isfinite(xmax) || !std::isfinite(ymin) || !std::isfinite(ymax))
        return false;

    // With row vectors, u becomes u * (xmax - xmin) + xmin, and v likewise, while z and w pass
    // through. For bounds -0.5 and 1.5, u = 0.25 lands on 0. The span must come first in the
    // product, before the inverse leads back to the world.
    const D3DXMATRIX span(xmax - xmin, 0, 0, 0, 0, ymax - ymin, 0, 0, 0, 0, 1, 0, xmin, ymin, 0, 1);
    *range = span * inverse;
    return true;
}

// Intersects the view line through (u, v) with the plane y = 0, without dividing by w. That is
// sound because y / w is zero exactly where y is zero, and it keeps w for the fill. If a.y = 2 and
// b.y = -6, t is 0.25 and the resulting y is 0.
D3DXVECTOR4 CWaterSurface::ProjectGridCorner(float u, float v, const D3DXMATRIX& range) const
{
    const D3DXVECTOR4 nearPoint(u, v, -1, 1), farPoint(u, v, 1, 1);
    D3DXVECTOR4 a, b;
    D3DXVec4Transform(&a, &nearPoint, &range);
    D3DXVec4Transform(&b, &farPoint, &range);
    const float t = -a.y / (b.y - a.y);
    return D3DXVECTOR4(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), a.w + t * (b.w - a.w));
}

bool CWaterSurface::UpdateAndDrawGrid(UINT pass, const D3DXMATRIX& range)
{
    if (!vertexBuffer || !indexBuffer || !fill)
        return false;
    if (pass == 0) {
        // Cleared before the lock, so a failed pass 0 also stops the later passes from drawing an
        // earlier frame's grid.
        gridFilled = false;
        BYTE* data = nullptr;
        if (FAILED(vertexBuffer->Lock(0, 0, &data, 0)) || !data)
            return false;
        lockedVertices = reinterpret_cast<water::WaterVertex*>(data);
        static const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        water::HomogeneousPoint corners[4];
        for (int c = 0; c < 4; ++c) {
            gridCorners[c] = ProjectGridCorner(uv[c][0], uv[c][1], range);
            corners[c] = {gridCorners[c].x, gridCorners[c].y, gridCorners[c].z, gridCorners[c].w};
        }
        // The positions must be prepared before ComputeNormals, which writes the vertices through
        // lockedVertices. That pointer is valid just between the lock and the unlock, hence the
        // reset afterwards.
        fill->FillPositions(*this, corners);
        ComputeNormals();
        vertexBuffer->Unlock();
        lockedVertices = nullptr;
        // Bound in pass 0 alone; later passes rely on this state still being set on the device.
        device->SetVertexShader(kVertexFormat);
        device->SetStreamSource(0, vertexBuffer, sizeof(water::WaterVertex));
        device->SetIndices(indexBuffer, 0);
        gridFilled = true;
    }
    if (!gridFilled)
        return false;
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(rows * columns), 0,
                                 static_cast<UINT>((rows - 1) * (columns - 1) * 2));
    return true;
}

// Does nothing outside the locked stretch of pass 0, when lockedVertices is null.
void CWaterSurface::ComputeNormals()
{
    if (lockedVertices && fill)
        fill->WriteVertices(lockedVertices);
}

void CWaterSurface::FloatPose(float halfWidth, float halfLength, D3DXMATRIX* out) const
{
    WaveField::FloatPose(halfWidth, halfLength, out->m);
}
