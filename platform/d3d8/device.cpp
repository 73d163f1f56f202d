// Device lifetime (creation on the window, lost devices, Reset, Present)
// and the state setters with Direct3D 8's defaults. Resources are made in
// device_resources.cpp.
#include "platform/d3d8/device.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cmath>
#include <type_traits>
#include <cstring>
#include <new>

#include "platform/d3d8/formats.h"
#include "platform/d3d8/gl_context.h"
#include "platform/d3d8/memory_resources.h"

namespace d3d8 {
namespace {

Device* g_current = nullptr;

DWORD asDword(float f)
{
    DWORD d;
    memcpy(&d, &f, 4);
    return d;
}

const D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

void multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX* out)
{
    D3DMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    *out = r;
}

bool validTransform(D3DTRANSFORMSTATETYPE s)
{
    return s == D3DTS_VIEW || s == D3DTS_PROJECTION || (s >= D3DTS_TEXTURE0 && s <= D3DTS_TEXTURE7) ||
           (DWORD)s == 256;
}

bool findMode(Direct3D& d3d, UINT adapter, const D3DPRESENT_PARAMETERS& p, D3DDISPLAYMODE* found)
{
    UINT n = d3d.modeCount(adapter);
    for (UINT i = 0; i < n; ++i) {
        D3DDISPLAYMODE m;
        if (!d3d.mode(adapter, i, &m))
            continue;
        if (m.Width == p.BackBufferWidth && m.Height == p.BackBufferHeight &&
            (p.FullScreen_RefreshRateInHz == 0 || m.RefreshRate == p.FullScreen_RefreshRateInHz)) {
            *found = m;
            return true;
        }
    }
    return false;
}

}  // namespace

void GlStateCache::forget()
{
    *this = GlStateCache{};
    for (int i = 0; i < kMaxStages; ++i)
        texture2D[i] = textureCube[i] = ~0u;
    for (UINT i = 0; i < kStreamCount; ++i) {
        layoutBuffers[i] = ~0u;
        layoutStrides[i] = 0;
    }
}

HRESULT Device::create(Direct3D* d3d, UINT adapter, SDL_Window* window, HWND focus, DWORD behaviour,
                       D3DPRESENT_PARAMETERS* params, Device** out)
{
    Device* d = new (std::nothrow) Device();
    if (!d)
        return E_OUTOFMEMORY;
    d->d3d = d3d;
    d->adapter = adapter;
    d->window = window;
    d->focusWindow = focus;
    d->behaviour = behaviour;
    d3d->AddRef();
    HRESULT hr = d->applyPresentParameters(*params, true);
    if (SUCCEEDED(hr) && !d->createContext())
        hr = D3DERR_NOTAVAILABLE;
    if (SUCCEEDED(hr) && !d->createBackBuffer())
        hr = D3DERR_OUTOFVIDEOMEMORY;
    if (FAILED(hr)) {
        d->Release();
        return hr;
    }
    params->BackBufferWidth = d->present.BackBufferWidth;
    params->BackBufferHeight = d->present.BackBufferHeight;
    params->BackBufferCount = d->present.BackBufferCount;
    d->setDefaultStates();
    *out = d;
    return D3D_OK;
}

Device::~Device() = default;

void Device::lastReleased()
{
    if (context) {
        makeCurrent();
        releaseShaders();
        destroyGlObjects();
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
        context = nullptr;
        if (g_current == this)
            g_current = nullptr;
    }
    if (windowModeChanged)
        SDL_SetWindowFullscreen(window, 0);
    d3d->Release();
}

HRESULT Device::QueryInterface(REFIID riid, void** out)
{
    return queryChain(static_cast<IDirect3DDevice8*>(this), riid, out, {&IID_IUnknown, &IID_IDirect3DDevice8});
}

void Device::makeCurrent()
{
    // Others (a second device, a test, a tool) may have made their own context current.
    if (context && (g_current != this || SDL_GL_GetCurrentContext() != context)) {
        SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(context));
        g_current = this;
    }
}

HRESULT Device::applyPresentParameters(const D3DPRESENT_PARAMETERS& in, bool creating)
{
    D3DPRESENT_PARAMETERS p = in;
    if (p.BackBufferCount == 0)
        p.BackBufferCount = 1;
    if (p.BackBufferCount > D3DPRESENT_BACK_BUFFERS_MAX || p.SwapEffect < D3DSWAPEFFECT_DISCARD ||
        p.SwapEffect > D3DSWAPEFFECT_COPY_VSYNC || p.MultiSampleType != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    if (p.EnableAutoDepthStencil && !d3d->depthSupported(p.AutoDepthStencilFormat))
        return D3DERR_INVALIDCALL;
    int interval = 0;
    if (p.Windowed) {
        if (p.FullScreen_RefreshRateInHz != 0 || p.FullScreen_PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT)
            return D3DERR_INVALIDCALL;
        D3DDISPLAYMODE desk;
        d3d->GetAdapterDisplayMode(adapter, &desk);
        if (d3d->CheckDeviceType(adapter, D3DDEVTYPE_HAL, desk.Format, p.BackBufferFormat, TRUE) != D3D_OK)
            return D3DERR_INVALIDCALL;
        if (windowModeChanged) {
            SDL_SetWindowFullscreen(window, 0);
            windowModeChanged = false;
        }
        if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
            int w = 0, h = 0;
            SDL_GetWindowSize(window, &w, &h);
            if (p.BackBufferWidth == 0)
                p.BackBufferWidth = w > 0 ? (UINT)w : 1;
            if (p.BackBufferHeight == 0)
                p.BackBufferHeight = h > 0 ? (UINT)h : 1;
        }
        interval = p.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC ? 1 : 0;
        windowedDesktop = desk;
    } else {
        D3DDISPLAYMODE m;
        if (!findMode(*d3d, adapter, p, &m) ||
            d3d->CheckDeviceType(adapter, D3DDEVTYPE_HAL, m.Format, p.BackBufferFormat, FALSE) != D3D_OK)
            return D3DERR_INVALIDCALL;
        switch (p.FullScreen_PresentationInterval) {
        case D3DPRESENT_INTERVAL_DEFAULT:
        case D3DPRESENT_INTERVAL_ONE: interval = 1; break;
        case D3DPRESENT_INTERVAL_TWO: interval = 2; break;
        case D3DPRESENT_INTERVAL_THREE: interval = 3; break;
        case D3DPRESENT_INTERVAL_FOUR: interval = 4; break;
        case (UINT)D3DPRESENT_INTERVAL_IMMEDIATE: interval = 0; break;
        default: return D3DERR_INVALIDCALL;
        }
        SDL_Rect bounds;
        SDL_GetDisplayBounds((int)adapter, &bounds);
        D3DDISPLAYMODE desk;
        d3d->desktopMode(adapter, &desk);
        bool differs = m.Width != desk.Width || m.Height != desk.Height ||
                       (p.FullScreen_RefreshRateInHz && m.RefreshRate != desk.RefreshRate);
        if (differs) {
            SDL_DisplayMode sm = {SDL_PIXELFORMAT_RGB888, (int)m.Width, (int)m.Height, (int)m.RefreshRate, nullptr};
            SDL_SetWindowPosition(window, bounds.x, bounds.y);
            if (SDL_SetWindowDisplayMode(window, &sm) != 0 || SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0)
                return D3DERR_NOTAVAILABLE;
            windowModeChanged = true;
        } else {
            if (windowModeChanged) {
                SDL_SetWindowFullscreen(window, 0);
                windowModeChanged = false;
            }
            // Without a window manager only the window's own geometry makes it cover the display.
            SDL_SetWindowBordered(window, SDL_FALSE);
            SDL_SetWindowPosition(window, bounds.x, bounds.y);
            SDL_SetWindowSize(window, bounds.w, bounds.h);
        }
    }
    present = p;
    bbWidth = p.BackBufferWidth;
    bbHeight = p.BackBufferHeight;
    if (!creating) {
        makeCurrent();
        SDL_GL_SetSwapInterval(interval);
    } else {
        present.FullScreen_PresentationInterval = p.FullScreen_PresentationInterval;
        swapIntervalPending = interval;
    }
    return D3D_OK;
}

bool Device::createContext()
{
    // The Direct3D object's probe context is the first device's, when the
    // window takes it; a window of another pixel format gets its own.
    SDL_GLContext c = static_cast<SDL_GLContext>(d3d->takeProbeContext());
    if (c && SDL_GL_MakeCurrent(window, c) != 0) {
        SDL_GL_DeleteContext(c);
        c = nullptr;
    }
    if (!c)
        c = CreateDeviceContext(window);
    if (!c)
        return false;
    context = c;
    g_current = this;
    SDL_GL_SetSwapInterval(swapIntervalPending);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &upBuffer);
    glGenBuffers(1, &upIndexBuffer);
    glGenSamplers(kMaxStages, samplers);
    for (int i = 0; i < kMaxStages; ++i) {
        glBindSampler((GLuint)i, samplers[i]);
        samplerDirty[i] = true;
    }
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
    return true;
}

void Device::deleteOffscreen()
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
bool Device::windowFramebufferFits()
{
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    if ((UINT)w != bbWidth || (UINT)h != bbHeight || present.BackBufferFormat != D3DFMT_X8R8G8B8)
        return false;
    if (!present.EnableAutoDepthStencil)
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
    int needDepth = present.AutoDepthStencilFormat == D3DFMT_D16 ? 16 : present.AutoDepthStencilFormat == D3DFMT_D32 ? 32 : 24;
    int needStencil = HasStencil(present.AutoDepthStencilFormat) ? 8 : 0;
    return depth >= needDepth && stencil >= needStencil;
}

bool Device::createOffscreen()
{
    deleteOffscreen();
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &colorRb);
    glBindRenderbuffer(GL_RENDERBUFFER, colorRb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, (GLsizei)bbWidth, (GLsizei)bbHeight);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
    if (present.EnableAutoDepthStencil) {
        glGenRenderbuffers(1, &depthRb);
        glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
        glRenderbufferStorage(GL_RENDERBUFFER, gl_renderbuffer_from_depth_format(present.AutoDepthStencilFormat),
                              (GLsizei)bbWidth, (GLsizei)bbHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                                  HasStencil(present.AutoDepthStencilFormat) ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                             : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, depthRb);
    }
    direct = false;
    cache.forget();
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

bool Device::createBackBuffer()
{
    makeCurrent();
    deleteOffscreen();
    hasDepth = present.EnableAutoDepthStencil != FALSE;
    bool ok = true;
    // Rendering straight into the window saves the copy at Present; an own
    // framebuffer serves every other size and format.
    if (windowFramebufferFits()) {
        direct = true;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else {
        ok = createOffscreen();
    }
    D3DSURFACE_DESC bd{present.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                       bbWidth * bbHeight * 4, D3DMULTISAMPLE_NONE, bbWidth, bbHeight};
    D3DSURFACE_DESC dd = bd;
    dd.Format = present.AutoDepthStencilFormat;
    dd.Usage = D3DUSAGE_DEPTHSTENCIL;
    dd.Size = bbWidth * bbHeight * BytesPerTexel(dd.Format);
    // The surfaces live as long as the device, so pointers held across a Reset stay valid.
    if (!backBuffer)
        backBuffer = std::make_unique<Surface>(this, bd, false, this);
    if (!depthSurface)
        depthSurface = std::make_unique<Surface>(this, dd, false, this);
    backBuffer->desc = bd;
    depthSurface->desc = dd;
    return ok;
}

void Device::destroyGlObjects()
{
    for (VertexBuffer* b : vertexBuffers)
        if (b->glName)
            glDeleteBuffers(1, &b->glName), b->glName = 0;
    for (IndexBuffer* b : indexBuffers)
        if (b->glName)
            glDeleteBuffers(1, &b->glName), b->glName = 0;
    for (BaseTextureImpl* t : textureList)
        if (t->store.glName)
            glDeleteTextures(1, &t->store.glName), t->store.glName = 0;
    for (auto& [k, p] : programs)
        glDeleteProgram(p.name);
    programs.clear();
    program = nullptr;
    keyDirty = true;
    glDeleteSamplers(kMaxStages, samplers);
    glDeleteBuffers(1, &upBuffer);
    glDeleteBuffers(1, &upIndexBuffer);
    glDeleteVertexArrays(1, &vao);
    deleteOffscreen();
    vao = upBuffer = upIndexBuffer = 0;
    upBufferSize = upIndexBufferSize = 0;
}

void Device::setDefaultStates()
{
    memset(rs, 0, sizeof rs);
    rs[D3DRS_ZENABLE] = present.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_FOGEND] = asDword(1.0f);
    rs[D3DRS_FOGDENSITY] = asDword(1.0f);
    rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_POINTSIZE] = asDword(1.0f);
    rs[D3DRS_POINTSIZE_MIN] = asDword(0.0f);
    rs[D3DRS_POINTSCALE_A] = asDword(1.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
    rs[D3DRS_PATCHSEGMENTS] = asDword(1.0f);
    rs[D3DRS_POINTSIZE_MAX] = asDword(64.0f);
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_POSITIONORDER] = 3;  // cubic
    rs[D3DRS_NORMALORDER] = 1;    // linear
    for (int s = 0; s < kMaxStages; ++s) {
        DWORD* t = tss[s];
        memset(t, 0, sizeof tss[s]);
        t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        t[D3DTSS_COLORARG1] = t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        t[D3DTSS_COLORARG2] = t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        t[D3DTSS_TEXCOORDINDEX] = (DWORD)s;
        t[D3DTSS_ADDRESSU] = t[D3DTSS_ADDRESSV] = t[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        t[D3DTSS_MAGFILTER] = t[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        t[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        t[D3DTSS_MAXANISOTROPY] = 1;
        t[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
        textures[s] = nullptr;
        samplerDirty[s] = true;
        texMatrix[s] = kIdentity;
    }
    world = view = projection = kIdentity;
    viewport = D3DVIEWPORT8{0, 0, bbWidth, bbHeight, 0.f, 1.f};
    memset(&material, 0, sizeof material);
    memset(lights, 0, sizeof lights);
    memset(lightSet, 0, sizeof lightSet);
    memset(lightOn, 0, sizeof lightOn);
    for (UINT i = 0; i < kStreamCount; ++i) {
        streams[i] = nullptr;
        strides[i] = 0;
    }
    indices = nullptr;
    baseVertexIndex = 0;
    vertexShader = 0;
    derivedDirty = keyDirty = true;
    ++vTransforms, ++vLights, ++vMaterial, ++vTexMatrices, ++vMisc, ++vConstants;
}

bool Device::lossCondition()
{
    if (contextLost)
        return true;
    if (present.Windowed) {
        // A desktop mode change leaves a windowed device needing a Reset, not waiting.
        D3DDISPLAYMODE now{};
        d3d->GetAdapterDisplayMode(adapter, &now);
        if (now.Width != windowedDesktop.Width || now.Height != windowedDesktop.Height ||
            now.Format != windowedDesktop.Format)
            lost = true;
        return false;
    }
    SDL_PumpEvents();
    Uint32 flags = SDL_GetWindowFlags(window);
    if (flags & SDL_WINDOW_INPUT_FOCUS)
        hadFocus = true;
    // A window that never had the focus has not lost it to anyone.
    return (flags & SDL_WINDOW_MINIMIZED) || (hadFocus && !(flags & SDL_WINDOW_INPUT_FOCUS));
}

HRESULT Device::TestCooperativeLevel()
{
    makeCurrent();
    if (!contextLost && resetQuery == 1 && glGetGraphicsResetStatus() != GL_NO_ERROR)
        contextLost = true;
    if (!contextLost && resetQuery == 2 && glGetGraphicsResetStatusARB() != GL_NO_ERROR)
        contextLost = true;
    if (lossCondition()) {
        lost = true;
        return D3DERR_DEVICELOST;
    }
    return lost ? D3DERR_DEVICENOTRESET : D3D_OK;
}

UINT Device::GetAvailableTextureMem()
{
    return 256u << 20;
}

HRESULT Device::ResourceManagerDiscardBytes(DWORD)
{
    return D3D_OK;
}

HRESULT Device::GetDirect3D(IDirect3D8** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    d3d->AddRef();
    *out = d3d;
    return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS8* out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    FillCaps(d3d->facts(), adapter, out);
    return D3D_OK;
}

HRESULT Device::GetDisplayMode(D3DDISPLAYMODE* out)
{
    return d3d->GetAdapterDisplayMode(adapter, out);
}

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = D3DDEVICE_CREATION_PARAMETERS{adapter, D3DDEVTYPE_HAL, focusWindow, behaviour};
    return D3D_OK;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params)
{
    if (!params)
        return D3DERR_INVALIDCALL;
    if (TestCooperativeLevel() == D3DERR_DEVICELOST && !contextLost)
        return D3DERR_DEVICELOST;
    // As in Direct3D 8, default-pool resources must be released before a Reset.
    if (defaultPoolCount != 0) {
        lost = true;
        return D3DERR_INVALIDCALL;
    }
    if (inScene)
        inScene = false;
    if (contextLost) {
        // The old context is gone: start a new one and re-upload managed data from memory.
        releaseShaders();
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
        context = nullptr;
        g_current = nullptr;
        invalidateGl();
        if (!createContext()) {
            lost = true;
            return D3DERR_NOTAVAILABLE;
        }
        contextLost = false;
    }
    HRESULT hr = applyPresentParameters(*params, false);
    if (FAILED(hr) || !createBackBuffer()) {
        lost = true;
        return FAILED(hr) ? hr : D3DERR_OUTOFVIDEOMEMORY;
    }
    params->BackBufferWidth = present.BackBufferWidth;
    params->BackBufferHeight = present.BackBufferHeight;
    params->BackBufferCount = present.BackBufferCount;
    setDefaultStates();
    cache.forget();
    lost = false;
    hadFocus = false;
    return D3D_OK;
}

void Device::invalidateGl()
{
    for (VertexBuffer* b : vertexBuffers) {
        b->glName = 0;
        b->storage.markAllDirty();
    }
    for (IndexBuffer* b : indexBuffers) {
        b->glName = 0;
        b->storage.markAllDirty();
    }
    for (BaseTextureImpl* t : textureList) {
        t->store.glName = 0;
        t->store.markAllDirty();
    }
    programs.clear();
    program = nullptr;
    keyDirty = true;
    fbo = colorRb = depthRb = vao = upBuffer = upIndexBuffer = 0;
    direct = false;
    upBufferSize = upIndexBufferSize = 0;
}

HRESULT Device::Present(const RECT* src, const RECT* dst, HWND override, const void* dirty)
{
    if (src || dst || override || dirty)
        return D3DERR_INVALIDCALL;  // only the whole back buffer is presented, to the device window
    if (TestCooperativeLevel() != D3D_OK)
        return D3DERR_DEVICELOST;
    makeCurrent();
    if (direct) {
        SDL_GL_SwapWindow(window);
        return D3D_OK;
    }
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (cache.scissor != 0) {
        glDisable(GL_SCISSOR_TEST);
        cache.scissor = 0;
    }
    bool same = (UINT)w == bbWidth && (UINT)h == bbHeight;
    glBlitFramebuffer(0, 0, (GLint)bbWidth, (GLint)bbHeight, 0, 0, w, h, GL_COLOR_BUFFER_BIT,
                      same ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(window);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** out)
{
    if (!out || index != 0 || type != D3DBACKBUFFER_TYPE_MONO)
        return D3DERR_INVALIDCALL;
    *out = backBuffer.get();
    AddRef();
    return D3D_OK;
}

HRESULT Device::GetRasterStatus(D3DRASTER_STATUS* out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    return D3DERR_INVALIDCALL;  // no scan-line position is known on this system (caps lack READ_SCANLINE)
}

HRESULT Device::GetRenderTarget(IDirect3DSurface8** out)
{
    return GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, out);
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface8** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!hasDepth)
        return D3DERR_NOTFOUND;
    *out = depthSurface.get();
    AddRef();
    return D3D_OK;
}

// ---- frame and state

HRESULT Device::BeginScene()
{
    if (inScene)
        return D3DERR_INVALIDCALL;
    if (direct) {
        // A resized window no longer matches the back buffer: from now on render
        // off screen and stretch at Present, as Direct3D does.
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        if ((UINT)w != bbWidth || (UINT)h != bbHeight) {
            makeCurrent();
            createOffscreen();
        }
    }
    inScene = true;
    return D3D_OK;
}

HRESULT Device::EndScene()
{
    if (!inScene)
        return D3DERR_INVALIDCALL;
    inScene = false;
    return D3D_OK;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m)
{
    if (!m || !validTransform(state))
        return D3DERR_INVALIDCALL;
    if (state == D3DTS_VIEW) {
        view = *m;
        ++vLights;
    } else if (state == D3DTS_PROJECTION) {
        projection = *m;
    } else if ((DWORD)state == 256) {
        world = *m;
    } else {
        texMatrix[state - D3DTS_TEXTURE0] = *m;
        ++vTexMatrices;
        return D3D_OK;
    }
    ++vTransforms;
    derivedDirty = true;
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m)
{
    if (!m || !validTransform(state))
        return D3DERR_INVALIDCALL;
    if (state == D3DTS_VIEW)
        *m = view;
    else if (state == D3DTS_PROJECTION)
        *m = projection;
    else if ((DWORD)state == 256)
        *m = world;
    else
        *m = texMatrix[state - D3DTS_TEXTURE0];
    return D3D_OK;
}

HRESULT Device::MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m)
{
    D3DMATRIX cur;
    if (!m || FAILED(GetTransform(state, &cur)))
        return D3DERR_INVALIDCALL;
    multiply(*m, cur, &cur);
    return SetTransform(state, &cur);
}

HRESULT Device::SetViewport(const D3DVIEWPORT8* vp)
{
    if (!vp || vp->Width == 0 || vp->Height == 0 || vp->X > bbWidth || vp->Width > bbWidth - vp->X ||
        vp->Y > bbHeight || vp->Height > bbHeight - vp->Y ||
        !(vp->MinZ >= 0.f && vp->MinZ <= 1.f && vp->MaxZ >= 0.f && vp->MaxZ <= 1.f))
        return D3DERR_INVALIDCALL;
    viewport = *vp;
    ++vMisc;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT8* vp)
{
    if (!vp)
        return D3DERR_INVALIDCALL;
    *vp = viewport;
    return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL8* m)
{
    if (!m)
        return D3DERR_INVALIDCALL;
    material = *m;
    ++vMaterial;
    return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL8* m)
{
    if (!m)
        return D3DERR_INVALIDCALL;
    *m = material;
    return D3D_OK;
}

HRESULT Device::SetLight(DWORD index, const D3DLIGHT8* light)
{
    if (!light || index >= (DWORD)kMaxLights || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL)
        return D3DERR_INVALIDCALL;
    if (light->Type != D3DLIGHT_DIRECTIONAL && !(light->Range >= 0.f))
        return D3DERR_INVALIDCALL;
    lights[index] = *light;
    lightSet[index] = true;
    ++vLights;
    derivedDirty = keyDirty = true;
    return D3D_OK;
}

HRESULT Device::GetLight(DWORD index, D3DLIGHT8* light)
{
    if (!light || index >= (DWORD)kMaxLights || !lightSet[index])
        return D3DERR_INVALIDCALL;
    *light = lights[index];
    return D3D_OK;
}

HRESULT Device::LightEnable(DWORD index, BOOL enable)
{
    if (index >= (DWORD)kMaxLights)
        return D3DERR_INVALIDCALL;
    if (!lightSet[index]) {
        // Enabling a light that was never set gives it Direct3D's default: white, straight down +z.
        lights[index] = D3DLIGHT8{};
        lights[index].Type = D3DLIGHT_DIRECTIONAL;
        lights[index].Diffuse = D3DCOLORVALUE{1, 1, 1, 0};
        lights[index].Direction = D3DVECTOR{0, 0, 1};
        lightSet[index] = true;
        ++vLights;
        derivedDirty = true;
    }
    lightOn[index] = enable ? TRUE : FALSE;
    keyDirty = true;
    return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD index, BOOL* enable)
{
    if (!enable || index >= (DWORD)kMaxLights || !lightSet[index])
        return D3DERR_INVALIDCALL;
    *enable = lightOn[index];
    return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    if ((DWORD)state >= TW_D3DRS_COUNT || state < D3DRS_ZENABLE)
        return D3DERR_INVALIDCALL;
    rs[state] = value;
    switch (state) {
    case D3DRS_LIGHTING:
    case D3DRS_COLORVERTEX:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_SPECULARENABLE:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAFUNC:
    case D3DRS_SHADEMODE:
    case D3DRS_FOGENABLE:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGVERTEXMODE:
    case D3DRS_RANGEFOGENABLE:
        keyDirty = true;
        break;
    case D3DRS_AMBIENT:
    case D3DRS_TEXTUREFACTOR:
    case D3DRS_ALPHAREF:
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
        ++vMisc;
        break;
    default:
        break;
    }
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (!value || (DWORD)state >= TW_D3DRS_COUNT || state < D3DRS_ZENABLE)
        return D3DERR_INVALIDCALL;
    *value = rs[state];
    return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, IDirect3DBaseTexture8** out)
{
    if (!out || stage >= (DWORD)kMaxStages)
        return D3DERR_INVALIDCALL;
    *out = textures[stage] ? textures[stage]->asBase() : nullptr;
    if (*out)
        (*out)->AddRef();
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture)
{
    if (stage >= (DWORD)kMaxStages)
        return D3DERR_INVALIDCALL;
    BaseTextureImpl* impl = nullptr;
    if (texture) {
        for (BaseTextureImpl* t : textureList)
            if (t->asBase() == texture)
                impl = t;
        // A texture of another device, or one that cannot be sampled, is refused.
        if (!impl || impl->store.pool == D3DPOOL_SYSTEMMEM)
            return D3DERR_INVALIDCALL;
    }
    if (textures[stage] != impl) {
        bool typeChanged = !textures[stage] || !impl || textures[stage]->isCube != impl->isCube;
        textures[stage] = impl;
        if (typeChanged)
            keyDirty = true;
    }
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value)
{
    if (!value || stage >= (DWORD)kMaxStages || type < D3DTSS_COLOROP || (DWORD)type >= TW_D3DTSS_COUNT)
        return D3DERR_INVALIDCALL;
    *value = tss[stage][type];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    if (stage >= (DWORD)kMaxStages || type < D3DTSS_COLOROP || (DWORD)type >= TW_D3DTSS_COUNT || type == 12)
        return D3DERR_INVALIDCALL;
    tss[stage][type] = value;
    switch (type) {
    case D3DTSS_ADDRESSU:
    case D3DTSS_ADDRESSV:
    case D3DTSS_ADDRESSW:
    case D3DTSS_BORDERCOLOR:
    case D3DTSS_MAGFILTER:
    case D3DTSS_MINFILTER:
    case D3DTSS_MIPFILTER:
    case D3DTSS_MIPMAPLODBIAS:
    case D3DTSS_MAXMIPLEVEL:
    case D3DTSS_MAXANISOTROPY:
        samplerDirty[stage] = true;
        break;
    default:
        keyDirty = true;
        break;
    }
    return D3D_OK;
}

HRESULT Device::ValidateDevice(DWORD* passes)
{
    if (!passes)
        return D3DERR_INVALIDCALL;
    for (int s = 0; s < kMaxStages; ++s) {
        DWORD op = tss[s][D3DTSS_COLOROP];
        if (op == D3DTOP_DISABLE)
            break;
        if (!SupportedTextureOp(op))
            return D3DERR_UNSUPPORTEDCOLOROPERATION;
        if (!SupportedTextureOp(tss[s][D3DTSS_ALPHAOP]))
            return D3DERR_UNSUPPORTEDALPHAOPERATION;
    }
    *passes = 1;
    return D3D_OK;
}

HRESULT Device::SetPixelShader(DWORD handle)
{
    // No pixel shader can be created on this device (PixelShaderVersion 0); only "none" is accepted.
    return handle == 0 ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device::GetPixelShader(DWORD* handle)
{
    if (!handle)
        return D3DERR_INVALIDCALL;
    *handle = 0;
    return D3D_OK;
}

}  // namespace d3d8
