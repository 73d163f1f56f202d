// The sky is sampled through the box's six sides exactly as the program draws
// them (each side's corners and texture coordinates), while the water looks
// the cube map up the way the reflection does (cube face selection with z
// negated), so a mismatch between the two shows in the pictures. The yacht is
// lit with the mesh shader's brightness rule and textured with the atlas.
#include "tools/mediagen/preview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/mediagen/image_io.h"
#include "tools/mediagen/noise.h"
#include "tools/mediagen/yacht_model.h"

namespace mediagen {
namespace {

// Renders still pictures of the generated media with a small software rasteriser. RenderPreviews
// loads the six sky faces and the atlas, unrolls the sky into a panorama, and then draws each view
// at twice the final size. In a view, DrawBackground fills the frame with sky or sea and records
// the sea's depth, DrawMesh tests the hull and sail against that depth buffer, and Resolve
// averages the result down before Save writes it. Camera gives both stages one projection: rays
// for the background, axes and focal length for the meshes.
struct P3 {
    double x = 0, y = 0, z = 0;
};
P3 operator+(P3 a, P3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
P3 operator-(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P3 operator*(P3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
P3 Cross(P3 a, P3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
P3 Unit(P3 a) { return a * (1.0 / std::sqrt(Dot(a, a))); }

struct Colour {
    double r = 0, g = 0, b = 0;
};
Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Colour operator*(Colour a, double s) { return {a.r * s, a.g * s, a.b * s}; }

Colour Sample(const Image& image, double u, double v)
{
    // Bilinear with clamped edges, texel centres at half-integers as in Direct3D.
    const double x = u * image.width - 0.5, y = v * image.height - 0.5;
    // floor matters left of the first texel centre: u = 0 gives x = -0.5, hence x0 = -1 and fx =
    // 0.5, and both taps are then clamped to texel 0.
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    Colour out;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const int xi = std::clamp(x0 + i, 0, image.width - 1), yi = std::clamp(y0 + j, 0, image.height - 1);
            const uint8_t* p = image.At(xi, yi);
            const double w = (i ? fx : 1.0 - fx) * (j ? fy : 1.0 - fy);
            out = out + Colour{p[0] / 255.0, p[1] / 255.0, p[2] / 255.0} * w;
        }
    return out;
}

struct SkyMedia {
    Image faces[6]; // resources 107..112
};

// The box sides in drawing order: the resource offset, then the corners with
// texture coordinates (a, a), (a, b) and (b, a), for h = 1.
struct BoxSide {
    int face;
    P3 p1, p2, p3;
};
// SampleBox indexes this table by slot, so the rows must stay in the order -x, +x, -y, +y, -z, +z.
// The z sides take faces 4 and 5 the other way round from the x and y sides, because the cube's z
// axis is negated relative to the world's.
const BoxSide kBox[6] = {
    {1, {-1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}},  {0, {1, 1, -1}, {1, -1, -1}, {1, 1, 1}},
    {3, {1, -1, -1}, {-1, -1, -1}, {1, -1, 1}}, {2, {-1, 1, 1}, {-1, 1, -1}, {1, 1, 1}},
    {4, {-1, 1, -1}, {-1, -1, -1}, {1, 1, -1}}, {5, {1, 1, 1}, {1, -1, 1}, {-1, 1, 1}},
};

Colour SampleBox(const SkyMedia& sky, P3 d)
{
    const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    int slot;
    double m;
    if (ax >= ay && ax >= az) {
        slot = d.x < 0 ? 0 : 1;
        m = ax;
    } else if (ay >= az) {
        slot = d.y < 0 ? 2 : 3;
        m = ay;
    } else {
        slot = d.z < 0 ? 4 : 5;
        m = az;
    }
    const P3 p = d * (1.0 / m);
    const BoxSide& side = kBox[slot];
    // The side's edges have length 2, so dividing the dot products by 4 gives fractions from 0 to
    // 1. For d = (1, 0.5, 0) the point lies at s = 0.5 and t = 0.25 on face 0, and SampleCube
    // looks up the same spot.
    const double s = Dot(p - side.p1, side.p3 - side.p1) / 4.0, t = Dot(p - side.p1, side.p2 - side.p1) / 4.0;
    const double a = 1.0 / 1024.0, b = 1023.0 / 1024.0;
    return Sample(sky.faces[side.face], a + (b - a) * s, a + (b - a) * t);
}

Colour SampleCube(const SkyMedia& sky, P3 world)
{
    // World z is flipped before the face is chosen: a view along (0, 0, -1) becomes c.z = 1 and
    // reads face 4, the same face that SampleBox picks for it.
    const P3 c{world.x, world.y, -world.z};
    const double ax = std::fabs(c.x), ay = std::fabs(c.y), az = std::fabs(c.z);
    int face;
    double sc, tc, ma;
    if (ax >= ay && ax >= az) {
        face = c.x > 0 ? 0 : 1;
        ma = ax;
        sc = c.x > 0 ? -c.z : c.z;
        tc = -c.y;
    } else if (ay >= az) {
        face = c.y > 0 ? 2 : 3;
        ma = ay;
        sc = c.x;
        tc = c.y > 0 ? c.z : -c.z;
    } else {
        face = c.z > 0 ? 4 : 5;
        ma = az;
        sc = c.z > 0 ? c.x : -c.x;
        tc = -c.y;
    }
    return Sample(sky.faces[face], 0.5 * (sc / ma + 1.0), 0.5 * (tc / ma + 1.0));
}

struct Camera {
    P3 eye, forward, right, up;
    double focal; // pixels
    int width, height;

    Camera(P3 from, P3 at, double fovY, int w, int h) : eye(from), width(w), height(h)
    {
        forward = Unit(at - from);
        // The view must not point straight up or down, where the cross product with the y axis is
        // zero and has no direction.
        right = Unit(Cross(forward, P3{0, 1, 0}));
        up = Cross(right, forward);
        // Distance to the image plane in pixels: with a height of 1440 and a 42 degree field, 720
        // / tan(21 degrees) is about 1876.
        focal = 0.5 * h / std::tan(fovY * 0.5);
    }
    P3 Ray(double px, double py) const
    {
        return Unit(forward * focal + right * (px - 0.5 * width) + up * (0.5 * height - py));
    }
};

// The depth is the distance along the camera's forward axis, not along the ray. It starts at 1e30,
// so a mesh in front of plain sky passes the test.
struct Frame {
    int width, height;
    std::vector<Colour> colour;
    std::vector<double> depth;
    Frame(int w, int h)
        : width(w), height(h), colour(static_cast<size_t>(w) * h), depth(static_cast<size_t>(w) * h, 1e30)
    {
    }
};

void DrawBackground(Frame& f, const Camera& cam, const SkyMedia& sky, bool sea)
{
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const P3 d = cam.Ray(x + 0.5, y + 0.5);
            Colour c;
            if (sea && d.y < 0.0) {
                // Flat sea at y = 0 with small ripples, shaded as the water effect does.
                const double t = -cam.eye.y / d.y;
                // The eye must be above the sea for t to be positive: from a height of 24, a ray
                // with d.y = -0.1 meets the water after 240 units.
                const P3 hit = cam.eye + d * t;
                const double e = 0.16;
                // The two noise values act as slopes along x and z; different seeds and offsets
                // keep them unrelated. The smaller x scale draws the ripples out along x.
                const double n1 = Fbm2(hit.x * 0.11, hit.z * 0.2, 5, 7U),
                             n2 = Fbm2(hit.x * 0.11 + 9.0, hit.z * 0.2 - 4.0, 5, 8U);
                const P3 n = Unit(P3{e * n1, 1.0, e * n2});
                const P3 r = d - n * (2.0 * Dot(d, n));
                // A rippled normal can send the reflection below the horizon, where the lookup
                // could reach the sky's bottom face; such rays are lifted to just above it.
                const P3 refl = r.y > 0.02 ? r : Unit(P3{r.x, 0.02, r.z});
                const Colour env = SampleCube(sky, refl);
                const Colour water = {0.67, 1.0, 0.75};
                const double diffuse = std::max(0.0, Dot(n, Unit(P3{-1, 1, 0})));
                c = env * (224.0 / 255.0) + water * (31.0 / 255.0 * diffuse);
                // Measured the same way as the w in DrawMesh, so the sea hides the parts of the
                // hull below the surface.
                f.depth[static_cast<size_t>(y) * f.width + x] = Dot(hit - cam.eye, cam.forward);
            } else {
                c = SampleBox(sky, d);
            }
            f.colour[static_cast<size_t>(y) * f.width + x] = c;
        }
}

void DrawMesh(Frame& f, const Camera& cam, const Mesh& mesh, const Image& atlas, P3 offset)
{
    const P3 light = Unit(P3{0.2, -1.0, -1.0});
    struct Projected {
        double x, y, w;
        bool ok;
    };
    std::vector<Projected> proj(mesh.positions.size());
    for (size_t i = 0; i < mesh.positions.size(); ++i) {
        const P3 p = P3{mesh.positions[i][0], mesh.positions[i][1], mesh.positions[i][2]} + offset - cam.eye;
        const double z = Dot(p, cam.forward);
        proj[i] = {0.5 * f.width + cam.focal * Dot(p, cam.right) / z, 0.5 * f.height - cam.focal * Dot(p, cam.up) / z,
                   z, z > 0.5};
    }
    for (const auto& face : mesh.faces) {
        const Projected& a = proj[face[0]];
        const Projected& b = proj[face[1]];
        const Projected& c = proj[face[2]];
        // A triangle with a corner behind the eye or no more than 0.5 units ahead of it is dropped
        // whole instead of being clipped, since such a corner has no usable projection.
        if (!a.ok || !b.ok || !c.ok)
            continue;
        // Twice the signed area. Dividing by it makes the weights of inside points positive for
        // either winding, so triangles are drawn from both sides.
        const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (std::fabs(area) < 1e-9)
            continue;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(f.width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(f.height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                double w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
                double w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
                double w2 = 1.0 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0)
                    continue;
                // Perspective-correct weights.
                const double q0 = w0 / a.w, q1 = w1 / b.w, q2 = w2 / c.w, qs = q0 + q1 + q2;
                // 1 / w, not w, varies linearly across the screen. Halfway on screen between
                // corners at w = 10 and w = 30 the depth is 15, and the nearer corner gets a
                // weight of 0.75.
                const double depth = 1.0 / qs;
                const size_t index = static_cast<size_t>(y) * f.width + x;
                if (depth >= f.depth[index])
                    continue;
                f.depth[index] = depth;
                w0 = q0 / qs;
                w1 = q1 / qs;
                w2 = q2 / qs;
                const auto& n0 = mesh.normals[face[0]];
                const auto& n1 = mesh.normals[face[1]];
                const auto& n2 = mesh.normals[face[2]];
                const P3 n = Unit(P3{n0[0] * w0 + n1[0] * w1 + n2[0] * w2, n0[1] * w0 + n1[1] * w1 + n2[1] * w2,
                                     n0[2] * w0 + n1[2] * w1 + n2[2] * w2});
                const double u = mesh.uvs[face[0]][0] * w0 + mesh.uvs[face[1]][0] * w1 + mesh.uvs[face[2]][0] * w2;
                const double v = mesh.uvs[face[0]][1] * w0 + mesh.uvs[face[1]][1] * w1 + mesh.uvs[face[2]][1] * w2;
                // Culling is off in the program: light both sides the same way it does.
                const double brightness = std::max(0.0, Dot(n, light * -1.0)) * 0.39999998 + 0.6;
                f.colour[index] = Sample(atlas, u, v) * brightness;
            }
    }
}

Image Resolve(const Frame& f, int factor)
{
    // The frame's sides should be multiples of factor; with a factor of 2, output pixel (3, 0)
    // averages columns 6 and 7 of rows 0 and 1.
    Image out(f.width / factor, f.height / factor);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            Colour sum;
            for (int j = 0; j < factor; ++j)
                for (int i = 0; i < factor; ++i)
                    sum = sum + f.colour[static_cast<size_t>(y * factor + j) * f.width + x * factor + i];
            sum = sum * (1.0 / (factor * factor));
            out.Set(x, y, sum.r, sum.g, sum.b);
        }
    return out;
}

bool LoadJpeg(const std::string& path, Image* image)
{
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, &bytes) || !DecodeJpeg(bytes, image)) {
        std::fprintf(stderr, "mediagen: cannot read %s\n", path.c_str());
        return false;
    }
    return true;
}

bool Save(const std::string& path, const Image& image)
{
    if (!WritePng(path, image)) {
        std::fprintf(stderr, "mediagen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

bool RenderPreviews(const std::string& mediaDir, const std::string& outDir)
{
    static const char* const names[6] = {"sky_107_posx.jpg", "sky_108_negx.jpg", "sky_109_posy.jpg",
                                         "sky_110_negy.jpg", "sky_111_posz.jpg", "sky_112_negz.jpg"};
    SkyMedia sky;
    for (int i = 0; i < 6; ++i)
        if (!LoadJpeg(mediaDir + "/" + names[i], &sky.faces[i]))
            return false;
    Image atlas;
    if (!LoadJpeg(mediaDir + "/yacht_atlas_141.jpg", &atlas))
        return false;

    // The whole box, unrolled by longitude and latitude.
    Image panorama(1024, 512);
    for (int y = 0; y < panorama.height; ++y)
        for (int x = 0; x < panorama.width; ++x) {
            // The left edge looks along -z, a quarter of the way across is +x and the middle is
            // +z; the top row looks almost straight up.
            const double lon = (x + 0.5) / panorama.width * 2.0 * 3.141592653589793;
            const double lat = (0.5 - (y + 0.5) / panorama.height) * 3.141592653589793;
            const Colour c =
                SampleBox(sky, P3{std::cos(lat) * std::sin(lon), std::sin(lat), -std::cos(lat) * std::cos(lon)});
            panorama.Set(x, y, c.r, c.g, c.b);
        }
    // outDir must already exist, as no step here creates it. A failed save is remembered, but the
    // other pictures are still drawn.
    bool ok = Save(outDir + "/sky_box_panorama.png", panorama);

    // The models are built anew in memory, not read from the .x files in mediaDir, so the pictures
    // say nothing about those files.
    const std::vector<Mesh> hull = BuildYachtMeshes();
    const Mesh sail = BuildSailMesh();
    // The yacht floats 10 units below the sea level, as on a flat sea.
    const P3 pose{0.0, -10.0, 0.0};
    struct View {
        const char* name;
        P3 eye, at;
        bool sea;
    };
    const View views[] = {
        {"yacht_at_sea.png", {95.0, 24.0, 78.0}, {0.0, 24.0, 0.0}, true},
        {"yacht_bow.png", {48.0, 16.0, 62.0}, {0.0, 18.0, 0.0}, true},
        {"yacht_profile.png", {-110.0, 12.0, -4.0}, {0.0, 26.0, -2.0}, false},
        {"sky_up.png", {0.0, 5.0, 0.0}, {-60.0, 40.0, 10.0}, true},
        {"yacht_deck.png", {-34.0, 58.0, -52.0}, {0.0, 8.0, -4.0}, true},
    };
    constexpr int kSuper = 2;
    for (const View& view : views) {
        Frame frame(1280 * kSuper, 720 * kSuper);
        const Camera cam(view.eye, view.at, 42.0 * 3.141592653589793 / 180.0, frame.width, frame.height);
        // Has to come before the meshes: it overwrites colour without a depth test and sets the
        // sea depth that they are compared with.
        DrawBackground(frame, cam, sky, view.sea);
        for (const Mesh& m : hull)
            DrawMesh(frame, cam, m, atlas, pose);
        DrawMesh(frame, cam, sail, atlas, pose);
        ok &= Save(outDir + "/" + view.name, Resolve(frame, kSuper));
    }
    return ok;
}

} // namespace mediagen
