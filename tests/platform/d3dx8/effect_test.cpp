// ID3DXEffect on the memory device: the water effect's pass sets its states,
// End restores exactly those and touches nothing else, parameters and
// references behave, and bad calls return codes.
#include <cstring>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/d3dx8/d3dx8effect.h"
#include "platform/d3dx8/d3dx8tex.h"
#include "tests/platform/d3dx8/memory_device.h"
#include "tests/platform/d3dx8/water_effect.h"

using d3dx8test::MemoryDevice;
using d3dx8test::StateCall;

namespace {

// Runs ID3DXEffect against a device kept in memory and judges it by reading the device's states
// back. The water tests build their effect with water(), which hands the caller an owned
// reference, then call Begin, Pass and End in that order. Snapshot copies the device's states
// before Begin and after End so that the two can be compared as a whole, and the device's call log
// shows which writes End made to get there. The other tests compile short effect texts of their
// own to cover parameter types, technique choice, calls out of order and compile errors.
struct Snapshot {
    std::vector<DWORD> render, stage;
    std::vector<IDirect3DBaseTexture8*> textures;
    D3DMATRIX texture0;
    DWORD shader;

    explicit Snapshot(MemoryDevice& d)
    {
        for (DWORD s = 0; s < 200; ++s) {
            // Cleared for each query, so an id for which the device writes nothing reads as 0 in
            // both snapshots instead of stray stack contents.
            DWORD v = 0;
            d.GetRenderState(D3DRENDERSTATETYPE(s), &v);
            render.push_back(v);
        }
        for (DWORD st = 0; st < 8; ++st)
            for (DWORD t = 0; t < 29; ++t) {
                DWORD v = 0;
                d.GetTextureStageState(st, D3DTEXTURESTAGESTATETYPE(t), &v);
                stage.push_back(v);
            }
        for (DWORD st = 0; st < 8; ++st) {
            IDirect3DBaseTexture8* t = nullptr;
            d.GetTexture(st, &t);
            textures.push_back(t);
            // GetTexture hands out a reference, dropped here at once so that taking a snapshot
            // leaves the counts alone. The stored pointer serves for comparing identity and must
            // not be dereferenced later.
            if (t)
                t->Release();
        }
        d.GetTransform(D3DTS_TEXTURE0, &texture0);
        d.GetVertexShader(&shader);
    }
    bool operator==(const Snapshot& o) const
    {
        // The matrix is compared byte by byte, so even 0.0 against -0.0 counts as a change.
        return render == o.render && stage == o.stage && textures == o.textures &&
               std::memcmp(&texture0, &o.texture0, sizeof texture0) == 0 && shader == o.shader;
    }
};

LPD3DXEFFECT water(MemoryDevice& device)
{
    std::string text = d3dx8test::kWaterEffect;
    LPD3DXEFFECT effect = nullptr;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void. A
    // failed compile therefore reaches the caller as null, which the tests check before going on.
    EXPECT_EQ(S_OK, D3DXCreateEffect(&device, text.data(), UINT(text.size()), &effect, nullptr));
    return effect;
}

TEST(Effect, WaterPassAndExactRestore)
{
    MemoryDevice device;
    IDirect3DCubeTexture8* cube;
    ASSERT_EQ(S_OK, D3DXCreateCubeTexture(&device, 8, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &cube));
    IDirect3DTexture8* sceneTexture;
    ASSERT_EQ(S_OK, device.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &sceneTexture));
    // The scene's own stage setup, which the water must leave as it found it.
    device.SetTexture(0, sceneTexture);
    device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device.SetVertexShader(0x112);
    device.SetRenderState(D3DRS_SPECULARENABLE, FALSE);

    LPD3DXEFFECT effect = water(device);
    ASSERT_NE(nullptr, effect);
    // A mirror in z: only _33 differs from the identity, so finding -1 there after Pass shows that
    // this parameter reached the texture transform.
    D3DXMATRIX env(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1);
    ASSERT_EQ(S_OK, effect->SetMatrix("mENV", &env));
    ASSERT_EQ(S_OK, effect->SetTexture("tENV", cube));
    ASSERT_EQ(S_OK, effect->SetTechnique(nullptr));

    // Taken after the scene's setup and before Begin, so it holds what End has to bring back.
    Snapshot before(device);
    UINT passes = 0;
    ASSERT_EQ(S_OK, effect->Begin(&passes, 0));
    EXPECT_EQ(1u, passes);
    ASSERT_EQ(S_OK, effect->Pass(0));

    DWORD v;
    device.GetTextureStageState(0, D3DTSS_COLOROP, &v);
    EXPECT_EQ(DWORD(D3DTOP_BLENDDIFFUSEALPHA), v);
    device.GetTextureStageState(0, D3DTSS_TEXCOORDINDEX, &v);
    EXPECT_EQ(DWORD(D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR), v);
    device.GetRenderState(D3DRS_SPECULARENABLE, &v);
    EXPECT_EQ(DWORD(TRUE), v);
    device.GetVertexShader(&v);
    // The pass's format is 0x002 | 0x010 | 0x040 = 0x052, unlike the scene's 0x112, so a pass that
    // left the shader alone would fail here.
    EXPECT_EQ(DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE), v);
    IDirect3DBaseTexture8* bound = nullptr;
    device.GetTexture(0, &bound);
    EXPECT_EQ(static_cast<IDirect3DBaseTexture8*>(cube), bound);
    // Balances the reference GetTexture added; without it the cube would outlive its release at
    // the end of the test.
    bound->Release();
    D3DMATRIX m;
    device.GetTransform(D3DTS_TEXTURE0, &m);
    EXPECT_EQ(-1.0f, m._33);

    // Marks the end of the log so far, so that the loop below looks at End's own calls and not at
    // those of Pass.
    size_t beforeEnd = device.calls.size();
    ASSERT_EQ(S_OK, effect->End());
    EXPECT_TRUE(Snapshot(device) == before);

    // End wrote back the seventeen states the pass changed, each once, and nothing else.
    std::set<std::tuple<int, DWORD, DWORD>> restored;
    for (size_t i = beforeEnd; i < device.calls.size(); ++i) {
        const StateCall& c = device.calls[i];
        // insert reports false for a key already in the set, so a state written twice by End fails
        // here even if its final value is right.
        EXPECT_TRUE(restored.insert({c.kind, c.stage, c.state}).second);
    }
    EXPECT_EQ(17u, restored.size());
    EXPECT_EQ(0u, restored.count({StateCall::Render, 0, D3DRS_ZENABLE}));

    effect->Release();
    cube->Release();
    sceneTexture->Release();
    EXPECT_EQ(1u, device.refs());
}

TEST(Effect, EndOnADeviceThatHadNoShaderYet)
{
    MemoryDevice device;
    LPD3DXEFFECT effect = water(device);
    ASSERT_NE(nullptr, effect);
    UINT passes = 0;
    ASSERT_EQ(S_OK, effect->Begin(&passes, 0));
    ASSERT_EQ(S_OK, effect->Pass(0));
    // No vertex shader was set before Begin, so there is no earlier one to put back; End must
    // still report success.
    EXPECT_EQ(S_OK, effect->End());
    DWORD v = 0;
    device.GetTextureStageState(0, D3DTSS_COLOROP, &v);
    EXPECT_EQ(DWORD(D3DTOP_MODULATE), v); // the rest is restored as usual
    effect->Release();
}

TEST(Effect, ParametersAndTechniques)
{
    MemoryDevice device;
    const std::string text =
        "float f = 2; dword d; vector v;\n"
        "technique A { pass { FogStart = <f>; AlphaRef = <d>; } pass { } }\n"
        "technique B { pass { Lighting = False; } }";
    LPD3DXEFFECT e = nullptr;
    ASSERT_EQ(S_OK, D3DXCreateEffect(&device, text.data(), UINT(text.size()), &e, nullptr));
    FLOAT f = 0;
    EXPECT_EQ(S_OK, e->GetFloat("f", &f));
    EXPECT_EQ(2.0f, f);
    EXPECT_EQ(S_OK, e->SetFloat("f", 7.5f));
    EXPECT_EQ(S_OK, e->SetDword("d", 0x42));
    D3DXVECTOR4 vec(1, 2, 3, 4), back;
    EXPECT_EQ(S_OK, e->SetVector("v", &vec));
    EXPECT_EQ(S_OK, e->GetVector("v", &back));
    EXPECT_EQ(3.0f, back.z);

    UINT passes = 0;
    // No technique has been chosen, yet two passes are reported: Begin falls back to the first
    // technique, A, since B has just one.
    ASSERT_EQ(S_OK, e->Begin(&passes, D3DXFX_DONOTSAVESTATE));
    EXPECT_EQ(2u, passes);
    ASSERT_EQ(S_OK, e->Pass(0));
    DWORD v;
    device.GetRenderState(D3DRS_FOGSTART, &v);
    // Render states are DWORDs, and a float state keeps its bit pattern there. 7.5 is stored as
    // 0x40F00000, so the bits are copied back rather than converted.
    float fogStart;
    std::memcpy(&fogStart, &v, 4);
    EXPECT_EQ(7.5f, fogStart);
    device.GetRenderState(D3DRS_ALPHAREF, &v);
    EXPECT_EQ(0x42u, v);
    // A has passes 0 and 1, so 2 is the first index out of range.
    EXPECT_EQ(D3DERR_INVALIDCALL, e->Pass(2));
    EXPECT_EQ(D3DERR_INVALIDCALL, e->Begin(&passes, 0)); // already begun
    EXPECT_EQ(D3DERR_INVALIDCALL, e->SetTechnique("B")); // not while begun
    ASSERT_EQ(S_OK, e->End());
    device.GetRenderState(D3DRS_ALPHAREF, &v);
    EXPECT_EQ(0x42u, v); // nothing was saved, so nothing is restored

    ASSERT_EQ(S_OK, e->SetTechnique("B"));
    LPCSTR name = nullptr;
    e->GetTechnique(&name);
    EXPECT_STREQ("B", name);
    EXPECT_EQ(D3DERR_INVALIDCALL, e->SetTechnique("C"));
    EXPECT_EQ(D3DERR_INVALIDCALL, e->Pass(0)); // not begun
    EXPECT_EQ(D3DERR_INVALIDCALL, e->End()); // not begun
    EXPECT_EQ(D3DERR_INVALIDCALL, e->SetFloat("d", 1)); // wrong type
    EXPECT_EQ(D3DERR_INVALIDCALL, e->SetDword("missing", 1));
    D3DXMATRIX mat;
    // v is a vector, so the call must be refused by type; that is why mat can stay unset.
    EXPECT_EQ(D3DERR_INVALIDCALL, e->SetMatrix("v", &mat));
    e->Release();
    EXPECT_EQ(1u, device.refs());
}

TEST(Effect, CompileFailureGivesMessages)
{
    MemoryDevice device;
    const std::string text = "technique T { pass P { Lightning = True; } }";
    // A non-null start value, so that the null check below proves the failed call cleared the
    // pointer.
    LPD3DXEFFECT e = reinterpret_cast<LPD3DXEFFECT>(1);
    LPD3DXBUFFER errors = nullptr;
    EXPECT_EQ(D3DXERR_INVALIDDATA, D3DXCreateEffect(&device, text.data(), UINT(text.size()), &e, &errors));
    EXPECT_EQ(nullptr, e);
    ASSERT_NE(nullptr, errors);
    // The message has to name the unknown state, so that whoever wrote the effect can find the
    // misspelling.
    EXPECT_NE(nullptr, std::strstr(static_cast<const char*>(errors->GetBufferPointer()), "Lightning"));
    errors->Release();
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateEffect(nullptr, text.data(), UINT(text.size()), &e, nullptr));
}

} // namespace
