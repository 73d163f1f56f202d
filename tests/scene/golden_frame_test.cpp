// Golden frames of the real scene on Mesa under Xvfb: fixed camera phases,
// angle, wave phase and travel, compared with committed images. Regenerate
// them with
//   TW_REGENERATE_GOLDEN=1 DISPLAY=:N build/test/tests/scene/scene_golden_tests
// which rewrites tests/scene/golden/*.png in the source tree (TW_GOLDEN_DIR).
// A frame matches when at most 0.5 % of its pixels differ by more than 6 in a
// channel and the mean difference stays below 1.5: the rasterizer's rounding
// may move a one-pixel rigging line or an edge, nothing more.
#include "tools/bench/frame/frame_harness.h"

#include "platform/win32/clock.h"
#include "scene/cruise_camera.h"
#include "water/sky_box.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Keeps SDL video (and with it the GL driver libraries) loaded for the whole
// run, so that leak reports from inside the driver name their library.
class SdlVideoEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (std::getenv("DISPLAY"))
            SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
};
const auto* const sdlVideo = ::testing::AddGlobalTestEnvironment(new SdlVideoEnvironment);

constexpr UINT kWidth = 320;
constexpr UINT kHeight = 240;
constexpr float kAngle = 2.0f;
constexpr float kWavePhase = 37.0f;
constexpr float kTravel = 12.0f;
const CameraPhases kPhases{3, 9, 5};

using Image = std::vector<unsigned char>;

bool WritePng(const std::string& path, const Image& rgb, UINT width, UINT height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

bool ReadPng(const std::string& path, Image* rgb, UINT* width, UINT* height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    rgb->resize(PNG_IMAGE_SIZE(image));
    *width = image.width;
    *height = image.height;
    return png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr) != 0;
}

struct Rgb {
    double r, g, b;
};

Rgb Mean(const Image& rgb, UINT x0, UINT y0, UINT x1, UINT y1)
{
    double sum[3] = {};
    for (UINT y = y0; y < y1; ++y)
        for (UINT x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c)
                sum[c] += rgb[(size_t(y) * kWidth + x) * 3 + c];
    const double n = double(x1 - x0) * (y1 - y0);
    return {sum[0] / n, sum[1] / n, sum[2] / n};
}

class GoldenFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server (set DISPLAY)";
        std::string reason;
        if (!gl.Open(kWidth, kHeight, &reason))
            GTEST_SKIP() << reason;
        win32::InstallTestClock(&clock);
        savedPhases = cameraPhases;
        cameraPhases = kPhases;
    }
    void TearDown() override
    {
        gl.Close();
        win32::InstallTestClock(nullptr);
        cameraPhases = savedPhases;
    }
    Image Frame(ViewSplit split)
    {
        gl.Build(split, 4, 50);
        gl.Freeze(kWavePhase, kTravel);
        EXPECT_TRUE(gl.Render(kAngle));
        Image pixels = gl.ReadPixels();
        gl.Present();
        return pixels;
    }
    void CompareWithGolden(const Image& frame, const char* name)
    {
        const std::string path = std::string(TW_GOLDEN_DIR) + "/" + name + ".png";
        if (std::getenv("TW_REGENERATE_GOLDEN")) {
            ASSERT_TRUE(WritePng(path, frame, kWidth, kHeight)) << path;
            return;
        }
        Image golden;
        UINT w = 0, h = 0;
        ASSERT_TRUE(ReadPng(path, &golden, &w, &h)) << "missing " << path << "; see the file header to regenerate";
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);
        size_t off = 0;
        double total = 0;
        for (size_t i = 0; i < frame.size(); i += 3) {
            int pixelWorst = 0;
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(int(frame[i + c]) - int(golden[i + c]));
                pixelWorst = std::max(pixelWorst, d);
                total += d;
            }
            if (pixelWorst > 6)
                ++off;
        }
        EXPECT_LT(total / double(frame.size()), 1.5) << name << ": mean difference";
        EXPECT_LE(off, frame.size() / 3 / 200) << name << ": pixels off by more than 6";
        if (HasFailure())
            WritePng(std::string(::testing::TempDir()) + name + "-actual.png", frame, kWidth, kHeight);
    }

    framebench::GlScene gl;
    win32::TestClock clock{};
    CameraPhases savedPhases;
};

TEST_F(GoldenFrameTest, WholeViewMatchesItsGolden)
{
    const Image frame = Frame(WholeView);
    CompareWithGolden(frame, "whole_view");
    // The sky is bright above the horizon and the yacht stands in the middle.
    const Rgb top = Mean(frame, 0, 0, kWidth, 20);
    EXPECT_GT(top.r + top.g + top.b, 150.0);
}

TEST_F(GoldenFrameTest, HalvesJoinWithoutAStep)
{
    const Image left = Frame(LeftHalf);
    CompareWithGolden(left, "left_half");
    const Image right = Frame(RightHalf);
    CompareWithGolden(right, "right_half");
    // Compare the shared edge: the left image's last column with the right
    // image's first, against how much neighbouring columns differ anyway.
    auto column = [&](const Image& img, UINT x, UINT y) {
        const unsigned char* p = &img[(size_t(y) * kWidth + x) * 3];
        return double(p[0]) + p[1] + p[2];
    };
    double seam = 0, inside = 0;
    for (UINT y = 0; y < kHeight; ++y) {
        seam += std::abs(column(left, kWidth - 1, y) - column(right, 0, y));
        inside += std::abs(column(left, kWidth - 2, y) - column(left, kWidth - 1, y)) +
                  std::abs(column(right, 0, y) - column(right, 1, y));
    }
    seam /= kHeight;
    inside /= 2 * kHeight;
    EXPECT_LE(seam, inside * 3 + 6) << "step at the shared edge: " << seam << " against " << inside;
}

TEST_F(GoldenFrameTest, SkyBoxShowsNoSeams)
{
    gl.Build(WholeView, 1, 50);
    gl.Freeze(kWavePhase, kTravel);
    // Look from the orbit's centre up into a corner of the box, where three faces meet.
    COceanScene& s = *gl.scene;
    s.camera.eye = D3DXVECTOR3(0, 20, 0);
    const D3DXVECTOR3 corner(1000, 1060, 1000), up(0, 1, 0);
    D3DXMatrixLookAtRH(&s.camera.view, &s.camera.eye, &corner, &up);
    ASSERT_EQ(gl.device->BeginScene(), D3D_OK);
    gl.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF00FF, 1.0f, 0);
    s.sky->Draw(gl.device, s.camera.view);
    gl.device->EndScene();
    const Image frame = gl.ReadPixels();
    gl.Present();
    // No pixel shows the magenta clear colour through a gap, and no line
    // along the edges is much darker than what is around it.
    size_t magenta = 0;
    for (size_t i = 0; i < frame.size(); i += 3)
        if (frame[i] > 200 && frame[i + 1] < 60 && frame[i + 2] > 200)
            ++magenta;
    EXPECT_EQ(magenta, 0u);
    CompareWithGolden(frame, "sky_corner");
}

TEST_F(GoldenFrameTest, WaterReflectsTheSkyAboveIt)
{
    const Image normal = Frame(WholeView);
    // Paint the environment cube red: the sea turns red, the sky box does not.
    IDirect3DCubeTexture8* cube = gl.scene->sky->environmentCube;
    ASSERT_NE(cube, nullptr);
    for (int face = 0; face < 6; ++face)
        for (UINT level = 0; level < cube->GetLevelCount(); ++level) {
            D3DSURFACE_DESC desc;
            cube->GetLevelDesc(level, &desc);
            D3DLOCKED_RECT locked;
            ASSERT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), level, &locked, nullptr, 0), D3D_OK);
            for (UINT y = 0; y < desc.Height; ++y)
                for (UINT x = 0; x < desc.Width; ++x)
                    static_cast<DWORD*>(locked.pBits)[y * (locked.Pitch / 4) + x] = 0xFFFF0000;
            cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), level);
        }
    gl.Freeze(kWavePhase, kTravel);
    ASSERT_TRUE(gl.Render(kAngle));
    const Image red = gl.ReadPixels();
    gl.Present();
    const Rgb seaBefore = Mean(normal, 0, kHeight - 30, 60, kHeight);
    const Rgb seaAfter = Mean(red, 0, kHeight - 30, 60, kHeight);
    const Rgb skyBefore = Mean(normal, 0, 0, kWidth, 10);
    const Rgb skyAfter = Mean(red, 0, 0, kWidth, 10);
    EXPECT_GT(seaAfter.r - seaAfter.g, 100.0) << "the sea shows the cube";
    EXPECT_GT(seaAfter.r - seaAfter.g, seaBefore.r - seaBefore.g + 80.0);
    EXPECT_NEAR(skyAfter.r, skyBefore.r, 2.0);
    EXPECT_NEAR(skyAfter.g, skyBefore.g, 2.0);
}

// Where the water grid ends short of the horizon, the box's lower half shows
// through. It must look like more of the far sea: on average no darker or
// brighter than both the sky just above it and the sea just below it.
TEST_F(GoldenFrameTest, NoBandLiesBetweenTheFarSeaAndTheHorizon)
{
    const Image frame = Frame(WholeView);
    // Mark the box: above its horizon green, below it magenta; the sea and the yacht keep their colours.
    for (int slot = 0; slot < 6; ++slot) {
        IDirect3DTexture8* face = gl.scene->sky->faceTextures[slot];
        ASSERT_NE(face, nullptr);
        D3DSURFACE_DESC desc;
        ASSERT_EQ(face->GetLevelDesc(0, &desc), D3D_OK);
        ASSERT_TRUE(desc.Format == D3DFMT_X8R8G8B8 || desc.Format == D3DFMT_A8R8G8B8);
        D3DLOCKED_RECT locked;
        ASSERT_EQ(face->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < desc.Height; ++y) {
            // Slot 2 is the bottom of the box, slot 3 its top.
            const bool below = slot == 2 || (slot != 3 && y >= desc.Height / 2);
            for (UINT x = 0; x < desc.Width; ++x)
                static_cast<DWORD*>(locked.pBits)[y * (locked.Pitch / 4) + x] = below ? 0xFFFF00FF : 0xFF00FF00;
        }
        face->UnlockRect(0);
    }
    gl.Freeze(kWavePhase, kTravel);
    ASSERT_TRUE(gl.Render(kAngle));
    const Image marks = gl.ReadPixels();
    gl.Present();
    auto at = [&](const Image& img, UINT x, UINT y) { return &img[(size_t(y) * kWidth + x) * 3]; };
    auto magenta = [&](UINT x, UINT y) {
        const unsigned char* p = at(marks, x, y);
        return p[0] > 200 && p[1] < 60 && p[2] > 200;
    };
    auto green = [&](UINT x, UINT y) {
        const unsigned char* p = at(marks, x, y);
        return p[0] < 60 && p[1] > 200 && p[2] < 60;
    };
    auto brightness = [&](UINT x, UINT y) {
        const unsigned char* p = at(frame, x, y);
        return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    };
    // Per column: the box's rows below the horizon, the three sky rows above them and the three sea rows under them.
    double band = 0, above = 0, below = 0;
    size_t bandCount = 0, columns = 0, rows = 0;
    for (UINT x = 0; x < kWidth; ++x) {
        UINT top = 0;
        while (top < kHeight && !magenta(x, top))
            ++top;
        UINT bottom = top;
        while (bottom < kHeight && magenta(x, bottom))
            ++bottom;
        if (top < 3 || bottom + 3 > kHeight || !green(x, top - 1) || magenta(x, bottom) || green(x, bottom))
            continue; // the yacht stands in front, or the column shows no sea
        ++columns;
        rows += bottom - top;
        for (UINT y = top; y < bottom; ++y, ++bandCount)
            band += brightness(x, y);
        for (UINT k = 1; k <= 3; ++k) {
            above += brightness(x, top - k);
            below += brightness(x, bottom - 1 + k);
        }
    }
    ASSERT_GT(columns, kWidth / 2) << "the grid reaches the horizon: no band to judge";
    band /= double(bandCount);
    above /= 3.0 * columns;
    below /= 3.0 * columns;
    SCOPED_TRACE(testing::Message() << "rows " << double(rows) / columns << ", sky " << above << ", band " << band
                                    << ", sea " << below);
    constexpr double kStep = 3.0; // of 255
    EXPECT_GT(band, std::min(above, below) - kStep);
    EXPECT_LT(band, std::max(above, below) + kStep);
}

} // namespace

namespace {

// A reset device refuses while default-pool buffers (the sea's indices) live:
// the scene goes before the Reset and is built again after it.
TEST_F(GoldenFrameTest, DeviceResetsOnceTheSceneIsReleasedAndDrawsTheSameFrame)
{
    const Image before = Frame(WholeView);
    D3DPRESENT_PARAMETERS params = gl.presentParameters;
    EXPECT_EQ(gl.device->Reset(&params), D3DERR_INVALIDCALL);
    gl.scene->Release();
    params = gl.presentParameters;
    ASSERT_EQ(gl.device->Reset(&params), D3D_OK);
    const Image after = Frame(WholeView);
    size_t off = 0;
    for (size_t i = 0; i < before.size(); ++i)
        if (std::abs(int(before[i]) - int(after[i])) > 6)
            ++off;
    EXPECT_LE(off, before.size() / 200);
}

} // namespace
