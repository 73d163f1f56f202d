// The embedded media through the Direct3DX loaders, on the in-memory device of
// the loader tests: every image becomes a one-level 512 x 512 managed texture,
// the water effect compiles, the mesh loader reads both X files, and missing
// resources or loader failures come back as the program expects.
#include <gtest/gtest.h>

#include "media/resource_table.h"
#include "media/resource_ids.h"
#include "platform/d3dx8/d3dx8mesh.h"
#include "media/embedded_resources.h"
#include "media/render_context.h"
#include "tests/platform/d3dx8/memory_device.h"

namespace {

// Runs the embedded resources through the texture, effect and mesh loaders against an in-memory
// device. The fixture installs the module resource table and puts its device into the global
// renderContext; the texture calls take the device from there, while the effect and mesh calls
// receive it as an argument. TearDown undoes both settings, so each test starts from the same
// state. Successful loads hand back COM objects that the tests release themselves.
class ResourceLoadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        win32::SetModuleResources(&media::ModuleResourceTable());
        renderContext.currentDevice = &device;
    }
    void TearDown() override
    {
        // Cleared while the device member is still alive, so the global does not keep a pointer to
        // a destroyed fixture.
        renderContext.currentDevice = nullptr;
        win32::SetModuleResources(nullptr);
    }
    d3dx8test::MemoryDevice device;
};

TEST_F(ResourceLoadingTest, EveryImageBecomesAOneLevelManagedTextureOfItsOwnSize)
{
    // The six sky faces have consecutive ids from kSkyFirstFace; the hull texture is listed
    // separately.
    for (WORD id : {WORD(kSkyFirstFace), WORD(kSkyFirstFace + 1), WORD(kSkyFirstFace + 2), WORD(kSkyFirstFace + 3),
                    WORD(kSkyFirstFace + 4), WORD(kSkyFirstFace + 5), WORD(kHullTexture)}) {
        SCOPED_TRACE(id);
        IDirect3DTexture8* texture = nullptr;
        // The fatal assertions end the test before a null texture could be dereferenced.
        ASSERT_EQ(CreateTextureFromResource(id, &texture), S_OK);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetLevelCount(), 1u);
        D3DSURFACE_DESC desc = {};
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), S_OK);
        EXPECT_EQ(desc.Width, 512u);
        EXPECT_EQ(desc.Height, 512u);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        // Gives back the reference from the create call before the next pass reuses the variable.
        texture->Release();
    }
}

TEST_F(ResourceLoadingTest, MissingImageGivesFailureAndNoTexture)
{
    // Starting from null lets the checks below show that a failed call leaves no texture behind.
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(CreateTextureFromResource(0, &texture), E_FAIL);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(CreateTextureFromResource(113, &texture), E_FAIL);
    EXPECT_EQ(texture, nullptr);
    // This id does exist, so the error comes from the null output pointer and not from the lookup.
    EXPECT_EQ(CreateTextureFromResource(kHullTexture, nullptr), E_INVALIDARG);
}

TEST_F(ResourceLoadingTest, LoaderFailuresAreReturnedUnchanged)
{
    // Bytes that are no image (the surf), and no current device: each loader answer passes through.
    IDirect3DTexture8* texture = nullptr;
    const HRESULT notAnImage = CreateTextureFromResource(kSurfSound, &texture);
    EXPECT_TRUE(FAILED(notAnImage));
    // E_FAIL is the answer for a missing resource. A different failure code shows that the bytes
    // were found and that the loader rejected them.
    EXPECT_NE(notAnImage, E_FAIL);
    EXPECT_EQ(texture, nullptr);
    // Switches to a resource that is a valid image, so the absent device is the one thing left to
    // fail. TearDown clears the pointer again without harm.
    renderContext.currentDevice = nullptr;
    const HRESULT noDevice = CreateTextureFromResource(kHullTexture, &texture);
    EXPECT_TRUE(FAILED(noDevice));
    EXPECT_EQ(texture, nullptr);
}

TEST_F(ResourceLoadingTest, WaterEffectCompilesWithItsParametersAndTechnique)
{
    ID3DXEffect* effect = nullptr;
    ASSERT_EQ(CreateEffectFromResource(&device, kWaterEffect, &effect), S_OK);
    ASSERT_NE(effect, nullptr);
    D3DXEFFECT_DESC desc = {};
    ASSERT_EQ(effect->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Parameters, 2u);
    EXPECT_EQ(desc.Techniques, 1u);
    D3DXTECHNIQUE_DESC technique = {};
    // Index 0 is the single technique counted above.
    ASSERT_EQ(effect->GetTechniqueDesc(0, &technique), S_OK);
    EXPECT_STREQ(technique.Name, "T0");
    EXPECT_EQ(technique.Passes, 1u);
    const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    // The matrix values do not matter here; success shows that the compiled effect knows a matrix
    // parameter by this name.
    EXPECT_EQ(effect->SetMatrix("mENV", &identity), S_OK);
    effect->Release();
}

TEST_F(ResourceLoadingTest, EffectFromAMissingOrForeignResourceFails)
{
    ID3DXEffect* effect = nullptr;
    EXPECT_EQ(CreateEffectFromResource(&device, 0, &effect), E_FAIL);
    EXPECT_EQ(effect, nullptr);
    // The id is found but holds sound data, so this failure has to come from compiling. The
    // pointer is still null from the first call.
    const HRESULT notAnEffect = CreateEffectFromResource(&device, kSurfSound, &effect);
    EXPECT_TRUE(FAILED(notAnEffect));
    EXPECT_EQ(effect, nullptr);
}

// Each mesh is loaded from the embedded bytes and compared by its totals. For the yacht they are
// sums over its parts: 1323 + 24 + 54 = 1401 vertices and 1066 + 12 + 96 = 1174 faces.
TEST_F(ResourceLoadingTest, MeshLoaderMergesTheYachtAndReadsTheSail)
{
    struct Case {
        WORD id;
        DWORD vertices, faces, materials;
    };
    // The yacht's three meshes merged (obj0 1323 / 1066, Box01 24 / 12, ChamferCyl01 54 / 96); the sail alone.
    // The yacht names no material, so it has the one default material.
    const Case cases[] = {{kHullMesh, 1401, 1174, 1}, {kSailMesh, 91, 150, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        DWORD size = 0;
        const BYTE* bytes = FindEmbeddedResource(c.id, &size);
        // Separates a missing resource from a loader failure, and keeps a null pointer out of the
        // loader.
        ASSERT_NE(bytes, nullptr);
        // The output pointers are declared inside the loop and start at null, so the tests before
        // the releases refer to this case's buffers only.
        ID3DXBuffer* adjacency = nullptr;
        ID3DXBuffer* materials = nullptr;
        DWORD materialCount = 0;
        ID3DXMesh* mesh = nullptr;
        ASSERT_EQ(D3DXLoadMeshFromXInMemory(bytes, size, D3DXMESH_SYSTEMMEM, &device, &adjacency, &materials,
                                            &materialCount, &mesh),
                  S_OK);
        EXPECT_EQ(mesh->GetNumVertices(), c.vertices);
        EXPECT_EQ(mesh->GetNumFaces(), c.faces);
        EXPECT_EQ(materialCount, c.materials);
        // Reading element 0 needs a buffer and at least one entry.
        if (materials && materialCount > 0) {
            const D3DXMATERIAL* m = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
            EXPECT_EQ(m[0].pTextureFilename, nullptr) << "no texture file is ever opened";
            // Equal red, green and blue mean a neutral grey, which adds no tint of its own; the
            // exact brightness is left open.
            EXPECT_EQ(m[0].MatD3D.Diffuse.r, m[0].MatD3D.Diffuse.g);
            EXPECT_EQ(m[0].MatD3D.Diffuse.g, m[0].MatD3D.Diffuse.b);
        }
        if (materials)
            materials->Release();
        if (adjacency)
            adjacency->Release();
        mesh->Release();
    }
}

} // namespace
