// Totals and maxima of the contestants' statistics, and the awards of the results screen: the
// test that asks an award's predicate about one contestant, and the pick of one applicable
// award that prefers those not among the last ten shown.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "../frontend/section0_table_records.hpp"
#include "../support/abi.hpp"
#include "award_records.hpp"
#include "../world/player_slot_records.hpp"
#include "game/functions.hpp"
#include "game_state_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace cr = player_slot;

constexpr std::uint32_t stats_words = cr::stats_bytes / 4;

// The words of a copy counted in frames in the timed mode: the score and the margins.
constexpr std::uint32_t timed_words[] = {cr::key1,         cr::lowest_score, cr::highest_score,
                                         cr::current_lead,  cr::current_gap,  cr::largest_lead,
                                         cr::smallest_lead, cr::largest_gap};

bool in_timed_mode(const std::uint8_t* rdram) {
    return vexo::load_s32(rdram, game_state::state_mode) == game_state::mode_timed;
}

void convert_copy(std::uint8_t* rdram, std::uint32_t copy) {
    for (std::uint32_t field : timed_words) {
        const std::uint32_t w = copy + field - cr::stats;
        vexo::store_u32(rdram, w,
                        static_cast<std::uint32_t>(vexo::load_s32(rdram, w) / award::frames_per_second));
    }
}

template <typename Combine>
void fold_active(std::uint8_t* rdram, MipsContext* ctx, Combine combine) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const bool convert = vexo::arg_u32(ctx, 1) != 0;
    for (std::uint32_t w = 0; w < stats_words; ++w) vexo::store_u32(rdram, out + 4 * w, 0);
    for (std::uint32_t k = 1; k <= cr::count; ++k) {
        const std::uint32_t record = cr::record(k);
        if (vexo::load_u8(rdram, record + cr::active) == 0) continue;
        for (std::uint32_t w = 0; w < stats_words; ++w) {
            const std::int32_t mine = vexo::load_s32(rdram, record + cr::stats + 4 * w);
            const std::int32_t sofar = vexo::load_s32(rdram, out + 4 * w);
            vexo::store_u32(rdram, out + 4 * w, static_cast<std::uint32_t>(combine(sofar, mine)));
        }
    }
    if (convert && in_timed_mode(rdram)) convert_copy(rdram, out);
}

std::int32_t add_wrapping(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

bool in_history(const std::uint8_t* rdram, std::uint32_t id) {
    for (std::uint32_t i = 0; i < award::history_length; ++i)
        if (vexo::load_u32(rdram, award::history + 4 * i) == id) return true;
    return false;
}

void push_history(std::uint8_t* rdram, std::uint32_t id) {
    for (std::uint32_t i = 0; i + 1 < award::history_length; ++i)
        vexo::store_u32(rdram, award::history + 4 * i, vexo::load_u32(rdram, award::history + 4 * (i + 1)));
    vexo::store_u32(rdram, award::history + 4 * (award::history_length - 1), id);
}

struct Summary {
    std::uint32_t totals;
    std::uint32_t maxima;
};

// Totals and maxima of the active contestants, converted as the award predicates expect them.
void summarise(std::uint8_t* rdram, MipsContext* ctx, Summary s) {
    abi::call(rdram, ctx, rec264_walk, {s.totals, 1});
    abi::call(rdram, ctx, rec264_maxima, {s.maxima, 1});
}

}  // namespace

// a0 out (a statistics copy), a1 convert flag: out = the per-word sums over the active
// contestants, converted in the timed mode when asked.
GAME_FUNCTION(rec264_walk) { fold_active(rdram, ctx, add_wrapping); }

// a0 out, a1 convert flag: out = the per-word maxima over the active contestants, from 0.
GAME_FUNCTION(rec264_maxima) {
    fold_active(rdram, ctx, [](std::int32_t a, std::int32_t b) { return a > b ? a : b; });
}

// a0 contestant 1..4 (-1 none), a1 award id, a2 totals, a3 maxima: v0 the award predicate's
// answer on a copy of the contestant's statistics; 0 when there is nothing to test.
GAME_FUNCTION(award_test) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    const std::uint32_t totals = vexo::arg_u32(ctx, 2);
    const std::uint32_t maxima = vexo::arg_u32(ctx, 3);
    if (id - 1 >= award::count || static_cast<std::int32_t>(player) == -1) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t entry = abi::call(rdram, ctx, table8_entry, {id});
    const std::uint32_t predicate = vexo::load_u32(rdram, entry + s0table::table8_predicate);
    if (predicate == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    abi::StackFrame frame(ctx, cr::stats_bytes);
    const std::uint32_t copy = frame.at(0);
    const std::uint32_t source = cr::record(player) + cr::stats;
    for (std::uint32_t w = 0; w < stats_words; ++w)
        vexo::store_u32(rdram, copy + 4 * w, vexo::load_u32(rdram, source + 4 * w));
    if (in_timed_mode(rdram)) convert_copy(rdram, copy);
    const std::uint32_t answer = abi::call_at(rdram, ctx, predicate, {player, copy, totals, maxima});
    vexo::return_s32(ctx, static_cast<std::int32_t>(answer));
}

// a0 contestant: v0 one applicable award id picked at random, 0 when none applies. Awards not
// among the last ten shown are preferred; a new pick enters the history.
GAME_FUNCTION(award_pick) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    abi::call(rdram, ctx, match_update_ranking, {player});
    abi::StackFrame frame(ctx, 2 * cr::stats_bytes);
    const Summary s{frame.at(0), frame.at(cr::stats_bytes)};
    summarise(rdram, ctx, s);

    std::vector<std::uint32_t> candidates;
    std::uint32_t seen = 0;
    for (std::uint32_t id = 1; id <= award::count; ++id) {
        if (abi::call(rdram, ctx, award_test, {player, id, s.totals, s.maxima}) == 0) continue;
        candidates.push_back(id);
        if (in_history(rdram, id)) ++seen;
    }
    if (seen < candidates.size()) std::erase_if(candidates, [&](std::uint32_t id) { return in_history(rdram, id); });
    if (candidates.empty()) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const auto last = static_cast<std::uint32_t>(candidates.size() - 1);
    // A redirected random routine could answer outside the range asked for: the list is not
    // read beyond its end.
    const std::uint32_t pick = candidates[std::min(abi::call(rdram, ctx, rand_range, {0, last}), last)];
    if (!in_history(rdram, pick)) push_history(rdram, pick);
    vexo::return_s32(ctx, static_cast<std::int32_t>(pick));
}

// a0 contestant, a1 award id: v0 the award test with fresh totals and maxima, 0 for id 0.
GAME_FUNCTION(award_test_one) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    if (id == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    abi::StackFrame frame(ctx, 2 * cr::stats_bytes);
    const Summary s{frame.at(0), frame.at(cr::stats_bytes)};
    summarise(rdram, ctx, s);
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, award_test, {player, id, s.totals, s.maxima})));
}

}  // namespace game
