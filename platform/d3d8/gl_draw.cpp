// The backend's drawing: Clear, buffer and texture upload, the vertex layout
// of FVF codes and declarations, samplers, render states through the state
// cache, uniforms, and the draw call. A steady frame here binds and uploads
// but allocates nothing and compiles nothing.
#include <SDL.h>
#include <epoxy/gl.h>

#include <cmath>
#include <bit>
#include <cstring>

#include "platform/d3d8/formats.h"
#include "platform/d3d8/gl_backend.h"
#include "platform/d3d8/gl_converters.h"
#include "platform/d3d8/memory_resources.h"

namespace d3d8 {
namespace {

// Debug builds report GL errors where a call of the layer produced them.
void checkGl(const char* where)
{
#ifndef NDEBUG
    // One glGetError call returns and clears a single flag, so the loop drains them all; a flag
    // left behind would be blamed on a later call.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
        SDL_LogError(SDL_LOG_CATEGORY_RENDER, "GL error 0x%x in %s", e, where);
#else
    (void)where;
#endif
}

} // namespace

void GlBackend::clear(const DeviceState& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                      DWORD stencil)
{
    // The mask gathers the requested buffers so that one glClear handles them together. GL write
    // masks also apply to clears, so each branch opens the mask of its buffer first.
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        float c[4];
        rgba_from_d3dcolor(color, c);
        glClearColor(c[0], c[1], c[2], c[3]);
        // Set through the cache, so the cache knows the mask is now open and applyRenderStates
        // puts the draw's own mask back.
        cache.setColorMask(0xF);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        glClearDepth(z);
        cache.setDepthMask(true);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        glClearStencil((GLint)stencil);
        // The stencil write mask is not held in the cache, so it is opened directly here and set
        // back from the render state on both ways out.
        glStencilMask(0xFFFFFFFF);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // Direct3D clears the viewport, or the given rectangles inside it. A whole
    // back buffer clears without the scissor, which rasterizers clear fastest.
    const D3DVIEWPORT8& v = state.viewport;
    // Whole means no rectangles and a viewport that covers the target exactly. Anything smaller
    // needs the scissor, because glClear ignores the viewport.
    bool whole = count == 0 && v.X == 0 && v.Y == 0 && v.Width == target.width && v.Height == target.height;
    cache.enable(GL_SCISSOR_TEST, cache.scissor, !whole);
    if (whole) {
        glClear(mask);
        if (flags & D3DCLEAR_STENCIL)
            glStencilMask(state.rs[D3DRS_STENCILWRITEMASK]);
        return;
    }
    // Cuts a rectangle down to the viewport and clears what is left. With a viewport 100 wide at X
    // 50, a rectangle from 0 to 120 is cleared from 50 to 120.
    auto clearRect = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
        LONG vx1 = (LONG)v.X, vy1 = (LONG)v.Y;
        LONG vx2 = vx1 + (LONG)v.Width, vy2 = vy1 + (LONG)v.Height;
        x1 = x1 > vx1 ? x1 : vx1;
        y1 = y1 > vy1 ? y1 : vy1;
        x2 = x2 < vx2 ? x2 : vx2;
        y2 = y2 < vy2 ? y2 : vy2;
        // Nothing is left after clipping. Going on would pass glScissor a negative size, which GL
        // rejects, and the clear would then use the scissor set before.
        if (x2 <= x1 || y2 <= y1)
            return;
        // Direct3D counts rows from the top and GL from the bottom, so the lower edge y2 becomes
        // the origin: on a target 480 high, rows 100 to 200 give y 280 and height 100.
        glScissor(x1, (GLint)target.height - y2, x2 - x1, y2 - y1);
        glClear(mask);
    };
    // No rectangles means the whole viewport, so the full target is passed and clearRect trims it.
    if (count == 0)
        clearRect(0, 0, (LONG)target.width, (LONG)target.height);
    for (DWORD i = 0; i < count; ++i)
        clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    if (flags & D3DCLEAR_STENCIL)
        glStencilMask(state.rs[D3DRS_STENCILWRITEMASK]);
}

void GlBackend::uploadBuffer(VertexBuffer* vb)
{
    // Equal dirtyBegin and dirtyEnd mean that GL already has the current bytes. The first upload
    // sends everything, whatever the range says, and later ones send just the dirty span.
    BufferStorage& s = vb->storage;
    if (!vb->glName) {
        glGenBuffers(1, &vb->glName);
        cache.bindBuffer(GL_ARRAY_BUFFER, vb->glName);
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)s.bytes.size(), s.bytes.data(),
                     (vb->desc.Usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        s.dirtyBegin = s.dirtyEnd = 0;
        return;
    }
    if (s.dirtyBegin != s.dirtyEnd) {
        cache.bindBuffer(GL_ARRAY_BUFFER, vb->glName);
        glBufferSubData(GL_ARRAY_BUFFER, s.dirtyBegin, s.dirtyEnd - s.dirtyBegin, s.bytes.data() + s.dirtyBegin);
        s.dirtyBegin = s.dirtyEnd = 0;
    }
}

void GlBackend::uploadIndexBuffer(IndexBuffer* ib)
{
    BufferStorage& s = ib->storage;
    // Noted before the uploads below reset the range, because the largest index has to be found
    // again afterwards.
    bool changed = s.dirtyBegin != s.dirtyEnd;
    // The binding is needed even when no bytes changed, since an indexed draw reads from whichever
    // element buffer is bound. This path calls GL directly and so updates the cache by hand.
    if (cache.elementBuffer != ib->glName || !ib->glName) {
        if (!ib->glName)
            glGenBuffers(1, &ib->glName);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->glName);
        cache.elementBuffer = ib->glName;
        // A new buffer object gets its storage only here, so a new index buffer has to arrive with
        // its full range dirty. For an existing one, a full rewrite replaces the storage instead
        // of patching it.
        if (s.dirtyBegin == 0 && s.dirtyEnd == s.bytes.size()) {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)s.bytes.size(), s.bytes.data(), GL_STATIC_DRAW);
            s.dirtyBegin = s.dirtyEnd = 0;
        }
    }
    if (s.dirtyBegin != s.dirtyEnd) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, s.dirtyBegin, s.dirtyEnd - s.dirtyBegin,
                        s.bytes.data() + s.dirtyBegin);
        s.dirtyBegin = s.dirtyEnd = 0;
    }
    // LargestIndex goes over the entire buffer, so its result is kept in maxIndex and worked out
    // again only when the contents changed.
    if (changed)
        ib->maxIndex = LargestIndex(*ib, 0, s.bytes.size());
}

// Points the vertex attributes at stream data. `upStride` non-zero: stream 0 is
// the user-pointer buffer.

HRESULT GlBackend::prepareVertexInput(DeviceState& state, UINT upStride)
{
    // A null result means that the handle is an FVF code instead of a shader object; the same
    // value then describes the vertex layout below.
    VertexShaderObject* vs = ShaderFromHandle(state, state.vertexShader);
    unsigned names[kStreamCount];
    UINT st[kStreamCount];
    for (UINT i = 0; i < kStreamCount; ++i) {
        names[i] = state.streams[i] ? state.streams[i]->glName : 0;
        st[i] = state.strides[i];
    }
    // User-pointer data replaces stream 0 for this call alone; the streams in the device state
    // stay as they are.
    if (upStride) {
        names[0] = upBuffer;
        st[0] = upStride;
    }
    auto bindArray = [&](unsigned name) { cache.bindBuffer(GL_ARRAY_BUFFER, name); };
    // Attribute pointers refer to buffer names, strides and offsets, not to contents. If the
    // shader or FVF and every stream's name and stride match the last layout, GL is already set
    // up, even when the buffers hold new bytes.
    bool same = cache.layoutShader == state.vertexShader && !upStride && cache.layoutBase == 0;
    for (UINT i = 0; same && i < kStreamCount; ++i)
        same = cache.layoutBuffers[i] == names[i] && cache.layoutStrides[i] == st[i];
    if (same)
        return D3D_OK;
    GLuint enabled = 0;
    if (vs) {
        for (const DeclElement& e : vs->declaration.elements) {
            // An element that reads a stream with no buffer has nothing to fetch, so the layout is
            // refused.
            if (!names[e.stream])
                return D3DERR_INVALIDCALL;
            // glVertexAttribPointer records the buffer bound to GL_ARRAY_BUFFER at that moment, so
            // each element binds its own stream first.
            bindArray(names[e.stream]);
            AttribFormat f = attrib_from_decl_type(e.type);
            glVertexAttribPointer(e.reg, f.size, f.type, f.normalized, (GLsizei)st[e.stream],
                                  reinterpret_cast<const void*>((uintptr_t)e.offset));
            enabled |= 1u << e.reg;
        }
    } else {
        DWORD fvf = state.vertexShader;
        if (!names[0])
            return D3DERR_INVALIDCALL;
        bindArray(names[0]);
        GLsizei stride = (GLsizei)st[0];
        uintptr_t off = 0;
        // FVF fields are packed in a fixed order, so off runs along the vertex and each call moves
        // it past the field just set. XYZRHW with diffuse and one 2D texture coordinate puts them
        // at 0, 16 and 20, ending at 28. Reordering the blocks below would shift every later
        // attribute.
        auto attrib = [&](GLuint loc, GLint size, GLenum type, GLboolean norm, uintptr_t bytes) {
            glVertexAttribPointer(loc, size, type, norm, stride, reinterpret_cast<const void*>(off));
            enabled |= 1u << loc;
            off += bytes;
        };
        if ((fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW)
            attrib(kAttrPosition, 4, GL_FLOAT, GL_FALSE, 16);
        else // blend weights, which this device does not apply (no blend matrices), are stepped over
            attrib(kAttrPosition, 3, GL_FLOAT, GL_FALSE, VertexSizeFromFvf(fvf & D3DFVF_POSITION_MASK));
        if (fvf & D3DFVF_NORMAL)
            attrib(kAttrNormal, 3, GL_FLOAT, GL_FALSE, 12);
        // Point size gets no attribute, but its four bytes must still be skipped to keep the later
        // offsets right.
        if (fvf & D3DFVF_PSIZE)
            off += 4;
        if (fvf & D3DFVF_DIFFUSE)
            attrib(kAttrDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
        if (fvf & D3DFVF_SPECULAR)
            attrib(kAttrSpecular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
        UINT count = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
        for (UINT i = 0; i < count; ++i) {
            // Each coordinate set has two bits in the FVF, starting at bit 16, and their codes do
            // not run in order of size: 0 means two floats, 1 three, 2 four and 3 one.
            static const GLint dims[4] = {2, 3, 4, 1};
            GLint n = dims[(fvf >> (16 + 2 * i)) & 3];
            attrib(kAttrTexCoord0 + i, n, GL_FLOAT, GL_FALSE, 4u * (uintptr_t)n);
        }
    }
    // Attributes that this layout lacks are switched off, or GL would go on fetching them through
    // pointers left by an earlier layout.
    for (GLuint loc = 0; loc < 16; ++loc) {
        if (enabled & (1u << loc))
            glEnableVertexAttribArray(loc);
        else
            glDisableVertexAttribArray(loc);
    }
    // A user-pointer layout is stored under ~0u, so the next call on ordinary streams cannot match
    // it and sets its pointers again.
    cache.layoutShader = upStride ? ~0u : state.vertexShader;
    cache.layoutBase = 0;
    for (UINT i = 0; i < kStreamCount; ++i) {
        cache.layoutBuffers[i] = upStride ? ~0u : names[i];
        cache.layoutStrides[i] = st[i];
    }
    return D3D_OK;
}

void GlBackend::bindTextures(DeviceState& state)
{
    for (int s = 0; s < kMaxStages; ++s) {
        BaseTextureImpl* t = state.textures[s];
        // An empty stage keeps its old GL binding, and its samplerDirty flag stays set until a
        // texture arrives and the settings are sent.
        if (!t)
            continue;
        TextureStore& ts = t->store;
        GLenum textureTarget = t->isCube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        unsigned* cached = t->isCube ? &cache.textureCube[s] : &cache.texture2D[s];
        // Both binding and uploading act on the active unit, so it is selected first, even when
        // the texture turns out to be bound already.
        cache.activeTexture(s);
        bool created = false;
        if (!ts.glName) {
            glGenTextures(1, &ts.glName);
            created = true;
        }
        // GL may hand out the name of a deleted texture again, so for a new texture an equal
        // cached name does not prove that it is bound.
        if (*cached != ts.glName || created) {
            glBindTexture(textureTarget, ts.glName);
            *cached = ts.glName;
        }
        if (created) {
            GlTextureFormat f = gl_texture_format_from_d3d(ts.format);
            glTexParameteri(textureTarget, GL_TEXTURE_BASE_LEVEL, 0);
            // GL otherwise expects a much longer mip chain and treats the texture as incomplete
            // under a mipmapping filter. With 4 levels the last one is 3.
            glTexParameteri(textureTarget, GL_TEXTURE_MAX_LEVEL, (GLint)ts.levelCount - 1);
            GLint sw[4] = {f.swizzle[0], f.swizzle[1], f.swizzle[2], f.swizzle[3]};
            // The swizzle belongs to the texture object and depends only on its format, so it is
            // set once, at creation.
            glTexParameteriv(textureTarget, GL_TEXTURE_SWIZZLE_RGBA, sw);
            // Creation sends every level of every face whether dirty or not, since glTexImage2D
            // also gives each level its storage. Cube faces use consecutive targets starting at
            // POSITIVE_X.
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
            // The storage already exists, so only dirty levels are sent, each one whole. anyDirty
            // spares unchanged textures this walk and is cleared once all the levels are done.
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
        // Filtering and addressing live in a sampler object per stage, not in the texture, so a
        // stage that changes texture keeps them without another upload.
        if (state.samplerDirty[s]) {
            const DWORD* st = state.tss[s];
            GLuint smp = samplers[s];
            // The filter values ascend from none and point to linear and beyond, so anisotropic
            // and the cubic filters count as linear here.
            bool minLinear = st[D3DTSS_MINFILTER] >= D3DTEXF_LINEAR;
            GLenum minFilter;
            // GL joins the minification and mip filters in one value, so the pair picks it: linear
            // with mip point gives LINEAR_MIPMAP_NEAREST. Without a mip filter only the base level
            // is read.
            switch (st[D3DTSS_MIPFILTER]) {
            case D3DTEXF_POINT: minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
            case D3DTEXF_NONE: minFilter = minLinear ? GL_LINEAR : GL_NEAREST; break;
            default: minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
            }
            glSamplerParameteri(smp, GL_TEXTURE_MIN_FILTER, (GLint)minFilter);
            glSamplerParameteri(smp, GL_TEXTURE_MAG_FILTER,
                                st[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
            glSamplerParameteri(smp, GL_TEXTURE_WRAP_S, (GLint)gl_wrap_from_d3d(st[D3DTSS_ADDRESSU]));
            glSamplerParameteri(smp, GL_TEXTURE_WRAP_T, (GLint)gl_wrap_from_d3d(st[D3DTSS_ADDRESSV]));
            glSamplerParameteri(smp, GL_TEXTURE_WRAP_R, (GLint)gl_wrap_from_d3d(st[D3DTSS_ADDRESSW]));
            float border[4];
            rgba_from_d3dcolor(st[D3DTSS_BORDERCOLOR], border);
            glSamplerParameterfv(smp, GL_TEXTURE_BORDER_COLOR, border);
            // The state DWORD holds the bits of a float, so they are reinterpreted; a numeric cast
            // would turn a bias of 1.0 into 1065353216.
            glSamplerParameterf(smp, GL_TEXTURE_LOD_BIAS, std::bit_cast<float>(st[D3DTSS_MIPMAPLODBIAS]));
            // MAXMIPLEVEL names the largest level that may be used, which in GL is a lower bound
            // on the level number: 2 keeps mipmapped sampling away from levels 0 and 1.
            glSamplerParameterf(smp, GL_TEXTURE_MIN_LOD, (float)st[D3DTSS_MAXMIPLEVEL]);
            state.samplerDirty[s] = false;
        }
    }
}

void GlBackend::applyRenderStates(const DeviceState& state)
{
    // Needs a depth buffer as well as the state; any ZENABLE value other than D3DZB_FALSE counts
    // as on. With the test off GL writes no depth either, whatever the depth mask says.
    bool depth = state.rs[D3DRS_ZENABLE] != D3DZB_FALSE && target.hasDepth;
    const DWORD* rs = state.rs;
    cache.enable(GL_DEPTH_TEST, cache.depthTest, depth);
    if (depth)
        cache.setDepthFunc(gl_compare_from_d3d(rs[D3DRS_ZFUNC]));
    cache.setDepthMask(rs[D3DRS_ZWRITEENABLE] != 0);
    DWORD cull = rs[D3DRS_CULLMODE];
    const bool culling = cull == D3DCULL_CW || cull == D3DCULL_CCW;
    cache.enable(GL_CULL_FACE, cache.cull, culling);
    // Both APIs judge winding as seen on screen; GL's front faces are the counter-clockwise ones.
    if (culling)
        cache.setCullFace(cull == D3DCULL_CCW ? GL_FRONT : GL_BACK);
    bool blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    cache.enable(GL_BLEND, cache.blend, blend);
    if (blend) {
        GLenum src = gl_blend_from_d3d(rs[D3DRS_SRCBLEND], target.hasAlpha);
        GLenum dst = gl_blend_from_d3d(rs[D3DRS_DESTBLEND], target.hasAlpha);
        // The BOTH values are set as the source factor but fix both factors, so they replace the
        // converted pair and DESTBLEND is ignored.
        if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA)
            src = GL_SRC_ALPHA, dst = GL_ONE_MINUS_SRC_ALPHA;
        else if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA)
            src = GL_ONE_MINUS_SRC_ALPHA, dst = GL_SRC_ALPHA;
        cache.setBlendFunc(src, dst);
        cache.setBlendEquation(gl_blend_equation_from_d3d(rs[D3DRS_BLENDOP]));
    }
    cache.setColorMask(rs[D3DRS_COLORWRITEENABLE] & 0xF);
    bool stencil = rs[D3DRS_STENCILENABLE] && target.hasDepth && target.hasStencil;
    cache.enable(GL_STENCIL_TEST, cache.stencilTest, stencil);
    // These values bypass the cache and are sent for each draw with stencil on. With stencil off
    // they have no effect and are left alone.
    if (stencil) {
        glStencilFunc(gl_compare_from_d3d(rs[D3DRS_STENCILFUNC]), (GLint)rs[D3DRS_STENCILREF], rs[D3DRS_STENCILMASK]);
        glStencilOp(gl_stencil_op_from_d3d(rs[D3DRS_STENCILFAIL]), gl_stencil_op_from_d3d(rs[D3DRS_STENCILZFAIL]),
                    gl_stencil_op_from_d3d(rs[D3DRS_STENCILPASS]));
        glStencilMask(rs[D3DRS_STENCILWRITEMASK]);
    }
    cache.setPolygonMode(gl_polygon_mode_from_d3d(rs[D3DRS_FILLMODE]));
    // ZBIAS 0..16 pulls coplanar geometry towards the viewer in depth steps.
    cache.setDepthBias((float)(rs[D3DRS_ZBIAS] & 0x1F));
    // The scissor serves clear alone and may still be on after a partial one, which would cut this
    // draw to the last cleared rectangle.
    cache.enable(GL_SCISSOR_TEST, cache.scissor, false);
    const D3DVIEWPORT8& v = state.viewport;
    // The origin is flipped to the bottom left: on a target 480 high, a viewport at Y 0 with
    // height 240 starts at GL row 240.
    const int rect[4] = {(int)v.X, (int)target.height - (int)(v.Y + v.Height), (int)v.Width, (int)v.Height};
    cache.setViewport(rect);
    cache.setDepthRange(v.MinZ, v.MaxZ);
}

// The same triangles in the same order, so every pixel comes out the same;
// the flush first lets what was drawn before rasterise meanwhile.
void GlBackend::drawInFlushedPieces(UINT minIndex, UINT numVertices, UINT count, unsigned indexType, size_t indexOffset,
                                    int baseVertex)
{
    const size_t indexSize = indexType == GL_UNSIGNED_INT ? 4 : 2;
    // Counts triangles, rounds up over the pieces and turns the result back into indices, so no
    // triangle is split. If kLongDrawPieces were 4, 3003 indices would be 1001 triangles, 251 to a
    // piece: three draws of 753 indices and a last one of 744.
    const UINT piece = (count / 3 + kLongDrawPieces - 1) / kLongDrawPieces * 3;
    glFlush();
    for (UINT first = 0; first < count; first += piece) {
        const UINT n = count - first < piece ? count - first : piece;
        // The index range is inclusive and taken before baseVertex is added, so numVertices must
        // be at least 1. Each piece passes the range of the whole draw, which also holds for its
        // part.
        glDrawRangeElementsBaseVertex(GL_TRIANGLES, minIndex, minIndex + numVertices - 1, (GLsizei)n, indexType,
                                      reinterpret_cast<const void*>(indexOffset + first * indexSize), baseVertex);
        glFlush();
    }
}

HRESULT GlBackend::draw(DeviceState& state, unsigned mode, UINT count, bool indexed, UINT startVertex, UINT minIndex,
                        UINT numVertices, unsigned indexType, size_t indexOffset, int baseVertex)
{
    // The caller must have set up the vertex input and any index buffer already, through
    // prepareStreams for ordinary streams. If there is no program, the draw is refused before any
    // GL state is set here.
    LinkedProgram* p = currentProgram(state);
    if (!p)
        return D3DERR_INVALIDCALL;
    // Comes before the uniforms, because glUniform calls write to the program in use.
    cache.useProgram(p->name);
    uploadUniforms(state, *p);
    bindTextures(state);
    applyRenderStates(state);
    if (indexed && quirks.splitLongDraws && mode == GL_TRIANGLES && count >= kLongDrawIndices) {
        drawInFlushedPieces(minIndex, numVertices, count, indexType, indexOffset, baseVertex);
    } else if (indexed) {
        // With an index buffer bound, the pointer argument is a byte offset into it and not an
        // address.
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

HRESULT GlBackend::prepareStreams(DeviceState& state)
{
    // Uploads go first: a buffer has no GL name until its first one, and prepareVertexInput takes
    // a name of 0 for an empty stream.
    for (UINT i = 0; i < kStreamCount; ++i)
        if (state.streams[i])
            uploadBuffer(state.streams[i]);
    return prepareVertexInput(state, 0);
}

// Copies caller memory into one of the streaming buffers, growing it only when
// a draw needs more than any before.
void GlBackend::uploadUser(unsigned bufferTarget, unsigned name, size_t* capacity, size_t offset, size_t bytes,
                           size_t needed, const void* data)
{
    cache.bindBuffer(bufferTarget, name);
    // Growing drops the old contents, so a caller that fills the buffer in parts must pass the
    // full size as needed from the first part on. A capacity of 4096 with 6000 needed grows to
    // 6000, and smaller draws then reuse it.
    if (needed > *capacity) {
        glBufferData(bufferTarget, (GLsizeiptr)needed, nullptr, GL_STREAM_DRAW);
        *capacity = needed;
    }
    glBufferSubData(bufferTarget, (GLintptr)offset, (GLsizeiptr)bytes, data);
}

void GlBackend::uploadUserVertices(size_t offset, size_t bytes, size_t needed, const void* data)
{
    uploadUser(GL_ARRAY_BUFFER, upBuffer, &upBufferSize, offset, bytes, needed, data);
}

void GlBackend::uploadUserIndices(size_t bytes, const void* data)
{
    // Indices go in as one block at offset 0, so the bytes sent are also the size needed. The
    // cache now names this buffer, which makes the next uploadIndexBuffer bind its own again.
    uploadUser(GL_ELEMENT_ARRAY_BUFFER, upIndexBuffer, &upIndexBufferSize, 0, bytes, bytes, data);
}

namespace {

void transpose3Inverse(const float m[16], float out[9])
{
    // Normals go through the inverse transpose of the upper 3x3 (row-vector form).
    float a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], g = m[8], h = m[9], i = m[10];
    // The first row of cofactors also yields the determinant. A singular matrix gets 0 for inv and
    // so an all-zero result instead of infinities. Scaling by 2, 4 and 1 gives cofactors 4, 2 and
    // 8 over a determinant of 8, so normals scale by 0.5, 0.25 and 1.
    float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    float det = a * A + b * B + c * C;
    float inv = det != 0.f ? 1.f / det : 0.f;
    // (M^-1)^T is the cofactor matrix over det; stored row-major, GLSL's
    // column-major mat3 * n then equals the row vector n times (M^-1)^T.
    float cof[9] = {
        A, B, C, -(b * i - c * h), a * i - c * g, -(a * h - b * g), b * f - c * e, -(a * f - c * d), a * e - b * d};
    for (int k = 0; k < 9; ++k)
        out[k] = cof[k] * inv;
}

} // namespace

void GlBackend::updateDerived(DeviceState& state)
{
    // The products are shared by all programs and worked out once per change, however many
    // programs upload them afterwards.
    if (!state.derivedDirty)
        return;
    // World times view, in that order, because Direct3D multiplies row vectors from the left.
    D3DMATRIX wv;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            wv.m[i][j] = state.world.m[i][0] * state.view.m[0][j] + state.world.m[i][1] * state.view.m[1][j] +
                         state.world.m[i][2] * state.view.m[2][j] + state.world.m[i][3] * state.view.m[3][j];
    memcpy(worldView, wv.m, sizeof worldView);
    transpose3Inverse(worldView, normalMatrix);
    for (int l = 0; l < kMaxLights; ++l) {
        const D3DLIGHT8& L = state.lights[l];
        const float* p = &L.Position.x;
        const float* d = &L.Direction.x;
        // Lights are given in world space, so the view matrix alone brings them to view space.
        // Positions take its translation row and directions do not. Directions are also negated,
        // so they point towards the light.
        for (int j = 0; j < 3; ++j) {
            lightPos[l][j] =
                p[0] * state.view.m[0][j] + p[1] * state.view.m[1][j] + p[2] * state.view.m[2][j] + state.view.m[3][j];
            lightDir[l][j] = -(d[0] * state.view.m[0][j] + d[1] * state.view.m[1][j] + d[2] * state.view.m[2][j]);
        }
        float len = std::sqrt(lightDir[l][0] * lightDir[l][0] + lightDir[l][1] * lightDir[l][1] +
                              lightDir[l][2] * lightDir[l][2]);
        // A zero direction stays zero instead of being divided by its length.
        if (len > 0.f)
            for (int j = 0; j < 3; ++j)
                lightDir[l][j] /= len;
        // The spare fourth component carries the range, which saves a separate uniform.
        lightPos[l][3] = L.Range;
        lightDir[l][3] = 0.f;
    }
    state.derivedDirty = false;
}

void GlBackend::uploadUniforms(DeviceState& state, LinkedProgram& p)
{
    // Runs first, because the transform and light uploads below send the values it computes.
    updateDerived(state);
    // Uniform values belong to a program, so each program keeps the version it last received and
    // catches up when it is next drawn with. A negative location means that the program has no
    // such uniform.
    if (p.seenTransforms != state.vTransforms) {
        if (p.worldView >= 0)
            glUniformMatrix4fv(p.worldView, 1, GL_FALSE, worldView);
        if (p.projection >= 0)
            glUniformMatrix4fv(p.projection, 1, GL_FALSE, &state.projection.m[0][0]);
        if (p.normalMatrix >= 0)
            glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, normalMatrix);
        p.seenTransforms = state.vTransforms;
    }
    // The diffuse array stands for lighting as a whole: without it no light data is sent. lightPos
    // and lightDir also depend on the view matrix, so a new view has to move vLights too.
    if (p.seenLights != state.vLights && p.lightDiffuse >= 0) {
        float dif[kMaxLights][4], spe[kMaxLights][4], amb[kMaxLights][4], att[kMaxLights][4], spot[kMaxLights][4];
        for (int l = 0; l < kMaxLights; ++l) {
            memcpy(dif[l], &state.lights[l].Diffuse, 16);
            memcpy(spe[l], &state.lights[l].Specular, 16);
            memcpy(amb[l], &state.lights[l].Ambient, 16);
            att[l][0] = state.lights[l].Attenuation0;
            att[l][1] = state.lights[l].Attenuation1;
            att[l][2] = state.lights[l].Attenuation2;
            att[l][3] = state.lights[l].Falloff;
            // Theta and Phi are full cone angles, so half of each is the angle from the axis. As
            // cosines they compare directly with a dot product: a Phi of 90 degrees gives about
            // 0.707.
            spot[l][0] = std::cos(state.lights[l].Theta * 0.5f);
            spot[l][1] = std::cos(state.lights[l].Phi * 0.5f);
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
        p.seenLights = state.vLights;
    }
    if (p.seenMaterial != state.vMaterial) {
        if (p.matDiffuse >= 0)
            glUniform4fv(p.matDiffuse, 1, &state.material.Diffuse.r);
        if (p.matAmbient >= 0)
            glUniform4fv(p.matAmbient, 1, &state.material.Ambient.r);
        if (p.matSpecular >= 0)
            glUniform4fv(p.matSpecular, 1, &state.material.Specular.r);
        if (p.matEmissive >= 0)
            glUniform4fv(p.matEmissive, 1, &state.material.Emissive.r);
        if (p.matPower >= 0)
            glUniform1f(p.matPower, state.material.Power);
        p.seenMaterial = state.vMaterial;
    }
    if (p.seenTexMatrices != state.vTexMatrices && p.texMatrix >= 0) {
        // One call sends the matrices of all stages, reading them as one unbroken run of floats.
        glUniformMatrix4fv(p.texMatrix, kMaxStages, GL_FALSE, &state.texMatrix[0].m[0][0]);
        p.seenTexMatrices = state.vTexMatrices;
    }
    // One version covers several render states and the viewport, so a change to any of them sends
    // the whole group again.
    if (p.seenMisc != state.vMisc) {
        float c[4];
        if (p.globalAmbient >= 0) {
            rgba_from_d3dcolor(state.rs[D3DRS_AMBIENT], c);
            glUniform4fv(p.globalAmbient, 1, c);
        }
        if (p.textureFactor >= 0) {
            rgba_from_d3dcolor(state.rs[D3DRS_TEXTUREFACTOR], c);
            glUniform4fv(p.textureFactor, 1, c);
        }
        // Only the low byte counts, scaled to the 0..1 range of shader alpha: 128 becomes about
        // 0.502.
        if (p.alphaRef >= 0)
            glUniform1f(p.alphaRef, (float)(state.rs[D3DRS_ALPHAREF] & 0xFF) / 255.f);
        if (p.fogColor >= 0) {
            rgba_from_d3dcolor(state.rs[D3DRS_FOGCOLOR], c);
            glUniform4fv(p.fogColor, 1, c);
        }
        // Fog start, end and density are floats kept as raw bits in DWORD states.
        if (p.fogParams >= 0)
            glUniform3f(p.fogParams, std::bit_cast<float>(state.rs[D3DRS_FOGSTART]),
                        std::bit_cast<float>(state.rs[D3DRS_FOGEND]), std::bit_cast<float>(state.rs[D3DRS_FOGDENSITY]));
        if (p.viewport >= 0)
            glUniform4f(p.viewport, (float)state.viewport.X, (float)state.viewport.Y, (float)state.viewport.Width,
                        (float)state.viewport.Height);
        p.seenMisc = state.vMisc;
    }
    // A change to one constant sends the full array again; there is no finer tracking.
    if (p.seenConstants != state.vConstants && p.constants >= 0) {
        glUniform4fv(p.constants, kVsConstantCount, &state.constants[0][0]);
        p.seenConstants = state.vConstants;
    }
}

} // namespace d3d8
