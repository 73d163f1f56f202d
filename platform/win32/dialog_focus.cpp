// The keyboard focus in dialogs: GetFocus, the tab order and the groups that
// GetNextDlgTabItem and GetNextDlgGroupItem walk, and the Tab and arrow keys
// as the dialog manager handles them. The hosts only report keys and clicks.
#include <SDL2/SDL.h>

#include <algorithm>

#include "platform/win32/ui_internal.h"

namespace win32::ui {
namespace {

// Dialogs being run, the innermost last.
std::vector<Dialog*> openDialogs;

size_t indexOf(const Dialog* d, const Control* c)
{
    size_t i = 0;
    while (i < d->controls.size() && d->controls[i].get() != c)
        ++i;
    return i;
}

bool live(const Control* c) { return c->visible && c->enabled; }

// Statics and group boxes never hold the focus; other kinds have no view.
bool focusable(const Control* c)
{
    return live(c) && c->kind != ControlKind::Static && c->kind != ControlKind::GroupBox &&
           c->kind != ControlKind::Other;
}

// These controls use the arrow keys themselves.
bool wantsArrows(const Control* c)
{
    return c->kind == ControlKind::Trackbar || c->kind == ControlKind::ComboBox || c->kind == ControlKind::TabControl;
}

// The trackbar's keys, as its scroll codes; up and left go towards the minimum.
UINT trackbarCode(UINT virtualKey)
{
    switch (virtualKey) {
    case VK_LEFT:
    case VK_UP: return TB_LINEUP;
    case VK_RIGHT:
    case VK_DOWN: return TB_LINEDOWN;
    case VK_PRIOR: return TB_PAGEUP;
    case VK_NEXT: return TB_PAGEDOWN;
    case VK_HOME: return TB_TOP;
    case VK_END: return TB_BOTTOM;
    default: return TB_ENDTRACK;
    }
}

// Without a starting control the search starts from the last control going
// forwards and from the first going backwards, so it finds the first or last.
Control* nextTabItem(const Dialog* d, const Control* from, bool previous)
{
    const size_t n = d->controls.size();
    if (n == 0)
        return nullptr;
    size_t start = from ? indexOf(d, from) : (previous ? 0 : n - 1);
    if (start == n)
        return nullptr;
    for (size_t k = 1; k <= n; ++k) {
        Control* c = d->controls[previous ? (start + n - k) % n : (start + k) % n].get();
        if ((c->style & WS_TABSTOP) && live(c))
            return c;
    }
    return nullptr;
}

// The next live control of from's group, wrapping round inside it; from
// itself when there is none.
Control* nextGroupItem(const Dialog* d, const Control* from, bool previous)
{
    const size_t n = d->controls.size();
    if (n == 0)
        return nullptr;
    if (!from)
        from = previous ? d->controls.front().get() : d->controls.back().get();
    size_t at = indexOf(d, from);
    if (at == n)
        return nullptr;
    size_t first = 0, end = 0;
    groupBounds(d, at, &first, &end);
    const size_t m = end - first, offset = at - first;
    for (size_t k = 1; k < m; ++k) {
        Control* c = d->controls[first + (previous ? (offset + m - k) % m : (offset + k) % m)].get();
        if (live(c))
            return c;
    }
    return const_cast<Control*>(from);
}

} // namespace

void groupBounds(const Dialog* d, size_t index, size_t* first, size_t* end)
{
    const auto& all = d->controls;
    size_t f = index;
    while (f > 0 && !(all[f]->style & WS_GROUP))
        --f;
    size_t e = f + 1;
    while (e < all.size() && !(all[e]->style & WS_GROUP))
        ++e;
    *first = f;
    *end = e;
}

void pushOpenDialog(Dialog* d) { openDialogs.push_back(d); }

void popOpenDialog(Dialog* d)
{
    openDialogs.erase(std::remove(openDialogs.begin(), openDialogs.end(), d), openDialogs.end());
}

Control* userTab(Dialog* d, bool backwards)
{
    if (d->ended)
        return nullptr;
    Control* to = nextTabItem(d, d->focus, backwards);
    if (to)
        d->focus = to;
    return to;
}

Control* userArrow(Dialog* d, bool previous)
{
    Control* from = d->focus;
    if (d->ended || !from || wantsArrows(from))
        return nullptr;
    Control* to = from;
    for (size_t k = 0; k < d->controls.size(); ++k) {
        to = nextGroupItem(d, to, previous);
        if (!to || to == from)
            return nullptr;
        if (focusable(to))
            break;
    }
    if (!to || !focusable(to))
        return nullptr;
    d->focus = to;
    // An auto radio button that the arrows reach is ticked, as a click would.
    if (to->kind == ControlKind::RadioButton && to->autoCheck && to->check != BST_CHECKED)
        userClick(to);
    return to;
}

bool userKey(Dialog* d, UINT virtualKey)
{
    Control* f = d->focus;
    if (d->ended || !f)
        return false;
    if (f->kind == ControlKind::Trackbar) {
        UINT code = trackbarCode(virtualKey);
        return code != TB_ENDTRACK && userTrackbarKey(f, code);
    }
    if (virtualKey < VK_LEFT || virtualKey > VK_DOWN || wantsArrows(f))
        return false;
    userArrow(d, virtualKey == VK_LEFT || virtualKey == VK_UP);
    return true; // alone in its group, the focus stays and the key is spent
}

void userFocus(Control* c)
{
    if (c && c->dialog)
        c->dialog->focus = c;
}

} // namespace win32::ui

using namespace win32::ui;

HWND GetFocus()
{
    for (auto d = openDialogs.rbegin(); d != openDialogs.rend(); ++d)
        if (!(*d)->ended)
            return (*d)->focus ? (*d)->focus->handle : nullptr;
    SDL_Window* sdl = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetKeyboardFocus() : nullptr;
    Window* w = sdl ? windowFromSdl(sdl) : nullptr;
    return w ? w->handle : nullptr;
}

namespace {

// The control a walk from `control` (none: from an end) reaches in `dialog`.
HWND walk(HWND dialog, HWND control, BOOL previous, Control* (*next)(const Dialog*, const Control*, bool))
{
    Dialog* d = findDialog(dialog);
    Control* from = findControl(control);
    if (!d || (control && (!from || from->dialog != d)))
        return nullptr;
    Control* c = next(d, from, previous != FALSE);
    return c ? c->handle : nullptr;
}

} // namespace

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    return walk(dialog, control, previous, nextTabItem);
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    return walk(dialog, control, previous, nextGroupItem);
}
