// Image decoding: JPEG pixels equal libjpeg-turbo's own decoder's, PNG and BMP
// pixels equal what was written, and malformed files fail with a code.
#include <cstring>

#include <gtest/gtest.h>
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
    EXPECT_EQ(0, tjDecompress2(h, jpeg.data(), jpeg.size(), reinterpret_cast<unsigned char*>(px.data()),
                               width, 0, height, TJPF_BGRX, 0));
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
    testing::Values(JpegCase {"baseline", 64, 48, false, false}, JpegCase {"progressive", 64, 48, true, false},
                    JpegCase {"progressive_odd", 37, 19, true, false}, JpegCase {"grey", 40, 24, false, true}),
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
        {"unknown magic", Bytes {'G', 'I', 'F', '8', '9', 'a'}},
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

} // namespace
