// The speed factor and the view split of a scene.
#include "scene/scene_params.h"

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
    ++*splitCount;
    if (kept == LeftHalf || kept == RightHalf)
        return kept;
    if (allScreensSame == 1)
        return first ? RightHalf : LeftHalf;
    return first ? LeftHalf : RightHalf;
}

HRESULT AcceptMeshShaderDevice(const D3DCAPS8& caps, DWORD behaviour)
{
    constexpr DWORD hardwareOrMixed = 0x40 | 0x80;
    if ((behaviour & hardwareOrMixed) && caps.VertexShaderVersion < 0xFFFE0100u)
        return E_FAIL;
    return S_OK;
}
