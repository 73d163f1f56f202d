// Fuzz target: effect text compiled, then every technique begun, passed and ended.
#include <cstring>

#include "platform/d3dx8/d3dx8effect.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/platform/d3dx8/memory_device.h"
#include "tests/platform/d3dx8/water_effect.h"

// Compiles arbitrary bytes as effect text and, if that succeeds, selects each technique by the
// name the effect reports and runs as many passes as Begin announces. The device is made once and
// kept for later inputs, while the effect and the error buffer are released on every run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static d3dx8test::MemoryDevice device;
    LPD3DXEFFECT effect = nullptr;
    LPD3DXBUFFER errors = nullptr;
    HRESULT hr = D3DXCreateEffect(&device, data ? static_cast<const void*>(data) : "", UINT(size), &effect, &errors);
    // Released before the result is tested, so that the early return on failure does not leak it.
    if (errors)
        errors->Release();
    if (FAILED(hr))
        return 0;
    D3DXEFFECT_DESC desc;
    effect->GetDesc(&desc);
    for (UINT t = 0; t < desc.Techniques; ++t) {
        D3DXTECHNIQUE_DESC td;
        effect->GetTechniqueDesc(t, &td);
        effect->SetTechnique(td.Name);
        UINT passes = 0;
        // Pass and End belong to a successful Begin, so a technique that will not begin is passed
        // over.
        if (SUCCEEDED(effect->Begin(&passes, 0))) {
            for (UINT p = 0; p < passes; ++p)
                effect->Pass(p);
            effect->End();
        }
    }
    effect->Release();
    return 0;
}

std::vector<std::vector<unsigned char>> FuzzSeeds(const std::string&)
{
    const char* texts[] = {
        d3dx8test::kWaterEffect,
        "dword d = 0x10; float f = -1.5e2; vector v = {1, 2, 3, 4}; matrix m;\n"
        "technique A { pass P { AlphaRef = <d>; FogStart = <f>; WorldTransform[1] = <m>; /* c */ } }\n"
        "technique B { pass { ColorArg1[7] = Texture | Complement; TexCoordIndex[1] = CameraSpaceNormal | 1; } }",
    };
    std::vector<std::vector<unsigned char>> seeds;
    // The length comes from strlen, so the terminating zero is not part of the seed.
    for (const char* t : texts)
        seeds.emplace_back(t, t + std::strlen(t));
    return seeds;
}
