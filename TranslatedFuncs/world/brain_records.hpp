#pragma once
// The actor brain: 480 bytes at object +0x180 that carry an actor's behaviour table and
// current entry, hit points, home point, navigation nodes, goal and target. Offsets here
// are brain offsets (object offset = brain offset + 0x180).

#include <cstdint>

namespace game::brain {

inline constexpr std::uint32_t size = 480;

inline constexpr std::uint32_t flags = 0x000;
inline constexpr std::uint32_t hit_points = 0x004;          // s32, 24.8
inline constexpr std::uint32_t initial_hit_points = 0x008;  // s32, 24.8
inline constexpr std::uint32_t word_0c = 0x00C;             // s32, -1 after init
inline constexpr std::uint32_t type_byte_10 = 0x010;        // u8
inline constexpr std::uint32_t byte_11 = 0x011;
inline constexpr std::uint32_t byte_12 = 0x012;
inline constexpr std::uint32_t byte_13 = 0x013;
inline constexpr std::uint32_t bytes_14 = 0x014;            // u8 x4
inline constexpr std::uint32_t float_18 = 0x018;
inline constexpr std::uint32_t words_1c = 0x01C;            // u32 x4
inline constexpr std::uint32_t behaviour_table = 0x02C;
inline constexpr std::uint32_t current_entry = 0x030;
inline constexpr std::uint32_t current_id = 0x034;          // s8
inline constexpr std::uint32_t animated_id = 0x035;         // s8, id the animation driver saw last
inline constexpr std::uint32_t held_id = 0x036;             // s8
inline constexpr std::uint32_t alert_latch = 0x037;         // s8
inline constexpr std::uint32_t previous_entry_flags = 0x038;
inline constexpr std::uint32_t entry_flags = 0x03C;
inline constexpr std::uint32_t entry_time = 0x040;          // f32
inline constexpr std::uint32_t word_44 = 0x044;
inline constexpr std::uint32_t previous_position = 0x048;   // f32 x3
inline constexpr std::uint32_t frame_start_position = 0x054;  // f32 x3
inline constexpr std::uint32_t previous_heading = 0x060;    // f32
inline constexpr std::uint32_t word_64 = 0x064;
inline constexpr std::uint32_t linked_object = 0x068;
inline constexpr std::uint32_t words_6c = 0x06C;            // u32 x3
inline constexpr std::uint32_t target = 0x078;
inline constexpr std::uint32_t word_7c = 0x07C;
inline constexpr std::uint32_t reference_object = 0x080;
inline constexpr std::uint32_t word_84 = 0x084;
inline constexpr std::uint32_t word_88 = 0x088;
inline constexpr std::uint32_t goal_heading = 0x08C;        // f32
inline constexpr std::uint32_t goal_height = 0x090;         // f32
inline constexpr std::uint32_t world_ref = 0x094;           // 4-byte world reference record
inline constexpr std::uint32_t creation_heading = 0x09C;    // f32
inline constexpr std::uint32_t creation_position = 0x0A0;   // f32 x3
inline constexpr std::uint32_t creation_cell = 0x0AC;
inline constexpr std::uint32_t home_point = 0x0B0;          // f32 x3
inline constexpr std::uint32_t home_cell = 0x0BC;
inline constexpr std::uint32_t anim_speed_factor = 0x0C0;   // f32
inline constexpr std::uint32_t anim_speed = 0x0C4;          // f32
inline constexpr std::uint32_t anim_id = 0x0C8;             // s16, -1 none
inline constexpr std::uint32_t anim_index = 0x0CA;          // s8, -1 none
inline constexpr std::uint32_t finished_count = 0x0CB;      // u8
inline constexpr std::uint32_t type_byte_cc = 0x0CC;        // u8
inline constexpr std::uint32_t skip_countdown = 0x0CD;      // u8
inline constexpr std::uint32_t float_d0 = 0x0D0;
inline constexpr std::uint32_t word_d4 = 0x0D4;
inline constexpr std::uint32_t marker_points = 0x0D8;       // f32 x12
inline constexpr std::uint32_t line_start = 0x0F0;          // f32 x3 (object +0x270)
inline constexpr std::uint32_t line_end = 0x0FC;            // f32 x3 (object +0x27C)
inline constexpr std::uint32_t marker_element = 0x108;
inline constexpr std::uint32_t sound_slot = 0x10C;
inline constexpr std::uint32_t current_node = 0x110;        // s16
inline constexpr std::uint32_t node_112 = 0x112;            // s16
inline constexpr std::uint32_t goal_node = 0x114;           // s16
inline constexpr std::uint32_t home_node = 0x116;           // s16
inline constexpr std::uint32_t next_node = 0x118;           // s16
inline constexpr std::uint32_t part_bits = 0x11A;           // s16
inline constexpr std::uint32_t byte_11c = 0x11C;
inline constexpr std::uint32_t byte_11d = 0x11D;
inline constexpr std::uint32_t zone_accumulators = 0x120;   // s32 x5
inline constexpr std::uint32_t type_bytes_134 = 0x134;      // u8 x5
inline constexpr std::uint32_t word_13c = 0x13C;
inline constexpr std::uint32_t frame_routine = 0x140;
inline constexpr std::uint32_t draw_routine = 0x144;
inline constexpr std::uint32_t hook_routine = 0x148;
inline constexpr std::uint32_t frame_hook = 0x14C;
inline constexpr std::uint32_t second_hook = 0x150;
inline constexpr std::uint32_t run_routine = 0x154;
inline constexpr std::uint32_t joint_callback = 0x158;
inline constexpr std::uint32_t word_15c = 0x15C;
inline constexpr std::uint32_t type_area = 0x160;           // 128 bytes laid out per type
inline constexpr std::uint32_t linking_object = 0x160;      // type area: the object linked to this one
inline constexpr std::uint32_t linked_actor_object = 0x168; // type area: linked object, 0 none
inline constexpr std::uint32_t idle_delay = 0x178;          // f32, type area: time left before an idle state
inline constexpr std::uint32_t state_bytes = 0x184;         // s8 x4
inline constexpr std::uint32_t state_index = 0x187;         // s8
inline constexpr std::uint32_t word_190 = 0x190;
inline constexpr std::uint32_t word_198 = 0x198;
inline constexpr std::uint32_t word_1a0 = 0x1A0;
inline constexpr std::uint32_t wander_wait = 0x1A4;         // f32
inline constexpr std::uint32_t entry10_wait = 0x1A8;        // f32
inline constexpr std::uint32_t marker_point_b = 0x1AC;      // f32 x3
inline constexpr std::uint32_t wander_goal = 0x1C4;         // f32 x3

// Flags word bits.
inline constexpr std::uint32_t flag_anim_finished = 0x1;
inline constexpr std::uint32_t flag_initial = 0x40;
inline constexpr std::uint32_t flag_alerted = 0x200000;

// Objects of this type id keep a marker element beyond the end of their line: taken
// with this source entry and placed at this length (307.2, as float bits).
inline constexpr std::uint16_t marker_type_id = 303;
inline constexpr std::uint32_t marker_source = 0x8010A140;
inline constexpr std::uint32_t marker_length_bits = 0x43999999;

// Sound-slot handle: word +0xC is the sound id.
inline constexpr std::uint32_t slot_sound_id = 0xC;

}  // namespace game::brain
