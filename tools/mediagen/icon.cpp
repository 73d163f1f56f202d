// One list of filled outlines with linear gradients, drawn two ways: sampled
// into pixels (many samples a pixel, so the small sizes stay crisp without
// hinting) and written out as SVG paths, so the PNGs and the SVG agree.
#include "tools/mediagen/icon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/mediagen/image_io.h"

namespace mediagen {
namespace {

struct Pt {
    double x, y;
};

// Channels run from 0 to 1 and are turned into bytes only on output.
struct Rgb {
    double r, g, b;
};

// Unit coordinates, y downwards; the fill runs from c0 at g0 to c1 at g1.
struct Shape {
    // Also the gradient's id in the SVG, so it must be unique and need no XML escaping.
    const char* name;
    // Closed implicitly: the last point joins the first, in Inside as well as through the path's
    // Z.
    std::vector<Pt> outline;
    // The two points must differ, because FillAt divides by their squared distance.
    Pt g0, g1;
    Rgb c0, c1;
};

constexpr double kPi = 3.141592653589793;

// Takes 0xRRGGBB: 0x1d5ba6 gives 29/255, 91/255 and 166/255, about 0.114, 0.357 and 0.651.
Rgb Hex(unsigned v) { return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0}; }

// A rectangle whose top and bottom corners are rounded with their own radii.
std::vector<Pt> RoundedRect(double x0, double y0, double x1, double y1, double top, double bottom)
{
    std::vector<Pt> out;
    auto arc = [&](double cx, double cy, double r, double from) {
        // With no radius the arc's centre is the corner itself, so one point is enough.
        if (r <= 0.0) {
            out.push_back({cx, cy});
            return;
        }
        // Thirteen points over a quarter turn, 7.5 degrees apart, both ends included.
        for (int i = 0; i <= 12; ++i) {
            const double a = from + kPi / 2.0 * i / 12.0;
            out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
    };
    // With y downwards, growing angles turn clockwise on screen. The corners therefore go bottom
    // right, bottom left, top left, top right, and each arc ends where the next straight side
    // begins.
    arc(x1 - bottom, y1 - bottom, bottom, 0.0);
    arc(x0 + bottom, y1 - bottom, bottom, kPi / 2.0);
    arc(x0 + top, y0 + top, top, kPi);
    arc(x1 - top, y0 + top, top, 1.5 * kPi);
    return out;
}

// A quadratic curve from a to b bent towards c, without its first point.
void AppendCurve(std::vector<Pt>* out, Pt a, Pt c, Pt b)
{
    // Starts at 1 because the caller's outline already ends in a; the last step has t = 1 and
    // lands on b.
    for (int i = 1; i <= 16; ++i) {
        const double t = i / 16.0, u = 1.0 - t;
        out->push_back({u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y});
    }
}

std::vector<Pt> Circle(Pt c, double r)
{
    std::vector<Pt> out;
    // Stops short of the full turn, since point 40 would repeat point 0.
    for (int i = 0; i < 40; ++i)
        out.push_back({c.x + r * std::cos(2 * kPi * i / 40), c.y + r * std::sin(2 * kPi * i / 40)});
    return out;
}

constexpr double kHorizon = 0.62;

// Painted in order; the later shape covers the earlier one.
const std::vector<Shape>& Shapes()
{
    // Built on the first call and shared afterwards, so the pixels and the SVG read the same list.
    static const std::vector<Shape> shapes = [] {
        std::vector<Shape> s;
        // Covers the whole tile, so its rounded corners decide what stays transparent. The sea's
        // bottom corners use the same radius and stay within it.
        s.push_back({"sky",
                     RoundedRect(0.04, 0.04, 0.96, 0.96, 0.2, 0.2),
                     {0, 0.04},
                     {0, kHorizon},
                     Hex(0x1d5ba6),
                     Hex(0xbfd8e8)});
        s.push_back({"sun", Circle({0.25, 0.27}, 0.085), {0, 0.18}, {0, 0.36}, Hex(0xfffbea), Hex(0xffe6ad)});
        s.push_back({"sea",
                     RoundedRect(0.04, kHorizon, 0.96, 0.96, 0.0, 0.2),
                     {0, kHorizon},
                     {0, 0.96},
                     Hex(0x3a86ad),
                     Hex(0x0a3152)});
        s.push_back({"wake",
                     {{0.22, 0.735}, {0.82, 0.735}, {0.75, 0.765}, {0.30, 0.765}},
                     {0, 0.735},
                     {0, 0.765},
                     Hex(0xd8ebf3),
                     Hex(0x8fbfd8)});
        // One flat colour, yet the gradient still needs two distinct points.
        s.push_back({"mast",
                     {{0.525, 0.09}, {0.548, 0.09}, {0.548, 0.63}, {0.525, 0.63}},
                     {0, 0},
                     {0, 1},
                     Hex(0x39414e),
                     Hex(0x39414e)});
        // The curve runs from the last corner back to the first point and bows outwards: halfway
        // it is at about (0.71, 0.33), where the straight edge would pass (0.68, 0.36).
        std::vector<Pt> main = {{0.548, 0.11}, {0.548, 0.60}, {0.81, 0.60}};
        AppendCurve(&main, {0.81, 0.60}, {0.75, 0.30}, {0.548, 0.11});
        // Both gradient points share a y, so the shade changes with x alone.
        s.push_back({"mainsail", main, {0.548, 0}, {0.81, 0}, Hex(0xffffff), Hex(0xd5dbe2)});
        std::vector<Pt> jib = {{0.50, 0.17}, {0.19, 0.60}, {0.48, 0.60}};
        AppendCurve(&jib, {0.48, 0.60}, {0.515, 0.40}, {0.50, 0.17});
        s.push_back({"jib", jib, {0.19, 0}, {0.51, 0}, Hex(0xe2e7ed), Hex(0xffffff)});
        s.push_back({"hull",
                     {{0.15, 0.625}, {0.87, 0.625}, {0.78, 0.725}, {0.26, 0.725}},
                     {0, 0.625},
                     {0, 0.725},
                     Hex(0x2c3441),
                     Hex(0x10151d)});
        return s;
    }();
    return shapes;
}

// Even-odd test: counts the edges crossed to the right of the point, and an odd number means
// inside. The SVG's default nonzero rule agrees with it as long as an outline does not cross
// itself.
bool Inside(const std::vector<Pt>& poly, double x, double y)
{
    bool in = false;
    // j begins at the last point, which brings in the closing edge.
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Pt& a = poly[i];
        const Pt& b = poly[j];
        // Comparing with > on both ends counts a vertex shared by two edges consistently, and it
        // skips horizontal edges, so the division never sees equal y values.
        if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y))
            in = !in;
    }
    return in;
}

// Projects the point onto the line from g0 to g1 and holds the end colours beyond it. For the sky,
// y = 0.33 gives 0.29 / 0.58, so t = 0.5, whatever x is.
Rgb FillAt(const Shape& s, double x, double y)
{
    const double dx = s.g1.x - s.g0.x, dy = s.g1.y - s.g0.y;
    const double t = std::clamp(((x - s.g0.x) * dx + (y - s.g0.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return {s.c0.r + (s.c1.r - s.c0.r) * t, s.c0.g + (s.c1.g - s.c0.g) * t, s.c0.b + (s.c1.b - s.c0.b) * t};
}

// Lowest byte first: 22 in four bytes is 16 00 00 00 in hex. At most four bytes, as the shift must
// stay below 32.
void AppendLe(std::vector<uint8_t>* out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::string Hex6(Rgb c)
{
    char text[8];
    // The clamp keeps each channel to two hex digits, which the eight-character buffer relies on:
    // a hash, six digits and the terminator.
    auto byte = [](double v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    return text;
}

} // namespace

std::vector<uint8_t> RenderIcon(int size)
{
    const std::vector<Shape>& shapes = Shapes();
    // 64 samples a pixel for small icons, 16 for larger ones, where the cost grows with the area.
    const int sub = size <= 64 ? 8 : 4;
    // Starts zeroed, so pixels no sample covers stay fully transparent.
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * size * 4);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, covered = 0;
            for (int j = 0; j < sub; ++j)
                for (int i = 0; i < sub; ++i) {
                    // Samples sit at the centres of their cells: at size 16 with 8 a side, the
                    // first x is 0.0625 / 16.
                    const double x = (px + (i + 0.5) / sub) / size, y = (py + (j + 0.5) / sub) / size;
                    const Shape* top = nullptr;
                    // Runs through the whole list without stopping, so the last shape that
                    // contains the sample wins, as in painting.
                    for (const Shape& s : shapes)
                        if (Inside(s.outline, x, y))
                            top = &s;
                    if (!top)
                        continue;
                    const Rgb c = FillAt(*top, x, y);
                    r += c.r, g += c.g, b += c.b, covered += 1;
                }
            uint8_t* p = &rgba[(static_cast<size_t>(py) * size + px) * 4];
            auto byte = [](double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
            // Samples outside the tile are transparent: the colour is the mean of the covered ones.
            if (covered > 0) {
                p[0] = byte(r / covered), p[1] = byte(g / covered), p[2] = byte(b / covered);
                // Coverage goes into alpha only, so the colour is not premultiplied: 32 of 64
                // samples give 127.5, rounded to 128.
                p[3] = byte(covered / (sub * sub));
            }
        }
    return rgba;
}

std::vector<uint8_t> IconPng(int size) { return EncodePngRgba(size, size, RenderIcon(size)); }

std::vector<uint8_t> IconFile()
{
    // The images are encoded first because the directory ahead of them has to state their lengths
    // and offsets.
    std::vector<std::vector<uint8_t>> images;
    for (int size : kIconSizes)
        images.push_back(IconPng(size));
    std::vector<uint8_t> out;
    AppendLe(&out, 0, 2); // reserved
    AppendLe(&out, 1, 2); // an icon, not a cursor
    AppendLe(&out, static_cast<uint32_t>(images.size()), 2);
    // Image data begins after the 6-byte header and 16 bytes per entry; three images would put the
    // first at 54.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int size = kIconSizes[i];
        // One empty image gives up the whole file, so an empty result means failure.
        if (images[i].empty())
            return {};
        out.push_back(static_cast<uint8_t>(size >= 256 ? 0 : size)); // 0 stands for 256
        out.push_back(static_cast<uint8_t>(size >= 256 ? 0 : size));
        out.push_back(0); // no palette
        out.push_back(0);
        AppendLe(&out, 1, 2); // planes
        AppendLe(&out, 32, 2); // bits per pixel
        AppendLe(&out, static_cast<uint32_t>(images[i].size()), 4);
        AppendLe(&out, offset, 4);
        offset += static_cast<uint32_t>(images[i].size());
    }
    // Must follow the order of the directory, without padding, or the offsets above would point
    // into the wrong image.
    for (const std::vector<uint8_t>& image : images)
        out.insert(out.end(), image.begin(), image.end());
    return out;
}

std::string IconSvg()
{
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
        "  <title>Tidewander</title>\n  <defs>\n";
    char line[256];
    // Scales unit coordinates to the 256-unit view box: 0.62 becomes "158.72".
    auto coord = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", v * 256.0);
        return std::string(text);
    };
    for (const Shape& s : Shapes()) {
        // userSpaceOnUse puts the gradient points in the same coordinates as the paths, as FillAt
        // does. The coord strings are temporaries that live until this call returns.
        std::snprintf(
            line, sizeof line,
            "    <linearGradient id=\"%s\" gradientUnits=\"userSpaceOnUse\" x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\">\n",
            s.name, coord(s.g0.x).c_str(), coord(s.g0.y).c_str(), coord(s.g1.x).c_str(), coord(s.g1.y).c_str());
        svg += line;
        svg += "      <stop offset=\"0\" stop-color=\"" + Hex6(s.c0) + "\"/>\n";
        svg += "      <stop offset=\"1\" stop-color=\"" + Hex6(s.c1) + "\"/>\n    </linearGradient>\n";
    }
    svg += "  </defs>\n";
    // SVG paints in document order, so walking the list the same way gives the same covering as
    // RenderIcon.
    for (const Shape& s : Shapes()) {
        std::string d;
        for (size_t i = 0; i < s.outline.size(); ++i)
            d += (i ? " L" : "M") + coord(s.outline[i].x) + "," + coord(s.outline[i].y);
        svg += "  <path fill=\"url(#" + std::string(s.name) + ")\" d=\"" + d + " Z\"/>\n";
    }
    svg += "</svg>\n";
    return svg;
}

} // namespace mediagen
