// Image decoding: JPEG through libjpeg-turbo (its error exits and the
// warnings that cost pixels turned into a failure code), PNG through libpng's
// row reader, BMP by hand.
// Colour keys, scaling and format conversion are the texture loader's.
#include "platform/d3dx8/image_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "platform/d3dx8/d3dx8errors.h"

namespace d3dx8 {
namespace {

// ---- JPEG ---------------------------------------------------------------

// What each libjpeg warning means for the picture. A warning is libjpeg
// carrying on past something; only where every pixel still comes from the
// file as written is the image kept. Warnings not listed refuse it.
struct JpegWarningRule {
    int code;
    bool harmless;
};

constexpr JpegWarningRule kJpegWarnings[] = {
    // Bytes between segments that no segment claims (padding before a restart
    // or end marker); the decoder skips them and has read every scan whole.
    {JWRN_EXTRANEOUS_DATA, true},
    // A JFIF header of a later major version: its fields are not used here.
    {JWRN_JFIF_MAJOR, true},
    // The file ends before its end marker: scans or rows are missing.
    {JWRN_JPEG_EOF, false},
    // A scan's data stops early; libjpeg fills the rest with zeros.
    {JWRN_HIT_MARKER, false},
    // Corrupt entropy-coded data.
    {JWRN_HUFF_BAD_CODE, false},
    {JWRN_ARITH_BAD_CODE, false},
    // A restart marker out of sequence: the rows between are lost.
    {JWRN_MUST_RESYNC, false},
    // Progressive scans out of order: coefficients are refined that were never sent.
    {JWRN_BOGUS_PROGRESSION, false},
    // A sequential scan that does not cover the whole spectrum.
    {JWRN_NOT_SEQUENTIAL, false},
    // An unknown colour transform: libjpeg guesses how to turn the samples into colours.
    {JWRN_ADOBE_XFORM, false},
};

bool harmlessJpegWarning(int code)
{
    for (const JpegWarningRule& r : kJpegWarnings)
        if (r.code == code)
            return r.harmless;
    return false;
}

struct JpegError {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void jpegErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

// Trace messages are dropped; a warning that costs pixels stops the decode at
// once, as an error would.
void jpegMessage(j_common_ptr info, int level)
{
    if (level < 0 && !harmlessJpegWarning(info->err->msg_code))
        jpegErrorExit(info);
}

// Everything that lives across setjmp is kept outside the function that calls
// it, so the longjmp cannot leave a half-built vector behind.
struct JpegJob {
    jpeg_decompress_struct info{};
    JpegError error{};
    std::vector<uint32_t>* pixels = nullptr;
    std::vector<unsigned char> row;
    UINT width = 0, height = 0;
};

// Four-channel samples as written: Adobe's files (the only common writer)
// store the inks inverted, 255 meaning none; others store them plainly.
void bgrx_from_cmyk(const unsigned char* cmyk, UINT count, bool inverted, uint32_t* out)
{
    for (UINT i = 0; i < count; ++i, cmyk += 4) {
        unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        // Now 255 less each ink: paper less the colour's ink, times paper less the black.
        auto mix = [k](unsigned v) { return uint32_t((v * k + 127) / 255); };
        out[i] = 0xFF000000u | mix(c) << 16 | mix(m) << 8 | mix(y);
    }
}

bool runJpeg(JpegJob& job, const unsigned char* data, size_t size)
{
    if (setjmp(job.error.jump))
        return false;
    jpeg_mem_src(&job.info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&job.info, TRUE) != JPEG_HEADER_OK)
        return false;
    if (job.info.image_width == 0 || job.info.image_height == 0 || job.info.image_width > kMaxImageEdge ||
        job.info.image_height > kMaxImageEdge)
        return false;
    // libjpeg turns YCCK into CMYK; the step to colours is ours.
    const bool inks = job.info.jpeg_color_space == JCS_CMYK || job.info.jpeg_color_space == JCS_YCCK;
    job.info.out_color_space = inks ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_start_decompress(&job.info);
    job.width = job.info.output_width;
    job.height = job.info.output_height;
    job.pixels->resize(size_t(job.width) * job.height);
    job.row.resize(size_t(job.width) * 4);
    while (job.info.output_scanline < job.info.output_height) {
        uint32_t* dst = job.pixels->data() + size_t(job.info.output_scanline) * job.width;
        JSAMPROW row = inks ? job.row.data() : reinterpret_cast<JSAMPROW>(dst);
        if (jpeg_read_scanlines(&job.info, &row, 1) != 1)
            return false;
        if (inks)
            bgrx_from_cmyk(job.row.data(), job.width, job.info.saw_Adobe_marker, dst);
    }
    jpeg_finish_decompress(&job.info);
    return true;
}

HRESULT decodeJpeg(const unsigned char* data, size_t size, DecodedImage& out)
{
    JpegJob job;
    job.info.err = jpeg_std_error(&job.error.base);
    job.error.base.error_exit = jpegErrorExit;
    job.error.base.emit_message = jpegMessage;
    job.pixels = &out.pixels;
    jpeg_create_decompress(&job.info);
    // Progressive images keep all coefficients in memory; a forged header must
    // fail here instead of taking gigabytes.
    job.info.mem->max_memory_to_use = 256L << 20;
    bool ok = runJpeg(job, data, size);
    jpeg_destroy_decompress(&job.info);
    if (!ok)
        return D3DXERR_INVALIDDATA;
    for (uint32_t& p : out.pixels)
        p |= 0xFF000000u;
    out.width = job.width;
    out.height = job.height;
    out.kind = ImageKind::Jpg;
    out.hasAlpha = false;
    return S_OK;
}

// ---- PNG ----------------------------------------------------------------

// A texture is data: the samples are taken as stored, with no gamma or colour
// space conversion, low depths and palettes expanded, 16-bit samples rounded
// to 8 bits.
struct PngJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const unsigned char* data = nullptr;
    size_t size = 0, pos = 0;
    std::vector<uint32_t>* pixels = nullptr;
    std::vector<png_bytep> rows;
    UINT width = 0, height = 0;
    bool alpha = false;
};

void pngRead(png_structp png, png_bytep out, size_t count)
{
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    if (count > job->size - job->pos)
        png_error(png, "truncated");
    std::memcpy(out, job->data + job->pos, count);
    job->pos += count;
}

[[noreturn]] void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

bool runPng(PngJob& job)
{
    if (setjmp(png_jmpbuf(job.png)))
        return false;
    png_set_read_fn(job.png, &job, pngRead);
    png_set_user_limits(job.png, kMaxImageEdge, kMaxImageEdge);
    png_read_info(job.png, job.info);
    const png_byte type = png_get_color_type(job.png, job.info);
    const png_byte depth = png_get_bit_depth(job.png, job.info);
    job.width = png_get_image_width(job.png, job.info);
    job.height = png_get_image_height(job.png, job.info);
    job.alpha = (type & PNG_COLOR_MASK_ALPHA) != 0;
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(job.png);
    if (!(type & PNG_COLOR_MASK_COLOR) && depth < 8)
        png_set_expand_gray_1_2_4_to_8(job.png);
    if (png_get_valid(job.png, job.info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(job.png);
        job.alpha = true;
    }
    if (depth == 16)
        png_set_scale_16(job.png);
    if (!(type & PNG_COLOR_MASK_COLOR))
        png_set_gray_to_rgb(job.png);
    png_set_bgr(job.png);
    if (!job.alpha)
        png_set_filler(job.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(job.png);
    png_read_update_info(job.png, job.info);
    if (png_get_rowbytes(job.png, job.info) != size_t(job.width) * 4)
        return false;
    job.pixels->resize(size_t(job.width) * job.height);
    job.rows.resize(job.height);
    for (UINT y = 0; y < job.height; ++y)
        job.rows[y] = reinterpret_cast<png_bytep>(job.pixels->data() + size_t(y) * job.width);
    png_read_image(job.png, job.rows.data());
    // Up to the end chunk, so that a cut file or a damaged chunk after the
    // image data is refused as well.
    png_read_end(job.png, nullptr);
    return true;
}

HRESULT decodePng(const unsigned char* data, size_t size, DecodedImage& out)
{
    PngJob job;
    job.data = data;
    job.size = size;
    job.pixels = &out.pixels;
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!job.png)
        return E_OUTOFMEMORY;
    job.info = png_create_info_struct(job.png);
    const bool ok = job.info && runPng(job);
    png_destroy_read_struct(&job.png, &job.info, nullptr);
    if (!ok)
        return D3DXERR_INVALIDDATA;
    out.width = job.width;
    out.height = job.height;
    out.kind = ImageKind::Png;
    out.hasAlpha = job.alpha;
    return S_OK;
}

// ---- BMP ----------------------------------------------------------------

class ByteReader {
public:
    ByteReader(const unsigned char* data, size_t size) : data_(data), size_(size) {}
    bool has(size_t offset, size_t count) const { return offset <= size_ && count <= size_ - offset; }
    uint32_t u32(size_t o) const
    {
        return data_[o] | data_[o + 1] << 8 | data_[o + 2] << 16 | uint32_t(data_[o + 3]) << 24;
    }
    uint16_t u16(size_t o) const { return uint16_t(data_[o] | data_[o + 1] << 8); }
    const unsigned char* at(size_t o) const { return data_ + o; }

private:
    const unsigned char* data_;
    size_t size_;
};

// One channel described by a bit mask, scaled to 8 bits.
struct MaskChannel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit MaskChannel(uint32_t m) : mask(m)
    {
        if (!m)
            return;
        while (!((m >> shift) & 1))
            ++shift;
        while (bits < 32 - shift && ((m >> (shift + bits)) & 1))
            ++bits;
    }
    uint32_t extract(uint32_t v) const
    {
        if (!mask)
            return 0;
        uint32_t x = (v & mask) >> shift;
        uint32_t max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        return uint32_t((uint64_t(x) * 255 + max / 2) / max);
    }
};

constexpr uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

// Expands a run-length coded 4- or 8-bit image into one palette index per
// pixel, rows bottom-up as stored. Pixels that a delta or an early end of line
// skips keep index 0. A run past its row, a delta past the image or data that
// ends before the end-of-bitmap code is corrupt.
bool expandRle(const unsigned char* data, size_t size, unsigned bpp, size_t width, size_t height,
               std::vector<unsigned char>& indices)
{
    indices.assign(width * height, 0);
    size_t at = 0, x = 0, y = 0;
    auto put = [&](unsigned index) {
        if (x >= width || y >= height)
            return false;
        indices[y * width + x++] = static_cast<unsigned char>(index);
        return true;
    };
    // The k-th pixel of a byte: itself, or its high then low nibble.
    auto pixelOf = [bpp](unsigned byte, size_t k) { return bpp == 8 ? byte : (k & 1) ? byte & 15 : byte >> 4; };
    while (at + 2 <= size) {
        const unsigned count = data[at], code = data[at + 1];
        at += 2;
        if (count > 0) {
            for (unsigned k = 0; k < count; ++k)
                if (!put(pixelOf(code, k)))
                    return false;
        } else if (code == 0) {
            x = 0;
            ++y;
        } else if (code == 1) {
            return true;
        } else if (code == 2) {
            if (at + 2 > size)
                return false;
            x += data[at];
            y += data[at + 1];
            at += 2;
            if (x > width || y > height)
                return false;
        } else {
            // Literal pixels, padded to a whole 16-bit word.
            const size_t bytes = bpp == 8 ? code : (code + 1) / 2;
            if (bytes > size - at)
                return false;
            for (unsigned k = 0; k < code; ++k)
                if (!put(pixelOf(data[at + (bpp == 8 ? k : k / 2)], k)))
                    return false;
            at += (bytes + 1) & ~size_t(1);
        }
    }
    return false;
}

HRESULT decodeBmp(const unsigned char* data, size_t size, DecodedImage& out)
{
    ByteReader r(data, size);
    if (!r.has(0, 18))
        return D3DXERR_INVALIDDATA;
    uint32_t pixelOffset = r.u32(10);
    uint32_t headerSize = r.u32(14);
    if (!r.has(14, headerSize) || (headerSize != 12 && headerSize < 40))
        return D3DXERR_INVALIDDATA;
    int64_t width, height;
    unsigned bpp;
    uint32_t compression = BI_RGB, paletteCount = 0;
    size_t paletteEntry = 4;
    if (headerSize == 12) {
        width = r.u16(18);
        height = int16_t(r.u16(20));
        bpp = r.u16(24);
        paletteEntry = 3;
    } else {
        width = int32_t(r.u32(18));
        height = int32_t(r.u32(22));
        bpp = r.u16(28);
        compression = r.u32(30);
        paletteCount = r.u32(46);
    }
    bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (width <= 0 || height <= 0 || width > kMaxImageEdge || height > kMaxImageEdge)
        return D3DXERR_INVALIDDATA;

    const bool rle = (compression == BI_RLE8 && bpp == 8) || (compression == BI_RLE4 && bpp == 4);
    // Run-length coded images are bottom-up by definition.
    if (rle && topDown)
        return D3DXERR_INVALIDDATA;
    uint32_t masks[4] = {0, 0, 0, 0};
    if ((compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) && (bpp == 16 || bpp == 32)) {
        // Masks follow a 40-byte header, or sit inside a larger one; the alpha
        // mask is there in headers from 56 bytes on, or asked for by the compression.
        const bool alphaMask = headerSize >= 56 || compression == BI_ALPHABITFIELDS;
        if (!r.has(54, alphaMask ? 16 : 12))
            return D3DXERR_INVALIDDATA;
        masks[0] = r.u32(54);
        masks[1] = r.u32(58);
        masks[2] = r.u32(62);
        if (alphaMask)
            masks[3] = r.u32(66);
    } else if (compression != BI_RGB && !rle) {
        return D3DXERR_INVALIDDATA;
    } else if (bpp == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else if (bpp == 32) {
        masks[0] = 0x00FF0000;
        masks[1] = 0x0000FF00;
        masks[2] = 0x000000FF;
    }

    uint32_t palette[256];
    if (bpp <= 8) {
        if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8)
            return D3DXERR_INVALIDDATA;
        uint32_t maxEntries = 1u << bpp;
        if (paletteCount == 0 || paletteCount > maxEntries)
            paletteCount = maxEntries;
        size_t paletteAt = 14 + headerSize;
        if (!r.has(paletteAt, paletteCount * paletteEntry))
            return D3DXERR_INVALIDDATA;
        for (uint32_t i = 0; i < 256; ++i) {
            palette[i] = 0xFF000000u;
            if (i < paletteCount) {
                const unsigned char* e = r.at(paletteAt + i * paletteEntry);
                palette[i] |= uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
            }
        }
    } else if (bpp != 16 && bpp != 24 && bpp != 32) {
        return D3DXERR_INVALIDDATA;
    }

    // Run-length data becomes one index byte per pixel, read below as 8-bit rows.
    std::vector<unsigned char> expanded;
    const unsigned char* pixels;
    size_t stride;
    if (rle) {
        if (!r.has(pixelOffset, 0) ||
            !expandRle(r.at(pixelOffset), size - pixelOffset, bpp, size_t(width), size_t(height), expanded))
            return D3DXERR_INVALIDDATA;
        pixels = expanded.data();
        stride = size_t(width);
        bpp = 8;
    } else {
        stride = ((size_t(width) * bpp + 31) / 32) * 4;
        if (!r.has(pixelOffset, stride * size_t(height)))
            return D3DXERR_INVALIDDATA;
        pixels = r.at(pixelOffset);
    }

    MaskChannel red(masks[0]), green(masks[1]), blue(masks[2]), alphaMask(masks[3]);
    bool alpha = masks[3] != 0;
    out.pixels.resize(size_t(width) * size_t(height));
    for (int64_t y = 0; y < height; ++y) {
        const unsigned char* row = pixels + stride * size_t(topDown ? y : height - 1 - y);
        uint32_t* dst = out.pixels.data() + size_t(y) * size_t(width);
        for (int64_t x = 0; x < width; ++x) {
            uint32_t v;
            switch (bpp) {
            case 1: v = palette[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case 2: v = palette[(row[x >> 2] >> (6 - 2 * (x & 3))) & 3]; break;
            case 4: v = palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
            case 8: v = palette[row[x]]; break;
            case 24:
                v = 0xFF000000u | uint32_t(row[x * 3 + 2]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3];
                break;
            default: {
                uint32_t raw = bpp == 16 ? uint32_t(row[x * 2] | row[x * 2 + 1] << 8)
                                         : uint32_t(row[x * 4]) | uint32_t(row[x * 4 + 1]) << 8 |
                                               uint32_t(row[x * 4 + 2]) << 16 | uint32_t(row[x * 4 + 3]) << 24;
                v = (alpha ? alphaMask.extract(raw) : 0xFFu) << 24 | red.extract(raw) << 16 | green.extract(raw) << 8 |
                    blue.extract(raw);
            }
            }
            dst[x] = v;
        }
    }
    out.width = UINT(width);
    out.height = UINT(height);
    out.kind = ImageKind::Bmp;
    out.hasAlpha = alpha;
    return S_OK;
}

} // namespace

HRESULT DecodeImage(const void* data, size_t size, DecodedImage& out)
{
    out = DecodedImage{};
    if (!data || size < 4)
        return D3DXERR_INVALIDDATA;
    const auto* bytes = static_cast<const unsigned char*>(data);
    HRESULT hr = D3DXERR_INVALIDDATA;
    if (bytes[0] == 0xFF && bytes[1] == 0xD8)
        hr = decodeJpeg(bytes, size, out);
    else if (size >= 8 && std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0)
        hr = decodePng(bytes, size, out);
    else if (bytes[0] == 'B' && bytes[1] == 'M')
        hr = decodeBmp(bytes, size, out);
    if (FAILED(hr))
        out = DecodedImage{};
    return hr;
}

} // namespace d3dx8
