// The password check and change of the 9x family, through a test platform
// that reports that family and provides the two system components (neither
// exists on Linux), over the scripted Direct3D object.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/library.h"
#include "platform/win32/process.h"
#include "platform/win32/registry.h"
#include "tests/display/display_fixture.h"
#include "tests/support/temp_config.h"

namespace twtest {
namespace {

// The password component's answer and what the saver looked like when asked.
struct PasswordComponent {
    BOOL answer = FALSE;
    int calls = 0;
    // Sampled inside the call, since RequestSaverExit has put the flag back by the time a test can
    // look at it.
    BOOL checkingDuringCall = FALSE;
    // Counted inside the call for the same reason: a refused password has its devices recreated
    // before RequestSaverExit returns.
    DWORD devicesAliveDuringCall = 0;
    HWND owner = nullptr;
} component;
// The component's function receives just a window handle, so it reaches the application through
// this pointer. SetUp sets it before a test can trigger the call, and TearDown clears it.
CSaverApp* appUnderTest = nullptr;

BOOL VerifyScreenSavePwd(HWND owner)
{
    ++component.calls;
    component.owner = owner;
    component.checkingDuringCall = appUnderTest->checkingPassword;
    component.devicesAliveDuringCall = 0;
    // Each comparison adds 0 or 1, so a slot that is still listed but has released its device adds
    // nothing to the count.
    for (DWORD i = 0; i < appUnderTest->screenDeviceCount; ++i)
        component.devicesAliveDuringCall += appUnderTest->screenDevices[i].device != nullptr;
    return component.answer;
}

// What the change function was handed. The call counter is needed besides the provider, because a
// call with a null provider and no call at all both leave that string empty.
struct ChangeCall {
    std::string provider;
    HWND parent = nullptr;
    int calls = 0;
} change;

DWORD PwdChangePasswordA(LPCSTR provider, HWND parent, DWORD, LPVOID)
{
    // A std::string must not be built from a null pointer, so null is recorded as the empty
    // string.
    change.provider = provider ? provider : "";
    change.parent = parent;
    ++change.calls;
    return 0;
}

// The cast passes through void (*)(), the form that GCC's -Wcast-function-type accepts without a
// warning. Whoever looks the export up has to cast it back to the real signature before calling
// it.
const win32::BuiltinExport passwordExports[] = {
    {"VerifyScreenSavePwd", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&VerifyScreenSavePwd))}};
// The last value is the number of entries in the export array and has to grow with it.
const win32::BuiltinModule passwordModule = {"PASSWORD.CPL", passwordExports, 1};
const win32::BuiltinExport mprExports[] = {
    {"PwdChangePasswordA", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&PwdChangePasswordA))}};
const win32::BuiltinModule mprModule = {"MPR.DLL", mprExports, 1};

// Makes an expected log that EXPECT_EQ can compare directly. The call's parentheses also protect
// the commas of the list, which the macro would otherwise take as separators between its own
// arguments.
std::vector<std::string> Log(std::initializer_list<const char*> entries)
{
    return std::vector<std::string>(entries.begin(), entries.end());
}

class PasswordTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        // The record is a global and outlives a test, so counts and flags left by the previous one
        // are wiped here.
        component = {};
        appUnderTest = &app;
        win32::SetReportedPlatformId(VER_PLATFORM_WIN32_WINDOWS);
        win32::RegisterBuiltinModule(&passwordModule);
        app.mode = FullScreen;
        app.needsDepthBuffer = TRUE;
        AddMonitors(1);
        // One adapter with a single 1024x768 mode at 60 Hz on the one fake monitor, so
        // CreateScreenDevices ends up with exactly one device, as the assertion below demands.
        d3d->adapters = {HardwareAdapter(FakeMonitor(0), {{1024, 768, 60, D3DFMT_X8R8G8B8}}, 1)};
        Enumerate();
        app.CreateScreenDevices();
        ASSERT_EQ(app.screenDeviceCount, 1u);
        // Drops the entries of the first device creation, so that the logs compared in the tests
        // start with the exit request.
        app.log.clear();
    }
    void TearDown() override
    {
        // The module and the platform id are process-wide, so both are put back here or later
        // tests in the same program would still run as the 9x family.
        win32::UnregisterBuiltinModule("PASSWORD.CPL");
        win32::SetReportedPlatformId(VER_PLATFORM_WIN32_NT);
        appUnderTest = nullptr;
        DisplayTest::TearDown();
    }

    // Writes the user's "password protected" choice, 1 for on and 0 for off, as a four-byte
    // REG_DWORD. It has to run before StartSaving, which reads the choice through
    // PreparePasswordCheck.
    void RequirePassword(DWORD value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "ScreenSaveUsePassword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
        RegCloseKey(key);
    }

    // What RunSaverLoop does first on this platform.
    void StartSaving()
    {
        OSVERSIONINFOA version = {};
        // GetVersionExA uses this size to tell which structure it was given, so it has to be
        // filled in before the call.
        version.dwOSVersionInfoSize = sizeof version;
        ASSERT_TRUE(GetVersionExA(&version));
        app.isWindows9x = version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
        ASSERT_TRUE(app.isWindows9x);
        app.PreparePasswordCheck();
    }

    // As a member it is constructed before SetUp runs and destroyed after TearDown, so it spans
    // the whole test.
    TempConfigHome config;
};

TEST_F(PasswordTest, ARefusedPasswordBringsFreshDevicesBackAndForgetsTheMoves)
{
    RequirePassword(1);
    StartSaving();
    ASSERT_NE(app.verifyPassword, nullptr);
    // A count other than zero, so that the zero expected below proves a reset.
    app.mouseMoveCount = 6;
    component.answer = FALSE;
    app.RequestSaverExit();

    EXPECT_EQ(component.calls, 1);
    EXPECT_TRUE(component.checkingDuringCall);
    EXPECT_EQ(component.devicesAliveDuringCall, 0u) << "no device may hold the screen while the dialog is up";
    EXPECT_EQ(component.owner, app.mainWindow);
    EXPECT_FALSE(app.checkingPassword);
    EXPECT_EQ(app.mouseMoveCount, 0u);
    EXPECT_FALSE(app.errorRecorded);
    ASSERT_EQ(app.screenDeviceCount, 1u);
    EXPECT_NE(app.screenDevices[0].device, nullptr);
    EXPECT_TRUE(app.screenDevices[0].created && app.screenDevices[0].restored);
    // The order matters as much as the entries: the old device is lost and destroyed first, and
    // then the new one is created and reset.
    EXPECT_EQ(app.log, Log({"lost 0", "destroyed 0", "created 0", "reset 0"}));
    // Call 0 is the creation in SetUp and call 1 the one after the refusal. The comparisons below
    // check that the second device repeats the first one's settings.
    ASSERT_EQ(d3d->createCalls.size(), 2u);
    EXPECT_EQ(d3d->createCalls[1].behaviour, d3d->createCalls[0].behaviour);
    EXPECT_EQ(d3d->createCalls[1].params.BackBufferWidth, d3d->createCalls[0].params.BackBufferWidth);
    EXPECT_EQ(d3d->createCalls[1].focus, app.mainWindow);
}

TEST_F(PasswordTest, AnAcceptedPasswordEndsWithoutASecondTearDown)
{
    RequirePassword(1);
    StartSaving();
    component.answer = TRUE;
    app.RequestSaverExit();
    EXPECT_EQ(component.calls, 1);
    // The devices were already released for the dialog. A second pair of entries here would mean
    // that the ending tore them down again.
    EXPECT_EQ(app.log, Log({"lost 0", "destroyed 0"}));
    EXPECT_EQ(app.screenDeviceCount, 0u);
    EXPECT_EQ(app.direct3D, nullptr) << "the saver ended";
    EXPECT_EQ(app.passwordLibrary, nullptr) << "the password library is freed at the end";
}

TEST_F(PasswordTest, ADeviceThatCannotComeBackLeavesTheErrorDisplay)
{
    RequirePassword(1);
    StartSaving();
    // Installed after SetUp has made the first device, so what fails is the creation that follows
    // the refused password. The answer is still FALSE from the reset in SetUp.
    d3d->createResult = [](const CreateCall&) { return D3DERR_NOTAVAILABLE; };
    app.RequestSaverExit();
    EXPECT_TRUE(app.errorRecorded);
    EXPECT_EQ(app.errorResult, ErrCreateDevice);
    EXPECT_EQ(app.screenDevices[0].device, nullptr);
}

TEST_F(PasswordTest, NoPasswordSetMeansNoCheck)
{
    RequirePassword(0);
    StartSaving();
    EXPECT_EQ(app.passwordLibrary, nullptr);
    EXPECT_EQ(app.verifyPassword, nullptr);
    app.RequestSaverExit();
    EXPECT_EQ(component.calls, 0);
    EXPECT_EQ(app.screenDeviceCount, 0u) << "input ends the saver directly";
}

TEST_F(PasswordTest, WhileTheDialogIsUpInputStartsNoSecondCheck)
{
    RequirePassword(1);
    StartSaving();
    // Set by hand to imitate a dialog that is still open when more input arrives. The device count
    // of 1 below shows that such input does not end the saver either.
    app.checkingPassword = TRUE;
    app.RequestSaverExit();
    EXPECT_EQ(component.calls, 0);
    EXPECT_EQ(app.screenDeviceCount, 1u);
    app.checkingPassword = FALSE;
}

TEST(PasswordChange, RunsTheSystemDialogOnlyWhereItExists)
{
    CSaverApp app;
    // The handle is just a number here: the fake function records it and the last check compares
    // it.
    app.parentWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(1234));
    change = {};
    app.RunPasswordChange();
    EXPECT_EQ(change.calls, 0) << "without the component nothing is asked";
    win32::RegisterBuiltinModule(&mprModule);
    app.RunPasswordChange();
    // Unregistered right after the call and ahead of the checks, so the module cannot stay behind
    // for another test.
    win32::UnregisterBuiltinModule("MPR.DLL");
    EXPECT_EQ(change.calls, 1);
    EXPECT_EQ(change.provider, "SCRSAVE");
    EXPECT_EQ(change.parent, app.parentWindow);
}

} // namespace
} // namespace twtest
