// Device lifetime: creation on the window, the context, lost devices,
// Reset, Present and the frame brackets. The state setters are in
// device_state.cpp, resources in device_resources.cpp.
#include "platform/d3d8/device.h"
#include "platform/d3d8/driver_preload.h"
#include "platform/d3d8/refusal.h"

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

// The device whose context this code last made current. makeCurrent compares it with SDL's own
// answer, and deleteContext clears it, so it does not outlive the context it stands for.
Device* g_current = nullptr;

// Takes the first listed mode of exactly the asked size. A refresh rate of 0 accepts the first one
// at whatever rate it has; *found is written only on success.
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

} // namespace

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
    // The reference is taken before the first step that can fail, because lastReleased gives it
    // back however far creation got.
    d3d->AddRef();
    // The parameters come before the context: the window must have its final mode and size first,
    // and the swap interval waits in swapIntervalPending until createContext can set it.
    HRESULT hr = d->applyPresentParameters(*params, true);
    if (SUCCEEDED(hr) && !d->createContext())
        hr = D3DERR_NOTAVAILABLE;
    if (SUCCEEDED(hr) && !d->createBackBuffer())
        hr = D3DERR_OUTOFVIDEOMEMORY;
    if (FAILED(hr)) {
        d->Release();
        return hr;
    }
    // The caller gets back the values in force: a count of 0 has become 1, and in windowed mode a
    // size of 0 has become the window's.
    params->BackBufferWidth = d->present.BackBufferWidth;
    params->BackBufferHeight = d->present.BackBufferHeight;
    params->BackBufferCount = d->present.BackBufferCount;
    d->state.setDefaults(d->present.EnableAutoDepthStencil != FALSE, d->bbWidth, d->bbHeight);
    *out = d;
    return D3D_OK;
}

Device::~Device() = default;

// The order matters: programs and objects can be deleted only while their context is current, so
// the context goes after them. The Direct3D object goes last.
void Device::lastReleased()
{
    // A creation that failed early has no context, and then there is nothing of GL to free.
    if (gl.context) {
        makeCurrent();
        gl.releasePrograms(state);
        gl.destroyObjects(resources());
        SDL_GL_MakeCurrent(window, nullptr);
        deleteContext();
    }
    if (windowModeChanged)
        SDL_SetWindowFullscreen(window, 0);
    d3d->Release();
}

HRESULT Device::QueryInterface(REFIID riid, void** out)
{
    return queryChain(riid, out, {&IID_IUnknown, &IID_IDirect3DDevice8});
}

// Does nothing before a context exists, and skips the SDL call when this device's context is
// already bound. Methods that reach GL call it first, as another device may have drawn in between.
void Device::makeCurrent()
{
    // Others (a second device, a test, a tool) may have made their own context current.
    if (gl.context && (g_current != this || SDL_GL_GetCurrentContext() != gl.context)) {
        SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(gl.context));
        g_current = this;
    }
}

// Checks the request on a copy, puts the window into the mode asked for, and only then stores the
// result. A refused Reset therefore leaves present, bbWidth and bbHeight at their earlier values.
HRESULT Device::applyPresentParameters(const D3DPRESENT_PARAMETERS& in, bool creating)
{
    D3DPRESENT_PARAMETERS p = in;
    if (p.BackBufferCount == 0)
        p.BackBufferCount = 1;
    if (p.BackBufferCount > D3DPRESENT_BACK_BUFFERS_MAX || p.SwapEffect < D3DSWAPEFFECT_DISCARD ||
        p.SwapEffect > D3DSWAPEFFECT_COPY_VSYNC || p.MultiSampleType != D3DMULTISAMPLE_NONE)
        return Refuse("CreateDevice/Reset", "%u back buffers, swap effect %d, multisample type %d", p.BackBufferCount,
                      (int)p.SwapEffect, (int)p.MultiSampleType);
    if (p.EnableAutoDepthStencil && !d3d->depthSupported(p.AutoDepthStencilFormat))
        return Refuse("CreateDevice/Reset", "depth format %d is not supported", (int)p.AutoDepthStencilFormat);
    int interval = 0;
    if (p.Windowed) {
        if (p.FullScreen_RefreshRateInHz != 0 || p.FullScreen_PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT)
            return Refuse("CreateDevice/Reset", "a windowed device with refresh rate %u and interval 0x%x",
                          p.FullScreen_RefreshRateInHz, p.FullScreen_PresentationInterval);
        D3DDISPLAYMODE desk;
        d3d->GetAdapterDisplayMode(adapter, &desk);
        // A windowed back buffer is copied to the desktop, so its format has to go with the
        // desktop's, whatever the window's size.
        if (d3d->CheckDeviceType(adapter, D3DDEVTYPE_HAL, desk.Format, p.BackBufferFormat, TRUE) != D3D_OK)
            return Refuse("CreateDevice/Reset", "back buffer format %d on a desktop of format %d",
                          (int)p.BackBufferFormat, (int)desk.Format);
        // Leave the changed display mode before the window size is read below, so that a back
        // buffer size of 0 follows the window and not the old mode.
        if (windowModeChanged) {
            SDL_SetWindowFullscreen(window, 0);
            windowModeChanged = false;
        }
        // Each side is filled in on its own: 0x480 in an 800x600 window gives 800x480. A side is
        // at least 1, so the back buffer is never empty.
        if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
            int w = 0, h = 0;
            SDL_GetWindowSize(window, &w, &h);
            if (p.BackBufferWidth == 0)
                p.BackBufferWidth = w > 0 ? (UINT)w : 1;
            if (p.BackBufferHeight == 0)
                p.BackBufferHeight = h > 0 ? (UINT)h : 1;
        }
        // A windowed device has no presentation interval to set (refused above unless default), so
        // the swap effect alone decides whether it waits for the vertical blank.
        interval = p.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC ? 1 : 0;
        // lossCondition compares the desktop with this to notice a later mode change.
        windowedDesktop = desk;
    } else {
        D3DDISPLAYMODE m;
        if (!findMode(*d3d, adapter, p, &m) ||
            d3d->CheckDeviceType(adapter, D3DDEVTYPE_HAL, m.Format, p.BackBufferFormat, FALSE) != D3D_OK)
            return Refuse("CreateDevice/Reset", "no full-screen mode %ux%u at %u Hz for back buffer format %d",
                          p.BackBufferWidth, p.BackBufferHeight, p.FullScreen_RefreshRateInHz, (int)p.BackBufferFormat);
        // The interval is the number of vertical blanks per swap as SDL takes it: TWO waits for 2,
        // IMMEDIATE for 0. DEFAULT syncs like ONE.
        switch (p.FullScreen_PresentationInterval) {
        case D3DPRESENT_INTERVAL_DEFAULT:
        case D3DPRESENT_INTERVAL_ONE: interval = 1; break;
        case D3DPRESENT_INTERVAL_TWO: interval = 2; break;
        case D3DPRESENT_INTERVAL_THREE: interval = 3; break;
        case D3DPRESENT_INTERVAL_FOUR: interval = 4; break;
        case (UINT)D3DPRESENT_INTERVAL_IMMEDIATE: interval = 0; break;
        default: return Refuse("CreateDevice/Reset", "presentation interval 0x%x", p.FullScreen_PresentationInterval);
        }
        SDL_Rect bounds;
        SDL_GetDisplayBounds((int)adapter, &bounds);
        D3DDISPLAYMODE desk;
        d3d->desktopMode(adapter, &desk);
        // The refresh rate counts only if the caller named one. With a 60 Hz desktop and a request
        // of the desktop's size at 0 Hz, the display mode is left alone even if findMode returned
        // a 75 Hz entry.
        bool differs = m.Width != desk.Width || m.Height != desk.Height ||
                       (p.FullScreen_RefreshRateInHz && m.RefreshRate != desk.RefreshRate);
        if (differs) {
            SDL_DisplayMode sm = {SDL_PIXELFORMAT_RGB888, (int)m.Width, (int)m.Height, (int)m.RefreshRate, nullptr};
            // The window is moved to the adapter's display first, since SDL switches the mode of
            // the display the window is on.
            SDL_SetWindowPosition(window, bounds.x, bounds.y);
            if (SDL_SetWindowDisplayMode(window, &sm) != 0 ||
                SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0)
                return D3DERR_NOTAVAILABLE;
            // Remembered so that a later Reset, or the last release, gives the desktop its mode
            // back.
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
    // From here nothing is refused, so the new parameters become the device's.
    present = p;
    bbWidth = p.BackBufferWidth;
    bbHeight = p.BackBufferHeight;
    if (!creating) {
        makeCurrent();
        // The swap interval belongs to the current context, hence makeCurrent first. A failure to
        // set 0 is not counted as a refusal, since no sync was asked for.
        swapIntervalRefused = SDL_GL_SetSwapInterval(interval) != 0 && interval != 0;
    } else {
        present.FullScreen_PresentationInterval = p.FullScreen_PresentationInterval;
        // No context exists yet during creation; createContext applies this one.
        swapIntervalPending = interval;
    }
    return D3D_OK;
}

bool Device::createContext()
{
    // The Direct3D object's probe context is the first device's, when the
    // window takes it; a window of another pixel format gets its own.
    SDL_GLContext c = static_cast<SDL_GLContext>(d3d->takeProbeContext());
    // A probe context that does not fit the window is deleted here, and the code below makes a new
    // one as if there had been none.
    if (c && SDL_GL_MakeCurrent(window, c) != 0) {
        SDL_GL_DeleteContext(c);
        c = nullptr;
    }
    if (!c)
        c = CreateDeviceContext(window);
    if (!c)
        return false;
    g_current = this;
    swapIntervalRefused = SDL_GL_SetSwapInterval(swapIntervalPending) != 0 && swapIntervalPending != 0;
    gl.start(c);
    gl.quirks = d3d->facts().quirks;
    // A new context knows none of the sampler settings in state, so every stage is marked to be
    // sent again.
    for (int i = 0; i < kMaxStages; ++i)
        state.samplerDirty[i] = true;
    return true;
}

// The caller must have released the programs first. Clearing gl.context makes makeCurrent a no-op
// until createContext succeeds.
void Device::deleteContext()
{
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(gl.context));
    gl.context = nullptr;
    if (g_current == this)
        g_current = nullptr;
}

// Used by both create and Reset, after present and the back buffer size are set. The descriptors
// are filled in even when attaching failed; the result only tells the caller.
bool Device::createBackBuffer()
{
    makeCurrent();
    hasDepth = present.EnableAutoDepthStencil != FALSE;
    RenderTarget target;
    target.width = bbWidth;
    target.height = bbHeight;
    target.hasDepth = hasDepth;
    // The stencil flag needs hasDepth too: without an automatic depth buffer the format field of
    // the parameters means nothing.
    target.hasStencil = hasDepth && HasStencil(present.AutoDepthStencilFormat);
    target.hasAlpha = present.BackBufferFormat == D3DFMT_A8R8G8B8;
    const bool ok = gl.attachBackBuffer(window, target, present.AutoDepthStencilFormat);
    // The size is reckoned at 4 bytes a pixel whatever the format: 640x480 gives 1228800.
    D3DSURFACE_DESC bd{present.BackBufferFormat,
                       D3DRTYPE_SURFACE,
                       D3DUSAGE_RENDERTARGET,
                       D3DPOOL_DEFAULT,
                       bbWidth * bbHeight * 4,
                       D3DMULTISAMPLE_NONE,
                       bbWidth,
                       bbHeight};
    D3DSURFACE_DESC dd = bd;
    dd.Format = present.AutoDepthStencilFormat;
    dd.Usage = D3DUSAGE_DEPTHSTENCIL;
    dd.Size = bbWidth * bbHeight * BytesPerTexel(dd.Format);
    // The surfaces live as long as the device, so pointers held across a Reset stay valid.
    if (!backBuffer)
        backBuffer = std::make_unique<Surface>(this, bd, false, this);
    if (!depthSurface)
        depthSurface = std::make_unique<Surface>(this, dd, false, this);
    // On a Reset the surface objects are kept and only their descriptors change, so a pointer the
    // application holds reports the new size. The depth surface exists even without a depth
    // buffer; hasDepth decides whether it is handed out.
    backBuffer->desc = bd;
    depthSurface->desc = dd;
    return ok;
}

// Returns true while the device must wait and cannot be reset. A desktop change is different: it
// sets lost but returns false, so TestCooperativeLevel answers DEVICENOTRESET.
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
    // SDL updates the window flags as events come in, so they are pumped before the focus is read.
    SDL_PumpEvents();
    Uint32 flags = SDL_GetWindowFlags(window);
    if (flags & SDL_WINDOW_INPUT_FOCUS)
        hadFocus = true;
    // A window that never had the focus has not lost it to anyone.
    return (flags & SDL_WINDOW_MINIMIZED) || (hadFocus && !(flags & SDL_WINDOW_INPUT_FOCUS));
}

// Three answers: DEVICELOST while the cause lasts, DEVICENOTRESET once it has passed, and D3D_OK.
// The lost flag stays set until a Reset succeeds, so a brief loss of focus seen here still calls
// for one.
HRESULT Device::TestCooperativeLevel()
{
    makeCurrent();
    if (!contextLost && gl.contextWasReset())
        contextLost = true;
    if (lossCondition()) {
        lost = true;
        return D3DERR_DEVICELOST;
    }
    return lost ? D3DERR_DEVICENOTRESET : D3D_OK;
}

// A fixed 256 MiB (268435456 bytes), whatever has been allocated.
UINT Device::GetAvailableTextureMem() { return 256u << 20; }

HRESULT Device::ResourceManagerDiscardBytes(DWORD) { return D3D_OK; }

HRESULT Device::GetDirect3D(IDirect3D8** out)
{
    if (!out)
        return Refuse("GetDirect3D", "!out");
    d3d->AddRef();
    *out = d3d;
    return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS8* out)
{
    if (!out)
        return Refuse("GetDeviceCaps", "!out");
    FillCaps(d3d->facts(), adapter, out);
    // If the driver would not sync, the caps offer only immediate presentation.
    if (swapIntervalRefused)
        out->PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE;
    return D3D_OK;
}

HRESULT Device::GetDisplayMode(D3DDISPLAYMODE* out) { return d3d->GetAdapterDisplayMode(adapter, out); }

HRESULT Device::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* out)
{
    if (!out)
        return Refuse("GetCreationParameters", "!out");
    *out = D3DDEVICE_CREATION_PARAMETERS{adapter, D3DDEVTYPE_HAL, focusWindow, behaviour};
    return D3D_OK;
}

HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params)
{
    if (!params)
        return Refuse("Reset", "!params");
    // A lost focus or minimized window has to end first. A lost GL context never comes back by
    // itself, so that case goes on and is repaired below.
    if (TestCooperativeLevel() == D3DERR_DEVICELOST && !contextLost)
        return D3DERR_DEVICELOST;
    // As in Direct3D 8, default-pool resources must be released before a Reset.
    if (defaultPoolCount != 0) {
        // Every failure from here on leaves the device lost, so it answers DEVICENOTRESET until a
        // Reset goes through.
        lost = true;
        return Refuse("Reset", "%u default-pool resources still exist", defaultPoolCount);
    }
    if (inScene)
        inScene = false;
    if (contextLost) {
        // The old context is gone: start a new one and re-upload managed data from memory.
        gl.releasePrograms(state);
        deleteContext();
        // The GL names died with the old context, so they are forgotten, not deleted: in the new
        // context the same numbers could belong to other objects.
        gl.forgetObjects(resources());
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
    state.setDefaults(present.EnableAutoDepthStencil != FALSE, bbWidth, bbHeight);
    // The cached GL state is dropped after the defaults are set, so that nothing is skipped as
    // already sent.
    gl.cache.forget();
    lost = false;
    // The window must gain the focus anew before its absence counts as a loss; otherwise a Reset
    // made before the focus arrives would be lost again at once.
    hadFocus = false;
    return D3D_OK;
}

HRESULT Device::Present(const RECT* src, const RECT* dst, HWND override, const void* dirty)
{
    if (src || dst || override || dirty)
        return Refuse("Present", "only the whole back buffer is presented, to the device window");
    // DEVICENOTRESET is reported as DEVICELOST too; the application learns the difference from
    // TestCooperativeLevel.
    if (TestCooperativeLevel() != D3D_OK)
        return D3DERR_DEVICELOST;
    makeCurrent();
    gl.present(window);
    // Start-up is over: the driver's warm-up context may go.
    ReleaseDriverPreload();
    return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** out)
{
    if (!out || index != 0 || type != D3DBACKBUFFER_TYPE_MONO)
        return Refuse("GetBackBuffer", "!out || index != 0 || type != D3DBACKBUFFER_TYPE_MONO");
    *out = backBuffer.get();
    // The surface belongs to the device, so the caller's reference is counted on the device and
    // keeps both alive.
    AddRef();
    return D3D_OK;
}

HRESULT Device::GetRasterStatus(D3DRASTER_STATUS* out)
{
    if (!out)
        return Refuse("GetRasterStatus", "!out");
    // Both paths refuse, and *out is left unwritten.
    return Refuse("GetRasterStatus", "no scan-line position is known (caps lack D3DCAPS_READ_SCANLINE)");
}

HRESULT Device::GetRenderTarget(IDirect3DSurface8** out) { return GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, out); }

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface8** out)
{
    if (!out)
        return Refuse("GetDepthStencilSurface", "!out");
    *out = nullptr;
    // The surface object is there without a depth buffer as well, so the flag is tested and not
    // the pointer.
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
        return Refuse("BeginScene", "inScene");
    // Only when drawing goes directly to the window is its size followed, and only here, before
    // the scene opens, so that it does not change between two draws of a scene.
    if (gl.direct) {
        makeCurrent();
        gl.followWindowSize(window);
    }
    inScene = true;
    return D3D_OK;
}

HRESULT Device::EndScene()
{
    if (!inScene)
        return Refuse("EndScene", "!inScene");
    inScene = false;
    return D3D_OK;
}

} // namespace d3d8
