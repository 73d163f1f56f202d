// Fuzz target: an X file through the loader and the scene's mesh path
// (optimise with adjacency, clone to the 32-byte layout, compute normals).
#include "platform/d3dx8/d3dx8mesh.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/fuzz/seeds.h"
#include "tests/platform/d3dx8/fixtures.h"
#include "tests/platform/d3dx8/memory_device.h"

// Loads arbitrary bytes as an X file and, if a mesh results, optimises it in place, clones it to
// another vertex layout and computes normals on the clone. Each step runs only if the one before
// it succeeded. The device is kept between inputs; meshes and buffers are released on every run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static d3dx8test::MemoryDevice device;
    LPD3DXMESH mesh = nullptr;
    LPD3DXBUFFER adjacency = nullptr, materials = nullptr;
    DWORD count = 0;
    if (FAILED(D3DXLoadMeshFromXInMemory(data, DWORD(size), D3DXMESH_SYSTEMMEM, &device, &adjacency, &materials, &count,
                                         &mesh)))
        return 0;
    if (SUCCEEDED(mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                                        static_cast<DWORD*>(adjacency->GetBufferPointer()), nullptr, nullptr,
                                        nullptr))) {
        // Position, normal and one texture coordinate pair take 12 + 12 + 8 = 32 bytes a vertex.
        LPD3DXMESH clone = nullptr;
        if (SUCCEEDED(
                mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, &device, &clone))) {
            D3DXComputeNormals(clone, nullptr);
            clone->Release();
        }
    }
    if (materials)
        materials->Release();
    // Kept until here because OptimizeInplace reads the adjacency from this buffer.
    adjacency->Release();
    mesh->Release();
    return 0;
}

std::vector<std::vector<unsigned char>> FuzzSeeds(const std::string& testdata)
{
    std::vector<std::vector<unsigned char>> seeds;
    // Both folders are read only when a test-data folder is named; the generated tube below is
    // added in either case.
    if (!testdata.empty()) {
        seeds = ReadSeedFolder(testdata + "/xfiles");
        for (auto& s : ReadSeedFolder(testdata + "/corpus/xfiles"))
            seeds.push_back(std::move(s));
    }
    std::vector<d3dx8test::XMeshFixture> meshes{d3dx8test::MakeTube("tube", 3, 5, 1.0f, 2.0f)};
    meshes[0].materialCount = 1;
    // One entry per face, all 0, which is the only valid index with a single material.
    meshes[0].faceMaterials.assign(meshes[0].faces.size(), 0);
    meshes[0].frame = true;
    std::string text = d3dx8test::WriteXText(meshes);
    seeds.emplace_back(text.begin(), text.end());
    // The same mesh goes in as text and in both binary forms, so each reader path starts from a
    // well-formed file.
    seeds.push_back(d3dx8test::WriteXBinary(meshes, false));
    seeds.push_back(d3dx8test::WriteXBinary(meshes, true));
    return seeds;
}
