#pragma once
// The game-state block, 0x801659B0 .. 0x80165B57: the front end's and the match's state at fixed
// addresses that some hundred routines read directly. The first 40 bytes persist with the
// progress block; the 384 bytes after them are the set-up, which a fresh set-up zeroes and the
// snapshot copies whole. The five contestant records follow the block.

#include <cstdint>

namespace game::game_state {

inline constexpr std::uint32_t block = 0x801659B0;

// The persistent part.
inline constexpr std::uint32_t persistent = 0x801659B0;
inline constexpr std::uint32_t persistent_bytes = 40;
inline constexpr std::uint32_t option_output_mode = 0x801659B0;    // u8, sound output
inline constexpr std::uint32_t option_music = 0x801659B1;          // u8, music level
inline constexpr std::uint32_t option_effects = 0x801659B2;        // u8, effects level
inline constexpr std::uint32_t option_streams = 0x801659B3;        // u8
inline constexpr std::uint32_t frame_state_word = 0x801659B4;      // s32, compared each frame by the frame driver
inline constexpr std::uint32_t option_2d_alpha = 0x801659B8;       // u8, the alpha of 2D drawing
inline constexpr std::uint32_t option_b9 = 0x801659B9;             // u8
inline constexpr std::uint32_t option_side_by_side = 0x801659BA;   // u8, two views side by side
inline constexpr std::uint32_t option_team_markers = 0x801659BB;   // u8: 0 none, 1 own team, 2 everybody, 3 other teams
inline constexpr std::uint32_t option_video_mode = 0x801659BC;     // u8
inline constexpr std::uint32_t state_mode = 0x801659C0;           // s32: 0 outside play, else the mode id 1..8
inline constexpr std::uint32_t state_granted_bits = 0x801659C4;   // u32, features granted by entered codes
inline constexpr std::uint32_t state_active_bits = 0x801659C8;    // u32, granted features switched on
inline constexpr std::uint32_t state_menu_choice = 0x801659CC;    // s32, 0..3
inline constexpr std::uint32_t state_progress_word = 0x801659D0;  // u32, exchanged with the progress block
inline constexpr std::uint32_t persistent_byte_d4 = 0x801659D4;   // u8

// The set-up part.
inline constexpr std::uint32_t setup = 0x801659D8;
inline constexpr std::uint32_t setup_bytes = 0x180;
inline constexpr std::uint32_t state_selected_mode = 0x801659D8;    // s32, mode id 1..8
inline constexpr std::uint32_t state_mode_limit = 0x801659DC;       // s32
inline constexpr std::uint32_t state_mode_minutes = 0x801659E0;     // s32
inline constexpr std::uint32_t front_value_e4 = 0x801659E4;         // s32, written by the title menu
inline constexpr std::uint32_t state_percent_switch = 0x801659E8;   // s32, 100 or 0
inline constexpr std::uint32_t state_extra_minutes = 0x801659EC;    // s32, extra time of a tied match
inline constexpr std::uint32_t state_entry_current = 0x801659F0;    // s32, entry id 1..25
inline constexpr std::uint32_t state_entry_chosen = 0x801659F4;     // s32
inline constexpr std::uint32_t state_entry_confirmed = 0x801659F8;  // s32, 0 or 1
inline constexpr std::uint32_t state_entry_pick_mode = 0x801659FC;  // s32, 0..2
inline constexpr std::uint32_t state_item_settings = 0x80165A00;        // item-settings record
inline constexpr std::uint32_t state_item_settings_saved = 0x80165A28;  // item-settings record
inline constexpr std::uint32_t state_mode_options = 0x80165A50;         // mode-options record
inline constexpr std::uint32_t state_mode_options_saved = 0x80165A7C;   // mode-options record
inline constexpr std::uint32_t entry_pick_work = 0x80165AA8;            // 104 bytes of the random entry pick
inline constexpr std::uint32_t setup_word_b10 = 0x80165B10;             // s32, -1 after a fresh set-up
inline constexpr std::uint32_t setup_byte_b14 = 0x80165B14;             // u8, 0 after a fresh set-up
inline constexpr std::uint32_t setup_byte_b15 = 0x80165B15;             // u8, 1 after a fresh set-up
inline constexpr std::uint32_t state_saved_limit = 0x80165B18;          // s32 [8], slot id-1
inline constexpr std::uint32_t state_saved_minutes = 0x80165B38;        // s32 [8], slot id-1

inline constexpr std::int32_t mode_count = 8;

// Modes whose id routines test in `state_mode`.
inline constexpr std::int32_t mode_none = 0;       // outside play
inline constexpr std::int32_t mode_teams = 2;      // the sides play in two teams
inline constexpr std::int32_t mode_timed = 4;      // points per whole interval held
inline constexpr std::int32_t mode_lives = 6;      // contestants start with points to lose
inline constexpr std::int32_t mode_unmarked = 7;   // extra time marks nobody as behind
inline constexpr std::int32_t mode_all_items = 8;  // every enabled item in both item sets

// The snapshot of the set-up and the five contestant records: a heap block whose address is
// held here, 0 when there is none.
inline constexpr std::uint32_t state_snapshot = 0x800FF8B0;
inline constexpr std::uint32_t snapshot_bytes = 0x6A8;
inline constexpr std::uint32_t snapshot_contestants = 0x000;  // the five contestant records
inline constexpr std::uint32_t snapshot_setup = 0x528;        // the set-up part

// Mode records of the game's data, found with `find_record48`: offsets in the record's data.
namespace mode_data {
inline constexpr std::uint32_t default_limit = 0x0C;    // s16
inline constexpr std::uint32_t time_reset = 0x15;       // u8, non-zero: a restart resets the time
inline constexpr std::uint32_t extra_time = 0x1A;       // u8, non-zero: a tie may go to extra time
inline constexpr std::uint32_t default_minutes = 0x18;  // s8
inline constexpr std::uint32_t shares_percent = 0x19;   // u8, non-zero: the 100-or-0 switch applies to teams
inline constexpr std::uint32_t limit_kind = 0x04;      // s32: 0 no limit, 1 the limit may be off
inline constexpr std::uint32_t limit_step = 0x08;      // s8
inline constexpr std::uint32_t limit_min = 0x09;       // s8
inline constexpr std::uint32_t limit_max = 0x0A;       // s16
inline constexpr std::uint32_t time_kind = 0x10;       // s32: 0 no time, 1 the time may be off
inline constexpr std::uint32_t time_min = 0x16;        // s8, minutes
inline constexpr std::uint32_t time_max = 0x17;        // s8, minutes
inline constexpr std::uint32_t item_image = 0x22;      // s16, the mode's picture on its item
inline constexpr std::uint32_t sound = 0x28;           // s32, the mode's sound id
}  // namespace mode_data

// The mode-options record (44 bytes): the set-up's copies and the match record's live one.
namespace mode_options {
inline constexpr std::uint32_t kind = 0x00;         // s32, the kind the record was built for
inline constexpr std::uint32_t int_first = 0x04;    // s32
inline constexpr std::uint32_t int_second = 0x08;   // s32
inline constexpr std::uint32_t floats = 0x0C;       // f32 [8], +0x0C .. +0x28
inline constexpr std::uint32_t float_count = 8;
inline constexpr std::uint32_t float_10 = 0x10;     // f32, non-zero sets the match record's byte +0x33
inline constexpr std::uint32_t float_1c = 0x1C;     // f32, above 0.0 lets items join set B
inline constexpr std::uint32_t size = 44;
}  // namespace mode_options

// The item-settings record (40 bytes): the kind, then one setting per item 1..9
// (0 off, 1 and 2 two ways of on).
namespace item_settings {
inline constexpr std::uint32_t kind = 0x00;     // s32
inline constexpr std::uint32_t items = 0x04;    // s32 [9], item n at +4*(n-1)
inline constexpr std::uint32_t item_count = 9;
inline constexpr std::uint32_t size = 40;
inline constexpr std::uint32_t item(std::uint32_t n) { return items + 4 * (n - 1); }
}  // namespace item_settings

}  // namespace game::game_state
