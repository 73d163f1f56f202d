// The effect parser on the water effect and on its own cases: parameters,
// state tables, references, and compile errors.
#include <cstring>

#include <gtest/gtest.h>

#include "platform/d3d8/d3d8types.h"
#include "platform/d3dx8/d3dx8errors.h"
#include "platform/d3dx8/effect_parser.h"
#include "tests/platform/d3dx8/water_effect.h"

using namespace d3dx8;

namespace {

// Feeds effect source text to ParseEffect and compares the description it fills in: parameters,
// techniques, passes and each pass's states in source order. A state either carries its value as a
// raw DWORD or names a parameter by its index in the parameter list, with -1 for none. The tests
// share one helper, which returns the parser's result and hands over the error text only when
// asked. Bad input has to fail with a message that mentions a line and must leave no techniques
// behind.
HRESULT parse(const std::string& text, EffectDesc& out, std::string* errors = nullptr)
{
    std::string e;
    HRESULT hr = ParseEffect(text.data(), text.size(), out, e);
    if (errors)
        *errors = e;
    return hr;
}

TEST(EffectParser, WaterEffect)
{
    EffectDesc d;
    ASSERT_EQ(S_OK, parse(d3dx8test::kWaterEffect, d));
    ASSERT_EQ(2u, d.params.size());
    EXPECT_EQ("mENV", d.params[0].name);
    EXPECT_EQ(EffectParamType::Matrix, d.params[0].type);
    EXPECT_EQ(EffectParamType::Texture, d.params[1].type);
    ASSERT_EQ(1u, d.techniques.size());
    EXPECT_EQ("T0", d.techniques[0].name);
    ASSERT_EQ(1u, d.techniques[0].passes.size());
    const auto& s = d.techniques[0].passes[0].states;
    struct Expect {
        StateKind kind;
        DWORD state, stage;
        // Index into d.params: the texture state refers to 1 and the transform to 0, the matrix
        // mENV. The other entries hold literals and have -1.
        int param;
        DWORD value;
    } expected[] = {
        {StateKind::VertexShader, 0, 0, -1, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE},
        {StateKind::RenderState, D3DRS_LIGHTING, 0, -1, 1},
        {StateKind::RenderState, D3DRS_SPECULARENABLE, 0, -1, 1},
        {StateKind::StageState, D3DTSS_COLOROP, 0, -1, D3DTOP_BLENDDIFFUSEALPHA},
        {StateKind::StageState, D3DTSS_COLORARG1, 0, -1, D3DTA_TEXTURE},
        {StateKind::StageState, D3DTSS_COLORARG2, 0, -1, D3DTA_DIFFUSE},
        {StateKind::StageState, D3DTSS_ALPHAOP, 0, -1, D3DTOP_SELECTARG2},
        {StateKind::StageState, D3DTSS_ALPHAARG2, 0, -1, D3DTA_DIFFUSE},
        {StateKind::StageState, D3DTSS_MINFILTER, 0, -1, D3DTEXF_LINEAR},
        {StateKind::StageState, D3DTSS_MAGFILTER, 0, -1, D3DTEXF_LINEAR},
        {StateKind::StageState, D3DTSS_MIPFILTER, 0, -1, D3DTEXF_POINT},
        {StateKind::Texture, 0, 0, 1, 0},
        {StateKind::Transform, D3DTS_TEXTURE0, 0, 0, 0},
        {StateKind::StageState, D3DTSS_TEXTURETRANSFORMFLAGS, 0, -1, D3DTTFF_COUNT3},
        {StateKind::StageState, D3DTSS_TEXCOORDINDEX, 0, -1, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR},
        {StateKind::StageState, D3DTSS_COLOROP, 1, -1, D3DTOP_DISABLE},
        {StateKind::StageState, D3DTSS_ALPHAOP, 1, -1, D3DTOP_DISABLE},
    };
    // Stops the test on a length mismatch, since the loop runs over s and would read past the end
    // of the expected table if s were longer.
    ASSERT_EQ(std::size(expected), s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        EXPECT_EQ(expected[i].kind, s[i].kind) << i;
        EXPECT_EQ(expected[i].state, s[i].state) << i;
        EXPECT_EQ(expected[i].stage, s[i].stage) << i;
        EXPECT_EQ(expected[i].param, s[i].param) << i;
        EXPECT_EQ(expected[i].value, s[i].value) << i;
    }
}

TEST(EffectParser, ValuesAndParameters)
{
    // Covers forms that are easy to break: hexadecimal and negative numbers, unnamed techniques
    // and passes, flags joined with a bar, stage indices in brackets, parameters in angle brackets
    // and a state name in lower case.
    const char* text = R"(
        dword dRef = 0x80;
        float fStart = 2.5;
        vector vColour = { 1, 0.5, -0.25, 1 };
        matrix mId;
        technique { pass { } }
        technique Second {
            pass A {
                AlphaRef = <dRef>;
                FogStart = <fStart>;
                FogEnd = 100.0;
                ColorArg1[3] = Texture | Complement;
                TexCoordIndex[1] = CameraSpaceNormal | 1;
                CullMode = None;
                ZEnable = UseW;
                Wrap0 = U | V;
                ZBias = -2;
                WorldTransform[1] = <mId>;
                VertexShader = <dRef>;
            }
            pass B { lighting = false; }
        }
    )";
    EffectDesc d;
    std::string errors;
    ASSERT_EQ(S_OK, parse(text, d, &errors)) << errors;
    EXPECT_EQ(0x80u, d.params[0].dword);
    EXPECT_FLOAT_EQ(2.5f, d.params[1].values[0]);
    EXPECT_FLOAT_EQ(-0.25f, d.params[2].values[2]);
    EXPECT_FLOAT_EQ(1.0f, d.params[3].values[15]); // an uninitialised matrix is the identity
    EXPECT_FLOAT_EQ(0.0f, d.params[3].values[1]);
    ASSERT_EQ(2u, d.techniques.size());
    // An empty pass is valid and is kept, with no states.
    EXPECT_TRUE(d.techniques[0].passes[0].states.empty());
    const auto& s = d.techniques[1].passes[0].states;
    ASSERT_EQ(11u, s.size());
    EXPECT_EQ(0, s[0].param);
    // Marks a state whose DWORD carries the bits of a float, as fog distances do in Direct3D 8.
    EXPECT_TRUE(s[1].floatState);
    float f;
    // The literal 100.0 is stored as a float's bit pattern, so it is copied back into a float
    // before comparing; the DWORD itself is not 100.
    std::memcpy(&f, &s[2].value, 4);
    EXPECT_FLOAT_EQ(100.0f, f);
    EXPECT_EQ(DWORD(D3DTA_TEXTURE | D3DTA_COMPLEMENT), s[3].value);
    EXPECT_EQ(3u, s[3].stage);
    // The generation mode and the coordinate set index share one DWORD, so both parts must
    // survive.
    EXPECT_EQ(DWORD(D3DTSS_TCI_CAMERASPACENORMAL | 1), s[4].value);
    EXPECT_EQ(DWORD(D3DCULL_NONE), s[5].value);
    EXPECT_EQ(DWORD(D3DZB_USEW), s[6].value);
    EXPECT_EQ(DWORD(D3DWRAP_U | D3DWRAP_V), s[7].value);
    // A negative literal is kept in two's complement, here 0xFFFFFFFE.
    EXPECT_EQ(DWORD(-2), s[8].value);
    // World matrices start at transform state 256, so WorldTransform[1] is 257.
    EXPECT_EQ(257u, s[9].state);
    EXPECT_EQ(StateKind::VertexShader, s[10].kind);
    EXPECT_EQ(0u, d.techniques[1].passes[1].states[0].value);
}

TEST(EffectParser, CompileErrors)
{
    // Opens a technique and a pass. Most cases add one faulty piece and the two closing braces, so
    // the fault named is the one the parser meets.
    const std::string pass = "technique T { pass P { ";
    // Several cases are near misses: Lightning for Lighting, Linear being a filter value and not a
    // cull mode, and stage 8 where stages run from 0 to 7.
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"no technique", "matrix m;"},
        {"unknown state", pass + "Lightning = True; } }"},
        {"unknown value", pass + "ColorOp[0] = Blend; } }"},
        {"value of another state", pass + "CullMode = Linear; } }"},
        {"missing semicolon", pass + "Lighting = True } }"},
        {"missing parameter", pass + "Texture[0] = <tNone>; } }"},
        {"wrong parameter type", "texture t; " + pass + "TextureTransform[0] = <t>; } }"},
        {"texture needs a parameter", pass + "Texture[0] = 3; } }"},
        {"stage out of range", pass + "ColorOp[8] = Disable; } }"},
        {"index on a render state", pass + "Lighting[0] = True; } }"},
        {"unknown type", "string s; " + pass + "} }"},
        {"duplicate parameter", "float a; float a; " + pass + "} }"},
        {"unclosed pass", pass + "Lighting = True;"},
        {"unclosed comment", pass + "/* } }"},
        {"stray character", pass + "Lighting = $; } }"},
        {"fraction for a dword state", pass + "AlphaRef = 1.5; } }"},
    };
    for (const Case& c : cases) {
        EffectDesc d;
        std::string errors;
        // All kinds of mistake share this one result code, so only the message tells them apart.
        EXPECT_EQ(D3DXERR_INVALIDDATA, parse(c.text, d, &errors)) << c.name;
        EXPECT_NE(std::string::npos, errors.find("line ")) << c.name;
        // Holds even when the mistake comes after a technique and pass were opened, so a caller
        // does not see a half-built effect.
        EXPECT_TRUE(d.techniques.empty()) << c.name;
    }
}

} // namespace
