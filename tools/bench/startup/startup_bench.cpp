// The start-up bench: launches the saver (/t, default quality and quality 9)
// and the minimal SDL2 + OpenGL program in turn, round after round, and
// times each from the spawn to the first presented frame that the program
// logs. Warm runs share one primed Mesa shader cache; cold runs get an empty
// one each. Medians, and each ratio with the load average on the same line.
// With --against, another build of the saver (today's, say) runs in the same
// rounds, and each saver run is also set against it.
//
//   startup_bench [--rounds N] [--cold] [--against SAVER]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// Writes settings folders under a temporary root, lists the programs as variants, launches the
// warm ones once to prime the caches, then times every variant once a round. Launch does the
// timing: it spawns the program with stderr on a pipe, waits for the logged time and ends the
// program. Any failed launch ends the bench, so entry i of each variant's times belongs to round
// i, and the ratios at the end rely on that pairing.
extern char** environ;

namespace {

// The monotonic clock has one origin for all processes on the machine, so a time logged by the
// child can be set against one taken here.
double MonotonicSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Sorts its own copy, so the caller's values stay in round order. An even count gives the upper
// middle value: 1, 2, 3, 10 gives 3.
double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double LoadAverage()
{
    double load = 0;
    return getloadavg(&load, 1) == 1 ? load : -1;
}

struct Variant {
    std::string name;
    // The first entry is the program's path, which is spawned without a PATH search.
    std::vector<std::string> arguments;
    std::string configHome; // empty: none set
    bool cold;
    std::vector<double> milliseconds;
};

// The environment with these entries replaced or added.
std::vector<std::string> Environment(const std::vector<std::string>& overrides)
{
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        // Comparing through the equals sign keeps a name from matching a longer one: an inherited
        // XDG_CONFIG entry survives an override of XDG_CONFIG_HOME.
        for (const std::string& o : overrides)
            replaced = replaced || o.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            out.push_back(entry);
    }
    out.insert(out.end(), overrides.begin(), overrides.end());
    return out;
}

// Milliseconds from the spawn to the logged first present; -1 on failure.
double Launch(const Variant& v, const std::string& cacheDir)
{
    std::vector<std::string> overrides = {"TIDEWANDER_TIMING_LOG=1", "MESA_SHADER_CACHE_DIR=" + cacheDir};
    if (!std::getenv("SDL_AUDIODRIVER"))
        overrides.push_back("SDL_AUDIODRIVER=dummy");
    if (!v.configHome.empty())
        overrides.push_back("XDG_CONFIG_HOME=" + v.configHome);
    std::vector<std::string> env = Environment(overrides);
    // These arrays only point into v.arguments and env, so neither may change before the spawn.
    // Both end with a null pointer, as exec expects.
    std::vector<char*> argv, envp;
    for (const std::string& a : v.arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    int pipeFds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the program; the copy made on stderr
    // does not inherit the flag and stays open.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    pid_t pid = -1;
    // Taken before the spawn, so creating and loading the process counts as start-up.
    const double start = MonotonicSeconds();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // With the write end still open here, read would never report end of file after the child
    // exits.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return -1;
    }
    std::string text;
    double presented = -1;
    const char* marker = "presented at monotonic ";
    while (presented < 0 && MonotonicSeconds() - start < 60) {
        pollfd p = {pipeFds[0], POLLIN, 0};
        // The one-second wait lets the loop check its 60-second limit even when the child logs
        // nothing.
        if (poll(&p, 1, 1000) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
        // A read can end anywhere, so the text is gathered and the number parsed only once its
        // line is complete. Otherwise "12.34" followed by "5678 s" in the next read would count as
        // 12.34.
        const size_t at = text.find(marker);
        if (at != std::string::npos && text.find('\n', at) != std::string::npos)
            presented = std::atof(text.c_str() + at + std::strlen(marker));
    }
    close(pipeFds[0]);
    // The program keeps running after its first frame, so it is ended here, and waited for so that
    // it does not overlap the next timed run.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (presented < 0)
        std::fprintf(stderr, "startup_bench: %s logged no present:\n%s\n", v.name.c_str(), text.c_str());
    // A start at 100.250 s and a present at 100.412 s give 162 ms.
    return presented < 0 ? -1 : (presented - start) * 1e3;
}

bool WriteFile(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Buffered text may reach the file only at fclose, so its result counts too; it comes first so
    // the file is closed even after a short write.
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 7;
    bool cold = false;
    const char* against = nullptr;
    // An option that lacks its value falls through to the usage message. At least one round is
    // kept, since the minimum and maximum below need a value.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--cold"))
            cold = true;
        else if (!std::strcmp(argv[i], "--against") && i + 1 < argc)
            against = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--rounds N] [--cold] [--against SAVER]\n", argv[0]);
            return 2;
        }
    }
    char pattern[] = "/tmp/tw-startup-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("startup_bench: mkdtemp");
        return 1;
    }
    const std::string root = pattern;
    // The saver's settings in their own folders: the defaults, and quality 9.
    const std::string defaults = root + "/defaults", best = root + "/quality9";
    // This folder stays empty, so the saver finds no user.reg in it.
    mkdir(defaults.c_str(), 0700);
    mkdir(best.c_str(), 0700);
    mkdir((best + "/tidewander").c_str(), 0700);
    if (!WriteFile(best + "/tidewander/user.reg",
                   "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Orlumin Software\\Screensavers\\Tidewander]\n"
                   "\"Water Quality\"=dword:00000009\n")) {
        std::fprintf(stderr, "startup_bench: cannot write the settings under %s\n", root.c_str());
        return 1;
    }
    std::vector<Variant> variants = {
        {"minimal", {TW_MINIMAL_EXE}, "", false, {}},
        {"saver", {TW_SAVER_EXE, "/t"}, defaults, false, {}},
        {"saver q9", {TW_SAVER_EXE, "/t"}, best, false, {}},
    };
    if (against) {
        variants.push_back({"against", {against, "/t"}, defaults, false, {}});
        variants.push_back({"against q9", {against, "/t"}, best, false, {}});
    }
    if (cold)
        for (size_t i = 0, n = variants.size(); i < n; ++i) {
            // A copy, because push_back may move the vector's elements; n is fixed beforehand so
            // the loop does not visit the cold copies it adds.
            Variant c = variants[i];
            c.name += " cold";
            c.cold = true;
            variants.push_back(c);
        }

    const std::string warmCache = root + "/cache";
    for (Variant& v : variants) // primes the warm cache, and the file cache
        if (!v.cold && Launch(v, warmCache) < 0)
            return 1;
    int coldRuns = 0;
    const double loadBefore = LoadAverage();
    for (int r = 0; r < rounds; ++r)
        for (Variant& v : variants) {
            // The counter runs across rounds, so no cold folder is used twice: two rounds of three
            // cold variants take cold0 to cold5.
            const std::string cache = v.cold ? root + "/cold" + std::to_string(coldRuns++) : warmCache;
            const double ms = Launch(v, cache);
            if (ms < 0)
                return 1;
            v.milliseconds.push_back(ms);
        }
    const double loadAfter = LoadAverage();

    std::printf("start-up to the first presented frame, %d interleaved rounds (median, min-max ms)\n", rounds);
    for (const Variant& v : variants)
        std::printf("  %-16s %7.1f  (%.1f-%.1f)\n", v.name.c_str(), Median(v.milliseconds),
                    *std::min_element(v.milliseconds.begin(), v.milliseconds.end()),
                    *std::max_element(v.milliseconds.begin(), v.milliseconds.end()));
    for (const Variant& v : variants) {
        if (v.name.rfind("minimal", 0) == 0)
            continue;
        // The cold copies follow all the warm variants in the same order, so the cold minimal
        // program sits at the halfway index: 3 of 6, or 5 of 10 with --against.
        const Variant& base = variants[v.cold ? variants.size() / 2 : 0];
        std::vector<double> ratios;
        // Dividing within a round first cancels load that slowed both runs. Runs of 300, 320 and
        // 330 ms over 150, 200 and 150 give 2.0, 1.6 and 2.2, so the median is 2.0.
        for (size_t i = 0; i < v.milliseconds.size(); ++i)
            ratios.push_back(v.milliseconds[i] / base.milliseconds[i]);
        std::printf("%s / %s %.3f (rounds %.3f-%.3f)  load %.2f %.2f\n", v.name.c_str(), base.name.c_str(),
                    Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()), loadBefore, loadAfter);
    }
    // Each saver run against the other build's run of the same round and kind.
    for (const Variant& v : variants) {
        if (v.name.rfind("saver", 0) != 0)
            continue;
        // Swaps the five letters of "saver" and keeps the rest, so "saver q9 cold" looks for
        // "against q9 cold". Without --against nothing matches and no line is printed.
        const std::string other = "against" + v.name.substr(5);
        for (const Variant& o : variants) {
            if (o.name != other)
                continue;
            std::vector<double> ratios;
            for (size_t i = 0; i < v.milliseconds.size(); ++i)
                ratios.push_back(v.milliseconds[i] / o.milliseconds[i]);
            std::printf("%s / %s %.3f (rounds %.3f-%.3f)  load %.2f %.2f\n", v.name.c_str(), o.name.c_str(),
                        Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                        *std::max_element(ratios.begin(), ratios.end()), loadBefore, loadAfter);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
