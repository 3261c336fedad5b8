#pragma once
// Copies between places of RDRAM that the large-record and sequence routines make: runs of
// words, and a zero-terminated text cut to the room it goes into.

#include <cstdint>

#include "vexo/memory.hpp"

namespace game::rdram_copy {

inline void words(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from, std::uint32_t bytes) {
    for (std::uint32_t i = 0; i < bytes; i += 4) vexo::store_u32(rdram, to + i, vexo::load_u32(rdram, from + i));
}

// At most room - 1 characters and the terminating zero.
inline void text_cut(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from, std::uint32_t room) {
    std::uint32_t n = 0;
    for (; n + 1 < room; ++n) {
        const std::uint8_t c = vexo::load_u8(rdram, from + n);
        if (c == 0) break;
        vexo::store_u8(rdram, to + n, c);
    }
    vexo::store_u8(rdram, to + n, 0);
}

}  // namespace game::rdram_copy
