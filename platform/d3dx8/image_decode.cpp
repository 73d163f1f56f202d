// Image decoding: JPEG through libjpeg-turbo (its error exits turned into a
// failure code), PNG through libpng's simplified reader, BMP by hand.
// Colour keys, scaling and format conversion are the texture loader's.
#include "platform/d3dx8/image_decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "platform/d3dx8/d3dx8errors.h"

namespace d3dx8 {
namespace {

// ---- JPEG ---------------------------------------------------------------

struct JpegError {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void jpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void jpegSilence(j_common_ptr) {}

// Everything that lives across setjmp is kept outside the function that calls
// it, so the longjmp cannot leave a half-built vector behind.
struct JpegJob {
    jpeg_decompress_struct info {};
    JpegError error {};
    std::vector<uint32_t>* pixels = nullptr;
    UINT width = 0, height = 0;
};

bool runJpeg(JpegJob& job, const unsigned char* data, size_t size)
{
    if (setjmp(job.error.jump))
        return false;
    jpeg_mem_src(&job.info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&job.info, TRUE) != JPEG_HEADER_OK)
        return false;
    if (job.info.image_width == 0 || job.info.image_height == 0
        || job.info.image_width > kMaxImageEdge || job.info.image_height > kMaxImageEdge)
        return false;
    job.info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&job.info);
    job.width = job.info.output_width;
    job.height = job.info.output_height;
    job.pixels->resize(size_t(job.width) * job.height);
    while (job.info.output_scanline < job.info.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(job.pixels->data()
            + size_t(job.info.output_scanline) * job.width);
        jpeg_read_scanlines(&job.info, &row, 1);
    }
    jpeg_finish_decompress(&job.info);
    return true;
}

HRESULT decodeJpeg(const unsigned char* data, size_t size, DecodedImage& out)
{
    JpegJob job;
    job.info.err = jpeg_std_error(&job.error.base);
    job.error.base.error_exit = jpegErrorExit;
    job.error.base.output_message = jpegSilence;
    job.pixels = &out.pixels;
    jpeg_create_decompress(&job.info);
    // Progressive images keep all coefficients in memory; a forged header must
    // fail here instead of taking gigabytes.
    job.info.mem->max_memory_to_use = 256L << 20;
    bool ok = runJpeg(job, data, size);
    // A truncated stream only warns in libjpeg and pads with grey; corrupt data
    // must not pass as an image.
    if (ok && job.error.base.num_warnings != 0)
        ok = false;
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

HRESULT decodePng(const unsigned char* data, size_t size, DecodedImage& out)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return D3DXERR_INVALIDDATA;
    if (image.width == 0 || image.height == 0 || image.width > kMaxImageEdge
        || image.height > kMaxImageEdge) {
        png_image_free(&image);
        return D3DXERR_INVALIDDATA;
    }
    bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_BGRA;
    out.pixels.resize(size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return D3DXERR_INVALIDDATA;
    }
    out.width = image.width;
    out.height = image.height;
    out.kind = ImageKind::Png;
    out.hasAlpha = alpha;
    return S_OK;
}

// ---- BMP ----------------------------------------------------------------

class ByteReader {
public:
    ByteReader(const unsigned char* data, size_t size) : data_(data), size_(size) {}
    bool has(size_t offset, size_t count) const { return offset <= size_ && count <= size_ - offset; }
    uint32_t u32(size_t o) const { return data_[o] | data_[o + 1] << 8 | data_[o + 2] << 16 | uint32_t(data_[o + 3]) << 24; }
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

constexpr uint32_t BI_RGB = 0, BI_BITFIELDS = 3;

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

    uint32_t masks[4] = {0, 0, 0, 0};
    if (compression == BI_BITFIELDS && (bpp == 16 || bpp == 32)) {
        // Masks follow a 40-byte header, or sit inside a larger one.
        if (!r.has(54, 12))
            return D3DXERR_INVALIDDATA;
        masks[0] = r.u32(54);
        masks[1] = r.u32(58);
        masks[2] = r.u32(62);
        if (headerSize >= 56)
            masks[3] = r.u32(66);
    } else if (compression != BI_RGB) {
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
        if (bpp != 1 && bpp != 4 && bpp != 8)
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

    size_t stride = ((size_t(width) * bpp + 31) / 32) * 4;
    if (!r.has(pixelOffset, stride * size_t(height)))
        return D3DXERR_INVALIDDATA;

    MaskChannel red(masks[0]), green(masks[1]), blue(masks[2]), alphaMask(masks[3]);
    bool alpha = masks[3] != 0;
    out.pixels.resize(size_t(width) * size_t(height));
    for (int64_t y = 0; y < height; ++y) {
        const unsigned char* row = r.at(pixelOffset + stride * size_t(topDown ? y : height - 1 - y));
        uint32_t* dst = out.pixels.data() + size_t(y) * size_t(width);
        for (int64_t x = 0; x < width; ++x) {
            uint32_t v;
            switch (bpp) {
            case 1: v = palette[(row[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case 4: v = palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
            case 8: v = palette[row[x]]; break;
            case 24: v = 0xFF000000u | uint32_t(row[x * 3 + 2]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3]; break;
            default: {
                uint32_t raw = bpp == 16 ? uint32_t(row[x * 2] | row[x * 2 + 1] << 8)
                                         : uint32_t(row[x * 4]) | uint32_t(row[x * 4 + 1]) << 8
                                             | uint32_t(row[x * 4 + 2]) << 16 | uint32_t(row[x * 4 + 3]) << 24;
                v = (alpha ? alphaMask.extract(raw) : 0xFFu) << 24 | red.extract(raw) << 16
                    | green.extract(raw) << 8 | blue.extract(raw);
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
    out = DecodedImage {};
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
        out = DecodedImage {};
    return hr;
}

} // namespace d3dx8
