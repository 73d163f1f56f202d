#include "platform/d3d8/driver_preload.h"

#include <epoxy/gl.h>
#include <epoxy/glx.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace d3d8 {
namespace {

struct Preload {
    std::atomic<Display*> display{nullptr}; // the worker's connection while open
    XErrorHandler previousHandler = nullptr;
    bool handlerInstalled = false;
    std::mutex mutex;
    std::condition_variable changed;
    std::thread worker;
    bool released = false;
    // Every present releases; only the first takes the lock.
    std::atomic<bool> releasedOnce{false};
};

Preload& preload()
{
    static Preload p;
    return p;
}

// SDL starts its X11 driver unless SDL_VIDEODRIVER names another; only that
// one goes through GLX.
bool usesGlx()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return !driver || !*driver || std::strcmp(driver, "x11") == 0;
}

const char kVertexText[] =
    "#version 330 core\n"
    "layout(location = 0) in vec2 position;\n"
    "out vec2 coordinate;\n"
    "void main() { coordinate = position; gl_Position = vec4(position, 0.0, 1.0); }\n";
const char kFragmentText[] =
    "#version 330 core\n"
    "uniform sampler2D image;\n"
    "in vec2 coordinate;\n"
    "out vec4 color;\n"
    "void main() { color = texture(image, coordinate) * 0.5; }\n";

GLuint compile(GLenum stage, const char* text)
{
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

// The driver's first compile and first draw in a process start its compiler
// and code generator; done here, the main thread's first ones are quicker.
void drawOnce()
{
    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexText);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentText);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glUseProgram(program);
    const float corners[] = {-1, -1, 3, -1, -1, 3};
    GLuint array = 0, buffer = 0, texture = 0;
    glGenVertexArrays(1, &array);
    glBindVertexArray(array);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    const unsigned char texel[4] = {255, 255, 255, 255};
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glFinish();
    glDeleteTextures(1, &texture);
    glDeleteBuffers(1, &buffer);
    glDeleteVertexArrays(1, &array);
    glDeleteProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
}

// A context on a 1 x 1 pbuffer, current on this thread; false where the
// display offers none. A legacy context: asking for a version the driver
// lacks would be an X error, not a null context.
bool makeContext(Display* display, GLXContext* context, GLXPbuffer* pbuffer)
{
    const int configAttributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), configAttributes, &count);
    if (!configs)
        return false;
    const GLXFBConfig config = count > 0 ? configs[0] : nullptr;
    XFree(configs);
    if (!config)
        return false;
    *context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
    if (!*context)
        return false;
    const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
    *pbuffer = glXCreatePbuffer(display, config, pbufferAttributes);
    if (*pbuffer && glXMakeContextCurrent(display, *pbuffer, *pbuffer, *context))
        return true;
    if (*pbuffer)
        glXDestroyPbuffer(display, *pbuffer);
    glXDestroyContext(display, *context);
    *context = nullptr;
    *pbuffer = 0;
    return false;
}

// An error on the worker's connection only means no warm-up: it must not
// reach Xlib's default handler, which ends the process. Installed before
// anyone else's, so every later handler passes other errors down to it.
int onXError(Display* display, XErrorEvent* error)
{
    const Preload& p = preload();
    if (display == p.display)
        return 0;
    return p.previousHandler ? p.previousHandler(display, error) : 0;
}

void run()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    preload().display = display;
    // GLX's first request on a display loads the driver for its screen: the
    // very driver the main connection will use.
    GLXContext context = nullptr;
    GLXPbuffer pbuffer = 0;
    if (glXQueryExtension(display, nullptr, nullptr) && epoxy_glx_version(display, DefaultScreen(display)) >= 13 &&
        makeContext(display, &context, &pbuffer)) {
        drawOnce();
    }
    // The driver stays loaded while this connection holds it, until the main
    // connection holds it too.
    Preload& p = preload();
    {
        std::unique_lock<std::mutex> lock(p.mutex);
        p.changed.wait(lock, [&] { return p.released; });
    }
    if (context) {
        glXMakeContextCurrent(display, None, None, nullptr);
        glXDestroyPbuffer(display, pbuffer);
        glXDestroyContext(display, context);
    }
    XCloseDisplay(display);
    preload().display = nullptr;
}

} // namespace

DriverPreload::DriverPreload(bool start)
{
    if (!start || !usesGlx())
        return;
    Preload& p = preload();
    // Once per process: installed again, it would become its own previous handler.
    if (!p.handlerInstalled) {
        p.previousHandler = XSetErrorHandler(onXError);
        p.handlerInstalled = true;
    }
    p.released = false;
    p.releasedOnce = false;
    try {
        p.worker = std::thread(run);
    } catch (const std::system_error&) {
        // Without a thread the driver simply loads when GL first needs it.
    }
}

DriverPreload::~DriverPreload()
{
    ReleaseDriverPreload();
    Preload& p = preload();
    if (p.worker.joinable())
        p.worker.join();
}

void ReleaseDriverPreload()
{
    Preload& p = preload();
    if (p.releasedOnce.exchange(true, std::memory_order_relaxed))
        return;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.released = true;
    }
    p.changed.notify_all();
}

} // namespace d3d8
