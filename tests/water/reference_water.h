// A plain scalar wave field and grid fill, written straight from the rules
// with no tables of steps and no vectors: the yardstick the optimised water
// code must match bit for bit. Shared by the tests and the benchmark.
#pragma once

#include "water/grid_fill.h"

#include <cstdint>

namespace reference {

struct Field {
    int32_t noise[256][16][16];
    int32_t octave[8][16][16];
    int32_t tables[2][128][128];
    int octaveCount = 0;
    float weights[8] = {};
    float phase = 0;
    uint32_t lastTime = 0;
    float offsetX = 0, offsetZ = 0;
    float amplitudeScale = 0;
};

// Draws 65536 values from the process generator.
void BuildNoiseTiles(Field& field);
// Advances to the clock reading now, smoothing the shared step.
void Animate(Field& field, uint32_t now, float& phaseStep);
float HeightAt(const Field& field, float x, float z);
// Positions and interior normals of a columns x rows grid spanned by corners.
void FillGrid(const Field& field, const water::HomogeneousPoint corners[4], int columns, int rows,
              water::WaterVertex* vertices);

} // namespace reference
