// Context creation with the backend's attributes, and in TW_GL_DEBUG builds
// the debug-output callback that turns a GL error into a failed run, naming
// the GL call (the driver's message) and the code that made it (a stack trace).
#include "platform/d3d8/gl_context.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>

#if defined(TW_GL_DEBUG)
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#else
#include <execinfo.h>
#include <unistd.h>
#endif
#endif

namespace d3d8 {
namespace {

thread_local int t_expectedErrors = 0;

#if defined(TW_GL_DEBUG)
void onGlDebugMessage(GLenum, GLenum type, GLuint id, GLenum, GLsizei, const GLchar* message, const void*)
{
    if (type != GL_DEBUG_TYPE_ERROR || t_expectedErrors > 0)
        return;
    std::fprintf(stderr, "GL error (id %u): %s\n", id, message);
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_print_stack_trace();
#else
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
#endif
    std::fflush(stderr);
    std::abort();
}

// Synchronous, so the callback runs inside the call that failed and the
// stack shows who made it.
void installDebugOutput()
{
    if (epoxy_gl_version() < 43 && !epoxy_has_gl_extension("GL_KHR_debug"))
        return;
    glEnable(GL_DEBUG_OUTPUT);
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_FALSE);
    glDebugMessageControl(GL_DONT_CARE, GL_DEBUG_TYPE_ERROR, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    glDebugMessageCallback(onGlDebugMessage, nullptr);
}
constexpr int kDebugFlag = SDL_GL_CONTEXT_DEBUG_FLAG;
#else
void installDebugOutput() {}
constexpr int kDebugFlag = 0;
#endif

} // namespace

SDL_GLContext CreateDeviceContext(SDL_Window* window)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG | kDebugFlag);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_LOSE_CONTEXT);
    SDL_GLContext c = SDL_GL_CreateContext(window);
    if (!c) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, kDebugFlag);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_NO_NOTIFICATION);
        c = SDL_GL_CreateContext(window);
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, SDL_GL_CONTEXT_RESET_NO_NOTIFICATION);
    if (c)
        installDebugOutput();
    return c;
}

ExpectedGlErrors::ExpectedGlErrors() { ++t_expectedErrors; }

ExpectedGlErrors::~ExpectedGlErrors() { --t_expectedErrors; }

} // namespace d3d8
