// Direct3D 8 enumerations to their GL counterparts, one <to>_from_<from>
// function each. A value the device does not know maps to a stated default and
// says so on the debug log; a known value never takes the default path.
#pragma once

#include "platform/d3d8/d3d8types.h"

namespace d3d8 {

// GL_INVALID_ENUM for a type Direct3D does not have: the draw refuses it.
unsigned gl_primitive_from_d3d(D3DPRIMITIVETYPE type);
// The vertices `primitives` primitives of `type` take; 0 for an unknown type.
UINT vertex_count_from_primitives(D3DPRIMITIVETYPE type, UINT primitives);
unsigned gl_compare_from_d3d(DWORD func);
// A target without alpha (X8R8G8B8) reads as alpha 1, whatever its storage holds.
unsigned gl_blend_from_d3d(DWORD blend, bool targetHasAlpha);
unsigned gl_blend_equation_from_d3d(DWORD op);
unsigned gl_wrap_from_d3d(DWORD address);
unsigned gl_stencil_op_from_d3d(DWORD op);
unsigned gl_polygon_mode_from_d3d(DWORD fill);

// One vertex attribute as glVertexAttribPointer takes it.
struct AttribFormat {
    int size;
    unsigned type;
    bool normalized;
};
AttribFormat attrib_from_decl_type(UINT type);

// D3DCOLOR (A8R8G8B8) to RGBA floats.
void rgba_from_d3dcolor(D3DCOLOR color, float out[4]);

} // namespace d3d8
