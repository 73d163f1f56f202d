// The per-monitor subkey of the saver's key, where each monitor's display
// choices are stored.
#pragma once

#include "platform/win32/types.h"

// The "Screen %d" subkey (monitor index + 1) of the saver's key, opened with
// full access and created when missing; null when that fails, with the
// reason in error when asked.
HKEY OpenScreenKey(HKEY saverKey, DWORD monitorIndex, LONG* error = nullptr);
