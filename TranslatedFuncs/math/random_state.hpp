#pragma once
// The game's two random generators: one linear congruential step on a state word.

#include <cstdint>

#include "vexo/memory.hpp"

namespace game::math {

inline constexpr std::uint32_t rand_state = 0x80138650;
inline constexpr std::uint32_t rand_state_alt = 0x80138640;

// The state that follows the one stored at `state`; the caller stores it back.
inline std::uint32_t next_rand_state(const std::uint8_t* rdram, std::uint32_t state = rand_state) {
    return vexo::load_u32(rdram, state) * 0xA84A5B53u + 0x58348C2Du;
}

}  // namespace game::math
