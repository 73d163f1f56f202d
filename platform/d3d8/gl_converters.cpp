// The converters. Defaults are logged once per distinct unknown value in a
// row, so a frame that draws the same odd state does not flood the log.
#include "platform/d3d8/gl_converters.h"

#include <epoxy/gl.h>

#include "platform/d3d8/refusal.h"
#include "platform/d3d8/vs11.h"

namespace d3d8 {
namespace {

// Translates Direct3D 8 enumerations and packed colours into their GL forms with plain switches,
// making no GL call and keeping no state beyond the last unknown value each logging converter
// remembers. Those converters hand unknown input to fallback, which logs a value only when it
// differs from the one before and returns the default either way, so the caller still gets a valid
// GL value. The two primitive functions do not log: they answer GL_INVALID_ENUM or 0 and leave it
// to the caller to refuse the draw.
template <class T> T fallback(const char* what, DWORD value, T result, const char* resultName, DWORD& lastLogged)
{
    if (lastLogged != value) {
        LogUnknownValue(what, value, resultName);
        lastLogged = value;
    }
    return result;
}

} // namespace

unsigned gl_primitive_from_d3d(D3DPRIMITIVETYPE type)
{
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_INVALID_ENUM;
    }
}

// Lists spend separate vertices on each primitive, while strips and fans share them: 10 triangles
// take 30 vertices as a list but 12 as a strip or fan. The result is exact only while it fits a
// UINT.
UINT vertex_count_from_primitives(D3DPRIMITIVETYPE type, UINT primitives)
{
    switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
    }
}

unsigned gl_compare_from_d3d(DWORD func)
{
    // Static, so the last logged value outlives the call. Depth and stencil tests both convert
    // here and share it: unknown values 9, 9, 12 in a row log twice.
    static DWORD last = ~0u;
    switch (func) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    case D3DCMP_ALWAYS: return GL_ALWAYS;
    default: return fallback("D3DCMPFUNC", func, (unsigned)GL_ALWAYS, "ALWAYS", last);
    }
}

unsigned gl_blend_from_d3d(DWORD blend, bool targetHasAlpha)
{
    static DWORD last = ~0u;
    switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    // Without target alpha the factor is folded to a constant, since destination alpha counts as
    // 1: DESTALPHA becomes ONE and its inverse ZERO.
    case D3DBLEND_DESTALPHA: return targetHasAlpha ? GL_DST_ALPHA : GL_ONE;
    case D3DBLEND_INVDESTALPHA: return targetHasAlpha ? GL_ONE_MINUS_DST_ALPHA : GL_ZERO;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return targetHasAlpha ? GL_SRC_ALPHA_SATURATE : GL_ZERO; // min(As, 1 - 1)
    default: return fallback("D3DBLEND", blend, (unsigned)GL_ONE, "ONE", last);
    }
}

unsigned gl_blend_equation_from_d3d(DWORD op)
{
    static DWORD last = ~0u;
    switch (op) {
    case D3DBLENDOP_ADD: return GL_FUNC_ADD;
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return fallback("D3DBLENDOP", op, (unsigned)GL_FUNC_ADD, "ADD", last);
    }
}

unsigned gl_wrap_from_d3d(DWORD address)
{
    static DWORD last = ~0u;
    switch (address) {
    case D3DTADDRESS_WRAP: return GL_REPEAT;
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return fallback("D3DTEXTUREADDRESS", address, (unsigned)GL_REPEAT, "WRAP", last);
    }
}

unsigned gl_stencil_op_from_d3d(DWORD op)
{
    static DWORD last = ~0u;
    switch (op) {
    case D3DSTENCILOP_KEEP: return GL_KEEP;
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    // The names cross over between the APIs: GL_INCR clamps and GL_INCR_WRAP wraps. With 8 stencil
    // bits, 255 stays 255 under INCRSAT but becomes 0 under INCR.
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return fallback("D3DSTENCILOP", op, (unsigned)GL_KEEP, "KEEP", last);
    }
}

unsigned gl_polygon_mode_from_d3d(DWORD fill)
{
    static DWORD last = ~0u;
    switch (fill) {
    case D3DFILL_POINT: return GL_POINT;
    case D3DFILL_WIREFRAME: return GL_LINE;
    case D3DFILL_SOLID: return GL_FILL;
    default: return fallback("D3DFILLMODE", fill, (unsigned)GL_FILL, "SOLID", last);
    }
}

AttribFormat attrib_from_decl_type(UINT type)
{
    static DWORD last = ~0u;
    switch (type) {
    case D3DVSDT_FLOAT1: return {1, GL_FLOAT, false};
    case D3DVSDT_FLOAT2: return {2, GL_FLOAT, false};
    case D3DVSDT_FLOAT3: return {3, GL_FLOAT, false};
    case D3DVSDT_FLOAT4: return {4, GL_FLOAT, false};
    // A D3DCOLOR lies in memory as B, G, R, A bytes. GL_BGRA in place of a component count makes
    // GL reorder them, and GL accepts it for bytes only when they are normalized, here to 0..1.
    case D3DVSDT_D3DCOLOR: return {GL_BGRA, GL_UNSIGNED_BYTE, true};
    // Not normalized, so the shader reads whole numbers from 0 to 255 as floats; the SHORT types
    // keep their integer values likewise.
    case D3DVSDT_UBYTE4: return {4, GL_UNSIGNED_BYTE, false};
    case D3DVSDT_SHORT2: return {2, GL_SHORT, false};
    case D3DVSDT_SHORT4: return {4, GL_SHORT, false};
    default: return fallback("D3DVSDT type", type, AttribFormat{4, GL_SHORT, false}, "SHORT4", last);
    }
}

// Alpha sits in the top byte but goes out last: 0x80FF4000 gives red 1, green 0.251, blue 0 and
// alpha 0.502.
void rgba_from_d3dcolor(D3DCOLOR color, float out[4])
{
    out[0] = ((color >> 16) & 0xFF) / 255.f;
    out[1] = ((color >> 8) & 0xFF) / 255.f;
    out[2] = (color & 0xFF) / 255.f;
    out[3] = ((color >> 24) & 0xFF) / 255.f;
}

} // namespace d3d8
