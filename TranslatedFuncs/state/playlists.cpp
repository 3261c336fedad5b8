// Stage playlists: zero-terminated lists of stage numbers 1..25, built in order, from a start
// or shuffled, with the flagged stages of the team mode moved to the front, and taken one at a
// time from the front.

#include <cstdint>

#include "../frontend/section0_table_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "game_state_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

enum PlaylistKind : std::uint32_t { shuffled = 0, from_start = 1, single = 2 };

constexpr std::uint32_t stage_count = s0table::table24_count;

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t list, std::uint32_t i) {
    return vexo::load_u32(rdram, list + 4 * i);
}
void put(std::uint8_t* rdram, std::uint32_t list, std::uint32_t i, std::uint32_t value) {
    vexo::store_u32(rdram, list + 4 * i, value);
}
void swap(std::uint8_t* rdram, std::uint32_t list, std::uint32_t i, std::uint32_t j) {
    const std::uint32_t held = word(rdram, list, i);
    put(rdram, list, i, word(rdram, list, j));
    put(rdram, list, j, held);
}

// A stage is flagged by byte +0 of its stage entry. A number outside the table, which a list
// left in memory may hold, has no entry and counts as not flagged.
bool flagged(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t stage) {
    if (stage - 1 >= stage_count) return false;
    const std::uint32_t entry = abi::call(rdram, ctx, table24_entry, {stage});
    return vexo::load_u8(rdram, entry + s0table::table24_flag) != 0;
}

}  // namespace

// a0 list, a1 kind (0 shuffled, 1 from a start, 2 one stage), a2 start stage or 0.
GAME_FUNCTION(playlist_build) {
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    const std::uint32_t kind = vexo::arg_u32(ctx, 1);
    const std::uint32_t start = vexo::arg_u32(ctx, 2);
    std::uint32_t n = 0;
    if (kind == single) {
        const std::uint32_t current = vexo::load_u32(rdram, game_state::state_entry_current);
        put(rdram, list, n++, start != 0 ? start : current != 0 ? current : 1);
    } else {
        const auto lowest = static_cast<std::int32_t>(kind == from_start ? start : 0);
        for (std::int32_t stage = 1; stage <= static_cast<std::int32_t>(stage_count); ++stage)
            if (stage >= lowest) put(rdram, list, n++, static_cast<std::uint32_t>(stage));
        // Each place trades with a later one, so no stage stays where it was.
        if (kind == shuffled)
            for (std::uint32_t k = 0; k + 1 < n; ++k)
                swap(rdram, list, k, abi::call(rdram, ctx, rand_range, {k + 1, n - 1}));
    }
    put(rdram, list, n, 0);
    if (vexo::load_s32(rdram, game_state::state_mode) == game_state::mode_teams && kind == shuffled)
        abi::call(rdram, ctx, playlist_flagged_first, {list});
}

// a0 list: the flagged stages move toward the front, the others keep their relative order as
// far as the exchanges allow.
GAME_FUNCTION(playlist_flagged_first) {
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    std::uint32_t j = 0;
    for (std::uint32_t i = 1; word(rdram, list, i) != 0 && word(rdram, list, j) != 0; ++i) {
        if (j >= i || !flagged(rdram, ctx, word(rdram, list, i))) continue;
        if (flagged(rdram, ctx, word(rdram, list, j))) {
            do {
                ++j;
            } while (word(rdram, list, j) != 0 && flagged(rdram, ctx, word(rdram, list, j)));
        }
        if (j < i) {
            swap(rdram, list, j, i);
            ++j;
        }
    }
}

// a0 list: v0 its first stage, which leaves the list; 0 for an empty list, which stays as it is.
GAME_FUNCTION(playlist_pop) {
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    const std::uint32_t first = word(rdram, list, 0);
    if (first != 0) {
        std::uint32_t i = 0;
        do {
            put(rdram, list, i, word(rdram, list, i + 1));
        } while (word(rdram, list, i++) != 0);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(first));
}

}  // namespace game
