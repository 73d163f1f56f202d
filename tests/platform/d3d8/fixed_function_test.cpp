// Pixel tests of the fixed-function emulation: lighting against Direct3D 8's
// formula, specular, stage operations, reflection-vector cube lookups with a
// texture transform, pass-through coordinates, depth test and culling.
#include <cmath>
#include <cstring>

#include "tests/platform/d3d8/d3d8_fixture.h"

namespace d3d8test {
namespace {

// The members follow the order that the format prescribes: position, normal, diffuse.
// DrawPrimitiveUP gets the struct's size as its stride, so an added or moved member would break
// each draw that uses it.
struct LitVertex { // FVF 0x52
    float x, y, z, nx, ny, nz;
    D3DCOLOR diffuse;
};

struct TexVertex { // FVF 0x102
    float x, y, z, u, v;
};

// Carries no colour, so a test that draws with it must take its pixels from the texture.
struct TexNormalVertex { // FVF 0x112
    float x, y, z, nx, ny, nz, u, v;
};

// The format is D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1; the colour has to sit between position
// and coordinates.
struct ColorTexVertex { // position + diffuse + one 2D coordinate
    float x, y, z;
    D3DCOLOR diffuse;
    float u, v;
};

const D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

// A full-viewport strip at depth z (identity transforms: positions are clip space).
template <class V, class F> void fullQuad(V out[4], float z, F fill)
{
    // Strip order: top left, top right, bottom left, bottom right. Bit 0 of the index therefore
    // means right and bit 1 means bottom, which is why callers use i & 1 as u and i >> 1 as v. The
    // two triangles meet on the diagonal from top right to bottom left.
    const float xy[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    for (int i = 0; i < 4; ++i) {
        // Members that `fill` leaves alone are zero. It runs after the position is set, so it can
        // compute from it, as the specular test does.
        out[i] = V{};
        out[i].x = xy[i][0];
        out[i].y = xy[i][1];
        out[i].z = z;
        fill(out[i], i);
    }
}

// The direction is the way the light travels, not the way towards it. Ambient stays zero, so the
// light adds nothing to surfaces that face away.
D3DLIGHT8 directional(float dx, float dy, float dz, float diffuse, float specular)
{
    D3DLIGHT8 l{};
    l.Type = D3DLIGHT_DIRECTIONAL;
    l.Diffuse = {diffuse, diffuse, diffuse, 0};
    l.Specular = {specular, specular, specular, 0};
    l.Direction = {dx, dy, dz};
    return l;
}

// Sets up stage 0 so that a pixel shows the vertex colour after lighting, with no texture
// involved. Tests that need a texture change the stage themselves.
class FixedFunction : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // A skip or failed ASSERT in the base SetUp returns only from that function. Without this
        // check the lines below would use a null device.
        if (IsSkipped() || HasFatalFailure())
            return;
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    }
    // Draws the whole viewport with one normal and one colour, so a directional light's diffuse
    // term is the same at each vertex and reading the centre pixel is enough.
    void drawLit(float nx, float ny, float nz, D3DCOLOR color)
    {
        LitVertex q[4];
        fullQuad(q, 0.5f, [&](LitVertex& v, int) {
            v.nx = nx, v.ny = ny, v.nz = nz;
            v.diffuse = color;
        });
        ASSERT_EQ(device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE), D3D_OK);
        begin();
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof q[0]), D3D_OK);
        end();
    }
};

// Diffuse = vertex colour x light diffuse x max(0, N.L) + material ambient x global ambient.
TEST_F(FixedFunction, DirectionalLightFollowsTheLightingFormula)
{
    struct Case {
        float nx, ny, nz;
        D3DCOLOR ambient;
        float lightDiffuse;
    };
    const float s = std::sqrt(0.5f);
    const Case cases[] = {
        {0, 0, -1, 0, 1.0f}, // facing the light: full colour
        {0, s, -s, 0, 1.0f}, // 45 degrees
        {0, 0, 1, 0, 1.0f}, // facing away: black
        {0, 0.8f, -0.6f, 0, 0.5f}, // half-bright light at N.L = 0.6
        {0, 0, 1, 0x00404040, 1.0f}, // away, but lit by the ambient term
    };
    // Ambient 1 lets the global ambient through unscaled. The material's diffuse is zero and plays
    // no part, because the vertex supplies that colour by default.
    D3DMATERIAL8 m{};
    m.Ambient = {1, 1, 1, 1};
    ASSERT_EQ(device->SetMaterial(&m), D3D_OK);
    for (const Case& c : cases) {
        D3DLIGHT8 l = directional(0, 0, 1, c.lightDiffuse, 0);
        ASSERT_EQ(device->SetLight(0, &l), D3D_OK);
        ASSERT_EQ(device->LightEnable(0, TRUE), D3D_OK);
        device->SetRenderState(D3DRS_AMBIENT, c.ambient);
        drawLit(c.nx, c.ny, c.nz, D3DCOLOR_XRGB(200, 100, 250));
        // The light travels along +z, so the vector towards it is (0, 0, -1) and N.L is simply
        // -nz. In the half-bright case 0.6 x 0.5 = 0.3 turns (200, 100, 250) into (60, 30, 75).
        float ndotl = std::fmax(0.f, -c.nz) * c.lightDiffuse;
        // Red alone is enough, since the ambient colours in the table are grey: 0x40 gives 64 /
        // 255, and the surface facing away ends up at 64 in each channel.
        float amb = ((c.ambient >> 16) & 0xFF) / 255.f;
        // The sum is capped at 1 before it is scaled to 8 bits, as a colour channel saturates.
        auto channel = [&](int v) { return (int)std::lround(std::fmin(1.f, v / 255.f * ndotl + amb) * 255); };
        EXPECT_TRUE(Near(center(), {channel(200), channel(100), channel(250)}))
            << "normal (" << c.nx << ", " << c.ny << ", " << c.nz << ")";
    }
}

// Specular = material specular x light specular x max(0, N.H)^P, H from the
// local viewer, added after texturing when SPECULARENABLE is set.
TEST_F(FixedFunction, SpecularHighlightUsesTheLocalViewer)
{
    struct Case {
        float nDotH;
        float power;
        BOOL enable;
    };
    const Case cases[] = {{1.0f, 10, TRUE}, {0.8f, 2, TRUE}, {0.8f, 2, FALSE}, {0.0f, 10, TRUE}};
    const float L[3] = {0, 0, -1}; // towards the light: light shines along +z
    // With no diffuse light and black vertices, whatever reaches the pixel is specular.
    D3DLIGHT8 l = directional(0, 0, 1, 0, 1.0f);
    ASSERT_EQ(device->SetLight(0, &l), D3D_OK);
    ASSERT_EQ(device->LightEnable(0, TRUE), D3D_OK);
    for (const Case& c : cases) {
        D3DMATERIAL8 m{};
        m.Specular = {0.5f, 0.5f, 0.5f, 1};
        m.Power = c.power;
        ASSERT_EQ(device->SetMaterial(&m), D3D_OK);
        device->SetRenderState(D3DRS_SPECULARENABLE, c.enable);
        LitVertex q[4];
        // The normals are worked out backwards from the wanted N.H. With identity transforms the
        // eye is at the origin, so the vector to it, and with it H, differs from corner to corner.
        // Equal N.H at all four gives equal highlights, and interpolation then leaves the centre
        // at the same value.
        fullQuad(q, 0.5f, [&](LitVertex& v, int) {
            // Choose each vertex normal so that N.H is the same at every vertex.
            float V[3] = {-v.x, -v.y, -v.z};
            float lv = std::sqrt(V[0] * V[0] + V[1] * V[1] + V[2] * V[2]);
            float H[3];
            for (int k = 0; k < 3; ++k)
                H[k] = L[k] + V[k] / lv;
            float lh = std::sqrt(H[0] * H[0] + H[1] * H[1] + H[2] * H[2]);
            for (int k = 0; k < 3; ++k)
                H[k] /= lh;
            float T[3] = {H[1], -H[0], 0}; // perpendicular to H
            // Not zero, because each corner has x and y of 1 or -1, which keeps H off the z axis.
            float lt = std::sqrt(T[0] * T[0] + T[1] * T[1]);
            // With cosine 0.8 the sine is 0.6, so 0.8 H + 0.6 T, with T scaled to length 1, is a
            // unit vector whose dot product with H is 0.8. T has no z part, so nz needs only the
            // first term.
            float sn = std::sqrt(1 - c.nDotH * c.nDotH);
            v.nx = c.nDotH * H[0] + sn * T[0] / lt;
            v.ny = c.nDotH * H[1] + sn * T[1] / lt;
            v.nz = c.nDotH * H[2];
            v.diffuse = D3DCOLOR_XRGB(0, 0, 0);
        });
        ASSERT_EQ(device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE), D3D_OK);
        begin();
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof q[0]), D3D_OK);
        end();
        // The four cases give 0.5 x 1 x 255 = 128 rounded, 0.5 x 0.64 x 255 = 82, then 0 with
        // specular off and 0 for a normal at right angles to H.
        int expected = c.enable ? (int)std::lround(0.5f * std::pow(c.nDotH, c.power) * 255) : 0;
        EXPECT_TRUE(Near(center(), {expected, expected, expected}, 4)) << "N.H " << c.nDotH << " power " << c.power;
    }
}

// Each texel has the same colour, so coordinates and filtering cannot affect the result. The
// caller owns the reference returned and must release it.
IDirect3DTexture8* solidTexture(IDirect3DDevice8* device, D3DCOLOR color)
{
    IDirect3DTexture8* t = nullptr;
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT r;
    EXPECT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            memcpy(static_cast<BYTE*>(r.pBits) + y * r.Pitch + x * 4, &color, 4);
    EXPECT_EQ(t->UnlockRect(0), D3D_OK);
    return t;
}

TEST_F(FixedFunction, StageOperationsCombineTextureAndDiffuse)
{
    struct Case {
        D3DTEXTUREOP op;
        D3DCOLOR texture, diffuse;
        Rgb expected;
    };
    // MODULATE multiplies by channel: 128 x 255 / 255 = 128, 128 x 128 / 255 = 64, 128 x 64 / 255
    // = 32. The second blend row leaves 255 x (1 - 192 / 255) = 63 of the red, within the
    // tolerance of 64. With DISABLE the stage drops out and the diffuse colour remains.
    const Case cases[] = {
        {D3DTOP_MODULATE, 0xFF808080, 0xFFFF8040, {128, 64, 32}},
        {D3DTOP_SELECTARG1, 0xFF20C040, 0xFFFF0000, {32, 192, 64}},
        {D3DTOP_SELECTARG2, 0xFF20C040, 0xFFFF0000, {255, 0, 0}},
        // colour = texture x a + diffuse x (1 - a), a = diffuse alpha (0x40)
        {D3DTOP_BLENDDIFFUSEALPHA, 0xFFFFFFFF, 0x40000000, {64, 64, 64}},
        {D3DTOP_BLENDDIFFUSEALPHA, 0xFF000000, 0xC0FF0000, {64, 0, 0}},
        {D3DTOP_DISABLE, 0xFF20C040, 0xFF0000FF, {0, 0, 255}},
    };
    // Without lighting the vertex colour and its alpha reach the stage unchanged, and the blend
    // rows depend on that alpha.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    for (const Case& c : cases) {
        IDirect3DTexture8* t = solidTexture(device, c.texture);
        device->SetTexture(0, t);
        device->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        ColorTexVertex q[4];
        fullQuad(q, 0.5f, [&](ColorTexVertex& v, int i) {
            v.diffuse = c.diffuse;
            v.u = (float)(i & 1);
            v.v = (float)(i >> 1);
        });
        ASSERT_EQ(device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
        begin();
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof q[0]), D3D_OK);
        end();
        EXPECT_TRUE(Near(center(), c.expected)) << "op " << c.op;
        // The texture is unbound before it is released, so that the stage keeps no reference to it
        // when the fixture counts them.
        device->SetTexture(0, nullptr);
        t->Release();
    }
}

// Indexed by D3DCUBEMAP_FACES: +X, -X, +Y, -Y, +Z, -Z. All six colours differ, so one pixel tells
// which face was read.
const D3DCOLOR kFaceColors[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFF00FF, 0xFF00FFFF};

// Returns a cube owned by the caller, or null after a recorded failure; an EXPECT does not stop
// the function, hence the explicit check after creation.
IDirect3DCubeTexture8* faceColoredCube(IDirect3DDevice8* device)
{
    IDirect3DCubeTexture8* cube = nullptr;
    EXPECT_EQ(device->CreateCubeTexture(8, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
    if (!cube)
        return nullptr;
    // Edge 8 with the full chain gives levels of 8, 4, 2 and 1.
    EXPECT_EQ(cube->GetLevelCount(), 4u);
    for (int f = 0; f < 6; ++f) {
        // Filling the smaller levels too makes the answer the same whichever mip level the sampler
        // picks.
        for (UINT l = 0; l < cube->GetLevelCount(); ++l) {
            D3DSURFACE_DESC d;
            cube->GetLevelDesc(l, &d);
            D3DLOCKED_RECT r;
            EXPECT_EQ(cube->LockRect((D3DCUBEMAP_FACES)f, l, &r, nullptr, 0), D3D_OK);
            for (UINT y = 0; y < d.Height; ++y)
                for (UINT x = 0; x < d.Width; ++x)
                    memcpy(static_cast<BYTE*>(r.pBits) + y * r.Pitch + x * 4, &kFaceColors[f], 4);
            EXPECT_EQ(cube->UnlockRect((D3DCUBEMAP_FACES)f, l), D3D_OK);
        }
    }
    return cube;
}

// The camera-space reflection vector of a quad facing the camera points back
// along -z at the centre; the texture transform then picks the face.
TEST_F(FixedFunction, ReflectionVectorThroughTextureTransformPicksCubeFace)
{
    struct Case {
        const char* name;
        D3DMATRIX transform;
        int face;
    };
    // Vectors are rows, so (0, 0, -1) times a matrix is its third row negated. For "z to x" that
    // row is (-1, 0, 0), which gives (1, 0, 0) and the +X face.
    const Case cases[] = {
        {"identity", kIdentity, D3DCUBEMAP_FACE_NEGATIVE_Z},
        {"z negated", {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}}}, D3DCUBEMAP_FACE_POSITIVE_Z},
        {"z to x", {{{0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1}}}, D3DCUBEMAP_FACE_POSITIVE_X},
        {"z to -x", {{{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}}}, D3DCUBEMAP_FACE_NEGATIVE_X},
        {"z to y", {{{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}}}, D3DCUBEMAP_FACE_POSITIVE_Y},
        {"z to -y", {{{1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}}}, D3DCUBEMAP_FACE_NEGATIVE_Y},
    };
    IDirect3DCubeTexture8* cube = faceColoredCube(device);
    ASSERT_NE(cube, nullptr);
    device->SetTexture(0, cube);
    // Only the texture is shown. Lighting is still on with no light set, but its result is not
    // used.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    // All three components go through the D3DTS_TEXTURE0 matrix, as a cube lookup needs a full
    // direction.
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
    for (const Case& c : cases) {
        ASSERT_EQ(device->SetTransform(D3DTS_TEXTURE0, &c.transform), D3D_OK);
        // These vertices have no texture coordinates, so the direction can come only from the
        // generated vector.
        drawLit(0, 0, -1, 0xFFFFFFFF);
        EXPECT_TRUE(Near(center(), rgb_from_d3dcolor(kFaceColors[c.face]))) << c.name;
    }
    device->SetTexture(0, nullptr);
    cube->Release();
}

// Pass-through coordinates address the 2D texture with row 0 at v = 0; the
// same stage with generated coordinates ignores them.
TEST_F(FixedFunction, PassedThroughCoordinatesKeepTheTopRowAtVZero)
{
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT r;
    ASSERT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
    // Four different colours, top row first, so a flip in either direction shows in the corner
    // pixels.
    const D3DCOLOR texels[2][2] = {{0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFFFFFFFF}};
    // Eight bytes are one row of two texels; the rows are Pitch bytes apart, so one copy of the
    // whole array would not do.
    for (int y = 0; y < 2; ++y)
        memcpy(static_cast<BYTE*>(r.pBits) + y * r.Pitch, texels[y], 8);
    ASSERT_EQ(t->UnlockRect(0), D3D_OK);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTexture(0, t);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    TexNormalVertex q[4];
    fullQuad(q, 0.5f, [](TexNormalVertex& v, int i) {
        // Not used by the first draw. The second draws the same vertices and generates its
        // coordinates from this normal.
        v.nz = -1;
        v.u = (float)(i & 1);
        v.v = (float)(i >> 1);
    });
    ASSERT_EQ(device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1), D3D_OK);
    begin();
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof q[0]), D3D_OK);
    end();
    // Pixels 8 and 56 of 64 lie at about 0.13 and 0.88 of the quad, well away from the texel
    // border at 0.5.
    EXPECT_TRUE(Near(pixel(8, 8), {255, 0, 0}));
    EXPECT_TRUE(Near(pixel(56, 8), {0, 255, 0}));
    EXPECT_TRUE(Near(pixel(8, 56), {0, 0, 255}));
    EXPECT_TRUE(Near(pixel(56, 56), {255, 255, 255}));

    // Generated camera-space normal (0, 0, -1) through a transform that maps it to (0.25, 0.75).
    const D3DMATRIX toTexel = {{{0, 0, 0, 0, 0, 0, 0, 0, -0.25f, -0.75f, 0, 0, 0, 0, 0, 1}}};
    device->SetTransform(D3DTS_TEXTURE0, &toTexel);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    begin();
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof q[0]), D3D_OK);
    end();
    // (0.25, 0.75) is the middle of the left texel in the bottom row, which is blue. Both pixels
    // showed other colours before, so the vertices' own u and v are no longer in use.
    EXPECT_TRUE(Near(pixel(8, 8), {0, 0, 255}));
    EXPECT_TRUE(Near(pixel(56, 8), {0, 0, 255}));
    device->SetTexture(0, nullptr);
    t->Release();
}

TEST_F(FixedFunction, DepthTestOffDrawsOverNearerGeometry)
{
    struct Case {
        DWORD zenable;
        Rgb expected;
    };
    // The near red quad is drawn first. With the depth test the green one at 0.8 fails against 0.2
    // and red stays; without it the later draw wins.
    const Case cases[] = {{D3DZB_TRUE, {255, 0, 0}}, {D3DZB_FALSE, {0, 255, 0}}};
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    ASSERT_EQ(device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE), D3D_OK);
    for (const Case& c : cases) {
        LitVertex nearQuad[4], farQuad[4];
        fullQuad(nearQuad, 0.2f, [](LitVertex& v, int) { v.diffuse = 0xFFFF0000; });
        fullQuad(farQuad, 0.8f, [](LitVertex& v, int) { v.diffuse = 0xFF00FF00; });
        device->SetRenderState(D3DRS_ZENABLE, c.zenable);
        // Clears colour and depth for each case, so the first quad is always tested against 1.0.
        begin();
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, nearQuad, sizeof(LitVertex)), D3D_OK);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, farQuad, sizeof(LitVertex)), D3D_OK);
        end();
        EXPECT_TRUE(Near(center(), c.expected)) << "ZENABLE " << c.zenable;
    }
}

// Left half: a triangle clockwise on screen; right half: counter-clockwise.
TEST_F(FixedFunction, CullModesDropTheFacingTheyName)
{
    struct Case {
        D3DCULL mode;
        bool left, right;
    };
    // Each mode names the winding it removes, so D3DCULL_CCW keeps the clockwise triangle on the
    // left.
    const Case cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CCW, true, false}, {D3DCULL_CW, false, true}};
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    ASSERT_EQ(device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE), D3D_OK);
    LitVertex tris[6] = {
        {-1, 1, 0.5f, 0, 0, 0, 0xFFFFFFFF}, {0, 1, 0.5f, 0, 0, 0, 0xFFFFFFFF},  {-1, -1, 0.5f, 0, 0, 0, 0xFFFFFFFF},
        {0, 1, 0.5f, 0, 0, 0, 0xFFFFFFFF},  {0, -1, 0.5f, 0, 0, 0, 0xFFFFFFFF}, {1, 1, 0.5f, 0, 0, 0, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        device->SetRenderState(D3DRS_CULLMODE, c.mode);
        begin();
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, tris, sizeof(LitVertex)), D3D_OK);
        end();
        Rgb white{255, 255, 255}, black{0, 0, 0};
        // Row 16 crosses both triangles near their wide top edges. At that height the left one
        // reaches to about column 23 and the right one spans about 32 to 55, so columns 8 and 40
        // are well inside. A culled triangle leaves the black of begin().
        EXPECT_TRUE(Near(pixel(8, 16), c.left ? white : black)) << "cull " << c.mode;
        EXPECT_TRUE(Near(pixel(40, 16), c.right ? white : black)) << "cull " << c.mode;
    }
}

// Flat shading takes each triangle's first vertex colour; wireframe leaves
// the inside of a triangle untouched.
TEST_F(FixedFunction, ShadeAndFillModes)
{
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    const D3DCOLOR colors[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    LitVertex q[4];
    fullQuad(q, 0.5f, [&](LitVertex& v, int i) { v.diffuse = colors[i]; });
    ASSERT_EQ(device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE), D3D_OK);
    // Direct3D takes the first vertex of a triangle for flat colour, where OpenGL takes the last
    // by default. The strip's triangles start at vertices 0 and 1, hence red and green below.
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    begin();
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof q[0]), D3D_OK);
    end();
    EXPECT_TRUE(Near(pixel(12, 12), {255, 0, 0})) << "first triangle: vertex 0";
    EXPECT_TRUE(Near(pixel(52, 52), {0, 255, 0})) << "second triangle: vertex 1";
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    begin(0xFF202020);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof q[0]), D3D_OK);
    end();
    // Lies off the borders and off the shared diagonal, where column plus row is about 64, so no
    // line touches it and the clear colour, 0x20 = 32, must remain.
    EXPECT_TRUE(Near(pixel(16, 16), {32, 32, 32}));
}

// An X8R8G8B8 back buffer has no alpha to read: destination alpha is 1
// whatever Clear stored in the unused byte (here 0), both in the window's own
// framebuffer and in the offscreen one that a back buffer of another size gets.
TEST_F(FixedFunction, DestinationAlphaOfAnX8BackBufferIsOne)
{
    struct Case {
        const char* name;
        DWORD src, dst;
        Rgb expected;
    };
    // Source is red, destination grey 128. If the cleared alpha of 0 were read instead of 1, each
    // row would come out differently: black, black, red and (255, 128, 128).
    const Case cases[] = {
        {"dest x DESTALPHA keeps the buffer", D3DBLEND_ZERO, D3DBLEND_DESTALPHA, {128, 128, 128}},
        {"src x DESTALPHA draws the source", D3DBLEND_DESTALPHA, D3DBLEND_ZERO, {255, 0, 0}},
        {"src x INVDESTALPHA draws nothing", D3DBLEND_INVDESTALPHA, D3DBLEND_ZERO, {0, 0, 0}},
        {"dest x INVDESTALPHA drops the buffer", D3DBLEND_ONE, D3DBLEND_INVDESTALPHA, {255, 0, 0}},
    };
    // The window stays 64 x 64, so the first size matches it and the second, 32, takes the
    // offscreen path.
    for (UINT size : {UINT(kWidth), UINT(kWidth / 2)}) {
        params.BackBufferWidth = size;
        params.BackBufferHeight = size;
        ASSERT_EQ(device->Reset(&params), D3D_OK);
        // Reset puts the device's states back to their defaults, so the fixture's culling and
        // stage settings have to be made again here.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        ASSERT_EQ(device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE), D3D_OK);
        LitVertex q[4];
        fullQuad(q, 0.5f, [](LitVertex& v, int) { v.diffuse = 0xFFFF0000; });
        for (const Case& c : cases) {
            device->SetRenderState(D3DRS_SRCBLEND, c.src);
            device->SetRenderState(D3DRS_DESTBLEND, c.dst);
            begin(0x00808080);
            ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof q[0]), D3D_OK);
            end();
            unsigned char p[4] = {};
            // The fixture's center() assumes a 64 x 64 buffer, so the middle is worked out from
            // the actual size. The quad is one colour throughout, so the direction of y does not
            // matter.
            glReadPixels(int(size / 2), int(size / 2), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
            EXPECT_TRUE(Near({p[0], p[1], p[2]}, c.expected)) << c.name << ", back buffer " << size;
        }
    }
}

// The quad lies at camera depth 0.5; fog blends the fog colour in by 1 - f.
TEST_F(FixedFunction, FogBlendsTheFogColourByDepth)
{
    // Fog distances and density are passed as DWORD render states that hold a float's bit pattern;
    // a numeric cast would turn 0.25 into 0.
    auto bits = [](float f) {
        DWORD d;
        memcpy(&d, &f, 4);
        return d;
    };
    struct Case {
        const char* name;
        DWORD table, vertex;
        float start, end, density;
        float factor;
    };
    // Linear fog is f = (end - d) / (end - start), so at d = 0.5 the rows give 0.5 and (1.25 -
    // 0.5) / 1 = 0.75. EXP is e^-(density x d) and EXP2 squares that product; density 2 makes it
    // 1, so both give e^-1, about 0.37.
    const Case cases[] = {
        {"table linear", D3DFOG_LINEAR, D3DFOG_NONE, 0.f, 1.f, 1.f, 0.5f},
        {"vertex linear", D3DFOG_NONE, D3DFOG_LINEAR, 0.25f, 1.25f, 1.f, 0.75f},
        {"table exp", D3DFOG_EXP, D3DFOG_NONE, 0.f, 1.f, 2.f, std::exp(-1.f)},
        {"vertex exp2", D3DFOG_NONE, D3DFOG_EXP2, 0.f, 1.f, 2.f, std::exp(-1.f)},
    };
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, TRUE);
    // Green fog over a red quad keeps the two shares apart: red measures f and green 1 - f. At f =
    // 0.75 the pixel is (191, 64, 0).
    device->SetRenderState(D3DRS_FOGCOLOR, 0x0000FF00);
    for (const Case& c : cases) {
        device->SetRenderState(D3DRS_FOGTABLEMODE, c.table);
        device->SetRenderState(D3DRS_FOGVERTEXMODE, c.vertex);
        device->SetRenderState(D3DRS_FOGSTART, bits(c.start));
        device->SetRenderState(D3DRS_FOGEND, bits(c.end));
        device->SetRenderState(D3DRS_FOGDENSITY, bits(c.density));
        // Lighting is off, so the normal has no effect. With identity transforms the quad's camera
        // depth and its depth buffer value are both 0.5, so table and vertex fog work from the
        // same distance.
        drawLit(0, 0, -1, 0xFFFF0000);
        int red = (int)std::lround(255 * c.factor), green = (int)std::lround(255 * (1 - c.factor));
        EXPECT_TRUE(Near(center(), {red, green, 0})) << c.name;
    }
}

} // namespace
} // namespace d3d8test
