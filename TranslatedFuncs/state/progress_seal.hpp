#pragma once
// The progress block's size, its data behind the handle and its seal, shared by the
// block's routines and the capture and apply.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::progress {

// S: the bytes of the progress data for the largest area span of the game's table.
std::uint32_t block_size(std::uint8_t* rdram, MipsContext* ctx);
// The data behind the handle after marking the block in use; 0 without a block.
std::uint32_t data_address(std::uint8_t* rdram, MipsContext* ctx);
// A fresh block of S bytes; the handle word takes the heap's answer, 0 included.
void allocate_block(std::uint8_t* rdram, MipsContext* ctx);
// Word +0 = CRC-32 of the S bytes computed with word +0 zero.
void reseal(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t data, std::uint32_t size);
// Whether the stored seal matches; the stored word is left in place.
bool seal_matches(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t data, std::uint32_t size);

}  // namespace game::progress
