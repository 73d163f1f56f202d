// Gradient noise with hashed gradients and quintic fade; all arithmetic is in
// doubles with fixed evaluation order so the results repeat bit for bit.
#include "tools/mediagen/noise.h"

#include <cmath>

namespace mediagen {

// Builds repeatable noise from integer mixing: the coordinate hashes chain the one-word hash over
// the axes and the seed, and the gradient noise uses them to pick a fixed direction at each
// lattice point. Noise2 and Noise3 blend the corner values of one cell, and the Fbm functions add
// octaves of them with halving weight. Random stands apart: it carries state, so its results
// depend on the order of the draws, while the noise functions keep none.
uint32_t Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

uint32_t Hash(int32_t x, int32_t y, uint32_t seed)
{
    return Hash(static_cast<uint32_t>(x) * 0x8da6b343U ^ Hash(static_cast<uint32_t>(y) * 0xd8163841U ^ seed));
}

uint32_t Hash(int32_t x, int32_t y, int32_t z, uint32_t seed)
{
    return Hash(static_cast<uint32_t>(z) * 0xcb1ab31fU ^ Hash(x, y, seed));
}

Random::Random(uint64_t seed) : state(seed * 0x9e3779b97f4a7c15ULL + 0x632be59bd9b4e019ULL) {}

uint32_t Random::Next()
{
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return static_cast<uint32_t>((state * 0x2545f4914f6cdd1dULL) >> 32);
}

double Random::Uniform() { return Next() / 4294967296.0; }

double Random::Range(double low, double high) { return low + (high - low) * Uniform(); }

// Each uniform has variance 1/12, so four sum to 1/3 and the factor, the square root of 3, brings
// the variance to 1. Results stay within about 3.46 of zero, and one call takes four draws from
// the stream.
double Random::Gaussian()
{
    // Sum of four uniforms: close enough to normal for texture and sound work, and exact to repeat.
    return (Uniform() + Uniform() + Uniform() + Uniform() - 2.0) * 1.7320508075688772;
}

namespace {

// First and second derivatives vanish at 0 and 1, so neighbouring cells join without visible
// creases.
double Fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

int32_t Wrap(int32_t i, int32_t period)
{
    if (period <= 0)
        return i;
    // The remainder of a negative index is negative or zero in C++: with period 8, -1 gives -1 and
    // is moved to 7, while 8 gives 0.
    const int32_t m = i % period;
    return m < 0 ? m + period : m;
}

double Gradient2(int32_t ix, int32_t iy, uint32_t seed, double dx, double dy)
{
    const double angle = (Hash(ix, iy, seed) & 0xffffU) * (6.283185307179586 / 65536.0);
    return std::cos(angle) * dx + std::sin(angle) * dy;
}

double Gradient3(int32_t ix, int32_t iy, int32_t iz, uint32_t seed, double dx, double dy, double dz)
{
    static const double dirs[12][3] = {{1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},
                                       {1, 0, -1}, {-1, 0, -1}, {0, 1, 1},  {0, -1, 1},  {0, 1, -1}, {0, -1, -1}};
    const double* g = dirs[Hash(ix, iy, iz, seed) % 12U];
    return g[0] * dx + g[1] * dy + g[2] * dz;
}

} // namespace

double Noise2(double x, double y, uint32_t seed, int32_t period)
{
    const double fx = std::floor(x), fy = std::floor(y);
    const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    const double dx = x - fx, dy = y - fy;
    const int32_t x0 = Wrap(ix, period), x1 = Wrap(ix + 1, period);
    const int32_t y0 = Wrap(iy, period), y1 = Wrap(iy + 1, period);
    const double n00 = Gradient2(x0, y0, seed, dx, dy);
    const double n10 = Gradient2(x1, y0, seed, dx - 1.0, dy);
    const double n01 = Gradient2(x0, y1, seed, dx, dy - 1.0);
    const double n11 = Gradient2(x1, y1, seed, dx - 1.0, dy - 1.0);
    const double u = Fade(dx), v = Fade(dy);
    // With unit gradients the blend peaks at about 0.707, so the square root of 2 stretches it to
    // about 1. At lattice points the result is 0.
    return 1.41421356 * Mix(Mix(n00, n10, u), Mix(n01, n11, u), v);
}

double Noise3(double x, double y, double z, uint32_t seed)
{
    const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy), iz = static_cast<int32_t>(fz);
    const double dx = x - fx, dy = y - fy, dz = z - fz;
    const double u = Fade(dx), v = Fade(dy), w = Fade(dz);
    double c[2];
    for (int k = 0; k < 2; ++k) {
        const double n00 = Gradient3(ix, iy, iz + k, seed, dx, dy, dz - k);
        const double n10 = Gradient3(ix + 1, iy, iz + k, seed, dx - 1.0, dy, dz - k);
        const double n01 = Gradient3(ix, iy + 1, iz + k, seed, dx, dy - 1.0, dz - k);
        const double n11 = Gradient3(ix + 1, iy + 1, iz + k, seed, dx - 1.0, dy - 1.0, dz - k);
        c[k] = Mix(Mix(n00, n10, u), Mix(n01, n11, u), v);
    }
    return Mix(c[0], c[1], w);
}

double Fbm2(double x, double y, int octaves, uint32_t seed, int32_t period)
{
    double sum = 0.0, amplitude = 1.0, norm = 0.0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * Noise2(x, y, seed + static_cast<uint32_t>(i) * 7919U, period);
        norm += amplitude;
        amplitude *= 0.5;
        x *= 2.0;
        y *= 2.0;
        // The coordinates have doubled, so the period in cells must double too for the sum to
        // repeat over the same input distance: 4 cells become 8 in the second octave.
        if (period > 0)
            period *= 2;
    }
    return sum / norm;
}

double Fbm3(double x, double y, double z, int octaves, uint32_t seed)
{
    double sum = 0.0, amplitude = 1.0, norm = 0.0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * Noise3(x, y, z, seed + static_cast<uint32_t>(i) * 7919U);
        norm += amplitude;
        amplitude *= 0.5;
        // Slightly off 2, so that the lattice points of the octaves, where the noise is 0, mostly
        // do not coincide. There is no period to keep here.
        x *= 2.03;
        y *= 2.03;
        z *= 2.03;
    }
    return sum / norm;
}

double Smoothstep(double edge0, double edge1, double x)
{
    // The edges must differ. With edges 0 and 2, x = 0.5 gives t = 0.25 and a result of 0.15625;
    // edge0 above edge1 makes a falling ramp.
    const double t = Clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

double Clamp(double x, double low, double high) { return x < low ? low : (x > high ? high : x); }

double Mix(double a, double b, double t) { return a + (b - a) * t; }

} // namespace mediagen
