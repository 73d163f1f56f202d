// The vs.1.1 assembler against the public token vectors and failure cases,
// the mesh shader of the scene, and errors of its own.
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/d3dx8/d3dx8core.h"
#include "platform/d3dx8/vs_assembler.h"
#include "tests/platform/d3dx8/test_data.h"

using namespace d3dx8;

namespace {

std::vector<DWORD> assemble(const std::string& text, HRESULT expected = S_OK)
{
    AssembledShader out;
    std::string errors;
    EXPECT_EQ(expected, AssembleVertexShader(text.data(), text.size(), out, errors)) << text << "\n" << errors;
    if (expected != S_OK) {
        EXPECT_FALSE(errors.empty()) << text;
    }
    return out.tokens;
}

TEST(VsAssembler, PublicVectors)
{
    std::string dir = d3dx8test::TestDataDir();
    TW_REQUIRE_TESTDATA(!dir.empty(), "the test data folder");
    std::vector<d3dx8test::ShaderCase> cases = d3dx8test::ReadShaderCases(dir + "/vs11/vectors.txt");
    ASSERT_EQ(29u, cases.size());
    for (const d3dx8test::ShaderCase& c : cases)
        EXPECT_EQ(std::vector<DWORD>(c.tokens.begin(), c.tokens.end()), assemble(c.source)) << c.source;
}

TEST(VsAssembler, PublicFailures)
{
    std::string dir = d3dx8test::TestDataDir();
    TW_REQUIRE_TESTDATA(!dir.empty(), "the test data folder");
    std::vector<d3dx8test::ShaderCase> cases = d3dx8test::ReadShaderCases(dir + "/vs11/failures.txt");
    ASSERT_EQ(7u, cases.size());
    for (const d3dx8test::ShaderCase& c : cases)
        assemble(c.source, D3DXERR_INVALIDDATA);
}

TEST(VsAssembler, MeshShaderOfTheScene)
{
    const std::string text =
        "vs.1.1\nm4x4 oPos, v0, c4\nm3x3 r1, v3, c0\ndp3 r2.x, r1, -c9\n"
        "max r2.x, r2.x, c10.w\nmad r2.x, r2.x, c10.x, c10.y\nmov oD0, r2.x\nmov oT0.xy, v7\n";
    std::vector<DWORD> expected = {
        0xFFFE0101, 20,         0xC00F0000, 0x90E40000, 0xA0E40004, // m4x4 oPos, v0, c4
        23,         0x800F0001, 0x90E40003, 0xA0E40000, // m3x3 r1, v3, c0
        8,          0x80010002, 0x80E40001, 0xA1E40009, // dp3 r2.x, r1, -c9
        11,         0x80010002, 0x80000002, 0xA0FF000A, // max r2.x, r2.x, c10.w
        4,          0x80010002, 0x80000002, 0xA000000A, 0xA055000A, // mad r2.x, r2.x, c10.x, c10.y
        1,          0xD00F0000, 0x80000002, // mov oD0, r2.x
        1,          0xE0030000, 0x90E40007, // mov oT0.xy, v7
        0x0000FFFF};
    EXPECT_EQ(expected, assemble(text));
}

TEST(VsAssembler, MoreEncodings)
{
    struct Case {
        const char* line;
        std::vector<DWORD> body;
    } cases[] = {
        {"mov a0.x, r1.y", {1, 0xB0010000, 0x80550001}},
        {"sge r3.yz, -v2.zwxy, c95[a0.x]", {13, 0x80060003, 0x914E0002, 0xA0E4205F}},
        {"lit r0, r1", {16, 0x800F0000, 0x80E40001}},
        {"expp r0.xy, v0.w", {78, 0x80030000, 0x90FF0000}},
        {"logp r0, v0.z", {79, 0x800F0000, 0x90AA0000}},
        {"frc r0.xy, v0", {19, 0x80030000, 0x90E40000}},
        {"dst r0, r1, r2", {17, 0x800F0000, 0x80E40001, 0x80E40002}},
        {"m3x2 r0.xy, v0, c1", {24, 0x80030000, 0x90E40000, 0xA0E40001}},
        {"MOV R0, C0 /* block */ // line", {1, 0x800F0000, 0xA0E40000}},
    };
    for (const Case& c : cases) {
        std::vector<DWORD> expected{0xFFFE0101};
        expected.insert(expected.end(), c.body.begin(), c.body.end());
        expected.push_back(0x0000FFFF);
        EXPECT_EQ(expected, assemble(std::string("vs.1.1\n") + c.line + "\n")) << c.line;
    }
}

TEST(VsAssembler, DefAlsoGivesDeclarationConstants)
{
    AssembledShader out;
    std::string errors;
    std::string text = "vs.1.1\ndef c3, 1.0, -2, 0.5f, 0\nmov oPos, c3\n";
    ASSERT_EQ(S_OK, AssembleVertexShader(text.data(), text.size(), out, errors));
    // D3DVSD_CONST(3, 1) followed by the four values.
    EXPECT_EQ((std::vector<DWORD>{0x82000003, 0x3F800000, 0xC0000000, 0x3F000000, 0}), out.constants);
}

TEST(VsAssembler, BuffersOfTheEntryPoint)
{
    std::string text = "vs.1.1\nmov oPos, c0\n";
    LPD3DXBUFFER code = nullptr, errors = nullptr;
    ASSERT_EQ(S_OK, D3DXAssembleShader(text.data(), UINT(text.size()), 0, nullptr, &code, nullptr));
    ASSERT_NE(nullptr, code);
    const DWORD* t = static_cast<const DWORD*>(code->GetBufferPointer());
    EXPECT_EQ((std::vector<DWORD>{0xFFFE0101, 1, 0xC00F0000, 0xA0E40000, 0x0000FFFF}),
              std::vector<DWORD>(t, t + code->GetBufferSize() / 4));
    EXPECT_EQ(0u, code->Release());

    text = "vs.1.1\nmov oPos, c0\nmul r0, r1\n";
    code = reinterpret_cast<LPD3DXBUFFER>(1);
    EXPECT_EQ(D3DXERR_INVALIDDATA, D3DXAssembleShader(text.data(), UINT(text.size()), 0, nullptr, &code, &errors));
    EXPECT_EQ(nullptr, code);
    ASSERT_NE(nullptr, errors);
    EXPECT_EQ(0, std::strncmp("line 3:", static_cast<const char*>(errors->GetBufferPointer()), 7));
    errors->Release();
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXAssembleShader(nullptr, 0, 0, nullptr, &code, nullptr));
}

TEST(VsAssembler, Errors)
{
    const char* bad[] = {
        "", // no version
        "ps.1.1\nmov r0, c0\n", // not a vertex shader
        "vs.1.1\nmov r12, c0\n", // r11 is the last temporary
        "vs.1.1\nmov v0, c0\n", // inputs are read-only
        "vs.1.1\nmov r0, oPos\n", // outputs are write-only
        "vs.1.1\nadd r0, r1\n", // too few operands
        "vs.1.1\nmov r0.yx, r1\n", // mask out of order
        "vs.1.1\nmov r0, r1.xq\n", // bad swizzle
        "vs.1.1\nmov r0, c[a0.x + a0.x]\n", // two address registers
        "vs.1.1\nmov r0, c[300]\n", // constant out of range
        "vs.1.1\nmov r0, r1[a0.x]\n", // only constants take an index
        "vs.1.1\nadd a0.x, r0, r1\n", // a0 is written by mov only
        "vs.1.1\nfoo r0, r1\n", // unknown instruction
        "vs.1.1\n#include \"x\"\n", // unsupported directive
        "#define A B\n#define B A\nvs.1.1\nmov r0, A\n", // endless macro
        "vs.1.1\ndef c0, 1, 2, 3\n", // def needs four values
        "vs.1.1\nmov r0, c0 /* unterminated", // open comment
    };
    for (const char* text : bad)
        assemble(text, D3DXERR_INVALIDDATA);
}

} // namespace
