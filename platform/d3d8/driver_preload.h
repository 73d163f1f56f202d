#pragma once
// Loading the OpenGL driver (libGL, the DRI driver and, for Mesa's software
// rasteriser, LLVM) is the longest step of a saver's start. A DriverPreload
// has a worker thread initialise GLX on a connection of its own to the X
// display, which makes the driver load while the main thread starts video
// and opens its windows, and compile one shader on a context of its own; the
// main thread's GLX work then finds the driver loaded and its compiler built.
// Nothing is preloaded where no X display opens, or where SDL_VIDEODRIVER or
// SDL_OPENGL_LIBRARY asks SDL for another video driver or GL library; the
// saver works the same either way, only later.
namespace d3d8 {

// One at a time in a process.
class DriverPreload {
public:
    // Starts the worker when `start` is true.
    explicit DriverPreload(bool start);
    // Waits for the worker: it must not be inside the driver as the process exits.
    ~DriverPreload();
    DriverPreload(const DriverPreload&) = delete;
    DriverPreload& operator=(const DriverPreload&) = delete;
};

// Lets the worker close its context and display: the device calls it as it
// presents, when start-up is over. Safe to call at any time, also without a
// preload.
void ReleaseDriverPreload();

} // namespace d3d8
