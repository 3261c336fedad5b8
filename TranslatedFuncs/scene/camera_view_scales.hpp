#pragma once
// The x and y view scales of a camera: the view wobble of a large record that asks for it,
// and the recovery of the y scale after a squash.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::camera_view {

// `large`: the large record whose camera this is, 0 for none. `in_sequence`: the current
// sequence record's window is open.
void update_wobble(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cam, std::uint32_t large, bool in_sequence);

// Recomputes the y scale while the recovery counter is below its end and advances it.
void update_recovery(std::uint8_t* rdram, std::uint32_t cam);

}  // namespace game::camera_view
