// CWaterSurface: the sea of one rendering device. The wave field comes from
// WaveField; this file adds the projected grid: its size per quality, the
// vertex and index buffers, the range matrix, the per-frame fill and the draw
// call. The shading that wraps the draw in effect passes is added elsewhere.
#pragma once

#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8effect.h"
#include "platform/d3dx8/d3dx8math.h"
#include "platform/win32/com_ptr.h"
#include "water/grid_fill.h"
#include "water/wave_field.h"

#include <memory>

class CSkyBox;

class CWaterSurface : public WaveField {
public:
    // Columns and rows for a "Water Quality" value; out-of-range values clamp.
    static void GridSize(int quality, int* columns, int* rows);
    // On the current device of the render context; null when memory is short.
    static CWaterSurface* Create(int quality, int windStrength);

    // A surface whose buffers cannot be made or filled draws nothing.
    CWaterSurface(int columns, int rows, IDirect3DDevice8* device, int windStrength);
    ~CWaterSurface();
    CWaterSurface(const CWaterSurface&) = delete;
    CWaterSurface& operator=(const CWaterSurface&) = delete;

    // False when no water lies in view (or the view gives no usable rectangle).
    bool ComputeRangeMatrix(const D3DXMATRIX& view, const D3DXMATRIX& projection, D3DXMATRIX* range) const;
    D3DXVECTOR4 ProjectGridCorner(float u, float v, const D3DXMATRIX& range) const;
    // Pass 0 refills the grid and binds it; every pass draws. False when
    // nothing could be drawn.
    bool UpdateAndDrawGrid(UINT pass, const D3DXMATRIX& range);
    // The interior normals; the grid's positions go into the locked buffer in
    // the same pass.
    void ComputeNormals();

    using WaveField::FloatPose;
    void FloatPose(float halfWidth, float halfLength, D3DXMATRIX* out) const;

    // Shading (water_shading.cpp): the effect from the resource with the sky's
    // cube, and the per-frame draw inside the effect's passes.
    HRESULT SetupShading(WORD effectId, const CSkyBox* sky);
    void Draw(const D3DXMATRIX& view, const D3DXMATRIX& projection);
    // The inverse view's rotation with z negated: camera-space directions to
    // the cube's.
    static D3DXMATRIX EnvironmentTransform(const D3DXMATRIX& view);

    // The grid's triangles, two a cell with the same diagonal and winding,
    // in vertical bands of kBandCells cells: a band's row shares its upper
    // vertices with the row above, so the driver shades each vertex about
    // once. (rows - 1) * (columns - 1) * 6 indices.
    static constexpr int kBandCells = 16;
    static void WriteGridIndices(int columns, int rows, uint16_t* out);

    static constexpr DWORD kVertexFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;

    win32::ComPtr<IDirect3DDevice8> device;
    int columns = 0;
    int rows = 0;
    win32::ComPtr<IDirect3DVertexBuffer8> vertexBuffer;
    water::WaterVertex* lockedVertices = nullptr;
    win32::ComPtr<IDirect3DIndexBuffer8> indexBuffer;
    D3DXVECTOR4 gridCorners[4] = {};
    win32::ComPtr<ID3DXEffect> effect;

private:
    void CreateVertexBuffer();
    void CreateIndexBuffer();

    std::unique_ptr<water::GridFill> fill;
    bool gridFilled = false; // this frame's pass 0 wrote the grid
};
