#pragma once
// Globals and game-data constants of the outgoing screen transition (its local data is the
// creation block of `uitransition`).

#include <cstdint>

namespace game::transout {

inline constexpr std::uint32_t saved = 0x801029B4;       // word: the block handed to the next screen, 0 none
inline constexpr std::uint32_t last_ghost_image = 0x801029B8;
inline constexpr std::uint32_t transition_time = 0x801258A0;  // f32 duration of the transition being built
inline constexpr std::uint32_t ghost_colour = 0x801029FC;     // 3 bytes

inline constexpr std::uint32_t marker_handler = 0x0041EE94;

// f32 game data unless said.
inline constexpr std::uint32_t dim_factor = 0x800F586C;
inline constexpr std::uint32_t ghost_anim_factor = 0x800F5870;
inline constexpr std::uint32_t ghost_grow_w_factor = 0x800F5874;
inline constexpr std::uint32_t ghost_grow_h_factor = 0x800F5878;
inline constexpr std::uint32_t focus_fade_factor = 0x800F5880;  // f64
inline constexpr std::uint32_t root_opacity_ceiling = 0x800F5888;
inline constexpr std::uint32_t root_brightness_ceiling = 0x800F588C;
inline constexpr std::uint32_t ghost_shift_share = 0x800F5890;
inline constexpr std::uint32_t root_draw_opacity = 0x800F5894;

inline constexpr std::uint32_t first_ghost_image = 3450;
inline constexpr std::uint32_t last_ghost_image_id = 3454;
inline constexpr std::uint32_t markers_max = 5;
inline constexpr std::uint8_t marker_box_alpha = 100;

}  // namespace game::transout
