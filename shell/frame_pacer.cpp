// The pace follows the slowest device; a frame starts no sooner than one
// interval after the previous one started, so waits that end early (a
// message arrived) never let two frames into one interval.
#include "shell/frame_pacer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/win32/clock.h"
#include "shell/saver_app.h"

namespace {

constexpr DWORD assumedRefreshRate = 60;

LONGLONG CounterNow(LONGLONG* frequency)
{
    LARGE_INTEGER f, c;
    if (!QueryPerformanceFrequency(&f) || f.QuadPart <= 0 || !QueryPerformanceCounter(&c)) {
        *frequency = 1000;
        return static_cast<LONGLONG>(timeGetTime());
    }
    *frequency = f.QuadPart;
    return c.QuadPart;
}

} // namespace

int64_t FrameIntervalMicroseconds(const PaceFacts& facts)
{
    const DWORD hz = facts.refreshRate ? facts.refreshRate : assumedRefreshRate;
    const int64_t refresh = (1000000 + hz - 1) / hz;
    // Where presentation waits for the vertical blank it sets the pace; half
    // a refresh still bounds a loop whose device is lost and presents nothing.
    const int64_t refreshFloor = facts.swapIntervalPaces ? refresh / 2 : refresh;
    if (facts.requestedMicroseconds >= 0)
        return std::max(facts.requestedMicroseconds, refreshFloor);
    if (facts.softwareRasterizer)
        return std::max(softwareFrameMicroseconds, refreshFloor);
    return refreshFloor;
}

bool IsSoftwareRasterizer(const char* description)
{
    return std::strstr(description, "llvmpipe") || std::strstr(description, "softpipe");
}

int64_t ChooseFrameInterval(const CSaverApp& app)
{
    int64_t interval = 0;
    bool anyDevice = false;
    for (DWORD i = 0; i < app.screenDeviceCount; ++i) {
        const ScreenDevice& screen = app.screenDevices[i];
        if (!screen.device)
            continue;
        anyDevice = true;
        PaceFacts facts = {app.frameDelayMicroseconds, false, false, 0};
        if (const AdapterRecord* adapter = app.adapters[screen.adapterOrdinal])
            facts.softwareRasterizer = IsSoftwareRasterizer(adapter->identifier.Description);
        D3DCAPS8 caps = {};
        const bool syncs =
            SUCCEEDED(screen.device->GetDeviceCaps(&caps)) && (caps.PresentationIntervals & D3DPRESENT_INTERVAL_ONE);
        facts.swapIntervalPaces =
            syncs && !screen.presentParams.Windowed &&
            screen.presentParams.FullScreen_PresentationInterval != static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE);
        D3DDISPLAYMODE mode = {};
        if (app.direct3D && SUCCEEDED(app.direct3D->GetAdapterDisplayMode(screen.adapterOrdinal, &mode)))
            facts.refreshRate = mode.RefreshRate;
        interval = std::max(interval, FrameIntervalMicroseconds(facts));
    }
    // Without a device no presentation paces the loop.
    if (!anyDevice)
        return FrameIntervalMicroseconds(PaceFacts{app.frameDelayMicroseconds, false, false, 0});
    return interval;
}

DWORD FramePacer::MillisecondsUntilDue(int64_t intervalMicroseconds) const
{
    if (!started || intervalMicroseconds <= 0)
        return 0;
    LONGLONG frequency = 0;
    const LONGLONG now = CounterNow(&frequency);
    const double elapsed = static_cast<double>(now - lastStart) * 1e6 / static_cast<double>(frequency);
    const double left = static_cast<double>(intervalMicroseconds) - elapsed;
    if (left <= 0)
        return 0;
    // Rounded up: a wait that ends a little early would only wait again.
    return static_cast<DWORD>(std::min(std::ceil(left / 1000.0), 3600.0 * 1000.0));
}

void FramePacer::FrameStarted()
{
    LONGLONG frequency = 0;
    lastStart = CounterNow(&frequency);
    started = true;
}
