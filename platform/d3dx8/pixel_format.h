// Private to the texture loaders: pixel rows to and from RGBA floats for the
// formats the loaders write, and the separable scaling filters.
#pragma once

#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8tex.h"

namespace d3dx8 {

// An image as r, g, b, a floats in 0..1, rows top first.
struct FloatImage {
    UINT width = 0, height = 0;
    std::vector<float> rgba;
};

// Bytes per pixel, or 0 for a format the loaders cannot read or write.
UINT BytesPerPixel(D3DFORMAT format);

void ReadPixels(D3DFORMAT format, const BYTE* src, UINT count, float* rgba);
void WritePixels(D3DFORMAT format, const float* rgba, UINT count, BYTE* dst);

// Scales src to width x height with a D3DX_FILTER_* value (its low byte the
// kind, MIRROR flags for edges; wrapping otherwise). NONE copies the overlap
// and leaves the rest transparent black.
void ScaleImage(const FloatImage& src, UINT width, UINT height, DWORD filter, FloatImage& dst);

// The filter of D3DX_DEFAULT when a surface is loaded.
inline constexpr DWORD kDefaultLoadFilter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER;

} // namespace d3dx8
