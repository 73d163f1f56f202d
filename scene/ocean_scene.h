// The scene of one rendering device: camera, sky, sea and yacht, built from a
// parameter block, with the device state it sets once and the fixed order of
// each frame (depth clear, sky, water, hull, sail). Presenting is the
// framework's; the hooks that drive scenes are the ocean application's.
#pragma once

#include "media/resource_ids.h"
#include "scene/cruise_camera.h"
#include "scene/scene_params.h"
#include "scene/scene_mesh.h"

class CSkyBox;
class CWaterSurface;

class COceanScene {
public:
    COceanScene() = default;
    ~COceanScene();
    COceanScene(const COceanScene&) = delete;
    COceanScene& operator=(const COceanScene&) = delete;

    void Select(IDirect3DDevice8* newDevice);
    // Starts decoding the first scene's images on a worker thread, before any
    // device exists; the scene that loads them first takes them.
    static void PrefetchMedia();
    // Releases what an earlier Create made, then builds everything anew.
    void Create(const SceneParams& params);
    void SetupRenderState(const D3DSURFACE_DESC& backBuffer, ViewSplit split);
    void Advance(float angle);
    bool BeginFrame();
    void Draw();
    void EndFrame();
    // Everything the scene made on its device; it is empty afterwards.
    void Release();

    IDirect3DDevice8* device = nullptr;
    CCruiseCamera camera;
    CSkyBox* sky = nullptr;
    CWaterSurface* water = nullptr;
    CSceneMesh hull;
    CSceneMesh sail;
    DWORD meshShader = 0;

    // The half this scene was given when two screens share one view; kept so
    // that set-ups after a device reset show the same half.
    ViewSplit half = WholeView;
};
