// The yacht's meshes: one static vertex and index buffer each, an optional
// texture, drawn with the scene's own vertex shader that lights them with a
// fixed light. Loading the X files is mesh_files; the pose comes from the sea.
#pragma once

#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"
#include "platform/win32/com_ptr.h"

class CSceneMesh {
public:
    CSceneMesh() = default;
    ~CSceneMesh() { Release(); }
    CSceneMesh(const CSceneMesh&) = delete;
    CSceneMesh& operator=(const CSceneMesh&) = delete;

    // Texture id 0: none (the texture held before stays).
    void Load(WORD meshId, WORD textureId);
    // On the render context's device with its camera and mesh shader; draws
    // nothing while the mesh is empty or no mesh shader exists, but binds its
    // texture all the same.
    void Draw();
    // Texture, then index buffer, then vertex buffer; the mesh is empty after.
    void Release();

    static constexpr DWORD kVertexFormat = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    static constexpr UINT kVertexStride = 32;

    D3DXMATRIX world{D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)};
    win32::ComPtr<IDirect3DVertexBuffer8> vertexBuffer;
    UINT vertexCount = 0;
    win32::ComPtr<IDirect3DIndexBuffer8> indexBuffer;
    UINT faceCount = 0;
    win32::ComPtr<IDirect3DTexture8> texture;
};

// The mesh shader's program text and its stream declaration.
extern const char kMeshShaderText[];
extern const DWORD kMeshShaderDeclaration[5];

// Assembles the shader and creates it on the render context's device.
HRESULT CreateMeshShader(DWORD* handle);
// The shader's light: direction in c9 and brightness scale, offset and floor in c10.
void SetMeshShaderLight(IDirect3DDevice8* device);
