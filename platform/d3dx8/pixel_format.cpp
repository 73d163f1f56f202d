// Pixel formats as channel masks, and separable scaling with per-axis tap
// lists. Values are rounded to nearest when stored; no dithering.
#include "platform/d3dx8/pixel_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/d3dx8/d3dx8tex.h"

namespace d3dx8 {
namespace {

// Converts rows of packed pixels to and from four floats per pixel, and resamples images held in
// that float form. Reading and writing look up the format's channel masks in one table and derive
// shifts and ranges from them, with a shorter path for the two 32-bit 8888 formats. Scaling first
// works out, for each axis, which source pixels feed each destination pixel and with what weight,
// then applies the horizontal list and the vertical list in two passes. Supporting another packed
// format of up to four bytes takes just a new table row, provided its channels are plain bit
// fields.
struct Layout {
    D3DFORMAT format;
    UINT bytes;
    DWORD r, g, b, a;
    bool luminance;
    DWORD unused = 0; // bits stored as ones, as the opaque X of the format
};

// Masks apply to the pixel loaded as a little-endian integer, so the blue byte of R8G8B8 comes
// first in memory. Luminance rows keep their single value under the r mask and leave g and b
// empty.
constexpr Layout kLayouts[] = {
    {D3DFMT_A8R8G8B8, 4, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, false},
    {D3DFMT_X8R8G8B8, 4, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, false, 0xFF000000},
    {D3DFMT_R8G8B8, 3, 0xFF0000, 0x00FF00, 0x0000FF, 0, false},
    {D3DFMT_R5G6B5, 2, 0xF800, 0x07E0, 0x001F, 0, false},
    {D3DFMT_X1R5G5B5, 2, 0x7C00, 0x03E0, 0x001F, 0, false, 0x8000},
    {D3DFMT_A1R5G5B5, 2, 0x7C00, 0x03E0, 0x001F, 0x8000, false},
    {D3DFMT_A4R4G4B4, 2, 0x0F00, 0x00F0, 0x000F, 0xF000, false},
    {D3DFMT_X4R4G4B4, 2, 0x0F00, 0x00F0, 0x000F, 0, false, 0xF000},
    {D3DFMT_R3G3B2, 1, 0xE0, 0x1C, 0x03, 0, false},
    {D3DFMT_A8R3G3B2, 2, 0x00E0, 0x001C, 0x0003, 0xFF00, false},
    {D3DFMT_A2B10G10R10, 4, 0x000003FF, 0x000FFC00, 0x3FF00000, 0xC0000000, false},
    {D3DFMT_A8, 1, 0, 0, 0, 0xFF, false},
    {D3DFMT_L8, 1, 0xFF, 0, 0, 0, true},
    {D3DFMT_A8L8, 2, 0x00FF, 0, 0, 0xFF00, true},
};

// Gives null for a format without a row, which BytesPerPixel reports as 0.
const Layout* layoutOf(D3DFORMAT f)
{
    for (const Layout& l : kLayouts)
        if (l.format == f)
            return &l;
    return nullptr;
}

int shiftOf(DWORD mask)
{
    int s = 0;
    // The test for zero keeps an absent channel from looping forever; its shift is 0. For 0x07E0
    // the result is 5.
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

struct Tap {
    UINT index;
    float weight;
};

// One pixel's r, g, b, a: the operations on it are the per-channel ones,
// carried out side by side.
typedef float Float4 __attribute__((vector_size(16)));

// Maps an index outside the image back into 0 to n - 1. With n = 4, wrapping takes -1 to 3 and 4
// to 0, while mirroring takes -1 to 0 and 4 to 3, repeating the border pixel. The remainder of a
// negative number is negative in C++, hence the corrections. n must not be 0; ScaleImage returns
// early for an empty source.
UINT edge(long i, UINT n, bool mirror)
{
    long size = long(n);
    if (mirror) {
        long period = 2 * size;
        i %= period;
        if (i < 0)
            i += period;
        return UINT(i < size ? i : period - 1 - i);
    }
    i %= size;
    return UINT(i < 0 ? i + size : i);
}

// Taps for each destination index along one axis, flattened: destination d
// reads taps[start[d]] up to taps[start[d + 1]].
struct TapList {
    std::vector<UINT> start;
    std::vector<Tap> taps;
};

TapList taps(UINT src, UINT dst, DWORD kind, bool mirror)
{
    TapList out;
    out.start.reserve(size_t(dst) + 1);
    double scale = double(src) / double(dst);
    for (UINT d = 0; d < dst; ++d) {
        const size_t first = out.taps.size();
        out.start.push_back(UINT(first));
        std::vector<Tap>& t = out.taps;
        // Pixel centres lie at half units. Shrinking 4 pixels to 2 gives a scale of 2 and centres
        // at 1 and 3 in the source.
        double center = (d + 0.5) * scale;
        if (kind == D3DX_FILTER_POINT) {
            t.push_back({edge(long(std::floor(center)), src, mirror), 1.0f});
        } else if (kind == D3DX_FILTER_LINEAR) {
            // Blends the two source pixels whose centres surround this point. Growing 2 pixels to
            // 4, destination 0 has center 0.25 and x = -0.25, so pixel -1 weighs 0.25 and pixel 0
            // weighs 0.75; edge then turns -1 into 1, or into 0 when mirrored.
            double x = center - 0.5;
            long i0 = long(std::floor(x));
            float f = float(x - double(i0));
            t.push_back({edge(i0, src, mirror), 1.0f - f});
            t.push_back({edge(i0 + 1, src, mirror), f});
        } else if (kind == D3DX_FILTER_BOX) {
            // Weighs each source pixel by how much of it the destination pixel covers. Shrinking 3
            // to 2, destination 0 spans 0 to 1.5, so the weights are 1 and 0.5, or 2/3 and 1/3
            // once normalised.
            double lo = d * scale, hi = (d + 1) * scale;
            for (long i = long(std::floor(lo)); double(i) < hi; ++i) {
                double cover = std::fmin(hi, double(i + 1)) - std::fmax(lo, double(i));
                if (cover > 0)
                    t.push_back({edge(i, src, mirror), float(cover)});
            }
        } else { // triangle
            // The radius never falls below one source pixel, so enlarging still blends neighbours.
            // Shrinking 4 to 2, destination 0 has weights 0.25, 0.75, 0.75 and 0.25 for pixels -1
            // to 2, which normalise to 0.125, 0.375, 0.375 and 0.125.
            double radius = scale > 1 ? scale : 1;
            for (long i = long(std::floor(center - radius)); double(i) <= center + radius; ++i) {
                double w = 1.0 - std::fabs(double(i) + 0.5 - center) / radius;
                if (w > 0)
                    t.push_back({edge(i, src, mirror), float(w)});
            }
        }
        // Makes the weights of each destination add up to 1, so an evenly coloured image keeps its
        // brightness.
        float sum = 0;
        for (size_t k = first; k < t.size(); ++k)
            sum += t[k].weight;
        for (size_t k = first; k < t.size(); ++k)
            t[k].weight /= sum;
    }
    // The closing entry gives the last destination an end for its range.
    out.start.push_back(UINT(out.taps.size()));
    return out;
}

} // namespace

UINT BytesPerPixel(D3DFORMAT format)
{
    const Layout* l = layoutOf(format);
    return l ? l->bytes : 0;
}

namespace {

// Per-call constants of one channel: where it sits and how to scale it.
struct Channel {
    DWORD mask;
    int shift;
    float max;
    // max is the largest value the field can hold, 63 for 0x07E0. For an empty mask it is 0, but
    // read and write both return before using it.
    explicit Channel(DWORD m) : mask(m), shift(shiftOf(m)), max(float(m >> shiftOf(m))) {}
    float read(DWORD v, float absent) const { return mask ? float((v & mask) >> shift) / max : absent; }
    DWORD write(float c) const
    {
        if (!mask)
            return 0;
        // Without the clamp, a value above 1 could overflow the field and lose its high bits in
        // the mask. In R5G6B5, red 0.5 becomes 0.5 * 31 + 0.5 = 16, stored as 0x8000.
        c = c < 0 ? 0 : c > 1 ? 1 : c;
        // Round half up; values are never negative here.
        return (DWORD(c * max + 0.5f) << shift) & mask;
    }
};

} // namespace

void ReadPixels(D3DFORMAT format, const BYTE* src, UINT count, float* rgba)
{
    // The format must have a row in the table, which a nonzero BytesPerPixel confirms.
    const Layout* l = layoutOf(format);
    if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8) {
        // Built once, on first use, to replace a division per channel with a lookup.
        static const auto unit = [] {
            std::array<float, 256> t{};
            for (int i = 0; i < 256; ++i)
                t[size_t(i)] = float(i) / 255.0f;
            return t;
        }();
        const bool alpha = format == D3DFMT_A8R8G8B8;
        for (UINT i = 0; i < count; ++i, src += 4, rgba += 4) {
            const Float4 v = {unit[src[2]], unit[src[1]], unit[src[0]], alpha ? unit[src[3]] : 1.0f};
            // Copied with memcpy because the float array need not have the 16-byte alignment of
            // Float4.
            std::memcpy(rgba, &v, sizeof v);
        }
        return;
    }
    Channel r(l->r), g(l->g), b(l->b), a(l->a);
    for (UINT i = 0; i < count; ++i, src += l->bytes, rgba += 4) {
        // Cleared first, as the copy fills only the low bytes for formats shorter than four bytes.
        DWORD v = 0;
        std::memcpy(&v, src, l->bytes);
        rgba[0] = r.read(v, 0);
        rgba[1] = l->luminance ? rgba[0] : g.read(v, 0);
        rgba[2] = l->luminance ? rgba[0] : b.read(v, 0);
        // A format without alpha reads as opaque, whereas missing colours read as 0.
        rgba[3] = a.read(v, 1);
    }
}

void WritePixels(D3DFORMAT format, const float* rgba, UINT count, BYTE* dst)
{
    const Layout* l = layoutOf(format);
    if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8) {
        // Channel::write for 8-bit channels, unrolled.
        auto byte = [](float c) { return DWORD((c < 0 ? 0 : c > 1 ? 1 : c) * 255.0f + 0.5f); };
        const bool alpha = format == D3DFMT_A8R8G8B8;
        for (UINT i = 0; i < count; ++i, rgba += 4) {
            const DWORD v =
                byte(rgba[0]) << 16 | byte(rgba[1]) << 8 | byte(rgba[2]) | (alpha ? byte(rgba[3]) << 24 : 0xFF000000u);
            std::memcpy(dst + size_t(i) * 4, &v, 4);
        }
        return;
    }
    Channel r(l->r), g(l->g), b(l->b), a(l->a);
    for (UINT i = 0; i < count; ++i, dst += l->bytes, rgba += 4) {
        DWORD v;
        if (l->luminance)
            v = r.write(0.2125f * rgba[0] + 0.7154f * rgba[1] + 0.0721f * rgba[2]);
        else
            v = r.write(rgba[0]) | g.write(rgba[1]) | b.write(rgba[2]);
        v |= a.write(rgba[3]) | l->unused;
        std::memcpy(dst, &v, l->bytes);
    }
}

// src and dst must be different images, because dst is resized and cleared before src is read. An
// empty source leaves dst all zero.
void ScaleImage(const FloatImage& src, UINT width, UINT height, DWORD filter, FloatImage& dst)
{
    dst.width = width;
    dst.height = height;
    dst.rgba.assign(size_t(width) * height * 4, 0.0f);
    // The low byte selects the filter; the mirror flags lie above it and are tested separately.
    DWORD kind = filter & 0xFF;
    if (src.width == 0 || src.height == 0)
        return;
    if (kind == D3DX_FILTER_NONE || (src.width == width && src.height == height)) {
        // Copies the shared top-left area without resampling: 8x8 to 4x4 with no filter is a crop,
        // and a larger destination stays zero outside the copied part.
        UINT w = std::min(width, src.width), h = std::min(height, src.height);
        for (UINT y = 0; y < h; ++y)
            std::memcpy(&dst.rgba[size_t(y) * width * 4], &src.rgba[size_t(y) * src.width * 4], size_t(w) * 16);
        return;
    }
    const TapList across = taps(src.width, width, kind, (filter & D3DX_FILTER_MIRROR_U) != 0);
    const TapList down = taps(src.height, height, kind, (filter & D3DX_FILTER_MIRROR_V) != 0);
    // Rows first into a width x src.height image, then columns. Each sum runs
    // over its taps in order from zero, in registers rather than through the
    // output, which the compiler would otherwise assume aliases the input.
    std::vector<float> mid(size_t(width) * src.height * 4);
    // Every source row is needed here, since the vertical taps may refer to any of them.
    for (UINT y = 0; y < src.height; ++y) {
        const float* row = &src.rgba[size_t(y) * src.width * 4];
        float* out = &mid[size_t(y) * width * 4];
        for (UINT x = 0; x < width; ++x) {
            Float4 sum = {0, 0, 0, 0};
            for (UINT k = across.start[x]; k < across.start[x + 1]; ++k) {
                const Tap& t = across.taps[k];
                Float4 p;
                std::memcpy(&p, row + size_t(t.index) * 4, sizeof p);
                sum += p * t.weight;
            }
            std::memcpy(out + size_t(x) * 4, &sum, sizeof sum);
        }
    }
    // The vertical pass adds whole rows at a time, treating the channels alike. It accumulates
    // into dst, so it depends on the zero fill at the top.
    const size_t span = size_t(width) * 4;
    for (UINT y = 0; y < height; ++y) {
        float* __restrict out = &dst.rgba[size_t(y) * span];
        for (UINT k = down.start[y]; k < down.start[y + 1]; ++k) {
            const Tap& t = down.taps[k];
            const float* __restrict row = &mid[size_t(t.index) * span];
            const float w = t.weight;
            for (size_t i = 0; i < span; ++i)
                out[i] += row[i] * w;
        }
    }
}

} // namespace d3dx8
