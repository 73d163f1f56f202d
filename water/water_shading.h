// The water effect held by a CWaterSurface: one owned reference, released
// with the surface. The shading operations themselves are members of
// CWaterSurface (water_shading.cpp).
#pragma once

#include "platform/d3dx8/d3dx8effect.h"

namespace water {

class ShadingEffect {
public:
    ShadingEffect() = default;
    ~ShadingEffect() { Reset(nullptr); }
    ShadingEffect(const ShadingEffect&) = delete;
    ShadingEffect& operator=(const ShadingEffect&) = delete;

    // Takes over the reference of `fresh`, releasing the one held before.
    void Reset(ID3DXEffect* fresh)
    {
        if (effect)
            effect->Release();
        effect = fresh;
    }
    ID3DXEffect* get() const { return effect; }
    ID3DXEffect* operator->() const { return effect; }
    explicit operator bool() const { return effect != nullptr; }

private:
    ID3DXEffect* effect = nullptr;
};

} // namespace water
