// vs.1.1 programs: the translator over the public token vectors, rejection
// of what vs.1.1 does not have, and programs drawn on the device whose
// colour output is checked against the same arithmetic done here.
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/d3d8/vs11.h"
#include "tests/platform/d3d8/d3d8_fixture.h"
#include "tests/support/test_data.h"

namespace d3d8test {
namespace {

// Token builders, so that programs below read like their assembly.
DWORD op(DWORD opcode) { return opcode; }
// Bit 31 marks a parameter token, the register type starts at bit 28, the write mask at bit 16 (x
// is 1, w is 8) and the number sits at the bottom. dst(0, 2, 1) is r2.x, or 0x80010002.
DWORD dst(DWORD type, DWORD num, DWORD mask = 0xF) { return 0x80000000u | (type << 28) | (mask << 16) | num; }
// The swizzle holds two bits per component, x lowest, so the default 0xE4 reads x, y, z, w in
// place. Register types used below are 0 temp, 1 input, 2 constant, 3 address, 4 position output
// and 5 colour output.
DWORD src(DWORD type, DWORD num, DWORD swizzle = 0xE4, bool negate = false, bool relative = false)
{
    return 0x80000000u | (type << 28) | (swizzle << 16) | (negate ? D3DSPSM_NEG : 0) |
           (relative ? D3DVS_ADDRMODE_RELATIVE : 0) | num;
}
// Copies the bit pattern, since a cast would convert the number: bits(1.f) is 0x3F800000, not 1.
DWORD bits(float f)
{
    DWORD d;
    memcpy(&d, &f, 4);
    return d;
}
// One component repeated in all four two-bit fields; 0x55 is 01 01 01 01, so y everywhere.
constexpr DWORD XXXX = 0x00, YYYY = 0x55, WWWW = 0xFF;

// Takes the single line after each "tokens:" line as one program of hexadecimal words and ignores
// other lines. A file that cannot be opened gives an empty list, while a word that is not
// hexadecimal makes stoul throw.
std::vector<std::vector<DWORD>> readVectors()
{
    std::ifstream in(twtest::TestDataFolder() + "/vs11/vectors.txt");
    std::vector<std::vector<DWORD>> programs;
    std::string line;
    bool tokensNext = false;
    while (std::getline(in, line)) {
        if (line == "tokens:") {
            tokensNext = true;
            continue;
        }
        if (tokensNext) {
            std::istringstream s(line);
            std::vector<DWORD> t;
            std::string word;
            while (s >> word)
                t.push_back((DWORD)std::stoul(word, nullptr, 16));
            programs.push_back(t);
            tokensNext = false;
        }
    }
    return programs;
}

TEST(Vs11Translator, TranslatesEveryPublicVector)
{
    auto programs = readVectors();
    TW_REQUIRE_TESTDATA(!programs.empty(), "vs11/vectors.txt");
    // Pins the number of programs, so that vectors lost while reading the file do not go unnoticed
    // by the loop.
    EXPECT_EQ(programs.size(), 29u);
    for (size_t i = 0; i < programs.size(); ++i) {
        d3d8::TranslatedVs out;
        EXPECT_EQ(d3d8::TranslateVs11(programs[i].data(), programs[i].size(), &out), D3D_OK) << "vector " << i;
    }
}

TEST(Vs11Translator, RejectsWhatVs11DoesNotHave)
{
    const DWORD end = D3DVS_END();
    const DWORD mov = D3DSIO_MOV;
    struct Case {
        const char* name;
        std::vector<DWORD> tokens;
    };
    // Register cases use the first number past the end: vs.1.1 has r0 to r11 and c0 to c95. The
    // last two programs lack the end token, so the translator has to stop at the token count it is
    // given; the MAD there has one of its three sources.
    const Case cases[] = {
        {"pixel shader version", {D3DPS_VERSION(1, 1), end}},
        {"vs 2.0", {D3DVS_VERSION(2, 0), end}},
        {"unknown opcode", {D3DVS_VERSION(1, 1), 0x60, dst(0, 0), src(0, 1), end}},
        {"co-issue", {D3DVS_VERSION(1, 1), D3DSIO_ADD | D3DSI_COISSUE, dst(0, 0), src(0, 0), src(0, 1), end}},
        {"predicated", {D3DVS_VERSION(1, 1), D3DSIO_ADD | 0x10000000u, dst(0, 0), src(0, 0), src(1, 0), end}},
        {"_x2 source", {D3DVS_VERSION(1, 1), mov, dst(0, 2), src(0, 1) | D3DSPSM_X2, end}},
        {"saturate", {D3DVS_VERSION(1, 1), mov, dst(0, 2) | D3DSPDM_SATURATE, src(0, 1), end}},
        {"temp r12", {D3DVS_VERSION(1, 1), mov, dst(0, 12), src(0, 1), end}},
        {"constant c96", {D3DVS_VERSION(1, 1), mov, dst(0, 0), src(2, 96), end}},
        {"relative temp", {D3DVS_VERSION(1, 1), mov, dst(0, 0), src(0, 1, 0xE4, false, true), end}},
        {"a0.y", {D3DVS_VERSION(1, 1), mov, dst(3, 0, 2), src(0, 1), end}},
        {"write to input", {D3DVS_VERSION(1, 1), mov, dst(1, 0), src(0, 1), end}},
        {"no end", {D3DVS_VERSION(1, 1), mov, dst(0, 0), src(0, 1)}},
        {"cut operand", {D3DVS_VERSION(1, 1), D3DSIO_MAD, dst(0, 0), src(0, 1)}},
    };
    for (const Case& c : cases) {
        d3d8::TranslatedVs out;
        EXPECT_EQ(d3d8::TranslateVs11(c.tokens.data(), c.tokens.size(), &out), D3DERR_INVALIDCALL) << c.name;
    }
}

TEST(Vs11Declaration, ParsesStreamsRegistersSkipsAndConstants)
{
    // Offsets count up within a stream: the first FLOAT3 takes bytes 0 to 11 and the skip of one
    // DWORD takes 12 to 15, so register 3 starts at 16. Selecting stream 1 starts again at 0. The
    // constant token is followed by its four floats as raw bits.
    const DWORD decl[] = {D3DVSD_STREAM(0),
                          D3DVSD_REG(0, D3DVSDT_FLOAT3),
                          D3DVSD_SKIP(1),
                          D3DVSD_REG(3, D3DVSDT_FLOAT3),
                          D3DVSD_STREAM(1),
                          D3DVSD_REG(7, D3DVSDT_D3DCOLOR),
                          D3DVSD_CONST(5, 1),
                          bits(1),
                          bits(2),
                          bits(3),
                          bits(4),
                          D3DVSD_END()};
    d3d8::VertexDeclaration d;
    // The length is in DWORD tokens, not bytes.
    ASSERT_EQ(d3d8::ParseDeclaration(decl, sizeof decl / 4, &d), D3D_OK);
    ASSERT_EQ(d.elements.size(), 3u);
    EXPECT_EQ(d.elements[1].offset, 16u);
    EXPECT_EQ(d.elements[2].stream, 1u);
    EXPECT_EQ(d.elements[2].offset, 0u);
    ASSERT_EQ(d.constants.size(), 1u);
    EXPECT_EQ(d.constants[0].reg, 5u);
    EXPECT_EQ(d.constants[0].value[3], 4.f);

    // A register may be fed only once, even when the second entry has another type.
    const DWORD twice[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(0, D3DVSDT_FLOAT2),
                           D3DVSD_END()};
    EXPECT_EQ(d3d8::ParseDeclaration(twice, 4, &d), D3DERR_INVALIDCALL);
    const DWORD tess[] = {D3DVSD_STREAM_TESS(), D3DVSD_END()};
    EXPECT_EQ(d3d8::ParseDeclaration(tess, 2, &d), D3DERR_INVALIDCALL);
}

// The layout has to agree with the declaration in run(): position at byte 0 for v0, normal at 12
// for v3 and texture coordinates at 24 for v7, with a stride of 32 bytes.
struct ShaderVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// Turns a shader's colour output into a pixel that can be compared. Constants are set with
// setConstant() before run() and stay on the device between runs, so a test can set them once and
// draw many programs.
class VertexShaderPixels : public DeviceFixture {
protected:
    // Draws a full-screen quad through `body` (which must write oD0) and returns the centre pixel.
    Rgb run(const std::vector<DWORD>& body, float nx = 0, float ny = 0, float nz = 1)
    {
        // Every program starts by copying v0 to the output position. The corners are already in
        // clip space, so no matrix is needed and the body is free to use the constants.
        std::vector<DWORD> code = {D3DVS_VERSION(1, 1), op(D3DSIO_MOV), dst(D3DSPR_RASTOUT, 0), src(1, 0)};
        code.insert(code.end(), body.begin(), body.end());
        code.push_back(D3DVS_END());
        const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(3, D3DVSDT_FLOAT3),
                              D3DVSD_REG(7, D3DVSDT_FLOAT2), D3DVSD_END()};
        DWORD handle = 0;
        EXPECT_EQ(device->CreateVertexShader(decl, code.data(), &handle, 0), D3D_OK);
        IDirect3DVertexBuffer8* vb = nullptr;
        EXPECT_EQ(device->CreateVertexBuffer(4 * sizeof(ShaderVertex), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb),
                  D3D_OK);
        ShaderVertex* v = nullptr;
        EXPECT_EQ(vb->Lock(0, 0, reinterpret_cast<BYTE**>(&v), 0), D3D_OK);
        const float xy[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        // All four vertices carry the same normal, so the colour does not vary over the quad and
        // the centre pixel shows what the program computed per vertex.
        for (int i = 0; i < 4; ++i)
            v[i] = ShaderVertex{xy[i][0], xy[i][1], 0.5f, nx, ny, nz, 0, 0};
        vb->Unlock();
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Stage 0 passes the diffuse colour, which is oD0, straight through, so no texture affects
        // the result.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        EXPECT_EQ(device->SetVertexShader(handle), D3D_OK);
        EXPECT_EQ(device->SetStreamSource(0, vb, sizeof(ShaderVertex)), D3D_OK);
        begin();
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
        end();
        Rgb p = center();
        device->SetStreamSource(0, nullptr, 0);
        // Makes a fixed-function vertex format current, so the handle is no longer in use when it
        // is deleted.
        device->SetVertexShader(D3DFVF_XYZ);
        EXPECT_EQ(device->DeleteVertexShader(handle), D3D_OK);
        vb->Release();
        return p;
    }
    // Returns void because ASSERT_EQ needs that. A failure leaves only this helper, and the
    // calling test goes on.
    void setConstant(DWORD reg, float x, float y, float z, float w)
    {
        const float c[4] = {x, y, z, w};
        ASSERT_EQ(device->SetVertexShaderConstant(reg, c, 1), D3D_OK);
    }
};

// Clamps to 0..1 as the colour output does, then rounds: 0.5 gives 127.5 and so 128, and 1.2 gives
// 255.
int to8(float f) { return (int)std::lround(std::fmin(1.f, std::fmax(0.f, f)) * 255); }

// The mesh program: brightness = max(N_world . -light, c10.w) * c10.x + c10.y.
TEST_F(VertexShaderPixels, MeshLightingMatchesTheCpu)
{
    // M3x3 takes its rows from c0, c1 and c2 and leaves the world normal in r1. From there the
    // work is scalar in r2.x: the dot product with negated c9, the floor from c10.w, then scale
    // and offset. The last move spreads r2.x over all of oD0.
    const std::vector<DWORD> body = {
        op(D3DSIO_M3x3),
        dst(0, 1),
        src(1, 3),
        src(2, 0),
        op(D3DSIO_DP3),
        dst(0, 2, 1),
        src(0, 1),
        src(2, 9, 0xE4, true),
        op(D3DSIO_MAX),
        dst(0, 2, 1),
        src(0, 2, XXXX),
        src(2, 10, WWWW),
        op(D3DSIO_MAD),
        dst(0, 2, 1),
        src(0, 2, XXXX),
        src(2, 10, XXXX),
        src(2, 10, YYYY),
        op(D3DSIO_MOV),
        dst(D3DSPR_ATTROUT, 0),
        src(0, 2, XXXX),
    };
    // World: a rotation of 90 degrees about y, transposed into c0..c2 as the program expects.
    setConstant(0, 0, 0, -1, 0);
    // With these rows the normal (x, y, z) becomes (-z, y, x), which is what w holds in the loop
    // below.
    setConstant(1, 0, 1, 0, 0);
    setConstant(2, 1, 0, 0, 0);
    const float light[3] = {0.140028f, -0.700140f, -0.700140f};
    setConstant(9, light[0], light[1], light[2], 0);
    setConstant(10, 0.39999998f, 0.6f, 0, 0);
    // The first normal turns into (-1, 0, 0), giving 0.140028 * 0.4 + 0.6 = 0.656, or 167. The
    // third faces away from the light, so the maximum yields 0 and the result is the bare offset
    // 0.6, or 153.
    const float normals[][3] = {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}, {-0.6f, 0.8f, 0}};
    for (const auto& n : normals) {
        // Row-vector world rotation of the normal: n x W, with W's columns in c0..c2.
        float w[3] = {-n[2], n[1], n[0]};
        float b = std::fmax(-(w[0] * light[0] + w[1] * light[1] + w[2] * light[2]), 0.f) * 0.39999998f + 0.6f;
        EXPECT_TRUE(Near(run(body, n[0], n[1], n[2]), {to8(b), to8(b), to8(b)}, 2))
            << "normal " << n[0] << " " << n[1] << " " << n[2];
    }
}

TEST_F(VertexShaderPixels, InstructionsMatchTheirDefinitions)
{
    // These constants serve all the cases below. c0.x = 2 doubles as the a0.x index, so c[a0.x +
    // 1] reads c3. c2 is not set here, and the zero blue expected from m4x4 depends on it reading
    // as zero.
    setConstant(0, 2.0f, 4.0f, 0.25f, 0.5f);
    setConstant(1, 0.1f, 0.2f, 0.3f, 0.4f);
    // c3.x also scales the m4x4 result, because c0 . c1 = 0.2 + 0.8 + 0.075 + 0.2 = 1.275 would
    // otherwise be clamped to 1.
    setConstant(3, 0.7f, 0.6f, 0.5f, 0.4f);
    struct Case {
        const char* name;
        std::vector<DWORD> body;
        Rgb expected;
    };
    // Some expected values need working out. In dp4, c1 . c3 = 0.07 + 0.12 + 0.15 + 0.16 = 0.5,
    // which then passes both the minimum and the maximum unchanged. expp of 0.5 gives 1, 0.5 and
    // the root of 2, each then halved by the fraction of c0.w. lit gives (1, 0.7, 0.6^0.4, 1), and
    // swizzle 0xC9 moves y, z, x into red, green, blue.
    const Case cases[] = {
        {"rcp of .y",
         {op(D3DSIO_RCP), dst(0, 0), src(2, 0, YYYY), op(D3DSIO_MOV), dst(5, 0), src(0, 0)},
         {to8(0.25f), to8(0.25f), to8(0.25f)}},
        {"rsq of .x",
         {op(D3DSIO_RSQ), dst(0, 0), src(2, 0, XXXX), op(D3DSIO_MUL), dst(5, 0), src(0, 0), src(2, 0, WWWW)},
         {to8(0.5f / std::sqrt(2.f)), to8(0.5f / std::sqrt(2.f)), to8(0.5f / std::sqrt(2.f))}},
        {"negated sub",
         {op(D3DSIO_SUB), dst(5, 0), src(2, 3), src(2, 1, 0xE4, true)},
         {to8(0.8f), to8(0.8f), to8(0.8f)}},
        {"swizzle wzyx", {op(D3DSIO_MOV), dst(5, 0), src(2, 1, 0x1B)}, {to8(0.4f), to8(0.3f), to8(0.2f)}},
        {"write mask",
         {op(D3DSIO_MOV), dst(0, 0), src(2, 3), op(D3DSIO_MOV), dst(0, 0, 0x2), src(2, 1), op(D3DSIO_MOV), dst(5, 0),
          src(0, 0)},
         {to8(0.7f), to8(0.2f), to8(0.5f)}},
        {"a0.x relative",
         {op(D3DSIO_MOV), dst(3, 0, 1), src(2, 0, XXXX), op(D3DSIO_MOV), dst(5, 0), src(2, 1, 0xE4, false, true)},
         {to8(0.7f), to8(0.6f), to8(0.5f)}},
        {"a0.x floors",
         {op(D3DSIO_MOV), dst(3, 0, 1), src(2, 1, XXXX), op(D3DSIO_MOV), dst(5, 0), src(2, 1, 0xE4, false, true)},
         {to8(0.1f), to8(0.2f), to8(0.3f)}},
        {"def",
         {op(D3DSIO_DEF), dst(2, 20), bits(0.25f), bits(0.5f), bits(0.75f), bits(1.f), op(D3DSIO_MOV), dst(5, 0),
          src(2, 20)},
         {64, 128, 191}},
        {"slt sge",
         {op(D3DSIO_SLT), dst(0, 0, 0x1), src(2, 1, XXXX), src(2, 3, XXXX), op(D3DSIO_SGE), dst(0, 0, 0x6), src(2, 1),
          src(2, 3), op(D3DSIO_MOV), dst(5, 0), src(0, 0)},
         {255, 0, 0}},
        {"dp4 min max",
         {op(D3DSIO_DP4), dst(0, 0), src(2, 1), src(2, 3), op(D3DSIO_MIN), dst(0, 1), src(0, 0), src(2, 0, WWWW),
          op(D3DSIO_MAX), dst(5, 0), src(0, 1), src(2, 1, YYYY)},
         {to8(0.5f), to8(0.5f), to8(0.5f)}},
        {"expp and frc",
         {op(D3DSIO_EXPP), dst(0, 0), src(2, 0, WWWW), op(D3DSIO_FRC), dst(0, 1), src(2, 0), op(D3DSIO_MUL), dst(5, 0),
          src(0, 0), src(0, 1, WWWW)},
         {to8(0.5f), to8(0.25f), to8(std::sqrt(2.f) * 0.5f)}},
        {"lit",
         {op(D3DSIO_LIT), dst(0, 0), src(2, 3, 0xE4), op(D3DSIO_MOV), dst(5, 0), src(0, 0, 0xC9)},
         {to8(0.7f), to8(std::pow(0.6f, 0.4f)), 255}},
        {"m4x4",
         {op(D3DSIO_M4x4), dst(0, 0), src(2, 1), src(2, 0), op(D3DSIO_MUL), dst(5, 0), src(0, 0), src(2, 3, XXXX)},
         {to8(0.7f * 1.275f), to8(0.7f * 0.3f), 0}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(run(c.body), c.expected, 2)) << c.name;
}

TEST_F(VertexShaderPixels, CreateVertexShaderRefusesBadPrograms)
{
    const DWORD decl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()};
    const DWORD bad[] = {D3DVS_VERSION(1, 1), D3DSIO_MOV, dst(0, 0), src(0, 1) | D3DSPSM_BIAS, D3DVS_END()};
    const DWORD good[] = {D3DVS_VERSION(1, 1), D3DSIO_MOV, dst(4, 0), src(1, 0), D3DVS_END()};
    // Vertex data types run from 0 to 7, so 9 names none.
    const DWORD badDecl[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, 9), D3DVSD_END()};
    DWORD h = 0;
    EXPECT_EQ(device->CreateVertexShader(decl, bad, &h, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateVertexShader(badDecl, good, &h, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateVertexShader(nullptr, good, &h, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->CreateVertexShader(decl, good, nullptr, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(device->CreateVertexShader(decl, good, &h, 0), D3D_OK);
    EXPECT_EQ(device->SetVertexShader(h), D3D_OK);
    EXPECT_EQ(device->DeleteVertexShader(h), D3D_OK);
    // The shader was current when it was deleted; its handle must now be refused both for use and
    // for a second delete.
    EXPECT_EQ(device->SetVertexShader(h), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->DeleteVertexShader(h), D3DERR_INVALIDCALL);
    // Two registers from c95 would run past the last one. The array holds three DWORDs where two
    // registers need eight, so the range has to be refused before the data is read.
    EXPECT_EQ(device->SetVertexShaderConstant(95, decl, 2), D3DERR_INVALIDCALL);
}

} // namespace
} // namespace d3d8test
