// Loader benchmark: what a scene creation costs the processor in Direct3DX,
// the hull (binary X) and sail (text X) through load, optimisation, clone and
// normals, and seven 512 x 512 progressive JPEGs into textures. The budget
// for all of it together is 50 ms on one core.
#include <benchmark/benchmark.h>

#include "platform/d3dx8/d3dx8mesh.h"
#include "platform/d3dx8/d3dx8tex.h"
#include "tests/platform/d3dx8/fixtures.h"
#include "tests/platform/d3dx8/memory_device.h"

namespace {

using d3dx8test::Bytes;

struct Media {
    Bytes hull, sail;
    std::vector<Bytes> skies;

    Media()
    {
        // Stand-ins of the embedded meshes' sizes: 1323 vertices in three
        // top-level meshes (binary), and 91 vertices in a frame (text).
        d3dx8test::XMeshFixture body = d3dx8test::MakeTube("obj0", 44, 27, 8.0f, 50.0f);
        d3dx8test::XMeshFixture box = d3dx8test::MakeTube("Box01", 2, 9, 1.0f, 20.0f);
        d3dx8test::XMeshFixture boom = d3dx8test::MakeTube("ChamferCyl01", 2, 9, 0.5f, 22.0f);
        hull = d3dx8test::WriteXBinary({body, box, boom});
        d3dx8test::XMeshFixture cloth = d3dx8test::MakeTube("sail", 6, 13, 6.0f, 50.0f);
        cloth.frame = true;
        cloth.materialCount = 1;
        cloth.faceMaterials.assign(cloth.faces.size(), 0);
        std::string text = d3dx8test::WriteXText({cloth});
        sail.assign(text.begin(), text.end());
        for (int i = 0; i < 7; ++i)
            skies.push_back(d3dx8test::MakeJpeg(512, 512, true, 85 + i));
    }
};

const Media& media()
{
    static Media m;
    return m;
}

void loadMesh(d3dx8test::MemoryDevice& device, const Bytes& file)
{
    LPD3DXMESH mesh = nullptr, clone = nullptr;
    LPD3DXBUFFER adjacency = nullptr, materials = nullptr;
    DWORD count = 0;
    if (FAILED(D3DXLoadMeshFromXInMemory(file.data(), DWORD(file.size()), D3DXMESH_SYSTEMMEM, &device, &adjacency,
                                         &materials, &count, &mesh)))
        std::abort();
    mesh->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                          static_cast<DWORD*>(adjacency->GetBufferPointer()), nullptr, nullptr, nullptr);
    mesh->CloneMeshFVF(D3DXMESH_SYSTEMMEM, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, &device, &clone);
    D3DXComputeNormals(clone, nullptr);
    benchmark::DoNotOptimize(clone->GetNumFaces());
    clone->Release();
    mesh->Release();
    adjacency->Release();
    if (materials)
        materials->Release();
}

void loadSky(d3dx8test::MemoryDevice& device, const Bytes& jpeg)
{
    IDirect3DTexture8* texture = nullptr;
    if (FAILED(D3DXCreateTextureFromFileInMemoryEx(&device, jpeg.data(), UINT(jpeg.size()), D3DX_DEFAULT, D3DX_DEFAULT,
                                                   1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                   D3DX_FILTER_NONE, 0, nullptr, nullptr, &texture)))
        std::abort();
    texture->Release();
}

void Meshes(benchmark::State& state)
{
    d3dx8test::MemoryDevice device;
    for (auto _ : state) {
        loadMesh(device, media().hull);
        loadMesh(device, media().sail);
    }
}
BENCHMARK(Meshes)->Unit(benchmark::kMillisecond);

void SkyJpegs(benchmark::State& state)
{
    d3dx8test::MemoryDevice device;
    for (auto _ : state)
        for (const Bytes& jpeg : media().skies)
            loadSky(device, jpeg);
}
BENCHMARK(SkyJpegs)->Unit(benchmark::kMillisecond);

// The whole budget: both meshes and seven JPEGs.
void SceneLoaders(benchmark::State& state)
{
    d3dx8test::MemoryDevice device;
    for (auto _ : state) {
        loadMesh(device, media().hull);
        loadMesh(device, media().sail);
        for (const Bytes& jpeg : media().skies)
            loadSky(device, jpeg);
    }
}
BENCHMARK(SceneLoaders)->Unit(benchmark::kMillisecond);

// Outside the budget, for reference: the environment cube of the sky, six
// 512 x 512 faces scaled to 128 with the default filter, then its mip chain.
void SkyCube(benchmark::State& state)
{
    d3dx8test::MemoryDevice device;
    std::vector<IDirect3DTexture8*> faces;
    for (int i = 0; i < 6; ++i) {
        IDirect3DTexture8* t = nullptr;
        D3DXCreateTextureFromFileInMemoryEx(
            &device, media().skies[size_t(i)].data(), UINT(media().skies[size_t(i)].size()), D3DX_DEFAULT, D3DX_DEFAULT,
            1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, nullptr, nullptr, &t);
        faces.push_back(t);
    }
    for (auto _ : state) {
        IDirect3DCubeTexture8* cube = nullptr;
        D3DXCreateCubeTexture(&device, 128, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &cube);
        for (int i = 0; i < 6; ++i) {
            IDirect3DSurface8 *from = nullptr, *to = nullptr;
            faces[size_t(i)]->GetSurfaceLevel(0, &from);
            cube->GetCubeMapSurface(D3DCUBEMAP_FACES(i), 0, &to);
            D3DXLoadSurfaceFromSurface(to, nullptr, nullptr, from, nullptr, nullptr, D3DX_DEFAULT, 0);
            from->Release();
            to->Release();
        }
        D3DXFilterTexture(cube, nullptr, 0, D3DX_DEFAULT);
        cube->Release();
    }
    for (IDirect3DTexture8* t : faces)
        t->Release();
}
BENCHMARK(SkyCube)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
