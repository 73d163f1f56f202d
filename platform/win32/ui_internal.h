// Implementation structs of the user-interface layer, shared by its files:
// the handle table, windows, dialogs and controls, and the calls between the
// queue, the windows, the X11 children, painting and the dialog model.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/dialog_host.h"
#include "platform/win32/gdi.h"

struct SDL_Window;
union SDL_Event;

namespace win32::ui {

enum class Kind { Window, Dialog, Control };

struct Window {
    HWND handle = nullptr;
    std::string className;
    WNDPROC proc = nullptr;
    UINT classStyle = 0;
    HBRUSH background = nullptr;
    HCURSOR cursor = nullptr;
    HINSTANCE instance = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string text;
    HWND parent = nullptr; // ours or a foreign X window id
    HWND owner = nullptr;
    LONG_PTR userData = 0;
    SDL_Window* sdl = nullptr;
    unsigned long xChild = 0; // our Xlib child window, 0 for SDL's own windows
    bool xGone = false; // the X window was destroyed by another client (or with its parent)
    bool followsParent = false; // a child covering a foreign parent keeps its size
    bool destroying = false;
    cairo_region_t* update = nullptr; // client coordinates
    bool eraseNeeded = false;

    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    // The saver never destroys its windows; the table frees them at exit.
    ~Window()
    {
        if (update)
            cairo_region_destroy(update);
    }
};

enum class ControlKind { PushButton, CheckBox, RadioButton, GroupBox, Static, Trackbar, ComboBox, TabControl, Other };

struct ComboItem {
    std::string text;
    LPARAM data = 0;
};

struct Dialog;

struct Control {
    HWND handle = nullptr;
    Dialog* dialog = nullptr;
    int id = IDC_STATIC;
    ControlKind kind = ControlKind::Other;
    std::string className;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    bool enabled = true;
    bool visible = true;
    bool autoCheck = false;
    bool isDefault = false;
    UINT check = BST_UNCHECKED;
    int rangeMin = 0, rangeMax = 100, pos = 0, ticFreq = 1, lineSize = 1, pageSize = 20;
    bool pageSizeSet = false; // by TBM_SETPAGESIZE; until then the range sets it
    std::vector<ComboItem> items; // combo entries or tab labels
    int curSel = -1;
    void* view = nullptr; // the host's widget
};

struct Dialog {
    HWND handle = nullptr;
    WORD templateId = 0;
    const DialogTemplate* tmpl = nullptr;
    DLGPROC proc = nullptr;
    HWND owner = nullptr;
    std::string caption;
    std::vector<std::unique_ptr<Control>> controls;
    DialogHost* host = nullptr;
    bool ended = false;
    INT_PTR result = 0;
    void* view = nullptr;
    Control* focus = nullptr;
};

// Handle table: every window, dialog and control that a HWND names.
void insertHandle(HWND handle, Kind kind, void* object);
void eraseHandle(HWND handle);
HWND newObjectHandle(); // for dialogs and controls
Window* findWindow(HWND handle);
Dialog* findDialog(HWND handle);
Control* findControl(HWND handle);
std::vector<Window*> allWindows(); // in handle order
std::vector<HWND> windowHandles(); // for loops that may destroy windows

// windows.cpp
bool ensureVideo();
Window* windowFromSdl(SDL_Window* sdl);
void destroyWindowTree(Window* window);
// Handle of an SDL window, so that the Direct3D layer finds it.
HWND publishSdlWindow(SDL_Window* sdl);
void withdrawSdlWindow(HWND handle);

// x11_child.cpp: children of a foreign or our own X window.
unsigned long xWindowOf(HWND handle); // ours: its X id; otherwise the value itself
bool foreignWindowRect(unsigned long xid, RECT* clientRect, POINT* screenOrigin);
SDL_Window* createXChild(Window* window, unsigned long parentXid, int x, int y, int width, int height);

// Gives a top-level window the icon's pictures (icons.cpp); nothing for a null or unreadable icon.
void applyWindowIcon(SDL_Window* window, HICON icon);
void destroyXChild(Window* window);
void moveXChild(Window* window, int x, int y, int width, int height);
bool xChildScreenOrigin(Window* window, POINT* origin);

// x11_watch.cpp: windows that another client destroys end with WM_DESTROY.
void watchSdlWindow(SDL_Window* sdl); // a top-level window SDL created
void releaseGoneSdlWindow(SDL_Window* sdl); // before SDL_DestroyWindow of one gone
void pollX(); // notices destroyed windows (and destroys ours) and resized foreign parents
unsigned long desktopXid(); // the virtual root where a desktop has one, else the root
// x11_child.cpp: the children that cover this foreign parent take its new size.
void followForeignParent(unsigned long parentXid, int width, int height);

// messages.cpp
void postToQueue(const MSG& msg);
void dropMessagesFor(HWND handle);
DWORD messageTime();

// timers.cpp
void timerEvent(const SDL_Event& event);
bool takeTimerMessage(HWND filter, UINT filterMin, UINT filterMax, bool remove, MSG* out);
void killTimersOf(HWND handle);
UINT timerEventType();

// events.cpp
void pumpEvents();
void waitForEvents(int timeoutMs);

// gdi.cpp
void invalidateWhole(Window* window, bool erase);
void releaseWindowPaintState(Window* window);
bool brushColor(HBRUSH brush, double rgb[3]);

// dialog_model.cpp: what users do, shared by both hosts; each delivers the
// notifications that the real control sends. False when the control ignores it.
bool userClick(Control* control);
bool userSetTrackbarPos(Control* control, int pos, bool dragging);
bool userTrackbarKey(Control* control, UINT code); // TB_LINEUP to TB_BOTTOM, as the keys give them
bool userChooseComboItem(Control* control, int index);
bool userSelectTab(Control* control, int index);
void userCancel(Dialog* dialog);
void userEnter(Dialog* dialog);
// dialog_focus.cpp: the keyboard focus, moved as the dialog manager moves
// it. Each returns the control that now has the focus, or nullptr when the
// key does not move it (the focused control uses arrows itself).
Control* userTab(Dialog* dialog, bool backwards);
Control* userArrow(Dialog* dialog, bool previous);
// An arrow, VK_PRIOR, VK_NEXT, VK_HOME or VK_END on the focus: a focused
// trackbar moves; otherwise the arrows move the focus in its group. False
// when the key is left to the focused control (a combo box, the tab control).
bool userKey(Dialog* dialog, UINT virtualKey);
void userFocus(Control* control); // the host moved the focus (a click)
// The group of the control at `index`: from the control that starts it with
// WS_GROUP up to the next one that does, as [first, end).
void groupBounds(const Dialog* dialog, size_t index, size_t* first, size_t* end);
void pushOpenDialog(Dialog* dialog);
void popOpenDialog(Dialog* dialog);
LRESULT controlMessage(Control* control, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT dialogMessage(Dialog* dialog, UINT message, WPARAM wParam, LPARAM lParam);
void notifyView(Control* control);
void setCheck(Control* control, UINT check); // BST_*, and the view follows
std::string textWithoutPrefix(const std::string& text); // "&Help" -> "Help"
// WM_GETTEXT's answer: at most size - 1 characters and a terminator.
LRESULT copyWindowText(const std::string& text, WPARAM size, LPARAM buffer);

} // namespace win32::ui
