// The saver's own result codes: failures of facility 0x200.
#pragma once

#include "platform/win32/hresult.h"

// Defines the failure codes that start-up and device set-up hand to RecordError, among other uses
// of an HRESULT. The top bit is set in each, so FAILED holds for them; the casts are there because
// such values do not fit a signed 32-bit number.
inline constexpr HRESULT ErrNoDirect3D = static_cast<HRESULT>(0x82000001);
inline constexpr HRESULT ErrNoCompatibleDevice = static_cast<HRESULT>(0x82000003);
// The numbering has gaps: 2, 4, 8 and 0xA are not defined here.
inline constexpr HRESULT ErrNoHardwareDevice = static_cast<HRESULT>(0x82000005);
inline constexpr HRESULT ErrMissingHardwareFeature = static_cast<HRESULT>(0x82000006);
inline constexpr HRESULT ErrSaverInit = static_cast<HRESULT>(0x82000007);
inline constexpr HRESULT ErrMissingFeatureAtDesktopMode = static_cast<HRESULT>(0x82000009);
inline constexpr HRESULT ErrMediaNotFound = static_cast<HRESULT>(0x8200000B);
inline constexpr HRESULT ErrResetDevice = static_cast<HRESULT>(0x8200000C);
inline constexpr HRESULT ErrDeviceSetup = static_cast<HRESULT>(0x8200000D);
inline constexpr HRESULT ErrCreateDevice = static_cast<HRESULT>(0x8200000E);
inline constexpr HRESULT ErrNoPreview = static_cast<HRESULT>(0x8200000F);
