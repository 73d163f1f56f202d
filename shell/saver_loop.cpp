// The saver's message loop: one frame over every device, or a step of the
// error display while an error is recorded, whenever no message waits and
// the pace allows; in between it waits for messages. And the two ways out,
// RequestSaverExit and EndSaver.
#include <cstdio>

#include "platform/win32/clock.h"
#include "platform/win32/library.h"
#include "platform/win32/messages.h"
#include "platform/win32/process.h"
#include "platform/win32/window.h"
#include "shell/frame_pacer.h"
#include "shell/frame_timer.h"
#include "shell/saver_app.h"
#include "shell/startup_log.h"

namespace {

// With TIDEWANDER_TIMING_LOG set, the saver logs its first presented frame (at
// what monotonic time, for a launcher to compare with its own clock, and how
// long after the exec by the kernel's coarser count) and, as it ends, the
// frames it presented since and their rate.
struct TimingLog {
    bool checked = false;
    bool enabled = false;
    DWORD frames = 0;
    double firstSeconds = 0;
};
TimingLog timingLog;

double MonotonicSeconds()
{
    LARGE_INTEGER frequency, counter;
    if (!QueryPerformanceFrequency(&frequency) || !QueryPerformanceCounter(&counter))
        return 0;
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void LogPresent()
{
    TimingLog& log = timingLog;
    if (!log.checked) {
        log.checked = true;
        log.enabled = StartupLogEnabled();
        if (log.enabled) {
            LogStartupStep("first frame presented");
            log.firstSeconds = MonotonicSeconds();
            std::fprintf(stderr, "tidewander: first frame presented at monotonic %.6f s, %.0f ms after exec\n",
                         log.firstSeconds, win32::SecondsSinceProcessStart() * 1e3);
        }
    }
    ++log.frames;
}

void LogEnd()
{
    const TimingLog& log = timingLog;
    if (!log.enabled || log.frames < 2)
        return;
    const double seconds = MonotonicSeconds() - log.firstSeconds;
    std::fprintf(stderr, "tidewander: %lu frames presented in %.3f s after the first, %.2f frames/s\n",
                 static_cast<unsigned long>(log.frames - 1), seconds,
                 seconds > 0 ? static_cast<double>(log.frames - 1) / seconds : 0.0);
}

} // namespace

HRESULT CSaverApp::RunSaverLoop()
{
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    isWindows9x = GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;

    if (mode == FullScreen && isWindows9x)
        PreparePasswordCheck();

    FrameTimer(Start);

    if (!errorRecorded) {
        const HRESULT prepared = PrepareScene();
        if (FAILED(prepared))
            return prepared;
        CreateScreenDevices();
        LogStartupStep("devices and scenes made");
    }

    // With no window at all nothing could show the error or end the loop.
    if (!mainWindow)
        return mode == Preview || mode == Hosted ? S_OK : (errorRecorded ? errorResult : E_FAIL);

    if (mode == FullScreen)
        SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, TRUE, nullptr, 0);
    if (mode == Hosted)
        PrepareHostedLoop();

    const int64_t frameInterval = ChooseFrameInterval(*this);
    FramePacer pacer;
    MSG message = {};
    while (message.message != WM_QUIT) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
            continue;
        }
        // A message that arrives during the wait ends it, so input is handled at once.
        const DWORD wait = pacer.MillisecondsUntilDue(errorRecorded ? errorStepMicroseconds : frameInterval);
        if (wait > 0) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
            continue;
        }
        pacer.FrameStarted();
        if (windowSizeChanged)
            FollowWindowSize();
        if (errorRecorded)
            AnimateErrorBox();
        else
            RenderAllDevices();
    }
    return S_OK;
}

void CSaverApp::RenderAllDevices()
{
    appTime = FrameTimer(SinceStart);
    elapsedTime = FrameTimer(SinceLastCall);

    AdvanceFrame();
    UpdateFrameRate();

    for (DWORD i = 0; i < screenDeviceCount; ++i) {
        SwitchToScreenDevice(i);
        if (screenDevices[i].device && !RecoverScreenDevice(i))
            return; // a lost device: nothing is drawn or presented this frame
        DrawFrame();
    }
    for (DWORD i = 0; i < screenDeviceCount; ++i) {
        if (!screenDevices[i].device)
            continue;
        SwitchToScreenDevice(i);
        screenDevices[i].device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    LogPresent();
}

void CSaverApp::RequestSaverExit()
{
    if (!(mode == Test || (mode == FullScreen && !checkingPassword)))
        return;
    if (mode == FullScreen && isWindows9x && verifyPassword) {
        CheckPassword();
        return;
    }
    EndSaver();
}

void CSaverApp::EndSaver()
{
    LogEnd();
    if (mode == FullScreen)
        SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);
    ReleaseScreenDevices();
    ReleaseScene();
    if (passwordLibrary) {
        FreeLibrary(passwordLibrary);
        passwordLibrary = nullptr;
        verifyPassword = nullptr;
    }
    PostQuitMessage(0);
}
