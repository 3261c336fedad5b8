#pragma once
// What the warp effects share: a colour channel stored through the unsigned conversion,
// a coordinate stored as 16 bits, and the model object's matrices by which vertices go to
// the world and back.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"

namespace game::warp {

// The low byte of the unsigned conversion with the routine's threshold.
inline std::uint8_t colour_byte(float value, float threshold) {
    const std::uint32_t word = value >= threshold
                                   ? static_cast<std::uint32_t>(abi::truncate_to_s32(value - threshold)) | 0x80000000u
                                   : static_cast<std::uint32_t>(abi::truncate_to_s32(value));
    return static_cast<std::uint8_t>(word);
}

inline std::uint16_t coordinate(float value) { return static_cast<std::uint16_t>(abi::truncate_to_s32(value)); }

// A vertex's position as floats.
inline math::Vec3 vertex_position(const std::uint8_t* rdram, std::uint32_t v) {
    return {static_cast<float>(vexo::load_s16(rdram, v)), static_cast<float>(vexo::load_s16(rdram, v + 2)),
            static_cast<float>(vexo::load_s16(rdram, v + 4))};
}

inline void store_position(std::uint8_t* rdram, std::uint32_t v, math::Vec3 p) {
    vexo::store_u16(rdram, v, coordinate(p.x));
    vexo::store_u16(rdram, v + 2, coordinate(p.y));
    vexo::store_u16(rdram, v + 4, coordinate(p.z));
}

}  // namespace game::warp
