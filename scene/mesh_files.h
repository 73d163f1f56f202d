// X-file meshes from the embedded media: the loader object around the mesh
// library, the copy into one static vertex buffer and one 16-bit index buffer,
// the search for texture files that materials name, and the bounded copy of
// text. Parsing the files is the mesh library's.
#pragma once

#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8mesh.h"
#include "platform/win32/com_ptr.h"

class CXFileMesh {
public:
    explicit CXFileMesh(const char* objectName);
    ~CXFileMesh() { Destroy(); }
    CXFileMesh(const CXFileMesh&) = delete;
    CXFileMesh& operator=(const CXFileMesh&) = delete;

    HRESULT CreateFromResource(IDirect3DDevice8* device, WORD id);
    HRESULT SetVertexFormat(IDirect3DDevice8* device, DWORD format);
    void Destroy();

    char name[512] = "";
    win32::ComPtr<ID3DXMesh> mesh;
    DWORD materialCount = 0;
    D3DMATERIAL8* materials = nullptr;
    IDirect3DTexture8** textures = nullptr;
};

// On the render context's device. On failure the outputs are not written;
// a mesh that does not fit `stride`-byte vertices and 16-bit indices is
// refused with ErrMediaNotFound as well.
HRESULT LoadMeshFromResource(WORD id, DWORD format, DWORD stride, UINT* vertexCount, UINT* faceCount,
                             IDirect3DVertexBuffer8** vertexBuffer, IDirect3DIndexBuffer8** indexBuffer);

// `path` holds at least 260 characters.
HRESULT LocateMediaFile(char* path, const char* name);
const char* GetMediaDirectory();
// count (DWORD)-1: the whole text; otherwise at most count - 1 characters and
// a terminating zero.
void CopyString(char* destination, const char* source, DWORD count);
