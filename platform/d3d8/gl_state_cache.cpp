// The GL state cache's setters: each compares with what it last set.
#include "platform/d3d8/gl_state_cache.h"

#include <epoxy/gl.h>

#include <cstring>

namespace d3d8 {

// Filters repeated GL state changes by comparing each requested value with the last one set and
// calling GL only when they differ. That holds only while the fields match the real context, so
// code that changes the same state directly must update them too, and forget has to run when they
// can no longer be relied on. Draws and clears share one cache, which lets each undo what the
// other left behind.
void GlStateCache::forget()
{
    *this = GlStateCache{};
    // Zero is a real name, meaning nothing bound, so ~0u is used: no request matches it and the
    // next bind reaches GL.
    for (int i = 0; i < kMaxStages; ++i)
        texture2D[i] = textureCube[i] = ~0u;
    for (UINT i = 0; i < kStreamCount; ++i) {
        layoutBuffers[i] = ~0u;
        layoutStrides[i] = 0;
    }
}

void GlStateCache::useProgram(unsigned name)
{
    if (program != name) {
        glUseProgram(name);
        program = name;
    }
}

void GlStateCache::bindBuffer(unsigned target, unsigned name)
{
    // Any target other than GL_ARRAY_BUFFER uses the element slot. GL keeps that binding in the
    // vertex array object, so the slot holds true only while the same one stays bound.
    unsigned& bound = target == GL_ARRAY_BUFFER ? arrayBuffer : elementBuffer;
    if (bound != name) {
        glBindBuffer(target, name);
        bound = name;
    }
}

void GlStateCache::activeTexture(int unit)
{
    if (activeUnit != unit) {
        glActiveTexture(GL_TEXTURE0 + (GLenum)unit);
        activeUnit = unit;
    }
}

void GlStateCache::bindTexture(unsigned target, unsigned* cached, unsigned name)
{
    // Acts on the active unit, so activeTexture must come first and cached must be the slot of
    // that unit and target.
    if (*cached != name) {
        glBindTexture(target, name);
        *cached = name;
    }
}

void GlStateCache::enable(unsigned cap, int& cached, bool on)
{
    // The caller pairs cap with its own field; a mismatched pair would skip calls that are needed.
    if (cached != (int)on) {
        if (on)
            glEnable(cap);
        else
            glDisable(cap);
        cached = on;
    }
}

void GlStateCache::setDepthFunc(unsigned func)
{
    if (depthFunc != func) {
        glDepthFunc(func);
        depthFunc = func;
    }
}

void GlStateCache::setDepthMask(bool on)
{
    if (depthMask != (int)on) {
        glDepthMask(on ? GL_TRUE : GL_FALSE);
        depthMask = on;
    }
}

void GlStateCache::setCullFace(unsigned face)
{
    if (cullFace != face) {
        glCullFace(face);
        cullFace = face;
    }
}

void GlStateCache::setBlendFunc(unsigned src, unsigned dst)
{
    if (blendSrc != src || blendDst != dst) {
        glBlendFunc(src, dst);
        blendSrc = src;
        blendDst = dst;
    }
}

void GlStateCache::setBlendEquation(unsigned equation)
{
    if (blendEquation != equation) {
        glBlendEquation(equation);
        blendEquation = equation;
    }
}

void GlStateCache::setColorMask(unsigned mask)
{
    if (colorMask != mask) {
        // Bits 0 to 3 are red, green, blue and alpha, as in D3DRS_COLORWRITEENABLE, so 0x7 writes
        // colour and keeps alpha.
        glColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
        colorMask = mask;
    }
}

void GlStateCache::setPolygonMode(unsigned mode)
{
    if (fillMode != mode) {
        glPolygonMode(GL_FRONT_AND_BACK, mode);
        fillMode = mode;
    }
}

void GlStateCache::setDepthBias(float steps)
{
    if (zBias != steps) {
        if (steps > 0.f) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            // The slope factor is 0, so the shift is the same at any angle. Negative units move
            // towards the viewer: 3 steps give -3 smallest depth units.
            glPolygonOffset(0.f, -steps);
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
        zBias = steps;
    }
}

void GlStateCache::setViewport(const int rect[4])
{
    // The size comes from the member array; rect is a pointer here, so its sizeof would not cover
    // four ints.
    if (memcmp(rect, viewport, sizeof viewport) != 0) {
        glViewport(rect[0], rect[1], rect[2], rect[3]);
        memcpy(viewport, rect, sizeof viewport);
    }
}

void GlStateCache::setDepthRange(float minZ, float maxZ)
{
    if (depthRange[0] != minZ || depthRange[1] != maxZ) {
        glDepthRange(minZ, maxZ);
        depthRange[0] = minZ;
        depthRange[1] = maxZ;
    }
}

} // namespace d3d8
