#pragma once
// The commands that place one model instance, shared by the batched and the direct model
// draws: the matrix (as the model-view matrix or as segment 1), segment 2, and the
// called part list, which is counted into the frame's totals.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::model_instance {

void append_matrix(std::uint8_t* rdram, std::uint32_t matrix, std::uint32_t segment1_flag);
void append_segment2(std::uint8_t* rdram, std::uint32_t base);
void append_part_list(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t list);

// Whether the frame's list has room for a whole model: at least 3000 free commands.
bool list_has_room(const std::uint8_t* rdram);

}  // namespace game::model_instance
