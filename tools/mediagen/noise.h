// Deterministic noise for the generators: integer hashing, a seeded random
// stream, and gradient noise in two and three dimensions with fractal sums.
// Nothing here depends on the C library's generator or on the platform.
#pragma once

#include <cstdint>

namespace mediagen {

uint32_t Hash(uint32_t x);
uint32_t Hash(int32_t x, int32_t y, uint32_t seed);
uint32_t Hash(int32_t x, int32_t y, int32_t z, uint32_t seed);

// A small, stable random stream (xorshift-multiply); the same seed gives the same numbers.
class Random {
public:
    explicit Random(uint64_t seed);
    uint32_t Next();
    double Uniform(); // [0, 1)
    double Range(double low, double high);
    double Gaussian();

private:
    uint64_t state;
};

// Gradient noise, roughly in [-1, 1], with period `period` cells when period > 0.
double Noise2(double x, double y, uint32_t seed, int32_t period = 0);
double Noise3(double x, double y, double z, uint32_t seed);

// Fractal sums of octaves with gain 0.5 and lacunarity 2, normalised to about [-1, 1].
double Fbm2(double x, double y, int octaves, uint32_t seed, int32_t period = 0);
double Fbm3(double x, double y, double z, int octaves, uint32_t seed);

double Smoothstep(double edge0, double edge1, double x);
double Clamp(double x, double low, double high);
double Mix(double a, double b, double t);

} // namespace mediagen
