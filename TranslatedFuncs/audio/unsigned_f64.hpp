#pragma once
// A 32-bit value taken as unsigned and widened to f64 as the library's code does it: converted
// as signed, then the f64 2^32 from the game's data added when the top bit is set.

#include <cstdint>

#include "vexo/memory.hpp"

namespace game::al {

inline double unsigned_to_f64(const std::uint8_t* rdram, std::uint32_t value, std::uint32_t two_pow_32_addr) {
    double result = static_cast<double>(static_cast<std::int32_t>(value));
    if (static_cast<std::int32_t>(value) < 0) result += vexo::load_f64(rdram, two_pow_32_addr);
    return result;
}

}  // namespace game::al
