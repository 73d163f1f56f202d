// The saver's windows per run mode, the window procedure and its message
// handling, and the preview's start-up pause. Input ends only full-screen
// saving; every mode ends when its window goes away. The hosted window is
// disabled: the host owns the input.
#include "media/resource_ids.h"
#include "platform/win32/gdi.h"
#include "platform/win32/messages.h"
#include "platform/win32/module_resources.h"
#include "platform/win32/window.h"
#include "shell/saver_app.h"

namespace {

constexpr char windowClassName[] = "SaverWindowClass";
constexpr UINT_PTR previewTimerId = 1;
constexpr UINT previewPauseMs = 500;
// Used both to compute the test window's frame and to create it; the two must agree or the client
// area changes size.
constexpr DWORD testWindowStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Shared by every saver window, so a move between windows still counts once.
POINT lastMousePosition = {-1, -1};

// Finds the application through a global pointer; while that is null, messages get the default
// handling.
LRESULT SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CSaverApp* app = saverAppForWindowProc;
    if (!app)
        return DefWindowProcA(window, message, wParam, lParam);
    // No exception may pass into the window system's dispatch code. A message whose handler throws
    // is answered with 1 and skips the default handling.
    try {
        return app->HandleMessage(window, message, wParam, lParam);
    } catch (...) {
        return 1;
    }
}

HWND CreateSaverWindow(CSaverApp* app, DWORD exStyle, DWORD style, const RECT& rect, HWND parent)
{
    return CreateWindowExA(exStyle, windowClassName, app->title, style, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, parent, nullptr, app->instance, app);
}

} // namespace

// Registers the class and opens what the mode needs: one window, or one per monitor for
// full-screen saving. The mode, instance, title and the parent window or monitor records must be
// set before. It succeeds only if mainWindow exists at the end.
HRESULT CSaverApp::OpenSaverWindows()
{
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = SaverWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(saverIconId));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = windowClassName;
    // The result is not tested here: without a registered class no window can be created, and the
    // function ends with E_FAIL.
    RegisterClassA(&windowClass);

    switch (mode) {
    case Preview: {
        RECT rect = {};
        GetClientRect(parentWindow, &rect);
        AdjustWindowRect(&rect, WS_CHILD | WS_VISIBLE, FALSE);
        mainWindow = CreateSaverWindow(this, 0, WS_CHILD | WS_VISIBLE, rect, parentWindow);
        break;
    }
    case Hosted: {
        RECT rect = {};
        GetClientRect(parentWindow, &rect);
        mainWindow = CreateSaverWindow(this, 0, WS_CHILD | WS_VISIBLE | WS_DISABLED, rect, parentWindow);
        if (mainWindow)
            win32::PostCloseOnTerminate(mainWindow);
        break;
    }
    case Test: {
        // A client area of 600 by 400. AdjustWindowRect grows the rectangle outwards for caption
        // and border, so the drawing area keeps that size.
        RECT rect = {50, 50, 650, 450};
        AdjustWindowRect(&rect, testWindowStyle, FALSE);
        mainWindow = CreateSaverWindow(this, 0, testWindowStyle, rect, nullptr);
        break;
    }
    case FullScreen:
        mainWindow = nullptr;
        for (DWORD i = 0; i < monitorCount; ++i) {
            MonitorRecord& monitor = monitors[i];
            if (!monitor.monitor)
                continue;
            // mainWindow is still null for the first monitor, so its window has no owner; later
            // windows are owned by that first one.
            const HWND window =
                CreateSaverWindow(this, WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE, monitor.screenRect, mainWindow);
            if (!window)
                return E_FAIL;
            monitor.window = window;
            if (!mainWindow)
                mainWindow = window;
        }
        break;
    default: break;
    }

    // The single-window modes use monitor record 0. The size is read back from the window itself,
    // so it is the real client area and not the requested one.
    if ((mode == Preview || mode == Test || mode == Hosted) && mainWindow) {
        monitors[0].window = mainWindow;
        GetClientRect(mainWindow, &saverRect);
        currentRect = saverRect;
    }
    return mainWindow ? S_OK : E_FAIL;
}

// Runs a message loop until the pause is over. The posted WM_USER makes HandleMessage start the
// 500 ms timer, and its WM_TIMER clears waitingForIdle, so the pause begins only once messages are
// being handled.
void CSaverApp::WaitForPreviewIdle()
{
    // Without a preview window nothing would ever end the pause.
    if (!mainWindow)
        return;
    waitingForIdle = TRUE;
    PostMessageA(mainWindow, WM_USER, 0, 0);
    MSG message;
    while (waitingForIdle) {
        // Zero means WM_QUIT, which this loop has now removed from the queue, and below zero an
        // error. Posting a quit lets the next message loop end too.
        if (GetMessageA(&message, mainWindow, 0, 0) <= 0) {
            PostQuitMessage(0);
            break;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// Cases that break still reach DefWindowProcA at the end; those that return have answered the
// message fully.
LRESULT CSaverApp::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        // The saver never destroys its full-screen windows itself; when another
        // program destroys one, saving would go on where no one sees it.
        if (mode == Preview || mode == Test || mode == FullScreen || mode == Hosted)
            EndSaver();
        break;

    case WM_SIZE:
        // The host resized its window, and ours with it; the loop resets the device.
        if ((mode == Hosted || mode == Preview) && window == mainWindow)
            windowSizeChanged = TRUE;
        break;

    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        // Preview and hosted windows stay black until an error is recorded; after that, and in the
        // other modes, PaintStatus draws the content.
        if (!errorRecorded && (mode == Preview || mode == Hosted)) {
            RECT client;
            GetClientRect(window, &client);
            FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        } else {
            PaintStatus(window, dc);
        }
        EndPaint(window, &paint);
        return 0;
    }

    case WM_ERASEBKGND:
        // Returning 1 tells the system the background is done, so windows used by a screen device
        // are not blacked out between frames. During a password check the normal erase runs.
        if (!checkingPassword) {
            for (DWORD i = 0; i < screenDeviceCount; ++i) {
                const AdapterRecord* adapter = adapters[screenDevices[i].adapterOrdinal];
                if (adapter && adapter->adapterWindow == window)
                    return 1;
            }
        }
        break;

    case WM_SETCURSOR:
        if (mode == FullScreen && !checkingPassword) {
            // A null cursor hides the pointer, and TRUE keeps the default handling from setting
            // the class arrow again.
            SetCursor(nullptr);
            return TRUE;
        }
        break;

    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (mode != Test)
            RequestSaverExit();
        break;

    case WM_SYSCOMMAND:
        // Returning 0 keeps the default handling from switching windows, closing this one or
        // starting a screen saver over it.
        if (mode == FullScreen &&
            (wParam == SC_NEXTWINDOW || wParam == SC_PREVWINDOW || wParam == SC_CLOSE || wParam == SC_SCREENSAVE))
            return 0;
        break;

    case WM_TIMER:
        waitingForIdle = FALSE;
        // A window timer repeats until killed; the pause needs it once.
        KillTimer(window, previewTimerId);
        break;

    case WM_MOUSEMOVE:
        if (mode != Test) {
            const LONG x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
            // WM_MOUSEMOVE can arrive without any movement, so only a changed position counts.
            // Starting from (-1, -1), the first report normally counts as one, and the sixth
            // change asks for the exit.
            if (x != lastMousePosition.x || y != lastMousePosition.y) {
                ++mouseMoveCount;
                lastMousePosition = {x, y};
            }
            if (mouseMoveCount > 5)
                RequestSaverExit();
        }
        break;

    case WM_POWERBROADCAST:
        if (wParam == PBT_APMQUERYSUSPEND && !verifyPassword)
            RequestSaverExit();
        break;

    case WM_USER: SetTimer(window, previewTimerId, previewPauseMs, nullptr); break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
