#pragma once
// The match record at 0x80124EA0 (0x388 bytes): the live state of a match, read at fixed
// addresses by the routines that run during play. Side-indexed arrays have one entry per side
// id 1..18, entry s-1 for side s.

#include <cstdint>

namespace game::match_rec {

inline constexpr std::uint32_t base = 0x80124EA0;
inline constexpr std::uint32_t size = 0x388;

inline constexpr std::uint32_t live_options = 0x000;  // a mode-options record (44 bytes)
inline constexpr std::uint32_t match_running = 0x02C;  // u8
inline constexpr std::uint32_t match_flag_2d = 0x02D;  // u8
inline constexpr std::uint32_t flag_2e = 0x02E;        // u8
inline constexpr std::uint32_t flag_2f = 0x02F;        // u8
inline constexpr std::uint32_t match_over = 0x030;     // u8, while set nothing is credited
inline constexpr std::uint32_t code_revealed = 0x031;  // u8, 1 once the code reveal row was built
inline constexpr std::uint32_t flag_32 = 0x032;        // u8
inline constexpr std::uint32_t flag_33 = 0x033;        // u8
inline constexpr std::uint32_t set_a_count = 0x034;    // u8
inline constexpr std::uint32_t set_b_count = 0x035;    // u8
inline constexpr std::uint32_t time_left = 0x038;      // f32, seconds
inline constexpr std::uint32_t end_handled = 0x03C;    // s32, 1 once the end check fired
inline constexpr std::uint32_t word_40 = 0x040;        // s32
inline constexpr std::uint32_t word_44 = 0x044;        // s32
inline constexpr std::uint32_t item_count = 0x048;     // s32
inline constexpr std::uint32_t item_list = 0x04C;      // s32 [9], numbers of the enabled items
inline constexpr std::uint32_t set_a_flags = 0x070;    // u8 [9], item n at n-1
inline constexpr std::uint32_t set_b_flags = 0x079;    // u8 [9], item n at n-1
inline constexpr std::uint32_t flag_82 = 0x082;        // u8
inline constexpr std::uint32_t side_count = 0x084;     // s32
inline constexpr std::uint32_t side_list = 0x088;      // s32 [4], side ids in order of first appearance
inline constexpr std::uint32_t side_sizes = 0x098;     // u8 [18], contestants per side
inline constexpr std::uint32_t side_words = 0x0AC;     // s32 [18]
inline constexpr std::uint32_t key1 = 0x0F4;           // s32 [18], the side's score
inline constexpr std::uint32_t key2 = 0x13C;           // s32 [18]
inline constexpr std::uint32_t key3 = 0x184;           // s32 [18]
inline constexpr std::uint32_t rank_order = 0x1CC;     // s32 [4], side ids, best first
inline constexpr std::uint32_t side_rank = 0x1DC;      // u8 [18], 1 = best
inline constexpr std::uint32_t rank_sizes = 0x1EE;     // u8 [4], sides holding rank 1..4
inline constexpr std::uint32_t worst_rank = 0x1F2;     // s8
inline constexpr std::uint32_t restart_count = 0x1F4;  // s32
inline constexpr std::uint32_t word_1f8 = 0x1F8;       // s32
inline constexpr std::uint32_t word_1fc = 0x1FC;       // s32

inline constexpr std::uint32_t side_slots = 18;
inline constexpr std::uint32_t max_sides = 4;
inline constexpr std::uint32_t item_slots = 9;

// The 32-byte item entries: items 3..9, then three further ones of the same form.
inline constexpr std::uint32_t item_entries = 0x240;  // entry of item n at +32*(n-3)
inline constexpr std::uint32_t item_entry_size = 32;
inline constexpr std::uint32_t first_entry_item = 3;
inline constexpr std::uint32_t further_entries[] = {0x344, 0x364, 0x320};
namespace item_entry {
inline constexpr std::uint32_t enabled = 0x00;  // u8
inline constexpr std::uint32_t second = 0x01;   // u8
inline constexpr std::uint32_t word_4 = 0x04;   // s32, -1 after a reset
inline constexpr std::uint32_t word_8 = 0x08;   // s32, -1 after a reset
}  // namespace item_entry

// The three further entries are the tokens of the token modes (timed control records).
inline constexpr std::uint32_t held_token = 0x320;   // mode 4
inline constexpr std::uint32_t side1_token = 0x344;  // mode 2: taken by side 0, returned by side 1
inline constexpr std::uint32_t side0_token = 0x364;  // mode 2: taken by side 1, returned by side 0

inline constexpr std::uint32_t item_entry_at(std::uint32_t n) { return item_entries + item_entry_size * (n - first_entry_item); }
inline constexpr std::uint32_t at(std::uint32_t field) { return base + field; }
inline constexpr std::uint32_t side_entry(std::uint32_t array, std::uint32_t side, std::uint32_t width) {
    return base + array + width * (side - 1);
}

// Cleared when a mode is entered and when a match restarts; it lies after the per-port settings.
inline constexpr std::uint32_t restart_word = 0x801660C4;

}  // namespace game::match_rec
