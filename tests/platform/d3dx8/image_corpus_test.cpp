// The image decoder on the public corpus: every PNG against an independent
// reading of the file (chunks, zlib, filters, Adam7, sample rules), PngSuite's
// names against what the files hold, interlaced and plain twins alike, JPEGs
// against libjpeg-turbo's own decoder, BMPs in new encodings against their
// plain twins, and every broken file refused.
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <map>
#include <memory>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <zlib.h>

#include "platform/d3dx8/d3dx8errors.h"
#include "platform/d3dx8/image_decode.h"
#include "tests/platform/d3dx8/fixtures.h"
#include "tests/platform/d3dx8/test_data.h"

using namespace d3dx8;
using d3dx8test::Bytes;

namespace {

// The corpus folder, or empty where it is absent.
std::string corpusDir()
{
    const std::string base = d3dx8test::TestDataDir();
    const std::string dir = base + "/corpus/images";
    struct stat st;
    // An empty base is tested before stat, since the path would otherwise become /corpus/images at
    // the root of the file system.
    return !base.empty() && stat(dir.c_str(), &st) == 0 ? dir : std::string();
}

// Declares the variable named by its argument in the calling test, which is why it is not wrapped
// in a block. GTEST_SKIP returns from the current function, so the macro belongs directly in a
// test body, before the first use of the folder.
#define REQUIRE_CORPUS(dir)                                                                                            \
    const std::string dir = corpusDir();                                                                               \
    if (dir.empty())                                                                                                   \
    GTEST_SKIP() << "image corpus absent: neither TW_TESTDATA nor ../shared/testdata holds corpus/images"

std::vector<std::string> filesWithPrefix(const std::string& dir, const std::string& prefix)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string n = e->d_name; n.rfind(prefix, 0) == 0)
                names.push_back(n);
        closedir(d);
    }
    // readdir gives no particular order; sorting keeps the order of files, and so of failures, the
    // same between runs. A folder that cannot be opened yields an empty list, which the tests'
    // minimum counts then catch.
    std::sort(names.begin(), names.end());
    return names;
}

Bytes load(const std::string& dir, const std::string& name)
{
    Bytes b;
    // A failed read is recorded without stopping, and the caller goes on with whatever b holds.
    EXPECT_TRUE(d3dx8test::ReadFile(dir + "/" + name, b)) << name;
    return b;
}

HRESULT decode(const Bytes& b, DecodedImage& img)
{
    Bytes exact(b); // exact-size block: ASan catches any overread
    // An empty file is passed as null with size 0, which the decoder has to refuse rather than
    // read.
    return DecodeImage(exact.empty() ? nullptr : exact.data(), exact.size(), img);
}

// The length is tested first, so memcmp does not run past a file shorter than the signature.
bool isPng(const Bytes& b) { return b.size() >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0; }

// ---- An independent PNG reading --------------------------------------------

struct PngReading {
    uint32_t width = 0, height = 0;
    // type is PNG's colour type: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGB with alpha.
    int depth = 0, type = 0;
    bool interlaced = false, transparency = false;
    std::vector<uint32_t> bgra; // what the file stores, 8 bits a channel
};

// PNG stores numbers with the high byte first: 00 00 01 00 is 256. The first byte is widened to
// unsigned before the shift because 0x80 << 24 does not fit an int.
uint32_t be32(const unsigned char* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Inflates a whole zlib stream into out, a chunk at a time. It succeeds only when zlib reports the
// end of the stream, so data that stops early gives false although out already holds part of the
// result.
bool inflateAll(const Bytes& in, Bytes& out)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<unsigned char*>(in.data());
    z.avail_in = uInt(in.size());
    int r = Z_OK;
    unsigned char chunk[65536];
    while (r == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        r = inflate(&z, Z_NO_FLUSH);
        // What zlib left unused of the chunk is subtracted, so just the bytes produced are
        // appended.
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        if (r == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    inflateEnd(&z);
    return r == Z_STREAM_END;
}

// Picks whichever of left (a), above (b) and upper left (c) is closest to a + b - c. For 10, 20
// and 12 the estimate is 18, the distances are 8, 2 and 6, and 20 is returned. The order of the
// tests matters: a tie goes to a, then to b.
int paeth(int a, int b, int c)
{
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

bool readPng(const Bytes& f, PngReading& out)
{
    if (!isPng(f))
        return false;
    Bytes idat, palette, trns;
    bool header = false;
    // A chunk is a length, a type, its data and a checksum, so 12 bytes besides the data. The
    // checksum is not looked at.
    for (size_t at = 8; at + 12 <= f.size();) {
        const uint32_t length = be32(&f[at]);
        // Written as a subtraction, which the loop condition keeps from going below zero, rather
        // than as a sum with a length taken from the file.
        if (length > f.size() - at - 12)
            return false;
        const std::string type(reinterpret_cast<const char*>(&f[at + 4]), 4);
        const unsigned char* data = &f[at + 8];
        if (type == "IHDR" && length == 13) {
            out.width = be32(data);
            out.height = be32(data + 4);
            out.depth = data[8];
            out.type = data[9];
            out.interlaced = data[12] == 1;
            header = true;
        } else if (type == "PLTE") {
            palette.assign(data, data + length);
        } else if (type == "tRNS") {
            trns.assign(data, data + length);
        } else if (type == "IDAT") {
            // The picture may be split over several IDAT chunks at arbitrary points; joined in
            // order they form one zlib stream, so inflating waits until the walk is over.
            idat.insert(idat.end(), data, data + length);
        } else if (type == "IEND") {
            break;
        }
        at += 12 + length;
    }
    Bytes raw;
    if (!header || !inflateAll(idat, raw))
        return false;
    out.transparency = !trns.empty();
    const int channels = out.type == 0 ? 1 : out.type == 2 ? 3 : out.type == 3 ? 1 : out.type == 4 ? 2 : 4;
    const int bits = channels * out.depth;
    // Filters reach back by whole bytes, at least one: 1-bit grey uses 1, 16-bit RGB uses 48 / 8 =
    // 6.
    const size_t pixelBytes = std::max(1, bits / 8);
    const int maxSample = (1 << out.depth) - 1;
    // Brings a sample to 8 bits. 16-bit samples are rounded: 32768 becomes (32768 * 255 + 32767) /
    // 65535 = 128. Lower depths divide evenly, so a 4-bit 5 becomes 5 * 255 / 15 = 85. Palette
    // indices pass through unchanged.
    auto scale = [&](uint32_t s) {
        return out.type == 3 ? s : out.depth == 16 ? (s * 255 + 32767) / 65535 : s * 255 / uint32_t(maxSample);
    };
    out.bgra.assign(size_t(out.width) * out.height, 0);

    // First column and row of a pass, and the steps between its pixels.
    struct Pass {
        uint32_t x0, y0, dx, dy;
    };
    // The order of the table is the order in which the passes lie in the data, so it must not be
    // changed.
    const Pass adam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const Pass whole[] = {{0, 0, 1, 1}};
    const Pass* passes = out.interlaced ? adam7 : whole;
    size_t at = 0;
    for (int p = 0; p < (out.interlaced ? 7 : 1); ++p) {
        const Pass& pass = passes[p];
        // Rounds up the number of columns the pass touches: at width 5, the pass starting at 4
        // with step 8 has (5 - 4 + 7) / 8 = 1.
        const uint32_t w = (out.width - pass.x0 + pass.dx - 1) / pass.dx;
        const uint32_t h = (out.height - pass.y0 + pass.dy - 1) / pass.dy;
        // A pass that starts outside a small picture has no bytes in the data, not even filter
        // bytes, so it is skipped without moving at. The unsigned subtraction above would wrap in
        // that case, hence the test against the picture's own size.
        if (out.width <= pass.x0 || out.height <= pass.y0 || w == 0 || h == 0)
            continue;
        // Rows fill whole bytes: three 4-bit pixels take 12 bits and so 2 bytes.
        const size_t rowBytes = (size_t(w) * bits + 7) / 8;
        // Made anew for each pass, because the filters treat the row above a pass's first row as
        // zeros.
        Bytes previous(rowBytes, 0), row(rowBytes);
        for (uint32_t y = 0; y < h; ++y) {
            // One filter byte precedes each row; data that runs out before the row is complete
            // ends the reading.
            if (at + 1 + rowBytes > raw.size())
                return false;
            const int filter = raw[at++];
            for (size_t i = 0; i < rowBytes; ++i) {
                // Neighbours are taken from bytes already rebuilt, not from the stored ones, so
                // the bytes must be worked through from left to right. Left of the row they count
                // as 0.
                const int a = i >= pixelBytes ? row[i - pixelBytes] : 0, b = previous[i];
                const int c = i >= pixelBytes ? previous[i - pixelBytes] : 0;
                const int predictor = filter == 0   ? 0
                                      : filter == 1 ? a
                                      : filter == 2 ? b
                                      : filter == 3 ? (a + b) / 2
                                                    : paeth(a, b, c);
                // The sum wraps at 256 by definition of the filters: 200 + 100 gives 44.
                row[i] = static_cast<unsigned char>(raw[at + i] + predictor);
            }
            at += rowBytes;
            auto sample = [&](size_t index) -> uint32_t {
                if (out.depth == 16)
                    return uint32_t(row[index * 2]) << 8 | row[index * 2 + 1];
                if (out.depth == 8)
                    return row[index];
                // Small samples are packed from the high bits down. At depth 4, index 1 starts at
                // bit 4 and is shifted by 8 - 4 - 4 = 0, which is the low half of the byte.
                const size_t bit = index * size_t(out.depth);
                return (row[bit / 8] >> (8 - out.depth - int(bit % 8))) & uint32_t(maxSample);
            };
            // A transparent colour is kept as two bytes per channel, whatever the picture's depth.
            auto trnsSample = [&](int k) { return uint32_t(trns[size_t(k) * 2]) << 8 | trns[size_t(k) * 2 + 1]; };
            for (uint32_t x = 0; x < w; ++x) {
                uint32_t s[4] = {0, 0, 0, 0};
                for (int k = 0; k < channels; ++k)
                    s[k] = sample(size_t(x) * channels + size_t(k));
                uint32_t r, g, b, alpha = 255;
                if (out.type == 3) {
                    // An index past the end of the palette reads as black; one past the end of
                    // tRNS is opaque, since that list may be shorter than the palette.
                    const bool known = s[0] * 3 + 2 < palette.size();
                    r = known ? palette[s[0] * 3] : 0;
                    g = known ? palette[s[0] * 3 + 1] : 0;
                    b = known ? palette[s[0] * 3 + 2] : 0;
                    alpha = s[0] < trns.size() ? trns[s[0]] : 255;
                } else if (out.type == 0 || out.type == 4) {
                    r = g = b = scale(s[0]);
                    if (out.type == 4)
                        alpha = scale(s[1]);
                    else if (trns.size() >= 2 && s[0] == trnsSample(0))
                        alpha = 0;
                } else {
                    r = scale(s[0]);
                    g = scale(s[1]);
                    b = scale(s[2]);
                    if (out.type == 6)
                        alpha = scale(s[3]);
                    else if (trns.size() >= 6 && s[0] == trnsSample(0) && s[1] == trnsSample(1) &&
                             s[2] == trnsSample(2))
                        alpha = 0;
                }
                // Puts the pixel where its pass belongs: in the fourth pass, x = 1 and y = 1 land
                // in column 2 + 4 = 6 of row 0 + 4 = 4.
                out.bgra[size_t(pass.y0 + y * pass.dy) * out.width + pass.x0 + x * pass.dx] =
                    alpha << 24 | r << 16 | g << 8 | b;
            }
            // The finished row becomes the one above. The buffer it trades places with is
            // overwritten in full by the next row.
            std::swap(previous, row);
        }
    }
    return true;
}

// Broken by their own collections' naming: PngSuite's and the bug-fix set's
// corrupted files begin with "x"; the derived file is cut short.
bool brokenPng(const std::string& name)
{
    return name.rfind("png-pngsuite-x", 0) == 0 || name.rfind("png-bugfix-x_", 0) == 0 ||
           name.rfind("derived-png-", 0) == 0;
}

TEST(ImageCorpus, PngTexelsAreWhatTheFilesStore)
{
    REQUIRE_CORPUS(dir);
    std::vector<std::string> names = filesWithPrefix(dir, "png-");
    for (const std::string& n : filesWithPrefix(dir, "derived-png-"))
        names.push_back(n);
    // A PNG under a JPEG name is read by its content.
    names.push_back("jpg-mozilla-jpg-size-6x6.jpg");
    size_t loaded = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Bytes file = load(dir, name);
        DecodedImage img;
        const HRESULT hr = decode(file, img);
        if (brokenPng(name)) {
            EXPECT_EQ(D3DXERR_INVALIDDATA, hr);
            continue;
        }
        PngReading expected;
        ASSERT_TRUE(readPng(file, expected));
        ASSERT_EQ(S_OK, hr);
        ASSERT_EQ(expected.width, img.width);
        ASSERT_EQ(expected.height, img.height);
        // Alpha is expected from the colour type or from a tRNS chunk being there, whether or not
        // a pixel is in fact transparent.
        EXPECT_EQ(expected.type == 4 || expected.type == 6 || expected.transparency, img.hasAlpha);
        size_t differ = 0;
        // Counted rather than reported one by one, so a wrong file gives a single message instead
        // of thousands.
        for (size_t i = 0; i < img.pixels.size(); ++i)
            differ += img.pixels[i] != expected.bgra[i];
        EXPECT_EQ(0u, differ) << "first pixel " << std::hex << img.pixels[0] << " stored " << expected.bgra[0];
        ++loaded;
    }
    // Without a minimum, an incomplete corpus or a changed prefix would let the loop pass without
    // having compared much.
    EXPECT_GT(loaded, 150u);
}

TEST(ImageCorpus, PngSuiteNamesMatchTheFiles)
{
    REQUIRE_CORPUS(dir);
    // "basn0g08": interlaced ('i') or not ('n'), colour type, then the bit depth.
    const std::string prefix = "png-pngsuite-";
    size_t checked = 0, pairs = 0;
    for (const std::string& name : filesWithPrefix(dir, prefix)) {
        const std::string code = name.substr(prefix.size(), 8);
        // Leaves out the broken files and names that do not follow the pattern, recognised by the
        // fifth character not being a digit.
        if (code[0] == 'x' || code.size() < 8 || !isdigit(static_cast<unsigned char>(code[4])))
            continue;
        SCOPED_TRACE(name);
        const Bytes file = load(dir, name);
        PngReading reading;
        ASSERT_TRUE(readPng(file, reading));
        EXPECT_EQ(code[3] == 'i', reading.interlaced);
        EXPECT_EQ(code[4] - '0', reading.type);
        // For "basn0g08" the fifth character gives type 0 and the last two give depth 8.
        EXPECT_EQ(std::stoi(code.substr(6, 2)), reading.depth);
        ++checked;
        if (code[3] != 'i')
            continue;
        std::string twin = name;
        // Swapping one letter names the twin: basi0g08 becomes basn0g08.
        twin[prefix.size() + 3] = 'n';
        Bytes twinFile;
        // An interlaced file without a twin is passed over; the minimum number of pairs below
        // keeps this from hollowing out the test.
        if (!d3dx8test::ReadFile(dir + "/" + twin, twinFile))
            continue;
        DecodedImage a, b;
        ASSERT_EQ(S_OK, decode(file, a));
        ASSERT_EQ(S_OK, decode(twinFile, b));
        EXPECT_TRUE(a.pixels == b.pixels) << "differs from " << twin;
        ++pairs;
    }
    EXPECT_GT(checked, 140u);
    EXPECT_GE(pairs, 20u);

    // The 16-bit interlaced picture starts with yellow, as its twin does.
    DecodedImage img;
    ASSERT_EQ(S_OK, decode(load(dir, "png-pngsuite-basi2c16.png"), img));
    // Pixels are 0xAARRGGBB: opaque, full red and green, no blue.
    EXPECT_EQ(0xFFFFFF00u, img.pixels[0]);
}

// ---- JPEG -----------------------------------------------------------------

// Refused, each for what the file's name or content says.
const std::map<std::string, const char*> kBrokenJpegs = {
    {"derived-jpg-testorig-cut60.jpg", "cut short"},
    {"derived-jpg-tower_progressive-cut50.jpg", "cut short"},
    {"jpg-crash-dc-predictor-overflow.jpg", "a scan's data ends early"},
    {"jpg-crash-derive-huffman-codes-overflow.jpg", "a bogus Huffman table"},
    {"jpg-crash-empty.jpg", "empty"},
    {"jpg-crash-invalid-dimensions.jpg", "zero height"},
    {"jpg-crash-invalid-prediction-shift.jpg", "lossless process"},
    {"jpg-crash-max_size.jpg", "beyond any texture"},
    {"jpg-crash-missing-frame-image-1410.jpg", "no image"},
    {"jpg-crash-missing-sof.jpg", "no frame header"},
    {"jpg-crash-missing-sos.jpg", "no scan"},
    {"jpg-crash-null_height.jpg", "zero height"},
    {"jpg-crash-subtract-with-overflow.jpg", "corrupt scans"},
    {"jpg-ljt-monkey12.jpg", "12-bit samples"},
    {"jpg-lossless-1-jpeg_lossless_sel1.jpg", "lossless process"},
    {"jpg-partial_progressive.jpg", "scans end early"},
    {"jpg-progressive-missing-dc.jpg", "refinement scans without their DC scan"},
};

// The component count of the first frame header.
int frameComponents(const Bytes& jpeg)
{
    // Looks for the first FF C0 to FF C2 after the two-byte start marker. Marker, length,
    // precision, height and width take 2 + 2 + 1 + 2 + 2 = 9 bytes, so the count is at offset 9.
    // If nothing is found, 0 is returned, which the caller treats as not being inks.
    for (size_t i = 2; i + 10 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xC2)
            return jpeg[i + 9];
    return 0;
}

TEST(ImageCorpus, JpegsDecodeAsLibjpegTurboReadsThemOrAreRefused)
{
    REQUIRE_CORPUS(dir);
    std::vector<std::string> names = filesWithPrefix(dir, "jpg-");
    for (const std::string& n : filesWithPrefix(dir, "derived-jpg-"))
        names.push_back(n);
    size_t loaded = 0;
    // The smart pointer destroys the handle on early exits too, since a failing ASSERT returns
    // from the middle of the loop.
    std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
    tjhandle tj = handle.get();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Bytes file = load(dir, name);
        // A PNG under a JPEG name is compared in the PNG test instead.
        if (isPng(file))
            continue;
        DecodedImage img;
        const HRESULT hr = decode(file, img);
        if (auto broken = kBrokenJpegs.find(name); broken != kBrokenJpegs.end()) {
            EXPECT_EQ(D3DXERR_INVALIDDATA, hr) << broken->second;
            continue;
        }
        ASSERT_EQ(S_OK, hr);
        if (frameComponents(file) == 4)
            continue; // inks: their colours are checked below
        const int width = int(img.width), height = int(img.height);
        // Sized from the decoder's own result, and libjpeg-turbo is asked for that same width and
        // height. The pitch of 0 in the call below means rows without padding.
        std::vector<uint32_t> expected(size_t(width) * height);
        // A file with only harmless warnings reports them, and is decoded whole.
        if (tjDecompress2(tj, file.data(), file.size(), reinterpret_cast<unsigned char*>(expected.data()), width, 0,
                          height, TJPF_BGRX, 0) != 0) {
            ASSERT_EQ(TJERR_WARNING, tjGetErrorCode(tj)) << tjGetErrorStr2(tj);
        }
        for (uint32_t& p : expected)
            p |= 0xFF000000u;
        EXPECT_TRUE(img.pixels == expected);
        ++loaded;
    }
    // Counts just the files compared pixel by pixel, not the refused ones, the PNGs or the
    // four-channel ones.
    EXPECT_GT(loaded, 35u);
}

TEST(ImageCorpus, AdobeCmykJpegsShowTheirColours)
{
    REQUIRE_CORPUS(dir);
    auto near = [](uint32_t pixel, uint32_t expected) {
        // Compares blue, green and red, and leaves alpha out. A difference of up to 8 is allowed
        // per channel, as JPEG coding does not keep colours exactly.
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((pixel >> shift) & 255) - int((expected >> shift) & 255)) > 8)
                return false;
        return true;
    };
    // A hue wheel whose corner is yellow; black words on white paper.
    DecodedImage wheel, words;
    ASSERT_EQ(S_OK, decode(load(dir, "jpg-mozilla-jpg-cmyk-1.jpg"), wheel));
    EXPECT_PRED2(near, wheel.pixels[0], 0xFFFFFF00u);
    ASSERT_EQ(S_OK, decode(load(dir, "jpg-mozilla-jpg-cmyk-2.jpg"), words));
    EXPECT_PRED2(near, words.pixels[0], 0xFFFFFFFFu);
    EXPECT_PRED2(near, words.pixels.back(), 0xFFFFFFFFu);
    // The place of the words is not fixed here; one nearly black pixel is enough. Together with
    // the white corners it shows that the inks were not read the wrong way round.
    const bool hasBlack =
        std::any_of(words.pixels.begin(), words.pixels.end(), [&](uint32_t p) { return near(p, 0xFF000000u); });
    EXPECT_TRUE(hasBlack);
}

// ---- BMP ------------------------------------------------------------------

const std::map<std::string, const char*> kBrokenBmps = {
    {"bmp-bad-Bad_badbitcount.bmp", "30000 bits a pixel"},
    {"bmp-bad-Bad_clrsUsed.bmp", "a palette beyond the file"},
    {"bmp-bad-Bad_height.bmp", "2^31 - 1 rows"},
    {"bmp-bad-Bad_reallybig.bmp", "3000000 x 2000000"},
    {"bmp-bad-Bad_shortfile.bmp", "rows beyond the file"},
    {"bmp-bad-Bad_unusual_extend_buffer_usage.bmp", "runs past the rows"},
    {"bmp-bad-Bad_width.bmp", "2^31 - 1 columns"},
    {"bmp-imagemagick_invalid_run_length_issue_2321.bmp", "a run past its row"},
    {"bmp-lenient-badrle.bmp", "runs past the rows"},
    {"bmp-lenient-rle_overflow.bmp", "a run past its row"},
    {"bmp-lenient-rletopdown.bmp", "run-length data top-down"},
    {"bmp-rgb24rle24.bmp", "OS/2's 24-bit run-length coding"},
    {"derived-bmp-Faerie5-cut80.bmp", "cut short"},
};

TEST(ImageCorpus, EveryBmpLoadsOrIsRefused)
{
    REQUIRE_CORPUS(dir);
    std::vector<std::string> names = filesWithPrefix(dir, "bmp-");
    for (const std::string& n : filesWithPrefix(dir, "derived-bmp-"))
        names.push_back(n);
    size_t loaded = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        DecodedImage img;
        const HRESULT hr = decode(load(dir, name), img);
        if (auto broken = kBrokenBmps.find(name); broken != kBrokenBmps.end()) {
            EXPECT_EQ(D3DXERR_INVALIDDATA, hr) << broken->second;
            continue;
        }
        // EXPECT lets the loop go on, so one run lists all the files that fail. Here just the
        // return code is judged; the pixels of some encodings are checked in the next test.
        EXPECT_EQ(S_OK, hr);
        loaded += hr == S_OK;
    }
    EXPECT_GT(loaded, 60u);
}

TEST(ImageCorpus, BmpEncodingsMatchTheirPlainTwins)
{
    REQUIRE_CORPUS(dir);
    struct Twin {
        const char* coded;
        const char* plain;
    };
    // Same picture and palette, stored run-length coded or with an alpha mask in BI_ALPHABITFIELDS.
    for (const Twin& t : {Twin{"bmp-pal8rle.bmp", "bmp-pal8v4.bmp"}, Twin{"bmp-rgba32abf.bmp", "bmp-rgba32.bmp"}}) {
        SCOPED_TRACE(t.coded);
        DecodedImage coded, plain;
        ASSERT_EQ(S_OK, decode(load(dir, t.coded), coded));
        ASSERT_EQ(S_OK, decode(load(dir, t.plain), plain));
        EXPECT_EQ(plain.width, coded.width);
        EXPECT_EQ(plain.hasAlpha, coded.hasAlpha);
        EXPECT_TRUE(plain.pixels == coded.pixels);
    }
    // The 4-bit picture again with pixels skipped by deltas and early line
    // ends: those keep palette entry 0 (a purple or black that the picture
    // itself does not use there), every other one is the full picture's.
    DecodedImage full;
    ASSERT_EQ(S_OK, decode(load(dir, "bmp-pal4rle.bmp"), full));
    for (const char* name : {"bmp-pal4rletrns.bmp", "bmp-pal4rlecut.bmp"}) {
        SCOPED_TRACE(name);
        const Bytes file = load(dir, name);
        // The palette follows the 14 + 40 header bytes, and an entry is stored as blue, green,
        // red, so entry 0 has its red at byte 56.
        const uint32_t entry0 = 0xFF000000u | uint32_t(file[56]) << 16 | uint32_t(file[55]) << 8 | file[54];
        DecodedImage holes;
        ASSERT_EQ(S_OK, decode(file, holes));
        // The loop below walks both pictures by one index, so their sizes must agree first.
        ASSERT_EQ(full.pixels.size(), holes.pixels.size());
        size_t skipped = 0, mismatched = 0;
        for (size_t i = 0; i < full.pixels.size(); ++i) {
            // A pixel counts as skipped when it shows entry 0 where the full picture does not.
            // Otherwise the two have to be equal, including places where both show entry 0.
            if (holes.pixels[i] == entry0 && full.pixels[i] != entry0)
                ++skipped;
            else
                mismatched += holes.pixels[i] != full.pixels[i];
        }
        EXPECT_EQ(0u, mismatched);
        // Shows that the files really leave pixels out; with no holes, the check on mismatches
        // would say nothing about deltas or early line ends.
        EXPECT_GT(skipped, 100u);
    }
}

} // namespace
