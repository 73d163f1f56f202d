// The settings store's cost: one parse of files from 64 KB to 1 MB (time per
// byte stays flat when parsing is linear), and what a saver's start-up spends
// on settings with a 1 MB file: LoadSettings for two monitors plus the
// password and media-path reads, on the first read of the file and cached.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/win32/registry.h"
#include "platform/win32/registry_store.h"
#include "shell/ocean_saver_app.h"
#include "tests/support/big_settings_file.h"

namespace {

namespace fs = std::filesystem;
namespace reg = win32::registry;

const char* const kSaverKey = "Software\\Orlumin Software\\Screensavers\\Tidewander";

void ParseHive(benchmark::State& state)
{
    const std::string text = twtest::MakeBigSettingsFile(size_t(state.range(0)) << 10, kSaverKey).text;
    for (auto _ : state) {
        reg::Tree tree;
        std::string error;
        if (!reg::ParseHive(text, reg::Hive::CurrentUser, tree, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(tree.KeyCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(ParseHive)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

// A store in a temporary folder holding a 1 MB user.reg with the saver's own
// values among the generated ones, and an application with two monitors.
class StartUp {
public:
    StartUp()
    {
        char pattern[] = "/tmp/tw-registry-bench-XXXXXX";
        folder_ = mkdtemp(pattern) ? pattern : "";
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        fs::create_directories(folder_ + "/tidewander");
        std::string text = twtest::MakeBigSettingsFile(1 << 20, kSaverKey).text;
        text += "[HKEY_CURRENT_USER\\" + std::string(kSaverKey) +
                "]\n\"Speed\"=dword:00000033\n"
                "\"Wind Srength\"=dword:00000014\n\"Water Quality\"=dword:00000005\n";
        for (int screen = 1; screen <= 2; ++screen)
            text += "[HKEY_CURRENT_USER\\" + std::string(kSaverKey) + "\\Screen " + std::to_string(screen) +
                    "]\n\"Width\"=dword:00000320\n\"Height\"=dword:00000258\n\"Format\"=dword:00000016\n";
        path_ = folder_ + "/tidewander/user.reg";
        std::ofstream(path_, std::ios::binary) << text;
        for (int m = 0; m < 2; ++m) {
            app.monitors[m].adapterIndex = m;
            app.adapters[m] = new AdapterRecord{};
            app.adapters[m]->monitorIndex = m;
        }
        app.monitorCount = app.adapterCount = 2;
    }
    ~StartUp()
    {
        app.FreeAdapterRecords();
        unsetenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Another modification time, well in the past as a saver's file is: the
    // next call reads the file as a new version, and trusts its identity.
    void MakeNewVersion()
    {
        ++version_;
        timespec times[2] = {{0, UTIME_OMIT}, {1700000000 + version_, 0}};
        utimensat(AT_FDCWD, path_.c_str(), times, 0);
    }

    // The settings reads of Initialize: the saver's key with the display and
    // sound values, the password flag and the media path.
    void ReadAtStartUp()
    {
        app.LoadSettings();
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key) == ERROR_SUCCESS)
            RegCloseKey(key);
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX SDK", 0, KEY_READ, &key) == ERROR_SUCCESS)
            RegCloseKey(key);
    }

    COceanSaverApp app;

private:
    std::string folder_, path_;
    long version_ = 0;
};

void StartUpFirstRead(benchmark::State& state)
{
    StartUp startUp;
    for (auto _ : state) {
        state.PauseTiming();
        startUp.MakeNewVersion();
        state.ResumeTiming();
        startUp.ReadAtStartUp();
    }
    if (startUp.app.settings.number(SaverSettings::Speed) != 0x33 ||
        startUp.app.adapters[1]->preferredMode.width != 800)
        state.SkipWithError("the stored values were not read");
}
BENCHMARK(StartUpFirstRead)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void StartUpCached(benchmark::State& state)
{
    StartUp startUp;
    startUp.MakeNewVersion();
    startUp.ReadAtStartUp();
    for (auto _ : state)
        startUp.ReadAtStartUp();
}
BENCHMARK(StartUpCached)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

BENCHMARK_MAIN();
