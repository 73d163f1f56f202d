// What is bound and enabled in GL right now, and the small setters that call
// GL only when a value changes, so a draw sets only what differs from the
// last one. A value of ~0 (or -1) means unknown: the next set always calls GL.
#pragma once

#include "platform/d3d8/ff_program.h"
#include "platform/d3d8/vs11.h"

namespace d3d8 {

struct GlStateCache {
    unsigned program = ~0u;
    unsigned arrayBuffer = ~0u;
    unsigned elementBuffer = ~0u;
    int activeUnit = -1;
    unsigned texture2D[kMaxStages];
    unsigned textureCube[kMaxStages];
    int depthTest = -1, depthMask = -1, cull = -1, blend = -1, stencilTest = -1, scissor = -1;
    unsigned depthFunc = 0, cullFace = 0, blendSrc = 0, blendDst = 0, blendEquation = 0;
    unsigned colorMask = ~0u;
    unsigned fillMode = 0;
    float zBias = -1;
    int viewport[4] = {-1, -1, -1, -1};
    float depthRange[2] = {-1, -1};
    // Vertex layout of the last draw: re-pointed only when it changes.
    DWORD layoutShader = ~0u;
    unsigned layoutBuffers[kStreamCount];
    UINT layoutStrides[kStreamCount];
    UINT layoutBase = ~0u;

    // Everything unknown, as after a new context or a Reset.
    void forget();

    void useProgram(unsigned name);
    // GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER.
    void bindBuffer(unsigned target, unsigned name);
    void activeTexture(int unit);
    // Binds on the active unit; `cached` is that unit's 2D or cube slot.
    void bindTexture(unsigned target, unsigned* cached, unsigned name);
    void enable(unsigned cap, int& cached, bool on);
    void setDepthFunc(unsigned func);
    void setDepthMask(bool on);
    void setCullFace(unsigned face);
    void setBlendFunc(unsigned src, unsigned dst);
    void setBlendEquation(unsigned equation);
    // Bits 0..3: red, green, blue, alpha.
    void setColorMask(unsigned mask);
    void setPolygonMode(unsigned mode);
    // ZBIAS steps towards the viewer; 0 turns the offset off.
    void setDepthBias(float steps);
    void setViewport(const int rect[4]);
    void setDepthRange(float minZ, float maxZ);
};

} // namespace d3d8
