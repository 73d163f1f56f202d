// The default browser from HKEY_CLASSES_ROOT's http "open" command, or the
// shell's "open" on the URL when none is registered or it does not start.
#include "settings/web_page.h"

#include <cstring>

#include "platform/win32/registry.h"
#include "platform/win32/shell_execute.h"

namespace {
constexpr char placeholder[] = "\"%1\"";
constexpr int showMaximized = 3; // SW_SHOWMAXIMIZED
}

std::vector<std::string> BrowserArguments(const std::string& command, const std::string& url)
{
    const size_t at = command.find(placeholder);
    if (at == std::string::npos) {
        std::vector<std::string> arguments = win32::SplitCommandLine(command);
        arguments.push_back(url);
        return arguments;
    }
    // Split the text on each side of the placeholder; the URL joins the
    // argument it touches, just as it would stand between the quotes.
    const std::string before = command.substr(0, at);
    const std::string after = command.substr(at + std::strlen(placeholder));
    std::vector<std::string> arguments = win32::SplitCommandLine(before);
    std::vector<std::string> rest = win32::SplitCommandLine(after);
    const bool joinsBefore = !before.empty() && before.back() != ' ' && before.back() != '\t' && !arguments.empty();
    const bool joinsAfter = !after.empty() && after.front() != ' ' && after.front() != '\t' && !rest.empty();
    std::string middle = url;
    if (joinsBefore) {
        middle = arguments.back() + middle;
        arguments.pop_back();
    }
    if (joinsAfter) {
        middle += rest.front();
        rest.erase(rest.begin());
    }
    arguments.push_back(middle);
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    return arguments;
}

BOOL LaunchDefaultBrowser(const char* url)
{
    if (url && url[0] == '-')
        return FALSE;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return FALSE;
    // The registry is given all 260 characters; the extra byte ends a text
    // stored without its terminator.
    char command[MAX_PATH + 1] = {};
    DWORD size = MAX_PATH;
    const LONG read = RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(command), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS)
        return FALSE;
    return win32::SpawnProcess(BrowserArguments(command, url ? url : ""));
}

void OpenWebPage(const char* url)
{
    // A leading '-' would reach the browser or xdg-open as an option, not an address.
    if (url && url[0] == '-')
        return;
    if (LaunchDefaultBrowser(url))
        return;
    ShellExecuteA(nullptr, "open", url ? url : "", nullptr, nullptr, showMaximized);
}
