#pragma once
// The row the level-record editor and the toggle screen are built of: a row object with its own
// handler holding a label and a value object whose handler shows the row's setting.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::editor_rows {

struct Row {
    std::uint32_t handler;        // game address of the row's handler
    std::uint32_t value_handler;  // game address of the value's handler, 0 a plain object
    std::uint32_t label;          // address of the label text (game data)
};

// Builds the row and attaches it to `parent`; returns the row.
std::uint32_t build(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t parent, const Row& row);

}  // namespace game::editor_rows
