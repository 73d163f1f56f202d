// The one kind of GL context the backend draws with: 3.3 core, double
// buffered, robust where the driver offers it (a reset then reads as a lost
// device). The Direct3D object's probe makes its context the same way, so
// the first device can adopt it instead of loading a second one. Builds with
// TW_GL_DEBUG (the test build) end the program at the first GL error.
#pragma once

#include <SDL.h>

namespace d3d8 {

// Creates the context on `window` and makes it current; null on failure.
SDL_GLContext CreateDeviceContext(SDL_Window* window);

// While one lives, GL errors on this thread are the caller's to read with
// glGetError (a probe of what the driver supports), not a fault.
class ExpectedGlErrors {
public:
    ExpectedGlErrors();
    ~ExpectedGlErrors();
    ExpectedGlErrors(const ExpectedGlErrors&) = delete;
    ExpectedGlErrors& operator=(const ExpectedGlErrors&) = delete;
};

} // namespace d3d8
