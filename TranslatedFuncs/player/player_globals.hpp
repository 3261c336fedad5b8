#pragma once
// Game words and cartridge constants that the player frame driver, the player update and
// its movement step read and write.

#include <cstdint>

#include "../state/game_state_records.hpp"
#include "../state/match_records.hpp"

namespace game::player {

// Frame and mode words.
inline constexpr std::uint32_t frame_time = 0x80104E78;        // f32, seconds
inline constexpr std::uint32_t mode_word = game_state::state_mode;  // s32, 0 single player
inline constexpr std::uint32_t game_flags = 0x801659C8;        // u32
inline constexpr std::uint32_t world_state = 0x801660F4;       // s32
inline constexpr std::uint32_t world_play_state = 0x8015AAB0;  // s32, world record +0x1CE40
inline constexpr std::uint32_t world_record = 0x8013DC70;
inline constexpr std::uint32_t path_graph = 0x8015ABD0;

inline constexpr std::int32_t mode_single = 0;
inline constexpr std::int32_t mode_item_hold = 4;
inline constexpr std::int32_t mode_special_type = 5;
inline constexpr std::int32_t mode_two_buttons = 8;

// Match-settings record 0x80124EA0 and the words the players read from it.
inline constexpr std::uint32_t match_flag_c = match_rec::at(match_rec::match_running);  // u8
inline constexpr std::uint32_t match_paused = match_rec::at(match_rec::match_flag_2d);  // u8
inline constexpr std::uint32_t match_running = match_rec::at(match_rec::flag_2e);       // u8
inline constexpr std::uint32_t match_flag_f = match_rec::at(match_rec::flag_2f);        // u8
inline constexpr std::uint32_t match_gravity = 0x80124EC4;   // f32
inline constexpr std::uint32_t special_holder = match_rec::at(match_rec::word_40);  // s32, player number or -1
inline constexpr std::uint32_t special_timer = 0x801251E0;   // f32

// Selection records of players 1 to 4, 264 bytes each.
inline constexpr std::uint32_t selection_first = 0x80165C60;
inline constexpr std::uint32_t selection_size = 264;
namespace sel {
inline constexpr std::uint32_t holds_special = 0x00;  // u8
inline constexpr std::uint32_t special_typed = 0x01;  // u8
inline constexpr std::uint32_t observing = 0x02;      // u8
inline constexpr std::uint32_t player_number = 0x04;  // s8
inline constexpr std::uint32_t slot_active = 0x05;    // u8
inline constexpr std::uint32_t variant_key = 0x08;    // u8, 17 selects held variant 4
inline constexpr std::uint32_t control_entry = 0x20;  // s8
}  // namespace sel

// Controller record (the address in the input block).
namespace pad {
inline constexpr std::uint32_t position = 0x08;  // f32 x, y, z
inline constexpr std::uint32_t buttons = 0xB0;
}  // namespace pad

// Player state table: 24 bytes per state.
inline constexpr std::uint32_t state_table = 0x8010A65C;
inline constexpr std::uint32_t state_entry_size = 24;
inline constexpr std::uint32_t state_step_routine = 0x4;
inline constexpr std::uint32_t state_flags_address = 0x8;

inline constexpr std::int32_t first_down_state = 19;
inline constexpr std::int32_t last_down_state = 30;

inline bool is_down_state(std::int32_t state) { return state >= first_down_state && state <= last_down_state; }

}  // namespace game::player
