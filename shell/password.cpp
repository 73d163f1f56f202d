// The screen-saver password on systems of the 9x family: the check before
// full-screen saving ends, and the /a password change. Both are done by
// system components loaded at run time; where they are missing, nothing is asked.
#include "platform/win32/library.h"
#include "platform/win32/registry.h"
#include "platform/win32/window.h"
#include "shell/saver_app.h"

namespace {
typedef DWORD (*ChangePasswordProc)(LPCSTR provider, HWND parent, DWORD reserved1, LPVOID reserved2);
}

void CSaverApp::PreparePasswordCheck()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    DWORD usePassword = 0;
    DWORD size = sizeof usePassword;
    if (RegQueryValueExA(key, "ScreenSaveUsePassword", nullptr, nullptr, reinterpret_cast<BYTE*>(&usePassword),
                         &size) == ERROR_SUCCESS &&
        usePassword != 0) {
        passwordLibrary = LoadLibraryA("PASSWORD.CPL");
        if (passwordLibrary)
            verifyPassword = reinterpret_cast<VerifyPasswordProc>(
                reinterpret_cast<void (*)()>(GetProcAddress(passwordLibrary, "VerifyScreenSavePwd")));
    }
    RegCloseKey(key);
}

void CSaverApp::CheckPassword()
{
    // The system's password dialog needs the screens: no device may hold them.
    // The records and the Direct3D object stay, for the devices to come back.
    for (DWORD i = 0; i < screenDeviceCount; ++i)
        TearDownScreenDevice(i);
    for (DWORD i = 0; i < adapterCount; ++i) {
        if (!adapters[i])
            continue;
        ShowWindow(adapters[i]->adapterWindow, SW_RESTORE);
        ShowWindow(adapters[i]->adapterWindow, SW_SHOWMAXIMIZED);
    }

    checkingPassword = TRUE;
    const BOOL accepted = verifyPassword(mainWindow);
    checkingPassword = FALSE;

    if (accepted) {
        screenDeviceCount = 0;
        EndSaver();
        return;
    }

    ShowCursor(FALSE);
    mouseMoveCount = 0;
    for (DWORD i = 0; i < screenDeviceCount; ++i) {
        ScreenDevice& screen = screenDevices[i];
        IDirect3DDevice8* device = nullptr;
        if (FAILED(direct3D->CreateDevice(screen.adapterOrdinal, screen.type, mainWindow, screen.behaviour,
                                          &screen.presentParams, &device))) {
            RecordError(ErrCreateDevice);
            continue;
        }
        screen.device = device;
        SwitchToScreenDevice(i);
        if (FAILED(OnDeviceCreated())) {
            RecordError(ErrDeviceSetup);
            continue;
        }
        screen.created = TRUE;
        if (FAILED(OnDeviceReset())) {
            RecordError(ErrDeviceSetup);
            continue;
        }
        screen.restored = TRUE;
    }
}

void CSaverApp::RunPasswordChange()
{
    HMODULE library = LoadLibraryA("MPR.DLL");
    if (!library)
        return;
    if (auto change = reinterpret_cast<ChangePasswordProc>(
            reinterpret_cast<void (*)()>(GetProcAddress(library, "PwdChangePasswordA"))))
        change("SCRSAVE", parentWindow, 0, nullptr);
    FreeLibrary(library);
}
