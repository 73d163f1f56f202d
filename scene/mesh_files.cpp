// The X-file loader around the mesh library and the copy of its merged mesh
// into drawing buffers; the media-file search for materials' textures.
#include "scene/mesh_files.h"

#include "platform/d3d8/memory_resources.h"
#include "platform/d3dx8/d3dx8mesh.h"
#include "platform/d3dx8/d3dx8tex.h"
#include "media/embedded_resources.h"
#include "media/render_context.h"
#include "shell/saver_errors.h"

#include <cstring>
#include <new>

namespace {
// Loaded and cloned meshes stay in system memory because they are only a source:
// LoadMeshFromResource locks their buffers and copies them into managed ones for drawing.
constexpr DWORD kSystemMemory = D3DXMESH_SYSTEMMEM;
constexpr DWORD kOptimizeFlags = D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE;

// Copies `bytes` from one lockable buffer into another.
template <class From, class To> HRESULT CopyBuffer(From* from, To* to, UINT bytes)
{
    // Both buffers must hold at least `bytes`. The source is unlocked even when the target cannot
    // be locked, and that failure is what the caller gets.
    BYTE* source = nullptr;
    BYTE* target = nullptr;
    HRESULT hr = from->Lock(0, 0, &source, 0);
    if (FAILED(hr))
        return hr;
    hr = to->Lock(0, 0, &target, 0);
    if (SUCCEEDED(hr)) {
        std::memcpy(target, source, bytes);
        to->Unlock();
    }
    from->Unlock();
    return hr;
}
} // namespace

CXFileMesh::CXFileMesh(const char* objectName) { CopyString(name, objectName, sizeof name); }

HRESULT CXFileMesh::CreateFromResource(IDirect3DDevice8* device, WORD id)
{
    DWORD size = 0;
    const BYTE* bytes = FindEmbeddedResource(id, &size);
    if (!bytes)
        return E_FAIL;

    // Held in smart pointers so that each early return below releases them.
    win32::ComPtr<ID3DXBuffer> adjacency;
    win32::ComPtr<ID3DXBuffer> materialBuffer;
    DWORD count = 0;
    ID3DXMesh* loaded = nullptr;
    HRESULT hr = D3DXLoadMeshFromXInMemory(const_cast<BYTE*>(bytes), size, kSystemMemory, device, &adjacency,
                                           &materialBuffer, &count, &loaded);
    if (FAILED(hr))
        return hr;
    mesh.attach(loaded);

    // Needs the adjacency the loader produced. Compacting can drop unused vertices, so counts are
    // read only after this step.
    hr = mesh->OptimizeInplace(kOptimizeFlags, static_cast<const DWORD*>(adjacency->GetBufferPointer()), nullptr,
                               nullptr, nullptr);
    if (FAILED(hr))
        return hr;

    // Materials are optional: if either allocation fails, materialCount stays 0 and the load still
    // succeeds with the geometry alone.
    if (materialBuffer && count > 0) {
        materials = new (std::nothrow) D3DMATERIAL8[count];
        // The trailing parentheses null the slots, so a material without a texture leaves a null
        // entry for Destroy to pass over.
        textures = new (std::nothrow) IDirect3DTexture8*[count]();
        if (materials && textures) {
            materialCount = count;
            const D3DXMATERIAL* source = static_cast<const D3DXMATERIAL*>(materialBuffer->GetBufferPointer());
            for (DWORD i = 0; i < count; ++i) {
                materials[i] = source[i].MatD3D;
                // X files carry no ambient colour, so the diffuse one stands in.
                materials[i].Ambient = materials[i].Diffuse;
                if (!source[i].pTextureFilename)
                    continue;
                char fileName[260];
                CopyString(fileName, source[i].pTextureFilename, sizeof fileName);
                char path[260];
                LocateMediaFile(path, fileName);
                // A texture that cannot be loaded leaves its slot null and does not fail the mesh.
                if (FAILED(D3DXCreateTextureFromFileA(device, path, &textures[i])))
                    textures[i] = nullptr;
            }
        }
    }
    return S_OK;
}

// Replaces the mesh with a clone in the requested layout and recomputes its normals, overwriting
// those from the file. Without a mesh it does nothing and succeeds; if cloning fails the old mesh
// stays.
HRESULT CXFileMesh::SetVertexFormat(IDirect3DDevice8* device, DWORD format)
{
    if (!mesh)
        return S_OK;
    ID3DXMesh* clone = nullptr;
    if (FAILED(mesh->CloneMeshFVF(kSystemMemory, format, device, &clone)))
        return E_FAIL;
    mesh.attach(clone);
    D3DXComputeNormals(mesh, nullptr);
    return S_OK;
}

// Textures go first, while materialCount still tells how many there are. Everything ends null or
// zero, so the destructor can run this again after an explicit call.
void CXFileMesh::Destroy()
{
    if (textures) {
        for (DWORD i = 0; i < materialCount; ++i)
            win32::SafeRelease(textures[i]);
        delete[] textures;
        textures = nullptr;
    }
    delete[] materials;
    materials = nullptr;
    mesh.reset();
    materialCount = 0;
}

HRESULT LoadMeshFromResource(WORD id, DWORD format, DWORD stride, UINT* vertexCount, UINT* faceCount,
                             IDirect3DVertexBuffer8** vertexBuffer, IDirect3DIndexBuffer8** indexBuffer)
{
    IDirect3DDevice8* device = renderContext.currentDevice;
    if (!device || !vertexCount || !faceCount || !vertexBuffer || !indexBuffer)
        return E_INVALIDARG;
    // Lives only for this call; its materials and textures are dropped on return, and only the
    // copied geometry goes out.
    CXFileMesh loader("XFileMesh");
    if (FAILED(loader.CreateFromResource(device, id)))
        return ErrMediaNotFound;
    // The result is not tested: a failed clone keeps the old mesh, and the format check below
    // decides whether that one will do.
    loader.SetVertexFormat(device, format);

    // Fetched after the format change, which replaces the mesh object.
    ID3DXMesh* mesh = loader.mesh;
    const UINT vertices = mesh->GetNumVertices();
    const UINT faces = mesh->GetNumFaces();
    // The drawing layout is `stride`-byte vertices and 16-bit indices: a mesh
    // the clone could not bring there is refused rather than copied wrongly.
    if (mesh->GetFVF() != format || d3d8::VertexSizeFromFvf(format) != stride ||
        (mesh->GetOptions() & D3DXMESH_32BIT) || vertices > 65535 || vertices == 0 || faces == 0)
        return ErrMediaNotFound;

    // These own the new buffers until both copies succeed; a failure in between releases them.
    win32::ComPtr<IDirect3DIndexBuffer8> indices;
    win32::ComPtr<IDirect3DVertexBuffer8> vertexData;
    // Three 2-byte indices a face: 100 faces take 600 bytes.
    HRESULT hr =
        device->CreateIndexBuffer(faces * 3 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices);
    if (SUCCEEDED(hr)) {
        win32::ComPtr<IDirect3DIndexBuffer8> source;
        hr = mesh->GetIndexBuffer(&source);
        if (SUCCEEDED(hr))
            hr = CopyBuffer(source.get(), indices.get(), faces * 3 * 2);
    }
    if (SUCCEEDED(hr))
        hr = device->CreateVertexBuffer(vertices * stride, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vertexData);
    if (SUCCEEDED(hr)) {
        win32::ComPtr<IDirect3DVertexBuffer8> source;
        hr = mesh->GetVertexBuffer(&source);
        if (SUCCEEDED(hr))
            hr = CopyBuffer(source.get(), vertexData.get(), vertices * stride);
    }
    if (FAILED(hr))
        return hr;
    *vertexCount = vertices;
    *faceCount = faces;
    *vertexBuffer = vertexData.detach();
    *indexBuffer = indices.detach();
    return S_OK;
}
