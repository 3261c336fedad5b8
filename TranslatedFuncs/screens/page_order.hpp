#pragma once
// The order in which a page of the page sequence shows its entries: table order, or the
// entries after the page's fixed prefix shuffled, as the sequence decided when it opened.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::page_sequence {

// A heap block of one 16-bit slot per entry of the page whose parameter block is at `params`,
// slot j naming the entry shown j-th. A heap without room for it stops the program with the
// heap message naming `routine`.
std::uint32_t build_display_order(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t params, const char* routine);

// The entry shown at display position `j`.
std::uint32_t ordered_entry(const std::uint8_t* rdram, std::uint32_t params, std::uint32_t order, std::uint32_t j);

}  // namespace game::page_sequence
