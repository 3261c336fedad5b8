#pragma once
// Words of the front end's flows and action routines (the path-skipped word is the path
// screens' and the chosen port the openers'): what a flow leaves for the routines it
// programs, the player data kept between games and the parameters of the next stage.

#include <cstdint>

namespace game::ui_flow {

// The 1520-byte heap block of a player's data kept between games, 0 none.
inline constexpr std::uint32_t kept_block = 0x8010A290;  // u32
inline constexpr std::uint32_t kept_bytes = 1520;
// Where in the player object (`table_word_at`(0)) the kept data lies.
inline constexpr std::uint32_t kept_offset = 0x6E0;

// The game record (0x8013D8C0) and the words +0x28840..+0x2884C that start the next stage.
inline constexpr std::uint32_t game_record = 0x8013D8C0;
inline constexpr std::uint32_t stage_params = 0x80166100;  // u32 [4]
inline constexpr std::uint32_t stage_param_count = 4;
// The world record that the scene set-up prepares.
inline constexpr std::uint32_t world_record = 0x8013DC70;

// 0 normal play, 1 left through the one-player exit, 2 attract demo, 3 one-player game.
inline constexpr std::uint32_t play_mode = 0x801660F4;  // s32
inline constexpr std::int32_t play_normal = 0;
inline constexpr std::int32_t play_left_mode1 = 1;
inline constexpr std::int32_t play_demo = 2;
inline constexpr std::int32_t play_mode3 = 3;

// The front end's float, set from one of five cartridge constants by the flows.
inline constexpr std::uint32_t front_float = 0x801660EC;  // f32
inline constexpr std::uint32_t front_float_intro = 0x800F5430;
inline constexpr std::uint32_t front_float_game_menu = 0x800F5434;
inline constexpr std::uint32_t front_float_menu_open = 0x800F5438;
inline constexpr std::uint32_t front_float_menu = 0x800F543C;
inline constexpr std::uint32_t front_float_match = 0x800F5440;

}  // namespace game::ui_flow
