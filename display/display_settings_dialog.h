// The display settings dialog: per monitor, the adapter's name and rendering,
// the hardware switch, whether the monitor stays black, the full-screen mode,
// and (several monitors) the reverse-order box. It edits only the records in
// memory and undoes its edits on Cancel; the configuration dialog stores them.
#pragma once

#include "platform/win32/dialog.h"

inline constexpr int monitorTabs = 2000;
inline constexpr int monitorTabPattern = 2001;
inline constexpr int adapterNameText = 2002;
inline constexpr int renderingText = 2003;
inline constexpr int renderingHelpButton = 2004;
inline constexpr int disableHardwareBox = 2005;
inline constexpr int monitorUsageGroup = 2006;
inline constexpr int showSaverRadio = 2007;
inline constexpr int leaveBlackRadio = 2008;
inline constexpr int displayModeGroup = 2009;
inline constexpr int displayModeLabel = 2010;
inline constexpr int displayModeList = 2011;
inline constexpr int automaticModeText = 2012;
inline constexpr int automaticNoteText = 2013;
inline constexpr int reverseOrderBox = 2015;
inline constexpr int modeEntryPattern = 2016;

// Runs the dialog modally, owned by `owner`: template 201 when there is more
// than one adapter and the application does not keep to one screen, else 200.
void OpenDisplaySettingsDialog(HWND owner);
// Fills the controls for the selected monitor.
void ShowMonitorPage(HWND dialog);
INT_PTR DisplaySettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
