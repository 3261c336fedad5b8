#pragma once
// The player record: 5624 bytes per player character. It begins with the character's world
// object, embeds a companion world object (the model of the player's own view) at +0x368 and
// keeps the player's own fields from +0x6D0. The records lie in one array and are chained
// through next_player from the list head word of the holder record 0x80164770.

#include <cstdint>

namespace game::bigrec {

inline constexpr std::uint32_t size = 0x15F8;

// Holder record 0x80164770 (the player list) and its words.
inline constexpr std::uint32_t holder = 0x80164770;
inline constexpr std::uint32_t array_ptr = 0x80164774;
inline constexpr std::uint32_t by_player = 0x80164778;  // five addresses, 4 x player number
inline constexpr std::uint32_t count = 0x8016478C;
inline constexpr std::uint32_t list_head = 0x801647A4;
inline constexpr std::uint32_t holder_handle = 0x00;    // heap handle of the array block, 0 none
inline constexpr std::uint32_t holder_array = 0x04;
inline constexpr std::uint32_t holder_by_player = 0x08;
inline constexpr std::uint32_t holder_count = 0x1C;
inline constexpr std::uint32_t holder_free_list = 0x20;   // list record, links prev_player/next_player
inline constexpr std::uint32_t holder_list_head = 0x34;   // the active list's record, its head word first
inline constexpr std::uint32_t holder_word_48 = 0x48;
inline constexpr std::uint32_t holder_word_4c = 0x4C;
inline constexpr std::uint32_t holder_size = 0x50;
inline constexpr std::uint32_t holder_slots = 5;          // contestant records 0..4
inline constexpr std::uint32_t holder_reference_object = 0x70;
inline constexpr std::uint32_t holder_reference_blocked = 0x1250;

// World object of the character.
inline constexpr std::uint32_t obj_class = 0x000;         // u8, 1 = player character
inline constexpr std::uint32_t model_variant = 0x001;     // u8
inline constexpr std::uint32_t type_byte_14 = 0x002;      // u8, from the type record on re-typing
inline constexpr std::uint32_t held_variant = 0x003;      // s8, default held-model variant
inline constexpr std::uint32_t pos = 0x008;               // f32 x, y, z
inline constexpr std::uint32_t floor_tri = 0x014;         // floor triangle, 0 none
inline constexpr std::uint32_t type_rec = 0x018;          // world entry of kind 11
inline constexpr std::uint32_t vel = 0x01C;               // f32 x, y, z
inline constexpr std::uint32_t held_record = 0x034;
inline constexpr std::uint32_t move_flags = 0x038;
inline constexpr std::uint32_t surface_word = 0x03C;      // copied to surface_class after a move
inline constexpr std::uint32_t word_40 = 0x040;           // mirrored into the companion
inline constexpr std::uint32_t type_copy = 0x050;         // 3 words
inline constexpr std::uint32_t orient = 0x05C;            // quaternion x, y, z, w
inline constexpr std::uint32_t heading = 0x06C;           // f32, radians
inline constexpr std::uint32_t height_offset = 0x070;     // f32
inline constexpr std::uint32_t obj_flags = 0x114;
inline constexpr std::uint32_t word_118 = 0x118;
inline constexpr std::uint32_t anim_index = 0x11C;        // s16
inline constexpr std::uint32_t byte_122 = 0x122;          // s8, animation restart flag
inline constexpr std::uint32_t draw_blocks = 0x150;       // 24 bytes per frame parity
inline constexpr std::uint32_t obj_state = 0x180;         // state block of the object part
inline constexpr std::uint32_t mp_health = 0x184;         // s32, copy of value after each change
inline constexpr std::uint32_t obj_state_code = 0x1B4;    // u8
inline constexpr std::uint32_t push_value = 0x1E4;        // f32
inline constexpr std::uint32_t self = 0x1E8;              // the record's own address

// Companion world object: its own offsets plus 0x368.
inline constexpr std::uint32_t companion = 0x368;
inline constexpr std::uint32_t companion_pos = 0x370;
inline constexpr std::uint32_t companion_floor_tri = 0x37C;
inline constexpr std::uint32_t companion_word_40 = 0x3A8;
inline constexpr std::uint32_t companion_orient = 0x3C4;
inline constexpr std::uint32_t companion_heading = 0x3D4;
inline constexpr std::uint32_t companion_height_offset = 0x3D8;
inline constexpr std::uint32_t companion_state_code = 0x51C;  // s8, the companion's obj_state_code
inline constexpr std::uint32_t move_start = 0x530;          // f32 x, y, z, start of a move toward a point
inline constexpr std::uint32_t submodel_suppressed = 0x5B3;  // u8, with companion state 1: no sub-model
inline constexpr std::uint32_t companion_self = 0x550;
inline constexpr std::uint32_t word_648 = 0x648;
inline constexpr std::uint32_t word_64c = 0x64C;
inline constexpr std::uint32_t word_65c = 0x65C;
inline constexpr std::uint32_t hit_zone = 0x668;          // s32, zone of the last part hit
inline constexpr std::uint32_t hit_zone_b = 0x670;        // s32, the same for the second kind of hitter

// Identity and value.
inline constexpr std::uint32_t view_mode = 0x6D0;         // s32, 1 eye view, 2 orbit view
inline constexpr std::uint32_t player_index = 0x6D4;      // s32, entry of the 548-byte input descriptors
inline constexpr std::uint32_t sel = 0x6D8;               // selection record
inline constexpr std::uint32_t view = 0x6DC;              // view record, 0 none
inline constexpr std::uint32_t char_type = 0x6E0;         // u8, character type 1..18
inline constexpr std::uint32_t snapshot_size = 95 * 16;   // bytes from char_type kept by the draw save area
inline constexpr std::uint32_t byte_6e1 = 0x6E1;          // u8
inline constexpr std::uint32_t byte_6e2 = 0x6E2;          // u8
inline constexpr std::uint32_t area_bits = 0x6E3;         // u8
inline constexpr std::uint32_t band_bits = 0x6E4;         // u8, the five bands of id 1811
inline constexpr std::uint32_t value = 0x6E8;             // s32, 24.8
inline constexpr std::uint32_t tokens = 0x6EC;            // u16
inline constexpr std::uint32_t lives = 0x6EE;             // s16
inline constexpr std::uint32_t max_health_single = 0x6F0; // s16
inline constexpr std::uint32_t facing_degrees = 0x6F2;    // s16
inline constexpr std::uint32_t id_counters = 0x700;       // 200 bytes of nibble pairs

// Kinds and counts.
inline constexpr std::uint32_t marked_ids = 0xB00;        // u32 x3
inline constexpr std::uint32_t pending_ids = 0xB0C;       // s8 x8, -1 free
inline constexpr std::uint32_t pending_id_count = 8;
inline constexpr std::uint32_t area_code = 0xB14;         // s32
inline constexpr std::uint32_t counts = 0xB18;            // s16 x13
inline constexpr std::uint32_t owned = 0xB32;             // u8 x27
inline constexpr std::uint32_t bands_complete = 0xB4A;    // u8
inline constexpr std::uint32_t slot_kind = 0xB50;         // s8 at stride 4
inline constexpr std::uint32_t cur_kind = 0xBBC;          // s32, -1 none
inline constexpr std::uint32_t default_kind = 0xBC0;
inline constexpr std::uint32_t default_kind_copy = 0xBC4;
inline constexpr std::uint32_t word_bcc = 0xBCC;          // s32, whole seconds
inline constexpr std::uint32_t word_bd0 = 0xBD0;          // f32, second fraction
inline constexpr std::uint32_t view_flags = 0xBD4;        // bit 0x8: lowering held; 0x20, 0x40 area events
inline constexpr std::uint32_t point_entries = 0xC04;     // 20 bytes each
inline constexpr std::uint32_t point_entry_count = 0xCCC; // s16

// State machine.
inline constexpr std::uint32_t player_state = 0xCD0;
inline constexpr std::uint32_t prev_state = 0xCD4;
inline constexpr std::uint32_t step_start_state = 0xCD8;
inline constexpr std::uint32_t state_time = 0xCDC;        // f32, seconds in the current state
inline constexpr std::uint32_t step_start_flags = 0xCE0;
inline constexpr std::uint32_t previous_state_word = 0xCE4;
inline constexpr std::uint32_t state_flags = 0xCE8;
inline constexpr std::uint32_t word_cec = 0xCEC;
inline constexpr std::uint32_t step_distance = 0xCF0;     // f32
inline constexpr std::uint32_t respawn_byte = 0xCF4;
inline constexpr std::uint32_t word_fa0 = 0xFA0;
inline constexpr std::uint32_t word_fa4 = 0xFA4;
inline constexpr std::uint32_t word_fa8 = 0xFA8;
inline constexpr std::uint32_t word_fb0 = 0xFB0;
inline constexpr std::uint32_t no_respawn_handling = 0xFB8;
inline constexpr std::uint32_t word_fc0 = 0xFC0;
inline constexpr std::uint32_t word_fc4 = 0xFC4;
inline constexpr std::uint32_t sub_mode = 0xFC8;          // s32, requested animation id
inline constexpr std::uint32_t started_anim = 0xFCC;      // s32

// Timers (16-byte timed blocks begin at protect_time, glow_time and kind_time).
inline constexpr std::uint32_t protect_time = 0xCF8;      // f32
inline constexpr std::uint32_t protect_elapsed = 0xCFC;
inline constexpr std::uint32_t look_flag = 0xD04;         // u8
inline constexpr std::uint32_t glow_time = 0xD08;         // f32
inline constexpr std::uint32_t glow_elapsed = 0xD0C;
inline constexpr std::uint32_t glow_flicker = 0xD10;      // s32
inline constexpr std::uint32_t kind_time = 0xD18;         // f32
inline constexpr std::uint32_t kind_elapsed = 0xD1C;
inline constexpr std::uint32_t float_db0 = 0xDB0;         // above 0.0: actors flee the player
inline constexpr std::uint32_t word_139c = 0x139C;        // f32, shake timer
inline constexpr std::uint32_t shake_hit_source = 0x13BC; // first word of the hits the shake deals
inline constexpr std::uint32_t footstep_time = 0x1368;    // f32
inline constexpr std::uint32_t node_check_time = 0x15D0;  // f32
inline constexpr std::uint32_t vertical_hit_value = 0x15D8;  // f32, at most 0 before state 15
inline constexpr std::uint32_t floor_area_time = 0xFBC;   // f32
inline constexpr std::uint32_t no_hit_time = 0xECC;       // f32, no-control timer
inline constexpr std::uint32_t target_object = 0xED0;     // followed by the view while no_hit_time runs

// Input block and motion.
inline constexpr std::uint32_t input = 0xD28;             // 56 bytes
inline constexpr std::uint32_t input_size = 0x38;
inline constexpr std::uint32_t raw_axes = 0xD28;          // f32 x4
inline constexpr std::uint32_t pad = 0xD38;               // controller record
inline constexpr std::uint32_t turn_input = 0xD3C;        // f32
inline constexpr std::uint32_t look_input = 0xD40;        // f32
inline constexpr std::uint32_t strafe_input = 0xD44;      // f32
inline constexpr std::uint32_t forward_input = 0xD48;     // f32
inline constexpr std::uint32_t buttons_held = 0xD4C;
inline constexpr std::uint32_t buttons_new = 0xD50;       // cleared after each movement step
inline constexpr std::uint32_t buttons_third = 0xD54;
inline constexpr std::uint32_t buttons_fourth = 0xD58;    // 1/2 side dashes
inline constexpr std::uint32_t buttons_fifth = 0xD5C;
inline constexpr std::uint32_t forward_speed = 0xD60;     // f32
inline constexpr std::uint32_t side_speed = 0xD64;        // f32
inline constexpr std::uint32_t horizontal_speed = 0xD68;  // f32
inline constexpr std::uint32_t vertical_speed = 0xD6C;    // f32, of the previous step
inline constexpr std::uint32_t ground_contact = 0xD70;    // s32, 0 in the air
inline constexpr std::uint32_t dash_forward = 0xD74;      // f32
inline constexpr std::uint32_t dash_side = 0xD78;         // f32
inline constexpr std::uint32_t dash_cooldown = 0xD7C;     // f32
inline constexpr std::uint32_t halt_value = 0xD80;        // f32, climb sway factor
inline constexpr std::uint32_t airborne_time = 0xD84;     // f32
inline constexpr std::uint32_t pending_pos = 0xD88;       // f32 x, y, z
inline constexpr std::uint32_t raise_blocked = 0xD8C;     // f32, y of pending_pos, lowered when a raise is blocked
inline constexpr std::uint32_t prior_pos = 0xD94;         // f32 x, y, z, before the state routine
inline constexpr std::uint32_t world_velocity = 0xDA0;    // f32 x, y, z
inline constexpr std::uint32_t linked_size = 0xDAC;       // f32, height correction
inline constexpr std::uint32_t speed_phase = 0xE04;       // f32 x2
inline constexpr std::uint32_t resting_sway = 0xE00;      // f32
inline constexpr std::uint32_t event_point = 0xE24;       // f32 x, y, z, position after the step
inline constexpr std::uint32_t smoothed_value = 0xE94;    // f32, height offset
inline constexpr std::uint32_t speed_factor = 0xE98;      // f32
inline constexpr std::uint32_t linked_record = 0xF74;     // held object
inline constexpr std::uint32_t facing_value = 0xF5C;      // f32, arc time
inline constexpr std::uint32_t facing_angle = 0xF60;      // f32, arc target heading
inline constexpr std::uint32_t facing_scene_record = 0xF64;
inline constexpr std::uint32_t facing_position = 0xF68;   // f32 x, y, z
inline constexpr std::uint32_t climb_word = 0x1590;
inline constexpr std::uint32_t state17_position = 0x1594;
inline constexpr std::uint32_t state16_arg = 0x15A0;
inline constexpr std::uint32_t surface_class = 0x15C8;    // s32, of the ground under the record
inline constexpr std::uint32_t slope_drop = 0x15D4;       // f32, how far a move sinks on steep ground
inline constexpr std::uint32_t position_push = 0x15E0;    // f32 x, y, z
inline constexpr std::uint32_t look_lock = 0x1354;        // non-zero suspends look control
inline constexpr std::uint32_t walk_lock = 0x1358;        // non-zero suspends walking motion

// View.
inline constexpr std::uint32_t timer_source = 0xDB4;      // f32, subtracted from the eye pitch
inline constexpr std::uint32_t timer_copy = 0xDB8;
inline constexpr std::uint32_t timer_limit = 0xDBC;
inline constexpr std::uint32_t timer_counter = 0xDC0;
inline constexpr std::uint32_t view_offset = 0xDC4;       // f32, lowering offset
inline constexpr std::uint32_t second_factor = 0xDC8;     // s32, lowering toggle
inline constexpr std::uint32_t second_view_offset = 0xDCC;  // f32
inline constexpr std::uint32_t view_pitch = 0xDD0;        // f32
inline constexpr std::uint32_t pending_yaw = 0xDD4;       // f32, view yaw offset
inline constexpr std::uint32_t settle_value = 0xDD8;      // f32, view roll offset
inline constexpr std::uint32_t pitch_decay = 0xDDC;       // f32
inline constexpr std::uint32_t heading_decay = 0xDE0;     // f32
inline constexpr std::uint32_t roll_decay = 0xDE4;        // f32
inline constexpr std::uint32_t eye_offset = 0xDE8;        // f32 x, y, z
inline constexpr std::uint32_t spring_negative = 0xE6C;   // f32
inline constexpr std::uint32_t spring_positive = 0xE70;   // f32
inline constexpr std::uint32_t spring_offset = 0xE74;     // f32
inline constexpr std::uint32_t spring_target = 0xE78;     // f32
inline constexpr std::uint32_t spring_time = 0xE7C;       // f32
inline constexpr std::uint32_t push_accumulators = 0xE80; // f32 x4
inline constexpr std::uint32_t heal_value = 0xE90;        // s32, amount of the last hit
inline constexpr std::uint32_t word_13a8 = 0x13A8;        // overkill flag of the last hit
inline constexpr std::uint32_t link_flag = 0x15A4;        // mode flag
inline constexpr std::uint32_t capped_value = 0x15A8;     // u16, hurt level, at most 100

// Kit use, notices and observer.
inline constexpr std::uint32_t restored_type = 0xE1C;     // s32, requested kind
inline constexpr std::uint32_t pending_kind = 0xE20;
inline constexpr std::uint32_t hit_threshold_on = 0xE32;  // u8
inline constexpr std::uint32_t list_a = 0xE3C;            // 5 words, count at list_a_count
inline constexpr std::uint32_t list_b = 0xE50;
inline constexpr std::uint32_t list_a_count = 0xE64;
inline constexpr std::uint32_t list_b_count = 0xE68;
inline constexpr std::uint32_t notice_count = 0xEBC;      // s32
inline constexpr std::uint32_t notice_time = 0xEC0;       // f32
inline constexpr std::uint32_t band_clock = 0xEC4;        // s32, cleared when a band is collected
inline constexpr std::uint32_t last_band = 0xEC8;         // s32, 1 to 5
inline constexpr std::uint32_t message_block = 0xED4;     // 16 bytes, the observer record
inline constexpr std::uint32_t watched_record = 0xED8;    // hidden from this player's own view while hidden
inline constexpr std::uint32_t use_rate_a = 0x136C;       // f32, set by carry switches and releases
inline constexpr std::uint32_t use_rate_b = 0x1370;       // f32
inline constexpr std::uint32_t effect_end_flag = 0x15CC;

// Aim and markers.
inline constexpr std::uint32_t word_ee4 = 0xEE4;          // s32, marker state
inline constexpr std::uint32_t use_phase_time = 0xEE8;    // f32
inline constexpr std::uint32_t word_ef0 = 0xEF0;          // locked target
inline constexpr std::uint32_t marker2_id = 0xEF4;        // s32, image id
inline constexpr std::uint32_t marker2_pos = 0xEF8;       // f32 x, y, z
inline constexpr std::uint32_t marker2_vel = 0xF04;       // f32 x, y, z
inline constexpr std::uint32_t seen_target = 0xF10;       // target seen last frame while locked
inline constexpr std::uint32_t marker1_id = 0xF14;        // s32, -1 none
inline constexpr std::uint32_t marker_frame = 0xF18;      // f32, image frame of the screen marker
inline constexpr std::uint32_t marker1_pos = 0xF1C;       // f32 x, y, z
inline constexpr std::uint32_t marker1_vel = 0xF28;       // f32 x, y, z
inline constexpr std::uint32_t aim_orient = 0xF34;        // quaternion x, y, z, w
inline constexpr std::uint32_t aim_assist = 0xF44;        // s32, marker 2 snaps to its goal
inline constexpr std::uint32_t aim_emphasis = 0xF48;      // s32
inline constexpr std::uint32_t quad_shown = 0x13A4;       // with quad_ready: draw the textured quad
inline constexpr std::uint32_t aim_point = 0x1474;        // f32 x, y, z
inline constexpr std::uint32_t aim_surface_dir = 0x1480;  // f32 x, y, z, written on a hit only
inline constexpr std::uint32_t quad_ready = 0x148C;       // object hit by the aim ray
inline constexpr std::uint32_t quad_matrices = 0x1490;    // one 4 x 4 matrix per frame parity

// Zoom, overlay and item ring.
inline constexpr std::uint32_t zoom_state = 0xF4C;        // s32, 0 off, 1 on, 2 adjusted this step
inline constexpr std::uint32_t zoom = 0xF50;              // f32
inline constexpr std::uint32_t zoom_target = 0xF54;       // f32
inline constexpr std::uint32_t zoom_limit = 0xF58;        // f32
inline constexpr std::uint32_t overlay = 0xFD0;           // 0xC0 bytes
inline constexpr std::uint32_t ring = 0x1090;             // 0x158 bytes

// Sound nodes, links and the computer player.
inline constexpr std::uint32_t sound_nodes = 0x135C;      // 3 words
inline constexpr std::uint32_t last_hit_source = 0x13B4;
inline constexpr std::uint32_t last_hit_record = 0x13B8;
inline constexpr std::uint32_t ai_driven = 0x146C;        // non-zero: driven by the computer player
inline constexpr std::uint32_t ai = 0x1470;               // computer-player record
inline constexpr std::uint32_t link_saved_record = 0x15AC;
inline constexpr std::uint32_t link_saved_value = 0x15B0;
inline constexpr std::uint32_t link_saved_position = 0x15B4;
inline constexpr std::uint32_t saved_heading = 0x15C0;
inline constexpr std::uint32_t attached_created = 0x15C4;
inline constexpr std::uint32_t link_flag_seen = 0x15DC;
inline constexpr std::uint32_t prev_player = 0x15EC;
inline constexpr std::uint32_t next_player = 0x15F0;      // 0 ends the list
inline constexpr std::uint32_t screen_place = 0x1398;     // s32, place in the split screen
inline constexpr std::uint32_t ai_block_size = 0x354;     // the block at `ai`

// Kit, view start and 2D layer fields of the kit, the field reset and the overlay.
inline constexpr std::uint32_t kind_word_514 = 0x514;    // kind descriptor word +0x58 of the current kind
inline constexpr std::uint32_t kind_word_640 = 0x640;    // kind descriptor word +0x5C
inline constexpr std::uint32_t start_value_66c = 0x66C;  // f32, set from the start options
inline constexpr std::uint32_t kit_byte_e31 = 0xE31;     // u8, cleared by the start kit
inline constexpr std::uint32_t history_stamp = 0xE34;    // u16, wraps
inline constexpr std::uint32_t last_history = 0xE38;     // history word of the last use
inline constexpr std::uint32_t view_word_df4 = 0xDF4;    // three words after eye_offset
inline constexpr std::uint32_t view_word_df8 = 0xDF8;
inline constexpr std::uint32_t view_word_dfc = 0xDFC;
inline constexpr std::uint32_t aim_word_eec = 0xEEC;
inline constexpr std::uint32_t items_2d = 0x11E8;        // three 60-byte 2D item records
inline constexpr std::uint32_t item_2d_size = 0x3C;
inline constexpr std::uint32_t counter_item = 0x1260;    // the third of them
inline constexpr std::uint32_t counter_shown = 0x1298;   // s32, tokens value the counter item last started for

// Fields the state set-up of a new game, a restart and a level entry writes.
inline constexpr std::uint32_t kit_byte_e30 = 0xE30;      // u8
inline constexpr std::uint32_t current_rec_copy = 0xE0C;  // 16 bytes of the current record's +0x140
inline constexpr std::uint32_t word_bd8 = 0xBD8;
inline constexpr std::uint32_t marked_id_count = 3;       // words at marked_ids
inline constexpr std::uint32_t ids_bdc = 0xBDC;           // s32 x5, -1 none
inline constexpr std::uint32_t ids_bf0 = 0xBF0;           // s32 x5, -1 none
inline constexpr std::uint32_t id_word_count = 5;
inline constexpr std::uint32_t point_entry_total = 0xCCE; // s16
inline constexpr std::uint32_t word_1350 = 0x1350;
inline constexpr std::uint32_t block_1388 = 0x1388;       // 16 bytes
inline constexpr std::uint32_t word_13c0 = 0x13C0;
inline constexpr std::uint32_t word_13c4 = 0x13C4;
inline constexpr std::uint32_t list_words = 5;            // words at list_a and list_b
inline constexpr std::uint32_t id_counter_bytes = 0x400;  // at id_counters
inline constexpr std::uint32_t kind_count = 13;           // s16 counts
inline constexpr std::uint32_t owned_count = 27;          // bytes at owned, entries at slot_kind
inline constexpr std::uint32_t slot_kind_stride = 4;
inline constexpr std::uint32_t timed_block_size = 16;     // protect_time, glow_time, kind_time
inline constexpr std::uint32_t items_2d_second = 0x1224;
inline constexpr std::uint32_t items_2d_fourth = 0x12D8;
inline constexpr std::uint32_t items_2d_fifth = 0x1314;
// The overlay's words the level entry resets (offsets within the record).
inline constexpr std::uint32_t overlay_ids = 0xFD0;       // s32 x2, -1 none
inline constexpr std::uint32_t overlay_word_fd8 = 0xFD8;
inline constexpr std::uint32_t overlay_scale_a = 0x1060;  // f32 x2
inline constexpr std::uint32_t overlay_scale_b = 0x1068;  // f32
inline constexpr std::uint32_t overlay_word_106c = 0x106C;
inline constexpr std::uint32_t overlay_scale_c = 0x1070;  // f32
inline constexpr std::uint32_t overlay_words_1074 = 0x1074;  // 3 words
inline constexpr std::uint32_t overlay_scale_d = 0x1080;  // f32
inline constexpr std::uint32_t overlay_words_1084 = 0x1084;  // 2 words
// The companion's fields written at a spawn (its own offsets plus companion).
inline constexpr std::uint32_t companion_scale = 0x3B8;   // f32 x3
inline constexpr std::uint32_t companion_flags = 0x47C;
inline constexpr std::uint32_t companion_brain = 0x4E8;
inline constexpr std::uint32_t companion_hook_routine = 0x630;
inline constexpr std::uint32_t companion_routine_2d0 = 0x638;
inline constexpr std::uint32_t companion_matrix_routine = 0x63C;
// Handler slots of the character's world object.
inline constexpr std::uint32_t routine_2d0 = 0x2D0;

// Selection record (264 bytes, address in sel); the record of player n lies at
// sel_base + sel_size * n.
inline constexpr std::uint32_t sel_base = 0x80165B58;
inline constexpr std::uint32_t sel_size = 264;

}  // namespace game::bigrec
