// GDI on a window's SDL surface with cairo and pango. A device context is a
// cairo context on the surface's pixels clipped to a region; releasing it
// pushes the painted region to the screen. Text is laid out by pango in the
// DC's font: lines broken at words and centred as DrawTextA does.
#include <SDL2/SDL.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/win32/ui_internal.h"
#include "platform/win32/window.h"

namespace win32::ui {
namespace {

// Keeps each window's pending update region and turns it into painting. Invalidation adds to the
// region; BeginPaint takes it over as the clip of a new device context, while GetDC starts from
// the whole client area. Drawing calls look the handle up in one shared table, set the clip afresh
// and draw through cairo. EndPaint or ReleaseDC then writes back a copied surface, updates the
// screen and frees the entry. Brushes are plain numbers that resolve to colours, so only created
// ones need storage.
struct DC {
    HWND window = nullptr;
    // Borrowed from SDL and not freed here. The cairo objects below belong to the DC and are
    // released in closeDc.
    SDL_Surface* surface = nullptr;
    cairo_surface_t* target = nullptr;
    cairo_t* cr = nullptr;
    cairo_region_t* clip = nullptr; // where painting may land
    cairo_region_t* flush = nullptr; // what goes to the screen on release
    bool shadow = false; // target is a copy of a surface cairo cannot address
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
};

// Owns what the handles stand for. Both counters only go up, in steps of 16, so a stale handle
// fails its lookup instead of reaching a newer object.
struct Gdi {
    std::map<uintptr_t, std::unique_ptr<DC>> dcs;
    uintptr_t nextDc = 0x6400;
    std::map<uintptr_t, COLORREF> solidBrushes;
    uintptr_t nextBrush = 0x42000;
};

Gdi& gdi()
{
    static Gdi g;
    return g;
}

// Stock objects live apart from system colour brushes, which are the colour index plus one.
constexpr uintptr_t kStockBase = 0x4100;
// The number ranges must not overlap: stock brushes take 0x4100 to 0x4105, the 25 system colours
// 0x4200 to 0x4218, and created brushes start at 0x42010.
constexpr uintptr_t kSysBrushBase = 0x4200;

// Indexed by COLOR_x, so the order is fixed: entry 5, COLOR_WINDOW, is white and entry 15,
// COLOR_BTNFACE, is light grey.
const COLORREF kSysColors[] = {
    RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
    RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
    RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
};
constexpr int kSysColorCount = (int)(sizeof kSysColors / sizeof kSysColors[0]);

// A COLORREF holds red in its lowest byte, and cairo wants each channel from 0 to 1: 0x0000FF
// becomes 1, 0, 0.
void rgbOf(COLORREF c, double rgb[3])
{
    rgb[0] = GetRValue(c) / 255.0;
    rgb[1] = GetGValue(c) / 255.0;
    rgb[2] = GetBValue(c) / 255.0;
}

DC* findDc(HDC dc)
{
    auto& m = gdi().dcs;
    auto it = m.find((uintptr_t)dc);
    return it == m.end() ? nullptr : it->second.get();
}

// The caller owns the result. A window without an SDL window gives an empty region, so
// invalidating it adds no area.
cairo_region_t* clientRegion(Window* w)
{
    int cw = 0, ch = 0;
    if (w->sdl)
        SDL_GetWindowSize(w->sdl, &cw, &ch);
    cairo_rectangle_int_t r{0, 0, cw, ch};
    return cairo_region_create_rectangle(&r);
}

// Takes over `clip` in every case: it is destroyed here when there is no surface, and otherwise
// lives until closeDc. Callers must not use or free it afterwards.
HDC openDc(Window* w, cairo_region_t* clip)
{
    SDL_Surface* surface = w->sdl ? SDL_GetWindowSurface(w->sdl) : nullptr;
    if (!surface) {
        cairo_region_destroy(clip);
        return nullptr;
    }
    auto dc = std::make_unique<DC>();
    dc->window = w->handle;
    dc->surface = surface;
    Uint32 f = surface->format->format;
    // Both formats have the memory layout of cairo's RGB24, 32 bits a pixel with the top byte
    // ignored, so cairo can draw straight into SDL's pixels. Other formats go through a copy. It
    // starts with the current pixels because closeDc writes the whole surface back, unpainted
    // parts included.
    if (f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_ARGB8888) {
        dc->target = cairo_image_surface_create_for_data((unsigned char*)surface->pixels, CAIRO_FORMAT_RGB24,
                                                         surface->w, surface->h, surface->pitch);
    } else {
        dc->shadow = true;
        dc->target = cairo_image_surface_create(CAIRO_FORMAT_RGB24, surface->w, surface->h);
        // Cairo must be flushed before its pixels are written directly and told afterwards that
        // they changed, or it may work from stale contents.
        cairo_surface_flush(dc->target);
        SDL_ConvertPixels(surface->w, surface->h, f, surface->pixels, surface->pitch, SDL_PIXELFORMAT_RGB888,
                          cairo_image_surface_get_data(dc->target), cairo_image_surface_get_stride(dc->target));
        cairo_surface_mark_dirty(dc->target);
    }
    cairo_rectangle_int_t whole{0, 0, surface->w, surface->h};
    // The region may reach past the surface, for example when it was gathered before the window
    // shrank. The excess is cut here, before the copy for the screen update is made.
    cairo_region_intersect_rectangle(clip, &whole);
    dc->cr = cairo_create(dc->target);
    dc->clip = clip;
    // A separate copy, so that ExcludeClipRect narrows later painting without dropping areas
    // already painted from the screen update.
    dc->flush = cairo_region_copy(clip);
    Gdi& g = gdi();
    g.nextDc += 0x10;
    HDC handle = (HDC)g.nextDc;
    g.dcs[g.nextDc] = std::move(dc);
    return handle;
}

// The order matters: the context goes first, the flush completes pending drawing before the pixels
// are read, and the table entry, which owns `dc`, is erased last. An unknown or already closed
// handle does nothing.
void closeDc(HDC handle)
{
    DC* dc = findDc(handle);
    if (!dc)
        return;
    cairo_destroy(dc->cr);
    cairo_surface_flush(dc->target);
    if (dc->shadow)
        SDL_ConvertPixels(dc->surface->w, dc->surface->h, SDL_PIXELFORMAT_RGB888,
                          cairo_image_surface_get_data(dc->target), cairo_image_surface_get_stride(dc->target),
                          dc->surface->format->format, dc->surface->pixels, dc->surface->pitch);
    cairo_surface_destroy(dc->target);
    // Looked up again by handle rather than kept as a pointer, since the window may be gone by
    // now. The screen update is then skipped, but everything is still freed.
    Window* w = findWindow(dc->window);
    int n = cairo_region_num_rectangles(dc->flush);
    if (w && w->sdl && n > 0) {
        std::vector<SDL_Rect> rects((size_t)n);
        for (int i = 0; i < n; ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(dc->flush, i, &r);
            rects[(size_t)i] = SDL_Rect{r.x, r.y, r.width, r.height};
        }
        SDL_UpdateWindowSurfaceRects(w->sdl, rects.data(), n);
    }
    cairo_region_destroy(dc->clip);
    cairo_region_destroy(dc->flush);
    gdi().dcs.erase((uintptr_t)handle);
}

// Clip to the DC's region and, when given, to one more rectangle.
void applyClip(DC* dc, const RECT* within)
{
    // A cairo clip can only shrink, so the old one is reset first. All rectangles go into one path
    // and are clipped together; an empty region gives an empty path, which blocks all painting.
    cairo_t* cr = dc->cr;
    cairo_reset_clip(cr);
    cairo_new_path(cr);
    int n = cairo_region_num_rectangles(dc->clip);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(dc->clip, i, &r);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    cairo_clip(cr);
    // The second clip intersects with the first, so `within` can narrow the DC's region but not
    // widen it.
    if (within) {
        cairo_rectangle(cr, within->left, within->top, within->right - within->left, within->bottom - within->top);
        cairo_clip(cr);
    }
}

void fill(DC* dc, double x, double y, double w, double h, const double rgb[3])
{
    cairo_set_source_rgb(dc->cr, rgb[0], rgb[1], rgb[2]);
    cairo_rectangle(dc->cr, x, y, w, h);
    cairo_fill(dc->cr);
}

// Takes each byte as the Unicode code point of the same number, so bytes from 0x80 up become two
// UTF-8 bytes: 0xE9 turns into 0xC3 0xA9.
std::string utf8FromAnsi(const char* text, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        unsigned char c = (unsigned char)text[i];
        if (c < 0x80) {
            out += (char)c;
        } else {
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The last text laid out, kept: a status text painted again and again (the
// error box, every step) is shaped once. Every DC draws on an image surface
// with the identity matrix, so a layout made on one fits the others; updating
// it to each new cairo context would shape it anew. A new reference for the caller.
PangoLayout* textLayout(cairo_t* cr, const std::string& text, int wrapWidth, PangoAlignment alignment)
{
    static PangoLayout* kept = nullptr;
    static std::string keptText;
    static int keptWidth = 0;
    static PangoAlignment keptAlignment = PANGO_ALIGN_LEFT;
    // Width and alignment are part of the key because they are set in the layout itself. The
    // caller shares the kept object, so it must not change it, only measure, draw and unref.
    if (kept && keptText == text && keptWidth == wrapWidth && keptAlignment == alignment) {
        return static_cast<PangoLayout*>(g_object_ref(kept));
    }
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans 10");
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.c_str(), (int)text.size());
    // Pango counts in 1024ths of a pixel, so 200 becomes 204800. Without a positive width, lines
    // break only where the text does and the alignment is not applied; DrawTextA then places the
    // block itself.
    if (wrapWidth > 0) {
        pango_layout_set_width(layout, wrapWidth * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
        pango_layout_set_alignment(layout, alignment);
    }
    // The static holds one reference and the caller another, so replacing the kept layout cannot
    // free one that is still in use.
    if (kept)
        g_object_unref(kept);
    kept = static_cast<PangoLayout*>(g_object_ref(layout));
    keptText = text;
    keptWidth = wrapWidth;
    keptAlignment = alignment;
    return layout;
}

} // namespace

// Resolves a brush by the range its number falls in, with created brushes last. COLOR_WINDOW + 1
// is 6 and reads entry 5, the same entry as 0x4205 from GetSysColorBrush(5). Null, NULL_BRUSH and
// deleted brushes give false and leave `rgb` unset, so callers must test the result before using
// it.
bool brushColor(HBRUSH brush, double rgb[3])
{
    uintptr_t v = (uintptr_t)brush;
    if (v >= 1 && v <= (uintptr_t)kSysColorCount) { // COLOR_x + 1, as window classes give it
        rgbOf(kSysColors[v - 1], rgb);
        return true;
    }
    if (v >= kSysBrushBase && v < kSysBrushBase + (uintptr_t)kSysColorCount) {
        rgbOf(kSysColors[v - kSysBrushBase], rgb);
        return true;
    }
    static const COLORREF stock[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                                     RGB(0, 0, 0)};
    if (v >= kStockBase + WHITE_BRUSH && v <= kStockBase + BLACK_BRUSH) {
        rgbOf(stock[v - kStockBase], rgb);
        return true;
    }
    auto& solid = gdi().solidBrushes;
    auto it = solid.find(v);
    if (it == solid.end())
        return false;
    rgbOf(it->second, rgb);
    return true;
}

void invalidateWhole(Window* w, bool erase)
{
    if (!w->update)
        w->update = cairo_region_create();
    cairo_region_t* all = clientRegion(w);
    cairo_region_union(w->update, all);
    cairo_region_destroy(all);
    // Once set, the flag stays until BeginPaint or a full ValidateRect, so a later call without
    // `erase` cannot cancel an earlier request.
    w->eraseNeeded = w->eraseNeeded || erase;
}

void releaseWindowPaintState(Window* w)
{
    if (w->update)
        cairo_region_destroy(w->update);
    w->update = nullptr;
    // closeDc erases the entry the iterator stands on, so the next one is fetched first. Erasing
    // from a map leaves other iterators valid.
    for (auto it = gdi().dcs.begin(); it != gdi().dcs.end();) {
        auto next = std::next(it);
        if (it->second->window == w->handle)
            closeDc((HDC)it->first);
        it = next;
    }
}

} // namespace win32::ui

using namespace win32::ui;

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    if (!window) {
        for (Window* w : allWindows())
            invalidateWhole(w, erase);
        return TRUE;
    }
    Window* w = findWindow(window);
    if (!w)
        return FALSE;
    if (!rect) {
        invalidateWhole(w, erase);
        return TRUE;
    }
    if (!w->update)
        w->update = cairo_region_create();
    // {10, 10, 50, 30} becomes 40 by 20 at (10, 10), cut to the client area. An empty or inverted
    // rectangle adds nothing, though its erase request still counts.
    cairo_rectangle_int_t r{rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
    if (r.width > 0 && r.height > 0) {
        cairo_region_t* client = clientRegion(w);
        cairo_region_intersect_rectangle(client, &r);
        cairo_region_union(w->update, client);
        cairo_region_destroy(client);
    }
    w->eraseNeeded = w->eraseNeeded || erase;
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect)
{
    Window* w = findWindow(window);
    if (!w)
        return FALSE;
    if (!w->update)
        return TRUE;
    if (!rect) {
        cairo_region_destroy(w->update);
        w->update = nullptr;
        w->eraseNeeded = false;
        return TRUE;
    }
    cairo_rectangle_int_t r{rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
    // Partial validation leaves the erase flag alone and may leave an empty region behind, which
    // is why readers test for emptiness as well as for null.
    cairo_region_subtract_rectangle(w->update, &r);
    return TRUE;
}

BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL)
{
    Window* w = findWindow(window);
    if (!w)
        return FALSE;
    // Reports the bounding box, which can cover more than the region itself. With nothing pending
    // the caller gets a zero rectangle and FALSE.
    cairo_rectangle_int_t e{0, 0, 0, 0};
    bool any = w->update && !cairo_region_is_empty(w->update);
    if (any)
        cairo_region_get_extents(w->update, &e);
    if (rect)
        *rect = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
    return any;
}

BOOL UpdateWindow(HWND window)
{
    Window* w = findWindow(window);
    if (!w)
        return FALSE;
    // The region is not cleared here. The paint handler has to do that through BeginPaint or
    // ValidateRect, or the next call sends WM_PAINT again.
    if (w->update && !cairo_region_is_empty(w->update))
        SendMessageA(window, WM_PAINT, 0, 0);
    return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    Window* w = findWindow(window);
    if (!w || !paint)
        return nullptr;
    *paint = PAINTSTRUCT{};
    // The region leaves the window before any message is sent, so an InvalidateRect made while
    // painting starts a fresh region instead of altering the clip in use.
    cairo_region_t* region = w->update ? w->update : cairo_region_create();
    w->update = nullptr;
    bool erase = w->eraseNeeded;
    w->eraseNeeded = false;
    cairo_rectangle_int_t e;
    // Read before openDc, which takes the region over and may destroy it.
    cairo_region_get_extents(region, &e);
    paint->rcPaint = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
    HDC dc = openDc(w, region);
    paint->hdc = dc;
    // fErase tells the caller that the background is still to be erased: a nonzero answer to
    // WM_ERASEBKGND clears it, zero leaves it TRUE. Without a DC no message is sent and the
    // request is passed on as it was.
    if (dc && erase)
        paint->fErase = SendMessageA(window, WM_ERASEBKGND, (WPARAM)dc, 0) ? FALSE : TRUE;
    else
        paint->fErase = erase;
    return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint)
{
    if (paint && paint->hdc)
        closeDc(paint->hdc);
    return TRUE;
}

HDC GetDC(HWND window)
{
    Window* w = findWindow(window);
    return w ? openDc(w, clientRegion(w)) : nullptr;
}

int ReleaseDC(HWND, HDC dc)
{
    if (!findDc(dc))
        return 0;
    closeDc(dc);
    return 1;
}

HGDIOBJ GetStockObject(int object)
{
    return object >= WHITE_BRUSH && object <= NULL_BRUSH ? (HGDIOBJ)(kStockBase + (uintptr_t)object) : nullptr;
}

HBRUSH GetSysColorBrush(int index)
{
    return index >= 0 && index < kSysColorCount ? (HBRUSH)(kSysBrushBase + (uintptr_t)index) : nullptr;
}

DWORD GetSysColor(int index) { return index >= 0 && index < kSysColorCount ? kSysColors[index] : 0; }

HBRUSH CreateSolidBrush(COLORREF color)
{
    Gdi& g = gdi();
    g.nextBrush += 0x10;
    g.solidBrushes[g.nextBrush] = color & 0xFFFFFF;
    return (HBRUSH)g.nextBrush;
}

// Only created brushes have an entry to erase. Stock and system brushes hold no storage, so they
// give FALSE and stay usable.
BOOL DeleteObject(HGDIOBJ object) { return gdi().solidBrushes.erase((uintptr_t)object) ? TRUE : FALSE; }

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    DC* dc = findDc(hdc);
    double rgb[3];
    if (!dc || !rect || !brushColor(brush, rgb))
        return 0;
    applyClip(dc, nullptr);
    fill(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, rgb);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    DC* dc = findDc(hdc);
    double rgb[3];
    if (!dc || !rect || !brushColor(brush, rgb))
        return 0;
    if (rect->right <= rect->left || rect->bottom <= rect->top)
        return 1;
    applyClip(dc, nullptr);
    double x = rect->left, y = rect->top, w = rect->right - rect->left, h = rect->bottom - rect->top;
    // Four bars of one pixel, all inside the rectangle, whose right and bottom edges are
    // exclusive: for {0, 0, 10, 5} the last row is y = 4 and the last column x = 9.
    fill(dc, x, y, w, 1, rgb);
    fill(dc, x, y + h - 1, w, 1, rgb);
    fill(dc, x, y, 1, h, rgb);
    fill(dc, x + w - 1, y, 1, h, rgb);
    return 1;
}

int DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format)
{
    DC* dc = findDc(hdc);
    if (!dc || !text || !rect)
        return 0;
    if (count < 0)
        count = (int)strlen(text);
    std::string s = utf8FromAnsi(text, count);
    if (!(format & DT_NOPREFIX))
        s = textWithoutPrefix(s);
    // On a single line "\r\n" turns into two spaces. Otherwise the '\r' is dropped and the '\n'
    // stays as the line break.
    bool single = (format & DT_SINGLELINE) != 0;
    if (single)
        std::replace_if(
            s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    else
        s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());

    int boxWidth = rect->right - rect->left;
    bool wrap = (format & DT_WORDBREAK) && !single;
    PangoAlignment alignment = (format & DT_CENTER)  ? PANGO_ALIGN_CENTER
                               : (format & DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                                     : PANGO_ALIGN_LEFT;
    // A box of zero or negative width is raised to 1, because textLayout reads such a width as no
    // wrapping at all.
    PangoLayout* layout = textLayout(dc->cr, s, wrap ? std::max(boxWidth, 1) : -1, alignment);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    int textHeight = logical.height;
    int textWidth = logical.width;

    // Measuring ends here, before any clipping or drawing; only right and bottom of `rect` change.
    if (format & DT_CALCRECT) {
        // A wrapped text keeps the given width unless one word is wider.
        if (!wrap || textWidth > boxWidth)
            rect->right = rect->left + textWidth;
        rect->bottom = rect->top + textHeight;
        g_object_unref(layout);
        return textHeight;
    }

    double x = rect->left, y = rect->top;
    // Pango has already aligned wrapped text within the box, so moving it here would shift it
    // twice. Integer halves keep the text on whole pixels: a 61-pixel text in a box of 100 moves
    // by 19.
    if (!wrap) {
        if (format & DT_CENTER)
            x = rect->left + (boxWidth - textWidth) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - textWidth;
    }
    if (single) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - textHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - textHeight;
    }
    // DT_NOCLIP lifts only the limit of `rect`; the DC's own region still applies.
    applyClip(dc, (format & DT_NOCLIP) ? nullptr : rect);
    if (dc->bkMode == OPAQUE) {
        double bk[3];
        rgbOf(dc->bkColor, bk);
        // The background covers each line at its own width, not the whole box, and must be filled
        // before the glyphs are drawn over it. Line extents come in Pango units relative to the
        // layout, hence the conversion and the added x and y.
        PangoLayoutIter* it = pango_layout_get_iter(layout);
        do {
            PangoRectangle line;
            pango_layout_iter_get_line_extents(it, nullptr, &line);
            pango_extents_to_pixels(&line, nullptr);
            fill(dc, x + line.x, y + line.y, line.width, line.height, bk);
        } while (pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
    }
    double fg[3];
    rgbOf(dc->textColor, fg);
    cairo_set_source_rgb(dc->cr, fg[0], fg[1], fg[2]);
    cairo_move_to(dc->cr, x, y);
    pango_cairo_show_layout(dc->cr, layout);
    g_object_unref(layout);
    return textHeight;
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom)
{
    DC* dc = findDc(hdc);
    if (!dc)
        return ERROR;
    if (right > left && bottom > top) {
        cairo_rectangle_int_t r{left, top, right - left, bottom - top};
        // Only the stored region changes; cairo sees it at the next drawing call, when applyClip
        // runs.
        cairo_region_subtract_rectangle(dc->clip, &r);
    }
    int n = cairo_region_num_rectangles(dc->clip);
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// One body serves both colours through a pointer to member. It returns the old value so that the
// caller can restore it.
static COLORREF swapColor(HDC hdc, COLORREF DC::*which, COLORREF color)
{
    DC* dc = findDc(hdc);
    if (!dc)
        return 0xFFFFFFFF; // CLR_INVALID
    COLORREF old = dc->*which;
    dc->*which = color;
    return old;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) { return swapColor(hdc, &DC::textColor, color); }

COLORREF SetBkColor(HDC hdc, COLORREF color) { return swapColor(hdc, &DC::bkColor, color); }

int SetBkMode(HDC hdc, int mode)
{
    DC* dc = findDc(hdc);
    // Valid modes are 1 and 2, so 0 can only mean failure, and a refused mode leaves the current
    // one in place.
    if (!dc || (mode != OPAQUE && mode != TRANSPARENT))
        return 0;
    int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}
