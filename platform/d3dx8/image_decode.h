// Decoding of image files in memory (JPEG, PNG, BMP) into 32-bit pixels.
// Knows nothing of Direct3D: the texture loaders turn the pixels into surfaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win32/types.h"

namespace d3dx8 {

enum class ImageKind { Bmp, Jpg, Png };

struct DecodedImage {
    UINT width = 0;
    UINT height = 0;
    ImageKind kind = ImageKind::Bmp;
    bool hasAlpha = false;
    // Row-major, top row first, one DWORD per pixel as 0xAARRGGBB (bytes B, G, R, A).
    // A texture is data: the samples are the file's, with no gamma or colour
    // space conversion; other depths are scaled to 8 bits (16-bit samples
    // rounded), palettes and transparency expanded, inks made colours.
    std::vector<uint32_t> pixels;
};

// Images wider or taller than this are refused before any pixel memory is
// taken; it is beyond any texture a Direct3D 8 device makes, and bounds what a
// forged header can make the loaders allocate.
constexpr UINT kMaxImageEdge = 4096;

// Returns S_OK, or D3DXERR_INVALIDDATA for anything that is not a complete
// image of a supported kind (never reads outside [data, data + size)): cut or
// corrupt data, and kinds not supported (12-bit, lossless or hierarchical
// JPEG, OS/2 run-length BMP).
HRESULT DecodeImage(const void* data, size_t size, DecodedImage& out);

} // namespace d3dx8
