// The sky box when parts of it cannot be made: a missing face leaves its slot
// empty and its cube face uncopied; a cube that cannot be created leaves the
// faces for the box and the water without an environment texture. The
// resource table is the real one with faces taken out.
#include "water/sky_box.h"
#include "media/resource_ids.h"

#include "media/resource_table.h"
#include "scene/cruise_camera.h"
#include "media/render_context.h"
#include "tests/scene/recording_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using scenetest::RecordingDevice;

namespace {

class SkyBoxTest : public ::testing::Test {
protected:
    void SetUp() override { renderContext.currentDevice = &device; }
    void TearDown() override
    {
        win32::SetModuleResources(nullptr);
        renderContext = RenderContext{};
        EXPECT_EQ(device.liveResources, 0);
    }
    // The media without the resources in `missing`.
    void InstallWithout(std::vector<WORD> missing)
    {
        table = media::ModuleResourceTable();
        entries.clear();
        for (size_t i = 0; i < table.resourceCount; ++i) {
            const win32::ResourceEntry& e = table.resources[i];
            if (std::find(missing.begin(), missing.end(), e.id) == missing.end())
                entries.push_back(e);
        }
        table.resources = entries.data();
        table.resourceCount = entries.size();
        win32::SetModuleResources(&table);
    }

    RecordingDevice device;
    win32::ModuleResources table;
    std::vector<win32::ResourceEntry> entries;
};

TEST_F(SkyBoxTest, MissingFaceLeavesItsSlotAndCubeFaceEmpty)
{
    InstallWithout({kSkyFirstFace + 2}); // the top, cube face 2, box slot 3
    CSkyBox* sky = CSkyBox::Create(&device, kSkyFirstFace, 2000.0f);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->edgeLength, 2000.0f);
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(sky->faceTextures[slot] == nullptr, slot == 3) << slot;
    ASSERT_NE(sky->environmentCube, nullptr);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(sky->environmentCube->LockRect(D3DCUBEMAP_FACE_POSITIVE_Y, 0, &locked, nullptr, 0), D3D_OK);
    const DWORD* texels = static_cast<const DWORD*>(locked.pBits);
    EXPECT_EQ(texels[0] & 0xFFFFFF, 0u) << "nothing was copied into the missing face";
    sky->environmentCube->UnlockRect(D3DCUBEMAP_FACE_POSITIVE_Y, 0);
    ASSERT_EQ(sky->environmentCube->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Y, 0, &locked, nullptr, 0), D3D_OK);
    EXPECT_NE(static_cast<const DWORD*>(locked.pBits)[64 * 128 + 64] & 0xFFFFFF, 0u);
    sky->environmentCube->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Y, 0);

    // Drawing binds no texture for the empty slot and still draws all six sides.
    CCruiseCamera camera;
    camera.Advance(0.0f);
    sky->Draw(&device, camera.view);
    ASSERT_EQ(device.draws.size(), 6u);
    EXPECT_EQ(device.draws[3].texture0, nullptr);
    EXPECT_NE(device.draws[2].texture0, nullptr);
    delete sky;
    device.Unbind();
}

TEST_F(SkyBoxTest, WithoutACubeTheFacesStay)
{
    InstallWithout({});
    device.failures.createCubeTexture = true;
    CSkyBox* sky = CSkyBox::Create(&device, kSkyFirstFace, 500.0f);
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->environmentCube, nullptr);
    for (IDirect3DTexture8* face : sky->faceTextures)
        EXPECT_NE(face, nullptr);
    delete sky;
}

TEST_F(SkyBoxTest, NoFacesAtAllStillGivesADrawableBox)
{
    InstallWithout(
        {kSkyFirstFace, kSkyFirstFace + 1, kSkyFirstFace + 2, kSkyFirstFace + 3, kSkyFirstFace + 4, kSkyFirstFace + 5});
    CSkyBox* sky = CSkyBox::Create(&device, kSkyFirstFace, 2000.0f);
    ASSERT_NE(sky, nullptr);
    for (IDirect3DTexture8* face : sky->faceTextures)
        EXPECT_EQ(face, nullptr);
    CCruiseCamera camera;
    camera.Advance(1.0f);
    EXPECT_EQ(sky->Draw(&device, camera.view), 0);
    EXPECT_EQ(device.draws.size(), 6u);
    delete sky;
}

} // namespace
