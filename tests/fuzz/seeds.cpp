// Every regular file of a folder as one seed, in name order.
#include "tests/fuzz/seeds.h"

#include <algorithm>
#include <dirent.h>

#include "tests/platform/d3dx8/test_data.h"

// Collects the names, closes the folder and sorts them before reading, because readdir promises no
// order and seeds should keep their places between runs. A folder that cannot be opened gives an
// empty list.
std::vector<std::vector<unsigned char>> ReadSeedFolder(const std::string& folder)
{
    std::vector<std::vector<unsigned char>> out;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return out;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir))
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        std::vector<unsigned char> bytes;
        // Unreadable and empty files are left out.
        if (d3dx8test::ReadFile(folder + "/" + n, bytes) && !bytes.empty())
            out.push_back(std::move(bytes));
    }
    return out;
}
