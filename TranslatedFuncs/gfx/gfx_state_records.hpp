#pragma once
// The graphics state words in the game's data that the display-list builders cache,
// consult or keep totals in.

#include <cstdint>

#include "game/variables.hpp"

namespace game::gfx_state {

inline constexpr std::uint32_t dl_ptr = variables::display_list_pointer;  // u32: next free list slot
inline constexpr std::uint32_t frame_record = 0x8013DC68;  // u32: address of the frame record
inline constexpr std::uint32_t frame_list_start = 0x114;    // in the frame record: u32, start of the list
inline constexpr std::uint32_t list_capacity = 0x801149D4;  // u32: the list's size in 8-byte commands

inline constexpr std::uint32_t combine_cache = 0x80103A20;     // s32: last combiner index, -1 none
inline constexpr std::uint32_t rendermode_cache = 0x80103A24;  // s32: last render-mode index, -1 none
inline constexpr std::uint32_t aa_on = 0x80103A30;             // u32: anti-aliased render modes
inline constexpr std::uint32_t video_option_a = 0x80103A38;    // u32
inline constexpr std::uint32_t video_option_b = 0x80103A3C;    // u32
inline constexpr std::uint32_t fog_switch = 0x80103A40;        // s32: fog requested
inline constexpr std::uint32_t fog_geom = 0x80103A44;          // u32: G_FOG or 0
inline constexpr std::uint32_t fog_blend_prim = 0x80103A48;    // u32: first-cycle blender word
inline constexpr std::uint32_t fog_blend_shade = 0x80103A4C;   // u32: first-cycle blender word
inline constexpr std::uint32_t fog_mode = 0x80103A50;          // s32: 0-7
inline constexpr std::uint32_t fog_colour = 0x80103A54;        // f32 x 4: R, G, B, A
inline constexpr std::uint32_t fog_prim_alpha = 0x80103A64;    // f32

inline constexpr std::uint32_t colour_override_on = 0x80103A68;  // u8
inline constexpr std::uint32_t colour_override_red = 0x80103A69;
inline constexpr std::uint32_t colour_override_green = 0x80103A6A;
inline constexpr std::uint32_t colour_override_blue = 0x80103A6B;
inline constexpr std::uint32_t alpha_override_on = 0x80103A6C;  // u8
inline constexpr std::uint32_t alpha_override = 0x80103A6D;     // u8

inline constexpr std::uint32_t mode_word = 0x801331D0;  // s32: the view's mode word
inline constexpr std::uint32_t mask_and = 0x801331D4;   // u32: ANDed into material flags
inline constexpr std::uint32_t mask_or = 0x801331D8;    // u32: ORed in after the AND

inline constexpr std::uint32_t dl_counts = 0x80138200;   // u32 x 4: vertices, triangles, two cleared words
inline constexpr std::uint32_t frame_tris = 0x801381E0;  // s32
inline constexpr std::uint32_t frame_verts = 0x801381F0; // s32

inline constexpr std::int32_t none_cached = -1;
inline constexpr std::uint32_t fog_on_geom = 0x00010000;          // G_FOG
inline constexpr std::uint32_t blend_fog_prim = 0xC4000000;       // fog by primitive alpha
inline constexpr std::uint32_t blend_fog_shade = 0xC8000000;      // fog by shade alpha
inline constexpr std::uint32_t blend_pass = 0x0C080000;           // first cycle passes through

// The counter record that gfx_dl_count adds to.
namespace dl_counter {
inline constexpr std::uint32_t vertices = 0x00;   // u32
inline constexpr std::uint32_t triangles = 0x04;  // u32
}  // namespace dl_counter

}  // namespace game::gfx_state
