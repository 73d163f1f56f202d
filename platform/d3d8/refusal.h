// A refused call says why, behind the debug switch: `return Refuse("SetLight",
// "index %u of %d", i, kMaxLights);` logs the call and the reason, then
// answers D3DERR_INVALIDCALL as Direct3D does.
#pragma once

#include "platform/d3d8/d3d8types.h"

namespace d3d8 {

HRESULT Refuse(const char* call, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A value a converter does not know, and the default it uses instead.
void LogUnknownValue(const char* what, DWORD value, const char* fallback);

} // namespace d3d8
