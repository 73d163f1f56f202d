// The switches a Linux screen-saver host passes: --root and --window-id pick
// the hosted mode, and the option switches override stored settings for one
// run. One table lists every option; the parser, the usage line and the
// host's option file all follow it. The Windows switches are command_line.h's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/types.h"

// What the switches asked for; below zero: not given.
struct SaverOptions {
    bool hosted = false; // --root or --window-id
    HWND windowId = nullptr; // the --window-id value, if any
    int speed = -1, wind = -1, quality = -1, volume = -1, balance = -1;
    int mute = -1;
    int64_t delayMicroseconds = -1;
    bool showFrameRate = false;
};

enum class OptionKind { Flag, Number, WindowId };

struct OptionEntry {
    const char* name; // "--speed"
    OptionKind kind;
    int64_t low, high; // a number's range
    int64_t defaultValue; // what runs when the switch is absent
    const char* meaning; // for the usage line
};

// Every switch the parser takes, host switches included; the single-dash
// forms of --root and --window-id are accepted too.
const OptionEntry* SaverOptionTable(size_t* count);

// Splits the process command line (program name first, as GetCommandLineA
// gives it): the switches of the table go into options, every other word is
// left, in order, in windowsLine (program name first) for the Windows grammar.
// False for a long option it does not know or a bad value; message then holds
// one line for stderr (the usage line, or what was wrong and the range).
bool ParseSaverOptions(const char* commandLine, SaverOptions* options, char* windowsLine, size_t windowsLineSize,
                       char* message, size_t messageSize);

// A window id as hosts write it: 0x-prefixed hexadecimal or decimal, at most
// 32 bits, nothing after it. False for anything else.
bool ParseWindowId(const char* text, HWND* window);

// The one-line usage text.
void FormatSaverUsage(char* buffer, size_t size);
