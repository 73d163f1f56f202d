// Refused calls and unknown state values explain themselves on the debug log
// when TIDEWANDER_DEBUG is set, and say nothing when it is not.
#include <cstdlib>
#include <string>

#include "tests/platform/d3d8/d3d8_fixture.h"

namespace d3d8test {
namespace {

struct LitVertex {
    float x, y, z, nx, ny, nz;
    D3DCOLOR diffuse;
};

class DebugLog : public DeviceFixture {
protected:
    void TearDown() override
    {
        unsetenv("TIDEWANDER_DEBUG");
        DeviceFixture::TearDown();
    }
    // What `call` writes to stderr with the debug switch set to `value`.
    template <class F> std::string logged(const char* value, F call)
    {
        setenv("TIDEWANDER_DEBUG", value, 1);
        testing::internal::CaptureStderr();
        call();
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(DebugLog, ARefusalNamesTheCallAndTheValue)
{
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    const std::string on = logged("1", [&] { EXPECT_EQ(device->SetLight(99, &light), D3DERR_INVALIDCALL); });
    EXPECT_NE(on.find("SetLight refused: light 99"), std::string::npos) << on;
    const std::string off = logged("0", [&] { EXPECT_EQ(device->SetLight(99, &light), D3DERR_INVALIDCALL); });
    EXPECT_EQ(off, "");
}

// An unknown depth function draws as ALWAYS, as before, and says so once.
TEST_F(DebugLog, AnUnknownStateValueNamesItsDefault)
{
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetRenderState(D3DRS_ZFUNC, 77);
    ASSERT_EQ(device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE), D3D_OK);
    LitVertex q[4] = {{-1, 1, 0.5f, 0, 0, 0, 0xFF00FF00},
                      {1, 1, 0.5f, 0, 0, 0, 0xFF00FF00},
                      {-1, -1, 0.5f, 0, 0, 0, 0xFF00FF00},
                      {1, -1, 0.5f, 0, 0, 0, 0xFF00FF00}};
    const std::string log = logged("1", [&] {
        begin();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof q[0]), D3D_OK);
        end();
    });
    const std::string line = "unknown D3DCMPFUNC 77, using ALWAYS";
    EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line), log.rfind(line)) << "logged once for three draws";
    EXPECT_TRUE(Near(center(), {0, 255, 0}));
}

} // namespace
} // namespace d3d8test
