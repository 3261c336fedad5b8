#pragma once
// The area texture layers of a camera: the layer set (at camera +0x558) with its free and
// active node lists, the layer nodes, and the level's table of layer entries.

#include <cstdint>

namespace game::layer {

// Layer set. Its four nodes lie at the start of the set itself.
namespace set {
inline constexpr std::uint32_t free_list = 0x8A0;    // list record
inline constexpr std::uint32_t active_list = 0x8B4;  // list record
inline constexpr std::uint32_t draw_enabled = 0x8C4; // s32
inline constexpr std::uint32_t active_bits = 0x8C8;  // u16, bits of the layers holding a node
inline constexpr std::uint32_t list_head = 0x00;     // inside a list record
inline constexpr std::uint32_t node_count = 4;
}  // namespace set

namespace node {
inline constexpr std::uint32_t size = 0x228;
inline constexpr std::uint32_t next = 0x04;
inline constexpr std::uint32_t entry = 0x0C;
inline constexpr std::uint32_t bit = 0x10;           // u16
inline constexpr std::uint32_t texture = 0x14;       // texture record
inline constexpr std::uint32_t scroll_s = 0x1C;      // f32
inline constexpr std::uint32_t scroll_t = 0x20;      // f32
inline constexpr std::uint32_t vertices = 0x28;      // two areas, one per frame-buffer half
inline constexpr std::uint32_t vertex_area_size = 240;
inline constexpr std::uint32_t triangle_vertices_size = 48;
inline constexpr std::uint32_t fade = 0x208;         // f32
inline constexpr std::uint32_t drift = 0x20C;        // f32
inline constexpr std::uint32_t height = 0x210;       // f32, the sort key
inline constexpr std::uint32_t drift_factor = 0x214; // f32
inline constexpr std::uint32_t start_a = 0x218;      // f32, texture offset scale
inline constexpr std::uint32_t base_height = 0x21C;  // f32
inline constexpr std::uint32_t start_b = 0x220;      // f32, opacity scale
}  // namespace node

// Layer entry (44 bytes); entry i has the bit 1 << i.
namespace entry {
inline constexpr std::uint32_t size = 44;
inline constexpr std::uint32_t texture_id = 0x00;    // s16, 0 no layer
inline constexpr std::uint32_t vertex_colour = 0x02; // u8 x 3
inline constexpr std::uint32_t env_colour = 0x05;    // u8 x 3
inline constexpr std::uint32_t scroll_speed = 0x08;  // f32
inline constexpr std::uint32_t offset_scale = 0x0C;  // f32
inline constexpr std::uint32_t drift_rate = 0x10;    // f32
inline constexpr std::uint32_t height_offset = 0x14; // f32
inline constexpr std::uint32_t fade_distance = 0x18; // f32
inline constexpr std::uint32_t camera_factor = 0x1C; // f32
inline constexpr std::uint32_t fade_rate = 0x20;     // f32
inline constexpr std::uint32_t fade_scale = 0x28;    // u8
inline constexpr std::uint32_t flags = 0x29;         // u8
inline constexpr std::uint8_t follows_camera = 0x1;
inline constexpr std::uint8_t follows_floor = 0x2;
inline constexpr std::int16_t no_texture = 0;
inline constexpr std::int16_t unset_texture = -1;
}  // namespace entry

inline constexpr std::uint32_t table = 0x8015A970;        // game address of the entries
inline constexpr std::uint32_t table_count = 0x8015A974;  // s32
inline constexpr std::uint32_t area_bits = 0x8015B090;    // u16, layers of the camera's area
inline constexpr std::uint32_t disabled = 0x8015AAB0;     // s32, non-zero: no layer work
inline constexpr std::uint32_t world_state_ready = 4;     // world record word +0

inline constexpr std::uint32_t region_layer_bits = 0x5A;  // u16 of the region record

}  // namespace game::layer
