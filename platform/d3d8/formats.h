// D3DFORMAT facts: texel sizes, the GL upload form of each texture format,
// the SDL pixel formats of display modes, and depth formats as renderbuffers.
// Which of them an adapter offers is decided in direct3d.cpp.
#pragma once

#include "platform/d3d8/d3d8types.h"

namespace d3d8 {

struct GlTextureFormat {
    unsigned internalFormat; // 0: not a texture format of this backend
    unsigned format;
    unsigned type;
    int swizzle[4]; // GL_RED.. / GL_ONE / GL_ZERO per channel r, g, b, a
};

// Bytes per texel; 0 for a format without a plain texel layout.
UINT BytesPerTexel(D3DFORMAT format);
GlTextureFormat gl_texture_format_from_d3d(D3DFORMAT format);
// 0 when the format is not a depth/stencil format.
unsigned gl_renderbuffer_from_depth_format(D3DFORMAT format);
bool IsDepthFormat(D3DFORMAT format);
bool HasStencil(D3DFORMAT format);
// D3DFMT_UNKNOWN for an SDL pixel format without a Direct3D counterpart.
D3DFORMAT d3d_format_from_sdl(uint32_t sdlPixelFormat);

} // namespace d3d8
