// Icon resources: type "ICON" in the module's table, each an icon file
// (ICONDIR, entries, PNG images) decoded into RGBA images of every size it
// holds. Windows and dialogs take their pictures from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win32/types.h"

namespace win32 {

struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba; // straight alpha, four bytes a pixel, top row first
};

// The images of an icon file, smallest first. Entries that are not PNG images,
// or that lie outside the bytes, are left out; bytes that are no icon file give none.
std::vector<IconImage> DecodeIconFile(const BYTE* data, size_t size);

// The decoded images of a loaded icon (LoadIconA), decoded once; empty for a null or unreadable icon.
const std::vector<IconImage>& IconImagesOf(HICON icon);

// The module's icon with the lowest id, the one a desktop shows for the program; null when it has none.
HICON DefaultModuleIcon();

} // namespace win32
