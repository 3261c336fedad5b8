#pragma once
// Frame-list and record helpers shared by the paging functions.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::paging {

// Takes a frame out of the list {first, last}.
void unlink(std::uint8_t* rdram, std::uint32_t list, std::uint32_t frame_record);
// The map byte of `page` in its region, or 0 when no region holds the page.
std::uint32_t map_byte_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t page);
// Marks a frame's page as not resident and the frame as holding none.
void forget_page(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t frame_record);
// The TLB entry routine: slot, even and odd physical addresses (-1: none).
void enter_tlb(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t index, std::uint32_t page_mask,
               std::uint32_t virtual_address, std::uint32_t even, std::uint32_t odd);
// Physical address of a frame number, or -1 for none.
std::uint32_t physical_of(std::uint8_t number);

}  // namespace game::paging
