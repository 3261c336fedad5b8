#pragma once
// The flags word of a draw call's shader description: what kind of draw it is, how its tiles
// sample, and which fast path of the blender it takes.

#include <cstdint>

#include "lumora/frame/draw_records.hpp"
#include "lumora/interpreter/draw_call.hpp"

namespace Lumora {

// The other-mode H bit that turns on the texture level of detail.
inline constexpr std::uint32_t otherModeTextureLODBit = 1u << 16;

// The settings outside the draw call that the flags depend on.
struct ShaderFlagSettings {
    bool threePointFiltering = true;
    std::uint32_t upscale2D = 1;  // 0 original, 1 scaled only, 2 all
    bool scaleLOD = false;
    bool highPrecision = false;
    std::uint32_t sampleCountLog2 = 0;
};

struct BlenderPath {
    std::uint32_t flags = 0;    // bit 5 or bit 6
    bool unsupported = false;   // a non-standard blend without a fast path
};

// Bits 5 and 6 from the blender selectors of omL.
BlenderPath blenderPath(std::uint32_t omL, std::uint32_t omH);

// Every flag but the raw-TMEM bit, which the caller takes from the tiles it reads. `tiles`
// holds the draw's tileCount draw tiles and `gpuTiles` their GPU tiles.
std::uint32_t shaderFlags(const DrawCall& call, bool rectangle, bool is3D, const DrawTile* tiles,
                          const RDPTile* gpuTiles, const ShaderFlagSettings& settings);

}  // namespace Lumora
