#pragma once
// Making a focus cursor: shared by the cursor creators and by the default screen behaviour,
// which builds its cursors the same way without going through the creators.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::frontend {

// Game addresses of the cursor kinds' handlers.
inline constexpr std::uint32_t box_cursor_handler = 0x0041A158;
inline constexpr std::uint32_t bracket_cursor_handler = 0x0041A778;

// The margins each kind is made with.
inline constexpr float box_cursor_margin_x = 0.01f;
inline constexpr float box_cursor_margin_y = 0.1f;
inline constexpr float bracket_cursor_margin = 0.0f;

// A new, unattached cursor object with the kind's handler, left out of its parent's layout,
// with the default cursor image unless it has one, mode 1 and the given margins.
std::uint32_t make_cursor(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t handler, float margin_x, float margin_y);

}  // namespace game::frontend
