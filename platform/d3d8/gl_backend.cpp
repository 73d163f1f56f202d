// The backend's context set-up, the back buffer's framebuffer (the window's
// own, or an offscreen one that Present stretches onto the window), Present,
// and the deletion or loss of every GL object.
#include "platform/d3d8/gl_backend.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include "platform/d3d8/formats.h"

namespace d3d8 {

void GlBackend::start(void* newContext)
{
    context = newContext;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &upBuffer);
    glGenBuffers(1, &upIndexBuffer);
    glGenSamplers(kMaxStages, samplers);
    for (int i = 0; i < kMaxStages; ++i)
        glBindSampler((GLuint)i, samplers[i]);
    // A reset can only be asked about where the driver has the query.
    if (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_KHR_robustness"))
        resetQuery = 1;
    else if (epoxy_has_gl_extension("GL_ARB_robustness"))
        resetQuery = 2;
    else
        resetQuery = 0;
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // Flat shading takes a triangle's first vertex, as Direct3D does.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    cache.forget();
}

bool GlBackend::contextWasReset()
{
    if (resetQuery == 1)
        return glGetGraphicsResetStatus() != GL_NO_ERROR;
    if (resetQuery == 2)
        return glGetGraphicsResetStatusARB() != GL_NO_ERROR;
    return false;
}

void GlBackend::deleteOffscreen()
{
    if (fbo)
        glDeleteFramebuffers(1, &fbo);
    if (colorRb)
        glDeleteRenderbuffers(1, &colorRb);
    if (depthRb)
        glDeleteRenderbuffers(1, &depthRb);
    fbo = colorRb = depthRb = 0;
}

// Whether the window's own framebuffer can be the back buffer: same size, and
// at least the depth and stencil bits of the chosen depth format.
bool GlBackend::windowFramebufferFits(SDL_Window* window, D3DFORMAT format)
{
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    if ((UINT)w != target.width || (UINT)h != target.height || target.hasAlpha)
        return false;
    if (!target.hasDepth)
        return true;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Asking a missing attachment for its size is a GL error: it has no bits.
    auto bits = [](GLenum attachment, GLenum sizeName) {
        GLint type = GL_NONE, size = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        if (type != GL_NONE)
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, sizeName, &size);
        return size;
    };
    const GLint depth = bits(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE);
    const GLint stencil = bits(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE);
    int needDepth = format == D3DFMT_D16 ? 16 : format == D3DFMT_D32 ? 32 : 24;
    int needStencil = target.hasStencil ? 8 : 0;
    return depth >= needDepth && stencil >= needStencil;
}

bool GlBackend::createOffscreen(D3DFORMAT format)
{
    deleteOffscreen();
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &colorRb);
    glBindRenderbuffer(GL_RENDERBUFFER, colorRb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, (GLsizei)target.width, (GLsizei)target.height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
    if (target.hasDepth) {
        glGenRenderbuffers(1, &depthRb);
        glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
        glRenderbufferStorage(GL_RENDERBUFFER, gl_renderbuffer_from_depth_format(format), (GLsizei)target.width,
                              (GLsizei)target.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, target.hasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, depthRb);
    }
    direct = false;
    cache.forget();
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

bool GlBackend::attachBackBuffer(SDL_Window* window, const RenderTarget& newTarget, D3DFORMAT format)
{
    deleteOffscreen();
    target = newTarget;
    depthFormat = format;
    // Rendering straight into the window saves the copy at Present; an own
    // framebuffer serves every other size and format.
    if (windowFramebufferFits(window, format)) {
        direct = true;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return true;
    }
    return createOffscreen(format);
}

void GlBackend::followWindowSize(SDL_Window* window)
{
    if (!direct)
        return;
    // A resized window no longer matches the back buffer: from now on render
    // off screen and stretch at Present, as Direct3D does.
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    if ((UINT)w != target.width || (UINT)h != target.height)
        createOffscreen(depthFormat);
}

void GlBackend::present(SDL_Window* window)
{
    if (direct) {
        SDL_GL_SwapWindow(window);
        return;
    }
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    cache.enable(GL_SCISSOR_TEST, cache.scissor, false);
    bool same = (UINT)w == target.width && (UINT)h == target.height;
    glBlitFramebuffer(0, 0, (GLint)target.width, (GLint)target.height, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                      same ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(window);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
}

void GlBackend::destroyObjects(const ResourceLists& resources)
{
    for (VertexBuffer* b : resources.vertexBuffers)
        if (b->glName)
            glDeleteBuffers(1, &b->glName), b->glName = 0;
    for (IndexBuffer* b : resources.indexBuffers)
        if (b->glName)
            glDeleteBuffers(1, &b->glName), b->glName = 0;
    for (BaseTextureImpl* t : resources.textures)
        if (t->store.glName)
            glDeleteTextures(1, &t->store.glName), t->store.glName = 0;
    for (auto& [k, p] : programs)
        glDeleteProgram(p.name);
    programs.clear();
    program = nullptr;
    glDeleteSamplers(kMaxStages, samplers);
    glDeleteBuffers(1, &upBuffer);
    glDeleteBuffers(1, &upIndexBuffer);
    glDeleteVertexArrays(1, &vao);
    deleteOffscreen();
    vao = upBuffer = upIndexBuffer = 0;
    upBufferSize = upIndexBufferSize = 0;
}

void GlBackend::forgetObjects(const ResourceLists& resources)
{
    for (VertexBuffer* b : resources.vertexBuffers) {
        b->glName = 0;
        b->storage.markAllDirty();
    }
    for (IndexBuffer* b : resources.indexBuffers) {
        b->glName = 0;
        b->storage.markAllDirty();
    }
    for (BaseTextureImpl* t : resources.textures) {
        t->store.glName = 0;
        t->store.markAllDirty();
    }
    programs.clear();
    program = nullptr;
    fbo = colorRb = depthRb = vao = upBuffer = upIndexBuffer = 0;
    direct = false;
    upBufferSize = upIndexBufferSize = 0;
    context = nullptr;
}

void GlBackend::deleteBuffer(unsigned name)
{
    glDeleteBuffers(1, &name);
    cache.arrayBuffer = cache.elementBuffer = ~0u;
    cache.layoutShader = ~0u;
}

void GlBackend::deleteTexture(unsigned name)
{
    glDeleteTextures(1, &name);
    for (int i = 0; i < kMaxStages; ++i)
        cache.texture2D[i] = cache.textureCube[i] = ~0u;
}

} // namespace d3d8
