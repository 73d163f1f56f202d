// The sky: one continuous sky at sea, evaluated per world direction, and the
// six cube faces rendered from it with the cube-map face conventions and the
// z negation that the water's reflection lookup uses.
#pragma once

#include "tools/mediagen/image_io.h"

namespace mediagen {

struct Vec3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

constexpr int kSkyFaceSize = 512;

// Linear colour of the sky seen along the world direction (any length, not zero).
Vec3 SkyRadiance(Vec3 direction);

// The world direction that cube face `face` (0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z)
// shows at face coordinates s, t in [-1, 1] (s to the right, t downwards).
Vec3 CubeFaceDirection(int face, double s, double t);

Image RenderSkyFace(int face, int size);

// The direction of the sun glow (unit length).
Vec3 SunDirection();

} // namespace mediagen
