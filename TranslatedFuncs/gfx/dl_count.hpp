#pragma once
// Counting the vertices and triangles of a display list that is being drawn.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::gfx_counting {

// Clears the four counter words of the list just drawn, counts `list` into them (nested
// lists through gfx_dl_count) and adds the result to the frame's totals.
void count_drawn_list(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t list);

}  // namespace game::gfx_counting
