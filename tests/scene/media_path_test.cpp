// The media-file search and the bounded text copy, on real files in a
// temporary folder and the registry store pointed at it.
#include "scene/mesh_files.h"

#include "platform/win32/registry.h"
#include "platform/win32/registry_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
namespace reg = win32::registry;

namespace {

// The count is the buffer size with the terminator included: 5 leaves room for the four letters of
// "Tide", and 1 for the terminator alone.
TEST(CopyStringTest, BoundsAndWholeCopies)
{
    struct Case {
        DWORD count;
        const char* expected;
    };
    // DWORD(-1) is the largest count, far beyond the 32-byte buffer, so the copy has to stop at
    // the source's end and must not pad.
    for (const Case c :
         {Case{5, "Tide"}, Case{DWORD(-1), "Tidewand"}, Case{1, ""}, Case{9, "Tidewand"}, Case{20, "Tidewand"}}) {
        char buffer[32];
        // The filler makes a missing terminator visible, since the compared string would then run
        // on into x's.
        std::memset(buffer, 'x', sizeof buffer);
        CopyString(buffer, "Tidewand", c.count);
        EXPECT_STREQ(buffer, c.expected) << c.count;
    }
    char untouched[4] = "abc";
    // A count of 0 writes nothing, not even a terminator; a null source or destination makes the
    // call do nothing.
    CopyString(untouched, "zzz", 0);
    CopyString(untouched, nullptr, 3);
    CopyString(nullptr, "zzz", 3);
    EXPECT_STREQ(untouched, "abc");
}

class MediaPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name into its argument, so this must be a writable array.
        char pattern[] = "/tmp/tw-media-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directories(root / "config" / "tidewander");
        fs::create_directories(root / "work");
        fs::create_directories(root / "sdk" / "Media");
        // The old value is copied before setenv, which may invalidate the pointer from getenv.
        // hadConfig tells an unset variable from an empty one, so TearDown can restore either.
        const char* home = std::getenv("XDG_CONFIG_HOME");
        savedConfig = home ? home : "";
        hadConfig = home != nullptr;
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        savedDirectory = fs::current_path();
        fs::current_path(root / "work");
    }
    void TearDown() override
    {
        // Leave the temporary folder before it is removed, or the process would be left in a
        // deleted directory.
        fs::current_path(savedDirectory);
        if (hadConfig)
            setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(root);
    }
    void Touch(const fs::path& file) { std::ofstream(file) << "x"; }
    // Each call builds a fresh tree and overwrites machine.reg, so the last call alone counts. The
    // size includes the terminator. The temporary stream closes at the end of its statement, so
    // the file is complete before the test reads it.
    void SetSdkPath(const std::string& value, DWORD type = REG_SZ)
    {
        reg::Tree machine;
        bool created = false;
        const reg::Tree::KeyId key = machine.FindOrCreate({"Software", "Microsoft", "DirectX SDK"}, &created);
        machine.SetValue(key, "DX81SDK Samples Path", type, reinterpret_cast<const BYTE*>(value.c_str()),
                         value.size() + 1);
        std::ofstream(root / "config" / "tidewander" / "machine.reg")
            << reg::FormatHive(machine, reg::Hive::LocalMachine);
    }

    fs::path root;
    fs::path savedDirectory;
    std::string savedConfig;
    bool hadConfig = false;
};

TEST_F(MediaPathTest, MediaDirectoryComesFromTheMachineKey)
{
    EXPECT_STREQ(GetMediaDirectory(), "");
    SetSdkPath("C:\\DXSDK");
    EXPECT_STREQ(GetMediaDirectory(), "C:\\DXSDK\\Media\\");
    // The bytes are the same text as before; only the type differs, so the type must be what
    // rejects them.
    SetSdkPath("C:\\DXSDK", REG_DWORD);
    EXPECT_STREQ(GetMediaDirectory(), "") << "a value that is not text names no directory";
    // 255 characters and the seven of "\Media\" make 262, more than a 260-byte path can hold.
    SetSdkPath(std::string(255, 'd'));
    EXPECT_STREQ(GetMediaDirectory(), "") << "no room for the suffix";
}

TEST_F(MediaPathTest, CandidatesInOrder)
{
    char path[260];
    // Only in the current directory, named with a directory that does not exist.
    Touch(root / "work" / "sail.jpg");
    // There is no work/textures, so the search falls back to the file part and returns it without
    // a directory.
    EXPECT_EQ(LocateMediaFile(path, "textures\\sail.jpg"), S_OK);
    EXPECT_STREQ(path, "sail.jpg");

    // The full path wins when it opens.
    EXPECT_EQ(LocateMediaFile(path, "sail.jpg"), S_OK);
    EXPECT_EQ(std::string(path), (root / "work" / "sail.jpg").string());

    // Only in the media directory: that directory followed by the file part.
    SetSdkPath((root / "sdk").string());
    Touch(root / "sdk" / "Media" / "hull.jpg");
    EXPECT_EQ(LocateMediaFile(path, "models\\hull.jpg"), S_OK);
    // The result keeps its backslashes although the file was created with slashes, so callers get
    // a path in Windows form.
    EXPECT_EQ(std::string(path), (root / "sdk").string() + "\\Media\\hull.jpg");

    // Nowhere: the name unchanged and a failure.
    EXPECT_EQ(LocateMediaFile(path, "missing.jpg"), E_FAIL);
    EXPECT_STREQ(path, "missing.jpg");
    fs::create_directories(root / "work" / "sub");
    EXPECT_EQ(LocateMediaFile(path, "sub"), E_FAIL) << "a directory is not a file";
    EXPECT_EQ(LocateMediaFile(nullptr, "x"), E_INVALIDARG);
    EXPECT_EQ(LocateMediaFile(path, nullptr), E_INVALIDARG);
}

TEST_F(MediaPathTest, LongNamesStayInsideTheBuffer)
{
    // The 16 bytes past the 260 of a path are a guard: a 400-letter name must be cut to 259 and a
    // terminator, leaving path[260] as it was.
    char path[260 + 16];
    std::memset(path, 'x', sizeof path);
    const std::string longName(400, 'n');
    EXPECT_EQ(LocateMediaFile(path, longName.c_str()), E_FAIL);
    EXPECT_EQ(std::strlen(path), 259u);
    EXPECT_EQ(path[260], 'x');
}

} // namespace
