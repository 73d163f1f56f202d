// Process start without a shell: what the argument vector holds is what the
// program receives, whatever quotes or shell characters it contains.
#include "platform/win32/shell_execute.h"

#include <spawn.h>
#include <strings.h>

#include <cstring>

// Splits command lines into arguments and starts programs from an argument vector. The splitter
// walks the line once with a single index; the spawner hands its vector to posix_spawnp unchanged,
// so nothing needs quoting. ShellExecuteA does not use the splitter: it passes its file to
// xdg-open as one argument, so blanks in a path do not break it up.
extern char** environ;

namespace win32 {

std::vector<std::string> SplitCommandLine(const std::string& line)
{
    std::vector<std::string> arguments;
    size_t i = 0;
    const size_t n = line.size();
    while (true) {
        while (i < n && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= n)
            break;
        std::string argument;
        bool quoted = false;
        // Quotes do not end an argument, they only switch whether blanks do: a"b c"d yields ab cd,
        // and "" alone yields an empty argument. An unclosed quote runs to the end of the line.
        while (i < n && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            if (line[i] == '\\') {
                size_t backslashes = 0;
                while (i < n && line[i] == '\\') {
                    ++backslashes;
                    ++i;
                }
                if (i < n && line[i] == '"') {
                    argument.append(backslashes / 2, '\\');
                    // After three backslashes the quote is literal and consumed here, leaving one
                    // backslash and a quote. After two, it stays in place and the next pass takes
                    // it as a delimiter.
                    if (backslashes % 2) {
                        argument += '"';
                        ++i;
                    }
                } else {
                    argument.append(backslashes, '\\');
                }
            } else if (line[i] == '"') {
                // A doubled quote inside a quoted run stands for one quote.
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    argument += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                argument += line[i++];
            }
        }
        arguments.push_back(argument);
    }
    return arguments;
}

BOOL SpawnProcess(const std::vector<std::string>& argv)
{
    if (argv.empty() || argv[0].empty())
        return FALSE;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // posix_spawnp finds the end of the vector by this null entry.
    args.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0;
}

} // namespace win32

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR, INT)
{
    // Callers test for a result above 32, so 31 reports failure and 42 success.
    constexpr uintptr_t noAssociation = 31; // SE_ERR_NOASSOC
    constexpr uintptr_t started = 42;
    if (!file || (verb && strcasecmp(verb, "open") != 0) || (parameters && *parameters))
        return reinterpret_cast<HINSTANCE>(noAssociation);
    if (!win32::SpawnProcess({"xdg-open", file}))
        return reinterpret_cast<HINSTANCE>(noAssociation);
    return reinterpret_cast<HINSTANCE>(started);
}
