// The HMONITOR of SDL video display i, and back: the one convention that the
// Direct3D adapters and the monitor functions share. A handle is never 0 and
// never the single-monitor fallback value 0x12340042.
#pragma once

#include "platform/win32/types.h"

namespace win32 {

inline constexpr uintptr_t kMonitorHandleBase = 0x4D4F0000u;
inline constexpr int kMaxDisplayIndex = 0xFFFF;

inline HMONITOR MonitorFromDisplayIndex(int index)
{
    if (index < 0 || index > kMaxDisplayIndex)
        return nullptr;
    return reinterpret_cast<HMONITOR>(kMonitorHandleBase + 1 + (uintptr_t)index);
}

// -1 for a handle that names no display index.
inline int DisplayIndexFromMonitor(HMONITOR monitor)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(monitor);
    if (v <= kMonitorHandleBase || v > kMonitorHandleBase + 1 + (uintptr_t)kMaxDisplayIndex)
        return -1;
    return (int)(v - kMonitorHandleBase - 1);
}

} // namespace win32
