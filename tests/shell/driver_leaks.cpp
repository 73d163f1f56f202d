// The application object now starts real SDL video through Direct3DCreate8.
// CTest's environment does not reach the tests (only its first entry survives
// discovery), so the system leak is named here, and the GL driver stays mapped
// for the run so that what it holds stays reachable and reports name it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace {
class SdlVideoEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Without an X server SDL takes its offscreen driver, whose EGL loads
        // the software rasterizer; kept mapped, what it holds stays reachable.
        for (const char* lib : {"libEGL_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
            dlopen(lib, RTLD_NOW | RTLD_NODELETE);
        if (std::getenv("DISPLAY"))
            SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
};
const auto* const sdlVideo = ::testing::AddGlobalTestEnvironment(new SdlVideoEnvironment);
} // namespace
