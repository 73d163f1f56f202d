// Replays a fuzz target without libFuzzer: every seed, then deterministic
// mutations of each (bit flips, special bytes, truncation, cut and repeated
// chunks), so that CI under the sanitizers exercises the parsers with g++.
// "--write-seeds DIR" writes the seeds as a libFuzzer corpus instead.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/fuzz/fuzz_target.h"

namespace {

struct Lcg {
    uint32_t state;
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    size_t below(size_t n) { return n ? next() % n : 0; }
};

std::vector<unsigned char> mutate(const std::vector<unsigned char>& seed, Lcg& rng)
{
    std::vector<unsigned char> m = seed;
    int edits = 1 + int(rng.below(4));
    for (int e = 0; e < edits; ++e) {
        size_t n = m.size();
        switch (rng.below(6)) {
        case 0:
            if (n)
                m[rng.below(n)] ^= static_cast<unsigned char>(1u << rng.below(8));
            break;
        case 1: {
            static const unsigned char special[] = {0x00, 0xFF, 0x7F, 0x80, '9', '{', '}', ';', '-'};
            if (n)
                m[rng.below(n)] = special[rng.below(sizeof special)];
            break;
        }
        case 2: m.resize(rng.below(n + 1)); break;
        case 3: { // cut a chunk
            size_t at = rng.below(n + 1), len = rng.below(n - at + 1);
            m.erase(m.begin() + ptrdiff_t(at), m.begin() + ptrdiff_t(at + std::min<size_t>(len, 64)));
            break;
        }
        case 4: { // repeat a chunk
            size_t at = rng.below(n + 1), len = std::min<size_t>(rng.below(n - at + 1), 64);
            std::vector<unsigned char> chunk(m.begin() + ptrdiff_t(at), m.begin() + ptrdiff_t(at + len));
            m.insert(m.begin() + ptrdiff_t(rng.below(m.size() + 1)), chunk.begin(), chunk.end());
            break;
        }
        default: // a 32-bit count somewhere becomes large
            if (n >= 4) {
                uint32_t big = 0x7FFFFFF0u + uint32_t(rng.below(16));
                std::memcpy(&m[rng.below(n - 3)], &big, 4);
            }
        }
    }
    return m;
}

void run(const std::vector<unsigned char>& input)
{
    // An exact-size heap copy, so that the sanitizer sees a read past the end.
    std::vector<unsigned char> exact(input);
    LLVMFuzzerTestOneInput(exact.empty() ? nullptr : exact.data(), exact.size());
}

} // namespace

int main(int argc, char** argv)
{
    std::string testdata, writeDir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--write-seeds") == 0 && i + 1 < argc)
            writeDir = argv[++i];
        else
            testdata = argv[i];
    }
    std::vector<std::vector<unsigned char>> seeds = FuzzSeeds(testdata);
    if (seeds.empty()) {
        std::fprintf(stderr, "no seeds\n");
        return 1;
    }
    if (!writeDir.empty()) {
        for (size_t i = 0; i < seeds.size(); ++i) {
            std::string path = writeDir + "/seed" + std::to_string(i);
            if (FILE* f = std::fopen(path.c_str(), "wb")) {
                std::fwrite(seeds[i].data(), 1, seeds[i].size(), f);
                std::fclose(f);
            }
        }
        return 0;
    }
    size_t runs = 0;
    Lcg rng{0x5EED};
    for (const auto& seed : seeds) {
        run(seed);
        // Fewer mutations of big seeds, and of each seed of a big corpus, keep
        // the run to seconds under the sanitizers.
        size_t mutations = std::min(std::clamp<size_t>(4000000 / (seed.size() + 1), 8, 2048),
                                    std::max<size_t>(8, 65536 / seeds.size()));
        for (size_t k = 0; k < mutations; ++k, ++runs)
            run(mutate(seed, rng));
    }
    std::printf("%zu seeds, %zu mutations: no fault\n", seeds.size(), runs);
    return 0;
}
