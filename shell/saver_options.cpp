// The host switches and option switches: the table, the parser that takes
// them out of the command line and the usage line. Values are whole decimal
// numbers in the settings dialog's ranges, given as the next word or after "=".
#include "shell/saver_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// FindOption returns rows 0 and 1 by index for the single-dash host switches, so --root and
// --window-id must stay in the first two places. A new row also needs a branch in Store, or its
// switch is accepted without effect.
constexpr OptionEntry optionTable[] = {
    {"--root", OptionKind::Flag, 0, 0, 0, ""},
    {"--window-id", OptionKind::WindowId, 0, 0, 0, "ID"},
    {"--speed", OptionKind::Number, 0, 100, 0, "0-100"},
    {"--wind", OptionKind::Number, 0, 100, 0, "0-100"},
    {"--quality", OptionKind::Number, 0, 8, 0, "0-8"},
    {"--volume", OptionKind::Number, 0, 100, 100, "0-100"},
    {"--balance", OptionKind::Number, 0, 100, 50, "0-100"},
    {"--mute", OptionKind::Flag, 0, 0, 0, ""},
    {"--delay", OptionKind::Number, 0, 10000000, 30000, "MICROSECONDS"},
    {"--fps", OptionKind::Flag, 0, 0, 0, ""},
};

// Words as BuildCommandLine writes them: blank-separated, a word holding a
// blank enclosed in double quotes.
std::vector<std::string> SplitWords(const char* line)
{
    // A quote counts only at the start of a word; further in, it is kept as an ordinary character.
    std::vector<std::string> words;
    const char* p = line;
    while (*p) {
        while (*p == ' ')
            ++p;
        // Trailing blanks end here; without this test they would add an empty last word.
        if (!*p)
            break;
        std::string word;
        if (*p == '"') {
            ++p;
            while (*p && *p != '"')
                word += *p++;
            // An unclosed quote runs to the end of the line, and p must then stay on the
            // terminator rather than step past it.
            if (*p)
                ++p;
        } else {
            while (*p && *p != ' ')
                word += *p++;
        }
        words.push_back(word);
    }
    return words;
}

void AppendWord(std::string& line, const std::string& word)
{
    if (!line.empty())
        line += ' ';
    // The quotes SplitWords removed are put back, so that a program path with a blank still reads
    // as one word in the Windows line.
    if (word.find(' ') != std::string::npos)
        line += '"' + word + '"';
    else
        line += word;
}

const OptionEntry* FindOption(const std::string& name)
{
    // Only the full name matches; abbreviations are unknown options.
    for (const OptionEntry& entry : optionTable)
        if (name == entry.name)
            return &entry;
    // The host switches also come with one dash, as X programs write them.
    if (name == "-root")
        return &optionTable[0];
    if (name == "-window-id")
        return &optionTable[1];
    return nullptr;
}

bool ParseNumber(const char* text, int64_t low, int64_t high, int64_t* value)
{
    // Without this test "--speed=" would pass the digit loop and be read as 0, which is in range.
    if (!*text)
        return false;
    // strtoll alone would take leading blanks, a sign and trailing text; checking for digits first
    // refuses "+5", "-5" and "5x".
    for (const char* c = text; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    const long long v = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE || v < low || v > high)
        return false;
    *value = v;
    return true;
}

// Matches the entry by name and expects a value already checked against its range, which is why
// the casts to int lose nothing. Flags ignore the value. The window id does not come through here:
// ParseSaverOptions writes it directly.
void Store(SaverOptions& options, const OptionEntry& entry, int64_t value)
{
    const std::string name = entry.name;
    if (name == "--root")
        options.hosted = true;
    else if (name == "--speed")
        options.speed = static_cast<int>(value);
    else if (name == "--wind")
        options.wind = static_cast<int>(value);
    else if (name == "--quality")
        options.quality = static_cast<int>(value);
    else if (name == "--volume")
        options.volume = static_cast<int>(value);
    else if (name == "--balance")
        options.balance = static_cast<int>(value);
    else if (name == "--mute")
        options.mute = 1;
    else if (name == "--delay")
        options.delayMicroseconds = value;
    else if (name == "--fps")
        options.showFrameRate = true;
}

// Text too long for the buffer is cut and still terminated. A null or zero-sized buffer means the
// caller wants no message.
void Say(char* message, size_t size, const std::string& text)
{
    if (message && size > 0)
        std::snprintf(message, size, "%s", text.c_str());
}

} // namespace

const OptionEntry* SaverOptionTable(size_t* count)
{
    *count = sizeof optionTable / sizeof optionTable[0];
    // The table is static, so the pointer stays valid for the whole run and must not be freed.
    return optionTable;
}

void FormatSaverUsage(char* buffer, size_t size)
{
    std::string line = "usage: tidewander [/s | /c | /t | /p ID | /a ID]";
    // Built from the table, so a new row shows up by itself: a flag gives " [--mute]", other kinds
    // add their meaning, as in " [--speed 0-100]".
    for (const OptionEntry& entry : optionTable) {
        line += " [";
        line += entry.name;
        if (entry.kind != OptionKind::Flag) {
            line += ' ';
            line += entry.meaning;
        }
        line += ']';
    }
    Say(buffer, size, line);
}

// Picks the base from the prefix, checks every digit, then converts: "0x1A" gives 26, "26" gives
// the same window. The base is never left to strtoull, so "010" is ten and not octal eight. The
// window is written only on success.
bool ParseWindowId(const char* text, HWND* window)
{
    int base = 10;
    const char* digits = text;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        digits = text + 2;
    }
    // Refuses an empty text as well as a bare "0x".
    if (!*digits)
        return false;
    for (const char* c = digits; *c; ++c) {
        // strchr would also find the terminating zero, but the loop ends before testing it.
        const bool ok = base == 16 ? std::strchr("0123456789abcdefABCDEF", *c) != nullptr : (*c >= '0' && *c <= '9');
        if (!ok)
            return false;
    }
    errno = 0;
    const unsigned long long v = std::strtoull(digits, nullptr, base);
    // Zero is refused because a null windowId means that none was given. The largest id accepted
    // is 4294967295.
    if (errno == ERANGE || v == 0 || v > 0xFFFFFFFFull)
        return false;
    *window = reinterpret_cast<HWND>(static_cast<uintptr_t>(v));
    return true;
}

// Goes through the words once, storing table switches and collecting the rest: "tidewander --speed
// 40 /s" sets speed to 40 and leaves "tidewander /s". A repeated number switch keeps its last
// value. On false, switches before the bad one are already in options and windowsLine has not been
// written, so the caller should use neither.
bool ParseSaverOptions(const char* commandLine, SaverOptions* options, char* windowsLine, size_t windowsLineSize,
                       char* message, size_t messageSize)
{
    *options = SaverOptions{};
    const std::vector<std::string> words = SplitWords(commandLine ? commandLine : "");
    std::string rest;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // The program name is kept even if it starts with a dash, and a lone "-" is not a switch.
        // The length test also makes reading word[1] below valid.
        if (i == 0 || word.size() < 2 || word[0] != '-') {
            AppendWord(rest, word);
            continue;
        }
        const size_t equals = word.find('=');
        // Without "=" the position is npos, and substr then returns the whole word.
        const std::string name = word.substr(0, equals);
        const OptionEntry* entry = FindOption(name);
        if (!entry) {
            if (word[1] != '-') { // a Windows-style switch such as -s or -p123
                AppendWord(rest, word);
                continue;
            }
            char usage[512];
            FormatSaverUsage(usage, sizeof usage);
            Say(message, messageSize, "tidewander: unknown option " + name + "\n" + usage);
            return false;
        }
        if (entry->kind == OptionKind::Flag) {
            // Even an empty value, as in "--mute=", is refused.
            if (equals != std::string::npos) {
                Say(message, messageSize, "tidewander: " + name + " takes no value");
                return false;
            }
            Store(*options, *entry, 1);
            continue;
        }
        std::string value;
        // After "=" the value may be empty, and the next word is not used instead. Without "=" the
        // next word is taken whatever it looks like: in "--speed --mute" the value is "--mute",
        // which ParseNumber then refuses.
        if (equals != std::string::npos)
            value = word.substr(equals + 1);
        else if (i + 1 < words.size())
            value = words[++i];
        else {
            Say(message, messageSize, "tidewander: " + name + " needs a value");
            return false;
        }
        if (entry->kind == OptionKind::WindowId) {
            if (!ParseWindowId(value.c_str(), &options->windowId)) {
                Say(message, messageSize,
                    "tidewander: " + name + " takes a window id (0x... or decimal), not \"" + value + "\"");
                return false;
            }
            // A window id alone selects the hosted mode; --root need not be given too.
            options->hosted = true;
            continue;
        }
        int64_t number = 0;
        if (!ParseNumber(value.c_str(), entry->low, entry->high, &number)) {
            Say(message, messageSize,
                "tidewander: " + name + " takes a whole number from " + std::to_string(entry->low) + " to " +
                    std::to_string(entry->high) + ", not \"" + value + "\"");
            return false;
        }
        Store(*options, *entry, number);
    }
    if (windowsLine && windowsLineSize > 0)
        std::snprintf(windowsLine, windowsLineSize, "%s", rest.c_str());
    return true;
}
