// Image decoding: JPEG pixels equal libjpeg-turbo's own decoder's, PNG and BMP
// pixels equal what was written, libjpeg's warnings kept or refused by what
// they cost, inks and run-length data turned into the colours they stand for,
// and malformed files fail with a code.
#include <csetjmp>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <set>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <jerror.h>
#include <turbojpeg.h>

#include "platform/d3dx8/d3dx8errors.h"
#include "platform/d3dx8/image_decode.h"
#include "tests/platform/d3dx8/fixtures.h"

using namespace d3dx8;
using d3dx8test::Bytes;

namespace {

std::vector<uint32_t> turboDecode(const Bytes& jpeg, int& width, int& height)
{
    tjhandle h = tjInitDecompress();
    int sub = 0, space = 0;
    tjDecompressHeader3(h, jpeg.data(), jpeg.size(), &width, &height, &sub, &space);
    std::vector<uint32_t> px(size_t(width) * height);
    EXPECT_EQ(0, tjDecompress2(h, jpeg.data(), jpeg.size(), reinterpret_cast<unsigned char*>(px.data()), width, 0,
                               height, TJPF_BGRX, 0));
    tjDestroy(h);
    for (uint32_t& p : px)
        p |= 0xFF000000u;
    return px;
}

struct JpegCase {
    const char* name;
    int width, height;
    bool progressive, grey;
};

class JpegDecode : public testing::TestWithParam<JpegCase> {};

TEST_P(JpegDecode, MatchesTurboJpeg)
{
    const JpegCase& c = GetParam();
    Bytes jpeg = d3dx8test::MakeJpeg(c.width, c.height, c.progressive, 85, c.grey);
    DecodedImage img;
    ASSERT_EQ(S_OK, DecodeImage(jpeg.data(), jpeg.size(), img));
    int w = 0, h = 0;
    std::vector<uint32_t> expected = turboDecode(jpeg, w, h);
    EXPECT_EQ(UINT(c.width), img.width);
    EXPECT_EQ(UINT(c.height), img.height);
    EXPECT_EQ(ImageKind::Jpg, img.kind);
    EXPECT_FALSE(img.hasAlpha);
    EXPECT_TRUE(img.pixels == expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, JpegDecode,
                         testing::Values(JpegCase{"baseline", 64, 48, false, false},
                                         JpegCase{"progressive", 64, 48, true, false},
                                         JpegCase{"progressive_odd", 37, 19, true, false},
                                         JpegCase{"grey", 40, 24, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PngDecode, KeepsPixelsAndAlpha)
{
    Bytes png = d3dx8test::MakePng(5, 3, true);
    DecodedImage img;
    ASSERT_EQ(S_OK, DecodeImage(png.data(), png.size(), img));
    EXPECT_EQ(5u, img.width);
    EXPECT_EQ(3u, img.height);
    EXPECT_TRUE(img.hasAlpha);
    // Pixel (2, 1): alpha was (x * 37 + y) & 255.
    EXPECT_EQ(uint32_t((2 * 37 + 1) & 255), img.pixels[1 * 5 + 2] >> 24);

    Bytes opaque = d3dx8test::MakePng(4, 4, false);
    ASSERT_EQ(S_OK, DecodeImage(opaque.data(), opaque.size(), img));
    EXPECT_FALSE(img.hasAlpha);
    EXPECT_EQ(0xFFu, img.pixels[5] >> 24);
}

TEST(BmpDecode, DepthsAndRowOrder)
{
    // 24-bit, bottom-up: the first stored row is the bottom one; rows padded to 12 bytes.
    Bytes bmp24 = d3dx8test::MakeBmp(24, false, {},
                                     {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 0});
    DecodedImage img;
    ASSERT_EQ(S_OK, DecodeImage(bmp24.data(), bmp24.size(), img));
    ASSERT_EQ(6u, img.pixels.size());
    EXPECT_EQ(0xFF1E140Au, img.pixels[0]); // top-left = second stored row's first pixel (B10 G20 R30)
    EXPECT_EQ(0xFF030201u, img.pixels[3]);

    // 8-bit palette, top-down.
    Bytes bmp8 = d3dx8test::MakeBmp(8, true, {0x00112233, 0x00AABBCC}, {1, 0, 1, 0, 0, 0, 1, 1, 0, 0});
    ASSERT_EQ(S_OK, DecodeImage(bmp8.data(), bmp8.size(), img));
    EXPECT_EQ(0xFFAABBCCu, img.pixels[0]);
    EXPECT_EQ(0xFF112233u, img.pixels[1]);
    EXPECT_EQ(0xFF112233u, img.pixels[3]);
    EXPECT_EQ(0xFFAABBCCu, img.pixels[5]);
}

TEST(ImageDecode, MalformedInputsFail)
{
    Bytes jpeg = d3dx8test::MakeJpeg(32, 32, true);
    Bytes png = d3dx8test::MakePng(8, 8, false);
    Bytes bmp = d3dx8test::MakeBmp(24, false, {}, Bytes(24, 7));

    Bytes corruptJpeg = jpeg;
    for (size_t i = corruptJpeg.size() / 2; i < corruptJpeg.size() / 2 + 40; ++i)
        corruptJpeg[i] = 0xFF;
    // The progressive frame header claims 4000 x 4000: all the scans run dry.
    Bytes forgedJpeg = jpeg;
    for (size_t i = 0; i + 8 < forgedJpeg.size(); ++i)
        if (forgedJpeg[i] == 0xFF && forgedJpeg[i + 1] == 0xC2) {
            forgedJpeg[i + 5] = 4000 >> 8;
            forgedJpeg[i + 6] = 4000 & 255;
            forgedJpeg[i + 7] = 4000 >> 8;
            forgedJpeg[i + 8] = 4000 & 255;
            break;
        }
    Bytes hugeBmp = bmp;
    uint32_t big = 100000;
    std::memcpy(&hugeBmp[18], &big, 4);
    Bytes offsetBmp = bmp;
    uint32_t far = 0x7FFFFFF0;
    std::memcpy(&offsetBmp[10], &far, 4);
    Bytes badDepthBmp = bmp;
    badDepthBmp[28] = 7;

    struct Case {
        const char* name;
        Bytes data;
    } cases[] = {
        {"empty", {}},
        {"unknown magic", Bytes{'G', 'I', 'F', '8', '9', 'a'}},
        {"truncated jpeg", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
        {"jpeg header only", Bytes(jpeg.begin(), jpeg.begin() + 20)},
        {"corrupt jpeg", corruptJpeg},
        {"jpeg with a forged size", forgedJpeg},
        {"truncated png", Bytes(png.begin(), png.begin() + png.size() - 20)},
        {"truncated bmp", Bytes(bmp.begin(), bmp.end() - 1)},
        {"bmp wider than its data", hugeBmp},
        {"bmp pixels beyond the file", offsetBmp},
        {"bmp bit depth", badDepthBmp},
    };
    for (const Case& c : cases) {
        DecodedImage img;
        // Copy into an exact-size heap block so that ASan sees any overread.
        std::vector<unsigned char> exact(c.data);
        EXPECT_EQ(D3DXERR_INVALIDDATA, DecodeImage(exact.empty() ? nullptr : exact.data(), exact.size(), img))
            << c.name;
        EXPECT_TRUE(img.pixels.empty()) << c.name;
    }
}

// ---- libjpeg's warnings -----------------------------------------------------

using d3dx8test::JpegOptions;
using d3dx8test::MakeJpeg;

// Where a marker (0xFF, code) first stands, from `from` on.
size_t markerAt(const Bytes& jpeg, unsigned char code, size_t from = 2)
{
    for (size_t i = from; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == code)
            return i;
    ADD_FAILURE() << "no marker " << int(code);
    return 0;
}

// The warning codes libjpeg gives for a file, read here on its own.
std::set<int> libjpegWarnings(const Bytes& jpeg)
{
    struct Probe {
        jpeg_error_mgr base;
        std::jmp_buf jump;
        std::set<int> codes;
    };
    struct Run {
        static void exitOnError(j_common_ptr info) { std::longjmp(reinterpret_cast<Probe*>(info->err)->jump, 1); }
        static void note(j_common_ptr info, int level)
        {
            if (level < 0)
                reinterpret_cast<Probe*>(info->err)->codes.insert(info->err->msg_code);
        }
    };
    jpeg_decompress_struct info{};
    Probe probe{};
    info.err = jpeg_std_error(&probe.base);
    probe.base.error_exit = Run::exitOnError;
    probe.base.emit_message = Run::note;
    jpeg_create_decompress(&info);
    std::vector<unsigned char> row;
    if (setjmp(probe.jump) == 0) {
        jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        row.resize(size_t(info.output_width) * 3);
        while (info.output_scanline < info.output_height) {
            JSAMPROW r = row.data();
            jpeg_read_scanlines(&info, &r, 1);
        }
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    return probe.codes;
}

struct WarningCase {
    const char* name;
    int warning; // what libjpeg says of the file
    Bytes (*make)();
    Bytes (*clean)(); // for a file that loads: the same picture without the oddity; null if refused
};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

Bytes plainJpeg() { return MakeJpeg(JpegOptions{}); }

Bytes restartJpeg()
{
    JpegOptions o;
    o.restartRows = 1;
    return MakeJpeg(o);
}

Bytes insertAt(Bytes b, size_t at, const Bytes& extra)
{
    b.insert(b.begin() + ptrdiff_t(at), extra.begin(), extra.end());
    return b;
}

// Segment bytes for an APPn or similar marker holding `body`.
Bytes segment(unsigned char code, const Bytes& body)
{
    Bytes s{0xFF, code, static_cast<unsigned char>((body.size() + 2) >> 8),
            static_cast<unsigned char>(body.size() + 2)};
    s.insert(s.end(), body.begin(), body.end());
    return s;
}

const WarningCase kWarningCases[] = {
    {"extraneous_bytes_before_a_marker", JWRN_EXTRANEOUS_DATA,
     [] {
         Bytes b = plainJpeg();
         // More than the entropy decoder reads ahead.
         return insertAt(b, markerAt(b, 0xD9), Bytes(64, 0x5A));
     },
     plainJpeg},
    {"padding_before_restart_markers", JWRN_EXTRANEOUS_DATA,
     [] {
         Bytes b = restartJpeg();
         size_t at = markerAt(b, 0xDA);
         for (unsigned char rst = 0xD0; rst <= 0xD2; ++rst) {
             at = markerAt(b, rst, at);
             b = insertAt(b, at, Bytes(8, 0x00));
             at += 10;
         }
         return b;
     },
     restartJpeg},
    {"later_jfif_version", JWRN_JFIF_MAJOR,
     [] {
         Bytes b = plainJpeg();
         b[markerAt(b, 0xE0) + 9] = 2; // after FF E0, the length and "JFIF\0"
         return b;
     },
     plainJpeg},
    {"cut_before_the_end_marker", JWRN_JPEG_EOF,
     [] {
         Bytes b = plainJpeg();
         b.erase(b.end() - 2, b.end());
         return b;
     },
     nullptr},
    {"scan_data_ends_early", JWRN_HIT_MARKER,
     [] {
         Bytes b = plainJpeg();
         const size_t scan = markerAt(b, 0xDA);
         const size_t end = markerAt(b, 0xD9, scan);
         b.erase(b.begin() + ptrdiff_t(scan + (end - scan) / 2), b.begin() + ptrdiff_t(end));
         return b;
     },
     nullptr},
    {"bad_huffman_code", JWRN_HUFF_BAD_CODE,
     [] {
         Bytes b = plainJpeg();
         const size_t at = markerAt(b, 0xDA) + 40;
         for (size_t i = 0; i < 16; i += 2) { // stuffed 0xFF bytes: a run of ones no code has
             b[at + i] = 0xFF;
             b[at + i + 1] = 0x00;
         }
         return b;
     },
     nullptr},
    {"bad_arithmetic_code", JWRN_ARITH_BAD_CODE,
     [] {
         JpegOptions o;
         o.arithmetic = true;
         const Bytes clean = MakeJpeg(o);
         // A run of zero bytes somewhere in the scan decodes to a magnitude
         // beyond any coefficient's; where depends on the encoder, so look.
         for (size_t at = markerAt(clean, 0xDA) + 20; at + 32 < clean.size(); ++at) {
             Bytes b = clean;
             std::fill(b.begin() + ptrdiff_t(at), b.begin() + ptrdiff_t(at + 16), 0);
             if (libjpegWarnings(b).count(JWRN_ARITH_BAD_CODE))
                 return b;
         }
         return clean;
     },
     nullptr},
    {"restart_marker_out_of_sequence", JWRN_MUST_RESYNC,
     [] {
         Bytes b = restartJpeg();
         b[markerAt(b, 0xD1, markerAt(b, 0xDA)) + 1] = 0xD3;
         return b;
     },
     nullptr},
    {"refinement_before_its_dc_scan", JWRN_BOGUS_PROGRESSION,
     [] {
         JpegOptions o;
         o.progressive = true;
         Bytes b = MakeJpeg(o);
         const size_t first = markerAt(b, 0xDA);
         size_t next = first + 2;
         while (!(b[next] == 0xFF && b[next + 1] != 0x00 && (b[next + 1] < 0xD0 || b[next + 1] > 0xD7)))
             ++next;
         b.erase(b.begin() + ptrdiff_t(first), b.begin() + ptrdiff_t(next));
         return b;
     },
     nullptr},
    {"sequential_scan_short_of_the_spectrum", JWRN_NOT_SEQUENTIAL,
     [] {
         Bytes b = plainJpeg();
         const size_t sos = markerAt(b, 0xDA);
         b[sos + 5 + 2 * b[sos + 4] + 1] = 62; // Se, after Ns and the component table
         return b;
     },
     nullptr},
    {"unknown_adobe_transform", JWRN_ADOBE_XFORM,
     [] {
         // In place of the JFIF header, which would fix the colour space.
         Bytes b = plainJpeg();
         b.erase(b.begin() + 2, b.begin() + 4 + (b[4] << 8 | b[5]));
         return insertAt(b, 2, segment(0xEE, {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 7}));
     },
     nullptr},
};

class JpegWarnings : public testing::TestWithParam<WarningCase> {};

TEST_P(JpegWarnings, LoadOnlyWhereNoPixelIsLost)
{
    const WarningCase& c = GetParam();
    const Bytes file = c.make();
    const std::set<int> warnings = libjpegWarnings(file);
    ASSERT_TRUE(warnings.count(c.warning)) << "the fixture no longer raises its warning";
    DecodedImage img;
    std::vector<unsigned char> exact(file);
    const HRESULT hr = DecodeImage(exact.data(), exact.size(), img);
    if (!c.clean) {
        EXPECT_EQ(D3DXERR_INVALIDDATA, hr);
        EXPECT_TRUE(img.pixels.empty());
        return;
    }
    ASSERT_EQ(warnings, std::set<int>{c.warning}) << "a harmless case must raise nothing else";
    ASSERT_EQ(S_OK, hr);
    // The same pixels as the file without the oddity.
    int w = 0, h = 0;
    EXPECT_TRUE(img.pixels == turboDecode(c.clean(), w, h));
}

INSTANTIATE_TEST_SUITE_P(Table, JpegWarnings, testing::ValuesIn(kWarningCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JpegDecode, UnknownApplicationSegmentIsSkipped)
{
    Bytes b = plainJpeg();
    Bytes withApp9 = insertAt(b, 2, segment(0xE9, {'X', 'Y', 'Z', 0, 1, 2, 3, 4}));
    ASSERT_TRUE(libjpegWarnings(withApp9).empty());
    DecodedImage img;
    ASSERT_EQ(S_OK, DecodeImage(withApp9.data(), withApp9.size(), img));
    int w = 0, h = 0;
    EXPECT_TRUE(img.pixels == turboDecode(b, w, h));
}

// ---- Inks -------------------------------------------------------------------

// Four 16 x 16 patches, stored as Adobe stores inks: 255 is no ink.
constexpr unsigned char kPatches[4][4] = {
    {255, 255, 255, 255}, // bare paper
    {0, 255, 255, 255}, // full cyan
    {255, 255, 255, 128}, // half black
    {200, 100, 50, 255}, // some of each colour ink
};
// Paper less each ink, then less the black.
constexpr uint32_t kPatchColours[4] = {0xFFFFFFFF, 0xFF00FFFF, 0xFF808080, 0xFFC86432};

unsigned char patchInk(int x, int y, int c) { return kPatches[(y / 16) * 2 + x / 16][c]; }

TEST(JpegDecode, CmykAndYcckBecomeTheirColours)
{
    for (JpegOptions::Inks space : {JpegOptions::Inks::Cmyk, JpegOptions::Inks::Ycck}) {
        SCOPED_TRACE(space == JpegOptions::Inks::Cmyk ? "CMYK" : "YCCK");
        JpegOptions o;
        o.width = o.height = 32;
        o.quality = 100;
        o.inks = space;
        o.ink = patchInk;
        const Bytes file = MakeJpeg(o);
        DecodedImage img;
        ASSERT_EQ(S_OK, DecodeImage(file.data(), file.size(), img));
        ASSERT_EQ(32u, img.width);
        EXPECT_FALSE(img.hasAlpha);
        for (int p = 0; p < 4; ++p) {
            const uint32_t got = img.pixels[size_t((p / 2) * 16 + 8) * 32 + (p % 2) * 16 + 8];
            for (int shift = 0; shift < 32; shift += 8)
                EXPECT_NEAR(int((kPatchColours[p] >> shift) & 255), int((got >> shift) & 255), 3)
                    << "patch " << p << std::hex << " got " << got;
        }
    }
}

TEST(JpegDecode, TwelveBitAndLosslessAreRefused)
{
    // Only the sample precision or the process byte of a frame header differs.
    Bytes twelve = plainJpeg();
    twelve[markerAt(twelve, 0xC0) + 4] = 12;
    Bytes lossless = plainJpeg();
    lossless[markerAt(lossless, 0xC0) + 1] = 0xC3;
    for (const Bytes* b : {&twelve, &lossless}) {
        DecodedImage img;
        EXPECT_EQ(D3DXERR_INVALIDDATA, DecodeImage(b->data(), b->size(), img));
        EXPECT_TRUE(img.pixels.empty());
    }
}

// ---- Run-length and 2-bit BMPs ----------------------------------------------

// A 3 x 2 BMP whose pixel data is `stream`, run-length coded.
Bytes rleBmp(int bpp, const std::vector<unsigned char>& stream, bool topDown = false)
{
    Bytes b = d3dx8test::MakeBmp(bpp, topDown, {0x000000FF, 0x0000FF00, 0x00FF0000}, stream);
    b[30] = bpp == 8 ? 1 : 2; // BI_RLE8, BI_RLE4
    return b;
}

constexpr uint32_t B = 0xFF0000FF, G = 0xFF00FF00, R = 0xFFFF0000;

TEST(BmpDecode, RunLengthCodes)
{
    struct Case {
        const char* name;
        Bytes file;
        std::vector<uint32_t> pixels; // top row first
    } cases[] = {
        // Bottom row: a run of three; then end of line; top row: three literals, padded to a word.
        {"rle8 run and literals", rleBmp(8, {3, 1, 0, 0, 0, 3, 2, 1, 2, 0, 0, 1}), {R, G, R, G, G, G}},
        // A delta of (1, 1) from (1, 0) lands at the top row's last pixel; the rest keep entry 0.
        {"rle8 delta", rleBmp(8, {1, 1, 0, 2, 1, 1, 1, 2, 0, 1}), {B, B, R, G, B, B}},
        // An early end of line leaves the bottom row's tail at entry 0.
        {"rle8 early end of line", rleBmp(8, {1, 2, 0, 0, 3, 1, 0, 1}), {G, G, G, R, B, B}},
        // Nibbles alternate high, low; a literal run of three nibbles takes two bytes.
        {"rle4 run and literals", rleBmp(4, {3, 0x12, 0, 0, 0, 3, 0x21, 0x20, 0, 1}), {R, G, R, G, R, G}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage img;
        std::vector<unsigned char> exact(c.file);
        ASSERT_EQ(S_OK, DecodeImage(exact.data(), exact.size(), img));
        EXPECT_FALSE(img.hasAlpha);
        EXPECT_EQ(c.pixels, img.pixels);
    }
}

TEST(BmpDecode, CorruptRunLengthDataIsRefused)
{
    struct Case {
        const char* name;
        Bytes file;
    } cases[] = {
        {"run past its row", rleBmp(8, {4, 1, 0, 1})},
        {"literals past their row", rleBmp(8, {0, 4, 1, 1, 1, 1, 0, 1})},
        {"delta past the image", rleBmp(8, {0, 2, 5, 0, 0, 1})},
        {"rows past the image", rleBmp(8, {0, 0, 0, 0, 1, 1, 0, 1})},
        {"no end of bitmap", rleBmp(8, {3, 1, 0, 0, 3, 1})},
        {"literals beyond the file", rleBmp(8, {0, 3, 1})},
        {"top-down", rleBmp(8, {3, 1, 0, 0, 3, 1, 0, 1}, true)},
        {"rle4 with 8-bit pixels",
         [] {
             Bytes b = rleBmp(8, {3, 1, 0, 1});
             b[30] = 2;
             return b;
         }()},
    };
    for (const Case& c : cases) {
        DecodedImage img;
        std::vector<unsigned char> exact(c.file);
        EXPECT_EQ(D3DXERR_INVALIDDATA, DecodeImage(exact.data(), exact.size(), img)) << c.name;
    }
}

TEST(BmpDecode, TwoBitPaletteAndAlphaBitfields)
{
    // Two bits a pixel, first pixel in the high bits; rows padded to four bytes.
    Bytes pal2 =
        d3dx8test::MakeBmp(2, true, {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00FFFFFF}, {0x1B, 0, 0, 0, 0xE4, 0, 0, 0});
    DecodedImage img;
    ASSERT_EQ(S_OK, DecodeImage(pal2.data(), pal2.size(), img));
    EXPECT_EQ((std::vector<uint32_t>{B, G, R, 0xFFFFFFFF, R, G}), img.pixels);

    // BI_ALPHABITFIELDS: four masks after the 40-byte header, alpha the fourth.
    Bytes abf =
        d3dx8test::MakeBmp(32, true, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                           {0x10, 0x20, 0x30, 0x40, 0, 0, 0, 0x80, 0, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0});
    abf[30] = 6;
    abf[46] = 0; // the masks are no palette
    ASSERT_EQ(S_OK, DecodeImage(abf.data(), abf.size(), img));
    EXPECT_TRUE(img.hasAlpha);
    EXPECT_EQ(0x40302010u, img.pixels[0]);
    EXPECT_EQ(0x80000000u, img.pixels[1]);
    EXPECT_EQ(0x04030201u, img.pixels[3]);
}

} // namespace
