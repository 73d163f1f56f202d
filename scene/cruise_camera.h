// The scene's camera: a slowly breathing orbit around the yacht driven by one
// scene angle, the three process-wide phases that start each run elsewhere on
// it, and the whole or half-view projections. Setting the device transforms
// from it is the scene's work.
#pragma once

#include "platform/d3dx8/d3dx8math.h"

// Which part of a view a scene shows.
enum ViewSplit : int { RightHalf = 0, LeftHalf = 1, WholeView = 2 };

struct CameraPhases {
    int radiusPhase = 0;
    int bearingPhase = 0;
    int heightPhase = 0;
};

// A rand() value 0..32767 as a phase 0..20.
constexpr int PhaseFromRand(int value) { return value / 1638; }
// Seeds the C generator with `seed` and draws the three phases in their order.
CameraPhases DrawCameraPhases(unsigned int seed);

// Drawn from the time seed before the application object exists; tests may
// replace it.
extern CameraPhases cameraPhases;

class CCruiseCamera {
public:
    CCruiseCamera() { ResetPose(); }

    void ResetPose();
    void SetProjection(UINT width, UINT height, ViewSplit split);
    void Advance(float angle) { Advance(angle, cameraPhases); }
    void Advance(float angle, const CameraPhases& phases);

    static D3DXVECTOR3 OrbitEye(float angle, const CameraPhases& phases, const D3DXVECTOR3& target);
    // The point the split views look at: it circles (10, 20, 0) at radius 20.
    static D3DXVECTOR3 OrbitLookAt(float angle);

    D3DXVECTOR3 eye;
    D3DXVECTOR3 target;
    D3DXVECTOR3 up;
    D3DXMATRIX view;
    D3DXMATRIX projection;
    bool orbitLook = true;
};
