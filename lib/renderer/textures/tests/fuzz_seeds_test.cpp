// The fuzz harnesses' entry points over their seeds and the corpus kept in fuzz/corpus, so that
// every test build runs them under the sanitizers; a fault traps.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "texture_fuzz_entries.hpp"

namespace {

using namespace lumora_textures_testing;

using Entry = void (*)(const std::uint8_t*, std::size_t);

std::size_t runCorpus(const char* folder, Entry entry) {
    const std::filesystem::path path = std::filesystem::path(LUMORA_TEXTURES_FUZZ_CORPUS) / folder;
    std::size_t count = 0;
    if (!std::filesystem::is_directory(path)) return count;
    for (const auto& file : std::filesystem::directory_iterator(path)) {
        std::ifstream stream(file.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(stream), {}};
        entry(bytes.data(), bytes.size());
        ++count;
    }
    return count;
}

// Every seed, every prefix of it at a few cut points, and every kept corpus file.
void runHarness(const std::vector<std::vector<std::uint8_t>>& seeds, const char* folder, Entry entry) {
    for (const auto& seed : seeds) {
        entry(seed.data(), seed.size());
        for (std::size_t cut :
             {std::size_t(0), std::size_t(3), std::size_t(27), std::size_t(127), seed.size() / 2, seed.size() - 1}) {
            if (cut < seed.size()) entry(seed.data(), cut);
        }
    }
    runCorpus(folder, entry);
}

TEST(TextureFuzzSeeds, DDSLoaderRunsItsSeedsAndCorpus) { runHarness(ddsSeeds(), "dds", fuzzDDSLoader); }

TEST(TextureFuzzSeeds, PNGLoaderRunsItsSeedsAndCorpus) { runHarness(pngSeeds(), "png", fuzzPNGLoader); }

TEST(TextureFuzzSeeds, LowMipCacheRunsItsSeedsAndCorpus) {
    runHarness(lowMipCacheSeeds(), "low_mip_cache", fuzzLowMipCache);
}

}  // namespace
