#pragma once
// The records of one collision sweep: the query that a sweep driver keeps on its game stack,
// the hit record (one obstacle face or the best contact so far), the caller's filter and the
// word naming the shared result record.

#include <cstdint>

namespace game::sweep_query {

inline constexpr std::uint32_t size = 0x1B0;

inline constexpr std::uint32_t mover = 0x000;            // ObjRecord or 0
inline constexpr std::uint32_t own_object = 0x004;       // s32
inline constexpr std::uint32_t shape_a = 0x008;          // f32, level-geometry sphere radius
inline constexpr std::uint32_t shape_b = 0x00C;          // f32, body radius for object tests
inline constexpr std::uint32_t shape_c = 0x010;          // f32, body height
inline constexpr std::uint32_t shape_d = 0x014;          // f32, body base offset
inline constexpr std::uint32_t reach = 0x018;            // f32
inline constexpr std::uint32_t value_1c = 0x01C;         // f32
inline constexpr std::uint32_t wall_probe = 0x020;
inline constexpr std::uint32_t step_flag = 0x024;
inline constexpr std::uint32_t gravity_flag = 0x028;
inline constexpr std::uint32_t velocity_flag = 0x02C;
inline constexpr std::uint32_t budget_horizontal = 0x030;  // s32
inline constexpr std::uint32_t budget_vertical = 0x034;    // s32
inline constexpr std::uint32_t medium_toggle = 0x038;
inline constexpr std::uint32_t movement_flags = 0x03C;
inline constexpr std::uint32_t filter = 0x040;            // SweepFilter
inline constexpr std::uint32_t start = 0x044;             // f32 x, y, z
inline constexpr std::uint32_t end = 0x050;               // f32 x, y, z
inline constexpr std::uint32_t delta = 0x05C;             // f32 x, y, z: end - start
inline constexpr std::uint32_t direction = 0x068;         // f32 x, y, z
inline constexpr std::uint32_t velocity = 0x074;          // f32 x, y, z
inline constexpr std::uint32_t length = 0x080;            // f32
inline constexpr std::uint32_t bounds_min = 0x084;        // f32 x, y, z
inline constexpr std::uint32_t bounds_max = 0x090;        // f32 x, y, z
inline constexpr std::uint32_t rect_xz = 0x09C;           // f32 min x, min z, max x, max z
inline constexpr std::uint32_t floor_triangle = 0x0AC;
inline constexpr std::uint32_t hit = 0x0B0;               // SweepHit of the best hit
inline constexpr std::uint32_t best_fraction = 0x17C;     // hit + sweep_hit::fraction
inline constexpr std::uint32_t cached_normal = 0x18C;     // f32 x, y, z
inline constexpr std::uint32_t next_end = 0x198;          // f32 x, y, z
inline constexpr std::uint32_t next_velocity = 0x1A4;     // f32 x, y, z

// Movement flag bits of movement_flags set by the object-shape tests.
inline constexpr std::uint32_t moved_shape_stopped = 0x8;
inline constexpr std::uint32_t moved_shape_lifted = 0x20;
inline constexpr std::uint32_t moved_shape_lifted_player = 0x40;

}  // namespace game::sweep_query

namespace game::sweep_hit {

inline constexpr std::uint32_t size = 0xDC;

inline constexpr std::uint32_t kind = 0x00;           // s32, 0 no hit
inline constexpr std::uint32_t damping = 0x04;        // f32
inline constexpr std::uint32_t response = 0x08;       // s32, 0 takes part in no crossing
inline constexpr std::uint32_t material = 0x0C;       // s32
inline constexpr std::uint32_t surface_flags = 0x10;
inline constexpr std::uint32_t vertex_count = 0x14;   // s32
inline constexpr std::uint32_t vertices = 0x18;       // up to four f32 x, y, z
inline constexpr std::uint32_t normal = 0x48;         // f32 x, y, z
inline constexpr std::uint32_t object = 0x54;         // ObjRecord or 0
inline constexpr std::uint32_t element = 0x58;        // s32, -1 none
inline constexpr std::uint32_t element_data = 0x5C;   // 0x70 bytes
inline constexpr std::uint32_t fraction = 0xCC;       // f32
inline constexpr std::uint32_t contact = 0xD0;        // f32 x, y, z

inline constexpr std::uint32_t max_vertices = 4;
inline constexpr std::uint32_t vertex_bytes = 12;

// Hit kinds the face tests tell apart.
inline constexpr std::int32_t kind_shape_bottom = 2;
inline constexpr std::int32_t kind_shape_side = 3;
inline constexpr std::int32_t kind_capsule_edges = 4;
inline constexpr std::int32_t kind_no_start_tolerance_a = 5;
inline constexpr std::int32_t kind_no_start_tolerance_b = 6;
inline constexpr std::int32_t kind_shape_top = 9;

// Response kinds.
inline constexpr std::int32_t response_none = 0;
inline constexpr std::int32_t response_carrier = 1;
inline constexpr std::int32_t response_shape = 2;
inline constexpr std::int32_t response_no_start_tolerance = 7;

inline constexpr std::uint32_t vertex(std::uint32_t i) { return vertices + vertex_bytes * i; }

}  // namespace game::sweep_hit

namespace game::sweep_filter {

inline constexpr std::uint32_t size = 28;

inline constexpr std::uint32_t bits = 0x00;
inline constexpr std::uint32_t object_shapes = 0x04;  // s8, 0 turns the object-shape tests off
inline constexpr std::uint32_t gravity = 0x08;        // f32
inline constexpr std::uint32_t restitution = 0x0C;    // f32
inline constexpr std::uint32_t friction = 0x10;       // f32
inline constexpr std::uint32_t drag = 0x14;           // f32

inline constexpr std::uint32_t bit_moving_shapes = 0x40000;

// Fixed filter records in game data.
inline constexpr std::uint32_t no_object_shapes = 0x80127120;
inline constexpr std::uint32_t carrier_lift = 0x80127160;

}  // namespace game::sweep_filter

namespace game::sweep_result {

// The word holding the address of the current SweepResult.
inline constexpr std::uint32_t current = 0x80126FE0;
inline constexpr std::uint32_t size = 0x104;

}  // namespace game::sweep_result
