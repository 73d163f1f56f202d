// Direct3DCreate8 and the Direct3D object: the GL probe, adapters as SDL
// displays, modes, caps and the format checks, and device creation.
#include "platform/d3d8/direct3d.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/d3d8/device.h"
#include "platform/d3d8/formats.h"
#include "platform/d3d8/gl_context.h"
#include "platform/win32/display_handles.h"
#include "platform/win32/window_handles.h"

namespace d3d8 {
namespace {

// Starts SDL video, probes GL once through a hidden window, and answers adapter, format and
// capability questions before a device is made. What GL can do is kept in the facts that the probe
// fills; displays and modes are asked of SDL at the time of the call. CreateDevice checks the
// request and leaves the rest to Device::create. The probe's GL context outlives the probe: it is
// handed out once through takeProbeContext, or deleted in lastReleased before SDL video is shut
// down.
const D3DFORMAT kDepthFormats[4] = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32};

// Renderbuffer formats are what the device's depth buffer is made of, so a
// depth format counts when a framebuffer with it is complete.
void probeDepthFormats(GlFacts& gl)
{
    // An unsupported format is an error to read, not a fault.
    ExpectedGlErrors expected;
    GLuint fbo = 0, color = 0, depth = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    // One colour attachment of the same small size serves all four trials, so the depth format is
    // the one thing that differs between them.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    for (int i = 0; i < 4; ++i) {
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, gl_renderbuffer_from_depth_format(kDepthFormats[i]), 16, 16);
        // A format with stencil bits is a packed one and has to be attached to depth and stencil
        // together to be tested as it will be used.
        GLenum attach = HasStencil(kDepthFormats[i]) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attach, GL_RENDERBUFFER, depth);
        // Reading the error also clears it, so a refused format does not count against the next
        // one. If the storage call failed, completeness is not asked for.
        gl.depthFormat[i] =
            glGetError() == GL_NO_ERROR && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Detaching at the same point empties the stencil side too after a packed format, so the
        // next trial begins with colour alone.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attach, GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &depth);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &color);
    glDeleteFramebuffers(1, &fbo);
}

// The probe's context is made as a device's would be and kept, so that the
// first device need not create another: on a software rasteriser a context
// takes longer than the rest of a device's creation.
bool probeGl(GlFacts& gl, SDL_GLContext* kept)
{
    // SDL makes a GL context for a window, so a small hidden one is created for the probe and
    // destroyed at the end.
    SDL_Window* w = SDL_CreateWindow("tidewander-probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!w)
        return false;
    // Creating a context changes the current one, so the caller's context and window are noted and
    // made current again before returning.
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext c = CreateDeviceContext(w);
    bool ok = c != nullptr;
    if (ok) {
        // glGetString can return null, from which a std::string must not be built; an empty string
        // takes its place.
        auto str = [](GLenum e) {
            const GLubyte* s = glGetString(e);
            return std::string(s ? reinterpret_cast<const char*>(s) : "");
        };
        gl.vendor = str(GL_VENDOR);
        gl.renderer = str(GL_RENDERER);
        gl.version = str(GL_VERSION);
        // Mesa's software rasterisers are known by their names in the renderer string.
        gl.quirks.splitLongDraws =
            gl.renderer.find("llvmpipe") != std::string::npos || gl.renderer.find("softpipe") != std::string::npos;
        glGetIntegerv(GL_MAJOR_VERSION, &gl.major);
        glGetIntegerv(GL_MINOR_VERSION, &gl.minor);
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &gl.maxTextureSize);
        glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &gl.maxCubeSize);
        // At least GL 3.3 is needed: 4.0 passes by its major number, 3.2 fails by its minor. Depth
        // formats are probed only on a context that will be kept.
        ok = gl.major > 3 || (gl.major == 3 && gl.minor >= 3);
        if (ok)
            probeDepthFormats(gl);
        // Mesa's software rasteriser under Xvfb has no swap control at all.
        gl.swapControl = SDL_GL_SetSwapInterval(1) == 0;
        // Interval 1 was set just to see whether it is accepted, so it is switched off again.
        SDL_GL_SetSwapInterval(0);
        // The context is released from the window before the window is destroyed.
        SDL_GL_MakeCurrent(w, nullptr);
        // Ownership goes to the caller on success alone; otherwise the context is deleted here and
        // kept is not written.
        if (ok)
            *kept = c;
        else
            SDL_GL_DeleteContext(c);
    }
    SDL_DestroyWindow(w);
    if (previous)
        SDL_GL_MakeCurrent(previousWindow, previous);
    return ok;
}

// Text that does not fit is cut off and still ends in a zero. Passing it through "%s" keeps a
// percent sign in a driver's name from being read as a format.
void copyText(char* dst, size_t size, const std::string& text) { snprintf(dst, size, "%s", text.c_str()); }

// FNV-1a folded into the GUID's 16 bytes: the same driver and display give
// the same identifier in every run.
GUID guidFromText(const std::string& text)
{
    unsigned char bytes[16];
    // Two 64-bit hashes run side by side to fill 128 bits. Their multipliers are the same number
    // written in two ways; the different start and the added upper bits of h2 make the halves
    // differ.
    uint64_t h1 = 1469598103934665603ull, h2 = 0x9e3779b97f4a7c15ull;
    for (unsigned char ch : text) {
        h1 = (h1 ^ ch) * 1099511628211ull;
        h2 = (h2 ^ ch) * 0x100000001b3ull + (h2 >> 29);
    }
    memcpy(bytes, &h1, 8);
    memcpy(bytes + 8, &h2, 8);
    GUID g;
    // The fields are filled one by one, 4 + 2 + 2 + 8 = 16 bytes, in the byte order of the
    // machine.
    memcpy(&g.Data1, bytes, 4);
    memcpy(&g.Data2, bytes + 4, 2);
    memcpy(&g.Data3, bytes + 6, 2);
    memcpy(g.Data4, bytes + 8, 8);
    return g;
}

} // namespace

bool IsDisplayFormat(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8; }

// A back buffer may carry alpha although the display format has none.
bool IsBackBufferFormat(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8; }

// Gives null if video cannot start, memory runs out or GL is not good enough. An object that is
// returned has a completed probe behind it, so its other methods can use the facts without a
// check.
Direct3D* Direct3D::create()
{
    if (!win32::StartSdlVideo())
        return nullptr;
    Direct3D* d = new (std::nothrow) Direct3D();
    // One branch undoes both kinds of failure, as deleting null does nothing. The video start
    // above is balanced by a quit here, or by the one in lastReleased when creation succeeds.
    if (!d || !probeGl(d->gl, reinterpret_cast<SDL_GLContext*>(&d->probeContext))) {
        delete d;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    return d;
}

void Direct3D::lastReleased()
{
    // The context is still here if no device took it. It has to go before the video subsystem that
    // it was made through.
    if (probeContext)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(probeContext));
    probeContext = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Passes ownership to the caller. The member is cleared so that lastReleased does not delete a
// context in use, and a second call gives null.
void* Direct3D::takeProbeContext()
{
    void* c = probeContext;
    probeContext = nullptr;
    return c;
}

HRESULT Direct3D::QueryInterface(REFIID riid, void** out)
{
    return queryChain(riid, out, {&IID_IUnknown, &IID_IDirect3D8});
}

HRESULT Direct3D::RegisterSoftwareDevice(void*)
{
    // No pluggable software rasterizer can be registered on this system.
    return D3DERR_NOTAVAILABLE;
}

UINT Direct3D::GetAdapterCount()
{
    int n = SDL_GetNumVideoDisplays();
    // SDL reports failure as a negative number. Turning it into 0 makes the adapter checks
    // elsewhere refuse all indices.
    return n > 0 ? (UINT)n : 0;
}

HRESULT Direct3D::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* out)
{
    if (!out || adapter >= GetAdapterCount() || (flags & ~(DWORD)D3DENUM_NO_WHQL_LEVEL))
        return D3DERR_INVALIDCALL;
    memset(out, 0, sizeof *out);
    const char* name = SDL_GetDisplayName((int)adapter);
    std::string display = name ? name : "display";
    copyText(out->Driver, sizeof out->Driver, "libGL (" + gl.vendor + ")");
    copyText(out->Description, sizeof out->Description, gl.renderer + " on " + display);
    // Major version in the upper 16 bits and minor in the lower: GL 4.6 gives 0x00040006.
    out->DriverVersion.u.HighPart = (LONG)((gl.major << 16) | gl.minor);
    // The line breaks keep the parts apart, so that "ab" with "c" and "a" with "bc" hash
    // differently. The display's name is included to tell apart two displays on one driver.
    out->DeviceIdentifier = guidFromText(gl.vendor + '\n' + gl.renderer + '\n' + gl.version + '\n' + display);
    out->WHQLLevel = 0;
    return D3D_OK;
}

// Counts the modes that mode() can return. Both skip unreadable modes and those without a Direct3D
// format, and the two filters must stay alike, or an index below the count could fail. A negative
// count from SDL gives 0.
UINT Direct3D::modeCount(UINT adapter) const
{
    int n = SDL_GetNumDisplayModes((int)adapter);
    UINT count = 0;
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode((int)adapter, i, &m) == 0 && d3d_format_from_sdl(m.format) != D3DFMT_UNKNOWN)
            ++count;
    }
    return count;
}

// The index runs over usable modes, not SDL's own list: if SDL's mode 1 has an unknown format,
// index 1 gives SDL's mode 2. The walk starts from the front on every call.
bool Direct3D::mode(UINT adapter, UINT index, D3DDISPLAYMODE* out) const
{
    int n = SDL_GetNumDisplayModes((int)adapter);
    UINT seen = 0;
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode((int)adapter, i, &m) != 0)
            continue;
        D3DFORMAT f = d3d_format_from_sdl(m.format);
        if (f == D3DFMT_UNKNOWN)
            continue;
        // The comparison uses the count before it is raised, so index 0 matches the first usable
        // mode.
        if (seen++ == index) {
            *out = D3DDISPLAYMODE{(UINT)m.w, (UINT)m.h, (UINT)m.refresh_rate, f};
            return true;
        }
    }
    return false;
}

bool Direct3D::desktopMode(UINT adapter, D3DDISPLAYMODE* out) const
{
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode((int)adapter, &m) != 0)
        return false;
    D3DFORMAT f = d3d_format_from_sdl(m.format);
    *out = D3DDISPLAYMODE{(UINT)m.w, (UINT)m.h, (UINT)m.refresh_rate, f == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8 : f};
    return true;
}

UINT Direct3D::GetAdapterModeCount(UINT adapter) { return adapter < GetAdapterCount() ? modeCount(adapter) : 0; }

HRESULT Direct3D::EnumAdapterModes(UINT adapter, UINT index, D3DDISPLAYMODE* out)
{
    // The adapter is checked before mode() turns it into an SDL display index; an index past the
    // last usable mode ends in the same error.
    if (!out || adapter >= GetAdapterCount() || !mode(adapter, index, out))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out)
{
    if (!out || adapter >= GetAdapterCount())
        return D3DERR_INVALIDCALL;
    SDL_DisplayMode m;
    // If the current mode cannot be read, the desktop mode stands in for it.
    if (SDL_GetCurrentDisplayMode((int)adapter, &m) != 0)
        return desktopMode(adapter, out) ? D3D_OK : D3DERR_NOTAVAILABLE;
    D3DFORMAT f = d3d_format_from_sdl(m.format);
    *out = D3DDISPLAYMODE{(UINT)m.w, (UINT)m.h, (UINT)m.refresh_rate, f == D3DFMT_UNKNOWN ? D3DFMT_X8R8G8B8 : f};
    return D3D_OK;
}

// A bad adapter number is an invalid call, while a sound question with the answer no gives
// D3DERR_NOTAVAILABLE. The other format checks below keep to the same split.
HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT backBuffer, BOOL windowed)
{
    if (adapter >= GetAdapterCount())
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    if (!IsDisplayFormat(display) || !IsBackBufferFormat(backBuffer))
        return D3DERR_NOTAVAILABLE;
    // A window shares the desktop, so the display format must be the one in use now. Full screen
    // can switch modes, so one listed mode of that format is enough.
    if (windowed) {
        D3DDISPLAYMODE desk;
        if (GetAdapterDisplayMode(adapter, &desk) != D3D_OK || desk.Format != display)
            return D3DERR_NOTAVAILABLE;
        return D3D_OK;
    }
    UINT n = modeCount(adapter);
    for (UINT i = 0; i < n; ++i) {
        D3DDISPLAYMODE m;
        if (mode(adapter, i, &m) && m.Format == display)
            return D3D_OK;
    }
    return D3DERR_NOTAVAILABLE;
}

// The position in kDepthFormats is also the index into gl.depthFormat, where the probe stored its
// results. Reordering the table is harmless as long as both loops use it; changing its length
// means changing their bound of 4 too.
bool Direct3D::depthSupported(D3DFORMAT f) const
{
    for (int i = 0; i < 4; ++i)
        if (kDepthFormats[i] == f)
            return gl.depthFormat[i];
    return false;
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE rtype, D3DFORMAT format)
{
    if (adapter >= GetAdapterCount())
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat))
        return D3DERR_NOTAVAILABLE;
    // Depth usage is settled first: it is good for plain surfaces, not textures, and rests on the
    // probe's result.
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        return rtype == D3DRTYPE_SURFACE && depthSupported(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (usage & D3DUSAGE_RENDERTARGET)
        return D3DERR_NOTAVAILABLE; // only the device's own back buffer is rendered to
    // Textures are judged by the same GL format lookup that creation uses in validTextureArgs, so
    // a format refused here is refused there too.
    switch (rtype) {
    case D3DRTYPE_TEXTURE:
    case D3DRTYPE_CUBETEXTURE:
    case D3DRTYPE_SURFACE: return gl_texture_format_from_d3d(format).internalFormat ? D3D_OK : D3DERR_NOTAVAILABLE;
    case D3DRTYPE_VERTEXBUFFER: return format == D3DFMT_VERTEXDATA ? D3D_OK : D3DERR_NOTAVAILABLE;
    case D3DRTYPE_INDEXBUFFER:
        return format == D3DFMT_INDEX16 || format == D3DFMT_INDEX32 ? D3D_OK : D3DERR_NOTAVAILABLE;
    default: return D3DERR_NOTAVAILABLE;
    }
}

HRESULT Direct3D::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT, BOOL,
                                             D3DMULTISAMPLE_TYPE samples)
{
    if (adapter >= GetAdapterCount())
        return D3DERR_INVALIDCALL;
    return type == D3DDEVTYPE_HAL && samples == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// Colour and depth are judged separately: any accepted back buffer format goes with any depth
// format that passed the probe.
HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT renderTarget,
                                         D3DFORMAT depth)
{
    if (adapter >= GetAdapterCount())
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat) || !IsBackBufferFormat(renderTarget) ||
        !depthSupported(depth))
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

// Clears the structure first, so a capability not named below reads as absent. Several values are
// shared constants or probe results that the device's own checks use; a change in one place has to
// agree with the other.
void FillCaps(const GlFacts& gl, UINT adapter, D3DCAPS8* c)
{
    memset(c, 0, sizeof *c);
    c->DeviceType = D3DDEVTYPE_HAL;
    c->AdapterOrdinal = adapter;
    c->Caps2 = D3DCAPS2_CANRENDERWINDOWED | D3DCAPS2_CANMANAGERESOURCE | D3DCAPS2_DYNAMICTEXTURES;
    c->Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD;
    c->PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE;
    // Waiting for one to four refreshes is offered only where the probe could set a swap interval.
    if (gl.swapControl)
        c->PresentationIntervals |=
            D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO | D3DPRESENT_INTERVAL_THREE | D3DPRESENT_INTERVAL_FOUR;
    c->DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                 D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX |
                 D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMITIVES2EX |
                 D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_PUREDEVICE;
    c->PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                           D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_TSSARGTEMP;
    c->RasterCaps = D3DPRASTERCAPS_ZTEST;
    // One bit for each of the eight comparison functions, so all are offered for both depth and
    // alpha tests.
    DWORD cmp = 0xFF;
    c->ZCmpCaps = cmp;
    c->AlphaCmpCaps = cmp;
    c->SrcBlendCaps = c->DestBlendCaps = 0x1FFF;
    c->ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND;
    c->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                     D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
    DWORD filters = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                    D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    c->TextureFilterCaps = c->CubeTextureFilterCaps = filters;
    c->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                            D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
    c->LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP;
    // The same probed limit that validTextureArgs applies to flat textures.
    c->MaxTextureWidth = c->MaxTextureHeight = (DWORD)gl.maxTextureSize;
    c->MaxTextureRepeat = 8192;
    c->MaxTextureAspectRatio = (DWORD)gl.maxTextureSize;
    c->MaxAnisotropy = 1;
    c->MaxVertexW = 1e10f;
    c->GuardBandLeft = c->GuardBandTop = -32768.f;
    c->GuardBandRight = c->GuardBandBottom = 32768.f;
    c->StencilCaps = 0xFF;
    // The low bits hold the number of texture coordinate sets, here 8; the flag is added above
    // them.
    c->FVFCaps = 8 | D3DFVFCAPS_DONOTSTRIPELEMENTS;
    c->TextureOpCaps =
        D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 | D3DTEXOPCAPS_MODULATE |
        D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X | D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_ADDSIGNED |
        D3DTEXOPCAPS_ADDSIGNED2X | D3DTEXOPCAPS_SUBTRACT | D3DTEXOPCAPS_ADDSMOOTH | D3DTEXOPCAPS_BLENDDIFFUSEALPHA |
        D3DTEXOPCAPS_BLENDTEXTUREALPHA | D3DTEXOPCAPS_BLENDFACTORALPHA | D3DTEXOPCAPS_BLENDTEXTUREALPHAPM |
        D3DTEXOPCAPS_BLENDCURRENTALPHA | D3DTEXOPCAPS_MODULATEALPHA_ADDCOLOR | D3DTEXOPCAPS_MODULATECOLOR_ADDALPHA |
        D3DTEXOPCAPS_MODULATEINVALPHA_ADDCOLOR | D3DTEXOPCAPS_MODULATEINVCOLOR_ADDALPHA | D3DTEXOPCAPS_DOTPRODUCT3 |
        D3DTEXOPCAPS_MULTIPLYADD | D3DTEXOPCAPS_LERP;
    c->MaxTextureBlendStages = kMaxStages;
    c->MaxSimultaneousTextures = kMaxStages;
    c->VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                              D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    // SetLight and LightEnable refuse indices from this same constant upwards, so an application
    // that heeds the limit is not turned away.
    c->MaxActiveLights = kMaxLights;
    c->MaxUserClipPlanes = 0;
    c->MaxVertexBlendMatrices = 0;
    c->MaxPointSize = 1.0f;
    c->MaxPrimitiveCount = 0xFFFFF;
    c->MaxVertexIndex = 0xFFFFFF;
    c->MaxStreams = kStreamCount;
    c->MaxStreamStride = 255;
    c->VertexShaderVersion = D3DVS_VERSION(1, 1);
    c->MaxVertexShaderConst = kVsConstantCount;
    // Tells applications to use the texture stages, in keeping with SetPixelShader, which takes no
    // handle but 0.
    c->PixelShaderVersion = 0;
    c->MaxPixelShaderValue = 0.f;
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* out)
{
    if (!out || adapter >= GetAdapterCount())
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    FillCaps(gl, adapter, out);
    return D3D_OK;
}

HMONITOR Direct3D::GetAdapterMonitor(UINT adapter)
{
    // The index is checked first, so an adapter that does not exist gives null without a lookup.
    return adapter < GetAdapterCount() ? win32::MonitorFromDisplayIndex((int)adapter) : nullptr;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behaviour,
                               D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!params || adapter >= GetAdapterCount())
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    // Exactly one of the three vertex processing flags must be given. With none the masked value
    // is 0, with two it is their union, and neither equals a single flag.
    DWORD vp = behaviour & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                            D3DCREATE_MIXED_VERTEXPROCESSING);
    if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        vp != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    // A pure device is accepted with hardware vertex processing alone, not with software or mixed.
    if ((behaviour & D3DCREATE_PUREDEVICE) && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    // The window in the parameters wins, with the focus window as the fallback. Whichever is used
    // must belong to an SDL window, and a focus window that is given must do so too, even when it
    // is not the one drawn to.
    HWND deviceWindow = params->hDeviceWindow ? params->hDeviceWindow : focus;
    SDL_Window* window = win32::SdlWindowFromHandle(deviceWindow);
    if (!window || (focus && !win32::SdlWindowFromHandle(focus)))
        return D3DERR_INVALIDCALL;
    // The device is received in a local, so out keeps its null if creation fails.
    Device* device = nullptr;
    HRESULT hr = Device::create(this, adapter, window, focus, behaviour, params, &device);
    if (FAILED(hr))
        return hr;
    *out = device;
    return D3D_OK;
}

} // namespace d3d8

// The version must match the headers exactly. Null stands for a mismatch as well as for a failed
// start of video or GL, so the caller cannot tell them apart.
IDirect3D8* Direct3DCreate8(UINT version)
{
    if (version != D3D_SDK_VERSION)
        return nullptr;
    return d3d8::Direct3D::create();
}
