// The block a scene is built from, and the two choices the ocean application
// makes for it: the speed factor of the scene angle and the view split.
#pragma once

#include "platform/d3d8/d3d8caps.h"
#include "scene/cruise_camera.h"

struct SceneParams {
    IDirect3DDevice8* device = nullptr;
    D3DSURFACE_DESC backBuffer{};
    int waterQuality = 1;
    int windStrength = 0;
    ViewSplit split = WholeView;
};

// The factor that turns application time into the scene angle: 0 in the
// preview, otherwise "Speed" x 0.01 + 0.5.
float SpeedFactor(bool preview, DWORD speed);

// The view split of a scene set up while `screenDeviceCount` devices exist.
// Only exactly two split the view; a scene that already has a half keeps it,
// and a new one takes the next half from `splitCount` (which it advances).
ViewSplit ChooseSplit(DWORD screenDeviceCount, DWORD allScreensSame, DWORD* splitCount, ViewSplit kept);

// Whether a device configuration can run the mesh shader: hardware or mixed
// vertex processing needs vertex shader version 1.0 or later.
HRESULT AcceptMeshShaderDevice(const D3DCAPS8& caps, DWORD behaviour);
