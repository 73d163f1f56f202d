// The registry store on disk. HKEY_CURRENT_USER is user.reg in $XDG_CONFIG_HOME/tidewander/
// (~/.config/tidewander/), the only hive written: under a flock on user.reg.lock it is re-read,
// changed and replaced by rename. HKEY_CLASSES_ROOT (classes.reg) and HKEY_LOCAL_MACHINE (machine.reg)
// are read-only and normally absent: read from that folder, else from the first $XDG_CONFIG_DIRS
// (/etc/xdg) folder tidewander/ holding one. A damaged file reads as empty and is reported once; the
// next save keeps a damaged user.reg aside as user.reg.corrupt (then .corrupt.1, ...).
#include "platform/win32/registry_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

const Key* Key::Find(const std::vector<std::string>& path) const
{
    const Key* key = this;
    for (const std::string& part : path) {
        const Key* next = nullptr;
        for (const Key& sub : key->subkeys)
            if (NamesEqual(sub.name, part)) {
                next = &sub;
                break;
            }
        if (!next)
            return nullptr;
        key = next;
    }
    return key;
}

Key* Key::Find(const std::vector<std::string>& path)
{
    return const_cast<Key*>(static_cast<const Key*>(this)->Find(path));
}

Key& Key::FindOrCreate(const std::vector<std::string>& path, bool* created)
{
    Key* key = this;
    bool made = false;
    for (const std::string& part : path) {
        Key* next = nullptr;
        for (Key& sub : key->subkeys)
            if (NamesEqual(sub.name, part)) {
                next = &sub;
                break;
            }
        if (!next) {
            key->subkeys.push_back(Key{part, {}, {}});
            next = &key->subkeys.back();
            made = true;
        }
        key = next;
    }
    if (created)
        *created = made;
    return *key;
}

const Value* Key::FindValue(std::string_view valueName) const
{
    for (const Value& value : values)
        if (NamesEqual(value.name, valueName))
            return &value;
    return nullptr;
}

void Key::SetValue(std::string_view valueName, DWORD type, const BYTE* data, size_t size)
{
    std::vector<BYTE> bytes(data, data + size);
    for (Value& value : values)
        if (NamesEqual(value.name, valueName)) {
            value.type = type;
            value.data = std::move(bytes);
            return;
        }
    values.push_back(Value{std::string(valueName), type, std::move(bytes)});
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
    if (c >= '0' && c <= '9') return c - '0';
    c = lowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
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
    Parser(std::string_view text, Hive hive, Key& root) : text_(text), hive_(hive), root_(root) {}

    bool Run(std::string& error)
    {
        if (text_.empty())
            return fail(error, "the file is empty");
        if (text_.find('\0') != std::string_view::npos)
            return fail(error, "the file holds a NUL byte; it is not a text file");
        if (text_.back() != '\n')
            return fail(error, "the last line has no line end; the file was cut short");
        bool header = false;
        Key* current = nullptr;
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
                if (!current)
                    return failAt(error, "a value before the first [key] line");
                if (!parseValue(line, *current, error))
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

    bool parseSection(std::string_view line, Key*& current, std::string& error)
    {
        if (line.size() < 2 || line.back() != ']')
            return failAt(error, "a [key] line without its closing ]");
        std::string_view inner = line.substr(1, line.size() - 2);
        if (!inner.empty() && inner.front() == '-')
            return failAt(error, "key deletion ([-...]) is not supported in this file");
        std::string_view hive = HiveName(hive_);
        if (!startsWithNoCase(inner, hive) ||
            (inner.size() > hive.size() && inner[hive.size()] != '\\'))
            return failAt(error, "a key outside " + std::string(hive));
        std::vector<std::string> path;
        if (inner.size() > hive.size() && !SplitKeyPath(inner.substr(hive.size() + 1), path))
            return failAt(error, "an empty or invalid key name");
        current = &root_.FindOrCreate(path, nullptr);
        return true;
    }

    bool parseValue(std::string_view line, Key& key, std::string& error)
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
            key.SetValue(name, REG_SZ, reinterpret_cast<const BYTE*>(text.data()), text.size());
            return true;
        }
        if (startsWithNoCase(data, "dword:")) {
            DWORD number = 0;
            if (!parseHexNumber(data.substr(6), 8, number))
                return failAt(error, "dword: needs one to eight hex digits");
            BYTE bytes[4] = {BYTE(number), BYTE(number >> 8), BYTE(number >> 16), BYTE(number >> 24)};
            key.SetValue(name, REG_DWORD, bytes, 4);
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
        key.SetValue(name, type, bytes.data(), bytes.size());
        return true;
    }

    std::string_view text_;
    Hive hive_;
    Key& root_;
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
    return !name.empty() && name.size() <= 255 && name.find('\\') == std::string_view::npos &&
           validNameText(name);
}

bool ValidValueName(std::string_view name) { return name.size() <= 16383 && validNameText(name); }

bool ParseHive(std::string_view text, Hive hive, Key& root, std::string& error)
{
    root = Key{};
    Parser parser(text, hive, root);
    if (parser.Run(error))
        return true;
    root = Key{};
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
        appendQuoted(out, std::string_view(reinterpret_cast<const char*>(value.data.data()),
                                           value.data.size() - 1));
    } else if (value.type == REG_DWORD && value.data.size() == 4) {
        char number[16];
        DWORD v = DWORD(value.data[0]) | DWORD(value.data[1]) << 8 | DWORD(value.data[2]) << 16 |
                  DWORD(value.data[3]) << 24;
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

void appendKey(std::string& out, const Key& key, const std::string& path, bool isRoot)
{
    if (!isRoot || !key.values.empty()) {
        out += '[';
        out += path;
        out += "]\n";
        for (const Value& value : key.values)
            appendValue(out, value);
        out += '\n';
    }
    for (const Key& sub : key.subkeys)
        appendKey(out, sub, path + "\\" + sub.name, false);
}

} // namespace

std::string FormatHive(const Key& root, Hive hive)
{
    std::string out = "REGEDIT4\n\n";
    appendKey(out, root, HiveName(hive), true);
    return out;
}

// ---------------------------------------------------------------- files

namespace {

bool absolute(const char* path) { return path && path[0] == '/'; }

// What a file was when it was read, so that one damaged version is reported
// once however often it is read.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;
    int readError = 0;
    bool operator==(const Identity&) const = default;
};

enum class FileState { Missing, Read, Unreadable };

struct FileRead {
    FileState state = FileState::Missing;
    Key root;
    std::string why;
    Identity identity;
};

FileRead readHiveFile(const std::string& path, Hive hive)
{
    FileRead result;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return result;
        result.state = FileState::Unreadable;
        result.identity.readError = errno;
        result.why = std::strerror(errno);
        return result;
    }
    struct stat info {};
    std::string text;
    int error = 0;
    if (fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode))
        error = EISDIR;
    if (!error) {
        result.identity = {info.st_dev, info.st_ino, info.st_size,
                           (long long)info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec, 0};
        char buffer[8192];
        while (true) {
            ssize_t got = read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                error = errno;
            if (got <= 0)
                break;
            text.append(buffer, size_t(got));
        }
    }
    close(fd);
    if (error) {
        result.state = FileState::Unreadable;
        result.identity.readError = error;
        result.why = std::strerror(error);
        return result;
    }
    if (!ParseHive(text, hive, result.root, result.why)) {
        result.state = FileState::Unreadable;
        return result;
    }
    result.state = FileState::Read;
    return result;
}

std::mutex gReportMutex;
std::map<std::string, Identity> gReported;

void reportUnreadable(const std::string& path, const FileRead& read, bool writable)
{
    std::lock_guard<std::mutex> lock(gReportMutex);
    auto it = gReported.find(path);
    if (it != gReported.end() && it->second == read.identity)
        return;
    gReported[path] = read.identity;
    std::fprintf(stderr, "tidewander: cannot read the registry file %s (%s); its settings are ignored%s\n",
                 path.c_str(), read.why.c_str(),
                 writable ? ". The file stays as it is until a setting is saved, which keeps it aside" : "");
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

LONG replaceFile(const std::string& folder, const std::string& path, const std::string& text,
                 bool keepOld)
{
    std::string temporary = path + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return errorFromErrno(errno);
    bool ok = writeAll(fd, text) && fsync(fd) == 0;
    int error = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    std::string kept;
    if (ok && keepOld && !keepAside(path, kept)) {
        ok = false;
        error = errno;
        std::fprintf(stderr, "tidewander: cannot keep the unreadable registry file %s aside (%s); "
                     "nothing was saved\n", path.c_str(), std::strerror(error));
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
        std::fprintf(stderr, "tidewander: the unreadable registry file was kept as %s; "
                     "a new %s holds the settings saved since\n", kept.c_str(), path.c_str());
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return errorFromErrno(errno);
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
        passwd entry {};
        passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found &&
            absolute(found->pw_dir))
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

Key LoadHive(const Location& where, Hive hive)
{
    std::string path = pathFor(where, hive);
    if (path.empty())
        return Key{};
    FileRead read = readHiveFile(path, hive);
    if (read.state == FileState::Unreadable)
        reportUnreadable(path, read, HiveIsWritable(hive));
    return std::move(read.root);
}

LONG UpdateUserHive(const Location& where, const std::function<LONG(Key& root, bool& changed)>& edit)
{
    if (where.userFolder.empty())
        return ERROR_ACCESS_DENIED;
    if (!makeFolders(where.userFolder))
        return errorFromErrno(errno);
    std::string path = HiveFilePath(where.userFolder, Hive::CurrentUser);
    FileLock lock(path + ".lock");
    if (!lock.held())
        return errorFromErrno(errno);

    FileRead read = readHiveFile(path, Hive::CurrentUser);
    if (read.state == FileState::Unreadable)
        reportUnreadable(path, read, true);
    bool changed = false;
    LONG result = edit(read.root, changed);
    if (result != ERROR_SUCCESS || !changed)
        return result;
    return replaceFile(where.userFolder, path, FormatHive(read.root, Hive::CurrentUser),
                       read.state == FileState::Unreadable);
}

} // namespace win32::registry
