#pragma once
// What the display-list composition hands to an object's draw routine (the draw arguments,
// built on the composer's stack), the fields of the view record that composition and the
// draw routines read, and the frame globals they share.

#include <cstdint>

#include "../state/game_state_records.hpp"
#include "../state/match_records.hpp"

namespace game::object_draw {

// Draw arguments: a2 of every object draw routine.
namespace args {
inline constexpr std::uint32_t draw_model = 0x00;     // word, non-zero: draw the model
inline constexpr std::uint32_t has_second = 0x04;     // word, 1: the second pair was obtained
inline constexpr std::uint32_t view = 0x08;           // word, the view record
inline constexpr std::uint32_t first_nodes = 0x0C;   // handle of the first pair's node item
inline constexpr std::uint32_t first_parts = 0x10;    // handle of the first pair's display-list item
inline constexpr std::uint32_t second_nodes = 0x14;   // handles of the second pair
inline constexpr std::uint32_t second_parts = 0x18;
inline constexpr std::uint32_t mark_offset = 0x1C;    // address of a 3-float offset for the ground mark
inline constexpr std::uint32_t word_20 = 0x20;
inline constexpr std::uint32_t size = 0x24;
}  // namespace args

// The view record's fields read here.
namespace view {
inline constexpr std::uint32_t float_matrix = 0x1E0;   // 4x4 floats
inline constexpr std::uint32_t clip_planes = 0x2F0;    // six planes: normal x, y, z, distance
inline constexpr std::uint32_t box_min = 0x350;        // f32 x, y, z
inline constexpr std::uint32_t box_max = 0x35C;        // f32 x, y, z
inline constexpr std::uint32_t projections = 0x380;    // one 64-byte fixed-point matrix per frame buffer
}  // namespace view

inline constexpr std::uint32_t lighting_record_size = 24;
inline constexpr std::uint32_t fixed_matrix_size = 64;

// Globals.
inline constexpr std::uint32_t frame_buffer_index = 0x80104E6C;  // s32, 0 or 1
inline constexpr std::uint32_t no_model_effects =
    match_rec::at(match_rec::flag_2e);  // u8, non-zero: composer refreshes matrices, no effects
inline constexpr std::uint32_t game_mode = game_state::state_mode;  // 0: models go through the draw batch
inline constexpr std::uint32_t matrix_pool = 0x8013DD98;         // 64-byte matrix units
inline constexpr std::uint32_t effects_system = 0x8013F838;

// F3DEX2 commands written by the composition and the projected draw.
inline constexpr std::uint32_t g_dl_call = 0xDE000000;
inline constexpr std::uint32_t g_dl_branch = 0xDE010000;
inline constexpr std::uint32_t g_enddl = 0xDF000000;
inline constexpr std::uint32_t g_mtx_load_projection = 0xDA380007;

}  // namespace game::object_draw
