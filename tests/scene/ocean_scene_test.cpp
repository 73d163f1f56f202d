// The scene on a recording device with the real media, textures, effect,
// meshes and sea: the device state it sets, the order of a frame, what a
// failed BeginScene skips, resets without leaks, and the sky and its cube.
#include "scene/ocean_scene.h"
#include "media/resource_ids.h"

#include "media/resource_table.h"
#include "platform/d3dx8/image_prefetch.h"
#include "media/embedded_resources.h"
#include "media/render_context.h"
#include "tests/scene/recording_device.h"
#include "water/sky_box.h"
#include "water/water_surface.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

using scenetest::DrawRecord;
using scenetest::RecordingDevice;

namespace {

// Only the size varies between callers. The braces zero every field that is not set here.
D3DSURFACE_DESC BackBuffer(UINT width, UINT height)
{
    D3DSURFACE_DESC desc{};
    desc.Format = D3DFMT_X8R8G8B8;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = D3DUSAGE_RENDERTARGET;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.Width = width;
    desc.Height = height;
    return desc;
}

// Each test gets a fresh fixture, so recorded state never carries over from one test to the next.
// The device is a member and the scene is deleted in TearDown, so the device outlives everything
// the scene made on it.
class OceanSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The resource table goes in before anything that loads media.
        win32::SetModuleResources(&media::ModuleResourceTable());
        scene = new COceanScene;
        // Select points the global renderContext at this device, camera and mesh shader. It runs
        // on both sides of Create, and at this first call the scene has no shader yet.
        scene->Select(&device);
        SceneParams params;
        params.device = &device;
        params.backBuffer = BackBuffer(1024, 768);
        params.waterQuality = 1;
        params.windStrength = 50;
        params.split = WholeView;
        scene->Create(params);
        scene->Select(&device);
    }
    // The order matters. The scene gives up its own references first, then Unbind drops those the
    // device still holds for bound textures and buffers, and only then can the live count reach
    // zero. renderContext is global, so it is cleared to keep pointers to this scene out of the
    // next test.
    void TearDown() override
    {
        scene->Release();
        delete scene;
        device.Unbind();
        renderContext = RenderContext{};
        EXPECT_EQ(device.liveResources, 0) << "the scene released everything it made";
        EXPECT_TRUE(device.liveShaders.empty());
    }
    // Advance runs whether or not the frame can begin, while Draw and EndFrame depend on
    // BeginFrame succeeding. Tests that make BeginScene fail rely on this split.
    void Frame(float angle)
    {
        scene->Advance(angle);
        if (scene->BeginFrame()) {
            scene->Draw();
            scene->EndFrame();
        }
    }
    // The pointers lead into device.draws, so they hold only until that vector is cleared or
    // another draw is recorded. Fetch them again after each Frame.
    std::vector<const DrawRecord*> Draws(const std::string& what) const
    {
        std::vector<const DrawRecord*> found;
        for (const DrawRecord& d : device.draws)
            if (d.what == what)
                found.push_back(&d);
        return found;
    }

    RecordingDevice device;
    // Owned by the fixture: made in SetUp and deleted in TearDown, ahead of the device.
    COceanScene* scene = nullptr;
};

TEST_F(OceanSceneTest, SetupLeavesTheSceneStateOnTheDevice)
{
    ASSERT_NE(scene->sky, nullptr);
    ASSERT_NE(scene->water, nullptr);
    EXPECT_NE(scene->meshShader, 0u);
    EXPECT_EQ(renderContext.currentMeshShader, scene->meshShader);

    EXPECT_EQ(device.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
    EXPECT_EQ(device.renderStates[D3DRS_LIGHTING], DWORD(TRUE));
    // Both stages carry the same arguments and filters and differ only in the colour operation.
    // Disabling it on stage 1 ends the texture cascade after stage 0.
    for (DWORD stage : {0u, 1u}) {
        const auto& s = device.stageStates[stage];
        EXPECT_EQ(s[D3DTSS_COLOROP], DWORD(stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE)) << stage;
        EXPECT_EQ(s[D3DTSS_COLORARG1], DWORD(D3DTA_TEXTURE));
        EXPECT_EQ(s[D3DTSS_COLORARG2], DWORD(D3DTA_CURRENT));
        EXPECT_EQ(s[D3DTSS_ALPHAOP], DWORD(D3DTOP_DISABLE));
        EXPECT_EQ(s[D3DTSS_MINFILTER], DWORD(D3DTEXF_LINEAR));
        EXPECT_EQ(s[D3DTSS_MAGFILTER], DWORD(D3DTEXF_LINEAR));
        EXPECT_EQ(s[D3DTSS_MIPFILTER], DWORD(D3DTEXF_POINT));
        // The device starts with stage n reading coordinate set n, so a zero on stage 1 shows that
        // the scene wrote it.
        EXPECT_EQ(s[D3DTSS_TEXCOORDINDEX], 0u);
    }
    const D3DLIGHT8& light = device.lights.at(0);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Direction.x, 1.0f);
    EXPECT_EQ(light.Direction.y, -1.0f);
    EXPECT_EQ(light.Diffuse.a, 0.0f);
    EXPECT_TRUE(device.lightEnabled[0]);
    EXPECT_TRUE(device.transforms[D3DTS_PROJECTION] == scene->camera.projection);
    // The water's material: grey specular only.
    EXPECT_EQ(device.material.Specular.r, 0.5f);
    EXPECT_EQ(device.material.Specular.a, 1.0f);
    EXPECT_EQ(device.material.Diffuse.r, 0.0f);
    EXPECT_EQ(device.material.Power, 100.0f);

    // The mesh shader's light: brightness 0.6 facing away from it, 1.0 facing it.
    const auto& c9 = device.constants[9];
    const auto& c10 = device.constants[10];
    // This is one step below 0.4f, whose bits are 0x3ECCCCCD, and is exactly what 1.0f - 0.6f
    // gives in single precision. Comparing bits tells the two apart.
    EXPECT_EQ(std::bit_cast<uint32_t>(c10[0]), 0x3ECCCCCCu);
    EXPECT_EQ(c10[1], 0.6f);
    EXPECT_EQ(c10[3], 0.0f);
    // The three values form the unit vector along (1, -5, -5): the length is the square root of
    // 51, so x is 1 / 7.1414 = 0.140028 and y and z are -5 / 7.1414 = -0.700140.
    EXPECT_NEAR(c9[0], 0.140028f, 1e-6f);
    EXPECT_NEAR(c9[1], -0.700140f, 1e-6f);
    EXPECT_NEAR(c9[2], -0.700140f, 1e-6f);
    // Works out the light for a normal of sign * c9. With +1 the negated dot product is -1, the
    // maximum with c10[3] lifts it to 0, and 0 * 0.4 + 0.6 leaves 0.6. With -1 it is 1, giving 0.4
    // + 0.6 = 1.0.
    auto brightness = [&](float sign) {
        const float d = -(sign * c9[0] * c9[0] + sign * c9[1] * c9[1] + sign * c9[2] * c9[2]);
        return std::max(d, c10[3]) * c10[0] + c10[1];
    };
    EXPECT_FLOAT_EQ(brightness(+1), 0.6f);
    EXPECT_NEAR(brightness(-1), 1.0f, 1e-6f);

    // The declaration and the assembled eight-line program reached the device.
    ASSERT_EQ(device.shaderDeclarations.size(), 1u);
    // The tokens select stream 0, then three floats for v0, three for v3 and two for v7, and end
    // the list. That is 12 + 12 + 8 = 32 bytes, the vertex size the mesh test uses to step through
    // the buffers.
    EXPECT_EQ(device.shaderDeclarations[0],
              (std::vector<DWORD>{0x20000000, 0x40020000, 0x40020003, 0x40010007, 0xFFFFFFFF}));
    ASSERT_FALSE(device.shaderFunctions[0].empty());
    // The first token of a vertex shader is its version, here 1.1.
    EXPECT_EQ(device.shaderFunctions[0][0], 0xFFFE0101u);
}

TEST_F(OceanSceneTest, FrameOrderIsDepthClearSkyWaterHullSail)
{
    // SetUp has already filled the log, so it is emptied to leave just the calls of this one
    // frame.
    device.log.clear();
    device.draws.clear();
    Frame(1.5f);
    const std::vector<std::string> calls =
        device.Calls({"BeginScene", "Clear", "DrawPrimitiveUP", "DrawIndexedPrimitive", "EndScene"});
    // Flag 2 is D3DCLEAR_ZBUFFER alone, so the colour target is not cleared. The text must match
    // the device's log format exactly, including the six decimals of z.
    std::vector<std::string> expected = {"BeginScene", "Clear 0 flags=2 color=0 z=1.000000 stencil=0"};
    // One triangle strip of two triangles for each side of the sky box.
    for (int i = 0; i < 6; ++i)
        expected.push_back("DrawPrimitiveUP 5 2");
    // The numbers fit a grid of 64 by 32 vertices: 64 * 32 = 2048, and 63 * 31 cells of two
    // triangles make 3906.
    expected.push_back("DrawIndexedPrimitive 4 2048 3906");
    expected.push_back("DrawIndexedPrimitive 4 " + std::to_string(scene->hull.vertexCount) + " " +
                       std::to_string(scene->hull.faceCount));
    expected.push_back("DrawIndexedPrimitive 4 " + std::to_string(scene->sail.vertexCount) + " " +
                       std::to_string(scene->sail.faceCount));
    expected.push_back("EndScene");
    EXPECT_EQ(calls, expected);

    // The order is water, hull, sail, and the checks below index by it.
    const auto indexed = Draws("DrawIndexedPrimitive");
    ASSERT_EQ(indexed.size(), 3u);
    // The water through the effect: the cube blended over the lit colour.
    EXPECT_EQ(indexed[0]->texture0, scene->sky->environmentCube);
    EXPECT_EQ(indexed[0]->stage0ColorOp, DWORD(D3DTOP_BLENDDIFFUSEALPHA));
    EXPECT_EQ(indexed[0]->stage0TexCoordIndex, DWORD(D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR));
    EXPECT_EQ(indexed[0]->vertexShader, CWaterSurface::kVertexFormat);
    // Hull and sail: the atlas, modulated, with the mesh shader; the sail
    // keeps the hull's texture.
    for (const DrawRecord* mesh : {indexed[1], indexed[2]}) {
        EXPECT_EQ(mesh->texture0, scene->hull.texture);
        EXPECT_EQ(mesh->stage0ColorOp, DWORD(D3DTOP_MODULATE));
        EXPECT_EQ(mesh->vertexShader, scene->meshShader);
        EXPECT_EQ(mesh->zEnable, DWORD(D3DZB_TRUE));
    }
    EXPECT_EQ(scene->sail.texture, nullptr);
    EXPECT_TRUE(scene->sail.world == scene->hull.world);
    // The meshes draw with MODULATE, so this shows that the operation is put back by the end of
    // the frame and does not reach the next frame's sky.
    EXPECT_EQ(device.stageStates[0][D3DTSS_COLOROP], DWORD(D3DTOP_SELECTARG1));
}

// A hull whose file did not load still binds its texture for the sail.
TEST_F(OceanSceneTest, AnEmptyHullStillLeavesItsTextureToTheSail)
{
    // Only the geometry is taken away. The texture stays, because the sail has none of its own and
    // draws with whatever the hull leaves bound.
    scene->hull.vertexBuffer = nullptr;
    scene->hull.indexBuffer = nullptr;
    scene->hull.vertexCount = scene->hull.faceCount = 0;
    ASSERT_NE(scene->hull.texture, nullptr);
    Frame(0.5f);
    const auto indexed = Draws("DrawIndexedPrimitive");
    // Entry 0 is still the water, so with the hull gone entry 1 is the sail.
    ASSERT_EQ(indexed.size(), 2u) << "the water and the sail";
    EXPECT_EQ(indexed[1]->texture0, scene->hull.texture);
    EXPECT_EQ(indexed[1]->count, scene->sail.faceCount);
}

TEST_F(OceanSceneTest, EffectRestoresTheStagesAndTheNextSkySeesThem)
{
    // The first frame runs the water effect, and clearing the draws leaves the second frame's sky
    // to be examined. A state the effect failed to restore would show up in those six records.
    Frame(0.5f);
    device.draws.clear();
    Frame(0.6f);
    const auto sky = Draws("DrawPrimitiveUP");
    ASSERT_EQ(sky.size(), 6u);
    for (const DrawRecord* side : sky) {
        EXPECT_EQ(side->stage0ColorOp, DWORD(D3DTOP_SELECTARG1));
        EXPECT_EQ(side->stage0TexCoordIndex, 0u);
        EXPECT_EQ(side->stage1ColorOp, DWORD(D3DTOP_DISABLE));
        EXPECT_EQ(side->zEnable, DWORD(D3DZB_FALSE));
    }
    // These are read after the whole frame, so they cover what the water and the meshes leave
    // behind as well as what the sky saw.
    EXPECT_EQ(device.stageStates[0][D3DTSS_TEXCOORDINDEX], 0u);
    EXPECT_EQ(device.stageStates[0][D3DTSS_TEXTURETRANSFORMFLAGS], 0u);
    EXPECT_EQ(device.renderStates[D3DRS_SPECULARENABLE], DWORD(FALSE));
}

TEST_F(OceanSceneTest, SeaMovesOnlyOnDrawnFrames)
{
    const float start = scene->water->offsetZ;
    Frame(0.1f);
    Frame(0.2f);
    EXPECT_FLOAT_EQ(scene->water->offsetZ, start + 0.3f);

    // From here BeginScene fails. The log and draws are emptied so that whatever appears in them
    // comes from the failed frame.
    device.failures.beginScene = true;
    device.log.clear();
    device.draws.clear();
    const D3DXVECTOR3 before = scene->camera.eye;
    Frame(2.0f);
    EXPECT_FLOAT_EQ(scene->water->offsetZ, start + 0.3f);
    EXPECT_TRUE(device.draws.empty());
    // BeginScene is left out of the filter because the device logs that call even when it fails.
    // EndScene must not follow a BeginScene that did not succeed.
    EXPECT_EQ(device.Calls({"EndScene", "Clear"}), std::vector<std::string>{});
    EXPECT_FALSE(scene->camera.eye == before) << "the camera still advances";
}

TEST_F(OceanSceneTest, SkyBoxIsDrawnHigherWithItsSixFacesAndTheViewPutBack)
{
    device.draws.clear();
    Frame(0.8f);
    const auto sky = Draws("DrawPrimitiveUP");
    ASSERT_EQ(sky.size(), 6u);
    // Texture coordinates stop 1/1024 short of either edge. Both values are exact in binary, so
    // the comparisons below can use == without a tolerance.
    const float a = 1.0f / 1024, b = 1023.0f / 1024;
    // Slot of each box side and the coordinate that is fixed on it.
    const struct {
        int axis;
        float value;
    } sides[6] = {{0, -1000}, {0, 1000}, {1, -1000}, {1, 1000}, {2, -1000}, {2, 1000}};
    // Slot order ties three things together: the order of the draws, the face texture and the
    // plane. Slot 2, for example, is the side where y is -1000.
    for (int slot = 0; slot < 6; ++slot) {
        const DrawRecord& d = *sky[slot];
        EXPECT_EQ(d.texture0, scene->sky->faceTextures[slot]);
        EXPECT_NE(d.texture0, nullptr);
        // Row 3 of the view matrix holds the translation, so element [3][1] is the vertical shift.
        // The record keeps the matrix as it was at the time of the draw.
        EXPECT_FLOAT_EQ(d.view.m[3][1], scene->camera.view.m[3][1] + 40.0f);
        // Twenty bytes are five floats, three of position and two of texture coordinate, which is
        // why vertex k starts at v[5 * k].
        EXPECT_EQ(d.userStride, 20u);
        const float* v = reinterpret_cast<const float*>(d.userVertices.data());
        // A side has four corners. Every coordinate must be 1000 in magnitude, and the slot's own
        // axis must also have the right sign at all four.
        for (int k = 0; k < 4; ++k) {
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(std::abs(v[5 * k + c]), 1000.0f);
            EXPECT_EQ(v[5 * k + sides[slot].axis], sides[slot].value) << slot;
            EXPECT_TRUE(v[5 * k + 3] == a || v[5 * k + 3] == b);
            EXPECT_TRUE(v[5 * k + 4] == a || v[5 * k + 4] == b);
        }
    }
    // The raised view lasts for the sky alone; afterwards the device holds the camera's own view
    // again and depth testing is back on.
    EXPECT_TRUE(device.transforms[D3DTS_VIEW] == scene->camera.view);
    EXPECT_EQ(device.renderStates[D3DRS_ZENABLE], DWORD(D3DZB_TRUE));
}

// Average colour of level 0 of a surface, as 0..255 per channel.
std::array<double, 3> Average(IDirect3DSurface8* surface)
{
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked;
    surface->LockRect(&locked, nullptr, 0);
    // The formats expected here take three bytes for R8G8B8 and four otherwise.
    const UINT bpp = desc.Format == D3DFMT_R8G8B8 ? 3 : 4;
    std::array<double, 3> sum{};
    for (UINT y = 0; y < desc.Height; ++y)
        for (UINT x = 0; x < desc.Width; ++x) {
            // Rows lie Pitch bytes apart, which may be more than the width times the pixel size.
            const BYTE* p = static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * bpp;
            // Pixels are stored blue, green, red, so reading p[2 - c] puts red in channel 0.
            for (int c = 0; c < 3; ++c)
                sum[c] += p[2 - c];
        }
    surface->UnlockRect();
    for (double& s : sum)
        s /= double(desc.Width) * desc.Height;
    return sum;
}

TEST_F(OceanSceneTest, CubeFaceIHoldsResource107PlusI)
{
    IDirect3DCubeTexture8* cube = scene->sky->environmentCube;
    ASSERT_NE(cube, nullptr);
    D3DSURFACE_DESC desc;
    cube->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 128u);
    // A full chain from 128 down to 1 has eight levels: 128, 64, 32, 16, 8, 4, 2, 1.
    EXPECT_EQ(cube->GetLevelCount(), 8u);
    std::array<double, 3> faces[6];
    for (int i = 0; i < 6; ++i) {
        IDirect3DSurface8* face = nullptr;
        IDirect3DSurface8* image = nullptr;
        ASSERT_EQ(cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(i), 0, &face), D3D_OK);
        // kSlotOfFace turns a cube face number into the sky box slot that shows the same image,
        // since the two are numbered differently.
        ASSERT_EQ(scene->sky->faceTextures[CSkyBox::kSlotOfFace[i]]->GetSurfaceLevel(0, &image), D3D_OK);
        faces[i] = Average(face);
        const auto source = Average(image);
        // The cube holds scaled copies, so averages are compared, with room for 3 steps out of
        // 255, and not single pixels.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(faces[i][c], source[c], 3.0) << "face " << i << " channel " << c;
        // Both getters hand out a reference that the caller has to give back.
        face->Release();
        image->Release();
    }
    // Faces 2 and 3 are positive and negative y. Were their averages alike, the comparison above
    // could not notice the two being swapped.
    double topBottom = 0;
    for (int c = 0; c < 3; ++c)
        topBottom += std::abs(faces[2][c] - faces[3][c]);
    EXPECT_GT(topBottom, 10.0) << "the top and bottom faces are different images";
}

TEST_F(OceanSceneTest, EnvironmentTransformIgnoresTranslationAndFlipsZ)
{
    D3DXMATRIX view;
    // A view that only translates has no rotation, so the expected result is the identity with its
    // z scale negated.
    D3DXMatrixTranslation(&view, 5, -7, 30);
    const D3DXMATRIX e = CWaterSurface::EnvironmentTransform(view);
    EXPECT_TRUE(e == D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1));
    // Straight ahead in camera space addresses the positive-z face, resource 111.
    const D3DXVECTOR3 ahead(0, 0, -1);
    D3DXVECTOR3 direction;
    D3DXVec3TransformNormal(&direction, &ahead, &e);
    EXPECT_EQ(direction, D3DXVECTOR3(0, 0, 1));

    // A turned camera: mENV maps camera directions back to world ones, z negated.
    D3DXMATRIX turned;
    D3DXMatrixRotationY(&turned, 0.7f);
    const D3DXMATRIX et = CWaterSurface::EnvironmentTransform(turned);
    D3DXMATRIX inverse;
    // The inverse of the view takes camera directions to world ones, which gives an independent
    // value to compare with. The y component is not compared because a turn about y leaves it at
    // zero here.
    D3DXMatrixInverse(&inverse, nullptr, &turned);
    D3DXVECTOR3 world;
    D3DXVec3TransformNormal(&world, &ahead, &inverse);
    D3DXVec3TransformNormal(&direction, &ahead, &et);
    EXPECT_NEAR(direction.x, world.x, 1e-6f);
    EXPECT_NEAR(direction.z, -world.z, 1e-6f);
}

TEST_F(OceanSceneTest, MeshesHoldEveryMeshOfTheirFilesWithSmoothNormals)
{
    // The hull file holds "obj0" (1066 faces) and the two boom meshes.
    EXPECT_GT(scene->hull.faceCount, 1066u);
    EXPECT_EQ(scene->sail.faceCount, 150u);
    EXPECT_NE(scene->hull.texture, nullptr);
    for (const CSceneMesh* mesh : {&scene->hull, &scene->sail}) {
        BYTE* vertices = nullptr;
        BYTE* indices = nullptr;
        // A size of zero locks the whole buffer.
        ASSERT_EQ(mesh->vertexBuffer->Lock(0, 0, &vertices, 0), D3D_OK);
        ASSERT_EQ(mesh->indexBuffer->Lock(0, 0, &indices, 0), D3D_OK);
        D3DVERTEXBUFFER_DESC vdesc;
        mesh->vertexBuffer->GetDesc(&vdesc);
        // A vertex is 32 bytes: position at 0, normal at 12, and 8 bytes after that. The FVF is
        // zero because the layout comes from the shader declaration.
        EXPECT_EQ(vdesc.Size, mesh->vertexCount * 32);
        EXPECT_EQ(vdesc.FVF, 0u);
        const auto* index = reinterpret_cast<const WORD*>(indices);
        auto position = [&](WORD i) { return *reinterpret_cast<const D3DXVECTOR3*>(vertices + 32 * i); };
        auto normal = [&](WORD i) { return *reinterpret_cast<const D3DXVECTOR3*>(vertices + 32 * i + 12); };
        // Averaged face normals per vertex, from the buffers themselves.
        std::vector<D3DXVECTOR3> sum(mesh->vertexCount, D3DXVECTOR3(0, 0, 0));
        for (UINT f = 0; f < mesh->faceCount; ++f) {
            const WORD i0 = index[3 * f], i1 = index[3 * f + 1], i2 = index[3 * f + 2];
            // This must hold before the indices are used, as they address sum and the vertex
            // memory directly.
            ASSERT_LT(std::max({i0, i1, i2}), mesh->vertexCount);
            const D3DXVECTOR3 e1 = position(i1) - position(i0), e2 = position(i2) - position(i0);
            D3DXVECTOR3 n;
            // The cross product's length grows with the area of the triangle. Normalising it makes
            // every face around a vertex count equally.
            D3DXVec3Cross(&n, &e1, &e2);
            D3DXVec3Normalize(&n, &n);
            for (WORD i : {i0, i1, i2})
                sum[i] = sum[i] + n;
        }
        int agreeing = 0, counted = 0;
        for (UINT v = 0; v < mesh->vertexCount; ++v) {
            // Where the faces around a vertex cancel out, no normal is defined.
            if (D3DXVec3Length(&sum[v]) < 1e-3f)
                continue;
            ++counted;
            const D3DXVECTOR3 n = normal(static_cast<WORD>(v));
            EXPECT_NEAR(D3DXVec3Length(&n), 1.0f, 1e-3f);
            D3DXVECTOR3 expected;
            D3DXVec3Normalize(&expected, &sum[v]);
            // A dot product of 0.95 allows about 18 degrees between the stored normal and the
            // recomputed one.
            if (D3DXVec3Dot(&n, &expected) > 0.95f)
                ++agreeing;
        }
        // At least 95 percent must agree; of 200 counted vertices, that is 190. The next check
        // stops the loop from passing by skipping: at most two vertices may have no defined
        // normal.
        EXPECT_GE(agreeing, counted * 95 / 100);
        EXPECT_GE(counted, int(mesh->vertexCount) - 2);
        mesh->vertexBuffer->Unlock();
        mesh->indexBuffer->Unlock();
    }
}

TEST_F(OceanSceneTest, CreateAgainReleasesWhatTheLastOneMade)
{
    // Taken while the first set-up is alive, so the second Create must release as many objects as
    // it makes for the count to match.
    const int resources = device.liveResources;
    SceneParams params;
    params.device = &device;
    params.backBuffer = BackBuffer(800, 600);
    params.waterQuality = 3;
    params.split = LeftHalf;
    scene->Create(params);
    EXPECT_EQ(device.liveShaders.size(), 1u);
    EXPECT_EQ(renderContext.currentMeshShader, scene->meshShader);
    EXPECT_TRUE(scene->camera.orbitLook);
    EXPECT_EQ(scene->water->columns, 69);
    // A different grid, the same number of objects: nothing of the first set-up lives on.
    EXPECT_EQ(device.liveResources, resources);
}

// Level 0 of a texture's surface, byte for byte.
std::vector<BYTE> LevelBytes(IDirect3DSurface8* surface)
{
    D3DSURFACE_DESC desc;
    surface->GetDesc(&desc);
    D3DLOCKED_RECT locked;
    surface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    std::vector<BYTE> bytes;
    for (UINT y = 0; y < desc.Height; ++y) {
        const BYTE* row = static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch;
        // Copies just the pixels of each row and leaves out padding, so two surfaces with
        // different pitches still compare equal. It takes four bytes per pixel for granted.
        bytes.insert(bytes.end(), row, row + desc.Width * 4);
    }
    surface->UnlockRect();
    return bytes;
}

// The images the saver decodes ahead are the ones a scene loads: a scene made
// after PrefetchMedia takes every one of them and ends up with the same pixels.
TEST_F(OceanSceneTest, ASceneTakesEveryPrefetchedImageAndLooksTheSame)
{
    // Collects level 0 of the six sky faces and then of the six cube faces, twelve images in a
    // fixed order, so that two scenes can be compared with a single ==.
    auto snapshot = [this] {
        std::vector<std::vector<BYTE>> levels;
        for (IDirect3DTexture8* face : scene->sky->faceTextures) {
            IDirect3DSurface8* surface = nullptr;
            face->GetSurfaceLevel(0, &surface);
            levels.push_back(LevelBytes(surface));
            surface->Release();
        }
        for (int f = 0; f < 6; ++f) {
            IDirect3DSurface8* cubeFace = nullptr;
            scene->sky->environmentCube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(f), 0, &cubeFace);
            levels.push_back(LevelBytes(cubeFace));
            cubeFace->Release();
        }
        return levels;
    };
    // Taken from the scene SetUp made, before this test prefetches anything.
    const auto plain = snapshot();
    const WORD images[] = {kSkyFirstFace,     kSkyFirstFace + 1, kSkyFirstFace + 2, kSkyFirstFace + 3,
                           kSkyFirstFace + 4, kSkyFirstFace + 5, kHullTexture};
    COceanScene::PrefetchMedia();
    for (WORD id : images) {
        DWORD size = 0;
        const BYTE* bytes = FindEmbeddedResource(id, &size);
        d3dx8::DecodedImage decoded;
        HRESULT result = E_FAIL;
        // Taking an image removes it from the store, so the check itself uses up what the scene
        // needs. That is why it is queued again below.
        ASSERT_TRUE(d3dx8::TakePrefetchedImage(bytes, size, decoded, &result)) << "image " << id << " prefetched";
        EXPECT_EQ(result, S_OK);
        d3dx8::PrefetchImage(bytes, size); // put back for the scene to take
    }
    SceneParams params;
    params.device = &device;
    params.backBuffer = BackBuffer(1024, 768);
    params.waterQuality = 1;
    params.windStrength = 50;
    // The second Create has the same size and water quality as the first, so the images should
    // differ in nothing but the way they were loaded.
    scene->Create(params);
    EXPECT_TRUE(snapshot() == plain);
    for (WORD id : images) {
        DWORD size = 0;
        const BYTE* bytes = FindEmbeddedResource(id, &size);
        d3dx8::DecodedImage left;
        HRESULT result = S_OK;
        // A take that now fails shows that the scene used the prefetched copy and did not decode
        // the image afresh.
        EXPECT_FALSE(d3dx8::TakePrefetchedImage(bytes, size, left, &result)) << "image " << id << " left unused";
    }
    // The environment cube took the faces the worker scaled.
    for (WORD id = 107; id <= 112; ++id) {
        IDirect3DSurface8* cubeFace = nullptr;
        // The surface is merely somewhere to load into, so the same face serves for all six
        // resources.
        scene->sky->environmentCube->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_X, 0, &cubeFace);
        EXPECT_FALSE(LoadSurfaceFromPrefetchedResource(id, cubeFace)) << "scaled face " << id << " left unused";
        cubeFace->Release();
    }
}

TEST_F(OceanSceneTest, WithoutAMeshShaderTheMeshesAreSkipped)
{
    // Set after SetUp, so the first scene had its shader and the second Create has to cope without
    // one.
    device.failures.createVertexShader = true;
    SceneParams params;
    params.device = &device;
    params.backBuffer = BackBuffer(1024, 768);
    scene->Create(params);
    EXPECT_EQ(scene->meshShader, 0u);
    device.draws.clear();
    Frame(0.3f);
    // The water draws with a vertex format and not the mesh shader, so it and the sky still
    // appear.
    ASSERT_EQ(Draws("DrawIndexedPrimitive").size(), 1u) << "only the water";
    EXPECT_EQ(Draws("DrawPrimitiveUP").size(), 6u);
}

// Uses no fixture, because SetUp would already have called Create.
TEST(OceanSceneEmptyTest, AnEmptySceneReleasesNothingAndSelectSetsTheContext)
{
    RecordingDevice device;
    {
        // The inner scope destroys the scene first, so the count below includes whatever its
        // destructor does.
        COceanScene scene;
        scene.Select(&device);
        EXPECT_EQ(renderContext.currentDevice, &device);
        EXPECT_EQ(renderContext.currentCamera, &scene.camera);
        EXPECT_EQ(renderContext.currentMeshShader, 0u);
        // Select fills the global context and leaves the scene's own device unset until Create.
        EXPECT_EQ(scene.device, nullptr);
        EXPECT_TRUE(scene.camera.orbitLook);
    }
    // The context still points at the camera of the destroyed scene, so it is cleared before
    // another test can read it.
    renderContext = RenderContext{};
    EXPECT_EQ(device.liveResources, 0);
}

} // namespace
