// The generator's exact rule, run-time libraries with built-in modules, the
// module resources and the process services.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/win32/crt_random.h"
#include "platform/win32/library.h"
#include "platform/win32/module_resources.h"
#include "platform/win32/process.h"

namespace {

TEST(CrtRandom, SeedZeroFollowsTheRule)
{
    crt_srand(0);
    // state = state * 214013 + 2531011; value = (state >> 16) & 0x7fff
    uint32_t state = 0;
    for (int i = 0; i < 1000; ++i) {
        state = state * 214013u + 2531011u;
        ASSERT_EQ(crt_rand(), static_cast<int>((state >> 16) & 0x7fff)) << "draw " << i;
    }
    crt_srand(0);
    EXPECT_EQ(crt_rand(), 38);
    EXPECT_EQ(crt_rand(), 7719);
    EXPECT_EQ(crt_rand(), 21238);
}

TEST(CrtRandom, ReseedingRepeatsTheSequence)
{
    crt_srand(12345);
    const int a = crt_rand(), b = crt_rand();
    crt_srand(12345);
    EXPECT_EQ(crt_rand(), a);
    EXPECT_EQ(crt_rand(), b);
}

INT_PTR FakeExport()
{
    return 42;
}

TEST(Library, BuiltinModuleExportsAreFoundByName)
{
    static const win32::BuiltinExport exports[] = {{"Answer", &FakeExport}};
    static const win32::BuiltinModule module = {"TESTMOD", exports, 1};
    win32::RegisterBuiltinModule(&module);
    HMODULE handle = GetModuleHandleA("testmod.dll");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(LoadLibraryA("TESTMOD"), handle);
    FARPROC answer = GetProcAddress(handle, "Answer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(GetProcAddress(handle, "Missing"), nullptr);

    // A module registered again under the same name replaces the old table.
    static const win32::BuiltinModule lacking = {"TESTMOD", exports, 0};
    win32::RegisterBuiltinModule(&lacking);
    EXPECT_EQ(GetProcAddress(GetModuleHandleA("TESTMOD"), "Answer"), nullptr);
    win32::UnregisterBuiltinModule("TESTMOD");
    EXPECT_EQ(GetModuleHandleA("TESTMOD"), nullptr);
}

TEST(Library, WindowsComponentsDoNotLoad)
{
    EXPECT_EQ(LoadLibraryA("PASSWORD.CPL"), nullptr);
    EXPECT_EQ(LoadLibraryA("MPR.DLL"), nullptr);
    EXPECT_EQ(LoadLibraryA(""), nullptr);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
}

TEST(Library, SharedObjectsLoadThroughDlopen)
{
    HMODULE libm = LoadLibraryA("libm.so.6");
    ASSERT_NE(libm, nullptr);
    EXPECT_NE(GetProcAddress(libm, "cos"), nullptr);
    EXPECT_TRUE(FreeLibrary(libm));
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
}

const BYTE sky[] = {1, 2, 3, 4};
const BYTE mesh[] = {9};
const win32::ResourceEntry resources[] = {
    {"DDS", 107, sky, sizeof sky},
    {"DDS", 140, mesh, sizeof mesh},
    {"OTHER", 141, mesh, sizeof mesh},
};
const win32::StringEntry strings[] = {{1000, "Ocean"}, {2100, "There was a problem."}};

class ModuleResourcesTest : public testing::Test {
protected:
    void SetUp() override
    {
        table.resources = resources;
        table.resourceCount = 3;
        table.strings = strings;
        table.stringCount = 2;
        win32::SetModuleResources(&table);
    }
    void TearDown() override { win32::SetModuleResources(nullptr); }
    win32::ModuleResources table;
};

TEST_F(ModuleResourcesTest, FindsByTypeNameAndId)
{
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(107), "dds");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, found), 4u);
    EXPECT_EQ(LockResource(LoadResource(nullptr, found)), sky);
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(0), "DDS"), nullptr);
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(141), "DDS"), nullptr);
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(107), MAKEINTRESOURCEA(10)), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
}

TEST_F(ModuleResourcesTest, LoadStringTruncatesAndTerminates)
{
    char buffer[6];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(LoadStringA(nullptr, 1000, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "Ocean");
    char small[4];
    EXPECT_EQ(LoadStringA(nullptr, 2100, small, sizeof small), 3);
    EXPECT_STREQ(small, "The");
    std::strcpy(small, "abc");
    EXPECT_EQ(LoadStringA(nullptr, 9999, small, sizeof small), 0);
    EXPECT_STREQ(small, "abc");
}

TEST(Process, CommandLineQuotesOnlyWhatHoldsASpace)
{
    const char* argv[] = {"/opt/my saver/tidewander", "/p", "1234", "two words"};
    char line[128];
    win32::BuildCommandLine(4, argv, line, sizeof line);
    EXPECT_STREQ(line, "\"/opt/my saver/tidewander\" /p 1234 \"two words\"");
    const char* plain[] = {"tidewander", "/s"};
    win32::BuildCommandLine(2, plain, line, sizeof line);
    EXPECT_STREQ(line, "tidewander /s");
}

TEST(Process, CommandLineOfThisProcessStartsWithItsPath)
{
    const char* line = GetCommandLineA();
    ASSERT_NE(line, nullptr);
    EXPECT_NE(std::strstr(line, "platform_win32_tests"), nullptr) << line;
}

TEST(Process, VersionIsNtFamily)
{
    OSVERSIONINFOA info {};
    EXPECT_FALSE(GetVersionExA(&info)) << "a zero size field must be refused";
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
}

// Idle priority is the scheduler's idle class, unless TW_NO_IDLE_PRIORITY=1
// keeps the normal one. Each case runs on a thread of its own.
TEST(Process, IdlePriorityIsTheIdleClassUnlessTestsTurnItOff)
{
    const struct {
        const char* noIdle; // nullptr: unset
        int expected;
    } cases[] = {{nullptr, SCHED_IDLE}, {"0", SCHED_IDLE}, {"1", SCHED_OTHER}};
    const char* saved = std::getenv("TW_NO_IDLE_PRIORITY");
    const std::string before = saved ? saved : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.noIdle ? c.noIdle : "unset");
        if (c.noIdle)
            setenv("TW_NO_IDLE_PRIORITY", c.noIdle, 1);
        else
            unsetenv("TW_NO_IDLE_PRIORITY");
        BOOL set = FALSE;
        int policy = -1;
        std::thread([&] {
            set = SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
            sched_param param {};
            pthread_getschedparam(pthread_self(), &policy, &param);
        }).join();
        EXPECT_TRUE(set);
        EXPECT_EQ(policy, c.expected);
    }
    if (saved)
        setenv("TW_NO_IDLE_PRIORITY", before.c_str(), 1);
    else
        unsetenv("TW_NO_IDLE_PRIORITY");
    EXPECT_FALSE(SetThreadPriority(reinterpret_cast<HANDLE>(1), THREAD_PRIORITY_IDLE)) << "only this thread";
}

} // namespace
