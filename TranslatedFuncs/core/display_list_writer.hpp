#pragma once
// Appending one 64-bit display-list command at the game's write pointer.

#include <cstdint>

#include "game/variables.hpp"
#include "vexo/memory.hpp"

namespace game::dl {

inline void append(std::uint8_t* rdram, std::uint32_t w0, std::uint32_t w1) {
    const std::uint32_t at = vexo::load_u32(rdram, variables::display_list_pointer);
    vexo::store_u32(rdram, at, w0);
    vexo::store_u32(rdram, at + 4, w1);
    vexo::store_u32(rdram, variables::display_list_pointer, at + 8);
}

}  // namespace game::dl
