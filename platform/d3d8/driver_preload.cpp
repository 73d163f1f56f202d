#include "platform/d3d8/driver_preload.h"

#include <dlfcn.h>
#include <epoxy/gl.h>
#include <epoxy/glx.h>
#include <link.h>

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
// one goes through GLX. Where SDL_OPENGL_LIBRARY names SDL's GL library,
// the system's libGL may not be the one SDL loads.
bool usesSystemGlx()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const char* library = std::getenv("SDL_OPENGL_LIBRARY");
    return (!driver || !*driver || std::strcmp(driver, "x11") == 0) && (!library || !*library);
}

// Keeps Mesa's GLX vendor library and DRI driver mapped for the process:
// closing this connection would otherwise unload them, to be loaded again
// for SDL's, and what they keep in their globals would read as leaked.
int keepDriverMapped(dl_phdr_info* info, size_t, void*)
{
    const char* name = info->dlpi_name;
    if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libGLX_mesa.so")))
        dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

// The driver's first compile in a process builds the compiler's library of
// built-in functions. Done here, the main thread's first compile finds it
// built; it stays while this context lives, which is why the context waits
// for the first present.
void compileOnce()
{
    const char* text =
        "#version 330 core\n"
        "layout(location = 0) in vec4 position;\n"
        "void main() { gl_Position = position; }\n";
    const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    glDeleteShader(shader);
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
        makeContext(display, &context, &pbuffer))
        compileOnce();
    dl_iterate_phdr(keepDriverMapped, nullptr);
    // Until the first present: the driver, and the compiler's built-ins, stay
    // while this connection and context hold them.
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
    if (!start || !usesSystemGlx())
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
