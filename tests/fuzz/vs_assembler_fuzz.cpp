// Fuzz target: vertex shader text through D3DXAssembleShader.
#include <cstring>

#include "platform/d3dx8/d3dx8core.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/platform/d3dx8/test_data.h"

// Assembles arbitrary bytes as vertex shader text and ignores the result, since both success and
// failure are ordinary outcomes. FuzzSeeds offers one built-in shader and, given a test-data
// folder, the sources of its shader cases.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LPD3DXBUFFER code = nullptr, constants = nullptr, errors = nullptr;
    D3DXAssembleShader(data ? static_cast<const void*>(data) : "", UINT(size), 0, &constants, &code, &errors);
    // All three pointers start as null, so whichever buffers the call set are released, whether it
    // succeeded or not.
    for (LPD3DXBUFFER b : {code, constants, errors})
        if (b)
            b->Release();
    return 0;
}

std::vector<std::vector<unsigned char>> FuzzSeeds(const std::string& testdata)
{
    std::vector<std::vector<unsigned char>> seeds;
    const char* mesh =
        "vs.1.1\nm4x4 oPos, v0, c4\nm3x3 r1, v3, c0\ndp3 r2.x, r1, -c9\nmax r2.x, r2.x, c10.w\n"
        "mad r2.x, r2.x, c10.x, c10.y\nmov oD0, r2.x\nmov oT0.xy, v7\n";
    // The terminating zero is left out of the seed.
    seeds.emplace_back(mesh, mesh + std::strlen(mesh));
    // Each case of the public vector files is one seed.
    for (const char* file : {"/vs11/vectors.txt", "/vs11/failures.txt"})
        if (!testdata.empty())
            for (const d3dx8test::ShaderCase& c : d3dx8test::ReadShaderCases(testdata + file))
                seeds.emplace_back(c.source.begin(), c.source.end());
    return seeds;
}
