// Each region is painted by its own function of the region's local (s, t) in
// [0, 1]; the hull region is painted by model height through the same mapping
// the hull's texture coordinates use, so the stripes lie level on the model.
#include "tools/mediagen/atlas.h"

#include <algorithm>
#include <cmath>

#include "tools/mediagen/noise.h"
#include "tools/mediagen/yacht_model.h"

namespace mediagen {
namespace {

struct Rgb {
    double r, g, b;
};
Rgb Mix(Rgb a, Rgb b, double t)
{
    return {mediagen::Mix(a.r, b.r, t), mediagen::Mix(a.g, b.g, t), mediagen::Mix(a.b, b.b, t)};
}
Rgb Scale(Rgb a, double s) { return {a.r * s, a.g * s, a.b * s}; }

double Line(double x, double centre, double halfWidth)
{
    return Smoothstep(halfWidth, halfWidth * 0.4, std::fabs(x - centre));
}

// Distance to the nearest of lines every `period`, offset by `phase`.
double Periodic(double x, double period, double phase = 0.0)
{
    const double f = (x - phase) / period;
    return std::fabs(f - std::floor(f + 0.5)) * period;
}

constexpr double kDeckPlanks = 22.0;

Rgb Deck(double s, double t, double px)
{
    // Teak planks along s with black caulking and butt joints.
    const double plank = t * kDeckPlanks;
    const int index = static_cast<int>(std::floor(plank));
    const double inPlank = plank - index;
    const double butt = (Hash(index, 0, 31U) & 0xffff) / 65536.0;
    const double segment = std::floor(s * 2.0 + butt);
    const uint32_t id = Hash(index, static_cast<int>(segment), 32U);
    const double tone = 0.86 + 0.22 * ((id & 0xff) / 255.0);
    const double grain = Fbm2(s * 60.0 + (id & 0xfff), t * 900.0, 4, 33U);
    const double fine = Noise2(s * 400.0, t * 2200.0, 34U);
    Rgb wood = {0.55 * tone, 0.38 * tone, 0.22 * tone};
    wood = Scale(wood, 1.0 + 0.14 * grain + 0.05 * fine);
    wood = Mix(wood, Rgb{0.62, 0.56, 0.47}, 0.25 + 0.1 * Fbm2(s * 4.0, t * 4.0, 3, 35U)); // weathered silver
    const double seam = Smoothstep(1.1 * px * kDeckPlanks, 0.4 * px * kDeckPlanks, std::min(inPlank, 1.0 - inPlank));
    const double buttLine = Smoothstep(1.2 * px, 0.4 * px, Periodic(s * 2.0 + butt, 1.0) / 2.0);
    return Mix(wood, Rgb{0.07, 0.06, 0.05}, std::max(seam, buttLine) * 0.9);
}

Rgb Metal(double s, double t)
{
    const double brushed = Noise2(s * 6.0, t * 500.0, 41U) * 0.03 + Noise2(s * 40.0, t * 1500.0, 42U) * 0.02;
    const double v = 0.80 + brushed + 0.04 * std::cos(t * 6.2831853);
    return {v * 0.97, v * 0.99, v * 1.02};
}

Rgb Varnish(double s, double t)
{
    const double grain = Fbm2(s * 8.0, t * 90.0, 5, 51U);
    const double figure = std::sin((t * 40.0 + 3.0 * grain) * 3.14159);
    const double v = 1.0 + 0.10 * grain + 0.06 * figure;
    return {0.62 * v, 0.36 * v, 0.15 * v};
}

Rgb White(double s, double t)
{
    // Non-skid: a fine raised speckle in off-white.
    const double speckle = Noise2(s * 900.0, t * 420.0, 61U) * 0.03 + Noise2(s * 60.0, t * 30.0, 62U) * 0.02;
    return {0.90 + speckle, 0.90 + speckle, 0.87 + speckle};
}

Rgb CabinSide(double s, double t)
{
    // Cream sides, a varnished capping at the top, four oval portlights along the length.
    Rgb c = {0.89, 0.87, 0.80};
    c = Scale(c, 1.0 + 0.02 * Fbm2(s * 20.0, t * 20.0, 3, 71U));
    if (t < 0.16)
        return Varnish(s * 3.0, t * 4.0);
    for (int k = 0; k < 4; ++k) {
        const double cx = 0.2 + 0.2 * k;
        const double dx = (s - cx) / 0.065, dy = (t - 0.50) / 0.17;
        const double r = std::sqrt(dx * dx + dy * dy);
        if (r < 1.0) {
            const double sky = 0.5 + 0.5 * (t - 0.33) / 0.34;
            Rgb glass = Mix(Rgb{0.30, 0.40, 0.48}, Rgb{0.05, 0.08, 0.11}, sky);
            glass = Mix(glass, Rgb{0.75, 0.82, 0.88}, Smoothstep(0.25, 0.0, std::fabs(dx + dy * 0.6 + 0.2)) * 0.5);
            return r > 0.78 ? Rgb{0.76, 0.77, 0.78} : glass;
        }
    }
    const double shade = Smoothstep(0.16, 0.22, t);
    return Scale(c, 0.9 + 0.1 * shade);
}

Rgb Sail(double s, double t, double pu, double pv)
{
    // s runs up the luff (foot 0, head 1), t along the chord (luff 0, leech 1).
    Rgb cloth = {0.945, 0.935, 0.905};
    const double weave = Noise2(s * 700.0, t * 260.0, 81U) * 0.012;
    const double mottle = Fbm2(s * 7.0, t * 3.0, 4, 82U) * 0.03;
    cloth = Scale(cloth, 1.0 + weave + mottle);
    double dark = 0.0;
    // Horizontal cloth panels: double stitched seams.
    const double seamDist = Periodic(s, 1.0 / 14.0, 0.02);
    dark = std::max(dark, 0.10 * Smoothstep(1.8 * pu, 0.6 * pu, std::fabs(seamDist - 1.2 * pu)));
    dark = std::max(dark, 0.05 * Smoothstep(2.6 * pu, 0.0, seamDist));
    // Luff and leech tapes, foot tape.
    dark = std::max(dark, 0.08 * Smoothstep(4.0 * pv, 2.0 * pv, t));
    dark = std::max(dark, 0.10 * Smoothstep(1.0 - 4.0 * pv, 1.0 - 2.0 * pv, t));
    dark = std::max(dark, 0.06 * Smoothstep(4.0 * pu, 2.0 * pu, s));
    // Battens from the leech inwards.
    const double battens[4] = {0.22, 0.42, 0.62, 0.80};
    for (double b : battens) {
        const double reach = 1.0 - (0.28 - 0.1 * b);
        if (t > reach)
            dark = std::max(dark, 0.16 * Line(s, b, 2.2 * pu));
    }
    // Reinforcement patches at tack, clew and head.
    const double tack = std::hypot(s / 0.07, t / 0.22);
    const double clew = std::hypot(s / 0.09, (1.0 - t) / 0.24);
    const double head = std::hypot((1.0 - s) / 0.06, t / 0.7);
    const double patch =
        std::max({Smoothstep(1.0, 0.95, tack), Smoothstep(1.0, 0.95, clew), Smoothstep(1.0, 0.95, head)});
    dark = std::max(dark, 0.05 * patch);
    Rgb c = Scale(cloth, 1.0 - dark);
    // Emblem high on the sail: a blue wave under a gull-winged crest.
    const double ex = (s - 0.74) / 0.06, ey = (t - 0.42) / 0.20;
    const double wave = ey - 0.35 * std::sin(ex * 2.6);
    if (std::fabs(ex) < 1.0 && std::fabs(wave) < 0.16)
        c = Mix(c, Rgb{0.10, 0.27, 0.55}, 0.9);
    if (std::fabs(ex) < 0.8 && std::fabs(wave + 0.42) < 0.09)
        c = Mix(c, Rgb{0.12, 0.45, 0.68}, 0.85);
    return c;
}

Rgb Hull(double s, double y, double py)
{
    // y is model height; py the height of one atlas texel.
    const Rgb navy = {0.055, 0.105, 0.22};
    const Rgb bootTop = {0.93, 0.92, 0.88};
    const Rgb antifouling = {0.50, 0.12, 0.09};
    const Rgb gold = {0.80, 0.62, 0.25};
    const double dirt = Fbm2(s * 25.0, y * 3.0, 4, 91U);
    Rgb c = Scale(navy, 1.0 + 0.08 * dirt);
    // Gloss paint still shows the plank seams faintly.
    const double seam = Smoothstep(1.2 * py, 0.3 * py, Periodic(y, 0.95, 0.2));
    c = Scale(c, 1.0 - 0.25 * seam * Smoothstep(kWaterlineY + 0.8, kWaterlineY + 1.5, y));
    c = Mix(c, gold, Line(y, 15.05, 0.09 + py));
    const double boot = Smoothstep(kWaterlineY + 0.85 + py, kWaterlineY + 0.85 - py, y);
    c = Mix(c, bootTop, boot);
    const double below = Smoothstep(kWaterlineY + 0.25 + py, kWaterlineY + 0.25 - py, y);
    c = Mix(c, Scale(antifouling, 1.0 + 0.1 * dirt), below);
    // A little weed and shading down low.
    c = Scale(c, 1.0 - 0.25 * Smoothstep(kWaterlineY - 1.0, kWaterlineY - 3.2, y));
    return c;
}

bool In(const AtlasRect& r, double u, double v, double* s, double* t)
{
    if (u < r.u0 || u > r.u1 || v < r.v0 || v > r.v1)
        return false;
    *s = (u - r.u0) / (r.u1 - r.u0);
    *t = (v - r.v0) / (r.v1 - r.v0);
    return true;
}

} // namespace

Image RenderYachtAtlas()
{
    Image image(kAtlasSize, kAtlasSize);
    const double texel = 1.0 / kAtlasSize;
    for (int y = 0; y < kAtlasSize; ++y)
        for (int x = 0; x < kAtlasSize; ++x) {
            const double u = (x + 0.5) * texel, v = (y + 0.5) * texel;
            double s = 0.0, t = 0.0;
            Rgb c = {0.35, 0.33, 0.30}; // gutters between regions: neutral, they bleed into mip levels
            if (In(kAtlasDark, u, v, &s, &t) || In(kAtlasHull, u, v, &s, &t)) {
                const double ys = HullHeightAtTextureV(v);
                c = Hull((u - kAtlasHull.u0) / (kAtlasHull.u1 - kAtlasHull.u0), ys,
                         std::fabs(HullHeightAtTextureV(v + texel) - ys));
            } else if (In(kAtlasFlag, u, v, &s, &t)) {
                c = t < 0.5 ? Rgb{0.78, 0.10, 0.08} : Rgb{0.92, 0.90, 0.86};
            } else if (In(kAtlasEnsign, u, v, &s, &t)) {
                c = (s < 0.4 && t < 0.5) ? Rgb{0.08, 0.14, 0.40} : Rgb{0.74, 0.10, 0.10};
            } else if (In(kAtlasSail, u, v, &s, &t)) {
                c = Sail(s, t, texel / (kAtlasSail.u1 - kAtlasSail.u0), texel / (kAtlasSail.v1 - kAtlasSail.v0));
            } else if (In(kAtlasDeck, u, v, &s, &t)) {
                c = Deck(s, t, texel / (kAtlasDeck.v1 - kAtlasDeck.v0));
            } else if (In(kAtlasMetal, u, v, &s, &t)) {
                c = Metal(s, t);
            } else if (In(kAtlasVarnish, u, v, &s, &t)) {
                c = Varnish(s, t);
            } else if (In(kAtlasWhite, u, v, &s, &t)) {
                c = White(s, t);
            } else if (In(kAtlasCabin, u, v, &s, &t)) {
                c = CabinSide(s, t);
            }
            image.Set(x, y, c.r, c.g, c.b);
        }
    return image;
}

} // namespace mediagen
