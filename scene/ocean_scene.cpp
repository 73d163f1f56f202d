// The scene's set-up, per-frame update and draw. Nothing here allocates after
// Create: the per-frame path only sets state and draws what Create made.
#include "scene/ocean_scene.h"

#include "media/embedded_resources.h"
#include "media/render_context.h"
#include "water/sky_box.h"
#include "water/water_surface.h"

namespace {

void SetStageStates(IDirect3DDevice8* device, DWORD stage, DWORD colorOp)
{
    const struct {
        D3DTEXTURESTAGESTATETYPE state;
        DWORD value;
    } states[] = {
        {D3DTSS_COLOROP, colorOp},          {D3DTSS_COLORARG1, D3DTA_TEXTURE},  {D3DTSS_COLORARG2, D3DTA_CURRENT},
        {D3DTSS_ALPHAOP, D3DTOP_DISABLE},   {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},  {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
        {D3DTSS_MINFILTER, D3DTEXF_LINEAR}, {D3DTSS_MAGFILTER, D3DTEXF_LINEAR}, {D3DTSS_MIPFILTER, D3DTEXF_POINT},
        {D3DTSS_TEXCOORDINDEX, 0},
    };
    for (const auto& s : states)
        device->SetTextureStageState(stage, s.state, s.value);
}

} // namespace

COceanScene::~COceanScene()
{
    // The framework has normally released everything through the device
    // hooks; a shader handle that is left dies with its device, which may be
    // gone by now, so it is not deleted here.
    meshShader = 0;
    Release();
}

void COceanScene::Select(IDirect3DDevice8* newDevice)
{
    renderContext.currentDevice = newDevice;
    renderContext.currentMeshShader = meshShader;
    renderContext.currentCamera = &camera;
}

void COceanScene::Release()
{
    hull.Release();
    sail.Release();
    delete water;
    water = nullptr;
    delete sky;
    sky = nullptr;
    if (meshShader != 0 && device)
        device->DeleteVertexShader(meshShader);
    meshShader = 0;
    if (renderContext.currentCamera == &camera)
        renderContext.currentMeshShader = 0;
}

void COceanScene::PrefetchMedia()
{
    // The environment cube's faces are scaled on the worker too: on the main
    // thread that is most of building the scene.
    for (WORD face = 0; face < 6; ++face)
        PrefetchImageResource(static_cast<WORD>(kSkyFirstFace + face), CSkyBox::kCubeEdge);
    PrefetchImageResource(kHullTexture);
}

void COceanScene::Create(const SceneParams& params)
{
    Release();
    device = params.device;
    hull.Load(kHullMesh, kHullTexture);
    sail.Load(kSailMesh, 0);
    sky = CSkyBox::Create(device, kSkyFirstFace, 2000.0f);
    water = CWaterSurface::Create(params.waterQuality, params.windStrength);
    if (water)
        water->SetupShading(kWaterEffect, sky);
    DWORD shader = 0;
    if (SUCCEEDED(CreateMeshShader(&shader)))
        meshShader = shader;
    // The meshes draw with the context's shader: the one just made, while
    // this scene is the selected one.
    if (renderContext.currentCamera == &camera)
        renderContext.currentMeshShader = meshShader;
    SetupRenderState(params.backBuffer, params.split);
}

void COceanScene::SetupRenderState(const D3DSURFACE_DESC& backBuffer, ViewSplit split)
{
    camera.ResetPose();
    camera.SetProjection(backBuffer.Width, backBuffer.Height, split);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_PROJECTION, &camera.projection);

    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    SetStageStates(device, 0, D3DTOP_SELECTARG1);
    SetStageStates(device, 1, D3DTOP_DISABLE);

    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 0};
    light.Specular = {1, 1, 1, 0};
    light.Direction = {1, -1, 0};
    SetMeshShaderLight(device);
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
}

void COceanScene::Advance(float angle)
{
    camera.Advance(angle);
    device->SetTransform(D3DTS_VIEW, &camera.view);
    if (water) {
        water->FloatPose(10.0f, 20.0f, &hull.world);
        water->Animate();
    }
}

bool COceanScene::BeginFrame()
{
    if (FAILED(device->BeginScene()))
        return false;
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    if (sky)
        sky->Draw(device, camera.view);
    return true;
}

void COceanScene::Draw()
{
    if (water) {
        water->offsetZ += 0.15f;
        water->Draw(camera.view, camera.projection);
        water->FloatPose(10.0f, 20.0f, &hull.world);
    }
    sail.world = hull.world;
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    hull.Draw();
    sail.Draw();
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
}

void COceanScene::EndFrame() { device->EndScene(); }
