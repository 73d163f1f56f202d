// The ocean application's scene hooks on a recording device: the scene each
// device index selects, the water quality and speed the settings give (and
// the preview overrides), the two halves of two screens across resets, and
// the scene released before its device is reset or destroyed.
#include "shell/ocean_saver_app.h"

#include "media/resource_table.h"
#include "media/render_context.h"
#include "tests/scene/recording_device.h"
#include "water/water_surface.h"

#include <gtest/gtest.h>

using scenetest::RecordingDevice;

namespace {

class OceanHooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        win32::SetModuleResources(&media::ModuleResourceTable());
        app = new COceanSaverApp;
        app->activeDevice = &device;
        app->backBufferDesc.Width = 640;
        app->backBufferDesc.Height = 480;
        app->mode = RunMode::Test;
        app->screenDeviceCount = 1;
    }
    // renderContext is cleared because it may still point at the camera of a scene inside the
    // deleted app. The count comes last, once the app has gone and the device is unbound, since
    // tests may end with a scene still built.
    void TearDown() override
    {
        delete app;
        renderContext = RenderContext{};
        device.Unbind();
        EXPECT_EQ(device.liveResources, 0);
    }
    // OnDeviceReset takes no index and works on the current scene, so the device has to be
    // selected before it.
    void SetUpScene(DWORD index)
    {
        app->SelectScreenDevice(index);
        EXPECT_EQ(app->OnDeviceReset(), S_OK);
        app->SelectScreenDevice(index);
    }

    RecordingDevice device;
    COceanSaverApp* app = nullptr;
};

// Index 3 works although screenDeviceCount is 1: selecting a scene does not depend on that count.
TEST_F(OceanHooksTest, SelectMakesTheIndexedSceneCurrent)
{
    app->SelectScreenDevice(3);
    EXPECT_EQ(app->currentScene, &app->scenes[3]);
    EXPECT_EQ(renderContext.currentDevice, &device);
    EXPECT_EQ(renderContext.currentCamera, &app->scenes[3].camera);
}

// Quality 9 gives 180 columns; the preview gives 32 with the same setting still in place.
TEST_F(OceanHooksTest, WaterQualityFromTheSettingsExceptInThePreview)
{
    app->settings.rows[SaverSettings::WaterQuality].number = 9;
    SetUpScene(0);
    ASSERT_NE(app->currentScene->water, nullptr);
    EXPECT_EQ(app->currentScene->water->columns, 180);

    app->mode = Preview;
    // The grid gets its size when the scene is built, so the old scene is released and a new one
    // set up before the mode change can show.
    app->OnDeviceLost();
    SetUpScene(0);
    EXPECT_EQ(app->currentScene->water->columns, 32);
}

TEST_F(OceanHooksTest, DrawFrameTurnsAppTimeIntoTheSceneAngle)
{
    struct Case {
        RunMode mode;
        DWORD speed;
        float time, angle;
    };
    // Speed 50 passes time through unchanged (10 to 10), and speed 0 halves it (4 to 2). The
    // preview case with 101 stays at angle 0 after 9 seconds.
    for (const Case c : {Case{RunMode::Test, 50, 10.0f, 10.0f}, Case{RunMode::FullScreen, 0, 4.0f, 2.0f},
                         Case{RunMode::Preview, 101, 9.0f, 0.0f}}) {
        app->mode = c.mode;
        app->settings.rows[SaverSettings::Speed].number = c.speed;
        SetUpScene(0);
        app->appTime = c.time;
        EXPECT_EQ(app->DrawFrame(), S_OK);
        // Exact equality holds because the same function is given the same angle, phases and
        // target.
        const D3DXVECTOR3 expected = CCruiseCamera::OrbitEye(c.angle, cameraPhases, app->currentScene->camera.target);
        EXPECT_EQ(app->currentScene->camera.eye, expected) << c.mode;
        app->OnDeviceLost();
    }
}

TEST_F(OceanHooksTest, TwoScreensKeepTheirHalvesAcrossResets)
{
    // With two screens, a nonzero allScreensSame gives the first device the right half and the
    // second the left.
    for (DWORD reverse : {0u, 1u}) {
        COceanSaverApp fresh;
        fresh.activeDevice = &device;
        fresh.backBufferDesc.Width = 640;
        fresh.backBufferDesc.Height = 480;
        fresh.mode = FullScreen;
        fresh.screenDeviceCount = 2;
        fresh.allScreensSame = reverse;
        const ViewSplit first = reverse ? RightHalf : LeftHalf;
        const ViewSplit second = reverse ? LeftHalf : RightHalf;
        for (int round = 0; round < 2; ++round) {
            // Round 1 is a reset of both devices, the second device first.
            for (DWORD index : round == 0 ? std::vector<DWORD>{0, 1} : std::vector<DWORD>{1, 0}) {
                fresh.SelectScreenDevice(index);
                if (round == 1)
                    fresh.OnDeviceLost();
                fresh.OnDeviceReset();
            }
            EXPECT_EQ(fresh.scenes[0].half, first) << reverse << " round " << round;
            EXPECT_EQ(fresh.scenes[1].half, second) << reverse << " round " << round;
            // The half views look at the circling point; their projections differ in x.
            EXPECT_TRUE(fresh.scenes[0].camera.orbitLook);
            EXPECT_EQ(fresh.scenes[0].camera.projection.m[2][0], first == LeftHalf ? -1.0f : 1.0f);
        }
        // OnDeviceDestroyed also acts on the current scene, so each device is selected before its
        // scene is released.
        for (DWORD index : {0u, 1u}) {
            fresh.SelectScreenDevice(index);
            fresh.OnDeviceDestroyed();
        }
        // fresh ends with this pass of the loop, and renderContext would otherwise keep a pointer
        // to a camera inside it.
        renderContext = RenderContext{};
    }
}

TEST_F(OceanHooksTest, LostAndDestroyedDevicesTakeTheSceneWithThem)
{
    SetUpScene(0);
    EXPECT_GT(device.liveResources, 0);
    app->OnDeviceLost();
    EXPECT_EQ(device.liveResources, 0) << "a Reset refuses while default-pool buffers live";
    EXPECT_TRUE(device.liveShaders.empty());
    // Release also clears the pointer and the face count, which later code can test to see that
    // there is nothing to draw.
    EXPECT_EQ(app->currentScene->water, nullptr);
    EXPECT_EQ(app->currentScene->hull.faceCount, 0u);
    SetUpScene(0);
    // Destruction is tried on a built scene with no OnDeviceLost before it, so it must release
    // everything by itself.
    app->OnDeviceDestroyed();
    EXPECT_EQ(device.liveResources, 0);
    // A frame on a released scene draws the clear and nothing else.
    device.draws.clear();
    app->DrawFrame();
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(OceanHooksTest, AcceptDeviceRefusesHardwareProcessingWithoutShaders)
{
    D3DCAPS8 caps{};
    caps.VertexShaderVersion = 0;
    // The caps are the same in the first two calls, so it is the flag 0x40 together with shader
    // version 0 that is refused, not the version alone.
    EXPECT_EQ(app->AcceptDevice(&caps, 0x40, D3DFMT_X8R8G8B8), E_FAIL);
    EXPECT_EQ(app->AcceptDevice(&caps, 0x20, D3DFMT_X8R8G8B8), S_OK);
    caps.VertexShaderVersion = 0xFFFE0100;
    EXPECT_EQ(app->AcceptDevice(&caps, 0x80, D3DFMT_R5G6B5), S_OK);
}

} // namespace
