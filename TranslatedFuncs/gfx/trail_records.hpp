#pragma once
// The trail system record (one, at 0x8015B168) with its pools, and the trail element,
// node, definition and timed-call records it hands out.

#include <cstdint>

#include "../state/match_records.hpp"

namespace game::trail {

inline constexpr std::uint32_t system = 0x8015B168;

// Trail system record.
inline constexpr std::uint32_t vertex_buffers = 0x0000;  // two buffers, one per frame parity
inline constexpr std::uint32_t vertex_buffer_bytes = 4800;
inline constexpr std::int32_t vertices_per_buffer = 300;
inline constexpr std::uint32_t vertex_bytes = 16;
inline constexpr std::uint32_t vertices_free = 0x2580;  // s32
inline constexpr std::uint32_t next_vertex = 0x2584;    // u32
inline constexpr std::uint32_t node_records = 0x2588;   // 96 nodes
inline constexpr std::uint32_t node_count = 96;
inline constexpr std::uint32_t free_nodes = 0x6A88;       // two-way list header
inline constexpr std::uint32_t element_records = 0x6A94;  // 32 elements
inline constexpr std::uint32_t element_count = 32;
inline constexpr std::uint32_t element_pool = 0x7514;  // free list, used list 12 bytes after
inline constexpr std::uint32_t live_elements = 0x7520;
inline constexpr std::uint32_t timed_records = 0x752C;  // 3 timed calls
inline constexpr std::uint32_t timed_count = 3;
inline constexpr std::uint32_t timed_pool = 0x7580;
inline constexpr std::uint32_t timed_used = 0x758C;

// Trail element (0x54 bytes); its first two words link it in the element pool.
inline constexpr std::uint32_t element_bytes = 0x54;
inline constexpr std::uint32_t definition = 0x08;
inline constexpr std::uint32_t first_shapes = 0x0C;
inline constexpr std::uint32_t second_shapes = 0x10;
inline constexpr std::uint32_t image = 0x14;  // two words: image and size
inline constexpr std::uint32_t owner = 0x1C;
inline constexpr std::uint32_t sub_id = 0x20;        // s32, -1 single owner
inline constexpr std::uint32_t life = 0x24;          // f32
inline constexpr std::uint32_t running_v = 0x28;     // f32
inline constexpr std::uint32_t clock_enable = 0x2C;  // f32
inline constexpr std::uint32_t clock = 0x30;         // f32
inline constexpr std::uint32_t texture_id = 0x34;    // s32, -1 untextured
inline constexpr std::uint32_t random_frame = 0x38;  // s32, -1 not chosen
inline constexpr std::uint32_t flags = 0x3C;
inline constexpr std::uint32_t nodes = 0x40;         // list header: head (oldest), tail, count
inline constexpr std::uint32_t nodes_head = 0x40;
inline constexpr std::uint32_t nodes_tail = 0x44;
inline constexpr std::uint32_t nodes_count = 0x48;   // s32
inline constexpr std::uint32_t total_length = 0x4C;  // f32
inline constexpr std::uint32_t frames_since_node = 0x50;

inline constexpr std::uint32_t flag_spawned = 0x1;     // counted in the owner's +0x14F
inline constexpr std::uint32_t flag_attached = 0x2;    // counted in the owner's +0x1E2
inline constexpr std::uint32_t flag_scale_only = 0x4;  // nodes face the camera
inline constexpr std::uint32_t flag_node_owners = 0x8;

// Trail node (0xB8 bytes).
inline constexpr std::uint32_t node_bytes = 0xB8;
inline constexpr std::uint32_t node_prev = 0x00;
inline constexpr std::uint32_t node_next = 0x04;
inline constexpr std::uint32_t node_life = 0x08;      // f32
inline constexpr std::uint32_t node_position = 0x10;  // f32 x 3
inline constexpr std::uint32_t node_scale = 0x1C;     // f32 x 3
inline constexpr std::uint32_t node_matrices = 0x28;  // fixed-point, one per frame parity
inline constexpr std::uint32_t node_matrix_bytes = 64;
inline constexpr std::uint32_t node_v = 0xA8;         // f32
inline constexpr std::uint32_t node_length = 0xAC;    // f32: to the next node
inline constexpr std::uint32_t node_owner = 0xB0;     // u32
inline constexpr std::uint32_t frozen_owner = 0xFFFFFFFF;  // parity copy pending

// Trail definition (level data).
inline constexpr std::uint32_t def_life = 0x00;          // f32
inline constexpr std::uint32_t def_detached_life = 0x04; // f32
inline constexpr std::uint32_t def_node_life = 0x08;     // f32
inline constexpr std::uint32_t def_bone = 0x0C;          // s32
inline constexpr std::uint32_t def_texture_id = 0x10;    // s16, -1 none
inline constexpr std::uint32_t def_closed = 0x12;        // u8
inline constexpr std::uint32_t def_prim_colour = 0x16;   // u8 x 3
inline constexpr std::uint32_t def_env_colour = 0x19;    // u8 x 3
inline constexpr std::uint32_t def_v_mode = 0x1C;        // u8: 0 normalised, 2 absolute then normalised
inline constexpr std::uint32_t def_repeats = 0x1D;       // u8
inline constexpr std::uint32_t def_frame_mode = 0x1E;    // u8
inline constexpr std::uint32_t def_first_shape = 0x1F;   // u8: index in shape_tables
inline constexpr std::uint32_t def_second_shape = 0x20;  // u8
inline constexpr std::uint32_t def_first_scale = 0x21;   // u8
inline constexpr std::uint32_t def_second_scale = 0x22;  // u8
inline constexpr std::uint32_t def_section_size = 0x23;  // u8: D, vertices per cross-section
inline constexpr std::uint32_t def_sections = 0x24;      // D section entries of 12 bytes

inline constexpr std::uint32_t shape_tables = 0x800FFA50;  // game data: u32 per shape table

// Timed call (28 bytes).
inline constexpr std::uint32_t timed_timer = 0x08;     // f32
inline constexpr std::uint32_t timed_period = 0x0C;    // f32
inline constexpr std::uint32_t timed_calls = 0x10;     // s32
inline constexpr std::uint32_t timed_argument = 0x14;  // u32
inline constexpr std::uint32_t timed_callback = 0x18;  // game address

// Owner objects.
inline constexpr std::uint32_t owner_type = 0x120;           // u32: type record
inline constexpr std::uint32_t owner_key = 0x134;            // u32: key of a multi-part owner
inline constexpr std::uint32_t owner_part = 0x04;            // u16: sub-id of a multi-part owner
inline constexpr std::uint32_t owner_matrices = 0x60;        // fixed-point, one per frame parity
inline constexpr std::uint32_t owner_spawned_count = 0x14F;  // u8
inline constexpr std::uint32_t owner_attached_count = 0x1E2; // u8
inline constexpr std::uint32_t type_multi_part = 0x10000;    // in the type record's first word
inline constexpr std::uint32_t type_scale_select = 0x14;     // u32: nonzero picks the second scale

// Frame words.
inline constexpr std::uint32_t frame_parity = 0x80104E6C;  // s32, 0 or 1
inline constexpr std::uint32_t hold = match_rec::at(match_rec::match_flag_2d);  // u8: nonzero freezes the system

}  // namespace game::trail
