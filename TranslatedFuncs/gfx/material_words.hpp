#pragma once
// Words outside the drawing state that the material set-up reads.

#include <cstdint>

namespace game::material_words {

inline constexpr std::uint32_t game_state_flags = 0x801659C8;  // u32
inline constexpr std::uint32_t all_untextured = 0x2000;         // in game_state_flags
inline constexpr std::uint32_t level_value = 0x8015B088;        // f32: chooses the level image
// Game data: eight f32 thresholds, four for positive level values, four for negative ones.
inline constexpr std::uint32_t level_thresholds = 0x800F9F84;

}  // namespace game::material_words
