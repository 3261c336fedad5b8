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

// The incoming side's handlers, its global and its game-data constants (f32).
namespace game::transin {

inline constexpr std::uint32_t morph_handler = 0x0041DD70;
inline constexpr std::uint32_t collapse_handler = 0x0041EFE4;
inline constexpr std::uint32_t no_items_word = 0x801029B0;  // set to 0 when a transition finds no items

inline constexpr std::uint32_t root_fade_amount = 0x800F5964;
inline constexpr std::uint32_t ghost_anim_factor = 0x800F5968;
inline constexpr std::uint32_t root_opacity_ceiling = 0x800F596C;
inline constexpr std::uint32_t ghost_shift_share = 0x800F5970;
inline constexpr std::uint32_t root_end_opacity = 0x800F5974;
inline constexpr std::uint32_t root_draw_opacity = 0x800F5978;
inline constexpr std::uint32_t morph_rel_size = 0x800F5910;
inline constexpr std::uint32_t morph_opacity_ceiling = 0x800F5914;
inline constexpr std::uint32_t default_box_pos = 0x800F5928;
inline constexpr std::uint32_t default_box_size = 0x800F592C;
inline constexpr std::uint32_t collapse_point = 0x800F5984;
inline constexpr std::uint32_t collapse_box_size = 0x800F5988;

inline constexpr std::uint32_t msg_end = 30;
inline constexpr std::uint32_t morph_style = 0x400000;
inline constexpr std::uint8_t box_alpha = 100;

}  // namespace game::transin
