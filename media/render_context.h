// The process-wide values that name the scene being worked on: its device,
// its mesh shader and its camera. Only the scene's Select writes them; the
// water, sky, meshes and loaders create and draw on the current device.
#pragma once

#include "platform/d3d8/d3d8.h"

class CCruiseCamera;

struct RenderContext {
    IDirect3DDevice8* currentDevice = nullptr;
    DWORD currentMeshShader = 0;
    CCruiseCamera* currentCamera = nullptr;
};

inline RenderContext renderContext;
