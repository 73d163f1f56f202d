// Result codes to user-visible texts: one table from code to string id, and
// the message box (stderr in the hosted mode) that shows a text when no scene
// can show it.
#include <cstdio>
#include <cstring>

#include "platform/win32/module_resources.h"
#include "platform/win32/window.h"
#include "shell/saver_app.h"

namespace {

struct ErrorTextRow {
    HRESULT code;
    UINT stringId;
};

constexpr UINT genericTextId = 2100;

constexpr ErrorTextRow errorTexts[] = {
    {E_FAIL, 2100},
    {ErrNoDirect3D, 2101},
    {ErrSaverInit, 2102},
    {ErrCreateDevice, 2103},
    {ErrNoCompatibleDevice, 2104},
    {ErrNoHardwareDevice, 2105},
    {ErrMissingHardwareFeature, 2106},
    {ErrMissingFeatureAtDesktopMode, 2107},
    {ErrMediaNotFound, 2108},
    {ErrResetDevice, 2109},
    {E_OUTOFMEMORY, 2110},
    {D3DERR_OUTOFVIDEOMEMORY, 2111},
    {ErrNoPreview, 2112},
};

} // namespace

BOOL CSaverApp::LookupErrorText(HRESULT code, char* buffer, DWORD size)
{
    UINT id = genericTextId;
    for (const ErrorTextRow& row : errorTexts)
        if (row.code == code)
            id = row.stringId;
    if (buffer && size > 0)
        LoadStringA(nullptr, id, buffer, static_cast<int>(size));
    return id != genericTextId;
}

HRESULT CSaverApp::ShowErrorMessage(HRESULT code)
{
    char text[512] = "";
    LookupErrorText(code, text, sizeof text);
    // A hosted saver has no window of its own for a message box.
    if (mode == Hosted)
        std::fprintf(stderr, "tidewander: %s\n", text);
    else
        MessageBoxA(mainWindow, text, title, MB_ICONERROR | MB_OK);
    return code;
}
