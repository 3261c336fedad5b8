#pragma once
// The fixed items the scene and main-thread set-ups prepare: the shared 32-byte draw-list
// templates, the vertex layout of the fixed quads, the point-light items of the world's light
// pool, the matrix pool header and the direction record of the main game record.

#include <cstdint>

namespace game::scene_pools {

// Shared 32-byte draw-list template (effect elements, pooled objects).
namespace draw_template {
inline constexpr std::uint32_t kind = 0x00;     // u32
inline constexpr std::uint32_t flags = 0x04;    // u32
inline constexpr std::uint32_t byte_16 = 0x16;  // u8
inline constexpr std::uint32_t word_18 = 0x18;  // u32
inline constexpr std::uint32_t scale_a = 0x1C;  // f32
inline constexpr std::uint32_t scale_b = 0x20;  // f32
}  // namespace draw_template

inline constexpr std::uint32_t effect_template = 0x80138700;
inline constexpr std::uint32_t object_template_play = 0x80138CE0;
inline constexpr std::uint32_t object_template_frontend = 0x80138E80;

// A vertex of the console's format (16 bytes).
namespace vertex {
inline constexpr std::uint32_t size = 16;
inline constexpr std::uint32_t x = 0x0;       // s16
inline constexpr std::uint32_t y = 0x2;       // s16
inline constexpr std::uint32_t z = 0x4;       // s16
inline constexpr std::uint32_t flag = 0x6;    // u16
inline constexpr std::uint32_t s = 0x8;       // s16
inline constexpr std::uint32_t t = 0xA;       // s16
inline constexpr std::uint32_t colour = 0xC;  // u8 r, g, b, a
}  // namespace vertex

inline constexpr std::uint32_t effect_quad = 0x801388E0;       // four vertices
inline constexpr std::uint32_t effect_quad_turn = 0x801388A0;  // f32 4x4, a quarter turn about X
inline constexpr std::uint32_t main_quad = 0x8013D400;         // four vertices

// The light pool of the world (+0x1CD0C): a list of lit items, a free list, eight items.
namespace light_pool {
inline constexpr std::uint32_t lit = 0x00;    // intrusive list
inline constexpr std::uint32_t free = 0x14;   // intrusive list
inline constexpr std::uint32_t items = 0x28;  // 8 items of 32 bytes
inline constexpr std::uint32_t item_count = 8;
inline constexpr std::uint32_t item_size = 32;
inline constexpr std::uint32_t prev_link = 0x0;
inline constexpr std::uint32_t next_link = 0x4;
}  // namespace light_pool

// Matrix pool header (world +0x128): the frame's half of a double-buffered block.
namespace matrix_pool {
inline constexpr std::uint32_t base = 0x0;
inline constexpr std::uint32_t half_count = 0x4;  // s32
inline constexpr std::uint32_t remaining = 0x8;   // s32
inline constexpr std::uint32_t current = 0xC;     // first matrix of this frame's half
inline constexpr std::uint32_t matrix_bytes = 64;
}  // namespace matrix_pool

// Direction record (main game record +0x287E0).
namespace direction {
inline constexpr std::uint32_t vector = 0x14;  // f32 x3
inline constexpr std::uint32_t ready = 0x20;   // u32
}  // namespace direction

}  // namespace game::scene_pools
