// Loading, drawing and lighting the yacht's meshes. The brightness runs from
// 0.6 on faces turned away from the shader's light to 1.0 on faces facing it.
#include "scene/scene_mesh.h"

#include "platform/d3dx8/d3dx8core.h"
#include "scene/cruise_camera.h"
#include "media/embedded_resources.h"
#include "scene/mesh_files.h"
#include "media/render_context.h"

#include <bit>
#include <cstring>

const char kMeshShaderText[] =
    "vs.1.1\n"
    "m4x4 oPos, v0, c4\n"
    "m3x3 r1, v3, c0\n"
    "dp3 r2.x, r1, -c9\n"
    "max r2.x, r2.x, c10.w\n"
    "mad r2.x, r2.x, c10.x, c10.y\n"
    "mov oD0, r2.x\n"
    "mov oT0.xy, v7\n";

// Stream 0: position in v0, normal in v3, texture coordinates in v7.
const DWORD kMeshShaderDeclaration[5] = {
    D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_REG(3, D3DVSDT_FLOAT3), D3DVSD_REG(7, D3DVSDT_FLOAT2),
    D3DVSD_END(),
};

void CSceneMesh::Load(WORD meshId, WORD textureId)
{
    UINT vertices = 0, faces = 0;
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    if (SUCCEEDED(LoadMeshFromResource(meshId, kVertexFormat, kVertexStride, &vertices, &faces, &vb, &ib))) {
        vertexCount = vertices;
        faceCount = faces;
        vertexBuffer.attach(vb);
        indexBuffer.attach(ib);
    }
    IDirect3DTexture8* loaded = nullptr;
    if (SUCCEEDED(CreateTextureFromResource(textureId, &loaded)) && loaded)
        texture.attach(loaded);
}

void CSceneMesh::Release()
{
    texture.reset();
    indexBuffer.reset();
    vertexBuffer.reset();
    vertexCount = 0;
    faceCount = 0;
}

void CSceneMesh::Draw()
{
    IDirect3DDevice8* device = renderContext.currentDevice;
    const CCruiseCamera* camera = renderContext.currentCamera;
    if (!device)
        return;
    // Bound even when nothing is drawn: the sail after an empty hull is
    // textured by what the hull binds.
    if (texture)
        device->SetTexture(0, texture);
    if (!camera || renderContext.currentMeshShader == 0 || !vertexBuffer || !indexBuffer || faceCount == 0)
        return;
    device->SetStreamSource(0, vertexBuffer, kVertexStride);
    device->SetIndices(indexBuffer, 0);

    D3DXMATRIX worldView, full, transposed;
    D3DXMatrixMultiply(&worldView, &world, &camera->view);
    D3DXMatrixMultiply(&full, &worldView, &camera->projection);
    D3DXMatrixTranspose(&transposed, &full);
    device->SetVertexShaderConstant(4, &transposed, 4);
    D3DXMatrixTranspose(&transposed, &world);
    device->SetVertexShaderConstant(0, &transposed, 4);

    device->SetVertexShader(renderContext.currentMeshShader);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, vertexCount, 0, faceCount);
}

HRESULT CreateMeshShader(DWORD* handle)
{
    IDirect3DDevice8* device = renderContext.currentDevice;
    if (!device || !handle)
        return D3DERR_INVALIDCALL;
    ID3DXBuffer* code = nullptr;
    HRESULT hr = D3DXAssembleShader(kMeshShaderText, sizeof kMeshShaderText - 1, 0, nullptr, &code, nullptr);
    if (FAILED(hr))
        return hr;
    hr = device->CreateVertexShader(kMeshShaderDeclaration, static_cast<const DWORD*>(code->GetBufferPointer()), handle,
                                    0);
    code->Release();
    return hr;
}

void SetMeshShaderLight(IDirect3DDevice8* device)
{
    const D3DXVECTOR4 towards(0.2f, -1.0f, -1.0f, 0.0f);
    D3DXVECTOR4 direction;
    D3DXVec4Normalize(&direction, &towards);
    // One step below the float nearest 0.4: the scale as the shader was tuned.
    const float brightness[4] = {std::bit_cast<float>(0x3ECCCCCCu), 0.6f, 0.0f, 0.0f};
    device->SetVertexShaderConstant(9, &direction, 1);
    device->SetVertexShaderConstant(10, brightness, 1);
}
