#pragma once
// The game's main random generator: one linear congruential step on its state word.

#include <cstdint>

#include "vexo/memory.hpp"

namespace game::math {

inline constexpr std::uint32_t rand_state = 0x80138650;

// The state that follows the stored one; the caller stores it back.
inline std::uint32_t next_rand_state(const std::uint8_t* rdram) {
    return vexo::load_u32(rdram, rand_state) * 0xA84A5B53u + 0x58348C2Du;
}

}  // namespace game::math
