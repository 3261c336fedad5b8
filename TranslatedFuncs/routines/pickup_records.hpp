#pragma once
// The seven pickup tables of the game's data and the header every entry begins with, and
// the feedback a taken pickup gives, shared by the lookups, the dispatch and the handlers.

#include <cstdint>

#include "../state/game_state_records.hpp"
#include "vexo/mips_context.hpp"

namespace game::pickup {

// Entry header.
inline constexpr std::uint32_t text = 0x0;    // text array (a text per language), 0 none
inline constexpr std::uint32_t id = 0x4;      // s16
inline constexpr std::uint32_t sound = 0x6;   // s16, 0 none
inline constexpr std::uint32_t sound2 = 0x8;  // s16, 0 none
inline constexpr std::uint32_t field = 0xC;   // the first field after the header

// Entries of table a: an item kind with the stock it uses.
namespace kind_entry {
inline constexpr std::uint32_t kind = 0xC;           // s32
inline constexpr std::uint32_t stock = 0x10;         // s32, no_stock for none
inline constexpr std::uint32_t new_amount = 0x14;    // s16, when the kind is not yet owned
inline constexpr std::uint32_t owned_amount = 0x16;  // s16, when it is
}  // namespace kind_entry

// Entries of table c: a stock amount.
namespace stock_entry {
inline constexpr std::uint32_t stock = 0xC;    // s32, no_stock for none
inline constexpr std::uint32_t amount = 0x10;  // s16
}  // namespace stock_entry

// Entries of table d: a life amount and its cap code.
namespace life_entry {
inline constexpr std::uint32_t amount = 0xC;  // s32
inline constexpr std::uint32_t cap = 0x10;    // s32: -1 the life maximum, -2 the maximum + 100, else whole units
}  // namespace life_entry

inline constexpr std::int32_t no_stock = -1;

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
inline constexpr std::uint32_t mode_word = game_state::state_mode;  // 0 in the one-player game
inline constexpr std::uint32_t state_word = 0x801660F4;   // refusing: no pickup is taken
inline constexpr std::uint32_t refusing = 3;
inline constexpr std::uint8_t refusing_class = 17;        // a taker of this class takes no stock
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

// The feedback of a handler for the pickup of `entry`: its text array unless `with_text`
// is false, and its two sounds.
void give_entry_feedback(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t taker, std::uint32_t entry,
                         bool with_text, std::uint32_t line_value);

// Whether the stock count of kind `stock` is below its cap; a kind outside the counted
// ones has none.
bool stock_has_room(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t taker, std::int32_t stock);

// The message of an amount: the text of name-table entry `name_index` with `amount` in its
// TAB run, shown to the taker; an amount of 1 drops the text's final 's'.
void show_amount_name(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t taker, std::uint32_t name_index,
                      std::int32_t amount);

}  // namespace game::pickup
