#pragma once
// How a draw call's tile is described to frame building: the texels it can sample, whether
// it reaches past TMEM, and the GPU record with its sampler choice.

#include <cstdint>

#include "lumora/frame/draw_records.hpp"
#include "lumora/interpreter/draw_call.hpp"

namespace Lumora {

// Texels one axis can sample: the clamped extent of ul..lr (10.2), at least 1, when the axis
// clamps or has no mask, within the mask's period when it has one.
std::uint16_t tileSampleSize(std::uint8_t cm, std::uint8_t mask, std::uint16_t ul, std::uint16_t lr);
// Bytes of TMEM the tile's samples span.
std::uint32_t tileSampleBytes(const TileDescriptor& tile, std::uint16_t sampleWidth, std::uint16_t sampleHeight);
// The scale of a shift field: 1 to 10 shift right, 11 to 15 shift left by 16 - value.
float tileShiftFactor(std::uint8_t shift);
// The GPU tile of a valid tile, without its native sampler.
RDPTile makeRDPTile(const TileDescriptor& tile, bool textureEnabled);
// 1 + 3 × s + t for the hardware sampler of wrap (0), mirror (1) and clamp (2) per axis, or 0
// when a clamped masked axis does not cover exactly one period.
std::uint32_t nativeSampler(const TileDescriptor& tile);

}  // namespace Lumora
