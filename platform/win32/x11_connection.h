// Our own X connection, shared by the files that talk Xlib directly: the
// children of foreign windows and the watch over every X window we own.
// Requests on it report their errors to the caller instead of ending the process.
#pragma once

#include <X11/Xlib.h>

#include <functional>

namespace win32::ui {

// Opened on first use, after SDL video, with the process's X error handler.
Display* xDisplay();
// Runs the requests on our connection and waits for the answers; false when one failed.
bool xSucceeds(const std::function<void()>& requests);

// An X window whose errors and destruction we answer for: ours (a child or an
// SDL window) or a foreign parent. Watched before anything can touch it, so that
// an error about it, once it is gone, never reaches Xlib's default handler.
void watchXWindow(unsigned long xid, bool selectDestroy);

} // namespace win32::ui
