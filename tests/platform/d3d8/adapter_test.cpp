// The Direct3D object: adapters as SDL displays, identifiers stable across
// objects, monitors in the platform's convention, modes, caps, and the
// device-type and format checks.
#include <cstring>

#include "platform/win32/display_handles.h"
#include "tests/platform/d3d8/d3d8_fixture.h"

// The CTest environment does not reach the tests yet (only its first entry
// survives test discovery), so the one system leak of this suite is named here
// as well as in tests/lsan.supp.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace d3d8test {
namespace {

// Keeps SDL video (and with it the GL driver libraries) loaded for the whole
// run, so that leak reports from inside the driver name their library.
class SdlVideoEnvironment : public ::testing::Environment {
public:
    // Runs once, before the first test. The reference that SDL_InitSubSystem adds is not given
    // back in a TearDown, so video outlives the Direct3D objects that the single tests create and
    // release.
    void SetUp() override
    {
        if (getenv("DISPLAY"))
            SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
};
// The initialiser registers the environment before main starts the tests. Googletest takes
// ownership and deletes it, so nothing may delete it through this pointer.
const auto* const g_sdlVideo = ::testing::AddGlobalTestEnvironment(new SdlVideoEnvironment);

// Gives each test a fresh Direct3D object, without a window or device; a test that needs those
// makes and releases them itself.
class Adapters : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but TearDown still runs. That is why
        // d3d starts as null and is checked there.
        if (!getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server (set DISPLAY)";
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
    }
    void TearDown() override
    {
        if (d3d) {
            // Release returns the number of references left, so a reference that the body forgot
            // to let go shows up here as a nonzero count.
            EXPECT_EQ(d3d->Release(), 0u);
        }
    }
    IDirect3D8* d3d = nullptr;
};

// The handle conventions the devices and monitors rely on.
TEST(PlatformHandles, WindowsAndMonitorsMapBothWays)
{
    // Neither address points at a window. The handle functions are expected to use an SDL_Window*
    // as a plain key and not to look inside it, so this test needs no display.
    SDL_Window* a = reinterpret_cast<SDL_Window*>(0x1000);
    SDL_Window* b = reinterpret_cast<SDL_Window*>(0x2000);
    HWND ha = win32::RegisterSdlWindow(a);
    HWND hb = win32::RegisterSdlWindow(b);
    EXPECT_NE(ha, nullptr);
    EXPECT_NE(ha, hb);
    // A second registration of the same window gives back the handle it already has instead of a
    // new one.
    EXPECT_EQ(win32::RegisterSdlWindow(a), ha);
    EXPECT_EQ(win32::SdlWindowFromHandle(hb), b);
    win32::UnregisterSdlWindow(ha);
    EXPECT_EQ(win32::SdlWindowFromHandle(ha), nullptr);
    EXPECT_NE(win32::RegisterSdlWindow(a), ha) << "a retired handle is not handed out again";
    EXPECT_EQ(win32::RegisterSdlWindow(nullptr), nullptr);
    // The check for a retired handle has put `a` back under a new handle that was not kept.
    // Registering `a` once more returns that handle, which is how it can be retired here. With hb
    // gone too, neither made-up pointer stays behind for later tests.
    win32::UnregisterSdlWindow(win32::RegisterSdlWindow(a));
    win32::UnregisterSdlWindow(hb);

    // Index to monitor and back must return the same index at both ends of the range, 0 and
    // kMaxDisplayIndex. The value 0x12340042 must not be among the handles, because
    // DisplayIndexFromMonitor has to answer -1 for it below.
    for (int i : {0, 1, 8, win32::kMaxDisplayIndex}) {
        HMONITOR m = win32::MonitorFromDisplayIndex(i);
        EXPECT_NE(m, nullptr);
        EXPECT_NE(reinterpret_cast<uintptr_t>(m), 0x12340042u);
        EXPECT_EQ(win32::DisplayIndexFromMonitor(m), i);
    }
    EXPECT_EQ(win32::MonitorFromDisplayIndex(-1), nullptr);
    EXPECT_EQ(win32::DisplayIndexFromMonitor(reinterpret_cast<HMONITOR>(0x12340042)), -1);
    EXPECT_EQ(win32::DisplayIndexFromMonitor(nullptr), -1);
}

// A plain TEST, not a fixture test, so it runs without an X server as well.
TEST(Direct3DCreate8, RefusesOtherSdkVersions) { EXPECT_EQ(Direct3DCreate8(120), nullptr); }

TEST_F(Adapters, OnePerDisplayWithStableIdentifierAndMonitor)
{
    ASSERT_EQ((int)d3d->GetAdapterCount(), SDL_GetNumVideoDisplays());
    // The two identifiers are read through different objects and with different flags, so equal
    // GUIDs show that the identifier depends on neither.
    D3DADAPTER_IDENTIFIER8 a, b;
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &a), D3D_OK);
    IDirect3D8* other = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->GetAdapterIdentifier(0, 0, &b), D3D_OK);
    EXPECT_EQ(other->Release(), 0u);
    EXPECT_TRUE(a.DeviceIdentifier == b.DeviceIdentifier);
    EXPECT_STRNE(a.Description, "");
    EXPECT_NE(strstr(a.Description, SDL_GetDisplayName(0)), nullptr) << a.Description;
    EXPECT_EQ(d3d->GetAdapterMonitor(0), win32::MonitorFromDisplayIndex(0));
    EXPECT_EQ(win32::DisplayIndexFromMonitor(d3d->GetAdapterMonitor(0)), 0);
    // Valid adapters are 0 to n - 1, so n is the first index out of range. The monitor query
    // answers that with null, the identifier query with an error code.
    UINT n = d3d->GetAdapterCount();
    EXPECT_EQ(d3d->GetAdapterMonitor(n), nullptr);
    EXPECT_EQ(d3d->GetAdapterIdentifier(n, 0, &a), D3DERR_INVALIDCALL);
    EXPECT_EQ(d3d->GetAdapterIdentifier(0, 0, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(Adapters, ModesComeFromSdlWithTheirFormatAndRefresh)
{
    UINT count = d3d->GetAdapterModeCount(0);
    ASSERT_GT(count, 0u);
    // Mode 0 of the adapter is compared with mode 0 of SDL's list, so the first entry must keep
    // its place.
    SDL_DisplayMode first;
    ASSERT_EQ(SDL_GetDisplayMode(0, 0, &first), 0);
    D3DDISPLAYMODE m;
    ASSERT_EQ(d3d->EnumAdapterModes(0, 0, &m), D3D_OK);
    EXPECT_EQ((int)m.Width, first.w);
    EXPECT_EQ((int)m.Height, first.h);
    EXPECT_EQ((int)m.RefreshRate, first.refresh_rate);
    EXPECT_EQ(m.Format, D3DFMT_X8R8G8B8);
    // The count is one past the last valid mode index.
    EXPECT_EQ(d3d->EnumAdapterModes(0, count, &m), D3DERR_INVALIDCALL);
    D3DDISPLAYMODE desk;
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desk), D3D_OK);
    // The desktop mode is checked against SDL's current mode, which need not be mode 0 of the
    // list.
    SDL_DisplayMode current;
    SDL_GetCurrentDisplayMode(0, &current);
    EXPECT_EQ((int)desk.Width, current.w);
}

TEST_F(Adapters, CapsReportWhatTheDeviceDoes)
{
    D3DCAPS8 caps;
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(1, 1));
    EXPECT_GE(caps.MaxVertexShaderConst, 11u);
    // The device tests create their devices with D3DCREATE_HARDWARE_VERTEXPROCESSING, and
    // CreateDeviceRefusesBadParameters also makes a pure one. This bit and the next promise those
    // two kinds.
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_PUREDEVICE);
    EXPECT_TRUE(caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED);
    EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP);
    EXPECT_TRUE(caps.TextureOpCaps & D3DTEXOPCAPS_BLENDDIFFUSEALPHA);
    // Version 0 means no pixel shaders; pixels are shaped by the texture stage states alone.
    EXPECT_EQ(caps.PixelShaderVersion, 0u);
    for (D3DDEVTYPE t : {D3DDEVTYPE_REF, D3DDEVTYPE_SW})
        EXPECT_EQ(d3d->GetDeviceCaps(0, t, &caps), D3DERR_NOTAVAILABLE);
}

TEST_F(Adapters, ChecksAnswerWhatTheBackendCreates)
{
    struct TypeCase {
        D3DDEVTYPE type;
        D3DFORMAT display, back;
        BOOL windowed;
        bool ok;
    };
    // A back buffer with alpha is accepted over an X8R8G8B8 display, but A8R8G8B8 is refused as
    // the display format itself. The SW and REF rows repeat formats that HAL accepts, so only the
    // device type can be the reason for their refusal.
    const TypeCase types[] = {
        {D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE, true},
        {D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, TRUE, true},
        {D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE, false},
        {D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, FALSE, false},
        {D3DDEVTYPE_SW, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE, false},
        {D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE, false},
    };
    for (const TypeCase& c : types)
        EXPECT_EQ(SUCCEEDED(d3d->CheckDeviceType(0, c.type, c.display, c.back, c.windowed)), c.ok)
            << c.type << " " << c.display << " " << c.back;

    // Every depth candidate the enumeration tries gets a consistent answer.
    for (D3DFORMAT f : {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32}) {
        // Whether D24X8, D24S8 or D32 exists is left open. What must hold is that both queries
        // return the same code, so that a format found by the first is not turned down by the
        // second.
        HRESULT format =
            d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, f);
        HRESULT match = d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, f);
        EXPECT_EQ(format, match) << f;
        if (f == D3DFMT_D15S1 || f == D3DFMT_D24X4S4) {
            EXPECT_EQ(format, D3DERR_NOTAVAILABLE) << f;
        }
    }
    // D16 must be there: DeviceFixture asks for it as its automatic depth buffer.
    EXPECT_EQ(
        d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16),
        D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_CUBETEXTURE, D3DFMT_A8R8G8B8),
              D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1),
              D3DERR_NOTAVAILABLE);
    // An adapter out of range is an invalid call, unlike a known adapter that lacks a format,
    // which answers D3DERR_NOTAVAILABLE.
    EXPECT_EQ(d3d->CheckDeviceType(9, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3DERR_INVALIDCALL);
}

TEST_F(Adapters, CreateDeviceRefusesBadParameters)
{
    ScopedTestWindow w("d3d8 create", 0, 0, 32, 32);
    ASSERT_TRUE(w.opened);
    const HWND hwnd = w.hwnd;
    const D3DPRESENT_PARAMETERS good = WindowedParameters(false);
    struct Case {
        const char* name;
        D3DDEVTYPE type;
        HWND window;
        DWORD behaviour;
        // Changes a copy of the good parameters; null leaves them as they are, so the fault then
        // lies in the other arguments. The lambdas capture nothing, which lets them convert to
        // this pointer type.
        void (*change)(D3DPRESENT_PARAMETERS&);
        HRESULT expected;
    };
    const Case cases[] = {
        {"ref type", D3DDEVTYPE_REF, hwnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, nullptr, D3DERR_NOTAVAILABLE},
        {"no window", D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, nullptr, D3DERR_INVALIDCALL},
        {"two vp kinds", D3DDEVTYPE_HAL, hwnd,
         D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING, nullptr, D3DERR_INVALIDCALL},
        {"pure software", D3DDEVTYPE_HAL, hwnd, D3DCREATE_PUREDEVICE | D3DCREATE_SOFTWARE_VERTEXPROCESSING, nullptr,
         D3DERR_INVALIDCALL},
        {"swap effect 0", D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS& p) { p.SwapEffect = (D3DSWAPEFFECT)0; }, D3DERR_INVALIDCALL},
        {"windowed interval", D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS& p) { p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_ONE; },
         D3DERR_INVALIDCALL},
        {"D15S1 depth", D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS& p) {
             p.EnableAutoDepthStencil = TRUE;
             p.AutoDepthStencilFormat = D3DFMT_D15S1;
         },
         D3DERR_INVALIDCALL},
        {"full screen 123x45", D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
         [](D3DPRESENT_PARAMETERS& p) {
             // Full screen needs a size from the adapter's mode list, and 123 x 45 is chosen as
             // one that no mode should have.
             p.Windowed = FALSE;
             p.BackBufferWidth = 123;
             p.BackBufferHeight = 45;
         },
         D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        // Each case starts from a new copy, because CreateDevice may write to the parameters, as
        // the check after the last creation shows.
        D3DPRESENT_PARAMETERS p = good;
        if (c.change)
            c.change(p);
        // The pointer starts as a non-null dummy, so finding null afterwards proves that the
        // failed call cleared it. It must not be dereferenced.
        IDirect3DDevice8* dev = reinterpret_cast<IDirect3DDevice8*>(1);
        EXPECT_EQ(d3d->CreateDevice(0, c.type, c.window, c.behaviour, &p, &dev), c.expected) << c.name;
        EXPECT_EQ(dev, nullptr) << c.name;
    }
    // A 0 x 0 windowed back buffer takes the client size.
    IDirect3DDevice8* dev = nullptr;
    D3DPRESENT_PARAMETERS p = good;
    // A pure device is fine with hardware vertex processing; the table above refuses it only
    // together with software processing.
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_PUREDEVICE | D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                                &dev),
              D3D_OK);
    IDirect3DSurface8* bb = nullptr;
    ASSERT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    D3DSURFACE_DESC d;
    ASSERT_EQ(bb->GetDesc(&d), D3D_OK);
    EXPECT_EQ(d.Width, 32u);
    EXPECT_EQ(d.Height, 32u);
    EXPECT_EQ(d.Format, D3DFMT_X8R8G8B8);
    // The size taken from the 32 x 32 window is also written back to the caller's structure, which
    // held 0.
    EXPECT_EQ(p.BackBufferWidth, 32u);
    // GetBackBuffer added a reference, which must go before the device's count can be expected to
    // reach zero. The window outlives both, since `w` is destroyed at the end of the body.
    bb->Release();
    EXPECT_EQ(dev->Release(), 0u);
}

} // namespace
} // namespace d3d8test
