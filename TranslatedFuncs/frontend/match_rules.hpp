#pragma once
// What the match routines share: the modes with rules of their own, the fields of a mode's
// 48-byte rules record and of the 20-byte item-kind entries they read, and the range checks
// for players, sides and item ids read from game memory.

#include <cstdint>

#include "../state/game_state_records.hpp"
#include "../state/match_records.hpp"
#include "vexo/memory.hpp"

namespace game::match_rules {

inline constexpr std::int32_t side_token_mode = 2;
inline constexpr std::int32_t last_side_mode = 3;
inline constexpr std::int32_t held_token_mode = 4;
inline constexpr std::int32_t marked_mode = 5;
inline constexpr std::int32_t survival_mode = 6;
inline constexpr std::int32_t timed_mode = 7;
inline constexpr std::int32_t kind_token_mode = 8;

// Signed bytes of the mode data that `find_record48` returns.
inline constexpr std::uint32_t rules_second_score = 0x1B;  // u8: kills score the second score
inline constexpr std::uint32_t kill_points = 0x1C;
inline constexpr std::uint32_t own_goal_points = 0x1D;  // for a suicide or team kill

// The 20-byte entries of the item kinds (`table20_entry`).
inline constexpr std::uint32_t base_amount = 0x00;
inline constexpr std::uint32_t pickup_kind = 0x04;
inline constexpr std::uint32_t second_pickup_kind = 0x08;
inline constexpr std::uint32_t pickup_text = 0x0C;
// The item setting that drops the second pickup kind.
inline constexpr std::int32_t drop_second_pickup = 2;

inline constexpr std::uint32_t damage_kinds = 9;
inline constexpr std::uint32_t first_token_kind = 3;  // kinds 3..9 have tokens in mode 8
inline constexpr std::uint32_t item_ids = 27;         // carried bytes of a player object
inline constexpr std::int32_t count_kinds = 13;       // halfword counts of a player object

inline std::int32_t mode(const std::uint8_t* rdram) { return vexo::load_s32(rdram, game_state::state_mode); }

inline bool valid_player(std::int32_t player) { return player >= 1 && player <= 4; }
inline bool valid_side(std::uint32_t side) { return side >= 1 && side <= match_rec::side_slots; }
inline bool valid_item(std::int32_t item) { return item >= 0 && item < static_cast<std::int32_t>(item_ids); }
inline bool valid_count_kind(std::int32_t kind) { return kind >= 0 && kind < count_kinds; }

// The score total of side 1..18.
inline std::uint32_t side_total(std::uint32_t side) { return match_rec::base + match_rec::key1 + 4 * (side - 1); }
// The last player who scored a kill for side 1..18.
inline std::uint32_t last_scorer(std::uint32_t side) {
    return match_rec::base + match_rec::side_words + 4 * (side - 1);
}
// The token of damage kind 3..9 in mode 8.
inline std::uint32_t kind_token(std::uint32_t kind) {
    return match_rec::base + match_rec::item_entries + match_rec::item_entry_size * (kind - first_token_kind);
}

// The number of sides in the side list, at most its four slots.
inline std::uint32_t listed_sides(const std::uint8_t* rdram) {
    const std::int32_t n = vexo::load_s32(rdram, match_rec::base + match_rec::side_count);
    return n < 0 ? 0u : n > 4 ? 4u : static_cast<std::uint32_t>(n);
}

}  // namespace game::match_rules
