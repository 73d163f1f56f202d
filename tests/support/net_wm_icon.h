// Reads a window's _NET_WM_ICON as a window manager or task bar does: the
// (width, height) of each picture in the property, in the order they stand.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <utility>
#include <vector>

namespace xtest {

inline std::vector<std::pair<long, long>> NetWmIconSizes(Display* display, unsigned long window)
{
    std::vector<std::pair<long, long>> sizes;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 1 << 22, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        // Format 32 arrives as longs: width, height, then width x height pixels, for each picture.
        const long* v = reinterpret_cast<const long*>(data);
        for (unsigned long i = 0; i + 2 <= count;) {
            const long w = v[i], h = v[i + 1];
            sizes.emplace_back(w, h);
            if (w <= 0 || h <= 0)
                break;
            i += 2 + static_cast<unsigned long>(w * h);
        }
    }
    if (data)
        XFree(data);
    return sizes;
}

// The sizes of icon resource 101, smallest first.
inline const std::vector<std::pair<long, long>> kSaverIconSizes = {{16, 16}, {22, 22}, {24, 24},   {32, 32},
                                                                   {48, 48}, {64, 64}, {128, 128}, {256, 256}};

} // namespace xtest
