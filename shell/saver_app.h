// The screen-saver framework object: one per process, holding the run mode,
// windows, monitor/adapter/device tables, timing and the recorded error, with
// the virtual hooks an application overrides (in their fixed order). Its
// non-virtual operations are defined by the files of the subsystem they belong to:
// windows and loop (shell/), monitors, devices and painting (display/).
#pragma once

#include "display/display_records.h"
#include "platform/d3d8/d3d8.h"
#include "platform/win32/types.h"
#include "shell/command_line.h"
#include "shell/saver_errors.h"
#include "shell/saver_options.h"
#include "sound/ambient_sound.h"

typedef BOOL (*VerifyPasswordProc)(HWND);

class CSaverApp {
public:
    CSaverApp();
    virtual ~CSaverApp();
    CSaverApp(const CSaverApp&) = delete;
    CSaverApp& operator=(const CSaverApp&) = delete;

    // Hooks, in virtual-table order.
    virtual HRESULT Initialize(HINSTANCE instance);
    virtual int Execute();
    virtual void ShowConfigDialog();
    virtual void LoadSettings();
    virtual void PaintStatus(HWND window, HDC dc);
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    virtual void DescribeCurrentDevice();
    virtual void UpdateFrameRate();
    virtual BOOL LookupErrorText(HRESULT code, char* buffer, DWORD size);
    virtual void SelectScreenDevice(DWORD index);
    virtual HRESULT PrepareDirect3D();
    virtual HRESULT AcceptDevice(const D3DCAPS8* caps, DWORD behaviour, D3DFORMAT format);
    virtual HRESULT ApproveFullscreenDevice(IDirect3DDevice8* device);
    virtual HRESULT PrepareScene();
    virtual HRESULT OnDeviceCreated();
    virtual HRESULT OnDeviceReset();
    virtual HRESULT AdvanceFrame();
    virtual HRESULT DrawFrame();
    virtual HRESULT OnDeviceLost();
    virtual HRESULT OnDeviceDestroyed();
    virtual HRESULT ReleaseScene();

    // Start-up and dispatch.
    RunMode ModeFromCommandLine(const char* commandLine);
    void RecordError(HRESULT result);
    void WaitForPreviewIdle();
    void StartAmbientSound();

    // Windows, loop and exits.
    HRESULT OpenSaverWindows();
    HRESULT RunSaverLoop();
    // The hosted mode's own loop, one frame per --delay; and the device's
    // Reset to a window whose size the host changed (hosted mode, preview).
    // The hosts' pace unless --delay gave one, and clocks that skip a SIGSTOP.
    void PrepareHostedLoop();
    void FollowWindowSize();
    void RenderAllDevices();
    void RequestSaverExit();
    void EndSaver();

    // Password handling.
    void PreparePasswordCheck();
    void CheckPassword();
    void RunPasswordChange();

    // Error texts.
    HRESULT ShowErrorMessage(HRESULT code);

    // Monitors.
    void EnumerateMonitors();

    // Adapters, device types and modes.
    HRESULT EnumerateDevices();
    BOOL HasUsableAdapter() const;
    void FreeAdapterRecords();
    BOOL PickDepthFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, D3DFORMAT* depthFormat);
    BOOL ChooseBehaviour(const D3DCAPS8& caps, D3DFORMAT format, DWORD* behaviour);
    BOOL FindBestAdapter(int32_t* adapterIndex);

    // Devices.
    HRESULT CreateScreenDevices();
    HRESULT CreateFullscreenDevice(ScreenDevice& screen);
    HRESULT CreateWindowedDevice(ScreenDevice& screen);
    HRESULT ConfirmWindowedFormat(UINT adapter, WindowedFormatRequest* request);
    void StoreFallbackMode(AdapterRecord& adapter, const ScreenDevice& screen);
    void SwitchToScreenDevice(DWORD index);
    BOOL RecoverScreenDevice(DWORD index);
    void ReleaseScreenDevices();
    // The hooks that are due (lost, then destroyed) and the device's release;
    // the record itself stays, with what re-creation needs.
    void TearDownScreenDevice(DWORD index);

    // Display settings.
    void ReadDisplaySettings(HKEY key);
    LONG WriteDisplaySettings(HKEY key); // the first write that failed, or ERROR_SUCCESS

    // Status painting.
    void AnimateErrorBox();

    RunMode mode = Configure;
    HWND parentWindow = nullptr;
    HWND mainWindow = nullptr;
    HINSTANCE instance = nullptr;
    BOOL waitingForIdle = FALSE;
    DWORD mouseMoveCount = 0;
    BOOL isWindows9x = FALSE;
    HMODULE passwordLibrary = nullptr;
    VerifyPasswordProc verifyPassword = nullptr;
    BOOL checkingPassword = FALSE;
    BOOL windowed = FALSE;
    BOOL errorRecorded = FALSE;
    HRESULT errorResult = 0;

    DWORD monitorCount = 0;
    MonitorRecord monitors[maxMonitors] = {};
    DWORD screenDeviceCount = 0;
    ScreenDevice screenDevices[maxScreenDevices] = {};
    DWORD adapterCount = 0;
    AdapterRecord* adapters[maxAdapters] = {};

    IDirect3D8* direct3D = nullptr;
    IDirect3DDevice8* activeDevice = nullptr;
    RECT saverRect = {};
    RECT currentRect = {};
    D3DSURFACE_DESC backBufferDesc = {};
    char title[200] = "Screen Saver";
    BOOL allowReferenceDevice = FALSE;
    BOOL needsDepthBuffer = FALSE;
    BOOL multithreadedDevices = FALSE;
    BOOL singleScreenOnly = FALSE;
    char registryPath[200] = "";
    DWORD leastDepthBits = 16;
    DWORD leastStencilBits = 0;
    float appTime = 0;
    float elapsedTime = 0;
    float framesPerSecond = 0;
    char deviceDescription[90] = "";
    char rateText[42] = "";
    char errorText[400] = "";

    DWORD allScreensSame = 0;

    // The pace asked for on the command line (--delay, in microseconds
    // between frames); below zero: the default pace for the device.
    int64_t frameDelayMicroseconds = -1;
    // Every switch of the command line beside the Windows ones.
    SaverOptions options;
    BOOL windowSizeChanged = FALSE;

    CAmbientSound ambientSound;
    DWORD soundVolume = 0;
    DWORD soundBalance = 50;
    DWORD soundMute = 0;
};

// The one application object, for the window procedure.
extern CSaverApp* saverAppForWindowProc;
