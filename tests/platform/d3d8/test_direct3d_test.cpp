// The scripted Direct3D object does what its script says: the adapters it
// was given, CreateDevice failing in the chosen mode, cooperative-level and
// Reset results in order, and counts that end at zero.
#include <gtest/gtest.h>

#include "tests/support/test_direct3d.h"

namespace {

// Takes one scripted Direct3D object through adapter queries, a refused and then a successful
// CreateDevice, device loss with Reset, and the release of what it handed out. The scripts are
// filled before the first call and used up in order, so adding or moving a call shifts the results
// of later ones. The window and monitor handles are made-up numbers.
HWND fakeWindow()
{
    return reinterpret_cast<HWND>(0x10010);
}

TEST(TestDirect3D, FollowsItsScript)
{
    testd3d::TestDirect3D* d3d = testd3d::TestDirect3D::Create();
    HMONITOR m0 = reinterpret_cast<HMONITOR>(0x100), m1 = reinterpret_cast<HMONITOR>(0x200);
    d3d->adapters.push_back(testd3d::StandardAdapter(m0, {{1024, 768, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}}, "first"));
    d3d->adapters.push_back(testd3d::StandardAdapter(m1, {{640, 480, 60, D3DFMT_R5G6B5}}, "second"));
    // Leaves adapter 1 with R5G6B5 as its one display format, which is why the X8R8G8B8 check on
    // it below must fail.
    d3d->adapters[1].displayFormats = {D3DFMT_R5G6B5};
    // The request below asks for X8R8G8B8 and still hits this entry, so D3DFMT_UNKNOWN does not
    // restrict the back buffer format.
    d3d->createFailures.push_back({0, 1024, 768, D3DFMT_UNKNOWN, D3DERR_OUTOFVIDEOMEMORY});
    d3d->cooperativeScript = {D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET};
    d3d->resetScript = {D3DERR_INVALIDCALL};

    EXPECT_EQ(d3d->GetAdapterCount(), 2u);
    EXPECT_EQ(d3d->GetAdapterMonitor(1), m1);
    EXPECT_EQ(d3d->CheckDeviceType(1, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceType(1, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_SW, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE), D3DERR_NOTAVAILABLE);

    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 1024;
    p.BackBufferHeight = 768;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    IDirect3DDevice8* dev = nullptr;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, fakeWindow(), 0x40, &p, &dev), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(dev, nullptr);
    p.BackBufferWidth = 800;
    p.BackBufferHeight = 600;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, fakeWindow(), 0x40, &p, &dev), D3D_OK);
    // The refused call is recorded too, so index 1 is the 800x600 attempt.
    ASSERT_EQ(d3d->createCalls.size(), 2u);
    EXPECT_EQ(d3d->createCalls[1].params.BackBufferWidth, 800u);

    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(dev->Reset(&p), D3DERR_INVALIDCALL);
    // The one-entry script is used up by now, so Reset succeeds.
    EXPECT_EQ(dev->Reset(&p), D3D_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);

    IDirect3DSurface8* bb = nullptr;
    ASSERT_EQ(dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    D3DSURFACE_DESC d;
    ASSERT_EQ(bb->GetDesc(&d), D3D_OK);
    EXPECT_EQ(d.Width, 800u);
    // The surface and the vertex buffer go before the device, whose own count must then reach
    // zero.
    bb->Release();
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(64, 0, 0x52, D3DPOOL_MANAGED, &vb), D3D_OK);
    EXPECT_EQ(vb->Release(), 0u);
    EXPECT_EQ(dev->Release(), 0u);
    EXPECT_TRUE(d3d->liveDevices.empty());
    EXPECT_EQ(d3d->Release(), 0u);
}

}  // namespace
