#pragma once
// The water surfaces of a scene: the list of water triangles gathered from the level's
// floor triangles, the quads paired from them, their display vertices and the words of a
// running water move.

#include <cstdint>

namespace game::water {

inline constexpr std::uint32_t triangle_list = 0x80168520;  // game addresses of floor triangles
inline constexpr std::uint32_t triangle_count = 0x80104F68;  // s32
inline constexpr std::uint32_t pairing_words = 0x80168850;   // u32 per list entry, bit 0 paired
inline constexpr std::uint32_t quads = 0x801683C0;
inline constexpr std::uint32_t quad_count = 0x80104F6C;      // s32
inline constexpr std::uint32_t display_vertices = 0x80168570;
inline constexpr std::uint32_t level_word = 0x80168510;      // s32, the set-up height
inline constexpr std::uint32_t texture_record = 0x80168840;
inline constexpr std::uint32_t texture_data = 0x80168500;
inline constexpr std::uint32_t textures_on = 0x80104F70;     // s32
inline constexpr std::uint32_t move_active = 0x80104F74;     // s32
inline constexpr std::uint32_t move_frames = 0x80104F78;     // s32
inline constexpr std::uint32_t move_direction = 0x80104F7C;  // s32
inline constexpr std::uint32_t progress_bits = 0x8015B098;   // u32
inline constexpr std::uint32_t quad_matrix = 0x801684B0;     // fixed-point matrix of the quads

inline constexpr std::uint32_t max_triangles = 20;
inline constexpr std::uint32_t max_quads = 10;
inline constexpr std::uint32_t pairing_bit = 1;

// Quad record, 24 bytes.
namespace quad {
inline constexpr std::uint32_t triangle_a = 0x00;
inline constexpr std::uint32_t triangle_b = 0x04;
inline constexpr std::uint32_t index_a = 0x08;
inline constexpr std::uint32_t index_b = 0x0C;
inline constexpr std::uint32_t free_corner_b = 0x10;  // B's vertex (0..2) that A lacks
inline constexpr std::uint32_t shared_edge = 0x14;    // 0: A's 0-1, 1: A's 0-2, 2: A's 1-2
inline constexpr std::uint32_t size = 24;
}  // namespace quad

// Display vertex, 16 bytes (the console's vertex layout).
namespace vertex {
inline constexpr std::uint32_t x = 0x0;
inline constexpr std::uint32_t y = 0x2;
inline constexpr std::uint32_t z = 0x4;
inline constexpr std::uint32_t flag = 0x6;
inline constexpr std::uint32_t s = 0x8;
inline constexpr std::uint32_t t = 0xA;
inline constexpr std::uint32_t colour = 0xC;  // r, g, b, a
inline constexpr std::uint32_t size = 16;
}  // namespace vertex
inline constexpr std::uint32_t display_vertices_per_quad = 4;

// Display vertex `slot` of quad k: slots 0..2 show triangle A's corners 0..2, slot 3 the
// corner of triangle B that A lacks. The set-up, the height updates and the drawing all
// address the vertices through this.
inline constexpr std::uint32_t display_vertex(std::uint32_t k, std::uint32_t slot) {
    return display_vertices + vertex::size * (display_vertices_per_quad * k + slot);
}

// Floor triangle (32 bytes) and level vertex, as the water routines read them.
namespace triangle {
inline constexpr std::uint32_t corners = 0x04;  // three game addresses
inline constexpr std::uint32_t size = 32;
}  // namespace triangle
namespace level_vertex {
inline constexpr std::uint32_t x = 0x00;
inline constexpr std::uint32_t z = 0x08;
inline constexpr std::uint32_t height = 0x0C;  // f32, the moving water height
}  // namespace level_vertex

// Region record fields of a water surface.
namespace surface {
inline constexpr std::uint32_t target_height = 0x24;  // f32
inline constexpr std::uint32_t flags = 0x48;
inline constexpr std::uint32_t texture_id = 0x70;     // u16, 0 not drawn
inline constexpr std::uint32_t water_flag = 0x800000;
inline constexpr std::uint32_t second_direction_flag = 0x1000000;
}  // namespace surface

}  // namespace game::water
