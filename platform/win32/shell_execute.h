// Starting other programs: a process from an argument vector (posix_spawn,
// never a shell), the Windows rules for splitting a command line into one,
// and the shell's "open" verb over xdg-open.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/types.h"

// ShellExecuteA's result is a value above 32 on success.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show);

namespace win32 {

// Splits a command line the way Windows programs parse theirs: blanks separate
// arguments, double quotes group, 2n backslashes before a quote give n and a
// quote delimiter, 2n+1 give n and a literal quote.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// Starts argv[0] (looked up in PATH) with the arguments, the caller's
// environment and directory. The child is not waited for.
BOOL SpawnProcess(const std::vector<std::string>& argv);

} // namespace win32
