// The generator's exact rule, run-time libraries with built-in modules, the
// module resources, icon files, the process services and the clocks across a
// stop.
#include <gtest/gtest.h>

#include <png.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include <cstring>
#include <thread>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/clock.h"
#include "platform/win32/crt_random.h"
#include "platform/win32/icons.h"
#include "platform/win32/library.h"
#include "platform/win32/module_resources.h"
#include "platform/win32/process.h"

namespace {

// Exercises Windows-style run-time calls as they behave on Linux, mostly by comparing their
// answers with values worked out independently. The library and resource tests register small
// static tables and look them up again, so they must unregister them to leave the shared state as
// it was. The icon tests build PNG and icon bytes in memory and feed them to the decoder, both
// whole and damaged. The process and clock tests measure real threads and a real stopped child,
// which is why they take seconds and allow some tolerance.
TEST(CrtRandom, SeedZeroFollowsTheRule)
{
    crt_srand(0);
    // state = state * 214013 + 2531011; value = (state >> 16) & 0x7fff
    uint32_t state = 0;
    // The state must be 32 bits and unsigned so that it wraps modulo 2^32. The first step gives
    // 2531011, and 2531011 >> 16 is 38, the first value expected further down.
    for (int i = 0; i < 1000; ++i) {
        state = state * 214013u + 2531011u;
        ASSERT_EQ(crt_rand(), static_cast<int>((state >> 16) & 0x7fff)) << "draw " << i;
    }
    crt_srand(0);
    // Fixed numbers guard against the generator and the loop above sharing the same mistake.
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

INT_PTR FakeExport() { return 42; }

TEST(Library, BuiltinModuleExportsAreFoundByName)
{
    // Static storage keeps the table and its exports valid for the whole run, however long the
    // registration lasts.
    static const win32::BuiltinExport exports[] = {{"Answer", &FakeExport}};
    static const win32::BuiltinModule module = {"TESTMOD", exports, 1};
    win32::RegisterBuiltinModule(&module);
    // Finding the module requires ignoring both letter case and the .dll ending, since it was
    // registered as "TESTMOD".
    HMODULE handle = GetModuleHandleA("testmod.dll");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(LoadLibraryA("TESTMOD"), handle);
    FARPROC answer = GetProcAddress(handle, "Answer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(GetProcAddress(handle, "Missing"), nullptr);

    // A module registered again under the same name replaces the old table.
    static const win32::BuiltinModule lacking = {"TESTMOD", exports, 0};
    // The export array is the same but its count is 0, so "Answer" must now be missing: the lookup
    // has to respect the count.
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
    // The name of the C math library on glibc systems, so this test needs such a system.
    HMODULE libm = LoadLibraryA("libm.so.6");
    ASSERT_NE(libm, nullptr);
    EXPECT_NE(GetProcAddress(libm, "cos"), nullptr);
    EXPECT_TRUE(FreeLibrary(libm));
    // A null name asks for the program itself, which has a handle without being loaded by the
    // test.
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
}

const BYTE sky[] = {1, 2, 3, 4};
const BYTE mesh[] = {9};
// Entry 141 reuses the mesh bytes under another type, so a lookup that compared only ids would
// wrongly find it as "DDS".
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
    // Clears the registered pointer before the fixture, and the table inside it, is destroyed.
    void TearDown() override { win32::SetModuleResources(nullptr); }
    win32::ModuleResources table;
};

TEST_F(ModuleResourcesTest, FindsByTypeNameAndId)
{
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(107), "dds");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, found), 4u);
    // Compares addresses, not contents: the caller gets the registered bytes themselves.
    EXPECT_EQ(LockResource(LoadResource(nullptr, found)), sky);
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(0), "DDS"), nullptr);
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(141), "DDS"), nullptr);
    // Here the type is a small number packed into a pointer, so the lookup must not read it as
    // text.
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(107), MAKEINTRESOURCEA(10)), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
}

TEST_F(ModuleResourcesTest, LoadStringTruncatesAndTerminates)
{
    char buffer[6];
    std::memset(buffer, 'x', sizeof buffer);
    // Six bytes hold the five letters and the terminator exactly; the returned length leaves out
    // the terminator.
    EXPECT_EQ(LoadStringA(nullptr, 1000, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "Ocean");
    char small[4];
    // Four bytes leave room for three letters and the terminator, so "There was a problem." is cut
    // to "The".
    EXPECT_EQ(LoadStringA(nullptr, 2100, small, sizeof small), 3);
    EXPECT_STREQ(small, "The");
    std::strcpy(small, "abc");
    // An unknown id returns 0 and must leave the caller's buffer as it was.
    EXPECT_EQ(LoadStringA(nullptr, 9999, small, sizeof small), 0);
    EXPECT_STREQ(small, "abc");
}

// A PNG of one colour, written by libpng's own encoder.
std::vector<uint8_t> SolidPng(int edge, uint8_t red)
{
    std::vector<uint8_t> pixels(size_t(edge) * edge * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
        pixels[i] = red, pixels[i + 1] = 20, pixels[i + 2] = 30, pixels[i + 3] = 200;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = png_uint_32(edge);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the size needed; the second call does the writing.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
    // Trims the buffer to the size that the writing call reported.
    out.resize(size);
    return out;
}

// Lays out an icon file: a 6-byte header, one 16-byte entry for each image, then the image bytes
// in the same order. With two images the first one starts at 6 + 32 = 38. The count goes into a
// single byte, so at most 255 images fit.
std::vector<uint8_t> IconFileOf(const std::vector<std::vector<uint8_t>>& images)
{
    std::vector<uint8_t> out = {0, 0, 1, 0, uint8_t(images.size()), 0};
    auto le32 = [&](size_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    size_t offset = 6 + 16 * images.size();
    for (const auto& image : images) {
        // The width and height bytes stay 0, so the sizes the tests expect can only come from the
        // image data.
        out.insert(out.end(), {0, 0, 0, 0, 1, 0, 32, 0});
        le32(image.size());
        le32(offset);
        offset += image.size();
    }
    for (const auto& image : images)
        out.insert(out.end(), image.begin(), image.end());
    return out;
}

TEST(IconFiles, EveryPngEntryDecodesSmallestFirst)
{
    // The larger image is stored first, so finding 16 before 32 shows that the decoder orders them
    // itself.
    const std::vector<uint8_t> file = IconFileOf({SolidPng(32, 200), SolidPng(16, 100)});
    const std::vector<win32::IconImage> images = win32::DecodeIconFile(file.data(), file.size());
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].width, 16);
    EXPECT_EQ(images[1].height, 32);
    EXPECT_EQ(images[0].rgba.size(), 16u * 16u * 4u);
    // A red of 200 with an alpha of 200 comes back unchanged, so the colours are not multiplied by
    // alpha.
    EXPECT_EQ((std::vector<uint8_t>(images[1].rgba.begin(), images[1].rgba.begin() + 4)),
              (std::vector<uint8_t>{200, 20, 30, 200}));
}

TEST(IconFiles, UnreadableFilesGiveNoImagesAndUnreadableEntriesAreLeftOut)
{
    const std::vector<uint8_t> good = SolidPng(16, 1);
    std::vector<uint8_t> truncated = good;
    truncated.resize(truncated.size() / 2);
    std::vector<uint8_t> bitmap(40 + 16 * 16 * 4, 0);
    bitmap[0] = 40; // a BITMAPINFOHEADER, which the icons here never use
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t images;
    };
    // The short files probe each length check. The one claiming 9 entries would need 6 + 144 = 150
    // bytes but has 10.
    std::vector<Case> cases = {
        {"empty", {}, 0},
        {"header only", {0, 0, 1, 0}, 0},
        {"no entries", {0, 0, 1, 0, 0, 0}, 0},
        {"more entries than bytes", {0, 0, 1, 0, 9, 0, 0, 0, 0, 0}, 0},
        {"a truncated image beside a good one", IconFileOf({truncated, good}), 1},
        {"a bitmap entry beside a good one", IconFileOf({bitmap, good}), 1},
    };
    std::vector<uint8_t> cursor = IconFileOf({good});
    // Byte 2 holds the file type: 1 is an icon, 2 a cursor.
    cursor[2] = 2;
    cases.push_back({"a cursor file", cursor, 0});
    std::vector<uint8_t> outside = IconFileOf({good});
    // Bytes 12 to 15 of an entry hold its offset. The low byte goes from 22 to 240, which moves
    // the end of the image 218 bytes beyond the file.
    outside[6 + 12] = 0xF0; // offset far past the end
    cases.push_back({"an entry outside the file", outside, 0});
    std::vector<uint8_t> wrapping = IconFileOf({good});
    // Bytes 8 to 11 hold the size, now 0xFFFFFFFF. Added to the offset 22 in 32 bits it wraps to
    // 21, which would look as if it lay inside the file.
    for (int i = 8; i < 12; ++i)
        wrapping[6 + i] = 0xFF; // a size that wraps around with its offset
    cases.push_back({"an entry whose size wraps", wrapping, 0});
    for (const Case& c : cases)
        EXPECT_EQ(win32::DecodeIconFile(c.bytes.data(), c.bytes.size()).size(), c.images) << c.what;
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
    // Ties the test to the name of its executable; renaming that target breaks this check.
    EXPECT_NE(std::strstr(line, "platform_win32_tests"), nullptr) << line;
}

// A thread that spins shows in the process's CPU time; the start is in the past.
TEST(Process, TimesCountEveryThreadAndTheStartIsPast)
{
    win32::ProcessTimes before, after;
    ASSERT_TRUE(win32::ReadProcessTimes(static_cast<int>(getpid()), &before));
    // Spins for 0.3 s of its own CPU time, however busy the machine is.
    std::thread spinner([] {
        timespec t{};
        // This clock counts only the CPU time of the calling thread and starts near zero for a new
        // thread.
        do
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        while (static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9 < 0.3);
    });
    spinner.join();
    ASSERT_TRUE(win32::ReadProcessTimes(static_cast<int>(getpid()), &after));
    // Leaves 0.1 s of slack for coarse accounting. The spinner has already been joined, so the
    // time of finished threads must be counted too.
    EXPECT_GE(after.userSeconds + after.systemSeconds - before.userSeconds - before.systemSeconds, 0.2);
    EXPECT_EQ(after.startSeconds, before.startSeconds);
    const double sinceStart = win32::SecondsSinceProcessStart();
    // One thread cannot use 0.3 s of CPU in less real time, so the process is at least that old,
    // less a small rounding allowance.
    EXPECT_GE(sinceStart, 0.3 - 0.02) << "the spin alone took 0.3 s";
    EXPECT_LT(sinceStart, 3600);
    EXPECT_FALSE(win32::ReadProcessTimes(-1, &after));
}

TEST(Process, VersionIsNtFamily)
{
    OSVERSIONINFOA info{};
    EXPECT_FALSE(GetVersionExA(&info)) << "a zero size field must be refused";
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
}

// A host stops a saver while its unlock dialog is up: the sea and the camera
// must go on from where they were, not jump by the time it was stopped.
TEST(Clock, TimeSpentStoppedDoesNotPass)
{
    struct Gaps {
        int64_t wallNs, performanceNs;
        DWORD milliseconds;
    };
    // The first pipe tells the parent that the child has begun its readings; the second brings
    // back the largest gaps.
    int ready[2], result[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(result), 0);
    // The stop must hit a separate process, or it would halt the test itself.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        win32::HoldClocksWhileStopped();
        // The system's monotonic clock keeps running while a process is stopped, so it serves as
        // the control for the two clocks under test.
        const auto wall = [] {
            timespec t{};
            clock_gettime(CLOCK_MONOTONIC, &t);
            return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
        };
        Gaps largest{};
        LARGE_INTEGER counter;
        QueryPerformanceCounter(&counter);
        int64_t lastWall = wall(), lastCounter = counter.QuadPart;
        DWORD lastMs = timeGetTime();
        if (write(ready[1], "r", 1) != 1)
            _exit(1);
        // At least 4 s of readings 10 ms apart, so the stop about 0.3 s after the start falls
        // between two of them.
        for (int i = 0; i < 400; ++i) {
            usleep(10000);
            QueryPerformanceCounter(&counter);
            const int64_t nowWall = wall();
            const DWORD nowMs = timeGetTime();
            largest.wallNs = std::max(largest.wallNs, nowWall - lastWall);
            largest.performanceNs = std::max(largest.performanceNs, int64_t(counter.QuadPart) - lastCounter);
            // Unsigned subtraction gives the right gap even if the millisecond counter wraps
            // between two readings.
            largest.milliseconds = std::max(largest.milliseconds, nowMs - lastMs);
            lastWall = nowWall, lastCounter = counter.QuadPart, lastMs = nowMs;
        }
        // _exit ends the child without running the test framework's remaining work a second time.
        _exit(write(result[1], &largest, sizeof largest) == sizeof largest ? 0 : 1);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    usleep(300000);
    kill(child, SIGSTOP);
    int status = 0;
    // WUNTRACED makes the wait return once the child has stopped, so the two seconds below are
    // counted from a real stop.
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status));
    sleep(2);
    kill(child, SIGCONT);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Gaps largest{};
    ASSERT_EQ(read(result[0], &largest, sizeof largest), ssize_t(sizeof largest));
    // Without this check the test could pass for the wrong reason, with no stop between two
    // readings.
    EXPECT_GE(largest.wallNs, 1900000000) << "the stop fell inside the readings";
    EXPECT_LT(largest.performanceNs, 1000000000);
    EXPECT_LT(largest.milliseconds, 1000u);
    for (int fd : {ready[0], ready[1], result[0], result[1]})
        close(fd);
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
    // Copies the text because setenv and unsetenv may invalidate the pointer; afterwards saved
    // only tells whether the variable was set.
    const std::string before = saved ? saved : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.noIdle ? c.noIdle : "unset");
        if (c.noIdle)
            setenv("TW_NO_IDLE_PRIORITY", c.noIdle, 1);
        else
            unsetenv("TW_NO_IDLE_PRIORITY");
        BOOL set = FALSE;
        int policy = -1;
        // The idle class stays with the thread that took it. A short-lived thread keeps it off the
        // test runner and gives the next case a normal start.
        std::thread([&] {
            set = SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
            sched_param param{};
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
