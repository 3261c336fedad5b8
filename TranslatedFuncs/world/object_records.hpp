#pragma once
// The object record: 872 bytes shared by actors (class 1), effect elements (class 2) and
// scenery records (class 0). Leading fields up to +0x18 hold for every class; the rest is
// the actor layout. The actor brain occupies +0x180 .. +0x35F.

#include <cstdint>

namespace game::object {

inline constexpr std::uint32_t size = 872;

// Record classes (byte at record_class).
inline constexpr std::uint8_t class_scenery = 0;
inline constexpr std::uint8_t class_actor = 1;
inline constexpr std::uint8_t class_element = 2;
inline constexpr std::uint8_t class_pickup = 3;

inline constexpr std::uint32_t record_class = 0x000;    // u8
inline constexpr std::uint32_t type_byte_12 = 0x001;    // u8, copy of type byte +0x12
inline constexpr std::uint32_t type_byte_14 = 0x002;    // u8
inline constexpr std::uint32_t type_byte_16 = 0x003;    // u8, 255 after a reset
inline constexpr std::uint32_t kind_id = 0x004;         // u16: type index / element kind
inline constexpr std::uint32_t byte_06 = 0x006;
inline constexpr std::uint32_t position = 0x008;        // f32 x, y, z
inline constexpr std::uint32_t floor_ref = 0x014;
inline constexpr std::uint32_t type_record = 0x018;
inline constexpr std::uint32_t velocity = 0x01C;        // f32 x, y, z
inline constexpr std::uint32_t platform = 0x034;        // valid when mode bits 0-1 set
inline constexpr std::uint32_t mode_bits = 0x038;
inline constexpr std::uint32_t value_3c = 0x03C;        // s32
inline constexpr std::uint32_t height_value = 0x040;    // f32
inline constexpr std::uint32_t ground_normal = 0x044;   // f32 x, y, z
inline constexpr std::uint32_t scale = 0x050;           // f32 x, y, z
inline constexpr std::uint32_t orientation = 0x05C;     // f32 x4
inline constexpr std::uint32_t heading = 0x06C;         // f32 radians
inline constexpr std::uint32_t height_offset = 0x070;   // f32
inline constexpr std::uint32_t matrix = 0x074;          // f32 4x4
inline constexpr std::uint32_t matrix_word = 0x0B4;
inline constexpr std::uint32_t part_poses = 0x0B8;      // 64-byte fixed-point matrix per model part, or 0
inline constexpr std::uint32_t raised_node_matrices = 0x0BC;  // class 1: node matrices raised by raise_amount
inline constexpr std::uint32_t pose_word_c0 = 0x0C0;    // cleared with matrix_word each frame
inline constexpr std::uint32_t display_sub_list = 0x0C4;  // this frame's composed sub-list, 0 none
inline constexpr std::uint32_t model_item = 0x0C8;      // cartridge address, also the cache key
inline constexpr std::uint32_t anim_item = 0x0CC;       // animation table item: cartridge address, also the cache key
inline constexpr std::uint32_t pair_table_item = 0x0D0; // cartridge address, also the base of its offsets
inline constexpr std::uint32_t model_item_size = 0x0D4;
inline constexpr std::uint32_t pair_table_size = 0x0D8;
inline constexpr std::uint32_t cached_pair = 0x0DC;     // s32: pair number of the entries below
inline constexpr std::uint32_t pair_first_item = 0x0E0; // cartridge address of entry 2n, 0 none
inline constexpr std::uint32_t pair_first_size = 0x0E4;
inline constexpr std::uint32_t pair_second_item = 0x0E8; // cartridge address of entry 2n + 1, 0 none
inline constexpr std::uint32_t pair_second_size = 0x0EC;
inline constexpr std::uint32_t derived_item = 0x0F0;    // cartridge address, also the cache key
inline constexpr std::uint32_t derived_item_size = 0x0F4;
inline constexpr std::uint32_t type_id = 0x0F8;         // u16
inline constexpr std::uint32_t anim_entry_count = 0x0FA;  // s8, entries of the animation table item
inline constexpr std::uint32_t pair_count = 0x0FB;      // u8: low byte of the pair table's count
inline constexpr std::uint32_t box_min = 0x0FC;         // f32 x, y, z
inline constexpr std::uint32_t box_max = 0x108;         // f32 x, y, z
inline constexpr std::uint32_t flags = 0x114;
inline constexpr std::uint32_t anim_time = 0x118;       // f32
inline constexpr std::uint32_t current_track = 0x118;   // anim track (20 bytes)
inline constexpr std::uint32_t anim_index = 0x11C;      // s16
inline constexpr std::uint32_t anim_playing = 0x11E;    // s16
inline constexpr std::uint32_t anim_length = 0x120;     // s16 (class 1)
inline constexpr std::uint32_t descriptor = 0x120;      // word (class 2)
inline constexpr std::uint32_t sound_owner = 0x120;     // word (class 0)
inline constexpr std::uint32_t anim_ended = 0x122;      // u8
inline constexpr std::uint32_t entry_started_123 = 0x123;
inline constexpr std::uint32_t previous_track = 0x12C;    // the track faded out while flag_blending is set
inline constexpr std::uint32_t owner = 0x134;           // class 2: owner object
inline constexpr std::uint32_t entry_started_137 = 0x137;
inline constexpr std::uint32_t blend_length = 0x140;    // s16, frames
inline constexpr std::uint32_t blend_weight = 0x144;      // f32, current track against the previous one
inline constexpr std::uint32_t blend_time = 0x148;      // f32
inline constexpr std::uint32_t blend_start_slope = 0x14C;  // u8
inline constexpr std::uint32_t blend_end_slope = 0x14D;    // u8
inline constexpr std::uint32_t mark_alpha = 0x14E;      // u8, ground mark alpha kept from frame to frame
inline constexpr std::uint32_t node_attachments = 0x14F;  // u8, non-zero: items hang on model nodes
inline constexpr std::uint32_t init_blocks = 0x150;     // 48 bytes
inline constexpr std::uint32_t brain = 0x180;           // 480 bytes
inline constexpr std::uint32_t flags2 = 0x360;
inline constexpr std::uint32_t word_364 = 0x364;

// Brain fields reached through object offsets.
inline constexpr std::uint32_t brain_flags = 0x180;
inline constexpr std::uint32_t hit_points = 0x184;      // s32, 24.8; not above 0 is dead
inline constexpr std::uint32_t part_mask = 0x18C;       // model parts that collide (ModelPartBox mask)
inline constexpr std::uint32_t jolt_countdown = 0x192;   // s8, 0: no jolt
inline constexpr std::uint32_t jolt_nodes = 0x194;       // s8 x4: the hit node and three ancestors
inline constexpr std::uint32_t jolt_axis = 0x198;        // f32 x, y, z
inline constexpr std::uint32_t brain_bits_1a4 = 0x1A4;  // u16
inline constexpr std::uint32_t pickup_state = 0x1A4;    // u16, pickups: pickup_taken, pickup_listed
inline constexpr std::uint32_t current_entry = 0x1B0;
inline constexpr std::uint32_t current_entry_id = 0x1B4;  // s8
// Level records bound to the navigation graph: the entry of the world's chunked block its
// points come from (when current_entry_id is 4), and its base point.
inline constexpr std::uint32_t chunk_entry_index = 0x215;  // s8
inline constexpr std::uint32_t base_point = 0x220;         // f32 x, y, z
inline constexpr std::uint32_t raise_amount = 0x1C0;      // f32
inline constexpr std::uint32_t previous_position = 0x1C8;  // f32 x, y, z
inline constexpr std::uint32_t goal_position = 0x1D4;      // f32 x, y, z: where the behaviour wants it this frame
inline constexpr std::uint32_t pickup_active = 0x1D8;      // pickups on the active list: bit 0 active
inline constexpr std::uint32_t previous_heading = 0x1E0;   // f32
inline constexpr std::uint32_t linked_object = 0x1E8;      // large record for players
inline constexpr std::uint32_t previous_floor_ref = 0x204;
inline constexpr std::uint32_t sweep_anim_id = 0x248;      // u16
inline constexpr std::uint32_t creation_count = 0x24B;     // u8
inline constexpr std::uint32_t marker_point_40 = 0x258;
inline constexpr std::uint32_t marker_direction = 0x264;
inline constexpr std::uint32_t marker_point_40000000 = 0x270;
inline constexpr std::uint32_t marker_point_80000000 = 0x27C;
inline constexpr std::uint32_t sound_slot = 0x28C;
inline constexpr std::uint32_t part_bits = 0x29A;          // u16
inline constexpr std::uint32_t zone_accumulators = 0x2A0;  // s32 x5
inline constexpr std::uint32_t image_choices = 0x2B4;      // u8 x5
inline constexpr std::uint32_t routine = 0x2C4;
inline constexpr std::uint32_t hook_routine = 0x2C8;
inline constexpr std::uint32_t motion_routine = 0x2CC;     // run after each motion step, 0 none
inline constexpr std::uint32_t matrix_routine = 0x2D4;
inline constexpr std::uint32_t node_routine = 0x2D8;      // game address run on each node's local matrix, 0 none
inline constexpr std::uint32_t tilt = 0x2F0;               // f32, about x
// Objects of kind 3 (type record word 0) that the computer players seek: an object counts
// while its word +0x2E0 is positive; its code names its group and its node is the graph node it
// stands at (negative: none).
inline constexpr std::uint32_t kind3_available = 0x2E0;   // s32
inline constexpr std::uint32_t kind3_code = 0x2EC;        // s32
inline constexpr std::uint32_t kind3_node = 0x2F0;        // s32
// Objects of code 1614 that a computer player may head for keep their graph node here instead
// (negative: none).
inline constexpr std::uint32_t code1614_node = 0x2EC;     // s32
inline constexpr std::uint32_t state_bytes = 0x304;        // s8 x4; +0x304 the kind byte
inline constexpr std::uint32_t carried_element = 0x31C;   // effect element that goes with the object, 0 none
inline constexpr std::uint32_t word_320 = 0x320;
inline constexpr std::uint32_t marker_point_4 = 0x32C;
inline constexpr std::uint32_t kind6_value = 0x32C;        // s32, kind 6
inline constexpr std::uint32_t kind6_hold = 0x330;         // kind 6: non-zero keeps kind6_value one frame
inline constexpr std::uint32_t hook_record_c = 0x338;      // f32, half +0xC of the record last passed to the third hook
inline constexpr std::uint32_t hook_record_e = 0x33C;      // f32, its half +0xE
inline constexpr std::uint32_t word_354 = 0x354;
inline constexpr std::uint32_t output_scale = 0x35C;      // f32, class 1

// Pickup state bits.
inline constexpr std::uint16_t pickup_taken = 0x1;
inline constexpr std::uint16_t pickup_listed = 0x8;

// Flags word bits.
inline constexpr std::uint32_t flag_class1_query = 0x1;
inline constexpr std::uint32_t flag_init_blocks = 0x8;
inline constexpr std::uint32_t flag_entry_play = 0x100;
inline constexpr std::uint32_t flag_probe_obstacles = 0x200;
inline constexpr std::uint32_t flag_pose_built = 0x200;      // the node matrices of this frame are in +0xB4
inline constexpr std::uint32_t flag_blending = 0x400;  // the previous track is being faded out; animation starts are locked meanwhile
inline constexpr std::uint32_t flag_hidden = 0x800;
inline constexpr std::uint32_t flag_shown = 0x2000;
inline constexpr std::uint32_t flag_shown_active = 0x2100;
inline constexpr std::uint32_t flag_rides_platforms = 0x10000;
inline constexpr std::uint32_t flag_created = 0x20000;
inline constexpr std::uint32_t flag_root_motion = 0x20000;
inline constexpr std::uint32_t flag_anim_table = 0x40000;
inline constexpr std::uint32_t flag_pooled = 0x80000;
inline constexpr std::uint32_t flag_player_body = 0x100000;
inline constexpr std::uint32_t flag_player_own = 0x200000;
inline constexpr std::uint32_t flag_player = 0x300000;
inline constexpr std::uint32_t flag_node_wobble = 0x800000;
inline constexpr std::uint32_t flag_previous_track_events = 0x4000000;
inline constexpr std::uint32_t flag_count_entries = 0x8000000;
inline constexpr std::uint32_t flag_mark_by_scene_pass = 0x10000000;
inline constexpr std::uint32_t flag_ceiling_clamp = 0x20000000;
inline constexpr std::uint32_t flag_link_marked = 0x40000000;

}  // namespace game::object
