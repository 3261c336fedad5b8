#pragma once
// Calls the resource cache makes into the intrusive lists and the heap.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::cache {

// Moves a request record from one of the manager's request lists to another.
void move_to_front(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t from, std::uint32_t to, std::uint32_t r);
void move_to_back(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t from, std::uint32_t to, std::uint32_t r);

// Frees a block's memory and gives its header back to the pool.
void free_block(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t header);

// Sets (or clears) bits of a block header's flags.
void set_flags(std::uint8_t* rdram, std::uint32_t header, std::uint32_t bits);
void clear_flags(std::uint8_t* rdram, std::uint32_t header, std::uint32_t bits);

// Marks a block handed out: held, and stamped with the frame clock.
void mark_held(std::uint8_t* rdram, std::uint32_t header);

}  // namespace game::cache
