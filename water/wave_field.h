// The sea's wave field: 256 smoothed noise tiles, their per-frame cross-fade
// into eight octave tiles and two periodic 128 x 128 height tables, and the two
// queries on them (height at a point, floating pose). Integer fixed point with
// 1.0 = 16384. The grid, its buffers and the shading are CWaterSurface's.
#pragma once

#include <cstdint>

namespace water {

inline constexpr int kTileSize = 16;
inline constexpr int kNoiseTileCount = 256;
inline constexpr int kOctaveCount = 8;
inline constexpr int kTableSize = 128;
inline constexpr int kTableCount = 2;

// The fixed-point weights of tiles F, F + 1 and F + 2 for an octave whose
// phase has the fraction phi and whose share of the sum is octaveWeight.
void OctaveBlendWeights(float phi, float octaveWeight, int32_t out[3]);

// Every wind strength w whose amplitude scale 1 / (3200 - 20w) is finite and
// positive passes unchanged; 160 and up, which the dialog never stores (it
// keeps 1..101), would make it infinite or negative and become 101, the
// strongest wind the dialog gives.
int GuardWindStrength(int windStrength);

// Round to nearest, ties to even; out-of-range and NaN give INT32_MIN.
int32_t NearestInt(float value);

} // namespace water

class WaveField {
public:
    explicit WaveField(int windStrength);

    void BuildNoiseTiles();
    void Animate();
    float HeightAt(float x, float z) const;
    // Row-vector world matrix of a body floating at the origin.
    void FloatPose(float halfWidth, float halfLength, float out[4][4]) const;

    // Shared by every surface of the process: each Animate smooths it with its
    // own frame time.
    static float phaseStep;

    alignas(32) int32_t noiseTiles[water::kNoiseTileCount][water::kTileSize][water::kTileSize] = {};
    alignas(32) int32_t octaveTiles[water::kOctaveCount][water::kTileSize][water::kTileSize] = {};
    alignas(32) int32_t heightTables[water::kTableCount][water::kTableSize][water::kTableSize] = {};
    int32_t octaveCount = 0;
    float octaveWeights[water::kOctaveCount] = {};
    float phase = 0;
    uint32_t lastTime = 0;
    float offsetX = 0;
    float offsetZ = 0;
    float amplitudeScale = 0;

    // How many height tables HeightAt reads: octaveCount / 4, at most two.
    int TablesInUse() const;
};
