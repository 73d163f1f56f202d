// Every id of the module's resources, named once: the icon and media files
// (type "DDS"), the dialog templates, their controls, and the string table.
// The resource table, the templates, the dialog procedures, the scene and the
// error texts all use these names; the numbers are the module's contract.
#pragma once

#include "platform/win32/types.h"

// The icon and the media files; the numbers are also the files' names in media/.
inline constexpr WORD saverIconId = 101;
enum : WORD {
    kSkyFirstFace = 107, // +0..+5: faces +x, -x, +y, -y, +z, -z
    kSailMesh = 139,
    kHullMesh = 140,
    kHullTexture = 141,
    kSurfSound = 145,
    kWaterEffect = 149,
};

// Dialog templates.
inline constexpr WORD configDialogId = 106;
inline constexpr WORD displayDialogSingleId = 200;
inline constexpr WORD displayDialogMultiId = 201;
inline constexpr WORD soundDialogId = 2214;

// Controls of the configuration dialog.
inline constexpr int displaySettingsButton = 1006;
inline constexpr int soundSettingsButton = 1007;
inline constexpr int speedSlider = 1018;
inline constexpr int visitOnlineButton = 1019;
inline constexpr int windStrengthSlider = 1020;
inline constexpr int waterQualitySlider = 1021;

// Controls of the sound dialog.
inline constexpr int soundBalanceSlider = 1002;
inline constexpr int soundVolumeSlider = 1021;
inline constexpr int soundSchemaList = 1024;

// Controls of the display dialogs (the tab and its pattern only in the
// several-monitor template).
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
inline constexpr int generalSettingsGroup = 2014;
inline constexpr int reverseOrderBox = 2015;
inline constexpr int modeEntryPattern = 2016;

// Strings: the saver's title.
inline constexpr UINT titleStringId = 1000;

// Strings: the error texts, one per result code.
inline constexpr UINT errorTextGeneric = 2100;
inline constexpr UINT errorTextNoDirect3D = 2101;
inline constexpr UINT errorTextSaverInit = 2102;
inline constexpr UINT errorTextCreateDevice = 2103;
inline constexpr UINT errorTextNoCompatibleDevice = 2104;
inline constexpr UINT errorTextNoHardwareDevice = 2105;
inline constexpr UINT errorTextMissingHardwareFeature = 2106;
inline constexpr UINT errorTextMissingFeatureAtDesktopMode = 2107;
inline constexpr UINT errorTextMediaNotFound = 2108;
inline constexpr UINT errorTextResetDevice = 2109;
inline constexpr UINT errorTextOutOfMemory = 2110;
inline constexpr UINT errorTextOutOfVideoMemory = 2111;
inline constexpr UINT errorTextNoPreview = 2112;

// Strings: the display dialog's help on an adapter's rendering: whether it
// has hardware rendering (usable, lacking a feature, or disabled) and what
// the software renderer can do then.
inline constexpr UINT helpTextHardware = 2200;
inline constexpr UINT helpTextHardwareLacksSoftwareUsed = 2201;
inline constexpr UINT helpTextHardwareLacksSoftwareLacks = 2202;
inline constexpr UINT helpTextHardwareLacksNoSoftware = 2203;
inline constexpr UINT helpTextNoHardwareSoftwareUsed = 2204;
inline constexpr UINT helpTextNoHardwareSoftwareLacks = 2205;
inline constexpr UINT helpTextNoHardwareNoSoftware = 2206;
inline constexpr UINT helpTextDisabledSoftwareUsed = 2207;
inline constexpr UINT helpTextDisabledSoftwareLacks = 2208;
inline constexpr UINT helpTextDisabledNoSoftware = 2209;

// Strings: the display dialog's one-line rendering summary.
inline constexpr UINT renderingTextHardware = 2210;
inline constexpr UINT renderingTextSoftware = 2211;
inline constexpr UINT renderingTextNone = 2212;
