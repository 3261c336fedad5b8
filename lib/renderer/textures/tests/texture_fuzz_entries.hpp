#pragma once
// The fuzz harnesses' entry points over the DDS and PNG loaders and the low-mip cache, on a
// recording device whose textures may be at most 4096 texels wide. Each loads the bytes and
// traps when a recorded copy would break the graphics layer's rules or a refused load left
// something created; the test build runs them over the seeds and the kept corpus.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumora_textures_testing {

void fuzzDDSLoader(const std::uint8_t* data, std::size_t size);
void fuzzPNGLoader(const std::uint8_t* data, std::size_t size);
void fuzzLowMipCache(const std::uint8_t* data, std::size_t size);

// Valid and nearly valid files of each kind, the starting corpus.
std::vector<std::vector<std::uint8_t>> ddsSeeds();
std::vector<std::vector<std::uint8_t>> pngSeeds();
std::vector<std::vector<std::uint8_t>> lowMipCacheSeeds();

}  // namespace lumora_textures_testing
