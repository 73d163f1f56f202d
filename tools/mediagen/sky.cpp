// A sky gradient with horizon haze and a sun glow, and a layer of cumulus and
// stratocumulus seen from below: a two-dimensional cloud field at a fixed
// altitude, lit by sampling its thickness towards the sun. Just below the
// horizon the sky shows the far sea (the sky mirrored); deeper down the colour
// depends on elevation alone, so the bottom face is the same in any
// orientation of the box.
#include "tools/mediagen/sky.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "tools/mediagen/noise.h"

namespace mediagen {
namespace {

Vec3 Normalize(Vec3 v)
{
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}

double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 Lerp(Vec3 a, Vec3 b, double t) { return {Mix(a.x, b.x, t), Mix(a.y, b.y, t), Mix(a.z, b.z, t)}; }

Vec3 Scale(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }

Vec3 Add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

constexpr uint32_t kCloudSeed = 107;

// Rounded heaps: smooth bumps at jittered cell centres, some cells empty.
double Puffs(double x, double z, uint32_t seed, double presence)
{
    const double fx = std::floor(x), fz = std::floor(z);
    double sum = 0.0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            const int cx = static_cast<int>(fx) + i, cz = static_cast<int>(fz) + j;
            const uint32_t h = Hash(cx, cz, seed);
            if ((h & 0xff) / 255.0 > presence)
                continue;
            const double px = cx + 0.2 + 0.6 * ((h >> 8) & 0xff) / 255.0;
            const double pz = cz + 0.2 + 0.6 * ((h >> 16) & 0xff) / 255.0;
            const double radius = 0.45 + 0.35 * ((h >> 24) & 0xff) / 255.0;
            const double d2 = ((x - px) * (x - px) + (z - pz) * (z - pz)) / (radius * radius);
            if (d2 < 1.0)
                sum += (1.0 - d2) * (1.0 - d2) * (0.7 + 0.3 * radius);
        }
    return sum;
}

// Cloud thickness at a point of the cloud layer (layer altitude = 1).
double CloudThickness(double x, double z, int octaves)
{
    // Large-scale weather: where the cover closes into stratocumulus and where it breaks into cumulus.
    const double weather = Fbm2(x * 0.09 + 1.9, z * 0.09 + 0.6, 3, kCloudSeed + 1) + 0.12 * x / (1.0 + std::fabs(x));
    const double strato = Smoothstep(0.15, 0.6, weather);
    // Domain warp bends the cells into irregular heaps.
    const double wx = x + 0.38 * Fbm2(x * 0.55, z * 0.55, 2, kCloudSeed + 2);
    const double wz = z + 0.38 * Fbm2(x * 0.55 + 11.0, z * 0.55 - 7.0, 2, kCloudSeed + 3);
    // Billowed detail makes the cauliflower edges of cumulus.
    double detail = 0.0;
    if (octaves > 3) {
        double amp = 0.5, freq = 4.2, norm = 0.0;
        for (int i = 3; i < octaves; ++i) {
            detail += amp * (1.0 - 2.0 * std::fabs(Noise2(wx * freq, wz * freq, kCloudSeed + 10 + i)));
            norm += amp;
            amp *= 0.5;
            freq *= 2.1;
        }
        detail /= norm;
    }
    // Cumulus: big heaps with smaller turrets on them.
    const double heaps = Puffs(wx * 1.3, wz * 1.3, kCloudSeed + 5, 0.5);
    const double turrets = Puffs(wx * 3.6, wz * 3.6, kCloudSeed + 6, 0.8) * Smoothstep(0.05, 0.4, heaps);
    const double cumulus = heaps * 0.85 + turrets * 0.45 + 0.4 * detail - 0.36;
    // Stratocumulus: a layer of merged rolls with gaps.
    const double rolls = 0.5 + 0.5 * Fbm2(wx * 1.1, wz * 1.6, std::min(octaves, 4), kCloudSeed + 4);
    const double stratocumulus =
        rolls * (0.75 + 0.5 * Puffs(wx * 1.4, wz * 2.0, kCloudSeed + 7, 0.9)) + 0.35 * detail - 0.8;
    // Fade in over a small margin so stray specks of detail do not dot the clear sky.
    const double value = Mix(cumulus, stratocumulus, strato);
    return std::max(0.0, value - 0.015) * Smoothstep(0.015, 0.09, value) * 3.0;
}

struct CloudSample {
    double alpha = 0.0;
    Vec3 colour;
};

CloudSample ShadeClouds(Vec3 dir, Vec3 sun)
{
    CloudSample out;
    if (dir.y <= 0.004)
        return out;
    const double distance = 1.0 / dir.y;
    const double px = dir.x * distance + 0.35, pz = dir.z * distance - 0.8;
    // Far clouds lose detail (they would alias) and fade into the haze.
    const int octaves = distance < 3.0 ? 8 : (distance < 8.0 ? 6 : 4);
    const double thick = CloudThickness(px, pz, octaves);
    if (thick <= 0.0)
        return out;
    const double sx = sun.x, sz = sun.z;
    const double sl = std::sqrt(sx * sx + sz * sz);
    const double step = 0.06;
    const double towards = CloudThickness(px + sx / sl * step, pz + sz / sl * step, octaves);
    const double further = CloudThickness(px + sx / sl * step * 3.0, pz + sz / sl * step * 3.0, std::min(octaves, 5));
    // Seen from below, light reaches us through the cloud: thick cores are grey, thin rims glow.
    const double transmit = std::exp(-0.9 * thick);
    const double sunward = std::exp(-1.1 * (towards + 0.6 * further));
    const double cosSun = Dot(dir, sun);
    const double forward = std::pow(std::max(0.0, cosSun), 6.0);
    const Vec3 base = {0.56, 0.59, 0.66};
    const Vec3 lit = {1.02, 0.99, 0.94};
    const Vec3 rim = {1.25, 1.12, 0.92};
    double light = Clamp(0.30 + 0.70 * sunward * (0.5 + 0.5 * transmit), 0.0, 1.0);
    // Low in the sky a heap shows its near side above its flat base: brighter where the
    // thickness falls off towards the viewer, greyer further in where only the base is seen.
    const double rl = std::sqrt(dir.x * dir.x + dir.z * dir.z);
    if (rl > 1e-6) {
        const double reach = 0.05 * distance;
        const double nearer = CloudThickness(px - dir.x / rl * reach, pz - dir.z / rl * reach, std::min(octaves, 5));
        const double side = Clamp((thick - nearer) * 1.5, -1.0, 1.0);
        const double low = 1.0 - Smoothstep(0.05, 0.45, dir.y);
        light = Clamp(light + low * (0.30 * side - 0.12), 0.0, 1.0);
    }
    Vec3 c = Lerp(base, lit, light);
    c = Add(c, Scale(rim, forward * transmit * 1.4));
    // Cloud tops high in the sky catch more skylight: a slight lift towards the zenith.
    c = Lerp(c, Vec3{0.80, 0.84, 0.90}, 0.12 * dir.y);
    out.alpha = 1.0 - std::exp(-3.6 * thick);
    out.alpha *= Smoothstep(0.004, 0.06, dir.y);
    out.colour = c;
    return out;
}

} // namespace

Vec3 SunDirection() { return Normalize(Vec3{-0.92, 0.66, 0.21}); }

namespace {

// The sky above the horizon (dir unit length, dir.y >= 0).
Vec3 SkyAbove(Vec3 dir)
{
    const Vec3 sun = SunDirection();
    const Vec3 horizonHaze = {0.78, 0.83, 0.86};
    const double up = dir.y;
    const Vec3 zenith = {0.13, 0.30, 0.64};
    const Vec3 middle = {0.35, 0.54, 0.80};
    Vec3 sky = Lerp(middle, zenith, Smoothstep(0.15, 1.0, up));
    sky = Lerp(sky, horizonHaze, std::pow(1.0 - up, 7.0));

    const double cosSun = Dot(dir, sun);
    const double angle = std::acos(Clamp(cosSun, -1.0, 1.0));
    const Vec3 warm = {1.0, 0.86, 0.62};
    const double glow =
        0.22 * std::pow(std::max(0.0, cosSun), 4.0) + 0.55 * std::exp(-angle * 9.0) + 1.6 * std::exp(-angle * 40.0);
    sky = Add(sky, Scale(warm, glow));
    // Warm haze along the horizon on the sun's side.
    const double az = std::max(
        0.0, (dir.x * sun.x + dir.z * sun.z) /
                 std::sqrt(std::max(1e-12, (dir.x * dir.x + dir.z * dir.z) * (sun.x * sun.x + sun.z * sun.z))));
    sky = Add(sky, Scale(Vec3{0.16, 0.10, 0.02}, std::pow(az, 3.0) * std::pow(1.0 - up, 6.0)));
    // The sun disc, mostly veiled.
    const double disc = Smoothstep(0.0105, 0.0085, angle);

    const CloudSample cloud = ShadeClouds(dir, sun);
    Vec3 c = Lerp(sky, cloud.colour, cloud.alpha);
    c = Add(c, Scale(Vec3{1.6, 1.5, 1.3}, disc * (1.0 - cloud.alpha * 0.85)));
    // Aerial perspective: distant clouds dissolve into the horizon haze.
    const double haze = std::exp(-up * 9.0);
    c = Lerp(c, Add(horizonHaze, Scale(warm, 0.18 * std::pow(az, 4.0))), haze * 0.85);
    return c;
}

} // namespace

Vec3 SkyRadiance(Vec3 direction)
{
    const Vec3 dir = Normalize(direction);
    if (dir.y >= 0.0)
        return SkyAbove(dir);
    // Far off, the sea is the sky mirrored in it, shaded as the water effect shades it: most of
    // the reflected sky over a little of the lit water colour. Where the water grid ends short of
    // the horizon the box shows this and goes on as more sea. Further down it darkens into deep
    // water by elevation alone, so the bottom face is the same in any orientation of the box.
    const double depth = -dir.y;
    const Vec3 deep = {0.075, 0.125, 0.17};
    const Vec3 mid = {0.28, 0.36, 0.42};
    const Vec3 below = Lerp(mid, deep, Smoothstep(0.06, 0.5, depth));
    if (depth >= 0.5)
        return below;
    const Vec3 litWater = {0.53, 0.71, 0.47};
    const Vec3 reflected =
        Add(Scale(SkyAbove(Normalize(Vec3{dir.x, depth, dir.z})), 224.0 / 255.0), Scale(litWater, 31.0 / 255.0));
    return Lerp(reflected, below, Smoothstep(0.02, 0.5, depth));
}

Vec3 CubeFaceDirection(int face, double s, double t)
{
    // The cube-map face table, then z negated: the lookup address (x, y, z) shows world (x, y, -z).
    Vec3 c;
    switch (face) {
    case 0: c = {1.0, -t, -s}; break;
    case 1: c = {-1.0, -t, s}; break;
    case 2: c = {s, 1.0, t}; break;
    case 3: c = {s, -1.0, -t}; break;
    case 4: c = {s, -t, 1.0}; break;
    default: c = {-s, -t, -1.0}; break;
    }
    return {c.x, c.y, -c.z};
}

Image RenderSkyFace(int face, int size)
{
    Image image(size, size);
    constexpr int kSub = 3;
    const unsigned threads = std::max(1U, std::min(8U, std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < threads; ++w) {
        workers.emplace_back([&, w] {
            for (int y = static_cast<int>(w); y < size; y += static_cast<int>(threads)) {
                for (int x = 0; x < size; ++x) {
                    Vec3 sum;
                    for (int j = 0; j < kSub; ++j)
                        for (int i = 0; i < kSub; ++i) {
                            const double s = 2.0 * (x + (i + 0.5) / kSub) / size - 1.0;
                            const double t = 2.0 * (y + (j + 0.5) / kSub) / size - 1.0;
                            sum = Add(sum, SkyRadiance(CubeFaceDirection(face, s, t)));
                        }
                    sum = Scale(sum, 1.0 / (kSub * kSub));
                    // Soft shoulder keeps the sun's glow from clipping hard.
                    auto tone = [](double v) { return v < 0.8 ? v : 0.8 + 0.2 * (1.0 - std::exp(-(v - 0.8) * 5.0)); };
                    const double dither =
                        ((Hash(x, y, 900U + static_cast<uint32_t>(face)) & 0xffffU) / 65536.0 - 0.5) / 255.0;
                    image.Set(x, y, tone(sum.x) + dither, tone(sum.y) + dither, tone(sum.z) + dither);
                }
            }
        });
    }
    for (std::thread& t : workers)
        t.join();
    return image;
}

} // namespace mediagen
