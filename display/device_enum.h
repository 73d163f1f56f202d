// The fixed tables of device enumeration: device types in the order they are
// tried, and the sort order of full-screen modes.
#pragma once

#include "platform/d3d8/d3d8.h"

struct DeviceTypeRow {
    D3DDEVTYPE type;
    const char* name;
};

inline constexpr DeviceTypeRow DeviceTypeTable[] = {
    {D3DDEVTYPE_HAL, "HAL"},
    {D3DDEVTYPE_SW, "SW"},
    {D3DDEVTYPE_REF, "REF"},
};

inline constexpr DWORD maxEnumeratedModes = 100;
inline constexpr DWORD maxEnumeratedFormats = 20;

// Width ascending, height ascending, then the larger format value first.
int ModeOrder(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b);

inline bool Is16BitFormat(D3DFORMAT f)
{
    return f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 || f == D3DFMT_A1R5G5B5 || f == D3DFMT_A4R4G4B4 ||
           f == D3DFMT_X4R4G4B4;
}

inline bool Is32BitFormat(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8; }
