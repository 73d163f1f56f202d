// The speed factor and the view split of a scene.
#include "scene/scene_params.h"

// Supplies a scene's speed factor (speed 50 gives 1.0), its half of a shared view, and the device
// check for its mesh shader.
float SpeedFactor(bool preview, DWORD speed)
{
    if (preview)
        return 0.0f;
    return static_cast<float>(speed) * 0.01f + 0.5f;
}

ViewSplit ChooseSplit(DWORD screenDeviceCount, DWORD allScreensSame, DWORD* splitCount, ViewSplit kept)
{
    if (screenDeviceCount != 2)
        return WholeView;
    const bool first = *splitCount == 0;
    // Counted even when the scene keeps its half, so a later new scene is no longer first.
    ++*splitCount;
    if (kept == LeftHalf || kept == RightHalf)
        return kept;
    if (allScreensSame == 1)
        return first ? RightHalf : LeftHalf;
    return first ? LeftHalf : RightHalf;
}

HRESULT AcceptMeshShaderDevice(const D3DCAPS8& caps, DWORD behaviour)
{
    constexpr DWORD hardwareOrMixed = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING;
    // Software vertex processing passes whatever version the caps report.
    if ((behaviour & hardwareOrMixed) && caps.VertexShaderVersion < D3DVS_VERSION(1, 0))
        return E_FAIL;
    return S_OK;
}
