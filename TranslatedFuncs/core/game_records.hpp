/*
 * Names the fixed RDRAM addresses and record offsets through which the main loop, the frame code,
 * the fade code and the mode handlers share state. No C++ types are laid over the memory: every
 * field is reached with a vexo load or store at a base plus an offset. Game-record offsets are
 * added to `address` or to the record a handler receives in a0, and frame-record offsets to one of
 * the frame records at the record's start. Mode-table entries are found by mode number times the
 * entry size. Fields marked byte need 8-bit accesses, because neighbours such as the fade speed
 * and fade state bytes share one word.
 */
#pragma once
// The main thread's game record at 0x8013D8C0, its three frame records, the mode table
// and the words the main loop, the frame code and the mode handlers share.

#include <cstdint>

#include "../state/match_records.hpp"

namespace game::game_record {

inline constexpr std::uint32_t address = 0x8013D8C0;

// Offsets from the game record.
inline constexpr std::uint32_t frame_records = 0x000;
// Three frame records of 0x138 bytes from offset 0 end at 3 x 0x138 = 0x3A8, so this word follows
// the last of them directly.
inline constexpr std::uint32_t frame_to_build = 0x3A8;
inline constexpr std::uint32_t cartridge_word = 0x3AC;
inline constexpr std::uint32_t scene = 0x3B0;
inline constexpr std::uint32_t game_state = 0x1D7E0;
inline constexpr std::uint32_t pool_b = 0x26EB0;
inline constexpr std::uint32_t pool_a = 0x26F00;
inline constexpr std::uint32_t section1_record = 0x287E0;
inline constexpr std::uint32_t started = 0x28804;
inline constexpr std::uint32_t blank_timer = 0x28808;  // the screen stays black while it runs
inline constexpr std::uint32_t timer_b = 0x2880C;
inline constexpr std::uint32_t timer_c = 0x28810;
// mode_switch_pending zeroes this on each mode change, and mode_request_after_time compares it
// against its time argument times a scale word.
inline constexpr std::uint32_t clock = 0x28814;
// begin_transition copies mode here before overwriting mode with transition_mode; next_mode holds
// the target until mode_switch_pending makes it current.
inline constexpr std::uint32_t previous_mode = 0x28818;
inline constexpr std::uint32_t mode = 0x2881C;
inline constexpr std::uint32_t next_mode = 0x28820;
inline constexpr std::uint32_t fade_speed = 0x28824;  // byte
inline constexpr std::uint32_t fade_state = 0x28825;  // byte
inline constexpr std::uint32_t fade_level = 0x28828;
inline constexpr std::uint32_t start_float = 0x2882C;
// Non-zero blocks mode_switch_pending and lets mode_set_video reprogram the video mode.
inline constexpr std::uint32_t reset_pending = 0x28830;
inline constexpr std::uint32_t cleared_a = 0x28834;
inline constexpr std::uint32_t cleared_b = 0x2883C;
// mode_enter_game reads the first word as a world state argument and the third as a condition for
// flagging the player record, then resets the four to 0xFFFFFFFF, 0, 0, 0.
inline constexpr std::uint32_t params = 0x28840;  // four words
inline constexpr std::uint32_t area = 0x28850;
inline constexpr std::uint32_t linked_records = 0x28854;
// mode_switch_pending acts only while this equals 2.
inline constexpr std::uint32_t frame_credit = 0x28870;

inline constexpr std::uint8_t fade_none = 0;
inline constexpr std::uint8_t fade_in = 1;
inline constexpr std::uint8_t fade_out = 2;

inline constexpr std::uint32_t transition_mode = 3;

}  // namespace game::game_record

namespace game::frame_record {

inline constexpr std::uint32_t size = 0x138;
inline constexpr std::uint32_t max_count = 3;

inline constexpr std::uint32_t cleared_a = 0x14;
inline constexpr std::uint32_t cleared_b = 0x18;
inline constexpr std::uint32_t task = 0x20;
inline constexpr std::uint32_t message = 0xF0;
inline constexpr std::uint32_t frame_buffer = 0x110;
inline constexpr std::uint32_t list_start = 0x114;
inline constexpr std::uint32_t list_bound = 0x118;
inline constexpr std::uint32_t list_length = 0x11C;
inline constexpr std::uint32_t display_length = 0x124;
inline constexpr std::uint32_t previous = 0x128;
inline constexpr std::uint32_t next = 0x12C;

}  // namespace game::frame_record

namespace game::mode_table {

inline constexpr std::uint32_t address = 0x80104EC0;
// There are three words per mode, so the enter word of mode m is at address + 12 x m; for mode 3
// that is 0x80104EE4. A zero enter word is not called.
inline constexpr std::uint32_t entry_size = 12;
inline constexpr std::uint32_t enter = 0x0;
inline constexpr std::uint32_t update = 0x4;
inline constexpr std::uint32_t draw = 0x8;

}  // namespace game::mode_table

namespace game::frame_words {

inline constexpr std::uint32_t main_queue = 0x8013D3D0;
inline constexpr std::uint32_t main_queue_buffer = 0x801393D0;
inline constexpr std::int32_t main_queue_capacity = 0x1000;
inline constexpr std::uint32_t main_message = 0x80139340;
inline constexpr std::uint32_t main_client = 0x8013D670;
inline constexpr std::uint32_t building = 0x8013D3F0;  // the frame record being built
inline constexpr std::uint32_t building_pointer = 0x8013DC68;  // the game record's +0x3A8
inline constexpr std::uint32_t dispatch_flag = 0x80104E64;
inline constexpr std::uint32_t frame_counter = 0x80104E68;
inline constexpr std::uint32_t list_half = 0x80104E6C;
inline constexpr std::uint32_t frames_submitted = 0x80104E70;
inline constexpr std::uint32_t dispatches = 0x80104E74;
inline constexpr std::uint32_t time_step = 0x80104E78;
inline constexpr std::uint32_t body_time = 0x80104E98;
inline constexpr std::uint32_t longest_list = 0x80104EA0;
inline constexpr std::uint32_t display_length = 0x80139390;
inline constexpr std::uint32_t last_timing = 0x801661D0;  // u64
inline constexpr std::uint32_t tv_rate = 0x8013D8B0;
inline constexpr std::uint32_t mode_one_byte = match_rec::at(match_rec::flag_2e);
inline constexpr std::uint32_t restart_signature = 0x800FFE10;

// The video set-up's record and words.
inline constexpr std::uint32_t video_record = 0x801775E0;
inline constexpr std::uint32_t frame_buffer_count = 0x801149D0;
inline constexpr std::uint32_t screen_width = 0x801149E0;
inline constexpr std::uint32_t screen_height = 0x801149E4;
inline constexpr std::uint32_t video_mode_countdown = 0x801149F8;
inline constexpr std::uint32_t frame_buffers = 0x80177660;
inline constexpr std::uint32_t z_buffer = 0x80177650;
inline constexpr std::uint32_t rdp_output = 0x80177680;
inline constexpr std::uint32_t rdp_output_size = 0x801775D0;
// These four words are 16 bytes apart; in address order they run bound of half 1, start of half 0,
// bound of half 0, start of half 1, not pair by pair.
inline constexpr std::uint32_t list_bound_half1 = 0x80177610;
inline constexpr std::uint32_t list_start_half0 = 0x80177620;
inline constexpr std::uint32_t list_bound_half0 = 0x80177630;
inline constexpr std::uint32_t list_start_half1 = 0x80177640;

}  // namespace game::frame_words
