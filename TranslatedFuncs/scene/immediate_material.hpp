#pragma once
// The material set-up shared by the drawers of immediate triangles (weather particles and
// water quads): pipe sync, geometry and other modes, combiner and render mode, the texture
// and the camera's projection.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::immediate {

// Where a drawer's texture lives and the colours its format-3 combiner takes.
struct MaterialTexture {
    std::uint32_t record;     // texture record filled at set-up
    std::uint32_t data_word;  // receives the texture data's address
    std::uint32_t env_colour;
    std::uint32_t prim_colour;
};

// The texture data and what its header says, for the drawer's own load.
struct LoadedTexture {
    std::uint32_t data = 0;
    std::uint32_t header = 0;      // address of the texture header
    std::uint32_t frame_counts[2]; // the record's two counts that wrap the animation frame
};

// Writes the modes of a textured or untextured material. A textured one returns false,
// after the modes written so far, while the texture data is not available.
bool set_modes(std::uint8_t* rdram, MipsContext* ctx, bool textured, const MaterialTexture& texture,
               LoadedTexture& loaded);

// Load sizes of the header's bytes 2 and 3: 1 << (byte + 6).
std::uint32_t load_size(const std::uint8_t* rdram, const LoadedTexture& loaded, std::uint32_t byte);

// G_MTX loading the camera's fixed-point projection of this frame's half.
void load_projection(std::uint8_t* rdram, std::uint32_t camera);

}  // namespace game::immediate
