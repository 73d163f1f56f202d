// The registry store on real files in a temporary folder: values of each type
// through the file and back, the size rules, keys and handles, the read-only
// hives, damaged files, several processes writing or dying mid-write, a big
// file, keys at the depth and length limits, and a folder without write access.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/win32/registry.h"
#include "platform/win32/registry_store.h"
#include "tests/support/big_settings_file.h"

namespace fs = std::filesystem;
namespace reg = win32::registry;

namespace {

// Runs the registry calls against real text files in a temporary folder that the environment
// variables point to, so a user's own settings stay out of it. Most tests write through the calls
// and then read back in two ways: through the calls again, and from the file itself as text or
// with the store's own parser. Others write the file by hand, whole or damaged, and check what the
// calls make of it. The tests on concurrency, killed writers and missing rights fork child
// processes, which report through exit codes or pipes because a failed expectation in a child
// would not reach the parent.
const char* const kSaverKey = "Software\\Orlumin Software\\Screensavers\\Tidewander";

// Reads bytes without translating line ends. A missing file gives an empty string, not a failure.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes the parent folders first and then truncates an existing file in place, so it stays the
// same file on disk.
void writeText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

size_t countOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    // Moves on by one character after each match, so overlapping matches count as well.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Points the store at a fresh temporary folder for each test.
class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X's in place with the name it chose.
        char pattern[] = "/tmp/tw-registry-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // Set for each test before its first registry call, so both the user's folder and the
        // system-wide one lie under the temporary root.
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (root_ / "system").c_str(), 1);
        // Kept because one test points HOME elsewhere; an empty copy makes TearDown unset the
        // variable.
        if (const char* home = std::getenv("HOME"))
            home_ = home;
    }
    void TearDown() override
    {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_CONFIG_DIRS");
        if (home_.empty())
            unsetenv("HOME");
        else
            setenv("HOME", home_.c_str(), 1);
        fs::remove_all(root_);
    }

    fs::path folder() const { return root_ / "config" / "tidewander"; }
    fs::path userFile() const { return folder() / "user.reg"; }

    // A failure is recorded but does not end the test; key starts null, so a call that never fills
    // it hands null to the caller.
    HKEY createKey(HKEY parent, const char* path, DWORD* disposition = nullptr)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(parent, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, disposition),
                  ERROR_SUCCESS);
        return key;
    }

    // Returns the raw result code so that callers can expect a refusal as easily as a success.
    static LONG setDword(HKEY key, const char* name, DWORD value)
    {
        return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    }

    // Does not ask for the type: any value of up to 4 bytes would be accepted here.
    static LONG queryDword(HKEY key, const char* name, DWORD& value)
    {
        DWORD size = 4;
        return RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    }

    fs::path root_;
    std::string home_;
};

struct RoundTripCase {
    const char* name;
    DWORD type;
    std::vector<BYTE> data;
    const char* fileLine; // how the value reads in the file; null: not checked
};

// Text values are stored with their closing zero, so "abc" takes 4 bytes; passing false builds one
// without it.
std::vector<BYTE> textBytes(const std::string& text, bool terminated = true)
{
    std::vector<BYTE> bytes(text.begin(), text.end());
    if (terminated)
        bytes.push_back(0);
    return bytes;
}

TEST_F(Registry, EachTypeSurvivesTheFileAndReadsAsAPersonWouldWriteIt)
{
    std::vector<BYTE> guid = {0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe,
                              0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    // 300 bytes in steps of 7 pass through all 256 byte values. At three characters a byte, the
    // value needs about 900 characters in the file and has to be split over lines.
    std::vector<BYTE> big(300);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = BYTE(i * 7);
    // Numbers appear in the file by value, not in memory order: the bytes 78 56 34 f2 become
    // f2345678. A type of the wrong size, such as a two-byte REG_DWORD, falls back to hex with the
    // type number in brackets.
    const RoundTripCase cases[] = {
        {"Speed", REG_DWORD, {0x1e, 0, 0, 0}, "\"Speed\"=dword:0000001e\n"},
        {"Large", REG_DWORD, {0x78, 0x56, 0x34, 0xf2}, "\"Large\"=dword:f2345678\n"},
        {"Pair", REG_BINARY, {1, 2}, "\"Pair\"=hex:01,02\n"},
        {"Adapter ID", REG_BINARY, guid, "\"Adapter ID\"=hex:10,32,54,76,98,ba,dc,fe,01,23,45,67,89,ab,cd,ef\n"},
        {"Nothing", REG_BINARY, {}, "\"Nothing\"=hex:\n"},
        {"Long", REG_BINARY, big, nullptr},
        {"URL1", REG_SZ, textBytes("http://example.org/a?b=1"), "\"URL1\"=\"http://example.org/a?b=1\"\n"},
        {"Quo\"ted\\", REG_SZ, textBytes("say \"hi\" C:\\dir\\"),
         "\"Quo\\\"ted\\\\\"=\"say \\\"hi\\\" C:\\\\dir\\\\\"\n"},
        {"Blank", REG_SZ, textBytes(""), "\"Blank\"=\"\"\n"},
        {"", REG_SZ, textBytes("\"C:\\browser.exe\" \"%1\""), "@=\"\\\"C:\\\\browser.exe\\\" \\\"%1\\\"\"\n"},
        {"Accents", REG_SZ, textBytes("caf\xe9 \xc3\xa9"), "\"Accents\"=\"caf\xe9 \xc3\xa9\"\n"},
        // What the text form cannot carry goes out as bytes with the type kept.
        {"Lines", REG_SZ, textBytes("one\ntwo"), "\"Lines\"=hex(1):6f,6e,65,0a,74,77,6f,00\n"},
        {"Unended", REG_SZ, textBytes("ab", false), "\"Unended\"=hex(1):61,62\n"},
        {"Short", REG_DWORD, {5, 0}, "\"Short\"=hex(4):05,00\n"},
        {"Untyped", REG_NONE, {0xff}, "\"Untyped\"=hex(0):ff\n"},
    };
    HKEY key = createKey(HKEY_CURRENT_USER, kSaverKey);
    // The empty value passes a size of 0, and its data pointer may be null, so the call must
    // accept that pair.
    for (const RoundTripCase& c : cases)
        ASSERT_EQ(RegSetValueExA(key, c.name, 0, c.type, c.data.data(), DWORD(c.data.size())), ERROR_SUCCESS) << c.name;
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    std::string file = readText(userFile());
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // "starts with" test.
    EXPECT_EQ(file.rfind("REGEDIT4\n", 0), 0u) << file;
    EXPECT_NE(file.find("\n[HKEY_CURRENT_USER\\Software\\Orlumin Software\\Screensavers\\Tidewander]\n"),
              std::string::npos)
        << file;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSaverKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fileLine) {
            EXPECT_NE(file.find(c.fileLine), std::string::npos) << file;
        }
        DWORD type = 99;
        // Eight spare bytes let an answer that is too long show up in the returned size instead of
        // failing for lack of room.
        std::vector<BYTE> got(c.data.size() + 8, 0xcc);
        DWORD size = DWORD(got.size());
        ASSERT_EQ(RegQueryValueExA(key, c.name, nullptr, &type, got.data(), &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        ASSERT_EQ(size, c.data.size());
        got.resize(size);
        EXPECT_EQ(got, c.data);
    }
    RegCloseKey(key);

    // Every line of the long value stays short enough to read in an editor.
    std::istringstream lines(file);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
}

TEST_F(Registry, ReadsAFileEditedByHand)
{
    // Mixes what a person or an editor may leave behind: a comment before the header, CRLF line
    // ends, other letter case in the key, blanks around names and after brackets, short numbers,
    // and a byte list continued on the next line.
    writeText(userFile(),
              "; settings typed by hand\r\n"
              "REGEDIT4\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER]\r\n"
              "\"AtRoot\"=dword:7\r\n"
              "[hkey_current_user\\SOFTWARE\\Orlumin Software\\Screensavers\\Tidewander]   \r\n"
              "  \"Speed\" = dword:33\r\n"
              "\"Adapter ID\"=hex:01,02,\\\r\n"
              "    03, 04\r\n"
              "\"URL1\"=\"http://x\"\r\n"
              "\"Speed\"=dword:34\r\n");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSaverKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD speed = 0, atRoot = 0;
    EXPECT_EQ(queryDword(key, "SPEED", speed), ERROR_SUCCESS);
    // Digits after dword: are hexadecimal even when short, so 34 in the file means 0x34, or 52.
    EXPECT_EQ(speed, 0x34u) << "a repeated value: the last line wins";
    BYTE id[8] = {};
    DWORD size = sizeof id;
    EXPECT_EQ(RegQueryValueExA(key, "adapter id", nullptr, nullptr, id, &size), ERROR_SUCCESS);
    // Two bytes before the line break and two after it, joined into one value.
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::vector<BYTE>(id, id + 4), (std::vector<BYTE>{1, 2, 3, 4}));
    char url[32] = {};
    size = sizeof url;
    EXPECT_EQ(RegQueryValueExA(key, "URL1", nullptr, nullptr, reinterpret_cast<BYTE*>(url), &size), ERROR_SUCCESS);
    EXPECT_STREQ(url, "http://x");
    // Eight characters and the terminator, which the file does not spell out but the reader adds.
    EXPECT_EQ(size, 9u);
    EXPECT_EQ(queryDword(HKEY_CURRENT_USER, "AtRoot", atRoot), ERROR_SUCCESS);
    EXPECT_EQ(atRoot, 7u);
    RegCloseKey(key);
}

TEST_F(Registry, QueryFollowsTheSizeInSizeOutRule)
{
    HKEY key = createKey(HKEY_CURRENT_USER, kSaverKey);
    ASSERT_EQ(RegSetValueExA(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 4), ERROR_SUCCESS);

    // sizeIn and sizeOut are the same variable before and after the call. For a value that exists
    // it comes back as the size needed, even when the buffer was too small; for a missing one it
    // is left alone.
    struct Case {
        const char* what;
        const char* name;
        bool passData;
        DWORD sizeIn;
        LONG result;
        DWORD sizeOut;
        DWORD typeOut;
        const char* dataOut; // 8 bytes after the call; 'x' is an untouched byte
    } const cases[] = {
        {"size asked", "Text", false, 0, ERROR_SUCCESS, 4, REG_SZ, "xxxxxxxx"},
        {"too small", "Text", true, 3, ERROR_MORE_DATA, 4, REG_SZ, "xxxxxxxx"},
        {"zero bytes", "Text", true, 0, ERROR_MORE_DATA, 4, REG_SZ, "xxxxxxxx"},
        {"exact fit", "Text", true, 4, ERROR_SUCCESS, 4, REG_SZ, "abc\0xxxx"},
        {"larger", "Text", true, 8, ERROR_SUCCESS, 4, REG_SZ, "abc\0xxxx"},
        {"missing", "Absent", true, 8, ERROR_FILE_NOT_FOUND, 8, 77, "xxxxxxxx"},
        {"missing, size asked", "Absent", false, 8, ERROR_FILE_NOT_FOUND, 8, 77, "xxxxxxxx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char data[8];
        std::memset(data, 'x', sizeof data);
        // 77 is no type used here, so finding it afterwards proves that a failed lookup did not
        // write the type.
        DWORD size = c.sizeIn, type = 77;
        EXPECT_EQ(
            RegQueryValueExA(key, c.name, nullptr, &type, c.passData ? reinterpret_cast<BYTE*>(data) : nullptr, &size),
            c.result);
        EXPECT_EQ(size, c.sizeOut);
        EXPECT_EQ(type, c.typeOut);
        // Compares all 8 bytes by length, because the text holds a zero in the middle and the
        // bytes behind it must stay untouched.
        EXPECT_EQ(std::string(data, 8), std::string(c.dataOut, 8));
    }

    BYTE byte = 0;
    DWORD reserved = 0, size = 1;
    // A buffer without its size is refused, yet passing neither is allowed and only asks whether
    // the value exists.
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, nullptr, &byte, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExA(key, "Text", &reserved, nullptr, &byte, &size), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExA(key, "Text", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(Registry, CreateMakesMissingKeysAndOpenDoesNot)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSaverKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_FALSE(fs::exists(userFile())) << "a failed open writes nothing";

    DWORD disposition = 0;
    HKEY saver = createKey(HKEY_CURRENT_USER, kSaverKey, &disposition);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    HKEY screen = createKey(saver, "Screen 1", &disposition);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    // Opens the same key from the root with another spelling; the value written through screen
    // below must then be visible here.
    HKEY again =
        createKey(HKEY_CURRENT_USER, "software\\orlumin software\\screensavers\\tidewander\\SCREEN 1", &disposition);
    EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY)) << "key names ignore case";

    // The empty keys, the intermediate ones included, survive the file: a
    // leaf has its own line, the keys on its way come back with it.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Orlumin Software", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    std::string file = readText(userFile());
    EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\Orlumin Software\\Screensavers\\Tidewander\\Screen 1]\n"),
              std::string::npos)
        << file;
    // Parses the file independently of the calls, so the intermediate key is shown to come from
    // the text and not from memory.
    reg::Tree parsed;
    std::string error;
    ASSERT_TRUE(reg::ParseHive(file, reg::Hive::CurrentUser, parsed, error)) << error;
    EXPECT_NE(parsed.Find({"Software", "Orlumin Software"}), reg::Tree::kNoKey);

    // A value set through one handle reads through another on the same key.
    ASSERT_EQ(setDword(screen, "Width", 800), ERROR_SUCCESS);
    DWORD width = 0;
    EXPECT_EQ(queryDword(again, "Width", width), ERROR_SUCCESS);
    EXPECT_EQ(width, 800u);

    // One leading separator, one empty name between two separators, and one control character;
    // each must be refused.
    for (const char* bad : {"\\Leading", "Two\\\\Slashes", "Bad\nName"})
        EXPECT_EQ(RegCreateKeyExA(saver, bad, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_INVALID_PARAMETER)
            << bad;
    for (HKEY k : {saver, screen, again})
        RegCloseKey(k);
}

TEST_F(Registry, HandlesAreRealAndBadOnesFailCleanly)
{
    HKEY key = createKey(HKEY_CURRENT_USER, kSaverKey);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    DWORD value = 0;
    HKEY bogus = reinterpret_cast<HKEY>(uintptr_t(0x12345678));
    // Covers a handle that was valid once, a number that was never handed out, and null. The
    // invented number points nowhere, so the calls must look handles up and not follow them as
    // pointers.
    for (HKEY bad : {key, bogus, HKEY(nullptr)}) {
        EXPECT_EQ(RegCloseKey(bad), ERROR_INVALID_HANDLE);
        EXPECT_EQ(setDword(bad, "Speed", 1), ERROR_INVALID_HANDLE);
        EXPECT_EQ(queryDword(bad, "Speed", value), ERROR_INVALID_HANDLE);
        HKEY sub = nullptr;
        EXPECT_EQ(RegOpenKeyExA(bad, "x", 0, KEY_READ, &sub), ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegCreateKeyExA(bad, "x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
                  ERROR_INVALID_HANDLE);
    }
    // Closing a predefined root succeeds but does not end it: the next call opens a key under it.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);

    // A key opened for reading does not write.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSaverKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    // The right to write belongs to the handle. The key itself is writable, as its creation above
    // showed, but this handle was opened with KEY_READ.
    EXPECT_EQ(setDword(key, "Speed", 1), ERROR_ACCESS_DENIED);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExA(key, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_ACCESS_DENIED);
    RegCloseKey(key);
}

TEST_F(Registry, ClassesRootAndLocalMachineAreReadOnlyFiles)
{
    const char* command = "http\\shell\\open\\command";
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, command, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);

    // An administrator's file; the user's own folder, when it has one, wins.
    writeText(root_ / "system" / "tidewander" / "classes.reg",
              "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\http\\shell\\open\\command]\n@=\"system-browser \\\"%1\\\"\"\n");
    writeText(root_ / "system" / "tidewander" / "machine.reg",
              "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\DirectX SDK]\n"
              "\"DX81SDK Samples Path\"=\"/opt/sdk\"\n");
    // Opens the key anew on each call, so a file added between two calls must be noticed. An
    // ASSERT in here leaves only the lambda, not the whole test.
    auto expectBrowser = [&](const std::string& expected) {
        ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, command, 0, KEY_READ, &key), ERROR_SUCCESS);
        char text[260] = {};
        DWORD size = sizeof text;
        // A null value name means the key's default value, written as @ in the file.
        EXPECT_EQ(RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(text, expected);
        EXPECT_EQ(setDword(key, "x", 1), ERROR_ACCESS_DENIED);
        RegCloseKey(key);
    };
    expectBrowser("system-browser \"%1\"");
    // Now both folders hold a classes file with the same key, and the user's one must be chosen.
    writeText(folder() / "classes.reg",
              "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\http\\shell\\open\\command]\n@=\"user-browser \\\"%1\\\"\"\n");
    expectBrowser("user-browser \"%1\"");
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX SDK", 0, KEY_READ, &key), ERROR_SUCCESS);
    char path[260] = {};
    DWORD size = sizeof path;
    EXPECT_EQ(RegQueryValueExA(key, "DX81SDK Samples Path", nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(path, "/opt/sdk");
    RegCloseKey(key);

    for (HKEY hive : {HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE}) {
        EXPECT_EQ(setDword(hive, "x", 1), ERROR_ACCESS_DENIED);
        EXPECT_EQ(RegCreateKeyExA(hive, "New", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr), ERROR_ACCESS_DENIED);
        // Asking for write access is refused before existence matters: the machine file has no
        // "http" key, yet the answer is access denied and not file not found.
        EXPECT_EQ(RegOpenKeyExA(hive, "http", 0, KEY_ALL_ACCESS, &key), ERROR_ACCESS_DENIED);
    }
    EXPECT_FALSE(fs::exists(folder() / "machine.reg"));
    // The user's file still holds only its own text, so nothing from the system's file was merged
    // into it.
    EXPECT_EQ(readText(folder() / "classes.reg").find("system"), std::string::npos);
}

TEST_F(Registry, DefaultsToTheHomeConfigFolderAndFailsWhenNoFolderCanBeMade)
{
    unsetenv("XDG_CONFIG_HOME");
    // HOME leads into the temporary root as well, so the fallback folder is not made in the real
    // home.
    setenv("HOME", root_.c_str(), 1);
    HKEY key = createKey(HKEY_CURRENT_USER, kSaverKey);
    ASSERT_EQ(setDword(key, "Speed", 51), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(fs::exists(root_ / ".config" / "tidewander" / "user.reg"));

    // A store that cannot be made fails the write instead of claiming it.
    writeText(root_ / "plainfile", "x");
    // A plain file stands where the folder should be, so no folder can be made below it, not even
    // by root.
    setenv("XDG_CONFIG_HOME", (root_ / "plainfile").c_str(), 1);
    EXPECT_NE(RegCreateKeyExA(HKEY_CURRENT_USER, kSaverKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // key still held the closed handle from above, so null here shows that a failed create clears
    // it.
    EXPECT_EQ(key, nullptr);
    EXPECT_NE(setDword(HKEY_CURRENT_USER, "Speed", 1), ERROR_SUCCESS);
}

struct DamagedCase {
    const char* what;
    std::string text;
};

TEST_F(Registry, DamagedFileReadsEmptyIsReportedOnceAndIsKeptAsideByTheNextWrite)
{
    const std::string good =
        "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orlumin Software\\Screensavers\\Tidewander]\n"
        "\"Speed\"=dword:00000033\n\"Adapter ID\"=hex:01,02,\\\n  03,04\n";
    // The cut cases are slices of the good text. Dropping 9 characters removes "REGEDIT4" and its
    // line end; keeping 30 stops right after "[HKEY_CURRENT_USER\S"; the cut number ends in
    // "dword:000000". The binary case gives its length because it contains a zero byte, which
    // would otherwise end the text early.
    const DamagedCase cases[] = {
        {"empty", ""},
        {"binary", std::string("\x7f"
                               "ELF\0\x01\x02garbage\n",
                               15)},
        {"no header", good.substr(9)},
        {"cut inside a number", good.substr(0, good.find("033") + 1)},
        {"cut inside a continued line", good.substr(0, good.find("  03"))},
        {"cut inside a key line", good.substr(0, 30)},
        {"unclosed text", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"URL1\"=\"http://x\n"},
        {"unknown escape", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"Path\"=\"C:\\temp\"\n"},
        {"another hive", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n"},
        {"bad hex", "REGEDIT4\n[HKEY_CURRENT_USER\\A]\n\"B\"=hex:1,zz\n"},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Also removes the copy kept aside by the previous case, so user.reg.corrupt is free again
        // for this one.
        fs::remove_all(folder());
        writeText(userFile(), c.text);

        testing::internal::CaptureStderr();
        HKEY key = nullptr;
        DWORD speed = 7;
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSaverKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
        // Three reads of the same damaged file in a row, counting the open above, must produce a
        // single message.
        EXPECT_EQ(queryDword(HKEY_CURRENT_USER, "Speed", speed), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(queryDword(HKEY_CURRENT_USER, "Speed", speed), ERROR_FILE_NOT_FOUND);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(countOf(said, "cannot read the registry file"), 1u) << said;
        EXPECT_NE(said.find(userFile().string()), std::string::npos) << said;
        EXPECT_EQ(readText(userFile()), c.text) << "reading never rewrites the file";

        testing::internal::CaptureStderr();
        // The first write since the damage: it has to move the old file aside before a new one
        // takes its name.
        key = createKey(HKEY_CURRENT_USER, kSaverKey);
        ASSERT_EQ(setDword(key, "Speed", 9), ERROR_SUCCESS);
        RegCloseKey(key);
        said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("user.reg.corrupt"), std::string::npos) << said;
        EXPECT_EQ(readText(folder() / "user.reg.corrupt"), c.text);
        speed = 0;
        EXPECT_EQ(queryDword(key = createKey(HKEY_CURRENT_USER, kSaverKey), "Speed", speed), ERROR_SUCCESS);
        EXPECT_EQ(speed, 9u);
        RegCloseKey(key);
    }

    // A second damaged file does not replace the first one kept aside.
    writeText(userFile(), "junk\n");
    EXPECT_EQ(setDword(HKEY_CURRENT_USER, "x", 1), ERROR_SUCCESS);
    // The loop clears the folder only at the start of a round, so the copy from the last case is
    // still there and must survive.
    EXPECT_EQ(readText(folder() / "user.reg.corrupt"), cases[std::size(cases) - 1].text);
    EXPECT_EQ(readText(folder() / "user.reg.corrupt.1"), "junk\n");
}

// Several processes write different values to one key at once; the lock and
// the re-read under it must keep every one of them.
TEST_F(Registry, ConcurrentWritersLoseNothing)
{
    constexpr int kWriters = 3, kValues = 30;
    // Serves as a starting gate: nothing is ever written, and the children wait for the end of the
    // stream.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Without this the child would hold a write end open itself, and its read below would
            // never return.
            close(go[1]);
            char byte;
            // Zero means that the last write end was closed; a byte or an error is not the
            // expected start.
            if (read(go[0], &byte, 1) != 0)
                _exit(3);
            HKEY key = nullptr;
            if (RegCreateKeyExA(HKEY_CURRENT_USER, kSaverKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
                ERROR_SUCCESS)
                _exit(1);
            for (int v = 0; v < kValues; ++v) {
                // Names differ by writer and number, so no write replaces another. All 3 × 30 = 90
                // must be found afterwards, and a value such as 2007 tells writer 2, number 7.
                std::string name = "Writer " + std::to_string(w) + " value " + std::to_string(v);
                if (setDword(key, name.c_str(), DWORD(w * 1000 + v)) != ERROR_SUCCESS)
                    _exit(2);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    close(go[0]);
    close(go[1]); // every child starts at once
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    HKEY key = createKey(HKEY_CURRENT_USER, kSaverKey);
    for (int w = 0; w < kWriters; ++w)
        for (int v = 0; v < kValues; ++v) {
            std::string name = "Writer " + std::to_string(w) + " value " + std::to_string(v);
            DWORD value = 0;
            EXPECT_EQ(queryDword(key, name.c_str(), value), ERROR_SUCCESS) << name;
            EXPECT_EQ(value, DWORD(w * 1000 + v)) << name;
        }
    RegCloseKey(key);
}

// A writer killed at random moments leaves the old file or the new one, whole.
TEST_F(Registry, WriterKilledMidWriteNeverLeavesATornFile)
{
    HKEY key = createKey(HKEY_CURRENT_USER, kSaverKey);
    std::vector<BYTE> initial(40000, 0);
    ASSERT_EQ(RegSetValueExA(key, "Blob", 0, REG_BINARY, initial.data(), DWORD(initial.size())), ERROR_SUCCESS);

    // A fixed seed repeats the same delays on each run, although the moment a kill hits still
    // depends on timing.
    std::mt19937 random(12345);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each write is one uniform blob whose size changes, so a torn
            // file shows as a parse failure or a mixed or short blob.
            close(started[0]);
            std::vector<BYTE> blob;
            for (unsigned n = 1;; ++n) {
                // Odd rounds write 40,000 bytes and even ones 25,000, all set to the low byte of
                // n. A mix of two writes would therefore show in the length or in the contents.
                blob.assign(n % 2 ? 40000 : 25000, BYTE(n));
                RegSetValueExA(key, "Blob", 0, REG_BINARY, blob.data(), DWORD(blob.size()));
                setDword(key, "Count", n);
                // Reports once, after the first pair of writes, so the parent's delay starts when
                // the child is already in its writing loop.
                if (n == 1 && write(started[1], "", 1) != 1)
                    _exit(1);
            }
        }
        // Leaves the child as the only writer, so if it died early the read below would return 0
        // instead of waiting forever.
        close(started[1]);
        char byte;
        ASSERT_EQ(read(started[0], &byte, 1), 1);
        close(started[0]);
        // One write takes a few milliseconds, most of it in fsync.
        usleep(std::uniform_int_distribution<int>(0, 30000)(random));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The child's loop has no normal end, so death by signal confirms that it was still
        // writing when killed.
        ASSERT_TRUE(WIFSIGNALED(status));

        reg::Tree tree;
        std::string error;
        // Must parse after each kill, with no repair in between: the file is read straight from
        // disk, not through the calls.
        ASSERT_TRUE(reg::ParseHive(readText(userFile()), reg::Hive::CurrentUser, tree, error)) << error;
        const reg::Tree::KeyId saver = tree.Find({"Software", "Orlumin Software", "Screensavers", "Tidewander"});
        ASSERT_NE(saver, reg::Tree::kNoKey);
        const reg::Value* blob = tree.FindValue(saver, "Blob");
        ASSERT_NE(blob, nullptr);
        ASSERT_TRUE(blob->data.size() == 40000 || blob->data.size() == 25000) << blob->data.size();
        // Counts how many bytes equal the first one; a whole blob is uniform, so that must be all
        // of them.
        EXPECT_EQ(std::count(blob->data.begin(), blob->data.end(), blob->data[0]), long(blob->data.size()));
    }
    // The dead writers left no lock behind.
    EXPECT_EQ(setDword(key, "After", 1), ERROR_SUCCESS);
    // The write just before this one would hang or fail if a killed process still held the lock.
    RegCloseKey(key);
}

} // namespace

namespace {

TEST_F(Registry, AMegabyteFileReadsEveryValue)
{
    const twtest::BigSettingsFile big = twtest::MakeBigSettingsFile(1 << 20, kSaverKey);
    ASSERT_GE(big.text.size(), size_t(1) << 20);
    writeText(userFile(), big.text);
    std::string lastKey;
    HKEY key = nullptr;
    for (const twtest::BigSettingsFile::Entry& e : big.entries) {
        // Opens a key only when the name differs from the previous entry's, so a run of values in
        // one key shares a handle.
        if (e.key != lastKey) {
            if (key)
                RegCloseKey(key);
            ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, e.key.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS) << e.key;
            lastKey = e.key;
        }
        // Each value in the generated file has to fit in 64 bytes, or the query fails with
        // ERROR_MORE_DATA.
        std::vector<BYTE> got(64);
        DWORD type = 0, size = DWORD(got.size());
        ASSERT_EQ(RegQueryValueExA(key, e.name.c_str(), nullptr, &type, got.data(), &size), ERROR_SUCCESS)
            << e.key << " " << e.name;
        got.resize(size);
        ASSERT_EQ(type, e.type) << e.key << " " << e.name;
        ASSERT_EQ(got, e.data) << e.key << " " << e.name;
    }
    RegCloseKey(key);

    // A write keeps every value and adds its own.
    HKEY saver = createKey(HKEY_CURRENT_USER, kSaverKey);
    ASSERT_EQ(setDword(saver, "Speed", 42), ERROR_SUCCESS);
    RegCloseKey(saver);
    // Checks the rewritten file in one pass with the parser, to show that storing one value did
    // not drop or alter the others.
    reg::Tree tree;
    std::string error;
    ASSERT_TRUE(reg::ParseHive(readText(userFile()), reg::Hive::CurrentUser, tree, error)) << error;
    for (const twtest::BigSettingsFile::Entry& e : big.entries) {
        std::vector<std::string> path;
        ASSERT_TRUE(reg::SplitKeyPath(e.key, path));
        const reg::Value* value = tree.FindValue(tree.Find(path), e.name);
        ASSERT_NE(value, nullptr) << e.key << " " << e.name;
        ASSERT_EQ(value->data, e.data);
    }
}

// What another process or an editor saves is seen by the next call, even a
// change of the same size within the same tick of the file's clock.
TEST_F(Registry, EveryCallSeesTheFileAsItIsNow)
{
    const std::string head = "REGEDIT4\n\n[HKEY_CURRENT_USER\\" + std::string(kSaverKey) + "]\n";
    DWORD speed = 0;
    for (DWORD value = 0x10; value < 0x30; ++value) {
        char line[40];
        // Eight fixed digits keep the file the same length for all 32 values, so a reader that
        // noticed changes by size alone would return an old one.
        std::snprintf(line, sizeof line, "\"Speed\"=dword:%08x\n", unsigned(value));
        writeText(userFile(), head + line); // rewritten in place: same inode, same size
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSaverKey, 0, KEY_READ, &key), ERROR_SUCCESS);
        ASSERT_EQ(queryDword(key, "Speed", speed), ERROR_SUCCESS);
        EXPECT_EQ(speed, value);
        RegCloseKey(key);
    }

    // Another process's write replaces the file; this process's next write
    // keeps what that one stored.
    HKEY key = createKey(HKEY_CURRENT_USER, kSaverKey);
    // The child inherits the open handle, so it must work on both sides of the fork.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        _exit(setDword(key, "Other", 77) == ERROR_SUCCESS ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    DWORD other = 0;
    EXPECT_EQ(queryDword(key, "Other", other), ERROR_SUCCESS);
    EXPECT_EQ(other, 77u);
    // This process must read the file again before writing; storing what it remembered from before
    // the fork would lose "Other".
    ASSERT_EQ(setDword(key, "Mine", 1), ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string file = readText(userFile());
    EXPECT_NE(file.find("\"Other\"=dword:0000004d"), std::string::npos) << file;
    EXPECT_NE(file.find("\"Mine\"=dword:00000001"), std::string::npos) << file;
}

// Joins the same name with backslashes: 3 levels give k\k\k. The length is levels × (name length +
// 1) - 1, so 512 levels of one letter take 1,023 characters.
std::string NestedPath(size_t levels, const std::string& name = "k")
{
    std::string path;
    for (size_t i = 0; i < levels; ++i) {
        if (i)
            path += '\\';
        path += name;
    }
    return path;
}

// Keys as deep and as long as Windows allows read and write; a file with one
// beyond is damaged as a whole, whatever its depth, and kept aside.
TEST_F(Registry, KeysPastTheWindowsLimitsMakeTheFileDamaged)
{
    const std::string deepest = NestedPath(reg::kMaxKeyDepth);
    HKEY key = createKey(HKEY_CURRENT_USER, deepest.c_str());
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(setDword(key, "Bottom", 5), ERROR_SUCCESS);
    RegCloseKey(key);
    // One line for the deep key, not one for every level on its way.
    EXPECT_EQ(countOf(readText(userFile()), "[HKEY_CURRENT_USER"), 1u);
    // The file may exceed the path by only 200 characters, which leaves room for the header and
    // the value but not for the parent keys.
    EXPECT_LT(readText(userFile()).size(), deepest.size() + 200);
    HKEY sub = nullptr;
    // The first path is one level too deep. The second has only half the permitted levels, but its
    // names of 255 characters make it too long.
    for (const std::string& tooDeep : {deepest + "\\k", NestedPath(reg::kMaxKeyDepth / 2, std::string(255, 'n'))}) {
        EXPECT_EQ(
            RegCreateKeyExA(HKEY_CURRENT_USER, tooDeep.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
            ERROR_INVALID_PARAMETER);
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, tooDeep.c_str(), 0, KEY_READ, &sub), ERROR_INVALID_PARAMETER);
    }

    const std::string good = "REGEDIT4\n\n[HKEY_CURRENT_USER\\" + std::string(kSaverKey) + "]\n\"Speed\"=dword:7\n";
    // Each case breaks one limit by itself: the long path has just 129 levels and no name over 255
    // characters. The good key stands before the bad line, yet it must not be served from a
    // damaged file.
    const DamagedCase cases[] = {
        {"513 levels", good + "[HKEY_CURRENT_USER\\" + NestedPath(reg::kMaxKeyDepth + 1) + "]\n"},
        {"380,000 levels", good + "[HKEY_CURRENT_USER\\" + NestedPath(380000) + "]\n\"V\"=dword:1\n"},
        {"a path of 32768 characters",
         good + "[HKEY_CURRENT_USER\\" + NestedPath(128, std::string(255, 'p')) + "\\q]\n"},
        {"a name of 256 characters", good + "[HKEY_CURRENT_USER\\" + std::string(256, 'n') + "]\n"},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder());
        writeText(userFile(), c.text);
        testing::internal::CaptureStderr();
        DWORD speed = 0;
        HKEY saver = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSaverKey, 0, KEY_READ, &saver), ERROR_FILE_NOT_FOUND);
        std::string said = testing::internal::GetCapturedStderr();
        // Messages are cut to 300 characters because the file texts here run to hundreds of
        // thousands.
        EXPECT_EQ(countOf(said, "cannot read the registry file"), 1u) << said.substr(0, 300);
        EXPECT_TRUE(said.find("levels") != std::string::npos || said.find("characters") != std::string::npos ||
                    said.find("invalid key name") != std::string::npos)
            << said.substr(0, 300);

        testing::internal::CaptureStderr();
        saver = createKey(HKEY_CURRENT_USER, kSaverKey);
        ASSERT_EQ(setDword(saver, "Speed", 9), ERROR_SUCCESS);
        EXPECT_EQ(queryDword(saver, "Speed", speed), ERROR_SUCCESS);
        EXPECT_EQ(speed, 9u);
        RegCloseKey(saver);
        // Ends the capture begun above; the next round cannot start its own while this one is
        // open.
        testing::internal::GetCapturedStderr();
        // Compares inside EXPECT_TRUE so that a failure does not print both huge texts.
        EXPECT_TRUE(readText(folder() / "user.reg.corrupt") == c.text) << "the damaged file is kept aside whole";
        // A small new file shows that nothing of the damaged text was carried over.
        EXPECT_LT(fs::file_size(userFile()), 1000u);
    }
}

// Runs check in a child process that cannot write the settings folder: as
// root, with the rights of an ordinary user (root writes through any mode
// bits); otherwise as the owner of a folder whose write bit is gone. The
// child's findings come back through a pipe; empty means all held.
std::string RunWithoutWriteAccess(const fs::path& top, const fs::path& folder,
                                  const std::function<std::string()>& check)
{
    // Opens each folder from the parent up to top for other users, since mkdtemp makes its folder
    // private and the child could not pass through it. The length test ends the climb at top, so
    // folder must lie below it.
    for (fs::path up = folder.parent_path(); up.string().size() >= top.string().size(); up = up.parent_path())
        fs::permissions(up, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    // Everyone may list and enter the folder, but nobody may create, rename or delete in it.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    int report[2];
    if (pipe(report) != 0)
        return "no pipe";
    pid_t pid = fork();
    if (pid < 0)
        return "no fork";
    if (pid == 0) {
        close(report[0]);
        std::string found;
        if (geteuid() == 0) {
            const uid_t nobody = 65534;
            // The order matters: groups go first and the user id last, because a process that has
            // given up root may no longer change its groups.
            if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
                setresuid(nobody, nobody, nobody) != 0)
                found = "skip: cannot take an ordinary user's rights";
        }
        if (found.empty())
            found = check();
        // With nothing to report this writes zero bytes, and the parent simply sees the end of the
        // stream.
        if (write(report[1], found.data(), found.size()) < 0)
            _exit(2);
        _exit(0);
    }
    // The parent's own write end must be closed, or the loop below would never reach the end of
    // the stream.
    close(report[1]);
    std::string found;
    char buffer[512];
    // Reads everything before waiting for the child; the other way round, a long report could fill
    // the pipe and block both.
    for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;)
        found.append(buffer, size_t(got));
    close(report[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Gives the owner write access again, without which TearDown could not empty the folder when
    // not run as root.
    fs::permissions(folder, fs::perms::owner_all);
    // Makes a crash visible: a child that died before reporting would otherwise look like one that
    // found nothing wrong.
    if (!WIFEXITED(status))
        found += " (the child died)";
    return found;
}

TEST_F(Registry, AReadOnlyFolderReadsItsValuesAndRefusesWrites)
{
    HKEY key = createKey(HKEY_CURRENT_USER, (std::string(kSaverKey) + "\\Screen 1").c_str());
    ASSERT_EQ(setDword(key, "Width", 800), ERROR_SUCCESS);
    RegCloseKey(key);
    // Both keys and their values must be stored now, while the folder can still be written.
    key = createKey(HKEY_CURRENT_USER, kSaverKey);
    ASSERT_EQ(setDword(key, "Speed", 51), ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string before = readText(userFile());

    const std::string found = RunWithoutWriteAccess(root_, folder(), [&]() -> std::string {
        std::string wrong;
        // Collects failures as text instead of using the test macros, because this runs in the
        // child and only the returned string reaches the parent.
        auto expect = [&](bool ok, const char* what) {
            if (!ok)
                wrong += std::string(what) + "; ";
        };
        HKEY saver = nullptr, screen = nullptr, missing = nullptr;
        // Asking for full access must not fail by itself: the key exists, so create only opens it
        // and nothing has to be written.
        expect(RegCreateKeyExA(HKEY_CURRENT_USER, kSaverKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &saver, nullptr) ==
                   ERROR_SUCCESS,
               "the stored key opens with full access");
        expect(RegCreateKeyExA(saver, "Screen 1", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &screen, nullptr) ==
                   ERROR_SUCCESS,
               "a stored subkey opens");
        DWORD speed = 0, width = 0;
        expect(queryDword(saver, "Speed", speed) == ERROR_SUCCESS && speed == 51, "Speed reads 51");
        expect(queryDword(screen, "Width", width) == ERROR_SUCCESS && width == 800, "Width reads 800");
        // Storing 51 over 51 changes nothing, so it must succeed without touching the file; 52 on
        // the next line needs a write and is refused.
        expect(setDword(saver, "Speed", 51) == ERROR_SUCCESS, "storing the value already stored succeeds");
        expect(setDword(saver, "Speed", 52) == ERROR_ACCESS_DENIED, "a change is refused");
        expect(setDword(saver, "New", 1) == ERROR_ACCESS_DENIED, "a new value is refused");
        expect(RegCreateKeyExA(saver, "Screen 2", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &missing, nullptr) ==
                   ERROR_ACCESS_DENIED,
               "a new key is refused");
        // Reads once more, so a refused 52 that lingered in memory would be caught.
        expect(queryDword(saver, "Speed", speed) == ERROR_SUCCESS && speed == 51, "a refused write changes nothing");
        RegCloseKey(screen);
        RegCloseKey(saver);
        return wrong;
    });
    // The prefix comes from the helper when root could not change to an ordinary user; the checks
    // did not run then, so the test is skipped, not passed.
    if (found.rfind("skip:", 0) == 0)
        GTEST_SKIP() << found;
    EXPECT_EQ(found, "");
    EXPECT_EQ(readText(userFile()), before);
    // A refused write must not leave its temporary file behind.
    EXPECT_FALSE(fs::exists(folder() / "user.reg.tmp"));
}

} // namespace
