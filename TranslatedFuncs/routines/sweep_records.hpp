#pragma once
// The records of one collision sweep: the query a driver builds on its stack, the hit part
// embedded in it, the caller's filter, the shared result record the word result_pointer
// names, and the cylinder bounds of the object body test.

#include <cstdint>

namespace game::sweep {

// SweepQuery (0x1B0 bytes).
namespace query {
inline constexpr std::uint32_t size = 0x1B0;
inline constexpr std::uint32_t mover = 0x000;          // object record or 0
inline constexpr std::uint32_t own_object = 0x004;     // 1 for a player's own object
inline constexpr std::uint32_t shape_a = 0x008;        // f32 sphere radius for level geometry
inline constexpr std::uint32_t shape_b = 0x00C;        // f32 body radius for objects
inline constexpr std::uint32_t shape_c = 0x010;        // f32 body height
inline constexpr std::uint32_t shape_d = 0x014;        // f32 base offset of the body
inline constexpr std::uint32_t reach = 0x018;          // f32
inline constexpr std::uint32_t wall_height = 0x01C;    // f32
inline constexpr std::uint32_t wall_probe = 0x020;
inline constexpr std::uint32_t step_flag = 0x024;
inline constexpr std::uint32_t gravity_flag = 0x028;
inline constexpr std::uint32_t velocity_flag = 0x02C;
inline constexpr std::uint32_t budget_horizontal = 0x030;  // s32
inline constexpr std::uint32_t budget_vertical = 0x034;    // s32
inline constexpr std::uint32_t medium_toggle = 0x038;
inline constexpr std::uint32_t move_flags = 0x03C;
inline constexpr std::uint32_t filter = 0x040;
inline constexpr std::uint32_t start = 0x044;          // f32 x, y, z
inline constexpr std::uint32_t end = 0x050;            // f32 x, y, z
inline constexpr std::uint32_t delta = 0x05C;          // f32 x, y, z
inline constexpr std::uint32_t direction = 0x068;      // f32 x, y, z
inline constexpr std::uint32_t velocity = 0x074;       // f32 x, y, z
inline constexpr std::uint32_t length = 0x080;         // f32
inline constexpr std::uint32_t bounds_min = 0x084;     // f32 x, y, z
inline constexpr std::uint32_t bounds_max = 0x090;     // f32 x, y, z
inline constexpr std::uint32_t rect = 0x09C;           // f32 min x, min z, max x, max z
inline constexpr std::uint32_t floor_triangle = 0x0AC;
inline constexpr std::uint32_t hit = 0x0B0;            // SweepHit
inline constexpr std::uint32_t cached_normal = 0x18C;  // f32 x3
inline constexpr std::uint32_t next_end = 0x198;       // f32 x, y, z
inline constexpr std::uint32_t next_velocity = 0x1A4;  // f32 x, y, z

// The best fraction so far: the fraction word of the hit part.
inline constexpr std::uint32_t best_fraction = 0x17C;

// move_flags bits set by the moving-shape tests: the motion met an object's shape and stops,
// an object was lifted, the lifted object is a player's.
inline constexpr std::uint32_t moved_shape_stopped = 0x8;
inline constexpr std::uint32_t moved_shape_lifted = 0x20;
inline constexpr std::uint32_t moved_shape_lifted_player = 0x40;
// move_flags bit: level walls are all of the plain kind.
inline constexpr std::uint32_t plain_walls = 0x1000;
}  // namespace query

// SweepHit (0xDC bytes), at query::hit and on the stacks of the tests.
namespace hit {
inline constexpr std::uint32_t size = 0xDC;
inline constexpr std::uint32_t kind = 0x00;            // 0 no hit, 1 to 9
inline constexpr std::uint32_t damping = 0x04;         // f32
inline constexpr std::uint32_t response = 0x08;        // 1 to 8
inline constexpr std::uint32_t material = 0x0C;
inline constexpr std::uint32_t surface_flags = 0x10;
inline constexpr std::uint32_t vertex_count = 0x14;
inline constexpr std::uint32_t vertices = 0x18;        // up to four, 12 bytes each
inline constexpr std::uint32_t normal = 0x48;          // f32 x, y, z
inline constexpr std::uint32_t object = 0x54;
inline constexpr std::uint32_t element = 0x58;         // s32, -1 none
inline constexpr std::uint32_t element_data = 0x5C;    // 0x70 bytes
inline constexpr std::uint32_t element_data_size = 0x70;
inline constexpr std::uint32_t fraction = 0xCC;        // f32
inline constexpr std::uint32_t contact = 0xD0;         // f32 x, y, z

inline constexpr std::uint32_t kind_object = 7;
inline constexpr std::uint32_t kind_element = 8;
inline constexpr std::uint32_t kind_trigger = 9;

inline constexpr std::uint32_t surface_no_step = 0x10000000;

inline constexpr std::uint32_t max_vertices = 4;
inline constexpr std::uint32_t vertex(std::uint32_t i) { return vertices + 12 * i; }

// Kinds of the object-shape faces, and the kinds the face tests tell apart.
inline constexpr std::int32_t kind_shape_bottom = 2;
inline constexpr std::int32_t kind_shape_side = 3;
inline constexpr std::int32_t kind_capsule_edges = 4;
inline constexpr std::int32_t kind_no_start_tolerance_a = 5;
inline constexpr std::int32_t kind_no_start_tolerance_b = 6;
inline constexpr std::int32_t kind_shape_top = 9;
}  // namespace hit

// Response kinds (hit::response).
namespace response {
inline constexpr std::uint32_t stop = 1;
inline constexpr std::uint32_t slide = 2;
inline constexpr std::uint32_t bounce = 3;
inline constexpr std::uint32_t slide_keep_speed = 4;
inline constexpr std::uint32_t blended_slide = 5;
inline constexpr std::uint32_t slide_alias = 6;
inline constexpr std::uint32_t pass_through = 7;
inline constexpr std::uint32_t stop_alias = 8;
}  // namespace response

// SweepFilter (28 bytes where copied).
namespace filter {
inline constexpr std::uint32_t bits = 0x00;
inline constexpr std::uint32_t response = 0x04;    // s8; 0 switches the object passes off
// The second and third per-kind response bytes: +0x05 answers walls of level triangles and
// box faces of objects whose kind is flagged, +0x06 floors and ceilings.
inline constexpr std::uint32_t response_b = 0x05;  // s8
inline constexpr std::uint32_t response_c = 0x06;  // s8
inline constexpr std::uint32_t restitution = 0x0C; // f32
// Flat-ground friction, also the damping of floor hits and of box faces.
inline constexpr std::uint32_t friction = 0x10;        // f32
inline constexpr std::uint32_t special_damping = 0x18; // f32

inline constexpr std::uint32_t actors_with_health_only = 0x1;
inline constexpr std::uint32_t test_kind3_objects = 0x20;
inline constexpr std::uint32_t test_level_blocks = 0x4000;
inline constexpr std::uint32_t skip_kind_1615 = 0x8000;
inline constexpr std::uint32_t test_boxed_objects = 0x10000;
inline constexpr std::uint32_t test_scene_triangles = 0x80000;
inline constexpr std::uint32_t test_objects = 0x200000;
inline constexpr std::uint32_t test_caps = 0x400;
inline constexpr std::uint32_t special_surfaces = 0x8;
inline constexpr std::uint32_t special_pass_through = 0x100000;
inline constexpr std::uint32_t skip_marked_types = 0x10000000;   // level types with byte +5 bit 0x10
inline constexpr std::uint32_t skip_flagged_types = 0x20000000;  // level types with flag 0x2000000
inline constexpr std::uint32_t keep_class_code = 0x40000000;     // the mover's +0x3C is left alone

// Moving shapes are tested against the objects they meet.
inline constexpr std::uint32_t test_moving_shapes = 0x40000;
// Model part boxes of actors and kind-4 objects are grown.
inline constexpr std::uint32_t grow_part_boxes = 0x20000;

// Fixed filters: one for which the object-shape tests do nothing, one for which the object
// body pass does nothing, and the one of the nested sweep that lifts an object.
inline constexpr std::uint32_t no_object_shapes = 0x80127120;
inline constexpr std::uint32_t no_object_bodies = 0x80127220;
inline constexpr std::uint32_t carrier_lift = 0x80127160;
}  // namespace filter

// SweepResult, reached through the word result_pointer.
namespace result {
inline constexpr std::uint32_t object = 0x00;
inline constexpr std::uint32_t object_floor = 0x04;
inline constexpr std::uint32_t contact = 0x08;         // f32 x, y, z
inline constexpr std::uint32_t element = 0x14;         // s32
inline constexpr std::uint32_t element_data = 0x18;    // 0x70 bytes
inline constexpr std::uint32_t trigger_object = 0x88;
inline constexpr std::uint32_t trigger_floor = 0x8C;
inline constexpr std::uint32_t trigger_contact = 0x90; // f32 x, y, z
inline constexpr std::uint32_t word_9c = 0x9C;
inline constexpr std::uint32_t word_b0 = 0xB0;
inline constexpr std::uint32_t word_b4 = 0xB4;
inline constexpr std::uint32_t medium_floor = 0xC4;
inline constexpr std::uint32_t medium_contact = 0xC8;  // f32 x, y, z
inline constexpr std::uint32_t medium_material = 0xD4;
inline constexpr std::uint32_t start_velocity = 0xD8;  // f32 x, y, z
inline constexpr std::uint32_t last_contact = 0xE4;    // f32 x, y, z
inline constexpr std::uint32_t last_normal = 0xF0;     // f32 x, y, z
inline constexpr std::uint32_t last_kind = 0xFC;
inline constexpr std::uint32_t last_surface_flags = 0x100;
inline constexpr std::uint32_t size = 0x104;
}  // namespace result

inline constexpr std::uint32_t result_pointer = 0x80126FE0;
// The game's own result record, where result_pointer points unless a caller redirects it.
inline constexpr std::uint32_t default_result = 0x80126FF0;

// SweepCylinder (0x30 bytes): the mover's body along the segment.
namespace cylinder {
inline constexpr std::uint32_t size = 0x30;
inline constexpr std::uint32_t radius = 0x00;          // f32
inline constexpr std::uint32_t base_offset = 0x04;     // f32
inline constexpr std::uint32_t top_offset = 0x08;      // f32
inline constexpr std::uint32_t start_top = 0x0C;       // f32
inline constexpr std::uint32_t start_base = 0x10;      // f32
inline constexpr std::uint32_t end_top = 0x14;         // f32
inline constexpr std::uint32_t end_base = 0x18;        // f32
inline constexpr std::uint32_t min_x = 0x1C;           // f32
inline constexpr std::uint32_t min_z = 0x20;           // f32
inline constexpr std::uint32_t max_x = 0x24;           // f32
inline constexpr std::uint32_t max_z = 0x28;           // f32
inline constexpr std::uint32_t caps = 0x2C;            // filter bits & test_caps
}  // namespace cylinder

// LevelSweepCtx (0xB0 bytes): what the level pass hands to the element tests.
namespace level {
inline constexpr std::uint32_t query = 0x00;
inline constexpr std::uint32_t start = 0x04;         // address of the query's start point
inline constexpr std::uint32_t end = 0x08;           // address of the query's end point
inline constexpr std::uint32_t look_at = 0x0C;       // f32 4x4, start towards end
inline constexpr std::uint32_t depth = 0x4C;         // f32
inline constexpr std::uint32_t sphere_count = 0x50;  // s32
inline constexpr std::uint32_t sphere_spacing = 0x54;  // f32
inline constexpr std::uint32_t element = 0x58;
inline constexpr std::uint32_t class_code = 0x5C;    // s32
inline constexpr std::uint32_t surface_flags = 0x60; // display-list flags or face material word
inline constexpr std::uint32_t element_matrix = 0x64;  // f32 4x4, element into the look-at frame
inline constexpr std::uint32_t vertex_base = 0xA4;
inline constexpr std::uint32_t mesh = 0xA8;          // collision mesh handle
inline constexpr std::uint32_t class_13 = 0xAC;      // 1 when the class code is 13
inline constexpr std::uint32_t size = 0xB0;

// Class codes of special surfaces.
inline constexpr bool special_class(std::int32_t code) { return code == 1 || code == 7 || code == 8; }
}  // namespace level

}  // namespace game::sweep
