// The camera's orbit and projections. Sines run in double precision and
// results are stored as floats; this file is built without contraction so the
// numbers do not depend on the compiler.
#include "scene/cruise_camera.h"

#include "platform/win32/crt_random.h"

#include <cmath>
#include <ctime>

// Turns a scene angle into an orbiting eye point and a view matrix, and builds the projection for
// a whole or half view. Random phases drawn once at start-up offset the orbit. SetProjection must
// follow ResetPose, which turns orbitLook on: a whole view clears the flag, a half view leaves it
// as found, and Advance reads it.
CameraPhases DrawCameraPhases(unsigned int seed)
{
    crt_srand(seed);
    CameraPhases phases;
    phases.radiusPhase = PhaseFromRand(crt_rand());
    phases.bearingPhase = PhaseFromRand(crt_rand());
    phases.heightPhase = PhaseFromRand(crt_rand());
    return phases;
}

CameraPhases cameraPhases = DrawCameraPhases(static_cast<unsigned int>(std::time(nullptr)));

void CCruiseCamera::ResetPose()
{
    eye = D3DXVECTOR3(10, 20, 0);
    target = D3DXVECTOR3(0, 20, 0);
    up = D3DXVECTOR3(0, 1, 0);
    orbitLook = true;
}

D3DXVECTOR3 CCruiseCamera::OrbitEye(float angle, const CameraPhases& phases, const D3DXVECTOR3& target)
{
    const double a = angle;
    // Swings between 50 and 130 around the target; one breath takes 8 pi of angle.
    const double radius = 90.0 + 40.0 * std::sin(0.25 * (a + phases.radiusPhase));
    const double height = 10.0 + 20.0 * std::sin(0.6666667 * (a + phases.heightPhase));
    // A full turn takes 10 pi of angle; bearing 0 puts the eye on the +z side of the target.
    const double bearing = 0.2 * (a + phases.bearingPhase);
    return D3DXVECTOR3(static_cast<float>(target.x + radius * std::sin(bearing)), static_cast<float>(target.y + height),
                       static_cast<float>(target.z + radius * std::cos(bearing)));
}

D3DXVECTOR3 CCruiseCamera::OrbitLookAt(float angle)
{
    const double a = angle;
    return D3DXVECTOR3(static_cast<float>(10.0 + 20.0 * std::sin(a)), 20.0f, static_cast<float>(20.0 * std::cos(a)));
}

void CCruiseCamera::Advance(float angle, const CameraPhases& phases)
{
    eye = OrbitEye(angle, phases, target);
    const D3DXVECTOR3 lookAt = orbitLook ? OrbitLookAt(angle) : target;
    D3DXMatrixLookAtRH(&view, &eye, &lookAt, &up);
}

void CCruiseCamera::SetProjection(UINT width, UINT height, ViewSplit split)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    if (split != LeftHalf && split != RightHalf) {
        D3DXMatrixPerspectiveFovRH(&projection, 1.0471976f, w / h, 1.0f, 2000.0f);
        orbitLook = false;
        return;
    }
    D3DXMATRIX perspective;
    D3DXMatrixPerspectiveFovRH(&perspective, 0.7330383f, 2.0f * w / h, 1.0f, 10000.0f);
    D3DXMATRIX shift;
    // Applied after the perspective, this moves x by one half-screen once divided by w. With the
    // doubling below, the left half's -1..0 becomes -1..1.
    D3DXMatrixTranslation(&shift, split == LeftHalf ? 1.0f : -1.0f, 0.0f, 0.0f);
    D3DXMatrixMultiply(&projection, &perspective, &shift);
    // Scales only the x term; the shift sits in m[2][0] and must stay undoubled.
    projection.m[0][0] *= 2.0f;
}
