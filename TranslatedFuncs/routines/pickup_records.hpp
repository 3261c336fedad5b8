#pragma once
// The seven pickup tables of the game's data and the header every entry begins with, and
// the feedback a taken pickup gives, shared by the lookups, the dispatch and the handlers.

#include <cstdint>

#include "vexo/mips_context.hpp"

namespace game::pickup {

// Entry header.
inline constexpr std::uint32_t text = 0x0;    // text array (a text per language), 0 none
inline constexpr std::uint32_t id = 0x4;      // s16
inline constexpr std::uint32_t sound = 0x6;   // s16, 0 none
inline constexpr std::uint32_t sound2 = 0x8;  // s16, 0 none

struct Table {
    std::uint32_t address;
    std::uint32_t entries;
    std::uint32_t entry_size;  // the handler is the entry's last word
};

inline constexpr Table table_a{0x800FFE90, 15, 28};
inline constexpr Table table_b{0x8010019C, 7, 20};
inline constexpr Table table_c{0x80100034, 15, 24};
inline constexpr Table table_d{0x80100228, 7, 24};
inline constexpr Table table_e{0x801002D0, 2, 20};
inline constexpr Table table_f{0x80100368, 6, 16};
inline constexpr Table table_g{0x801002F8, 7, 16};

inline constexpr std::uint32_t handler_of(const Table& table) { return table.entry_size - 4; }

inline constexpr std::uint32_t language = 0x800FFE00;     // index into a text array
inline constexpr std::uint32_t hud_list = 0x801647C0;
// Text arrays whose last message line gets the feedback's own display value.
inline constexpr std::uint32_t timed_text_a = 0x80101E3C;
inline constexpr std::uint32_t timed_text_b = 0x80101F34;

// The first entry of the table holding `wanted` (compared with the sign-extended id), or 0.
std::uint32_t find(const std::uint8_t* rdram, const Table& table, std::uint32_t wanted);

// The feedback of a taken pickup for the taker (a large record): the HUD flash and the
// text lines when it has a HUD (the last line of a timed text gets the float at
// `line_value`, unless it is 0), the sound at its position and the second sound (ids 0: none).
void give_feedback(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t taker, std::uint32_t text_array,
                   std::int16_t sound, std::int16_t second_sound, std::uint32_t line_value);

}  // namespace game::pickup
