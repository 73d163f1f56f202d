// Only the first switch counts; a handle is the first run of decimal digits
// after the mode letter, or the hexadecimal digits after a 0x there. A handle that does not fit in 32 bits is no handle:
// the saver then runs without a parent rather than with a truncated window id.
#include "shell/command_line.h"

#include <cctype>
#include <cstdint>

namespace {

const char* SkipProgramName(const char* p)
{
    if (*p == '"') {
        ++p;
        while (*p && *p != '"')
            ++p;
        return *p ? p + 1 : p;
    }
    while (*p && *p != ' ')
        ++p;
    return *p ? p + 1 : p;
}

HWND ParseHandle(const char* p)
{
    while (*p && !(*p >= '0' && *p <= '9'))
        ++p;
    uint64_t value = 0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) {
        for (p += 2; std::isxdigit(static_cast<unsigned char>(*p)); ++p) {
            const int digit = *p <= '9' ? *p - '0' : (*p | 0x20) - 'a' + 10;
            value = value * 16 + static_cast<uint64_t>(digit);
            if (value > UINT32_MAX)
                return nullptr;
        }
        return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
    }
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        if (value > UINT32_MAX)
            return nullptr;
    }
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
}

} // namespace

RunMode ParseSaverCommandLine(const char* commandLine, HWND* parentWindow)
{
    *parentWindow = nullptr;
    if (!commandLine)
        return Configure;
    const char* p = SkipProgramName(commandLine);
    if (!*p)
        return Configure;
    while (*p && *p != '/' && *p != '-')
        ++p;
    if (!*p)
        return Configure;
    const char letter = p[1];
    RunMode mode;
    switch (letter) {
    case 'c':
    case 'C': mode = Configure; break;
    case 'p':
    case 'P': mode = Preview; break;
    case 'a':
    case 'A': mode = PasswordChange; break;
    case 't':
    case 'T': mode = Test; break;
    default: return FullScreen;
    }
    if (mode != Test)
        *parentWindow = ParseHandle(p + 2);
    return mode;
}
