// The registry store on disk. HKEY_CURRENT_USER is user.reg in $XDG_CONFIG_HOME/tidewander/
// (~/.config/tidewander/), the only hive written: under a flock on user.reg.lock it is re-read if it
// changed, edited and replaced by rename; reading needs neither the lock nor write access. HKEY_CLASSES_ROOT
// (classes.reg) and HKEY_LOCAL_MACHINE (machine.reg) are read-only and normally absent: read from that folder,
// else from the first $XDG_CONFIG_DIRS (/etc/xdg) folder tidewander/ holding one. A damaged file (keys past
// the Windows limits included) reads as empty and is reported once; the next save keeps a damaged user.reg
// aside as user.reg.corrupt (then .corrupt.1, ...).
#include "platform/win32/registry_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32/hresult.h"
#include "platform/win32/registry.h"

namespace win32::registry {

// ---------------------------------------------------------------- the tree

struct HiveInfo {
    const char* name;
    const char* file;
};

static const HiveInfo& info(Hive hive)
{
    static const HiveInfo table[] = {
        {"HKEY_CLASSES_ROOT", "classes.reg"},
        {"HKEY_CURRENT_USER", "user.reg"},
        {"HKEY_LOCAL_MACHINE", "machine.reg"},
    };
    return table[int(hive)];
}

const char* HiveName(Hive hive) { return info(hive).name; }

bool HiveIsWritable(Hive hive) { return hive == Hive::CurrentUser; }

static char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool NamesEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

namespace {

uint64_t nameHash(uint32_t owner, std::string_view name)
{
    uint64_t h = 1469598103934665603ull ^ (uint64_t(owner) * 0x9e3779b97f4a7c15ull);
    for (char c : name) {
        h ^= uint8_t(lowerAscii(c));
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace

Tree::Tree() { keys_.emplace_back(); }

Tree::KeyId Tree::Child(KeyId parent, std::string_view name) const
{
    auto [first, last] = subkeyIndex_.equal_range(nameHash(parent, name));
    for (auto it = first; it != last; ++it) {
        const Key& key = keys_[it->second];
        if (key.parent == parent && NamesEqual(key.name, name))
            return it->second;
    }
    return kNoKey;
}

Tree::KeyId Tree::Find(const std::vector<std::string>& path) const
{
    KeyId key = kRoot;
    for (const std::string& part : path) {
        key = Child(key, part);
        if (key == kNoKey)
            return kNoKey;
    }
    return key;
}

Tree::KeyId Tree::FindOrCreate(const std::vector<std::string>& path, bool* created)
{
    if (created)
        *created = false;
    if (!KeyPathWithinLimits(path))
        return kNoKey;
    KeyId key = kRoot;
    for (const std::string& part : path) {
        KeyId next = Child(key, part);
        if (next == kNoKey) {
            next = KeyId(keys_.size());
            const Key& parent = keys_[key];
            Key made;
            made.name = part;
            made.parent = key;
            made.depth = parent.depth + 1;
            made.pathLength = parent.pathLength + uint32_t(part.size()) + (key == kRoot ? 0 : 1);
            keys_.push_back(std::move(made));
            keys_[key].subkeys.push_back(next);
            subkeyIndex_.emplace(nameHash(key, part), next);
            if (created)
                *created = true;
        }
        key = next;
    }
    return key;
}

size_t Tree::ValuePosition(KeyId key, std::string_view name) const
{
    const std::vector<Value>& values = keys_[key].values;
    auto [first, last] = valueIndex_.equal_range(nameHash(key, name));
    for (auto it = first; it != last; ++it)
        if (NamesEqual(values[it->second].name, name))
            return it->second;
    return SIZE_MAX;
}

const Value* Tree::FindValue(KeyId key, std::string_view name) const
{
    const size_t at = ValuePosition(key, name);
    return at == SIZE_MAX ? nullptr : &keys_[key].values[at];
}

void Tree::SetValue(KeyId key, std::string_view name, DWORD type, const BYTE* data, size_t size)
{
    std::vector<Value>& values = keys_[key].values;
    std::vector<BYTE> bytes(data, data + size);
    const size_t at = ValuePosition(key, name);
    if (at != SIZE_MAX) {
        values[at].type = type;
        values[at].data = std::move(bytes);
        return;
    }
    valueIndex_.emplace(nameHash(key, name), uint32_t(values.size()));
    values.push_back(Value{std::string(name), type, std::move(bytes)});
}

// ---------------------------------------------------------------- parsing

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (isBlank(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && NamesEqual(s.substr(0, prefix.size()), prefix);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = lowerAscii(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool parseHexNumber(std::string_view s, size_t maxDigits, DWORD& out)
{
    if (s.empty() || s.size() > maxDigits)
        return false;
    out = 0;
    for (char c : s) {
        int d = hexDigit(c);
        if (d < 0)
            return false;
        out = (out << 4) | DWORD(d);
    }
    return true;
}

// A double-quoted text starting at s[pos]; only \\ and \" are escapes.
bool parseQuoted(std::string_view s, size_t& pos, std::string& out, std::string& error)
{
    out.clear();
    for (size_t i = pos + 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            pos = i + 1;
            return true;
        }
        if (c == '\\') {
            if (i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
                out += s[++i];
                continue;
            }
            error = "a backslash in quotes must be followed by \\ or \"";
            return false;
        }
        out += c;
    }
    error = "text without its closing quote";
    return false;
}

bool parseHexBytes(std::string_view list, std::vector<BYTE>& out)
{
    out.clear();
    list = trim(list);
    if (list.empty())
        return true;
    while (true) {
        size_t comma = list.find(',');
        DWORD byte = 0;
        if (!parseHexNumber(trim(list.substr(0, comma)), 2, byte))
            return false;
        out.push_back(BYTE(byte));
        if (comma == std::string_view::npos)
            return true;
        list.remove_prefix(comma + 1);
    }
}

bool validNameText(std::string_view name)
{
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

class Parser {
public:
    Parser(std::string_view text, Hive hive, Tree& tree) : text_(text), hive_(hive), tree_(tree) {}

    bool Run(std::string& error)
    {
        if (text_.empty())
            return fail(error, "the file is empty");
        if (text_.find('\0') != std::string_view::npos)
            return fail(error, "the file holds a NUL byte; it is not a text file");
        if (text_.back() != '\n')
            return fail(error, "the last line has no line end; the file was cut short");
        bool header = false;
        Tree::KeyId current = Tree::kNoKey;
        std::string_view line;
        while (nextLine(line)) {
            if (line.empty() || line.front() == ';')
                continue;
            if (!header) {
                if (line != "REGEDIT4")
                    return failAt(error, "the first line must be REGEDIT4");
                header = true;
                continue;
            }
            if (line.front() == '[') {
                if (!parseSection(line, current, error))
                    return false;
            } else {
                if (current == Tree::kNoKey)
                    return failAt(error, "a value before the first [key] line");
                if (!parseValue(line, current, error))
                    return false;
            }
        }
        if (!header)
            return fail(error, "the REGEDIT4 line is missing");
        return true;
    }

private:
    bool nextLine(std::string_view& line)
    {
        if (pos_ >= text_.size())
            return false;
        size_t end = text_.find('\n', pos_);
        line = trim(text_.substr(pos_, end - pos_));
        pos_ = end + 1;
        ++lineNumber_;
        return true;
    }

    bool fail(std::string& error, const std::string& why)
    {
        error = why;
        return false;
    }

    bool failAt(std::string& error, const std::string& why)
    {
        error = "line " + std::to_string(lineNumber_) + ": " + why;
        return false;
    }

    bool parseSection(std::string_view line, Tree::KeyId& current, std::string& error)
    {
        if (line.size() < 2 || line.back() != ']')
            return failAt(error, "a [key] line without its closing ]");
        std::string_view inner = line.substr(1, line.size() - 2);
        if (!inner.empty() && inner.front() == '-')
            return failAt(error, "key deletion ([-...]) is not supported in this file");
        std::string_view hive = HiveName(hive_);
        if (!startsWithNoCase(inner, hive) || (inner.size() > hive.size() && inner[hive.size()] != '\\'))
            return failAt(error, "a key outside " + std::string(hive));
        std::vector<std::string> path;
        if (inner.size() > hive.size()) {
            std::string_view below = inner.substr(hive.size() + 1);
            // Checked before splitting, so a huge line costs no more than its reading.
            if (below.size() > kMaxKeyPathLength)
                return failAt(error, "a key path longer than " + std::to_string(kMaxKeyPathLength) + " characters");
            if (!SplitKeyPath(below, path))
                return failAt(error, "an empty or invalid key name");
            if (path.size() > kMaxKeyDepth)
                return failAt(error, "a key nested deeper than " + std::to_string(kMaxKeyDepth) + " levels");
        }
        current = tree_.FindOrCreate(path, nullptr);
        return current != Tree::kNoKey;
    }

    bool parseValue(std::string_view line, Tree::KeyId key, std::string& error)
    {
        std::string name;
        size_t pos = 0;
        if (line.front() == '@') {
            pos = 1;
        } else if (line.front() == '"') {
            if (!parseQuoted(line, pos, name, error))
                return failAt(error, error);
            if (name.empty() || !validNameText(name))
                return failAt(error, "an empty or invalid value name");
        } else {
            return failAt(error, "expected a [key], a \"name\"= or @= line");
        }
        while (pos < line.size() && isBlank(line[pos]))
            ++pos;
        if (pos >= line.size() || line[pos] != '=')
            return failAt(error, "expected = after the value name");
        std::string_view data = trim(line.substr(pos + 1));

        if (!data.empty() && data.front() == '"') {
            size_t end = 0;
            std::string text;
            if (!parseQuoted(data, end, text, error))
                return failAt(error, error);
            if (!trim(data.substr(end)).empty())
                return failAt(error, "text after the closing quote");
            text.push_back('\0');
            tree_.SetValue(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text.data()), text.size());
            return true;
        }
        if (startsWithNoCase(data, "dword:")) {
            DWORD number = 0;
            if (!parseHexNumber(data.substr(6), 8, number))
                return failAt(error, "dword: needs one to eight hex digits");
            BYTE bytes[4] = {BYTE(number), BYTE(number >> 8), BYTE(number >> 16), BYTE(number >> 24)};
            tree_.SetValue(key, name, REG_DWORD, bytes, 4);
            return true;
        }
        DWORD type = REG_BINARY;
        if (startsWithNoCase(data, "hex:")) {
            data.remove_prefix(4);
        } else if (startsWithNoCase(data, "hex(")) {
            size_t close = data.find("):");
            if (close == std::string_view::npos || !parseHexNumber(data.substr(4, close - 4), 8, type))
                return failAt(error, "hex(type): needs a hex type number");
            data.remove_prefix(close + 2);
        } else if (data == "-") {
            return failAt(error, "value deletion (=-) is not supported in this file");
        } else {
            return failAt(error, "the data must be \"text\", dword:, hex: or hex(type):");
        }
        std::string list(data);
        while (!list.empty() && list.back() == '\\') {
            list.pop_back();
            std::string_view more;
            if (!nextLine(more))
                return failAt(error, "a continued hex line is not continued; the file was cut short");
            list.append(more);
        }
        std::vector<BYTE> bytes;
        if (!parseHexBytes(list, bytes))
            return failAt(error, "hex bytes must be comma-separated pairs of hex digits");
        tree_.SetValue(key, name, type, bytes.data(), bytes.size());
        return true;
    }

    std::string_view text_;
    Hive hive_;
    Tree& tree_;
    size_t pos_ = 0;
    int lineNumber_ = 0;
};

} // namespace

bool SplitKeyPath(std::string_view path, std::vector<std::string>& parts)
{
    parts.clear();
    if (path.empty())
        return true;
    while (true) {
        size_t slash = path.find('\\');
        std::string_view part = path.substr(0, slash);
        if (!ValidKeyName(part))
            return false;
        parts.emplace_back(part);
        if (slash == std::string_view::npos)
            return true;
        path.remove_prefix(slash + 1);
    }
}

bool ValidKeyName(std::string_view name)
{
    return !name.empty() && name.size() <= kMaxKeyNameLength && name.find('\\') == std::string_view::npos &&
           validNameText(name);
}

bool ValidValueName(std::string_view name) { return name.size() <= 16383 && validNameText(name); }

bool KeyPathWithinLimits(const std::vector<std::string>& parts)
{
    if (parts.size() > kMaxKeyDepth)
        return false;
    size_t length = parts.empty() ? 0 : parts.size() - 1;
    for (const std::string& part : parts)
        length += part.size();
    return length <= kMaxKeyPathLength;
}

bool ParseHive(std::string_view text, Hive hive, Tree& tree, std::string& error)
{
    tree = Tree{};
    Parser parser(text, hive, tree);
    if (parser.Run(error))
        return true;
    tree = Tree{};
    return false;
}

// ---------------------------------------------------------------- writing

namespace {

void appendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
}

bool isPlainText(const std::vector<BYTE>& data)
{
    if (data.empty() || data.back() != 0)
        return false;
    for (size_t i = 0; i + 1 < data.size(); ++i)
        if (data[i] < 0x20 || data[i] == 0x7f)
            return false;
    return true;
}

// Long byte lists wrap as the REGEDIT4 layout does: a trailing backslash and
// an indented continuation, so lines stay readable in an editor.
void appendHexBytes(std::string& out, size_t lineStart, const std::vector<BYTE>& data)
{
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < data.size(); ++i) {
        if (out.size() - lineStart > 76) {
            out += "\\\n  ";
            lineStart = out.size() - 2;
        }
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
        if (i + 1 < data.size())
            out += ',';
    }
}

void appendValue(std::string& out, const Value& value)
{
    size_t lineStart = out.size();
    if (value.name.empty())
        out += '@';
    else
        appendQuoted(out, value.name);
    out += '=';
    if (value.type == REG_SZ && isPlainText(value.data)) {
        appendQuoted(out, std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size() - 1));
    } else if (value.type == REG_DWORD && value.data.size() == 4) {
        char number[16];
        DWORD v =
            DWORD(value.data[0]) | DWORD(value.data[1]) << 8 | DWORD(value.data[2]) << 16 | DWORD(value.data[3]) << 24;
        std::snprintf(number, sizeof number, "dword:%08x", unsigned(v));
        out += number;
    } else {
        if (value.type == REG_BINARY) {
            out += "hex:";
        } else {
            char prefix[24];
            std::snprintf(prefix, sizeof prefix, "hex(%x):", unsigned(value.type));
            out += prefix;
        }
        appendHexBytes(out, lineStart, value.data);
    }
    out += '\n';
}

void appendSection(std::string& out, const std::string& path, const Tree::Key& key)
{
    out += '[';
    out += path;
    out += "]\n";
    for (const Value& value : key.values)
        appendValue(out, value);
    out += '\n';
}

} // namespace

// Depth first with a stack of its own. A key gets its [line] only when it has
// values or no subkeys: the keys between are made again by their subkeys'
// lines, so a deep path is written once, not once for every level.
std::string FormatHive(const Tree& tree, Hive hive)
{
    std::string out = "REGEDIT4\n\n";
    std::string path = HiveName(hive);
    if (!tree.At(Tree::kRoot).values.empty())
        appendSection(out, path, tree.At(Tree::kRoot));
    struct Frame {
        Tree::KeyId key;
        size_t next;
        size_t pathLength;
    };
    std::vector<Frame> stack{{Tree::kRoot, 0, path.size()}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const Tree::Key& key = tree.At(frame.key);
        if (frame.next == key.subkeys.size()) {
            stack.pop_back();
            continue;
        }
        const Tree::KeyId childId = key.subkeys[frame.next++];
        const Tree::Key& child = tree.At(childId);
        path.resize(frame.pathLength);
        path += '\\';
        path += child.name;
        if (!child.values.empty() || child.subkeys.empty())
            appendSection(out, path, child);
        stack.push_back(Frame{childId, 0, path.size()});
    }
    return out;
}

// ---------------------------------------------------------------- files

namespace {

bool absolute(const char* path) { return path && path[0] == '/'; }

// One version of a file: a writer's rename gives a new inode, an editor's
// rewrite in place a new size or times. A failed stat keeps its errno.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;
    long long changedNs = 0;
    int error = 0;
    bool operator==(const Identity&) const = default;
};

Identity identityOf(const struct stat& info)
{
    return {info.st_dev,
            info.st_ino,
            info.st_size,
            (long long)info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec,
            (long long)info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec,
            0};
}

Identity identityOfPath(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        Identity failed;
        failed.error = errno;
        return failed;
    }
    return identityOf(info);
}

enum class FileState { Missing, Read, Unreadable };

// A file as this process last read it.
struct FileRead {
    FileState state = FileState::Missing;
    std::shared_ptr<Tree> tree = std::make_shared<Tree>();
    std::string why;
    Identity identity; // what it was when read; the next read compares with it
    int readError = 0; // with identity, the version of a damage already reported
    size_t textHash = 0;
    // Changed so lately that another change within the filesystem's clock
    // tick would keep every field of the identity: trusted on its text only.
    bool racy = false;
};

long long realtimeNs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

// Whether a change after a read made at readNs could keep the identity: the
// times of Linux's own filesystems tick with the kernel's coarse clock, at
// most 10 ms; 50 ms leaves a margin. (FAT's two-second times would not.)
bool changedLately(const Identity& identity, long long readNs)
{
    return readNs - std::max(identity.modifiedNs, identity.changedNs) < 50000000LL;
}

size_t hashText(std::string_view text) { return std::hash<std::string_view>{}(text); }

// The whole file and the identity of what was read; false with errno in error.
// readNs is the time before the read began.
bool readText(const std::string& path, std::string& text, Identity& identity, int& error, long long& readNs)
{
    error = 0;
    readNs = realtimeNs();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        identity = identityOfPath(path);
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode))
        error = EISDIR;
    if (!error) {
        identity = identityOf(info);
        // One read for the whole file when its size holds; more when it grows.
        text.resize(size_t(info.st_size) + 1);
        size_t done = 0;
        while (true) {
            if (done == text.size())
                text.resize(text.size() * 2);
            ssize_t got = read(fd, text.data() + done, text.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                error = errno;
            if (got <= 0)
                break;
            done += size_t(got);
        }
        text.resize(done);
    } else {
        identity = identityOfPath(path);
    }
    close(fd);
    return error == 0;
}

FileRead parseRead(const std::string& text, const Identity& identity, long long readNs, Hive hive)
{
    FileRead result;
    result.identity = identity;
    result.textHash = hashText(text);
    result.racy = changedLately(identity, readNs);
    if (!ParseHive(text, hive, *result.tree, result.why)) {
        result.state = FileState::Unreadable;
        return result;
    }
    result.state = FileState::Read;
    return result;
}

FileRead failedRead(const Identity& identity, int error)
{
    FileRead result;
    result.identity = identity;
    if (error == ENOENT || error == ENOTDIR)
        return result;
    result.state = FileState::Unreadable;
    result.readError = error;
    result.why = std::strerror(error);
    return result;
}

// Each file is parsed once for each version of it; the lock also orders the
// reports and the in-place edits of UpdateUserHive.
std::mutex gCacheMutex;
std::map<std::string, FileRead> gCache;
std::map<std::string, std::pair<Identity, int>> gReported;
std::string gWriteFailureReported;

void reportUnreadable(const std::string& path, const FileRead& read, bool writable)
{
    auto it = gReported.find(path);
    if (it != gReported.end() && it->second == std::make_pair(read.identity, read.readError))
        return;
    gReported[path] = {read.identity, read.readError};
    std::fprintf(stderr, "tidewander: cannot read the registry file %s (%s); its settings are ignored%s\n",
                 path.c_str(), read.why.c_str(),
                 writable ? ". The file stays as it is until a setting is saved, which keeps it aside" : "");
}

// Once for each run of failures, so a save of many values says it once.
void reportWriteFailure(const std::string& path, int error)
{
    std::string what = path + ": " + std::strerror(error);
    if (what == gWriteFailureReported)
        return;
    gWriteFailureReported = what;
    std::fprintf(stderr, "tidewander: cannot save the settings in %s; they stay as they were\n", what.c_str());
}

// The read of path that holds now: the cached one while the file is the same
// version, else a fresh one. Called with gCacheMutex held.
FileRead& currentRead(const std::string& path, Hive hive)
{
    auto it = gCache.find(path);
    const bool known = it != gCache.end() && it->second.identity == identityOfPath(path);
    if (known && !it->second.racy)
        return it->second;
    FileRead fresh;
    std::string text;
    Identity identity;
    int error = 0;
    long long readNs = 0;
    if (!readText(path, text, identity, error, readNs)) {
        fresh = failedRead(identity, error);
    } else if (known && identity == it->second.identity && hashText(text) == it->second.textHash) {
        it->second.racy = changedLately(identity, readNs);
        return it->second;
    } else {
        fresh = parseRead(text, identity, readNs, hive);
    }
    if (fresh.state == FileState::Unreadable)
        reportUnreadable(path, fresh, HiveIsWritable(hive));
    if (it != gCache.end()) {
        it->second = std::move(fresh);
        return it->second;
    }
    if (gCache.size() >= 16) // stores of other folders, as tests make them
        gCache.clear();
    return gCache.emplace(path, std::move(fresh)).first->second;
}

std::string pathFor(const Location& where, Hive hive)
{
    if (HiveIsWritable(hive))
        return where.userFolder.empty() ? std::string() : HiveFilePath(where.userFolder, hive);
    std::vector<std::string> folders;
    if (!where.userFolder.empty())
        folders.push_back(where.userFolder);
    folders.insert(folders.end(), where.systemFolders.begin(), where.systemFolders.end());
    for (const std::string& folder : folders) {
        std::string path = HiveFilePath(folder, hive);
        if (access(path.c_str(), F_OK) == 0)
            return path;
    }
    return std::string();
}

LONG errorFromErrno(int error)
{
    return (error == EACCES || error == EPERM || error == EROFS) ? ERROR_ACCESS_DENIED : ERROR_WRITE_FAULT;
}

// mkdir -p, private to the user as the folders of the XDG layout should be.
bool makeFolders(const std::string& folder)
{
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += size_t(wrote);
    }
    return true;
}

// Keeps a damaged user.reg under a free name beside it. A hard link keeps the
// live name in place until the new file replaces it in one rename.
bool keepAside(const std::string& path, std::string& kept)
{
    for (int n = 0; n < 1000; ++n) {
        kept = path + ".corrupt";
        if (n) {
            kept += '.';
            kept += std::to_string(n);
        }
        if (link(path.c_str(), kept.c_str()) == 0)
            return true;
        if (errno == EEXIST)
            continue;
        if (access(kept.c_str(), F_OK) != 0 && rename(path.c_str(), kept.c_str()) == 0)
            return true;
        return false;
    }
    return false;
}

class FileLock {
public:
    explicit FileLock(const std::string& path)
    {
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return;
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~FileLock()
    {
        if (fd_ >= 0)
            close(fd_); // releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Fails with the errno in error and leaves the old file in place.
LONG replaceFile(const std::string& folder, const std::string& path, const std::string& text, bool keepOld, int& error)
{
    std::string temporary = path + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = errno;
        return errorFromErrno(error);
    }
    bool ok = writeAll(fd, text) && fsync(fd) == 0;
    error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    std::string kept;
    if (ok && keepOld && !keepAside(path, kept)) {
        ok = false;
        error = errno;
        std::fprintf(stderr,
                     "tidewander: cannot keep the unreadable registry file %s aside (%s); "
                     "nothing was saved\n",
                     path.c_str(), std::strerror(error));
    }
    if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        return errorFromErrno(error);
    }
    if (keepOld)
        std::fprintf(stderr,
                     "tidewander: the unreadable registry file was kept as %s; "
                     "a new %s holds the settings saved since\n",
                     kept.c_str(), path.c_str());
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        error = errno;
        return errorFromErrno(error);
    }
    // Filesystems that cannot sync a folder say EINVAL; the rename stands.
    bool synced = fsync(dir) == 0 || errno == EINVAL;
    error = errno;
    close(dir);
    return synced ? ERROR_SUCCESS : errorFromErrno(error);
}

} // namespace

std::string HiveFilePath(const std::string& folder, Hive hive) { return folder + "/" + info(hive).file; }

Location CurrentLocation()
{
    Location where;
    std::string base;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (absolute(config)) {
        base = config;
    } else if (absolute(home)) {
        base = std::string(home) + "/.config";
    } else {
        passwd entry{};
        passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && absolute(found->pw_dir))
            base = std::string(found->pw_dir) + "/.config";
    }
    if (!base.empty())
        where.userFolder = base + "/tidewander";

    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    std::string list = (dirs && *dirs) ? dirs : "/etc/xdg";
    size_t start = 0;
    while (start <= list.size()) {
        size_t colon = list.find(':', start);
        std::string dir = list.substr(start, colon - start);
        if (absolute(dir.c_str()))
            where.systemFolders.push_back(dir + "/tidewander");
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return where;
}

std::shared_ptr<const Tree> LoadHive(const Location& where, Hive hive)
{
    std::string path = pathFor(where, hive);
    if (path.empty())
        return std::make_shared<const Tree>();
    std::lock_guard<std::mutex> lock(gCacheMutex);
    return currentRead(path, hive).tree;
}

LONG UpdateUserHive(const Location& where, const std::function<LONG(Tree& tree, bool& changed)>& edit)
{
    if (where.userFolder.empty())
        return ERROR_ACCESS_DENIED;
    std::string path = HiveFilePath(where.userFolder, Hive::CurrentUser);
    std::lock_guard<std::mutex> cacheLock(gCacheMutex);
    if (!makeFolders(where.userFolder)) {
        const int error = errno;
        reportWriteFailure(where.userFolder, error);
        return errorFromErrno(error);
    }
    FileLock lock(path + ".lock");
    if (!lock.held()) {
        const int error = errno;
        reportWriteFailure(path, error);
        return errorFromErrno(error);
    }

    FileRead& read = currentRead(path, Hive::CurrentUser);
    // Copied only while a reader still holds this version.
    if (read.tree.use_count() > 1)
        read.tree = std::make_shared<Tree>(*read.tree);
    bool changed = false;
    LONG result = edit(*read.tree, changed);
    if (result != ERROR_SUCCESS || !changed)
        return result;
    int error = 0;
    const std::string text = FormatHive(*read.tree, Hive::CurrentUser);
    result = replaceFile(where.userFolder, path, text, read.state == FileState::Unreadable, error);
    if (result != ERROR_SUCCESS) {
        reportWriteFailure(path, error);
        gCache.erase(path); // the edited keys are not what the file holds
        return result;
    }
    gWriteFailureReported.clear();
    read.state = FileState::Read;
    read.why.clear();
    read.identity = identityOfPath(path);
    read.textHash = hashText(text);
    read.racy = true;
    return ERROR_SUCCESS;
}

} // namespace win32::registry
