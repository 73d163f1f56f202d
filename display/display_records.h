// The fixed-capacity records of the display subsystem: monitors, adapters with
// their device types and full-screen modes, and the devices that draw. Linked
// by indices: -1 is no monitor or adapter, 0xFFFF a device type or mode not yet chosen.
#pragma once

#include "platform/d3d8/d3d8.h"

inline constexpr int maxMonitors = 9;
inline constexpr int maxAdapters = 9;
inline constexpr int maxDeviceTypes = 3;
inline constexpr int maxModesPerDevice = 150;
inline constexpr int maxScreenDevices = 9;
inline constexpr DWORD notChosen = 0xFFFF;

struct MonitorRecord {
    char name[128];
    HMONITOR monitor;
    RECT screenRect;
    int32_t adapterIndex;
    HWND window;
    float errorBox[6]; // x, y, width, height, x velocity, y velocity
};

struct ModeRecord {
    DWORD width;
    DWORD height;
    D3DFORMAT format;
    DWORD behaviour;
    D3DFORMAT depthFormat;
};

struct DeviceRecord {
    D3DDEVTYPE type;
    D3DCAPS8 caps;
    const char* typeName;
    BOOL canRenderWindowed;
    DWORD modeCount;
    ModeRecord modes[maxModesPerDevice];
    DWORD currentMode;
};

struct PreferredMode {
    DWORD width;
    DWORD height;
    DWORD format;
};

struct AdapterRecord {
    int32_t monitorIndex;
    D3DADAPTER_IDENTIFIER8 identifier;
    D3DDISPLAYMODE desktopMode;
    DWORD deviceCount;
    DeviceRecord devices[maxDeviceTypes];
    BOOL hasHardwareDevice;
    BOOL hardwareUsable;
    BOOL hasSoftwareDevice;
    BOOL softwareUsable;
    PreferredMode preferredMode;
    BOOL leaveBlack;
    BOOL disableHardware;
    DWORD currentDevice;
    HWND adapterWindow;
};

struct ScreenDevice {
    DWORD adapterOrdinal;
    DWORD monitorIndex;
    D3DDEVTYPE type;
    DWORD behaviour;
    IDirect3DDevice8* device;
    D3DPRESENT_PARAMETERS presentParams;
    BOOL created;
    BOOL restored;
    char deviceDescription[90];
    char rateText[42];
};

// What ConfirmWindowedFormat is asked about (the back-buffer format) and
// what it answers (the behaviour and depth format that go with it).
struct WindowedFormatRequest {
    D3DFORMAT backBufferFormat;
    DWORD behaviour;
    D3DFORMAT depthFormat;
};

// Moves the device's current mode to the next smaller one; FALSE when there is none.
BOOL StepDownMode(DeviceRecord& device);
