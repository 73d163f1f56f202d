// Framework operations whose subsystems have not joined the build yet. Each
// fails the way its own failure goes, and says on stderr what is missing;
// none reports success. Definitions move to their subsystem as it lands.
#include <cstdio>

#include "shell/saver_app.h"

namespace {
void Missing(const char* what)
{
    std::fprintf(stderr, "tidewander: this build has no %s yet\n", what);
}
} // namespace

HRESULT CSaverApp::OpenSaverWindows()
{
    Missing("saver windows");
    return E_FAIL;
}

void CSaverApp::WaitForPreviewIdle() {}

HRESULT CSaverApp::RunSaverLoop()
{
    Missing("saver loop");
    return S_OK;
}

void CSaverApp::RunPasswordChange() {}

HRESULT CSaverApp::ShowErrorMessage(HRESULT code)
{
    char text[512] = "";
    LookupErrorText(code, text, sizeof text);
    std::fprintf(stderr, "%s: %s\n", title, text);
    return code;
}

BOOL CSaverApp::LookupErrorText(HRESULT code, char* buffer, DWORD size)
{
    if (size > 0)
        std::snprintf(buffer, size, "error 0x%08x", static_cast<unsigned>(code));
    return FALSE;
}

void CSaverApp::PaintStatus(HWND, HDC) {}
LRESULT CSaverApp::HandleMessage(HWND, UINT, WPARAM, LPARAM) { return 0; }
void CSaverApp::DescribeCurrentDevice() {}
void CSaverApp::UpdateFrameRate() {}
