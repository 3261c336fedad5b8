#pragma once
// Walking a frame's tile grid and handing each tile to one of the four tile writers.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::image_tiles {

enum class Writer { masked_unit, masked_scaled, plain_unit, plain_scaled };

Writer writer_for(std::uint8_t kind, bool scaled);

// 1:1 walk from the integer position (x, y), y cut to 16 signed bits at every row.
void draw_unit(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t frame, Writer writer, std::int32_t x,
               std::int32_t y);
// Scaled walk from the float position (x, y).
void draw_scaled(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t frame, Writer writer, float x, float y,
                 float sx, float sy);

}  // namespace game::image_tiles
