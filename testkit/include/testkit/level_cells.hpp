#pragma once
// A grid cell's data block as the cartridge holds it: a chunked block whose first four
// chunks (compact and full model sources, object sources, light volume sources) are stored
// byte-planar, and whose fifth chunk is a sub-block of its own.

#include <cstdint>
#include <span>
#include <vector>

#include "testkit/level_bytes.hpp"

namespace testkit {

struct CellSources {
    std::vector<LevelBytes> compact_models;  // 32 bytes each
    std::vector<LevelBytes> full_models;     // 56 bytes each
    std::vector<LevelBytes> objects;         // 32 bytes each
    std::vector<LevelBytes> volumes;         // 76 bytes each
    LevelBytes sub_block = ChunkedBlock{}.bytes();
};

inline constexpr std::uint32_t compact_model_source_size = 32;
inline constexpr std::uint32_t full_model_source_size = 56;
inline constexpr std::uint32_t object_source_size = 32;
inline constexpr std::uint32_t volume_source_size = 76;

// {stride, count}, then byte x of every element in turn, for x from 0 to stride - 1.
LevelBytes byte_planar(std::uint32_t stride, std::span<const LevelBytes> elements);

LevelBytes cell_block(const CellSources& sources);

}  // namespace testkit
