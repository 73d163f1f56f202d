// The water's shading: the embedded effect that lights the grid's vertex
// colour and blends the sky's environment cube over it through the
// camera-space reflection vector, and the per-frame draw inside its passes.
// The grid itself and the wave field are the surface's other files.
#include "water/water_surface.h"

#include "media/embedded_resources.h"
#include "water/sky_box.h"

HRESULT CWaterSurface::SetupShading(WORD effectId, const CSkyBox* sky)
{
    ID3DXEffect* created = nullptr;
    const HRESULT hr = CreateEffectFromResource(device, effectId, &created);
    if (FAILED(hr))
        return hr;
    effect.attach(created);

    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    effect->SetMatrix("mENV", &identity);
    effect->SetTexture("tENV", sky ? sky->environmentCube.get() : nullptr);
    effect->SetTechnique(nullptr);

    D3DMATERIAL8 material{};
    material.Specular = {0.5f, 0.5f, 0.5f, 1.0f};
    material.Power = 100.0f;
    device->SetMaterial(&material);
    return 0;
}

D3DXMATRIX CWaterSurface::EnvironmentTransform(const D3DXMATRIX& view)
{
    D3DXMATRIX rotation;
    D3DXMatrixInverse(&rotation, nullptr, &view);
    rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0.0f;
    D3DXMATRIX flipZ;
    D3DXMatrixScaling(&flipZ, 1.0f, 1.0f, -1.0f);
    D3DXMATRIX result;
    D3DXMatrixMultiply(&result, &rotation, &flipZ);
    return result;
}

void CWaterSurface::Draw(const D3DXMATRIX& view, const D3DXMATRIX& projection)
{
    // Without the effect the grid would be drawn in whatever state the scene
    // left, so an unshaded sea is not drawn at all.
    if (!effect)
        return;
    const D3DXMATRIX environment = EnvironmentTransform(view);
    effect->SetMatrix("mENV", &environment);
    UINT passes = 0;
    if (FAILED(effect->Begin(&passes, 0)))
        return;
    D3DXMATRIX range;
    if (ComputeRangeMatrix(view, projection, &range))
        for (UINT pass = 0; pass < passes; ++pass) {
            effect->Pass(pass);
            UpdateAndDrawGrid(pass, range);
        }
    effect->End();
}
