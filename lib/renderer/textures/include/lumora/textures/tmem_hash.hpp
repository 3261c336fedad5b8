#pragma once
// The hash that names a texture sampled from TMEM: XXH3-64 (seed 0) of exactly the bytes the
// tile can read, then its palette, then its sampling parameters. Versions 0 to 4 reproduce the
// hashes older texture packs were made with; the cache names textures by version 5.

#include <cstdint>
#include <span>

#include "lumora/interpreter/draw_call.hpp"

namespace Lumora {

inline constexpr std::uint32_t currentTMEMHashVersion = 5;

// `tlut` is the other-mode TLUT bits (0: no palette). The tile's size and palette fields are
// read with the RDP's widths (2 and 4 bits). Pure: callable from any thread.
std::uint64_t hashTMEM(std::span<const std::uint8_t, 4096> tmem, const TileDescriptor& tile, std::uint16_t width,
                       std::uint16_t height, std::uint32_t tlut, std::uint32_t version);

}  // namespace Lumora
