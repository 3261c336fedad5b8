#pragma once
// The lights of a model draw: the console's one-light record (ambient light, then the
// directional light) and the fixed record that lights highlighted materials in the
// view's special mode.

#include <cstdint>

namespace game::model_lights {

namespace record {
inline constexpr std::uint32_t ambient = 0x00;      // 8 bytes
inline constexpr std::uint32_t directional = 0x08;  // 16 bytes
inline constexpr std::uint32_t direction = 0x10;    // s8 x 3, in the directional light
}  // namespace record

inline constexpr std::uint32_t fixed_record = 0x80103A70;

// Game data constants.
inline constexpr std::uint32_t direction_length = 0x800FA078;  // f32
inline constexpr std::uint32_t direction_scale = 0x800FA07C;   // f32

// The commands of a one-light set-up.
inline constexpr std::uint32_t one_light = 0xDB020000;
inline constexpr std::uint32_t one_light_value = 0x00000018;
inline constexpr std::uint32_t load_light_1 = 0xDC08060A;  // 16 bytes to light slot 1
inline constexpr std::uint32_t load_light_2 = 0xDC08090A;  // slot 2: the ambient light

}  // namespace game::model_lights
