// Cameras for the water's tests and benchmark: a look-at view with the saver's
// 60-degree projection, and points along an orbit like the saver's own.
#pragma once

#include "platform/d3dx8/d3dx8math.h"

#include <cmath>

namespace watertest {

struct Camera {
    D3DXMATRIX view, projection;
};

inline Camera LookFrom(D3DXVECTOR3 eye, D3DXVECTOR3 at, float aspect = 4.0f / 3.0f)
{
    Camera c;
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXMatrixLookAtRH(&c.view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovRH(&c.projection, 1.0471976f, aspect, 1.0f, 2000.0f);
    return c;
}

// 50 to 130 out, 10 to 50 up, looking at the mast.
inline Camera Orbit(float angle)
{
    const float r = 90 + 40 * std::sin(0.25f * (angle + 3));
    const float h = 10 + 20 * std::sin(0.6666667f * (angle + 7));
    const float bearing = 0.2f * (angle + 11);
    return LookFrom({r * std::sin(bearing), 20 + h, r * std::cos(bearing)}, {0, 20, 0});
}

} // namespace watertest
