// Drawing: stream and index binding, buffer and texture upload, the vertex
// layout of FVF codes and declarations, the GL state cache, uniforms, Clear
// and the Draw* calls. A steady frame here binds and uploads but allocates
// nothing and compiles nothing.
#include <SDL.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstring>

#include "platform/d3d8/device.h"
#include "platform/d3d8/formats.h"
#include "platform/d3d8/memory_resources.h"

namespace d3d8 {
namespace {

GLenum gl_primitive_from_d3d(D3DPRIMITIVETYPE t)
{
    switch (t) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_INVALID_ENUM;
    }
}

UINT vertexCount(D3DPRIMITIVETYPE t, UINT primitives)
{
    switch (t) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
    }
}

GLenum gl_compare_from_d3d(DWORD f)
{
    switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

GLenum gl_blend_from_d3d(DWORD b)
{
    switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

GLenum gl_blend_equation_from_d3d(DWORD op)
{
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum gl_wrap_from_d3d(DWORD a)
{
    switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

void setCap(GLenum cap, int& cached, bool on)
{
    if (cached != (int)on) {
        if (on)
            glEnable(cap);
        else
            glDisable(cap);
        cached = on;
    }
}

float asFloat(DWORD d)
{
    float f;
    memcpy(&f, &d, 4);
    return f;
}

void colorFromD3d(D3DCOLOR c, float out[4])
{
    out[0] = ((c >> 16) & 0xFF) / 255.f;
    out[1] = ((c >> 8) & 0xFF) / 255.f;
    out[2] = (c & 0xFF) / 255.f;
    out[3] = ((c >> 24) & 0xFF) / 255.f;
}

// One attribute as glVertexAttribPointer wants it.
struct AttribFormat {
    GLint size;
    GLenum type;
    GLboolean normalized;
};

AttribFormat attrib_from_decl_type(UINT type)
{
    switch (type) {
    case D3DVSDT_FLOAT1: return {1, GL_FLOAT, GL_FALSE};
    case D3DVSDT_FLOAT2: return {2, GL_FLOAT, GL_FALSE};
    case D3DVSDT_FLOAT3: return {3, GL_FLOAT, GL_FALSE};
    case D3DVSDT_FLOAT4: return {4, GL_FLOAT, GL_FALSE};
    case D3DVSDT_D3DCOLOR: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    case D3DVSDT_UBYTE4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case D3DVSDT_SHORT2: return {2, GL_SHORT, GL_FALSE};
    default: return {4, GL_SHORT, GL_FALSE};
    }
}

// Debug builds report GL errors where a call of the layer produced them.
void checkGl(const char* where)
{
#ifndef NDEBUG
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
        SDL_LogError(SDL_LOG_CATEGORY_RENDER, "GL error 0x%x in %s", e, where);
#else
    (void)where;
#endif
}

}  // namespace

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* vb, UINT stride)
{
    if (stream >= kStreamCount)
        return D3DERR_INVALIDCALL;
    VertexBuffer* impl = nullptr;
    if (vb) {
        for (VertexBuffer* b : vertexBuffers)
            if (static_cast<IDirect3DVertexBuffer8*>(b) == vb)
                impl = b;
        if (!impl || stride == 0 || stride > 255)
            return D3DERR_INVALIDCALL;
    }
    streams[stream] = impl;
    strides[stream] = impl ? stride : 0;
    return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** vb, UINT* stride)
{
    if (!vb || !stride || stream >= kStreamCount)
        return D3DERR_INVALIDCALL;
    *vb = streams[stream];
    *stride = strides[stream];
    if (*vb)
        (*vb)->AddRef();
    return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer8* ib, UINT baseVertex)
{
    IndexBuffer* impl = nullptr;
    if (ib) {
        for (IndexBuffer* b : indexBuffers)
            if (static_cast<IDirect3DIndexBuffer8*>(b) == ib)
                impl = b;
        if (!impl)
            return D3DERR_INVALIDCALL;
    }
    indices = impl;
    baseVertexIndex = baseVertex;
    return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer8** ib, UINT* baseVertex)
{
    if (!ib || !baseVertex)
        return D3DERR_INVALIDCALL;
    *ib = indices;
    *baseVertex = baseVertexIndex;
    if (*ib)
        (*ib)->AddRef();
    return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    if ((count && !rects) || (flags & ~(DWORD)(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) || flags == 0)
        return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_ZBUFFER) && !hasDepth)
        return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && !(hasDepth && HasStencil(present.AutoDepthStencilFormat)))
        return D3DERR_INVALIDCALL;
    if (!(z >= 0.f && z <= 1.f))
        return D3DERR_INVALIDCALL;
    makeCurrent();
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        float c[4];
        colorFromD3d(color, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        if (cache.colorMask != 0xF) {
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            cache.colorMask = 0xF;
        }
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        glClearDepth(z);
        if (cache.depthMask != 1) {
            glDepthMask(GL_TRUE);
            cache.depthMask = 1;
        }
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        glClearStencil((GLint)stencil);
        glStencilMask(0xFFFFFFFF);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // Direct3D clears the viewport, or the given rectangles inside it. A whole
    // back buffer clears without the scissor, which rasterizers clear fastest.
    bool whole = count == 0 && viewport.X == 0 && viewport.Y == 0 && viewport.Width == bbWidth &&
                 viewport.Height == bbHeight;
    setCap(GL_SCISSOR_TEST, cache.scissor, !whole);
    if (whole) {
        glClear(mask);
        if (flags & D3DCLEAR_STENCIL)
            glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
        return D3D_OK;
    }
    auto clearRect = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
        LONG vx1 = (LONG)viewport.X, vy1 = (LONG)viewport.Y;
        LONG vx2 = vx1 + (LONG)viewport.Width, vy2 = vy1 + (LONG)viewport.Height;
        x1 = x1 > vx1 ? x1 : vx1;
        y1 = y1 > vy1 ? y1 : vy1;
        x2 = x2 < vx2 ? x2 : vx2;
        y2 = y2 < vy2 ? y2 : vy2;
        if (x2 <= x1 || y2 <= y1)
            return;
        glScissor(x1, (GLint)bbHeight - y2, x2 - x1, y2 - y1);
        glClear(mask);
    };
    if (count == 0)
        clearRect(0, 0, (LONG)bbWidth, (LONG)bbHeight);
    for (DWORD i = 0; i < count; ++i)
        clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    if (flags & D3DCLEAR_STENCIL)
        glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
    return D3D_OK;
}

bool Device::uploadBuffer(VertexBuffer* vb)
{
    BufferStorage& s = vb->storage;
    if (!vb->glName) {
        glGenBuffers(1, &vb->glName);
        glBindBuffer(GL_ARRAY_BUFFER, vb->glName);
        cache.arrayBuffer = vb->glName;
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)s.bytes.size(), s.bytes.data(),
                     (vb->desc.Usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        s.dirtyBegin = s.dirtyEnd = 0;
        return true;
    }
    if (s.dirtyBegin != s.dirtyEnd) {
        if (cache.arrayBuffer != vb->glName) {
            glBindBuffer(GL_ARRAY_BUFFER, vb->glName);
            cache.arrayBuffer = vb->glName;
        }
        glBufferSubData(GL_ARRAY_BUFFER, s.dirtyBegin, s.dirtyEnd - s.dirtyBegin, s.bytes.data() + s.dirtyBegin);
        s.dirtyBegin = s.dirtyEnd = 0;
    }
    return true;
}

// The largest index in a buffer's bytes [begin, end).
static UINT largestIndex(const IndexBuffer& ib, size_t begin, size_t end)
{
    const BYTE* p = ib.storage.bytes.data();
    UINT largest = 0;
    if (ib.desc.Format == D3DFMT_INDEX32) {
        for (size_t i = begin; i + 4 <= end; i += 4) {
            uint32_t v;
            memcpy(&v, p + i, 4);
            largest = v > largest ? v : largest;
        }
    } else {
        for (size_t i = begin; i + 2 <= end; i += 2) {
            uint16_t v;
            memcpy(&v, p + i, 2);
            largest = v > largest ? v : largest;
        }
    }
    return largest;
}

bool Device::uploadIndexBuffer(IndexBuffer* ib)
{
    BufferStorage& s = ib->storage;
    bool changed = s.dirtyBegin != s.dirtyEnd;
    if (cache.elementBuffer != ib->glName || !ib->glName) {
        if (!ib->glName)
            glGenBuffers(1, &ib->glName);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->glName);
        cache.elementBuffer = ib->glName;
        if (s.dirtyBegin == 0 && s.dirtyEnd == s.bytes.size()) {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)s.bytes.size(), s.bytes.data(), GL_STATIC_DRAW);
            s.dirtyBegin = s.dirtyEnd = 0;
        }
    }
    if (s.dirtyBegin != s.dirtyEnd) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, s.dirtyBegin, s.dirtyEnd - s.dirtyBegin, s.bytes.data() + s.dirtyBegin);
        s.dirtyBegin = s.dirtyEnd = 0;
    }
    if (changed)
        ib->maxIndex = largestIndex(*ib, 0, s.bytes.size());
    return true;
}

// Points the vertex attributes at stream data. `upStride` non-zero: stream 0 is
// the user-pointer buffer.
HRESULT Device::prepareVertexInput(UINT upStride)
{
    VertexShaderObject* vs = ShaderFromHandle(*this, vertexShader);
    unsigned names[kStreamCount];
    UINT st[kStreamCount];
    for (UINT i = 0; i < kStreamCount; ++i) {
        names[i] = streams[i] ? streams[i]->glName : 0;
        st[i] = strides[i];
    }
    if (upStride) {
        names[0] = upBuffer;
        st[0] = upStride;
    }
    auto bindArray = [&](unsigned name) {
        if (cache.arrayBuffer != name) {
            glBindBuffer(GL_ARRAY_BUFFER, name);
            cache.arrayBuffer = name;
        }
    };
    bool same = cache.layoutShader == vertexShader && !upStride && cache.layoutBase == 0;
    for (UINT i = 0; same && i < kStreamCount; ++i)
        same = cache.layoutBuffers[i] == names[i] && cache.layoutStrides[i] == st[i];
    if (same)
        return D3D_OK;
    GLuint enabled = 0;
    if (vs) {
        for (const DeclElement& e : vs->declaration.elements) {
            if (!names[e.stream])
                return D3DERR_INVALIDCALL;
            bindArray(names[e.stream]);
            AttribFormat f = attrib_from_decl_type(e.type);
            glVertexAttribPointer(e.reg, f.size, f.type, f.normalized, (GLsizei)st[e.stream],
                                  reinterpret_cast<const void*>((uintptr_t)e.offset));
            enabled |= 1u << e.reg;
        }
    } else {
        DWORD fvf = vertexShader;
        if (!names[0])
            return D3DERR_INVALIDCALL;
        bindArray(names[0]);
        GLsizei stride = (GLsizei)st[0];
        uintptr_t off = 0;
        auto attrib = [&](GLuint loc, GLint size, GLenum type, GLboolean norm, uintptr_t bytes) {
            glVertexAttribPointer(loc, size, type, norm, stride, reinterpret_cast<const void*>(off));
            enabled |= 1u << loc;
            off += bytes;
        };
        if ((fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW)
            attrib(kAttrPosition, 4, GL_FLOAT, GL_FALSE, 16);
        else  // blend weights, which this device does not apply (no blend matrices), are stepped over
            attrib(kAttrPosition, 3, GL_FLOAT, GL_FALSE, VertexSizeFromFvf(fvf & D3DFVF_POSITION_MASK));
        if (fvf & D3DFVF_NORMAL)
            attrib(kAttrNormal, 3, GL_FLOAT, GL_FALSE, 12);
        if (fvf & D3DFVF_PSIZE)
            off += 4;
        if (fvf & D3DFVF_DIFFUSE)
            attrib(kAttrDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
        if (fvf & D3DFVF_SPECULAR)
            attrib(kAttrSpecular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
        UINT count = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
        for (UINT i = 0; i < count; ++i) {
            static const GLint dims[4] = {2, 3, 4, 1};
            GLint n = dims[(fvf >> (16 + 2 * i)) & 3];
            attrib(kAttrTexCoord0 + i, n, GL_FLOAT, GL_FALSE, 4u * (uintptr_t)n);
        }
    }
    for (GLuint loc = 0; loc < 16; ++loc) {
        if (enabled & (1u << loc))
            glEnableVertexAttribArray(loc);
        else
            glDisableVertexAttribArray(loc);
    }
    cache.layoutShader = upStride ? ~0u : vertexShader;
    cache.layoutBase = 0;
    for (UINT i = 0; i < kStreamCount; ++i) {
        cache.layoutBuffers[i] = upStride ? ~0u : names[i];
        cache.layoutStrides[i] = st[i];
    }
    return D3D_OK;
}

void Device::bindTextures()
{
    for (int s = 0; s < kMaxStages; ++s) {
        BaseTextureImpl* t = textures[s];
        if (!t)
            continue;
        TextureStore& ts = t->store;
        GLenum target = t->isCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        unsigned* cached = t->isCube ? &cache.textureCube[s] : &cache.texture2D[s];
        if (cache.activeUnit != s) {
            glActiveTexture(GL_TEXTURE0 + (GLenum)s);
            cache.activeUnit = s;
        }
        bool created = false;
        if (!ts.glName) {
            glGenTextures(1, &ts.glName);
            created = true;
        }
        if (*cached != ts.glName || created) {
            glBindTexture(target, ts.glName);
            *cached = ts.glName;
        }
        if (created) {
            GlTextureFormat f = gl_texture_format_from_d3d(ts.format);
            glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
            glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, (GLint)ts.levelCount - 1);
            GLint sw[4] = {f.swizzle[0], f.swizzle[1], f.swizzle[2], f.swizzle[3]};
            glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, sw);
            for (UINT face = 0; face < ts.faces; ++face) {
                GLenum imageTarget = t->isCube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
                for (UINT l = 0; l < ts.levelCount; ++l) {
                    Level* lv = ts.level(face, l);
                    glTexImage2D(imageTarget, (GLint)l, (GLint)f.internalFormat, (GLsizei)lv->width,
                                 (GLsizei)lv->height, 0, f.format, f.type, lv->bytes.data());
                    lv->dirty = false;
                }
            }
            ts.anyDirty = false;
        } else if (ts.anyDirty) {
            GlTextureFormat f = gl_texture_format_from_d3d(ts.format);
            for (UINT face = 0; face < ts.faces; ++face) {
                GLenum imageTarget = t->isCube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
                for (UINT l = 0; l < ts.levelCount; ++l) {
                    Level* lv = ts.level(face, l);
                    if (!lv->dirty)
                        continue;
                    glTexSubImage2D(imageTarget, (GLint)l, 0, 0, (GLsizei)lv->width, (GLsizei)lv->height, f.format,
                                    f.type, lv->bytes.data());
                    lv->dirty = false;
                }
            }
            ts.anyDirty = false;
        }
        if (samplerDirty[s]) {
            const DWORD* st = tss[s];
            GLuint smp = samplers[s];
            bool minLinear = st[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
            GLenum minFilter;
            switch (st[D3DTSS_MIPFILTER]) {
            case D3DTEXF_POINT: minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
            case D3DTEXF_NONE: minFilter = minLinear ? GL_LINEAR : GL_NEAREST; break;
            default: minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
            }
            glSamplerParameteri(smp, GL_TEXTURE_MIN_FILTER, (GLint)minFilter);
            glSamplerParameteri(smp, GL_TEXTURE_MAG_FILTER, st[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
            glSamplerParameteri(smp, GL_TEXTURE_WRAP_S, (GLint)gl_wrap_from_d3d(st[D3DTSS_ADDRESSU]));
            glSamplerParameteri(smp, GL_TEXTURE_WRAP_T, (GLint)gl_wrap_from_d3d(st[D3DTSS_ADDRESSV]));
            glSamplerParameteri(smp, GL_TEXTURE_WRAP_R, (GLint)gl_wrap_from_d3d(st[D3DTSS_ADDRESSW]));
            float border[4];
            colorFromD3d(st[D3DTSS_BORDERCOLOR], border);
            glSamplerParameterfv(smp, GL_TEXTURE_BORDER_COLOR, border);
            glSamplerParameterf(smp, GL_TEXTURE_LOD_BIAS, asFloat(st[D3DTSS_MIPMAPLODBIAS]));
            glSamplerParameterf(smp, GL_TEXTURE_MIN_LOD, (float)st[D3DTSS_MAXMIPLEVEL]);
            samplerDirty[s] = false;
        }
    }
}

void Device::applyRenderStates()
{
    bool depth = rs[D3DRS_ZENABLE] != D3DZB_FALSE && hasDepth;
    setCap(GL_DEPTH_TEST, cache.depthTest, depth);
    if (depth) {
        GLenum f = gl_compare_from_d3d(rs[D3DRS_ZFUNC]);
        if (cache.depthFunc != f) {
            glDepthFunc(f);
            cache.depthFunc = f;
        }
    }
    int mask = rs[D3DRS_ZWRITEENABLE] ? 1 : 0;
    if (cache.depthMask != mask) {
        glDepthMask(mask ? GL_TRUE : GL_FALSE);
        cache.depthMask = mask;
    }
    DWORD cull = rs[D3DRS_CULLMODE];
    setCap(GL_CULL_FACE, cache.cull, cull == D3DCULL_CW || cull == D3DCULL_CCW);
    // Both APIs judge winding as seen on screen; GL's front faces are the counter-clockwise ones.
    GLenum face = cull == D3DCULL_CCW ? GL_FRONT : GL_BACK;
    if ((cull == D3DCULL_CW || cull == D3DCULL_CCW) && cache.cullFace != face) {
        glCullFace(face);
        cache.cullFace = face;
    }
    bool blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    setCap(GL_BLEND, cache.blend, blend);
    if (blend) {
        GLenum src = gl_blend_from_d3d(rs[D3DRS_SRCBLEND]);
        GLenum dst = gl_blend_from_d3d(rs[D3DRS_DESTBLEND]);
        if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA)
            src = GL_SRC_ALPHA, dst = GL_ONE_MINUS_SRC_ALPHA;
        else if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA)
            src = GL_ONE_MINUS_SRC_ALPHA, dst = GL_SRC_ALPHA;
        if (cache.blendSrc != src || cache.blendDst != dst) {
            glBlendFunc(src, dst);
            cache.blendSrc = src;
            cache.blendDst = dst;
        }
        GLenum eq = gl_blend_equation_from_d3d(rs[D3DRS_BLENDOP]);
        if (cache.blendEquation != eq) {
            glBlendEquation(eq);
            cache.blendEquation = eq;
        }
    }
    unsigned cm = rs[D3DRS_COLORWRITEENABLE] & 0xF;
    if (cache.colorMask != cm) {
        glColorMask(cm & 1, (cm >> 1) & 1, (cm >> 2) & 1, (cm >> 3) & 1);
        cache.colorMask = cm;
    }
    bool stencil = rs[D3DRS_STENCILENABLE] && hasDepth && HasStencil(present.AutoDepthStencilFormat);
    setCap(GL_STENCIL_TEST, cache.stencilTest, stencil);
    if (stencil) {
        auto op = [](DWORD o) -> GLenum {
            switch (o) {
            case D3DSTENCILOP_ZERO: return GL_ZERO;
            case D3DSTENCILOP_REPLACE: return GL_REPLACE;
            case D3DSTENCILOP_INCRSAT: return GL_INCR;
            case D3DSTENCILOP_DECRSAT: return GL_DECR;
            case D3DSTENCILOP_INVERT: return GL_INVERT;
            case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
            case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
            default: return GL_KEEP;
            }
        };
        glStencilFunc(gl_compare_from_d3d(rs[D3DRS_STENCILFUNC]), (GLint)rs[D3DRS_STENCILREF], rs[D3DRS_STENCILMASK]);
        glStencilOp(op(rs[D3DRS_STENCILFAIL]), op(rs[D3DRS_STENCILZFAIL]), op(rs[D3DRS_STENCILPASS]));
        glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
    }
    GLenum fill = rs[D3DRS_FILLMODE] == D3DFILL_POINT ? GL_POINT : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL;
    if (cache.fillMode != fill) {
        glPolygonMode(GL_FRONT_AND_BACK, fill);
        cache.fillMode = fill;
    }
    // ZBIAS 0..16 pulls coplanar geometry towards the viewer in depth steps.
    float bias = (float)(rs[D3DRS_ZBIAS] & 0x1F);
    if (cache.zBias != bias) {
        if (bias > 0.f) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(0.f, -bias);
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
        cache.zBias = bias;
    }
    setCap(GL_SCISSOR_TEST, cache.scissor, false);
    int vp[4] = {(int)viewport.X, (int)bbHeight - (int)(viewport.Y + viewport.Height), (int)viewport.Width,
                 (int)viewport.Height};
    if (memcmp(vp, cache.viewport, sizeof vp) != 0) {
        glViewport(vp[0], vp[1], vp[2], vp[3]);
        memcpy(cache.viewport, vp, sizeof vp);
    }
    if (cache.depthRange[0] != viewport.MinZ || cache.depthRange[1] != viewport.MaxZ) {
        glDepthRange(viewport.MinZ, viewport.MaxZ);
        cache.depthRange[0] = viewport.MinZ;
        cache.depthRange[1] = viewport.MaxZ;
    }
}

// The same triangles in the same order, so every pixel comes out the same;
// the flush first lets what was drawn before rasterise meanwhile.
void Device::drawInFlushedPieces(UINT minIndex, UINT numVertices, UINT count, unsigned indexType, size_t indexOffset,
                                 int baseVertex)
{
    const size_t indexSize = indexType == GL_UNSIGNED_INT ? 4 : 2;
    const UINT piece = (count / 3 + kLongDrawPieces - 1) / kLongDrawPieces * 3;
    glFlush();
    for (UINT first = 0; first < count; first += piece) {
        const UINT n = count - first < piece ? count - first : piece;
        glDrawRangeElementsBaseVertex(GL_TRIANGLES, minIndex, minIndex + numVertices - 1, (GLsizei)n, indexType,
                                      reinterpret_cast<const void*>(indexOffset + first * indexSize), baseVertex);
        glFlush();
    }
}

HRESULT Device::draw(D3DPRIMITIVETYPE type, UINT primitives, bool indexed, UINT startVertex, UINT minIndex,
                     UINT numVertices, UINT startIndex, unsigned indexType, size_t indexOffset, int baseVertex)
{
    GLenum mode = gl_primitive_from_d3d(type);
    UINT count = vertexCount(type, primitives);
    if (mode == GL_INVALID_ENUM || primitives == 0)
        return D3DERR_INVALIDCALL;
    if (!inScene)
        return D3DERR_INVALIDCALL;
    (void)startIndex;
    if (lost)
        return D3D_OK;  // a lost device accepts and drops its drawing until Reset
    LinkedProgram* p = currentProgram();
    if (!p)
        return D3DERR_INVALIDCALL;
    if (cache.program != p->name) {
        glUseProgram(p->name);
        cache.program = p->name;
    }
    uploadUniforms(*p);
    bindTextures();
    applyRenderStates();
    if (indexed && quirks.splitLongDraws && mode == GL_TRIANGLES && count >= kLongDrawIndices) {
        drawInFlushedPieces(minIndex, numVertices, count, indexType, indexOffset, baseVertex);
    } else if (indexed) {
        glDrawRangeElementsBaseVertex(mode, minIndex, minIndex + numVertices - 1, (GLsizei)count, indexType,
                                      reinterpret_cast<const void*>(indexOffset), baseVertex);
    } else {
        glDrawArrays(mode, (GLint)startVertex, (GLsizei)count);
    }
    checkGl("a draw");
    return D3D_OK;
}

// How many whole vertices the bound streams hold for the current vertex
// layout: vertex i may be fetched when i is below this.
static uint64_t readableVertices(Device& d)
{
    VertexShaderObject* vs = ShaderFromHandle(d, d.vertexShader);
    if (!vs) {
        VertexBuffer* b = d.streams[0];
        UINT size = VertexSizeFromFvf(d.vertexShader);
        if (!b || size > d.strides[0] || size > b->desc.Size)
            return 0;
        return (b->desc.Size - size) / d.strides[0] + 1;
    }
    uint64_t n = UINT64_MAX;
    for (const DeclElement& e : vs->declaration.elements) {
        VertexBuffer* b = d.streams[e.stream];
        uint64_t end = (uint64_t)e.offset + DeclTypeSize(e.type);
        if (!b || end > b->desc.Size)
            return 0;
        uint64_t fits = (b->desc.Size - end) / d.strides[e.stream] + 1;
        n = fits < n ? fits : n;
    }
    return n;
}

// Uploads what changed in the bound streams and points the attributes at them.
HRESULT Device::prepareStreams()
{
    makeCurrent();
    for (UINT i = 0; i < kStreamCount; ++i)
        if (streams[i])
            uploadBuffer(streams[i]);
    return prepareVertexInput(0);
}

// Copies caller memory into one of the streaming buffers, growing it only when
// a draw needs more than any before.
void Device::uploadUser(unsigned target, unsigned name, size_t* capacity, size_t offset, size_t bytes,
                        size_t needed, const void* data)
{
    unsigned* bound = target == GL_ARRAY_BUFFER ? &cache.arrayBuffer : &cache.elementBuffer;
    if (*bound != name) {
        glBindBuffer(target, name);
        *bound = name;
    }
    if (needed > *capacity) {
        glBufferData(target, (GLsizeiptr)needed, nullptr, GL_STREAM_DRAW);
        *capacity = needed;
    }
    glBufferSubData(target, (GLintptr)offset, (GLsizeiptr)bytes, data);
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count)
{
    UINT n = vertexCount(type, count);
    if (n == 0 || (uint64_t)start + n > readableVertices(*this))
        return D3DERR_INVALIDCALL;
    HRESULT hr = prepareStreams();
    if (FAILED(hr))
        return hr;
    return draw(type, count, false, start, 0, 0, 0, 0, 0, 0);
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                     UINT count)
{
    UINT n = vertexCount(type, count);
    if (n == 0 || !indices || numVertices == 0)
        return D3DERR_INVALIDCALL;
    UINT indexSize = indices->desc.Format == D3DFMT_INDEX32 ? 4 : 2;
    uint64_t readable = readableVertices(*this);
    if (((uint64_t)startIndex + n) * indexSize > indices->desc.Size ||
        (uint64_t)baseVertexIndex + minIndex + numVertices > readable)
        return D3DERR_INVALIDCALL;
    HRESULT hr = prepareStreams();
    if (FAILED(hr))
        return hr;
    uploadIndexBuffer(indices);
    // An index past the vertices would make GL read beyond the buffer: look at
    // the indices drawn only when the buffer's largest one is out of reach.
    if ((uint64_t)baseVertexIndex + indices->maxIndex >= readable &&
        (uint64_t)baseVertexIndex +
                largestIndex(*indices, (size_t)startIndex * indexSize, ((size_t)startIndex + n) * indexSize) >=
            readable)
        return D3DERR_INVALIDCALL;
    return draw(type, count, true, 0, minIndex, numVertices, startIndex,
                indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, (size_t)startIndex * indexSize,
                (int)baseVertexIndex);
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride)
{
    UINT n = vertexCount(type, count);
    if (!data || n == 0 || stride == 0 || ShaderFromHandle(*this, vertexShader) ||
        VertexSizeFromFvf(vertexShader) > stride)
        return D3DERR_INVALIDCALL;
    makeCurrent();
    size_t bytes = (size_t)n * stride;
    uploadUser(GL_ARRAY_BUFFER, upBuffer, &upBufferSize, 0, bytes, bytes, data);
    HRESULT hr = prepareVertexInput(stride);
    if (SUCCEEDED(hr))
        hr = draw(type, count, false, 0, 0, 0, 0, 0, 0, 0);
    // As in Direct3D 8, drawing from memory leaves stream 0 unset.
    streams[0] = nullptr;
    strides[0] = 0;
    return hr;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT count,
                                       const void* indexData, D3DFORMAT indexFormat, const void* data, UINT stride)
{
    UINT n = vertexCount(type, count);
    if (!data || !indexData || n == 0 || stride == 0 || numVertices == 0 ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32) || ShaderFromHandle(*this, vertexShader) ||
        VertexSizeFromFvf(vertexShader) > stride)
        return D3DERR_INVALIDCALL;
    UINT indexSize = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
    // Indices outside the given vertex range would read beyond the caller's memory.
    const BYTE* ip = static_cast<const BYTE*>(indexData);
    for (UINT i = 0; i < n; ++i) {
        UINT v = 0;
        if (indexSize == 2) {
            WORD w;
            memcpy(&w, ip + 2 * i, 2);
            v = w;
        } else {
            memcpy(&v, ip + 4 * i, 4);
        }
        if (v < minIndex || v >= minIndex + numVertices)
            return D3DERR_INVALIDCALL;
    }
    makeCurrent();
    size_t vbytes = (size_t)(minIndex + numVertices) * stride;
    uploadUser(GL_ARRAY_BUFFER, upBuffer, &upBufferSize, (size_t)minIndex * stride, (size_t)numVertices * stride,
               vbytes, static_cast<const BYTE*>(data) + (size_t)minIndex * stride);
    size_t ibytes = (size_t)n * indexSize;
    uploadUser(GL_ELEMENT_ARRAY_BUFFER, upIndexBuffer, &upIndexBufferSize, 0, ibytes, ibytes, indexData);
    HRESULT hr = prepareVertexInput(stride);
    if (SUCCEEDED(hr))
        hr = draw(type, count, true, 0, minIndex, numVertices, 0, indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                  0, 0);
    streams[0] = nullptr;
    strides[0] = 0;
    indices = nullptr;
    baseVertexIndex = 0;
    return hr;
}

// ---- uniforms

static void transpose3Inverse(const float m[16], float out[9])
{
    // Normals go through the inverse transpose of the upper 3x3 (row-vector form).
    float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    float det = a * A + b * B + c * C;
    float inv = det != 0.f ? 1.f / det : 0.f;
    // (M^-1)^T is the cofactor matrix over det; stored row-major, GLSL's
    // column-major mat3 * n then equals the row vector n times (M^-1)^T.
    float cof[9] = {A, B, C, -(b * i - c * h), a * i - c * g, -(a * h - b * g), b * f - c * e, -(a * f - c * d),
                    a * e - b * d};
    for (int k = 0; k < 9; ++k)
        out[k] = cof[k] * inv;
}

void Device::updateDerived()
{
    if (!derivedDirty)
        return;
    D3DMATRIX wv;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            wv.m[i][j] = world.m[i][0] * view.m[0][j] + world.m[i][1] * view.m[1][j] + world.m[i][2] * view.m[2][j] +
                         world.m[i][3] * view.m[3][j];
    memcpy(worldView, wv.m, sizeof worldView);
    transpose3Inverse(worldView, normalMatrix);
    for (int l = 0; l < kMaxLights; ++l) {
        const D3DLIGHT8& L = lights[l];
        const float* p = &L.Position.x;
        const float* d = &L.Direction.x;
        for (int j = 0; j < 3; ++j) {
            lightPos[l][j] = p[0] * view.m[0][j] + p[1] * view.m[1][j] + p[2] * view.m[2][j] + view.m[3][j];
            lightDir[l][j] = -(d[0] * view.m[0][j] + d[1] * view.m[1][j] + d[2] * view.m[2][j]);
        }
        float len = std::sqrt(lightDir[l][0] * lightDir[l][0] + lightDir[l][1] * lightDir[l][1] +
                              lightDir[l][2] * lightDir[l][2]);
        if (len > 0.f)
            for (int j = 0; j < 3; ++j)
                lightDir[l][j] /= len;
        lightPos[l][3] = L.Range;
        lightDir[l][3] = 0.f;
    }
    derivedDirty = false;
}

void Device::uploadUniforms(LinkedProgram& p)
{
    updateDerived();
    if (p.seenTransforms != vTransforms) {
        if (p.worldView >= 0)
            glUniformMatrix4fv(p.worldView, 1, GL_FALSE, worldView);
        if (p.projection >= 0)
            glUniformMatrix4fv(p.projection, 1, GL_FALSE, &projection.m[0][0]);
        if (p.normalMatrix >= 0)
            glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, normalMatrix);
        p.seenTransforms = vTransforms;
    }
    if (p.seenLights != vLights && p.lightDiffuse >= 0) {
        float dif[kMaxLights][4], spe[kMaxLights][4], amb[kMaxLights][4], att[kMaxLights][4], spot[kMaxLights][4];
        for (int l = 0; l < kMaxLights; ++l) {
            memcpy(dif[l], &lights[l].Diffuse, 16);
            memcpy(spe[l], &lights[l].Specular, 16);
            memcpy(amb[l], &lights[l].Ambient, 16);
            att[l][0] = lights[l].Attenuation0;
            att[l][1] = lights[l].Attenuation1;
            att[l][2] = lights[l].Attenuation2;
            att[l][3] = lights[l].Falloff;
            spot[l][0] = std::cos(lights[l].Theta * 0.5f);
            spot[l][1] = std::cos(lights[l].Phi * 0.5f);
            spot[l][2] = spot[l][3] = 0.f;
        }
        glUniform4fv(p.lightDiffuse, kMaxLights, &dif[0][0]);
        if (p.lightSpecular >= 0)
            glUniform4fv(p.lightSpecular, kMaxLights, &spe[0][0]);
        if (p.lightAmbient >= 0)
            glUniform4fv(p.lightAmbient, kMaxLights, &amb[0][0]);
        if (p.lightPosition >= 0)
            glUniform4fv(p.lightPosition, kMaxLights, &lightPos[0][0]);
        if (p.lightDirection >= 0)
            glUniform4fv(p.lightDirection, kMaxLights, &lightDir[0][0]);
        if (p.lightAttenuation >= 0)
            glUniform4fv(p.lightAttenuation, kMaxLights, &att[0][0]);
        if (p.lightSpot >= 0)
            glUniform4fv(p.lightSpot, kMaxLights, &spot[0][0]);
        p.seenLights = vLights;
    }
    if (p.seenMaterial != vMaterial) {
        if (p.matDiffuse >= 0)
            glUniform4fv(p.matDiffuse, 1, &material.Diffuse.r);
        if (p.matAmbient >= 0)
            glUniform4fv(p.matAmbient, 1, &material.Ambient.r);
        if (p.matSpecular >= 0)
            glUniform4fv(p.matSpecular, 1, &material.Specular.r);
        if (p.matEmissive >= 0)
            glUniform4fv(p.matEmissive, 1, &material.Emissive.r);
        if (p.matPower >= 0)
            glUniform1f(p.matPower, material.Power);
        p.seenMaterial = vMaterial;
    }
    if (p.seenTexMatrices != vTexMatrices && p.texMatrix >= 0) {
        glUniformMatrix4fv(p.texMatrix, kMaxStages, GL_FALSE, &texMatrix[0].m[0][0]);
        p.seenTexMatrices = vTexMatrices;
    }
    if (p.seenMisc != vMisc) {
        float c[4];
        if (p.globalAmbient >= 0) {
            colorFromD3d(rs[D3DRS_AMBIENT], c);
            glUniform4fv(p.globalAmbient, 1, c);
        }
        if (p.textureFactor >= 0) {
            colorFromD3d(rs[D3DRS_TEXTUREFACTOR], c);
            glUniform4fv(p.textureFactor, 1, c);
        }
        if (p.alphaRef >= 0)
            glUniform1f(p.alphaRef, (float)(rs[D3DRS_ALPHAREF] & 0xFF) / 255.f);
        if (p.fogColor >= 0) {
            colorFromD3d(rs[D3DRS_FOGCOLOR], c);
            glUniform4fv(p.fogColor, 1, c);
        }
        if (p.fogParams >= 0)
            glUniform3f(p.fogParams, asFloat(rs[D3DRS_FOGSTART]), asFloat(rs[D3DRS_FOGEND]),
                        asFloat(rs[D3DRS_FOGDENSITY]));
        if (p.viewport >= 0)
            glUniform4f(p.viewport, (float)viewport.X, (float)viewport.Y, (float)viewport.Width,
                        (float)viewport.Height);
        p.seenMisc = vMisc;
    }
    if (p.seenConstants != vConstants && p.constants >= 0) {
        glUniform4fv(p.constants, kVsConstantCount, &constants[0][0]);
        p.seenConstants = vConstants;
    }
}

}  // namespace d3d8
