// Mesh files from resources: the counts and buffers of a small mesh, what is
// refused (a missing resource, a mesh too large for 16-bit indices) with the
// outputs left alone, and a material naming a texture file longer than the
// path buffer. The X texts are built here and installed as resources.
#include "scene/mesh_files.h"

#include "platform/win32/module_resources.h"
#include "media/render_context.h"
#include "shell/saver_errors.h"
#include "tests/scene/recording_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using scenetest::RecordingDevice;

namespace {

// `triangles` separate triangles in a row, each with its own three vertices,
// and one material that may name a texture file.
std::string SeparateTriangles(int triangles, const std::string& textureName)
{
    std::string x = "xof 0303txt 0032\nMesh strip {\n" + std::to_string(triangles * 3) + ";\n";
    for (int t = 0; t < triangles; ++t)
        for (int k = 0; k < 3; ++k)
            x += std::to_string(t) + ".0;" + std::to_string(k == 1) + ".0;" + std::to_string(k == 2) + ".0;" +
                 (t == triangles - 1 && k == 2 ? ";\n" : ",\n");
    x += std::to_string(triangles) + ";\n";
    for (int t = 0; t < triangles; ++t)
        x += "3;" + std::to_string(3 * t) + "," + std::to_string(3 * t + 1) + "," + std::to_string(3 * t + 2) + ";" +
             (t == triangles - 1 ? ";\n" : ",\n");
    x += "MeshMaterialList {\n1;\n" + std::to_string(triangles) + ";\n";
    for (int t = 0; t < triangles; ++t)
        x += t == triangles - 1 ? "0;;\n" : "0,\n";
    x += "Material {\n1.0;1.0;1.0;1.0;;\n10.0;\n0.0;0.0;0.0;;\n0.0;0.0;0.0;;\n";
    if (!textureName.empty())
        x += "TextureFilename {\n\"" + textureName + "\";\n}\n";
    x += "}\n}\n}\n";
    return x;
}

class MeshFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        texts = {SeparateTriangles(4, ""), SeparateTriangles(21846, ""),
                 SeparateTriangles(2, std::string(400, 't') + ".jpg")};
        for (size_t i = 0; i < texts.size(); ++i)
            entries.push_back({"DDS", static_cast<WORD>(300 + i), reinterpret_cast<const BYTE*>(texts[i].data()),
                               static_cast<DWORD>(texts[i].size())});
        table.resources = entries.data();
        table.resourceCount = entries.size();
        win32::SetModuleResources(&table);
        renderContext.currentDevice = &device;
    }
    void TearDown() override
    {
        win32::SetModuleResources(nullptr);
        renderContext = RenderContext{};
        EXPECT_EQ(device.liveResources, 0);
    }
    HRESULT Load(WORD id)
    {
        return LoadMeshFromResource(id, 0x112, 32, &vertices, &faces, &vertexBuffer, &indexBuffer);
    }

    RecordingDevice device;
    std::vector<std::string> texts;
    std::vector<win32::ResourceEntry> entries;
    win32::ModuleResources table;
    UINT vertices = 77, faces = 77;
    IDirect3DVertexBuffer8* vertexBuffer = nullptr;
    IDirect3DIndexBuffer8* indexBuffer = nullptr;
};

TEST_F(MeshFilesTest, SmallMeshGivesStaticBuffersInTheDrawingLayout)
{
    ASSERT_EQ(Load(300), S_OK);
    EXPECT_EQ(vertices, 12u);
    EXPECT_EQ(faces, 4u);
    D3DVERTEXBUFFER_DESC vdesc;
    vertexBuffer->GetDesc(&vdesc);
    EXPECT_EQ(vdesc.Size, 12u * 32);
    EXPECT_EQ(vdesc.Usage, DWORD(D3DUSAGE_WRITEONLY));
    EXPECT_EQ(vdesc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(vdesc.FVF, 0u);
    D3DINDEXBUFFER_DESC idesc;
    indexBuffer->GetDesc(&idesc);
    EXPECT_EQ(idesc.Size, 4u * 3 * 2);
    EXPECT_EQ(idesc.Format, D3DFMT_INDEX16);
    // Every triangle lies in a plane x = t with the normal along x: the
    // recomputed normals say so whatever the file held (it held none).
    BYTE* data = nullptr;
    vertexBuffer->Lock(0, 0, &data, 0);
    for (UINT v = 0; v < vertices; ++v) {
        const float* n = reinterpret_cast<const float*>(data + 32 * v + 12);
        EXPECT_NEAR(std::abs(n[0]), 1.0f, 1e-5f) << v;
    }
    vertexBuffer->Unlock();
    vertexBuffer->Release();
    indexBuffer->Release();
}

TEST_F(MeshFilesTest, RefusedMeshesLeaveTheOutputsAlone)
{
    for (WORD id : {WORD(0), WORD(299), WORD(301)}) {
        EXPECT_EQ(Load(id), ErrMediaNotFound) << id;
        EXPECT_EQ(vertices, 77u);
        EXPECT_EQ(faces, 77u);
        EXPECT_EQ(vertexBuffer, nullptr);
        EXPECT_EQ(indexBuffer, nullptr);
    }
}

TEST_F(MeshFilesTest, OverlongTextureNameIsBoundedAndLoadingGoesOn)
{
    ASSERT_EQ(Load(302), S_OK);
    EXPECT_EQ(faces, 2u);
    vertexBuffer->Release();
    indexBuffer->Release();
}

} // namespace
