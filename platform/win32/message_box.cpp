// MessageBoxA: a box owned by a dialog goes to that dialog's host (a GTK
// message dialog, or the headless host's record); any other box is an SDL
// message box, parented to the owner's SDL window when there is one.
#include <SDL2/SDL.h>

#include "platform/win32/ui_internal.h"
#include "platform/win32/window.h"

using namespace win32::ui;

namespace {

Dialog* owningDialog(HWND owner)
{
    if (Dialog* d = findDialog(owner))
        return d;
    if (Control* c = findControl(owner))
        return c->dialog;
    return nullptr;
}

} // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    if (!text)
        text = "";
    if (!caption)
        caption = "Error";
    if (Dialog* d = owningDialog(owner))
        return d->host->MessageBox(d->handle, text, caption, type);

    if (!SDL_WasInit(SDL_INIT_VIDEO) && !ensureVideo())
        return 0;
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR: flags = SDL_MESSAGEBOX_ERROR; break;
    case MB_ICONWARNING: flags = SDL_MESSAGEBOX_WARNING; break;
    default: break;
    }
    SDL_MessageBoxButtonData buttons[3];
    int n = 0;
    auto add = [&](int id, const char* label, Uint32 f) { buttons[n++] = SDL_MessageBoxButtonData{f, id, label}; };
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        add(IDOK, "OK", SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT);
        add(IDCANCEL, "Cancel", SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT);
        break;
    case MB_YESNO:
        add(IDYES, "Yes", SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT);
        add(IDNO, "No", SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT);
        break;
    case MB_YESNOCANCEL:
        add(IDYES, "Yes", SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT);
        add(IDNO, "No", 0);
        add(IDCANCEL, "Cancel", SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT);
        break;
    default: add(IDOK, "OK", SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT); break;
    }
    Window* w = findWindow(owner);
    SDL_MessageBoxData data{flags, w ? w->sdl : nullptr, caption, text, n, buttons, nullptr};
    int pressed = 0;
    if (SDL_ShowMessageBox(&data, &pressed) != 0)
        return 0;
    if (pressed < 0) // closed without a button: the escape answer
        return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
    return pressed;
}
