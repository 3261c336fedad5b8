#pragma once
// The three text columns a page row is shown in: one entry text split at its first two TAB
// characters, the second column aligned by style bit 0x2 and the third by bit 0x8.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::page_sequence {

// Three new column objects attached to `owner`, each with its text block, linked through
// their word +0xA4; the first is returned.
std::uint32_t create_columns(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t owner);

// `text` into the columns: the first column up to the first TAB, the second up to the next,
// the third the rest; a missing TAB leaves the later columns empty.
void split_into_columns(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t first, std::uint32_t text);

// The columns laid out afresh for their new texts.
void lay_out_columns(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t first);

// The largest height of the three columns.
float tallest_column(const std::uint8_t* rdram, std::uint32_t first);

// Each column drawn once with its top at `y`, shown only for that draw.
void draw_columns_at(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t first, float y);

}  // namespace game::page_sequence
