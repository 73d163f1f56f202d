// Running the generators again must give the committed bytes: the media are
// reproducible from their sources, and nobody edited a generated file by hand.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/media/media_test_support.h"

extern char** environ;

namespace {

std::vector<uint8_t> ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(MediaRegeneration, GeneratorsReproduceTheCommittedFiles)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tw-mediagen-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path out = pattern;

    std::string tool = TW_MEDIAGEN_PATH, verb = "generate", dir = out.string();
    char* argv[] = {tool.data(), verb.data(), dir.data(), nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv, environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    size_t compared = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out)) {
        if (!entry.is_regular_file())
            continue;
        const std::string name = std::filesystem::relative(entry.path(), out).string();
        SCOPED_TRACE(name);
        const std::vector<uint8_t> committed = media_test::ReadMediaFile(name);
        EXPECT_FALSE(committed.empty()) << "generated but not committed";
        EXPECT_TRUE(committed == ReadAll(entry.path())) << "regenerate with: mediagen generate media";
        ++compared;
    }
    // The media, the icon file, the icon theme's eight PNGs and its SVG.
    EXPECT_EQ(compared, 11u + 1u + 8u + 1u);
    std::filesystem::remove_all(out);
}

} // namespace
