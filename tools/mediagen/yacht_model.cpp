// The yacht is built from parametric parts: a lapstrake hull lofted from
// stations (each strake its own strip, so the recomputed normals crease at the
// plank lands), a cambered deck, a cabin trunk, a fin keel, the rig and small
// fittings. The parts' sizes are chosen so that obj0 has exactly the vertex
// and face counts the program's media table lists; the final extents are
// pinned by an affine fit to the listed box.
#include "tools/mediagen/yacht_model.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <functional>

namespace mediagen {

// Builds the sail and the yacht's three meshes by appending parts to Mesh arrays. The Build
// functions place their vertices through shared hull curves (sheer, beam, keel line), so a change
// to a curve moves the deck, cabin and fittings with it. BuildYachtMeshes makes the sail first,
// because the mast and boom take their place from its fitted corners. Once the parts are in,
// FitExtents scales them together and ComputeNormals runs last, since unequal scaling of the axes
// would make earlier normals wrong. The rectangles here are texture fractions that the parts map
// their own coordinates into.
const AtlasRect kAtlasDeck = {0.00, 0.00, 0.60, 0.24};
const AtlasRect kAtlasMetal = {0.62, 0.00, 0.80, 0.115};
const AtlasRect kAtlasVarnish = {0.82, 0.00, 1.00, 0.115};
const AtlasRect kAtlasWhite = {0.62, 0.135, 0.80, 0.24};
const AtlasRect kAtlasCabin = {0.00, 0.26, 0.21, 0.53};
const AtlasRect kAtlasSail = {0.23, 0.26, 0.99, 0.53};
const AtlasRect kAtlasHull = {0.00, 0.55, 1.00, 1.00};
// Lies inside the hull's rectangle, so the keel and rudder share the paint that the hull shows
// below a height of about 7.65.
const AtlasRect kAtlasDark = {0.02, 0.955, 0.98, 0.995};
const AtlasRect kAtlasFlag = {0.82, 0.135, 0.90, 0.24};
const AtlasRect kAtlasEnsign = {0.91, 0.135, 0.99, 0.24};

namespace {

constexpr double kPi = 3.141592653589793;

struct V3 {
    double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length(V3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
// A zero vector gives straight up instead of a division by zero, so vertices whose face normals
// cancel still get a unit normal.
V3 Unit(V3 a)
{
    const double l = Length(a);
    return l > 0.0 ? a * (1.0 / l) : V3{0.0, 1.0, 0.0};
}
double Lerp(double a, double b, double t) { return a + (b - a) * t; }

// Returns the new vertex's index for use in AddFace. Positions and texture coordinates grow
// together here; normals stay empty until ComputeNormals.
uint32_t AddVertex(Mesh& m, V3 p, double u, double v)
{
    m.positions.push_back({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
    m.uvs.push_back({static_cast<float>(u), static_cast<float>(v)});
    return static_cast<uint32_t>(m.positions.size() - 1);
}

void AddFace(Mesh& m, uint32_t a, uint32_t b, uint32_t c) { m.faces.push_back({a, b, c}); }

double MapU(const AtlasRect& r, double s) { return Lerp(r.u0, r.u1, s); }
double MapV(const AtlasRect& r, double t) { return Lerp(r.v0, r.v1, t); }

// A rows x cols grid with shared vertices; point(i, j) gives the position and
// texture coordinates for row i, column j.
void AddGrid(Mesh& m, int rows, int cols, const std::function<V3(int, int)>& point,
             const std::function<std::array<double, 2>(int, int)>& uv)
{
    // Indices start after the vertices already in the mesh, so parts can be appended one after
    // another.
    const uint32_t base = static_cast<uint32_t>(m.positions.size());
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            const auto t = uv(i, j);
            AddVertex(m, point(i, j), t[0], t[1]);
        }
    for (int i = 0; i + 1 < rows; ++i)
        for (int j = 0; j + 1 < cols; ++j) {
            // Row by row numbering: b is the next column, c the next row. Each cell gives two
            // triangles sharing the edge b-c, so a 16 x 2 strip has 32 vertices and 30 faces.
            const uint32_t a = base + i * cols + j, b = a + 1, c = a + cols, d = c + 1;
            AddFace(m, a, c, b);
            AddFace(m, b, c, d);
        }
}

// A box with its own four vertices per side (hard edges), from a centre and
// three half-axes; `sides` limits it to the first n sides (5 leaves out -y).
void AddBox(Mesh& m, V3 centre, V3 ax, V3 ay, V3 az, const AtlasRect& r, int sides = 6)
{
    // Outward offset, then the texture's right and up axes for each side. The order matters to
    // callers: the two y ends come last, so 5 sides drop the -y end and 4 drop both. Each side
    // costs 4 vertices and 2 faces.
    const V3 n[6] = {ax, ax * -1.0, az, az * -1.0, ay, ay * -1.0};
    const V3 s[6] = {az * -1.0, az, ax, ax * -1.0, ax, ax};
    const V3 t[6] = {ay, ay, ay, ay, az * -1.0, az};
    for (int f = 0; f < sides; ++f) {
        const V3 c = centre + n[f];
        const uint32_t a = AddVertex(m, c - s[f] - t[f], r.u0, r.v1);
        const uint32_t b = AddVertex(m, c + s[f] - t[f], r.u1, r.v1);
        const uint32_t d = AddVertex(m, c + s[f] + t[f], r.u1, r.v0);
        const uint32_t e = AddVertex(m, c - s[f] + t[f], r.u0, r.v0);
        AddFace(m, a, b, d);
        AddFace(m, a, d, e);
    }
}

// A straight post or bar of square section between two points.
void AddBar(Mesh& m, V3 p0, V3 p1, double half, const AtlasRect& r, int sides = 6)
{
    const V3 axis = p1 - p0;
    const V3 dir = Unit(axis);
    // Crossing with a nearly parallel vector gives a result close to zero and an unsteady
    // direction, so steep bars use the x axis instead.
    const V3 helper = std::fabs(dir.y) < 0.9 ? V3{0, 1, 0} : V3{1, 0, 0};
    const V3 a = Unit(Cross(dir, helper)) * half;
    const V3 b = Unit(Cross(dir, a)) * half;
    // The box's local y is the bar's length so that a five-sided bar stands open at p0.
    AddBox(m, (p0 + p1) * 0.5, a, axis * 0.5, b, r, sides);
}

// An open tube with a seam column, `sides` around and `rings` along; radius(k)
// gives the pair of radii (across, fore-and-aft) at ring k.
void AddTube(Mesh& m, const std::vector<V3>& centres, int sides,
             const std::function<std::array<double, 2>(int)>& radius, const AtlasRect& r)
{
    const int rings = static_cast<int>(centres.size());
    // The extra column repeats the first position with the far texture edge; sharing the vertices
    // would squeeze the whole texture backwards into the last side. The 9-sided mast thus has 10
    // vertices per ring.
    AddGrid(
        m, rings, sides + 1,
        [&](int i, int j) {
            // The last ring has no segment ahead and takes the direction of the one behind, so a
            // tube needs at least two centres.
            const V3 along = Unit(i + 1 < rings ? centres[i + 1] - centres[i] : centres[i] - centres[i - 1]);
            // The helper decides what the two radii mean. On the upright mast the first runs along
            // x and the second along z; on a level tube such as the boom the first is horizontal
            // and the second vertical.
            const V3 helper = std::fabs(along.y) < 0.9 ? V3{0, 1, 0} : V3{0, 0, 1};
            const V3 e1 = Unit(Cross(helper, along));
            const V3 e2 = Unit(Cross(along, e1));
            const double a = 2.0 * kPi * j / sides;
            const auto rad = radius(i);
            return centres[i] + e1 * (std::cos(a) * rad[0]) + e2 * (std::sin(a) * rad[1]);
        },
        [&](int i, int j) {
            return std::array<double, 2>{MapU(r, static_cast<double>(j) / sides),
                                         MapV(r, static_cast<double>(i) / std::max(1, rings - 1))};
        });
}

// Adds up the normals of the faces around each vertex and normalises the sum. Only faces that
// share an index are blended, so vertices duplicated at the same position keep a crease between
// them.
void ComputeNormals(Mesh& m)
{
    std::vector<V3> sum(m.positions.size(), V3{0, 0, 0});
    for (const auto& f : m.faces) {
        V3 p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = {m.positions[f[k]][0], m.positions[f[k]][1], m.positions[f[k]][2]};
        // Left unnormalised on purpose of weighting: its length is twice the triangle's area, so
        // large faces count for more than slivers.
        const V3 n = Cross(p[1] - p[0], p[2] - p[0]);
        for (int k = 0; k < 3; ++k)
            sum[f[k]] = sum[f[k]] + n;
    }
    m.normals.clear();
    for (const V3& s : sum) {
        const V3 n = Unit(s);
        m.normals.push_back({static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)});
    }
}

// ---- hull lines -------------------------------------------------------------

constexpr double kSternZ = -29.4;
// Reaches from the stern at -29.4 to 26.2 at the bow, the z range that BuildYachtMeshes fits to.
constexpr double kLength = 55.6;
constexpr double kHalfBeam = 8.3;

double StationZ(double xi) { return kSternZ + kLength * xi; }

// Lowest amidships at xi 0.47 with 14.55, rising to about 15.48 at the stern and 15.73 at the bow.
double Sheer(double xi) { return 14.55 + 4.2 * (xi - 0.47) * (xi - 0.47); }

// Widest at xi 0.47, where both branches give 8.3; it narrows to 5.9 at the transom and to 0 at
// the bow. The clamp keeps rounding at the bow from handing pow a negative base, which would give
// NaN.
double HalfBeam(double xi)
{
    if (xi >= 0.47) {
        const double f = (xi - 0.47) / 0.53;
        return kHalfBeam * std::pow(std::max(0.0, 1.0 - std::pow(f, 2.1)), 0.72);
    }
    const double f = (0.47 - xi) / 0.47;
    return kHalfBeam - (kHalfBeam - 5.9) * f * f;
}

double KeelLine(double xi)
{
    if (xi >= 0.45) {
        const double f = (xi - 0.45) / 0.55;
        return 6.9 + (Sheer(1.0) - 0.9 - 6.9) * std::pow(f, 2.4);
    }
    const double f = (0.45 - xi) / 0.45;
    return 6.9 + (10.6 - 6.9) * std::pow(f, 1.7);
}

// A point of the hull's skin: station xi (0 stern .. 1 bow), girth theta
// (0 sheer .. 1 keel), side +1 starboard (+x) or -1 port.
V3 HullPoint(double xi, double theta, double side)
{
    const double top = Sheer(xi), bottom = KeelLine(xi), half = HalfBeam(xi);
    // The section is a superellipse: (x/half)^fullness + down^fullness = 1, because the powers
    // below undo to cos² + sin². An exponent of 2 is an ellipse; 2.7 aft gives fuller bilges and
    // 1.55 at the bow a leaner section.
    const double fullness = Lerp(2.7, 1.55, std::pow(std::max(0.0, xi - 0.4) / 0.6, 1.3));
    const double phi = theta * kPi * 0.5;
    const double x = half * std::pow(std::cos(phi), 2.0 / fullness);
    const double down = std::pow(std::sin(phi), 2.0 / fullness);
    const double y = top - (top - bottom) * down;
    // Raked transom and stem: the lower parts draw in towards the middle.
    const double z = StationZ(xi) + 2.6 * down * std::pow(1.0 - xi, 5.0) - 4.2 * down * std::pow(xi, 7.0);
    return {side * x, y, z};
}

constexpr double kPaintTop = 16.2, kPaintBottom = 6.7;

double HullV(double y) { return MapV(kAtlasHull, std::clamp((kPaintTop - y) / (kPaintTop - kPaintBottom), 0.0, 1.0)); }

double DeckY(double xi, double x)
{
    const double half = HalfBeam(xi);
    // At the bow the half beam is 0, so the ratio is taken as 0 and the point gets the full
    // camber.
    const double f = half > 1e-6 ? x / half : 0.0;
    return Sheer(xi) + 0.38 * (1.0 - f * f);
}

// Station xi at a given z on the deck (the deck has no rake).
double XiAt(double z) { return (z - kSternZ) / kLength; }

// These two set the hull's share of the fixed vertex count: 14 strips of 32 vertices plus 15 for
// the transom make 463.
constexpr int kStations = 16;
constexpr int kStrakes = 7;

void BuildHull(Mesh& m)
{
    // Strake edges in girth: narrower planks at the turn of the bilge.
    const double edges[kStrakes + 1] = {0.0, 0.13, 0.27, 0.42, 0.56, 0.70, 0.85, 1.0};
    for (int side = -1; side <= 1; side += 2) {
        for (int k = 0; k < kStrakes; ++k) {
            AddGrid(
                m, kStations, 2,
                [&](int i, int j) {
                    const double xi = static_cast<double>(i) / (kStations - 1);
                    // Neighbouring strakes compute the same edge but keep separate vertices, which
                    // is what leaves the crease between planks.
                    V3 p = HullPoint(xi, edges[k + j], side);
                    if (j == 1 && k + 1 < kStrakes) // the lower edge laps over the next strake
                        p.x += side * 0.07 * std::min(1.0, HalfBeam(xi));
                    return p;
                },
                [&](int i, int j) {
                    const double xi = static_cast<double>(i) / (kStations - 1);
                    return std::array<double, 2>{MapU(kAtlasHull, 0.02 + 0.96 * xi),
                                                 HullV(HullPoint(xi, edges[k + j], side).y)};
                });
        }
    }
    // Transom: the stern section closed by a strip across; both sides meet in one keel point.
    const int n = kStrakes + 1;
    // Port adds 8 points from sheer to keel, starboard only 7, since the keel point is shared.
    const uint32_t base = static_cast<uint32_t>(m.positions.size());
    for (int side = -1; side <= 1; side += 2)
        for (int k = 0; k < (side < 0 ? n : n - 1); ++k) {
            const V3 p = HullPoint(0.0, edges[k], side);
            AddVertex(m, p, MapU(kAtlasHull, 0.5 + 0.02 * side * (n - k)), HullV(p.y));
        }
    auto port = [&](int k) { return base + k; };
    // The last starboard index leads back to port's keel point; the others follow the 8 port
    // vertices.
    auto starboard = [&](int k) { return k == n - 1 ? base + n - 1 : base + n + k; };
    for (int k = 0; k + 1 < n; ++k) {
        AddFace(m, port(k), port(k + 1), starboard(k));
        // At the keel both sides are the same vertex, so the last step has only one triangle: 13
        // for the whole transom.
        if (k + 2 < n)
            AddFace(m, port(k + 1), starboard(k + 1), starboard(k));
    }
}

void BuildDeck(Mesh& m)
{
    constexpr int across = 5;
    AddGrid(
        m, kStations, across,
        [&](int i, int j) {
            const double xi = static_cast<double>(i) / (kStations - 1);
            // Slightly narrower than the beam, so the deck's edge stays within the hull and rails.
            const double x = HalfBeam(xi) * (-1.0 + 2.0 * j / (across - 1)) * 0.985;
            return V3{x, DeckY(xi, x), StationZ(xi)};
        },
        [&](int i, int j) {
            const double xi = static_cast<double>(i) / (kStations - 1);
            // Scaled by the local beam so the deck texture keeps its width instead of pinching
            // towards the ends: the transom, 5.9 of 8.3, uses only about 0.14 to 0.86 of the
            // rectangle.
            const double across01 = 0.5 + 0.5 * (HalfBeam(xi) / kHalfBeam) * (-1.0 + 2.0 * j / (across - 1));
            return std::array<double, 2>{MapU(kAtlasDeck, 0.01 + 0.98 * xi), MapV(kAtlasDeck, across01)};
        });
    // Toe rails along the sheer.
    for (int side = -1; side <= 1; side += 2)
        AddGrid(
            m, kStations, 2,
            [&](int i, int j) {
                const double xi = static_cast<double>(i) / (kStations - 1);
                return V3{side * HalfBeam(xi), Sheer(xi) + 0.55 * j, StationZ(xi)};
            },
            [&](int i, int j) {
                return std::array<double, 2>{MapU(kAtlasVarnish, static_cast<double>(i) / (kStations - 1)),
                                             MapV(kAtlasVarnish, 0.2 + 0.6 * j)};
            });
}

constexpr double kCabinAft = -15.5;
constexpr double kCabinFore = -0.8;
constexpr double kCabinTop = 18.1;

// Follows the hull at 0.6 of its half beam; forward of z = -4 it tapers further, by 0.25 at the
// fore end.
double CabinHalfWidth(double z) { return 0.6 * HalfBeam(XiAt(z)) - 0.25 * std::max(0.0, (z + 4.0) / 3.2); }

void BuildCabin(Mesh& m)
{
    constexpr int stations = 5;
    auto stationZ = [&](int i) { return Lerp(kCabinAft, kCabinFore, static_cast<double>(i) / (stations - 1)); };
    // The fore end of the roof sits back: a raked front.
    auto topZ = [&](int i) { return i == stations - 1 ? kCabinFore - 1.7 : stationZ(i); };
    auto corner = [&](int i, int side, int top) {
        const double w = CabinHalfWidth(stationZ(i));
        if (!top)
            return V3{side * w, DeckY(XiAt(stationZ(i)), w) - 0.05, stationZ(i)};
        return V3{side * (w - 0.55), kCabinTop, topZ(i)};
    };
    for (int side = -1; side <= 1; side += 2)
        AddGrid(
            m, stations, 2, [&](int i, int j) { return corner(i, side, j); },
            [&](int i, int j) {
                return std::array<double, 2>{MapU(kAtlasCabin, static_cast<double>(i) / (stations - 1)),
                                             MapV(kAtlasCabin, j ? 0.0 : 1.0)};
            });
    // Cabin top, cambered, in white non-skid.
    constexpr int across = 5;
    AddGrid(
        m, stations, across,
        [&](int i, int j) {
            // The same 0.55 inset as the wall tops in corner; the roof's edges meet the walls only
            // while the two agree.
            const double w = CabinHalfWidth(stationZ(i)) - 0.55;
            const double f = -1.0 + 2.0 * j / (across - 1);
            return V3{w * f, kCabinTop + 0.42 * (1.0 - f * f), topZ(i)};
        },
        [&](int i, int j) {
            return std::array<double, 2>{MapU(kAtlasWhite, static_cast<double>(i) / (stations - 1)),
                                         MapV(kAtlasWhite, static_cast<double>(j) / (across - 1))};
        });
    // Front and back faces.
    for (int end = 0; end < 2; ++end) {
        const int i = end ? stations - 1 : 0;
        const uint32_t a = AddVertex(m, corner(i, -1, 0), kAtlasWhite.u0, kAtlasWhite.v1);
        const uint32_t b = AddVertex(m, corner(i, 1, 0), kAtlasWhite.u1, kAtlasWhite.v1);
        const uint32_t c = AddVertex(m, corner(i, 1, 1), kAtlasWhite.u1, kAtlasWhite.v0);
        // The peak matches the roof's camber at the centreline, so each end is a five-cornered
        // face, fanned from a.
        const uint32_t d = AddVertex(m, V3{0.0, kCabinTop + 0.42, topZ(i)}, MapU(kAtlasWhite, 0.5), kAtlasWhite.v0);
        const uint32_t e = AddVertex(m, corner(i, -1, 1), kAtlasWhite.u0, kAtlasWhite.v0);
        AddFace(m, a, b, c);
        AddFace(m, a, c, d);
        AddFace(m, a, d, e);
    }
}

void BuildKeel(Mesh& m)
{
    // A fin of symmetric foil sections from inside the hull down to the keel's foot.
    constexpr int around = 8;
    const double spanY[3] = {7.6, 5.4, 3.4};
    const double lead[3] = {4.2, 2.6, 1.4};
    const double trail[3] = {-6.8, -5.4, -4.6};
    // Walks once round the section, from the trailing edge along one side to the leading edge and
    // back along the other. The thickness is zero at both edges, so the two sides meet.
    auto foil = [&](int level, int j) {
        const double a = 2.0 * kPi * j / around;
        const double c = 0.5 - 0.5 * std::cos(a); // 0 at the trailing edge, 1 at the leading edge
        const double chord = lead[level] - trail[level];
        const double thick = 0.13 * chord * (1.0 - c) * std::sqrt(std::max(0.0, c)) * 1.9;
        const double side = std::sin(a) >= 0.0 ? 1.0 : -1.0;
        return V3{side * thick * 0.5, spanY[level], trail[level] + chord * c};
    };
    const uint32_t grid = static_cast<uint32_t>(m.positions.size());
    AddGrid(
        m, 3, around + 1, [&](int i, int j) { return foil(i, j % around); },
        [&](int i, int j) {
            return std::array<double, 2>{MapU(kAtlasDark, static_cast<double>(j) / around), MapV(kAtlasDark, i / 2.0)};
        });
    // The foot is fanned from the trailing edge's corner, which it shares with the side.
    const uint32_t base = static_cast<uint32_t>(m.positions.size()) - 1;
    for (int j = 1; j < around; ++j)
        AddVertex(m, foil(2, j), MapU(kAtlasDark, static_cast<double>(j) / around), kAtlasDark.v1);
    // Index 0 is the first vertex of the grid's third ring. The rest start at base + 1, because
    // base is the last vertex before the foot's own were added.
    auto foot = [&](int j) { return j == 0 ? grid + 2 * (around + 1) : base + j; };
    for (int j = 1; j + 1 < around; ++j)
        AddFace(m, foot(0), foot(j), foot(j + 1));
}

// Mast and boom placement taken from the fitted sail, passed to both the fittings and the boom so
// that they agree.
struct Rig {
    double mastZ; // the mast's centre, fore and aft
    V3 boomEnd; // the boom's outer end, on its axis
    double boomY; // the boom's axis height
};

void BuildRigAndFittings(Mesh& m, const Rig& rig)
{
    // Starts 0.1 below the deck's crown so the mast's open foot is hidden.
    const double mastBase = DeckY(XiAt(rig.mastZ), 0.0) - 0.1;
    constexpr double kMastTop = 77.1;
    constexpr double kSpreaderY = 47.0;
    // The top ring stops 0.3 short of the masthead, leaving height for the cap's point. The first
    // two rings have equal radii, so the taper lies above the spreaders.
    const std::vector<V3> mast = {{0, mastBase, rig.mastZ}, {0, kSpreaderY, rig.mastZ}, {0, kMastTop - 0.3, rig.mastZ}};
    constexpr int kMastSides = 9;
    const uint32_t mastBaseIndex = static_cast<uint32_t>(m.positions.size());
    AddTube(
        m, mast, kMastSides,
        [](int i) {
            return i < 2 ? std::array<double, 2>{0.42, 0.62} : std::array<double, 2>{0.30, 0.44};
        },
        kAtlasMetal);
    // Masthead cap on the tube's top ring.
    {
        const uint32_t ring = mastBaseIndex + 2 * (kMastSides + 1);
        const uint32_t centre =
            AddVertex(m, V3{0, kMastTop, rig.mastZ}, MapU(kAtlasMetal, 0.5), MapV(kAtlasMetal, 1.0));
        // The seam column gives the last triangle its own end vertex, ring + 9, so no index needs
        // to wrap round.
        for (int j = 0; j < kMastSides; ++j)
            AddFace(m, centre, ring + j, ring + j + 1);
    }
    const double spread = 5.2;
    for (int side = -1; side <= 1; side += 2)
        AddBar(m, V3{side * 0.3, kSpreaderY, rig.mastZ}, V3{side * spread, kSpreaderY + 0.6, rig.mastZ - 0.3}, 0.12,
               kAtlasMetal);

    // Standing rigging as thin tubes.
    auto wire = [&](V3 a, V3 b) {
        AddTube(
            m, {a, b}, 4,
            [](int) {
                return std::array<double, 2>{0.06, 0.06};
            },
            kAtlasMetal);
    };
    const double chainZ = rig.mastZ - 0.6;
    const double chainXi = XiAt(chainZ);
    // Each shroud runs in two lengths, masthead to spreader tip and tip to deck, and both use the
    // same tip as the spreader bar.
    for (int side = -1; side <= 1; side += 2) {
        const V3 tip{side * spread, kSpreaderY + 0.6, rig.mastZ - 0.3};
        wire(V3{side * 0.3, kMastTop - 1.6, rig.mastZ}, tip);
        wire(tip, V3{side * (HalfBeam(chainXi) - 0.3), DeckY(chainXi, HalfBeam(chainXi) - 0.3), chainZ});
    }
    const double stemXi = 0.985;
    wire(V3{0, kMastTop - 1.2, rig.mastZ + 0.4}, V3{0, DeckY(stemXi, 0.0) + 0.3, StationZ(stemXi) - 0.2});
    wire(V3{0, kMastTop - 0.8, rig.mastZ - 0.4}, V3{0, DeckY(0.01, 0.0) + 0.3, StationZ(0.01)});

    // Stanchions and lifelines.
    const double stanchionZ[4] = {-22.0, -11.0, 0.0, 11.0};
    for (int side = -1; side <= 1; side += 2) {
        V3 tops[4];
        for (int k = 0; k < 4; ++k) {
            const double xi = XiAt(stanchionZ[k]);
            const double x = side * (HalfBeam(xi) - 0.45);
            const V3 foot{x, DeckY(xi, x), stanchionZ[k]};
            tops[k] = foot + V3{0, 2.6, 0};
            // Five sides: the missing one is the end at the foot, which stands on the deck. The
            // lifelines below leave out both ends, hidden at the posts.
            AddBar(m, foot, tops[k], 0.09, kAtlasMetal, 5);
        }
        for (int k = 0; k + 1 < 4; ++k)
            AddBar(m, tops[k], tops[k + 1], 0.05, kAtlasMetal, 4);
    }
    // Bow pulpit and stern pushpit rails.
    const double bowXi = 0.93, sternXi = 0.03;
    const double bowHalf = HalfBeam(bowXi) - 0.3, sternHalf = HalfBeam(sternXi) - 0.5;
    AddBar(m, V3{-bowHalf, DeckY(bowXi, bowHalf) + 2.4, StationZ(bowXi)},
           V3{bowHalf, DeckY(bowXi, bowHalf) + 2.4, StationZ(bowXi)}, 0.06, kAtlasMetal, 4);
    for (int side = -1; side <= 1; side += 2) {
        AddBar(m, V3{side * bowHalf, DeckY(bowXi, bowHalf), StationZ(bowXi)},
               V3{side * bowHalf, DeckY(bowXi, bowHalf) + 2.4, StationZ(bowXi)}, 0.08, kAtlasMetal, 5);
        AddBar(m, V3{side * sternHalf, DeckY(sternXi, sternHalf), StationZ(sternXi)},
               V3{side * sternHalf, DeckY(sternXi, sternHalf) + 2.4, StationZ(sternXi)}, 0.08, kAtlasMetal, 5);
    }
    // Cockpit: winches, the tiller, the rudder.
    for (int side = -1; side <= 1; side += 2) {
        const double z = -19.0, xi = XiAt(z), x = side * (HalfBeam(xi) - 1.6);
        AddBox(m, V3{x, DeckY(xi, x) + 0.45, z}, V3{0.45, 0, 0}, V3{0, 0.45, 0}, V3{0, 0, 0.45}, kAtlasMetal, 5);
    }
    AddBar(m, V3{0, DeckY(0.08, 0.0) + 1.0, -25.0}, V3{0, DeckY(0.3, 0.0) + 1.4, -14.0}, 0.16, kAtlasVarnish);
    // Reaches from y = 5.3 to 10.1.
    AddBox(m, V3{0, 7.7, -24.2}, V3{0.28, 0, 0}, V3{0, 2.4, 0}, V3{0, 0, 1.6}, kAtlasDark);
    // Fore hatch on the deck and the companionway slide on the cabin top.
    AddBox(m, V3{0, DeckY(0.6, 0.0) + 0.2, StationZ(0.6)}, V3{1.6, 0, 0}, V3{0, 0.3, 0}, V3{0, 0, 1.6}, kAtlasWhite, 5);
    AddBox(m, V3{0, kCabinTop + 0.55, kCabinAft + 2.0}, V3{1.3, 0, 0}, V3{0, 0.18, 0}, V3{0, 0, 1.8}, kAtlasVarnish, 5);
    // A burgee at the masthead and the ensign on the backstay: single two-sided quads.
    auto flag = [&](V3 luffTop, V3 luffBottom, V3 fly, const AtlasRect& r) {
        const uint32_t a = AddVertex(m, luffTop, r.u0, r.v0);
        const uint32_t b = AddVertex(m, luffBottom, r.u0, r.v1);
        const uint32_t c = AddVertex(m, luffBottom + fly, r.u1, r.v1);
        // The upper edge flies 8 per cent further than the lower, so the free edge slants.
        const uint32_t d = AddVertex(m, luffTop + fly * 1.08, r.u1, r.v0);
        AddFace(m, a, b, c);
        AddFace(m, a, c, d);
    };
    flag(V3{0, kMastTop - 0.1, rig.mastZ - 0.3}, V3{0, kMastTop - 1.3, rig.mastZ - 0.3}, V3{0.4, -0.2, -3.2},
         kAtlasFlag);
    // The same end points as the backstay wire above; change them together or the ensign comes off
    // the stay.
    const V3 backstayTop{0, kMastTop - 0.8, rig.mastZ - 0.4}, backstayFoot{0, DeckY(0.01, 0.0) + 0.3, StationZ(0.01)};
    // The ensign's luff lies along the stay, between 10 and 16 per cent of the way up.
    const V3 hoist = backstayFoot + (backstayTop - backstayFoot) * 0.16;
    flag(hoist, backstayFoot + (backstayTop - backstayFoot) * 0.10, V3{0.5, -0.6, -3.6}, kAtlasEnsign);
}

void BuildBoom(Mesh& box, Mesh& boom, const Rig& rig)
{
    const V3 start{0.0, rig.boomY, rig.mastZ};
    const V3 dir = Unit(rig.boomEnd - start);
    // The boom: a cylinder whose ends are chamfered down to a smaller ring and capped.
    constexpr int sides = 12;
    const double r = 0.42;
    // Begins 0.6 out from the mast's axis. The outer pairs of rings lie 0.3 apart and form the
    // chamfers, from 0.7 of the radius to the full one.
    const std::vector<V3> rings = {start + dir * 0.6, start + dir * 0.9, rig.boomEnd - dir * 0.3, rig.boomEnd};
    AddTube(
        boom, rings, sides,
        [&](int i) {
            const double k = (i == 0 || i == 3) ? 0.7 : 1.0;
            return std::array<double, 2>{r * k, r * k * 1.25};
        },
        kAtlasMetal);
    for (int end = 0; end < 2; ++end) {
        const V3 c = end ? rings[3] : rings[0];
        const uint32_t centre = AddVertex(boom, c, MapU(kAtlasMetal, 0.5), MapV(kAtlasMetal, 0.5));
        // Counts from 0 without a base index, so the boom mesh must be empty when this is called.
        // The last ring starts at 13 x 3 = 39.
        const uint32_t ring = end ? static_cast<uint32_t>((sides + 1) * 3) : 0;
        for (int j = 0; j < sides; ++j)
            AddFace(boom, centre, ring + j, ring + j + 1);
    }
    // The gooseneck block that holds the boom to the mast.
    AddBox(box, start + dir * 0.35, dir * 0.4, V3{0, 0.45, 0}, Unit(Cross(dir, V3{0, 1, 0})) * 0.4, kAtlasMetal);
}

// Affine fit of all meshes together onto the given box.
void FitExtents(std::vector<Mesh*> meshes, const double lo[3], const double hi[3])
{
    double mn[3] = {1e30, 1e30, 1e30}, mx[3] = {-1e30, -1e30, -1e30};
    for (Mesh* m : meshes)
        for (const auto& p : m->positions)
            for (int k = 0; k < 3; ++k) {
                mn[k] = std::min(mn[k], static_cast<double>(p[k]));
                mx[k] = std::max(mx[k], static_cast<double>(p[k]));
            }
    for (Mesh* m : meshes)
        for (auto& p : m->positions)
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<float>(lo[k] + (p[k] - mn[k]) * (hi[k] - lo[k]) / (mx[k] - mn[k]));
}

// Sail rows from the foot up: vertices per row (the last row is the headboard).
const int kSailRows[] = {10, 10, 10, 9, 9, 9, 8, 8, 8, 8, 2};

} // namespace

double HullTextureV(double y) { return HullV(y); }

// The inverse of HullTextureV between the paint's top and bottom: 0.55 gives 16.2 and 1.0 gives
// 6.7. It does not clamp, so values outside carry on along the same line.
double HullHeightAtTextureV(double v)
{
    return kPaintTop + (v - kAtlasHull.v0) / (kAtlasHull.v1 - kAtlasHull.v0) * (kPaintBottom - kPaintTop);
}

Mesh BuildSailMesh()
{
    Mesh m;
    m.name = "Sail";
    constexpr int rows = sizeof kSailRows / sizeof kSailRows[0];
    std::vector<uint32_t> first(rows);
    for (int r = 0; r < rows; ++r) {
        const double h = static_cast<double>(r) / (rows - 1);
        // Chord length at this height: straight from 13.6 at the foot to 0.9 at the head, plus a
        // bulge that is zero at both. Halfway up it is 6.35 + 0.9 + 1.2 = 8.45.
        const double leech = (13.6 - 0.9) * (1.0 - h) + 0.9 + 1.5 * std::sin(kPi * h) * (1.0 - 0.4 * h);
        // The sail twists from 19 degrees at the foot to 28 at the head.
        const double angle = (19.0 + 9.0 * h) * kPi / 180.0;
        const V3 chordDir{std::cos(angle), 0.0, -std::sin(angle)};
        const V3 bellyDir{std::sin(angle), 0.0, std::cos(angle)};
        const double depth = 0.085 * (1.0 - 0.5 * h);
        first[r] = static_cast<uint32_t>(m.positions.size());
        for (int j = 0; j < kSailRows[r]; ++j) {
            const double c = static_cast<double>(j) / (kSailRows[r] - 1);
            // Zero at luff and leech; the power moves the deepest point forward, to about 0.42 of
            // the chord instead of 0.5.
            const double belly = depth * leech * std::sin(kPi * std::pow(c, 0.8));
            const V3 p = V3{0.0, 19.0 + 51.0 * h, 1.0} + chordDir * (c * leech) + bellyDir * belly;
            // Height runs along u and the chord along v, so the sail lies on its side in its wide
            // atlas rectangle.
            AddVertex(m, p, MapU(kAtlasSail, h), MapV(kAtlasSail, c));
        }
    }
    for (int r = 0; r + 1 < rows; ++r) {
        const int a = kSailRows[r], b = kSailRows[r + 1];
        int i = 0, j = 0;
        // Joins two rows of different lengths like a zip: each pass adds one triangle and advances
        // one cursor, until both reach their row's end.
        while (i < a - 1 || j < b - 1) {
            const double ca = (i + 1.0) / (a - 1), cb = (j + 1.0) / (b - 1);
            // Advances the row whose next vertex comes first along the chord, the lower one on a
            // tie. From 10 to 9 vertices, 1/9 is before 1/8, so the lower row moves first. The end
            // checks keep a finished row from being passed.
            if (j == b - 1 || (i < a - 1 && ca <= cb)) {
                AddFace(m, first[r] + i, first[r] + i + 1, first[r + 1] + j);
                ++i;
            } else {
                AddFace(m, first[r] + i, first[r + 1] + j + 1, first[r + 1] + j);
                ++j;
            }
        }
    }
    const double lo[3] = {0.0, 19.0, -4.5}, hi[3] = {13.6, 70.0, 1.6};
    FitExtents({&m}, lo, hi);
    ComputeNormals(m);
    assert(m.positions.size() == 91 && m.faces.size() == 150 &&
           "the sail must have 91 vertices and 150 faces: keep kSailRows summing to 91 with 150 triangles");
    return m;
}

std::vector<Mesh> BuildYachtMeshes()
{
    const Mesh sail = BuildSailMesh();
    Rig rig;
    // The mast stands at the sail's luff; the boom lies under its foot out to the clew.
    rig.mastZ = sail.positions[0][2];
    // The last vertex of the foot row, at its leech end.
    const auto& clew = sail.positions[static_cast<size_t>(kSailRows[0] - 1)];
    const V3 tack{sail.positions[0][0], sail.positions[0][1], sail.positions[0][2]};
    const V3 footDir = Unit(V3{clew[0], clew[1], clew[2]} - tack);
    rig.boomY = 18.55;
    // Scales the foot's direction so that the boom's axis ends at x = 14.3, the box's limit on
    // that side.
    rig.boomEnd = V3{0.0, rig.boomY, rig.mastZ} + footDir * (14.3 / footDir.x);

    std::vector<Mesh> meshes(3);
    meshes[0].name = "obj0";
    meshes[1].name = "Box01";
    meshes[2].name = "ChamferCyl01";
    BuildHull(meshes[0]);
    BuildDeck(meshes[0]);
    BuildCabin(meshes[0]);
    BuildKeel(meshes[0]);
    BuildRigAndFittings(meshes[0], rig);
    // The boom's mesh must still be empty here, because BuildBoom counts its end rings from index
    // 0.
    BuildBoom(meshes[1], meshes[2], rig);
    // The vertices are 463 for the hull, 144 for the deck and rails, 55 for the cabin, 34 for the
    // keel and 627 for the rig and fittings.
    assert(meshes[0].positions.size() == 1323 && meshes[0].faces.size() == 1066 &&
           "obj0 must have 1323 vertices and 1066 faces: balance a change with the fittings or the flags");
    // The keel's foot at 3.4 and the masthead at 77.1 already meet the box, so heights stay put
    // and the hull's paint, mapped by height before the fit, still matches.
    const double lo[3] = {-8.3, 3.4, -29.4}, hi[3] = {14.3, 77.1, 26.2};
    FitExtents({&meshes[0], &meshes[1], &meshes[2]}, lo, hi);
    for (Mesh& m : meshes)
        ComputeNormals(m);
    return meshes;
}

} // namespace mediagen
