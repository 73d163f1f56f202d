// Meshes on the memory device: loading the merged mesh, adjacency, in-place
// optimisation (same triangles, sorted, better cache use), cloning into the
// scene's vertex layout, computed normals, drawing, and failures.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>
#include <meshoptimizer.h>

#include "platform/d3dx8/d3dx8mesh.h"
#include "tests/platform/d3dx8/fixtures.h"
#include "tests/platform/d3dx8/memory_device.h"
#include "tests/platform/d3dx8/test_data.h"

using d3dx8test::Bytes;
using d3dx8test::MemoryDevice;
using d3dx8test::XMeshFixture;

namespace {

// Loads generated and public X files through the d3dx8 mesh functions and checks what comes out. A
// Loaded receives the loader's mesh and buffers and releases them at the end of a test, so checks
// that stop early leak nothing it holds. The helpers read a mesh back in two ways: triangles
// ignores the order of faces and vertices, while indexList keeps it. Comparing both before and
// after a call separates a changed shape from a changed order.
struct Loaded {
    LPD3DXMESH mesh = nullptr;
    LPD3DXBUFFER adjacency = nullptr, materials = nullptr;
    DWORD materialCount = 0;
    ~Loaded()
    {
        for (IUnknown* p :
             {static_cast<IUnknown*>(mesh), static_cast<IUnknown*>(adjacency), static_cast<IUnknown*>(materials)})
            if (p)
                p->Release();
    }
};

// Pass a Loaded that holds nothing: the loader writes to its pointers directly, and what they held
// before would not be released. A failed load that leaves them null lets the same Loaded be used
// again.
HRESULT load(MemoryDevice& device, const Bytes& file, Loaded& out, DWORD options = D3DXMESH_SYSTEMMEM)
{
    return D3DXLoadMeshFromXInMemory(file.data(), DWORD(file.size()), options, &device, &out.adjacency, &out.materials,
                                     &out.materialCount, &out.mesh);
}

HRESULT load(MemoryDevice& device, const std::string& text, Loaded& out)
{
    return load(device, Bytes(text.begin(), text.end()), out);
}

// Each face's three corner positions, sorted within and across faces: the
// triangles a mesh draws, whatever the order of faces and vertices.
std::vector<std::array<float, 9>> triangles(LPD3DXMESH mesh)
{
    // The stride is built from the vertex format: 12 bytes of position, 12 for a normal and 8 for
    // each texture coordinate set. Position, normal and one set give 32.
    DWORD stride = 12;
    if (mesh->GetFVF() & D3DFVF_NORMAL)
        stride += 12;
    stride += 8 * ((mesh->GetFVF() & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    BYTE *v, *i;
    mesh->LockVertexBuffer(D3DLOCK_READONLY, &v);
    mesh->LockIndexBuffer(D3DLOCK_READONLY, &i);
    // Indices are two bytes wide unless the mesh was made with D3DXMESH_32BIT, so the buffer is
    // read by that option.
    bool wide = mesh->GetOptions() & D3DXMESH_32BIT;
    std::vector<std::array<float, 9>> out;
    for (DWORD f = 0; f < mesh->GetNumFaces(); ++f) {
        std::array<std::array<float, 3>, 3> corners;
        for (int k = 0; k < 3; ++k) {
            uint32_t idx = wide ? reinterpret_cast<uint32_t*>(i)[f * 3 + k] : reinterpret_cast<uint16_t*>(i)[f * 3 + k];
            std::memcpy(corners[k].data(), v + idx * stride, 12);
        }
        // Rotate so that the smallest corner leads; winding is kept.
        int lead = int(std::min_element(corners.begin(), corners.end()) - corners.begin());
        // With lead 2 the corners are written in the order 2, 0, 1. A plain sort of the corners
        // could turn a triangle over without the comparison noticing.
        std::array<float, 9> t;
        for (int k = 0; k < 3; ++k)
            std::copy_n(corners[(lead + k) % 3].data(), 3, &t[k * 3]);
        out.push_back(t);
    }
    mesh->UnlockIndexBuffer();
    mesh->UnlockVertexBuffer();
    // Sorting the faces takes their order out of the comparison; a repeated triangle stays in the
    // list as often as it occurs.
    std::sort(out.begin(), out.end());
    return out;
}

// Reads the indices as 16-bit values, so the mesh must not have been made with D3DXMESH_32BIT.
std::vector<unsigned> indexList(LPD3DXMESH mesh)
{
    BYTE* i;
    mesh->LockIndexBuffer(D3DLOCK_READONLY, &i);
    std::vector<unsigned> out(mesh->GetNumFaces() * 3);
    for (size_t k = 0; k < out.size(); ++k)
        out[k] = reinterpret_cast<uint16_t*>(i)[k];
    mesh->UnlockIndexBuffer();
    return out;
}

std::vector<XMeshFixture> twoTubes()
{
    XMeshFixture a = d3dx8test::MakeTube("hull", 20, 24, 2.0f, 10.0f);
    XMeshFixture b = d3dx8test::MakeTube("mast", 6, 8, 0.3f, 20.0f);
    // Faces in a scrambled order, as an exporter might leave them.
    uint32_t seed = 12345;
    // A Fisher-Yates shuffle from a fixed seed, so the order is the same on every run. The shift
    // skips the generator's low bits, which repeat after a short period.
    for (size_t f = a.faces.size() - 1; f > 0; --f) {
        seed = seed * 1103515245u + 12345u;
        size_t g = (seed >> 8) % (f + 1);
        std::swap(a.faces[f], a.faces[g]);
        // The normal indices move with their face, or the corners would take another face's
        // normals.
        std::swap(a.normalFaces[f], a.normalFaces[g]);
    }
    a.materialCount = 2;
    // Runs of seven faces take turns: faces 0 to 6 get material 0, 7 to 13 material 1, 14 to 20
    // material 0 again.
    for (size_t f = 0; f < a.faces.size(); ++f)
        a.faceMaterials.push_back((f / 7) % 2); // interleaved, so that sorting has work
    b.frame = true;
    // In a row-major matrix element 12 is _41, the x translation.
    b.matrix[12] = 5.0f;
    return {a, b};
}

TEST(Mesh, LoadsMergedWithAdjacencyAndMaterials)
{
    // Declared before the Loaded, so it is destroyed after the mesh made on it.
    MemoryDevice device;
    Loaded l;
    ASSERT_EQ(S_OK, load(device, d3dx8test::WriteXBinary(twoTubes()), l));
    // The hull has 21 rings of 24 vertices and the mast 7 rings of 8: 504 + 56 = 560. Had the
    // loader split vertices along a seam or between materials, the count would be higher.
    EXPECT_EQ(DWORD(21 * 24 + 7 * 8), l.mesh->GetNumVertices());
    EXPECT_EQ(DWORD(20 * 24 * 2 + 6 * 8 * 2), l.mesh->GetNumFaces());
    EXPECT_EQ(DWORD(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1), l.mesh->GetFVF());
    IDirect3DIndexBuffer8* ib;
    ASSERT_EQ(S_OK, l.mesh->GetIndexBuffer(&ib));
    D3DINDEXBUFFER_DESC ibd;
    ib->GetDesc(&ibd);
    // 560 vertices fit 16-bit indices, and the options did not ask for wider ones.
    EXPECT_EQ(D3DFMT_INDEX16, ibd.Format);
    EXPECT_EQ(D3DPOOL_SYSTEMMEM, ibd.Pool);
    ib->Release();

    // A tube's faces inside the wall have three neighbours; the rim faces two.
    const DWORD* adj = static_cast<const DWORD*>(l.adjacency->GetBufferPointer());
    // Three DWORDs a face, one for each edge, make 12 bytes; 0xFFFFFFFF marks an edge without a
    // neighbour.
    ASSERT_EQ(l.mesh->GetNumFaces() * 12, l.adjacency->GetBufferSize());
    // Entry n counts the faces with n neighbours. Both ends of both tubes are open, so 48 hull
    // faces and 16 mast faces have two.
    std::vector<int> neighbours(4, 0);
    for (DWORD f = 0; f < l.mesh->GetNumFaces(); ++f)
        ++neighbours[(adj[f * 3] != 0xFFFFFFFF) + (adj[f * 3 + 1] != 0xFFFFFFFF) + (adj[f * 3 + 2] != 0xFFFFFFFF)];
    EXPECT_EQ(2 * 24 + 2 * 8, neighbours[2]);
    EXPECT_EQ(0, neighbours[0] + neighbours[1]);
    for (DWORD f = 0; f < l.mesh->GetNumFaces(); ++f)
        for (int k = 0; k < 3; ++k)
            if (adj[f * 3 + k] != 0xFFFFFFFF) {
                // Adjacency must hold both ways: the row of the neighbour has to name face f in
                // one of its three places.
                const DWORD* back = &adj[adj[f * 3 + k] * 3];
                EXPECT_TRUE(back[0] == f || back[1] == f || back[2] == f);
            }

    // Two materials of the hull, one default for the mast.
    ASSERT_EQ(3u, l.materialCount);
    const D3DXMATERIAL* m = static_cast<const D3DXMATERIAL*>(l.materials->GetBufferPointer());
    EXPECT_STREQ("tex1.png", m[1].pTextureFilename);
    EXPECT_FLOAT_EQ(0.25f, m[1].MatD3D.Diffuse.r);
    EXPECT_EQ(nullptr, m[2].pTextureFilename);
    DWORD* attr;
    l.mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attr);
    // Meshes are merged in file order, so the last face belongs to the mast, whose default
    // material follows the hull's two.
    EXPECT_EQ(2u, attr[l.mesh->GetNumFaces() - 1]);
    l.mesh->UnlockAttributeBuffer();
}

TEST(Mesh, OptimizeInplaceKeepsTrianglesAndSorts)
{
    MemoryDevice device;
    Loaded l;
    ASSERT_EQ(S_OK, load(device, d3dx8test::WriteXText(twoTubes()), l));
    // Taken now because OptimizeInplace rewrites the buffers of this same mesh.
    auto before = triangles(l.mesh);
    std::vector<unsigned> oldIndices = indexList(l.mesh);
    DWORD vertices = l.mesh->GetNumVertices();
    // The ratio is vertices transformed per triangle, here for a cache of 16 entries: 3 means no
    // vertex is reused, and lower is better.
    float acmrBefore = meshopt_analyzeVertexCache(oldIndices.data(), oldIndices.size(), vertices, 16, 0, 0).acmr;

    std::vector<DWORD> faceRemap(l.mesh->GetNumFaces());
    LPD3DXBUFFER vertexRemap = nullptr;
    // No new adjacency is asked for, so l.adjacency keeps describing the old face order and must
    // not be used with the mesh after this.
    ASSERT_EQ(S_OK, l.mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                                            static_cast<DWORD*>(l.adjacency->GetBufferPointer()), nullptr,
                                            faceRemap.data(), &vertexRemap));
    EXPECT_EQ(before, triangles(l.mesh));
    // Sorted, the remap must read 0, 1, 2 and so on: a face lost or listed twice would break the
    // run.
    std::vector<DWORD> sorted = faceRemap;
    std::sort(sorted.begin(), sorted.end());
    for (DWORD f = 0; f < sorted.size(); ++f)
        ASSERT_EQ(f, sorted[f]);
    ASSERT_NE(nullptr, vertexRemap);
    EXPECT_EQ(vertices * 4, vertexRemap->GetBufferSize());
    vertexRemap->Release();

    std::vector<unsigned> newIndices = indexList(l.mesh);
    float acmrAfter = meshopt_analyzeVertexCache(newIndices.data(), newIndices.size(), vertices, 16, 0, 0).acmr;
    EXPECT_LT(acmrAfter, acmrBefore);

    DWORD count = 0;
    // The first call, without a table, gives the number of ranges; the second fills a table of
    // that size.
    l.mesh->GetAttributeTable(nullptr, &count);
    ASSERT_EQ(3u, count);
    std::vector<D3DXATTRIBUTERANGE> table(count);
    l.mesh->GetAttributeTable(table.data(), &count);
    EXPECT_EQ(0u, table[0].AttribId);
    // The ranges follow one another without a gap, so the second starts where the first, from face
    // 0, ends.
    EXPECT_EQ(table[0].FaceCount, table[1].FaceStart);
    EXPECT_EQ(DWORD(6 * 8 * 2), table[2].FaceCount);

    // Ordering for the vertex cache and ordering for strips exclude each other, so asking for both
    // is refused.
    EXPECT_EQ(D3DERR_INVALIDCALL, l.mesh->OptimizeInplace(D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER, nullptr,
                                                          nullptr, nullptr, nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL, l.mesh->OptimizeInplace(0x80000000u, nullptr, nullptr, nullptr, nullptr));
}

TEST(Mesh, CompactDropsUnusedVertices)
{
    MemoryDevice device;
    LPD3DXMESH mesh;
    // Five vertices for one triangle: after the indices 4, 1, 3 are written, vertices 0 and 2 are
    // used by no face.
    ASSERT_EQ(S_OK, D3DXCreateMeshFVF(1, 5, D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, &device, &mesh));
    float* v;
    mesh->LockVertexBuffer(0, reinterpret_cast<BYTE**>(&v));
    for (int i = 0; i < 15; ++i)
        v[i] = float(i);
    mesh->UnlockVertexBuffer();
    uint16_t* idx;
    mesh->LockIndexBuffer(0, reinterpret_cast<BYTE**>(&idx));
    idx[0] = 4;
    idx[1] = 1;
    idx[2] = 3;
    mesh->UnlockIndexBuffer();
    LPD3DXBUFFER remap;
    ASSERT_EQ(S_OK, mesh->OptimizeInplace(D3DXMESHOPT_COMPACT, nullptr, nullptr, nullptr, &remap));
    EXPECT_EQ(3u, mesh->GetNumVertices());
    const DWORD* r = static_cast<const DWORD*>(remap->GetBufferPointer());
    // The remap goes from new to old: new vertex 0 was 1, 1 was 3 and 2 was 4. The survivors keep
    // their order.
    EXPECT_EQ((std::vector<DWORD>{1, 3, 4}), std::vector<DWORD>(r, r + 3));
    remap->Release();
    mesh->LockIndexBuffer(0, reinterpret_cast<BYTE**>(&idx));
    // The corners still meet the same vertices in the same order: 4 is now 2, 1 is now 0 and 3 is
    // now 1.
    EXPECT_EQ((std::vector<uint16_t>{2, 0, 1}), std::vector<uint16_t>(idx, idx + 3));
    mesh->UnlockIndexBuffer();
    mesh->Release();
}

TEST(Mesh, CloneAndComputeNormals)
{
    MemoryDevice device;
    XMeshFixture tube = d3dx8test::MakeTube("tube", 4, 16, 1.0f, 4.0f);
    // The file's normals point the wrong way; the computed ones must not care.
    for (float& n : tube.normals)
        n = -n;
    Loaded l;
    ASSERT_EQ(S_OK, load(device, d3dx8test::WriteXText({tube}), l));
    LPD3DXMESH clone = nullptr;
    ASSERT_EQ(S_OK,
              l.mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, &device, &clone));
    ASSERT_EQ(S_OK, D3DXComputeNormals(clone, nullptr));
    IDirect3DVertexBuffer8* vb;
    clone->GetVertexBuffer(&vb);
    D3DVERTEXBUFFER_DESC d;
    vb->GetDesc(&d);
    // 12 bytes of position, 12 of normal and 8 of texture coordinates make 32 a vertex, the layout
    // the offsets below rely on.
    EXPECT_EQ(clone->GetNumVertices() * 32, d.Size);
    BYTE* data;
    ASSERT_EQ(S_OK, vb->Lock(0, 0, &data, D3DLOCK_READONLY));
    for (DWORD i = 0; i < clone->GetNumVertices(); ++i) {
        float p[8];
        std::memcpy(p, data + i * 32, 32);
        // The tube stands along y, so the distance from its axis is taken in x and z.
        float radial = std::hypot(p[0], p[2]);
        float len = std::sqrt(p[3] * p[3] + p[4] * p[4] + p[5] * p[5]);
        EXPECT_NEAR(1.0f, len, 1e-5f);
        // Outward on the wall: the normal's horizontal part follows the position.
        EXPECT_GT((p[3] * p[0] + p[5] * p[2]) / radial, 0.5f) << i;
        // One vertex stands for the rest: 17 is the second of the second ring, as a ring has 16.
        // Its texture coordinates start at byte 24, behind position and normal, and must have
        // survived the cloning.
        if (i == 17) {
            float uv[2];
            std::memcpy(uv, data + i * 32 + 24, 8);
            EXPECT_FLOAT_EQ(tube.texcoords[i * 2], uv[0]);
        }
    }
    vb->Unlock();
    vb->Release();

    // A clone to a layout without normals cannot take computed normals.
    LPD3DXMESH bare;
    ASSERT_EQ(S_OK,
              l.mesh->CloneMeshFVF(D3DXMESH_32BIT | D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_DIFFUSE, &device, &bare));
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXComputeNormals(bare, nullptr));
    EXPECT_EQ(triangles(l.mesh).size(), triangles(bare).size());
    bare->Release();

    // The tube has a single material, so subset 0 is the whole mesh and must reach the device as
    // one draw.
    ASSERT_EQ(S_OK, clone->DrawSubset(0));
    ASSERT_EQ(1u, device.draws.size());
    EXPECT_EQ(clone->GetNumFaces(), device.draws[0].primitives);
    EXPECT_EQ(32u, device.draws[0].stride);
    // The vertex format serves as the shader handle: D3DFVF_XYZ 0x002, D3DFVF_NORMAL 0x010 and
    // D3DFVF_TEX1 0x100 add up to 0x112.
    EXPECT_EQ(DWORD(0x112), device.draws[0].shader);
    clone->Release();
}

TEST(Mesh, Failures)
{
    MemoryDevice device;
    Loaded l;
    Bytes bad = d3dx8test::WriteXBinary(twoTubes());
    // Cutting nine bytes off the end leaves a valid start, so the loader finds the damage after it
    // has begun. It must still hand out nothing.
    bad.resize(bad.size() - 9);
    EXPECT_EQ(D3DXERR_INVALIDDATA, load(device, bad, l));
    EXPECT_EQ(nullptr, l.mesh);
    EXPECT_EQ(nullptr, l.adjacency);
    Bytes good = d3dx8test::WriteXBinary(twoTubes());
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXLoadMeshFromXInMemory(good.data(), DWORD(good.size()), D3DXMESH_SYSTEMMEM,
                                                            nullptr, nullptr, nullptr, nullptr, &l.mesh));

    // More vertices than 16-bit indices reach: refused unless 32-bit indices are asked for.
    XMeshFixture big = d3dx8test::MakeTube("big", 300, 250, 1.0f, 1.0f);
    Bytes file = d3dx8test::WriteXBinary({big});
    EXPECT_EQ(D3DERR_INVALIDCALL, load(device, file, l));
    Loaded wide;
    ASSERT_EQ(S_OK, load(device, file, wide, D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT));
    EXPECT_EQ(301u * 250u, wide.mesh->GetNumVertices());
    LPD3DXMESH narrow = nullptr;
    // The limit holds for cloning too: the 32-bit mesh cannot be copied into one with 16-bit
    // indices.
    EXPECT_EQ(D3DERR_INVALIDCALL, wide.mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, D3DFVF_XYZ, &device, &narrow));
    // Here the indices are wide enough, so the refusal comes from the vertex format with its
    // transformed positions.
    EXPECT_EQ(D3DERR_INVALIDCALL,
              wide.mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT, D3DFVF_XYZRHW, &device, &narrow));
    EXPECT_EQ(nullptr, narrow);
}

TEST(Mesh, PublicCubeTextAndBinaryLoadAlike)
{
    std::string dir = d3dx8test::TestDataDir();
    TW_REQUIRE_TESTDATA(!dir.empty(), "the test data folder");
    MemoryDevice device;
    Bytes text, binary;
    ASSERT_TRUE(d3dx8test::ReadFile(dir + "/xfiles/test_cube_text.x", text));
    ASSERT_TRUE(d3dx8test::ReadFile(dir + "/xfiles/test_cube_binary.x", binary));
    Loaded a, b;
    ASSERT_EQ(S_OK, load(device, text, a));
    ASSERT_EQ(S_OK, load(device, binary, b));
    EXPECT_EQ(a.mesh->GetNumFaces(), b.mesh->GetNumFaces());
    EXPECT_EQ(indexList(a.mesh), indexList(b.mesh));
    // One size serves for both buffers because the face counts were found equal above.
    EXPECT_EQ(
        0, std::memcmp(a.adjacency->GetBufferPointer(), b.adjacency->GetBufferPointer(), a.adjacency->GetBufferSize()));
    EXPECT_EQ(1u, a.materialCount);
}

// A file without materials still gives one: white, no texture, as a material
// buffer the caller can read like any other.
TEST(Mesh, FileWithoutMaterialsGetsTheDefault)
{
    MemoryDevice device;
    Loaded l;
    ASSERT_EQ(S_OK, load(device, d3dx8test::WriteXText({d3dx8test::MakeTube("plain", 2, 4, 1.0f, 1.0f)}), l));
    ASSERT_EQ(1u, l.materialCount);
    ASSERT_NE(nullptr, l.materials);
    ASSERT_GE(l.materials->GetBufferSize(), sizeof(D3DXMATERIAL));
    const D3DXMATERIAL& m = *static_cast<const D3DXMATERIAL*>(l.materials->GetBufferPointer());
    EXPECT_EQ(nullptr, m.pTextureFilename);
    const D3DCOLORVALUE& d = m.MatD3D.Diffuse;
    // Compared as arrays, so that one check covers red, green, blue and alpha.
    EXPECT_EQ((std::array<float, 4>{1, 1, 1, 1}), (std::array<float, 4>{d.r, d.g, d.b, d.a}));
    EXPECT_EQ(0.0f, m.MatD3D.Power);
    DWORD* attributes = nullptr;
    ASSERT_EQ(S_OK, l.mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes));
    // Attribute 0 is the sole valid number here, as there is one material to point at.
    EXPECT_TRUE(std::all_of(attributes, attributes + l.mesh->GetNumFaces(), [](DWORD a) { return a == 0; }));
    l.mesh->UnlockAttributeBuffer();
}

} // namespace
