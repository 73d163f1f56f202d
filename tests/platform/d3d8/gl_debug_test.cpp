// The test build's GL error check: an error on a device's context ends the
// program, naming the GL call, unless the code expects it and reads it itself.
#include "platform/d3d8/gl_context.h"
#include "tests/platform/d3d8/d3d8_fixture.h"

namespace d3d8test {
namespace {

#if defined(TW_GL_DEBUG)

using GlErrorDeathTest = DeviceFixture;

TEST_F(GlErrorDeathTest, AnErrorEndsTheRunNamingTheCall)
{
    // Re-run in a fresh process: a fork would share this one's X connection.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(glEnable(0x1234), "GL error.*glEnable");
}

TEST_F(GlErrorDeathTest, AnExpectedErrorIsLeftToTheCaller)
{
    {
        d3d8::ExpectedGlErrors expected;
        glEnable(0x1234);
        EXPECT_EQ(glGetError(), (GLenum)GL_INVALID_ENUM);
    }
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK) << "the device draws on";
}

#endif

} // namespace
} // namespace d3d8test
