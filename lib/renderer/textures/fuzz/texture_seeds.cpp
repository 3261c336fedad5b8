// Writes the harnesses' seeds into <folder>/dds, <folder>/png and <folder>/low_mip_cache.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "texture_fuzz_entries.hpp"

// Writes each seed set (dds, png and low_mip_cache) into a subfolder of the folder named by the
// only argument, one file per seed, named seed0, seed1 and so on by its index in the set.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 1;
    }
    using namespace lumora_textures_testing;
    const std::pair<const char*, std::vector<std::vector<std::uint8_t>>> sets[] = {
        {"dds", ddsSeeds()}, {"png", pngSeeds()}, {"low_mip_cache", lowMipCacheSeeds()}};
    for (const auto& [name, seeds] : sets) {
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / name;
        // Also creates the given folder when it is missing; a folder that already exists is kept.
        std::filesystem::create_directories(folder);
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            // Binary mode writes the seed's bytes without any newline translation.
            std::ofstream out(folder / ("seed" + std::to_string(i)), std::ios::binary);
            out.write(reinterpret_cast<const char*>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
        }
    }
    return 0;
}
