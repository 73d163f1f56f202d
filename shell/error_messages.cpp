// Result codes to user-visible texts: one table from code to string id, and
// the message box (stderr in the hosted mode) that shows a text when no scene
// can show it.
#include <cstdio>
#include <cstring>

#include "media/resource_ids.h"
#include "platform/win32/module_resources.h"
#include "platform/win32/window.h"
#include "shell/saver_app.h"

namespace {

struct ErrorTextRow {
    HRESULT code;
    UINT stringId;
};

constexpr ErrorTextRow errorTexts[] = {
    {E_FAIL, errorTextGeneric},
    {ErrNoDirect3D, errorTextNoDirect3D},
    {ErrSaverInit, errorTextSaverInit},
    {ErrCreateDevice, errorTextCreateDevice},
    {ErrNoCompatibleDevice, errorTextNoCompatibleDevice},
    {ErrNoHardwareDevice, errorTextNoHardwareDevice},
    {ErrMissingHardwareFeature, errorTextMissingHardwareFeature},
    {ErrMissingFeatureAtDesktopMode, errorTextMissingFeatureAtDesktopMode},
    {ErrMediaNotFound, errorTextMediaNotFound},
    {ErrResetDevice, errorTextResetDevice},
    {E_OUTOFMEMORY, errorTextOutOfMemory},
    {D3DERR_OUTOFVIDEOMEMORY, errorTextOutOfVideoMemory},
    {ErrNoPreview, errorTextNoPreview},
};

} // namespace

BOOL CSaverApp::LookupErrorText(HRESULT code, char* buffer, DWORD size)
{
    UINT id = errorTextGeneric;
    for (const ErrorTextRow& row : errorTexts)
        if (row.code == code)
            id = row.stringId;
    if (buffer && size > 0)
        LoadStringA(nullptr, id, buffer, static_cast<int>(size));
    return id != errorTextGeneric;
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
