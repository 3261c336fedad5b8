#pragma once
// The four-player set-up screen's table of player slots: one 16-byte entry per panel binding
// contestant record 1..4 to a controller port, and the messages the screen's family trades
// among its objects.

#include <cstdint>

namespace game::setup_slots {

// Address of the 68-byte table while a set-up screen exists, 0 otherwise.
inline constexpr std::uint32_t player_slot_table = 0x80125E80;

inline constexpr std::uint32_t entry_size = 16;
inline constexpr std::uint32_t entry_count = 4;
inline constexpr std::uint32_t creator_value = 0x40;  // the word the creation argument points at
inline constexpr std::uint32_t table_size = 68;

// A slot entry.
inline constexpr std::uint32_t player = 0x0;  // s32, contestant record 1..4
inline constexpr std::uint32_t port = 0x4;    // s32, controller port 0..3, -1 none
inline constexpr std::uint32_t ready = 0x8;   // s32, 0/1: the panel's player has finished set-up
inline constexpr std::uint32_t panel = 0xC;   // the panel's root object

inline constexpr std::int32_t no_port = -1;
inline constexpr std::int32_t no_player = -1;

// Entry n (1..4) of the table at `table`.
inline constexpr std::uint32_t entry(std::uint32_t table, std::uint32_t n) { return table + entry_size * (n - 1); }

// Objects of a panel by id: its first two rows, and the port markers (8 + the port).
inline constexpr std::uint32_t panel_first_row = 20;
inline constexpr std::uint32_t panel_second_row = 26;
inline constexpr std::uint32_t first_marker_id = 8;

// Messages private to the set-up screen and its panels.
inline constexpr std::uint32_t msg_marker_goto = 25;  // param: the player whose panel to glide to
inline constexpr std::uint32_t msg_restart_row = 26;
inline constexpr std::uint32_t msg_player_query = 202;  // param: address of a word to receive the player
inline constexpr std::uint32_t msg_next_page = 203;
inline constexpr std::uint32_t msg_previous_page = 204;
inline constexpr std::uint32_t msg_reset_panel = 205;
inline constexpr std::uint32_t msg_start_pages = 206;
inline constexpr std::uint32_t msg_roster_page = 207;
inline constexpr std::uint32_t msg_side_page = 208;
inline constexpr std::uint32_t msg_handicap_page = 209;

}  // namespace game::setup_slots
