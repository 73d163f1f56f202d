// Fuzz target: an image file through the texture loader, as the scene calls it
// and with scaling to another size and format.
#include "platform/d3dx8/d3dx8tex.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/fuzz/seeds.h"
#include "tests/platform/d3dx8/fixtures.h"
#include "tests/platform/d3dx8/memory_device.h"

// Sends the same bytes through the texture loader twice, with different arguments, and releases
// each texture that comes back. A failed load is an ordinary outcome, and the second call is made
// whatever the first one returned. The device is kept between inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static d3dx8test::MemoryDevice device;
    IDirect3DTexture8* texture = nullptr;
    if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(&device, data, UINT(size), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                                      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                      D3DX_FILTER_NONE, 0, nullptr, nullptr, &texture)))
        texture->Release();
    // A fixed 16 by 8 target in another format forces scaling and conversion. Zero mip levels asks
    // for the full chain, here 16x8, 8x4, 4x2, 2x1 and 1x1, and the colour key is opaque black.
    if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(&device, data, UINT(size), 16, 8, 0, 0, D3DFMT_R5G6B5,
                                                      D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0xFF000000u, nullptr,
                                                      nullptr, &texture)))
        texture->Release();
    return 0;
}

std::vector<std::vector<unsigned char>> FuzzSeeds(const std::string& testdata)
{
    std::vector<std::vector<unsigned char>> seeds;
    // With an empty folder name the path would start at the file system's root, so nothing is
    // read.
    if (!testdata.empty())
        seeds = ReadSeedFolder(testdata + "/corpus/images");
    // Built in memory, so there are seeds even without the test-data folder.
    std::vector<std::vector<unsigned char>> made{
        d3dx8test::MakeJpeg(24, 16, false),
        d3dx8test::MakeJpeg(24, 16, true),
        d3dx8test::MakeJpeg(9, 7, true, 75, true),
        d3dx8test::MakePng(6, 5, true),
        d3dx8test::MakePng(6, 5, false),
        d3dx8test::MakeBmp(24, false, {}, std::vector<unsigned char>(24, 0x5A)),
        d3dx8test::MakeBmp(8, true, {0x00112233, 0x00AABBCC}, {1, 0, 1, 0, 0, 0, 1, 1}),
        d3dx8test::MakeBmp(4, false, {0x00FF0000, 0x0000FF00}, {0x01, 0x10, 0, 0, 0x11, 0x00, 0, 0}),
    };
    seeds.insert(seeds.end(), made.begin(), made.end());
    return seeds;
}
