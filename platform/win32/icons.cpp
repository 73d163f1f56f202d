// Icon files read with libpng's memory reader, cached per resource, and a
// window's icon set for the window manager: SDL's icon, then on X11 the full
// _NET_WM_ICON list, since SDL passes on only one size.
#include "platform/win32/icons.h"

#include <SDL2/SDL.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/win32/module_resources.h"
#include "platform/win32/ui_internal.h"

// Last: Xlib's macros would break the headers above.
#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace win32 {
namespace {

// Turns icon resources into RGBA images and hands them to a window. applyWindowIcon asks
// IconImagesOf for the images of a handle, which decodes the resource on first use and keeps the
// result. DecodeIconFile walks the file's directory, skips entries it cannot use and sorts the
// rest from small to large, an order applyWindowIcon relies on when it picks one.
constexpr int kMaxIconEdge = 1024;

// Lowest byte first, at most four bytes: 0x2C 0x01 gives 0x012C, or 300.
uint32_t le(const BYTE* p, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

bool decodePng(const BYTE* data, size_t size, IconImage* out)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return false;
    // Checked before the header's size is used for the buffer, which keeps one image within 1024 *
    // 1024 * 4 bytes, or 4 MiB. It also keeps width * height within an int for the sort in
    // DecodeIconFile.
    if (image.width == 0 || image.height == 0 || image.width > kMaxIconEdge || image.height > kMaxIconEdge) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    out->rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    out->width = static_cast<int>(image.width);
    out->height = static_cast<int>(image.height);
    return true;
}

} // namespace

std::vector<IconImage> DecodeIconFile(const BYTE* data, size_t size)
{
    std::vector<IconImage> images;
    if (!data || size < 6 || le(data, 2) != 0 || le(data + 2, 2) != 1)
        return images;
    const size_t count = le(data + 4, 2);
    // Six header bytes and 16 for each entry: three entries need 54 bytes. Checking this once
    // keeps every entry read in the loop inside the data.
    if (count == 0 || 6 + 16 * count > size)
        return images;
    static const BYTE pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (size_t i = 0; i < count; ++i) {
        const BYTE* entry = data + 6 + 16 * i;
        const size_t bytes = le(entry + 8, 4), offset = le(entry + 12, 4);
        // The offset is tested first so that size - offset cannot wrap around. A bad entry is
        // skipped and the others are still used.
        if (offset > size || bytes > size - offset || bytes < sizeof pngSignature)
            continue;
        if (std::memcmp(data + offset, pngSignature, sizeof pngSignature) != 0)
            continue; // a device-independent bitmap: our icons hold PNG images only
        IconImage image;
        if (decodePng(data + offset, bytes, &image))
            images.push_back(std::move(image));
    }
    std::stable_sort(images.begin(), images.end(),
                     [](const IconImage& a, const IconImage& b) { return a.width * a.height < b.width * b.height; });
    return images;
}

const std::vector<IconImage>& IconImagesOf(HICON icon)
{
    static const std::vector<IconImage> none;
    static std::map<HICON, std::vector<IconImage>> decoded;
    if (!icon)
        return none;
    auto found = decoded.find(icon);
    if (found == decoded.end()) {
        // A loaded icon is the resource handle of its table entry.
        HRSRC resource = reinterpret_cast<HRSRC>(icon);
        const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, resource)));
        // An icon without usable images is stored as an empty list, so it is not decoded again.
        // Map elements stay where they are and none is erased, so the returned reference remains
        // valid.
        found = decoded.emplace(icon, DecodeIconFile(data, SizeofResource(nullptr, resource))).first;
    }
    return found->second;
}

HICON DefaultModuleIcon()
{
    const ModuleResources* table = GetModuleResources();
    const ResourceEntry* best = nullptr;
    for (size_t i = 0; table && i < table->resourceCount; ++i) {
        const ResourceEntry& entry = table->resources[i];
        // The lowest id wins, wherever it stands in the table.
        if (std::strcmp(entry.type, "ICON") == 0 && (!best || entry.id < best->id))
            best = &entry;
    }
    return best ? LoadIconA(nullptr, MAKEINTRESOURCEA(best->id)) : nullptr;
}

} // namespace win32

namespace win32::ui {

void applyWindowIcon(SDL_Window* window, HICON icon)
{
    const std::vector<IconImage>& images = IconImagesOf(icon);
    if (!window || images.empty())
        return;
    // SDL takes one picture: the largest up to 64 pixels, what a title bar or task list shows.
    const IconImage* pick = &images.front();
    // The images run from small to large, so the last match is the biggest that fits: of 16, 32,
    // 48 and 256 it is 48. If all are wider than 64, the first and smallest stays picked.
    for (const IconImage& image : images)
        if (image.width <= 64)
            pick = &image;
    // The surface only borrows the pixels of `pick`, so freeing it leaves the cached image intact.
    if (SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(pick->rgba.data()), pick->width, pick->height, 32,
                                               pick->width * 4, SDL_PIXELFORMAT_RGBA32)) {
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }
    SDL_SysWMinfo info;
    // SDL needs the version filled in before the call, to know which layout of the structure the
    // caller has.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    // _NET_WM_ICON: width, height, then ARGB pixels, for each size; format 32 travels as longs.
    std::vector<long> property;
    for (const IconImage& image : images) {
        property.push_back(image.width);
        property.push_back(image.height);
        // Repacks the RGBA bytes into one number: opaque red, 255 0 0 255, becomes 0xFFFF0000. A
        // 16 by 16 image takes 2 + 256 entries.
        for (size_t p = 0; p + 3 < image.rgba.size(); p += 4) {
            const uint8_t* c = &image.rgba[p];
            property.push_back(
                static_cast<long>(static_cast<unsigned long>(c[3]) << 24 | c[0] << 16 | c[1] << 8 | c[2]));
        }
    }
    Display* display = info.info.x11.display;
    const Atom netWmIcon = XInternAtom(display, "_NET_WM_ICON", False);
    XChangeProperty(display, info.info.x11.window, netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(property.data()), static_cast<int>(property.size()));
    // Xlib buffers requests, so without the flush the property could wait until later traffic
    // sends it.
    XFlush(display);
}

} // namespace win32::ui
