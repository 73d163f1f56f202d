// Buffers, textures and the device lifetime: Lock/Unlock round trips and
// their bounds, Reset keeping the managed pool, bad calls answered with
// D3DERR_INVALIDCALL, and a steady frame that compiles and allocates nothing.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/d3d8/device.h"
#include "platform/d3d8/memory_resources.h"
#include "tests/platform/d3d8/d3d8_fixture.h"

// Counts C++ allocations, to show that a steady frame makes none. The
// replacement pairs malloc with free, which the warning cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<long> g_allocations{0};
// Every call counts, even one that fails. Zero bytes are asked for as one, because operator new
// must give a non-null pointer for an empty request while malloc(0) may return null. A null result
// is passed up, and each caller decides whether that throws.
static void* countedAlloc(size_t n)
{
    ++g_allocations;
    return std::malloc(n ? n : 1);
}
void* operator new(size_t n)
{
    if (void* p = countedAlloc(n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n)
{
    if (void* p = countedAlloc(n))
        return p;
    throw std::bad_alloc();
}
// The nothrow forms hand a null from malloc straight to the caller, where the plain forms turn it
// into bad_alloc.
void* operator new(size_t n, const std::nothrow_t&) noexcept { return countedAlloc(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return countedAlloc(n); }
// All the deletes end in free, since the replaced news take their memory from malloc; a form left
// at its default could pair the wrong allocator. Frees are not counted, so a block that is
// allocated and freed within one frame still shows.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace d3d8test {
namespace {

// The members follow the order the FVF demands: position (0x002), normal (0x010), diffuse (0x040),
// together 0x52. Six floats and a colour make 28 bytes, the stride the tests below pass as a plain
// number.
struct GridVertex { // FVF 0x52
    float x, y, z, nx, ny, nz;
    D3DCOLOR color;
};

using ResourceTest = DeviceFixture;

// Writes a range in the middle of a buffer and reads back the bytes on both sides of its edges,
// then tries locks that overrun the end by one byte.
TEST_F(ResourceTest, BufferLocksRoundTripAndStayInBounds)
{
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(256, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb), D3D_OK);
    BYTE* p = nullptr;
    // The pointer handed back is that of byte 64, not of the buffer's start, so the memset fills
    // bytes 64 to 79.
    ASSERT_EQ(vb->Lock(64, 16, &p, 0), D3D_OK);
    memset(p, 0xAB, 16);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    // Size 0 locks everything from the offset on, so here the indices into p are offsets in the
    // buffer. Bytes 63 and 80 are the neighbours of the written range and must still be zero.
    ASSERT_EQ(vb->Lock(0, 0, &p, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(p[63], 0);
    EXPECT_EQ(p[64], 0xAB);
    EXPECT_EQ(p[79], 0xAB);
    EXPECT_EQ(p[80], 0);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    struct Case {
        UINT offset, size;
    };
    // The buffer has 256 bytes: 0+257 and 250+7 both end at 257, and offset 257 is already past
    // the end although its size is 0.
    for (Case c : {Case{0, 257}, Case{250, 7}, Case{257, 0}})
        EXPECT_EQ(vb->Lock(c.offset, c.size, &p, 0), D3DERR_INVALIDCALL) << c.offset << "+" << c.size;
    EXPECT_EQ(vb->Lock(0, 0, nullptr, 0), D3DERR_INVALIDCALL);
    // None of the refused locks may count as open, so an Unlock now has nothing to close and is
    // refused itself.
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    D3DVERTEXBUFFER_DESC d;
    ASSERT_EQ(vb->GetDesc(&d), D3D_OK);
    EXPECT_EQ(d.Size, 256u);
    EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(vb->Release(), 0u);

    IDirect3DIndexBuffer8* ib = nullptr;
    // An index buffer needs an index format; a colour format is refused.
    EXPECT_EQ(device->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &ib),
              D3DERR_INVALIDCALL);
    ASSERT_EQ(device->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &ib), D3D_OK);
    EXPECT_EQ(ib->Lock(0, 13, &p, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(ib->Release(), 0u);
}

TEST_F(ResourceTest, TextureLevelsLockThroughTextureAndSurface)
{
    IDirect3DTexture8* t = nullptr;
    // Zero levels asks for the full chain. The longer side sets its length, 16 halving four times
    // to reach 1, while the shorter side stays at 1 once it gets there.
    ASSERT_EQ(device->CreateTexture(16, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    ASSERT_EQ(t->GetLevelCount(), 5u); // 16x4, 8x2, 4x1, 2x1, 1x1
    D3DSURFACE_DESC d;
    // Level 3 is 16 >> 3 = 2 wide; 4 >> 3 would be 0, so the height is held at 1.
    ASSERT_EQ(t->GetLevelDesc(3, &d), D3D_OK);
    EXPECT_EQ(d.Width, 2u);
    EXPECT_EQ(d.Height, 1u);
    EXPECT_EQ(t->GetLevelDesc(5, &d), D3DERR_INVALIDCALL);

    IDirect3DSurface8* s = nullptr;
    ASSERT_EQ(t->GetSurfaceLevel(1, &s), D3D_OK);
    D3DLOCKED_RECT r;
    // Right and bottom are exclusive: this is columns 2 and 3 of row 1 in the 8x2 level, two
    // pixels of four bytes, hence the 8 bytes written below.
    RECT rect = {2, 1, 4, 2};
    ASSERT_EQ(s->LockRect(&r, &rect, 0), D3D_OK);
    memset(r.pBits, 0x5A, 8);
    EXPECT_EQ(t->LockRect(1, &r, nullptr, 0), D3DERR_INVALIDCALL) << "a level locks once at a time";
    ASSERT_EQ(s->UnlockRect(), D3D_OK);
    ASSERT_EQ(t->LockRect(1, &r, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Rows are reached through Pitch, as a row may be longer than its pixels. The rectangle began
    // at x = 2, so its bytes are 8 to 15 of row 1 and byte 7 must be untouched.
    const BYTE* row1 = static_cast<const BYTE*>(r.pBits) + r.Pitch;
    EXPECT_EQ(row1[7], 0);
    EXPECT_EQ(row1[8], 0x5A);
    EXPECT_EQ(row1[15], 0x5A);
    ASSERT_EQ(t->UnlockRect(1), D3D_OK);
    // Level 1 is 8 wide, so a right edge of 9 is one column too far.
    RECT outside = {0, 0, 9, 1};
    EXPECT_EQ(t->LockRect(1, &r, &outside, 0), D3DERR_INVALIDCALL);

    IDirect3DTexture8* container = nullptr;
    // GetContainer adds a reference to what it returns, so it has to be released again or the
    // final count below would not reach 0.
    ASSERT_EQ(s->GetContainer(IID_IDirect3DTexture8, reinterpret_cast<void**>(&container)), D3D_OK);
    EXPECT_EQ(container, t);
    container->Release();
    s->Release(); // the surface counts with its texture
    EXPECT_EQ(t->Release(), 0u);
}

// Draws the texture over the whole back buffer from the 0x102 strip in `vb`.
void drawTextured(IDirect3DDevice8* device, IDirect3DTexture8* t, IDirect3DVertexBuffer8* vb)
{
    // All the state the draw relies on is set on each call, because a Reset between two calls puts
    // the defaults back, lighting among them. The vertices carry no normals to light.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTexture(0, t);
    // SELECTARG1 passes the first argument through unchanged. That argument is not set here, so
    // the draw depends on its default, the texture.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX1);
    device->SetStreamSource(0, vb, 20);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    device->EndScene();
    // Unbinds both, so that the device holds no reference and the caller's Release can return 0.
    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, nullptr, 0);
}

TEST_F(ResourceTest, ResetKeepsManagedResourcesAndRefusesWhileDefaultOnesLive)
{
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT r;
    ASSERT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
    // Each row starts at y * Pitch, which may be more than the 8 bytes of two pixels. The green
    // byte 0xC0 is the 192 expected on screen.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            reinterpret_cast<DWORD*>(static_cast<BYTE*>(r.pBits) + y * r.Pitch)[x] = 0xFF00C000;
    t->UnlockRect(0);
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(80, 0, D3DFVF_XYZ | D3DFVF_TEX1, D3DPOOL_MANAGED, &vb), D3D_OK);
    float* v = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, reinterpret_cast<BYTE**>(&v), 0), D3D_OK);
    // Four vertices of x, y, z, u, v, 20 bytes each, in strip order: top left, top right, bottom
    // left, bottom right.
    const float quad[20] = {-1, 1, 0.5f, 0, 0, 1, 1, 0.5f, 1, 0, -1, -1, 0.5f, 0, 1, 1, -1, 0.5f, 1, 1};
    memcpy(v, quad, sizeof quad);
    vb->Unlock();

    drawTextured(device, t, vb);
    EXPECT_TRUE(Near(center(), {0, 192, 0}));

    IDirect3DIndexBuffer8* defaultIb = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &defaultIb), D3D_OK);
    // The buffer is neither bound nor locked; being alive is enough to refuse the Reset. The
    // device then stays in the not-reset state until the buffer is released and a Reset succeeds.
    EXPECT_EQ(device->Reset(&params), D3DERR_INVALIDCALL) << "a default-pool buffer is still alive";
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    defaultIb->Release();
    ASSERT_EQ(device->Reset(&params), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    // drawTextured left lighting off, so reading TRUE here shows that the Reset changed it.
    DWORD lighting = 0;
    device->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, (DWORD)TRUE) << "Reset restores the default states";

    drawTextured(device, t, vb);
    EXPECT_TRUE(Near(center(), {0, 192, 0})) << "the managed texture and buffer survive the Reset";
    ASSERT_EQ(vb->Lock(0, 0, reinterpret_cast<BYTE**>(&v), D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(memcmp(v, quad, sizeof quad), 0);
    vb->Unlock();
    EXPECT_EQ(vb->Release(), 0u);
    EXPECT_EQ(t->Release(), 0u);
}

TEST_F(ResourceTest, BadCallsReturnInvalidCall)
{
    IDirect3DTexture8* tex = nullptr;
    D3DMATRIX m{};
    DWORD value = 0;
    BYTE* p = nullptr;
    GridVertex tri[3] = {};
    struct Case {
        const char* name;
        HRESULT hr;
    };
    // A valid vertex format and an open scene come first, so that the draws in the table are
    // refused for the reason in their name. The open scene also makes the second BeginScene an
    // error.
    device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
    device->BeginScene();
    // The calls run in order while the table is being filled, and their results are checked after
    // EndScene. Some limits follow from sizes: a 4x4 texture has only three levels (4, 2, 1), and
    // a stride of 12 is shorter than the 28-byte vertex.
    const Case cases[] = {
        {"SetTexture stage 8", device->SetTexture(8, nullptr)},
        {"stage state stage 8", device->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_DISABLE)},
        {"stage state 0", device->SetTextureStageState(0, (D3DTEXTURESTAGESTATETYPE)0, 0)},
        {"stage state 29", device->SetTextureStageState(0, (D3DTEXTURESTAGESTATETYPE)29, 0)},
        {"render state 200", device->SetRenderState((D3DRENDERSTATETYPE)200, 0)},
        {"GetRenderState null", device->GetRenderState(D3DRS_LIGHTING, nullptr)},
        {"SetTransform null", device->SetTransform(D3DTS_WORLD, nullptr)},
        {"SetTransform 4", device->SetTransform((D3DTRANSFORMSTATETYPE)4, &m)},
        {"SetLight null", device->SetLight(0, nullptr)},
        {"GetLight unset", device->GetLight(3, reinterpret_cast<D3DLIGHT8*>(&m))},
        {"SetMaterial null", device->SetMaterial(nullptr)},
        {"CreateTexture 0x0", device->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex)},
        {"CreateTexture bad format", device->CreateTexture(4, 4, 1, 0, D3DFMT_D16, D3DPOOL_MANAGED, &tex)},
        {"CreateTexture too many levels", device->CreateTexture(4, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex)},
        {"CreateTexture null", device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr)},
        {"CreateVertexBuffer 0", device->CreateVertexBuffer(0, 0, 0, D3DPOOL_MANAGED, nullptr)},
        {"draw without stream", device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1)},
        {"draw without indices", device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1)},
        {"DrawPrimitiveUP null", device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 1, nullptr, 28)},
        {"DrawPrimitiveUP short stride", device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 1, tri, 12)},
        {"DrawPrimitiveUP bad type", device->DrawPrimitiveUP((D3DPRIMITIVETYPE)9, 1, tri, 28)},
        {"BeginScene twice", device->BeginScene()},
        {"SetVertexShader 0", device->SetVertexShader(0)},
        {"SetStreamSource 16", device->SetStreamSource(16, nullptr, 0)},
        {"Present with rects", device->Present(reinterpret_cast<const RECT*>(&m), nullptr, nullptr, nullptr)},
        {"GetBackBuffer 1", device->GetBackBuffer(1, D3DBACKBUFFER_TYPE_MONO, nullptr)},
        {"Clear nothing", device->Clear(0, nullptr, 0, 0, 1.0f, 0)},
        {"Clear stencil of D16", device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0)},
        {"GetTextureStageState null", device->GetTextureStageState(0, D3DTSS_COLOROP, nullptr)},
    };
    device->EndScene();
    for (const Case& c : cases)
        EXPECT_EQ(c.hr, D3DERR_INVALIDCALL) << c.name;
    // No refused CreateTexture may have written to the pointer.
    EXPECT_EQ(tex, nullptr);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 1, tri, 28), D3DERR_INVALIDCALL) << "outside a scene";
    IDirect3DVertexBuffer8* vb = nullptr;
    // Room for exactly three vertices: a triangle from vertex 1 would need vertices 1 to 3, one
    // too many, while one from vertex 0 fits.
    ASSERT_EQ(device->CreateVertexBuffer(3 * 28, 0, 0x52, D3DPOOL_MANAGED, &vb), D3D_OK);
    device->SetStreamSource(0, vb, 28);
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL) << "beyond the buffer";
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    device->EndScene();
    // Indices that point past the three vertices are refused, not fetched.
    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
    // The first triangle stays within vertices 0 to 2, the second reaches for 7. A draw is refused
    // as soon as its range takes in the second, by starting at index 3 or by counting two
    // triangles.
    const WORD indices[6] = {0, 1, 2, 0, 2, 7};
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
    memcpy(p, indices, sizeof indices);
    ib->Unlock();
    device->SetIndices(ib, 0);
    device->BeginScene();
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3D_OK);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 3, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 2), D3DERR_INVALIDCALL);
    // The base is added to each index, so 0, 1, 2 become 1, 2, 3 and vertex 3 does not exist.
    device->SetIndices(ib, 1);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3DERR_INVALIDCALL) << "base vertex 1";
    device->EndScene();
    device->SetIndices(nullptr, 0);
    EXPECT_EQ(ib->Release(), 0u);
    device->SetStreamSource(0, nullptr, 0);
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
    vb->Unlock();
    // In 32 bits, x + width is 0xFFFFFFF0 + 0x20 = 0x10, a sum that looks as if it fits the
    // target; the check must not be fooled by the wrap.
    const D3DVIEWPORT8 wrapping = {0xFFFFFFF0u, 0, 0x20, 0x10, 0, 1};
    EXPECT_EQ(device->SetViewport(&wrapping), D3DERR_INVALIDCALL);
    (void)value;
    EXPECT_EQ(vb->Release(), 0u);
}

TEST_F(ResourceTest, SteadyFrameCompilesAndAllocatesNothing)
{
    // 32 x 32 gives 1024 vertices, well within 16-bit indices, and 31 x 31 cells of six two-byte
    // indices, the 12 bytes per cell below.
    const int n = 32;
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(n * n * 28, 0, 0x52, D3DPOOL_MANAGED, &vb), D3D_OK);
    ASSERT_EQ(
        device->CreateIndexBuffer((n - 1) * (n - 1) * 12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib),
        D3D_OK);
    WORD* idx = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, reinterpret_cast<BYTE**>(&idx), 0), D3D_OK);
    for (int r = 0; r < n - 1; ++r)
        for (int c = 0; c < n - 1; ++c) {
            // Vertex a is the cell's first corner, a + 1 its neighbour in the row and a + n the
            // one in the next row. The first cell gives 0, 32, 1 and 1, 32, 33, two triangles
            // sharing a diagonal.
            WORD a = (WORD)(r * n + c);
            WORD quad[6] = {a, (WORD)(a + n), (WORD)(a + 1), (WORD)(a + 1), (WORD)(a + n), (WORD)(a + n + 1)};
            memcpy(idx, quad, sizeof quad);
            idx += 6;
        }
    ib->Unlock();
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 0};
    light.Direction = {0, 0, 1};
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    struct SkyVertex {
        float x, y, z, u, v;
    } sky[4] = {{-1, 1, 0.9f, 0, 0}, {1, 1, 0.9f, 1, 0}, {-1, -1, 0.9f, 0, 1}, {1, -1, 0.9f, 1, 1}};
    // One frame as a game might draw it: rewrite all the vertices, draw a backdrop, then the lit
    // grid. Positions run from -1 (column 0) to 1 (column 31), and only the red channel varies
    // with t, so the buffer's contents change while the state sequence repeats.
    auto frame = [&](float t) {
        GridVertex* v = nullptr;
        vb->Lock(0, 0, reinterpret_cast<BYTE**>(&v), 0);
        for (int i = 0; i < n * n; ++i)
            v[i] = GridVertex{(i % n) * 2.f / (n - 1) - 1,
                              (i / n) * 2.f / (n - 1) - 1,
                              0.5f,
                              0,
                              0,
                              -1,
                              D3DCOLOR_ARGB(224, (int)(t * 10) & 0xFF, 255, 170)};
        vb->Unlock();
        device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        // With depth testing off the backdrop writes no depth either, so the grid is tested
        // against the cleared buffer alone.
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->SetVertexShader(D3DFVF_XYZ | D3DFVF_TEX1);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, sky, sizeof sky[0]);
        device->SetRenderState(D3DRS_ZENABLE, TRUE);
        device->SetVertexShader(0x52);
        device->SetStreamSource(0, vb, 28);
        device->SetIndices(ib, 0);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, n * n, 0, (n - 1) * (n - 1) * 2);
        device->EndScene();
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    };
    // Two frames run uncounted, so that programs linked and storage grown on first use do not show
    // up in the figures taken next.
    frame(0);
    frame(1);
    // programsLinked belongs to the implementation class, not to the interface, hence the cast.
    auto* impl = static_cast<d3d8::Device*>(device);
    unsigned linked = impl->programsLinked();
    // Taken right before the loop, since the counter is shared by the whole process: anything
    // allocated in between, even by a check inside frame, would fail the test.
    long before = g_allocations.load();
    for (int i = 2; i < 6; ++i)
        frame((float)i);
    EXPECT_EQ(impl->programsLinked(), linked) << "a steady frame compiled a program";
    EXPECT_EQ(g_allocations.load(), before) << "a steady frame allocated";
    device->SetStreamSource(0, nullptr, 0);
    device->SetIndices(nullptr, 0);
    EXPECT_EQ(ib->Release(), 0u);
    EXPECT_EQ(vb->Release(), 0u);
}

// A back buffer of another size than the window is rendered off screen and
// stretched at Present; depth testing works there too.
TEST_F(ResourceTest, BackBufferOfAnotherSizeRendersOffScreen)
{
    // Works on a copy, leaving the fixture's own parameters as they are.
    D3DPRESENT_PARAMETERS p = params;
    p.BackBufferWidth = 32;
    p.BackBufferHeight = 16;
    // This format has stencil bits, so the Clear below may include the stencil, which is refused
    // with D16.
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    IDirect3DSurface8* bb = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    D3DSURFACE_DESC d;
    bb->GetDesc(&d);
    EXPECT_EQ(d.Width, 32u);
    EXPECT_EQ(d.Height, 16u);
    bb->Release();
    GLint framebuffer = 0;
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF0000FF, 1.0f, 0),
              D3D_OK);
    // Asked after the Clear, which has bound its target by then. Binding 0 is the window's own
    // framebuffer, so any other value means an off-screen one.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_NE(framebuffer, 0);
    unsigned char px[4] = {};
    // Reads the last pixel of the 32x16 target, before Present, to show that the clear reached the
    // far corner.
    glReadPixels(31, 15, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_TRUE(Near({px[0], px[1], px[2]}, {0, 0, 255}));
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// The first device takes over the context the Direct3D object probed with;
// a second device of the same object makes its own. Each must keep drawing
// into its own window whichever was used last.
TEST_F(ResourceTest, TwoDevicesOfOneObjectDrawIntoTheirOwnWindows)
{
    ScopedTestWindow second("d3d8 second", 80, 0, kWidth, kHeight);
    ASSERT_TRUE(second.opened);
    D3DPRESENT_PARAMETERS p = params;
    IDirect3DDevice8* other = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, second.hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &other),
              D3D_OK);
    // The second round covers the switch back to the other device after both have presented.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(other->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
        // Each colour is read straight after its own device's Clear, before the other device is
        // used again.
        EXPECT_TRUE(Near(pixel(kWidth - 1, kHeight - 1), {255, 0, 0}));
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0), D3D_OK);
        EXPECT_TRUE(Near(pixel(kWidth - 1, kHeight - 1), {0, 0, 255}));
        EXPECT_TRUE(Near(pixel(0, 0), {0, 0, 255}));
        EXPECT_EQ(other->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
    EXPECT_EQ(other->Release(), 0u);
}

TEST(MemoryBuffers, WorkWithoutADevice)
{
    IDirect3DVertexBuffer8* vb = nullptr;
    // With no device behind it, the buffer must still lock, but GetDevice has nothing to return
    // and is refused.
    ASSERT_EQ(d3d8::CreateMemoryVertexBuffer(nullptr, 64, 0, 0x112, D3DPOOL_SYSTEMMEM, &vb), D3D_OK);
    IDirect3DDevice8* dev = nullptr;
    EXPECT_EQ(vb->GetDevice(&dev), D3DERR_INVALIDCALL);
    BYTE* p = nullptr;
    // The range 32 to 63 ends exactly at the buffer's size, which is still allowed.
    EXPECT_EQ(vb->Lock(32, 32, &p, 0), D3D_OK);
    EXPECT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(vb->Release(), 0u);
    EXPECT_EQ(d3d8::CreateMemoryVertexBuffer(nullptr, 64, 0, D3DFVF_RESERVED0, D3DPOOL_SYSTEMMEM, &vb),
              D3DERR_INVALIDCALL);
    struct Case {
        DWORD fvf;
        UINT size;
    };
    // Sizes add up by component: 0x52 is 12 + 12 + 4, 0x102 is 12 + 8, 0x112 is 12 + 12 + 8, and a
    // transformed position with specular is 16 + 4. In the last case texture set 0 keeps the
    // default two floats and set 1 has three.
    for (Case c : {Case{0x52, 28}, Case{0x102, 20}, Case{0x112, 32}, Case{D3DFVF_XYZRHW | D3DFVF_SPECULAR, 20},
                   Case{D3DFVF_XYZ | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1), 12 + 8 + 12}})
        EXPECT_EQ(d3d8::VertexSizeFromFvf(c.fvf), c.size) << std::hex << c.fvf;
}

} // namespace
} // namespace d3d8test
