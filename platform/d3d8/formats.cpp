// Format tables. Direct3D's ARGB formats are little-endian words, so they
// upload as GL_BGRA with the packed "_REV" types; X formats read alpha as one.
// The 32-bit ones upload their bytes unchanged as RGBA and swap red and blue
// in the swizzle: drivers store RGBA8 as it comes, where BGRA is converted.
#include "platform/d3d8/formats.h"

#include <SDL.h>
#include <epoxy/gl.h>

namespace d3d8 {

// Stateless lookups that turn a Direct3D or SDL pixel format into what the GL side needs: a texel
// size, a texture upload form with its swizzle, a renderbuffer format, or a depth or stencil
// answer. Each is a switch or comparison on its argument alone, so call order does not matter.
// Unlisted formats yield 0, false or D3DFMT_UNKNOWN. The lists differ on purpose to be checked
// separately: D3DFMT_A2B10G10R10 has a size of 4 here but no texture form.
UINT BytesPerTexel(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_G16R16:
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4: return 4;
    case D3DFMT_R8G8B8: return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
    case D3DFMT_A8R3G3B2: return 2;
    case D3DFMT_L8:
    case D3DFMT_A8:
    case D3DFMT_R3G3B2: return 1;
    default: return 0;
    }
}

GlTextureFormat gl_texture_format_from_d3d(D3DFORMAT format)
{
    const int rgba[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    const int rgb1[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ONE};
    const int bgra[4] = {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA};
    const int bgr1[4] = {GL_BLUE, GL_GREEN, GL_RED, GL_ONE};
    auto make = [](unsigned i, unsigned f, unsigned t, const int* s) {
        return GlTextureFormat{i, f, t, {s[0], s[1], s[2], s[3]}};
    };
    switch (format) {
    // The word 0xFF102030 lies in memory as 30 20 10 FF, so GL's red holds the blue 0x30; the
    // swizzle makes the shader's r read GL_BLUE, 0x10. Changing the upload format without the
    // swizzle would exchange red and blue.
    case D3DFMT_A8R8G8B8: return make(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, bgra);
    case D3DFMT_X8R8G8B8: return make(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, bgr1);
    case D3DFMT_R8G8B8: return make(GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, rgb1);
    case D3DFMT_R5G6B5: return make(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, rgb1);
    case D3DFMT_A1R5G5B5: return make(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, rgba);
    // The storage still keeps the X bit as alpha; only GL_ONE in the swizzle hides whatever the
    // texels hold there.
    case D3DFMT_X1R5G5B5: return make(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, rgb1);
    case D3DFMT_A4R4G4B4: return make(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, rgba);
    case D3DFMT_X4R4G4B4: return make(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, rgb1);
    case D3DFMT_L8: {
        const int s[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
        return make(GL_R8, GL_RED, GL_UNSIGNED_BYTE, s);
    }
    case D3DFMT_A8: {
        const int s[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
        return make(GL_R8, GL_RED, GL_UNSIGNED_BYTE, s);
    }
    // The low byte is luminance and lands in red, the high byte is alpha and lands in green:
    // 0x80FF samples as white with alpha 0x80.
    case D3DFMT_A8L8: {
        const int s[4] = {GL_RED, GL_RED, GL_RED, GL_GREEN};
        return make(GL_RG8, GL_RG, GL_UNSIGNED_BYTE, s);
    }
    default: return GlTextureFormat{0, 0, 0, {0, 0, 0, 0}};
    }
}

// Narrower than IsDepthFormat: D3DFMT_D16_LOCKABLE, D3DFMT_D15S1 and D3DFMT_D24X4S4 count as depth
// formats there but give 0 here.
unsigned gl_renderbuffer_from_depth_format(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D16: return GL_DEPTH_COMPONENT16;
    case D3DFMT_D24X8: return GL_DEPTH_COMPONENT24;
    case D3DFMT_D24S8: return GL_DEPTH24_STENCIL8;
    case D3DFMT_D32: return GL_DEPTH_COMPONENT32;
    default: return 0;
    }
}

bool IsDepthFormat(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
    case D3DFMT_D24X8:
    case D3DFMT_D24S8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D32: return true;
    default: return false;
    }
}

bool HasStencil(D3DFORMAT format)
{
    return format == D3DFMT_D24S8 || format == D3DFMT_D15S1 || format == D3DFMT_D24X4S4;
}

D3DFORMAT d3d_format_from_sdl(uint32_t f)
{
    switch (f) {
    // SDL's RGB888 is a 32-bit packed format with an unused top byte, hence the four-byte
    // X8R8G8B8.
    case SDL_PIXELFORMAT_RGB888: return D3DFMT_X8R8G8B8;
    case SDL_PIXELFORMAT_ARGB8888: return D3DFMT_A8R8G8B8;
    case SDL_PIXELFORMAT_RGB565: return D3DFMT_R5G6B5;
    case SDL_PIXELFORMAT_RGB555: return D3DFMT_X1R5G5B5;
    case SDL_PIXELFORMAT_ARGB1555: return D3DFMT_A1R5G5B5;
    case SDL_PIXELFORMAT_RGB444: return D3DFMT_X4R4G4B4;
    case SDL_PIXELFORMAT_ARGB4444: return D3DFMT_A4R4G4B4;
    case SDL_PIXELFORMAT_RGB24: return D3DFMT_R8G8B8;
    default: return D3DFMT_UNKNOWN;
    }
}

} // namespace d3d8
