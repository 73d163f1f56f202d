// Texture loading on the memory device: pixels as decoded, sizes and levels,
// format conversion, colour keys, the scaling filters, cube faces and mip
// rebuilding, and failures that leave no texture behind.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include "platform/d3dx8/d3dx8tex.h"
#include "platform/d3dx8/image_prefetch.h"
#include "tests/platform/d3dx8/fixtures.h"
#include "tests/platform/d3dx8/memory_device.h"

using d3dx8test::Bytes;
using d3dx8test::MemoryDevice;

namespace {

// Runs the d3dx8 texture functions on images made in memory and compares the resulting pixels with
// a reference decode, a plain load or numbers worked out by hand. The levelPixels helpers lock a
// surface and return its pixels as tightly packed 32-bit values, so whole levels can be compared
// at once. Most tests hold their textures by raw pointer and release them by hand; the last one
// checks that the device got its references back.
std::vector<uint32_t> levelPixels(IDirect3DSurface8* s)
{
    D3DSURFACE_DESC d;
    s->GetDesc(&d);
    D3DLOCKED_RECT l;
    EXPECT_EQ(S_OK, s->LockRect(&l, nullptr, D3DLOCK_READONLY));
    std::vector<uint32_t> px(size_t(d.Width) * d.Height);
    // Rows are copied one by one because the pitch may be larger than the width in bytes. Four
    // bytes a pixel are assumed, so 16-bit formats must be read another way.
    for (UINT y = 0; y < d.Height; ++y)
        std::memcpy(&px[size_t(y) * d.Width], static_cast<BYTE*>(l.pBits) + y * l.Pitch, d.Width * 4);
    s->UnlockRect();
    return px;
}

std::vector<uint32_t> levelPixels(IDirect3DTexture8* t, UINT level)
{
    IDirect3DSurface8* s = nullptr;
    EXPECT_EQ(S_OK, t->GetSurfaceLevel(level, &s));
    std::vector<uint32_t> px = levelPixels(s);
    // GetSurfaceLevel handed out a reference, which is returned once the pixels are copied.
    s->Release();
    return px;
}

TEST(Texture, JpegAsTheSceneLoadsIt)
{
    MemoryDevice device;
    // Progressive and baseline files store their coefficients differently, so both go through the
    // loader.
    for (bool progressive : {true, false}) {
        Bytes jpeg = d3dx8test::MakeJpeg(512, 512, progressive);
        IDirect3DTexture8* tex = nullptr;
        D3DXIMAGE_INFO info{};
        // D3DX_DEFAULT for width and height keeps the image's own size, and D3DFMT_UNKNOWN leaves
        // the format to the loader.
        ASSERT_EQ(S_OK, D3DXCreateTextureFromFileInMemoryEx(
                            &device, jpeg.data(), UINT(jpeg.size()), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                            D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, &info, nullptr, &tex));
        EXPECT_EQ(1u, tex->GetLevelCount());
        D3DSURFACE_DESC d;
        tex->GetLevelDesc(0, &d);
        EXPECT_EQ(512u, d.Width);
        EXPECT_EQ(D3DFMT_X8R8G8B8, d.Format);
        EXPECT_EQ(D3DPOOL_MANAGED, d.Pool);
        EXPECT_EQ(D3DXIFF_JPG, info.ImageFileFormat);

        // The reference is a direct TurboJPEG decode. TJPF_BGRX lays out bytes as a little-endian
        // X8R8G8B8 pixel does, and the pitch of 0 means rows without padding.
        tjhandle h = tjInitDecompress();
        std::vector<uint32_t> expected(512 * 512);
        tjDecompress2(h, jpeg.data(), jpeg.size(), reinterpret_cast<unsigned char*>(expected.data()), 512, 0, 512,
                      TJPF_BGRX, 0);
        tjDestroy(h);
        // TurboJPEG leaves the fourth byte undefined, so it is set to the 0xFF expected of the
        // loader.
        for (uint32_t& p : expected)
            p |= 0xFF000000u;
        // Compared inside EXPECT_TRUE, so that a failure does not print the 262144 pixels.
        EXPECT_TRUE(levelPixels(tex, 0) == expected) << (progressive ? "progressive" : "baseline");
        tex->Release();
    }
}

// One level at the image's own size, unfiltered, as the scene loads its media.
HRESULT LoadOneLevel(MemoryDevice& device, const Bytes& file, IDirect3DTexture8** tex)
{
    return D3DXCreateTextureFromFileInMemoryEx(&device, file.data(), UINT(file.size()), D3DX_DEFAULT, D3DX_DEFAULT, 1,
                                               0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE,
                                               0, nullptr, nullptr, tex);
}

// A prefetched image serves exactly one later load of the same bytes, with the
// pixels a plain load gives; a damaged one fails that load with the decoder's
// code; other bytes and a second load decode as usual.
TEST(Texture, PrefetchedImagesServeOneLoadEach)
{
    MemoryDevice device;
    auto load = [&](const Bytes& file, IDirect3DTexture8** tex) { return LoadOneLevel(device, file, tex); };
    const Bytes jpeg = d3dx8test::MakeJpeg(64, 32, true);
    const Bytes copy = jpeg; // the same content elsewhere is other bytes
    IDirect3DTexture8* plain = nullptr;
    // Loaded before anything is prefetched, so these pixels come from an ordinary decode.
    ASSERT_EQ(S_OK, load(jpeg, &plain));

    d3dx8::DecodedImage unused;
    HRESULT result = S_OK;
    // Nothing is waiting yet, so there is nothing to take.
    EXPECT_FALSE(d3dx8::TakePrefetchedImage(jpeg.data(), UINT(jpeg.size()), unused, &result));
    d3dx8::PrefetchImage(jpeg.data(), UINT(jpeg.size()));
    // A prefetched image is found by the address and size of its bytes, not by their content. The
    // copy and the shorter length both miss, and neither miss uses up the waiting image.
    EXPECT_FALSE(d3dx8::TakePrefetchedImage(copy.data(), UINT(copy.size()), unused, &result));
    EXPECT_FALSE(d3dx8::TakePrefetchedImage(jpeg.data(), UINT(jpeg.size()) - 1, unused, &result));
    // The first round is served by the prefetched image and the second has to decode; the pixels
    // must not tell which was which.
    for (int i = 0; i < 2; ++i) {
        IDirect3DTexture8* tex = nullptr;
        ASSERT_EQ(S_OK, load(jpeg, &tex));
        EXPECT_FALSE(d3dx8::TakePrefetchedImage(jpeg.data(), UINT(jpeg.size()), unused, &result))
            << "the load took the prefetched image";
        EXPECT_TRUE(levelPixels(tex, 0) == levelPixels(plain, 0)) << "load " << i;
        tex->Release();
    }

    Bytes damaged = jpeg;
    // Half the data keeps a readable header but not the whole picture. Shrinking the vector
    // happens before the prefetch, so address and size are the same for both calls.
    damaged.resize(damaged.size() / 2);
    d3dx8::PrefetchImage(damaged.data(), UINT(damaged.size()));
    IDirect3DTexture8* none = nullptr;
    EXPECT_EQ(D3DXERR_INVALIDDATA, load(damaged, &none));
    EXPECT_EQ(nullptr, none);
    // A failed image is used up by its load just as a good one is.
    EXPECT_FALSE(d3dx8::TakePrefetchedImage(damaged.data(), UINT(damaged.size()), unused, &result));
    plain->Release();
}

// A scaled copy made on the prefetch worker writes the cube face the surface
// loader would have written from the loaded texture, with or without alpha;
// it serves once, and only a surface of its size.
TEST(Texture, PrefetchedScaleFillsAFaceAsTheSurfaceLoaderWould)
{
    MemoryDevice device;
    auto load = [&](const Bytes& file, IDirect3DTexture8** tex) { return LoadOneLevel(device, file, tex); };
    IDirect3DCubeTexture8* cube = nullptr;
    ASSERT_EQ(S_OK, D3DXCreateCubeTexture(&device, 16, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &cube));
    // The returned surface carries a reference that the caller must release.
    auto face = [&](int f) {
        IDirect3DSurface8* s = nullptr;
        cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(f), 0, &s);
        return s;
    };
    auto facePixels = [&](int f) {
        IDirect3DSurface8* s = face(f);
        D3DLOCKED_RECT r{};
        s->LockRect(&r, nullptr, D3DLOCK_READONLY);
        std::vector<uint32_t> out;
        // Sixteen pixels of each row are taken, leaving out any padding the pitch adds.
        for (int y = 0; y < 16; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(r.pBits) + y * r.Pitch);
            out.insert(out.end(), row, row + 16);
        }
        s->UnlockRect();
        s->Release();
        return out;
    };
    // Neither image is square, so the two axes shrink by different factors: 4 and 2 for the JPEG,
    // 2.5 and 1.5 for the PNG. The PNG is the one with alpha.
    const Bytes images[] = {d3dx8test::MakeJpeg(64, 32, true), d3dx8test::MakePng(40, 24, true)};
    for (const Bytes& file : images) {
        // The plain way: the texture, then its surface scaled into face 0.
        IDirect3DTexture8* tex = nullptr;
        ASSERT_EQ(S_OK, load(file, &tex));
        IDirect3DSurface8* level = nullptr;
        tex->GetSurfaceLevel(0, &level);
        IDirect3DSurface8* target = face(0);
        ASSERT_EQ(S_OK, D3DXLoadSurfaceFromSurface(target, nullptr, nullptr, level, nullptr, nullptr, D3DX_DEFAULT, 0));
        target->Release();
        level->Release();
        tex->Release();

        // The extra 16 and 16 ask for a scaled copy of that size beside the decoded image.
        d3dx8::PrefetchImage(file.data(), UINT(file.size()), 16, 16);
        // This load takes the decoded image. The scaled copy outlives it and is still there for
        // the calls below.
        ASSERT_EQ(S_OK, load(file, &tex));
        tex->Release();
        IDirect3DCubeTexture8* smallCube = nullptr;
        ASSERT_EQ(S_OK, D3DXCreateCubeTexture(&device, 8, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &smallCube));
        IDirect3DSurface8* small = nullptr;
        smallCube->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_X, 0, &small);
        // The refusal for an 8 by 8 surface must not use up the copy, or the next call on a face
        // of the right size would fail.
        EXPECT_FALSE(d3dx8::LoadSurfaceFromPrefetchedScale(small, file.data(), UINT(file.size()))) << "another size";
        small->Release();
        smallCube->Release();
        target = face(1);
        EXPECT_TRUE(d3dx8::LoadSurfaceFromPrefetchedScale(target, file.data(), UINT(file.size())));
        EXPECT_FALSE(d3dx8::LoadSurfaceFromPrefetchedScale(target, file.data(), UINT(file.size()))) << "served once";
        target->Release();
        // Face 0 was filled the plain way and face 1 from the prefetched copy, and they must match
        // exactly.
        EXPECT_TRUE(facePixels(0) == facePixels(1));
    }
    cube->Release();
}

TEST(Texture, SizesLevelsAndFormats)
{
    MemoryDevice device;
    device.textureCaps = D3DPTEXTURECAPS_POW2;
    Bytes png = d3dx8test::MakePng(37, 19, true);
    IDirect3DTexture8* tex = nullptr;
    ASSERT_EQ(S_OK, D3DXCreateTextureFromFileInMemory(&device, png.data(), UINT(png.size()), &tex));
    D3DSURFACE_DESC d;
    tex->GetLevelDesc(0, &d);
    EXPECT_EQ(64u, d.Width); // rounded up for a device that needs powers of two
    EXPECT_EQ(32u, d.Height);
    EXPECT_EQ(D3DFMT_A8R8G8B8, d.Format); // the image has alpha
    // No level count was given, so the chain runs down to one pixel: 64, 32, 16, 8, 4, 2, 1 wide.
    EXPECT_EQ(7u, tex->GetLevelCount());
    tex->Release();

    // A 16-bit format the caller asks for: a flat colour converts exactly.
    std::vector<uint32_t> red(8 * 8, 0xFFFF0000u);
    // The power of two demand is lifted again for the second half of the test.
    device.textureCaps = 0;
    ASSERT_EQ(S_OK, device.CreateTexture(8, 8, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &tex));
    IDirect3DSurface8* s;
    tex->GetSurfaceLevel(0, &s);
    RECT all{0, 0, 8, 8};
    // The source pitch is 32, eight pixels of four bytes.
    ASSERT_EQ(S_OK, D3DXLoadSurfaceFromMemory(s, nullptr, nullptr, red.data(), D3DFMT_A8R8G8B8, 32, nullptr, &all,
                                              D3DX_FILTER_NONE, 0));
    D3DLOCKED_RECT l;
    s->LockRect(&l, nullptr, 0);
    // Full red fills the top five bits of a 5-6-5 pixel, 31 << 11 = 0xF800. The pixels are two
    // bytes wide, so levelPixels cannot be used.
    EXPECT_EQ(0xF800, *static_cast<uint16_t*>(l.pBits));
    s->UnlockRect();
    s->Release();
    tex->Release();
}

TEST(Texture, ColourKeyBecomesTransparentBlack)
{
    MemoryDevice device;
    std::vector<uint32_t> px = {0xFF00FF00u, 0xFF123456u, 0xFF00FF00u, 0xFF123456u};
    IDirect3DTexture8* tex;
    ASSERT_EQ(S_OK, device.CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex));
    IDirect3DSurface8* s;
    tex->GetSurfaceLevel(0, &s);
    RECT all{0, 0, 2, 2};
    // The key is written with its alpha, 0xFF00FF00, just as the pixels to be removed are. Those
    // become 0, alpha included, and the others pass unchanged.
    ASSERT_EQ(S_OK, D3DXLoadSurfaceFromMemory(s, nullptr, nullptr, px.data(), D3DFMT_A8R8G8B8, 8, nullptr, &all,
                                              D3DX_FILTER_NONE, 0xFF00FF00u));
    EXPECT_EQ((std::vector<uint32_t>{0, 0xFF123456u, 0, 0xFF123456u}), levelPixels(s));
    s->Release();
    tex->Release();
}

// One row of four reds, 0, 64, 128, 254, halved by each filter.
TEST(Texture, FiltersHalveARow)
{
    // Expected reds of the two output pixels. Point takes texels 1 and 3 as they are, 64 and 254.
    // Linear and box average each pair: (0 + 64) / 2 = 32 and (128 + 254) / 2 = 191.
    struct Case {
        const char* name;
        DWORD filter;
        uint32_t left, right;
    } cases[] = {
        {"point", D3DX_FILTER_POINT, 64, 254},
        {"linear", D3DX_FILTER_LINEAR, 32, 191},
        {"box", D3DX_FILTER_BOX, 32, 191},
        // The tent reaches one texel past the edge: it wraps by default ...
        {"triangle wraps", D3DX_FILTER_TRIANGLE, 72, 151},
        // ... and mirrors when asked.
        {"triangle mirrors", D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR_U, 40, 183},
        {"default", D3DX_DEFAULT, 72, 151},
    };
    std::vector<uint32_t> row = {0xFF000000u, 0xFF400000u, 0xFF800000u, 0xFFFE0000u};
    RECT src{0, 0, 4, 1};
    MemoryDevice device;
    for (const Case& c : cases) {
        IDirect3DTexture8* tex;
        ASSERT_EQ(S_OK, device.CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex));
        IDirect3DSurface8* s;
        tex->GetSurfaceLevel(0, &s);
        // The tent weighs four texels 1, 3, 3, 1 in eighths. Wrapping puts 254 before the row:
        // (254 + 0 + 192 + 128) / 8 = 71.75, so 72, and on the right (64 + 384 + 762 + 0) / 8
        // gives 151. Mirroring repeats the edge texel instead: 320 / 8 = 40 and 1464 / 8 = 183.
        ASSERT_EQ(S_OK, D3DXLoadSurfaceFromMemory(s, nullptr, nullptr, row.data(), D3DFMT_A8R8G8B8, 16, nullptr, &src,
                                                  c.filter, 0))
            << c.name;
        std::vector<uint32_t> out = levelPixels(s);
        // Red sits in bits 16 to 23 of the pixel.
        EXPECT_EQ(c.left, (out[0] >> 16) & 0xFF) << c.name;
        EXPECT_EQ(c.right, (out[1] >> 16) & 0xFF) << c.name;
        s->Release();
        tex->Release();
    }
}

TEST(Texture, CubeFacesScaledAndMipsRebuilt)
{
    MemoryDevice device;
    IDirect3DCubeTexture8* cube = nullptr;
    // A level count of 0 asks for the full chain, 128 down to 1, which is eight levels.
    ASSERT_EQ(S_OK, D3DXCreateCubeTexture(&device, 128, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &cube));
    ASSERT_EQ(8u, cube->GetLevelCount());
    D3DSURFACE_DESC d;
    cube->GetLevelDesc(0, &d);
    EXPECT_EQ(D3DFMT_A8R8G8B8, d.Format);

    // Face i gets a 512 x 512 texture of one grey level 30 * (i + 1).
    for (int face = 0; face < 6; ++face) {
        IDirect3DTexture8* src;
        ASSERT_EQ(S_OK, device.CreateTexture(512, 512, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &src));
        D3DLOCKED_RECT l;
        src->LockRect(0, &l, nullptr, 0);
        // The faces get greys from 30 to 180, all different, so a face written to the wrong place
        // shows. Averaging a flat colour gives the same colour, so the result does not depend on
        // the filter.
        uint32_t grey = uint32_t(30 * (face + 1));
        for (int i = 0; i < 512 * 512; ++i)
            static_cast<uint32_t*>(l.pBits)[i] = 0xFF000000u | grey << 16 | grey << 8 | grey;
        src->UnlockRect(0);
        IDirect3DSurface8 *from, *to;
        src->GetSurfaceLevel(0, &from);
        cube->GetCubeMapSurface(D3DCUBEMAP_FACES(face), 0, &to);
        ASSERT_EQ(S_OK, D3DXLoadSurfaceFromSurface(to, nullptr, nullptr, from, nullptr, nullptr, D3DX_DEFAULT, 0));
        from->Release();
        to->Release();
        src->Release();
    }
    // Level 0 is the source, and levels 1 to 7 of all six faces are made from it.
    ASSERT_EQ(S_OK, D3DXFilterTexture(cube, nullptr, 0, D3DX_DEFAULT));
    for (int face = 0; face < 6; ++face) {
        uint32_t grey = uint32_t(30 * (face + 1));
        uint32_t expected = 0xFF000000u | grey << 16 | grey << 8 | grey;
        for (UINT level : {0u, 3u, 7u}) {
            IDirect3DSurface8* s;
            cube->GetCubeMapSurface(D3DCUBEMAP_FACES(face), level, &s);
            std::vector<uint32_t> px = levelPixels(s);
            // A level is 2^(7 - level) pixels wide and high, so levels 0, 3 and 7 hold 16384, 256
            // and 1 pixels.
            EXPECT_EQ(size_t(1) << (2 * (7 - level)), px.size());
            // The sample comes from halfway through the level; with a single pixel the index is 0.
            EXPECT_EQ(expected, px[px.size() / 2]) << face << " " << level;
            s->Release();
        }
    }
    cube->Release();
}

TEST(Texture, MipChainAveragesBoxes)
{
    MemoryDevice device;
    IDirect3DTexture8* tex;
    ASSERT_EQ(S_OK, device.CreateTexture(2, 2, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex));
    D3DLOCKED_RECT l;
    tex->LockRect(0, &l, nullptr, 0);
    uint32_t px[4] = {0xFF000000u, 0xFF000010u, 0xFF000020u, 0xFF000030u};
    // A row is two pixels, 8 bytes; the second starts a full pitch further on.
    std::memcpy(l.pBits, px, 8);
    std::memcpy(static_cast<BYTE*>(l.pBits) + l.Pitch, px + 2, 8);
    tex->UnlockRect(0);
    ASSERT_EQ(S_OK, D3DXFilterTexture(tex, nullptr, D3DX_DEFAULT, D3DX_FILTER_BOX));
    // The blues 0, 16, 32 and 48 average to 24, which is 0x18, and the alpha stays full.
    EXPECT_EQ(0xFF000018u, levelPixels(tex, 1)[0]);
    tex->Release();
}

TEST(Texture, FromFileAndFailures)
{
    MemoryDevice device;
    Bytes jpeg = d3dx8test::MakeJpeg(16, 16, false);
    // An array rather than a pointer to a literal, because mkstemp writes the chosen name over the
    // X's.
    char path[] = "/tmp/tw_d3dx8_tex_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ssize_t(jpeg.size()), write(fd, jpeg.data(), jpeg.size()));
    close(fd);
    IDirect3DTexture8* tex = nullptr;
    EXPECT_EQ(S_OK, D3DXCreateTextureFromFileA(&device, path, &tex));
    ASSERT_NE(nullptr, tex);
    tex->Release();
    // The file is removed but path keeps its name, so the next load asks for a file that is gone.
    unlink(path);

    // Reset because the released pointer would still be non-null; the check further down needs to
    // see that no failure wrote to it.
    tex = nullptr;
    EXPECT_EQ(D3DXERR_INVALIDDATA, D3DXCreateTextureFromFileA(&device, path, &tex));
    Bytes corrupt(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
    EXPECT_EQ(D3DXERR_INVALIDDATA,
              D3DXCreateTextureFromFileInMemory(&device, corrupt.data(), UINT(corrupt.size()), &tex));
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateTextureFromFileInMemory(nullptr, jpeg.data(), UINT(jpeg.size()), &tex));
    // 9 is no filter number, as the D3DX filters end at D3DX_FILTER_BOX with 5.
    EXPECT_EQ(D3DERR_INVALIDCALL,
              D3DXCreateTextureFromFileInMemoryEx(&device, jpeg.data(), UINT(jpeg.size()), 0, 0, 1, 0, D3DFMT_UNKNOWN,
                                                  D3DPOOL_MANAGED, 9, D3DX_DEFAULT, 0, nullptr, nullptr, &tex));
    EXPECT_EQ(nullptr, tex);
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXFilterTexture(nullptr, nullptr, 0, D3DX_DEFAULT));
    // The one reference left is the device's own, after successful and failed loads alike.
    EXPECT_EQ(1u, device.refs()); // nothing kept a reference to the device
}

} // namespace
