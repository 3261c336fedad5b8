// Scores of a match: points added to a contestant and its side, the side list, the lead and
// gap statistics, the end of a bout and of the match, the award ids that apply to a
// contestant, and the sums the statistics screen shows.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "../state/game_state_records.hpp"
#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/player_slot_records.hpp"
#include "game/functions.hpp"
#include "match_rules.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace gs = game_state;
namespace mr = match_rec;
namespace ct = player_slot;

using vexo::load_s32;
using vexo::load_u8;

void store_s32(std::uint8_t* rdram, std::uint32_t addr, std::int32_t value) {
    vexo::store_u32(rdram, addr, static_cast<std::uint32_t>(value));
}

constexpr std::int32_t no_best = -2000000000;
constexpr std::int32_t no_worst = 2000000000;
constexpr std::uint32_t award_count = 29;
constexpr std::uint32_t stats_size = ct::stats_bytes;

void ret(MipsContext* ctx, std::int32_t value) { vexo::return_s32(ctx, value); }

bool scoring_closed(const std::uint8_t* rdram) { return load_u8(rdram, mr::base + mr::match_over) != 0; }

// While overtime runs, the next point decides the match, except in the timed mode.
bool sudden_death(const std::uint8_t* rdram) {
    return load_s32(rdram, mr::base + mr::end_handled) != 0 && match_rules::mode(rdram) != match_rules::timed_mode;
}

void update_margins(std::uint8_t* rdram) {
    for (std::uint32_t i = 1; i <= player_slot::count; ++i) {
        const std::uint32_t r = ct::record(i);
        if (load_u8(rdram, r + ct::active) == 0) continue;
        std::int32_t best = no_best;
        std::int32_t worst = no_worst;
        bool other = false;
        for (std::uint32_t j = 1; j <= player_slot::count; ++j) {
            const std::uint32_t o = ct::record(j);
            if (j == i || load_u8(rdram, o + ct::active) == 0) continue;
            const std::int32_t s = load_s32(rdram, o + ct::key1);
            best = other ? std::max(best, s) : s;
            worst = other ? std::min(worst, s) : s;
            other = true;
        }
        const std::int32_t m = load_s32(rdram, r + ct::key1);
        // The lead and gap are taken in 32 bits, as the game's subtraction leaves them.
        const auto lead = static_cast<std::int32_t>(static_cast<std::uint32_t>(m) - static_cast<std::uint32_t>(best));
        const auto gap = static_cast<std::int32_t>(static_cast<std::uint32_t>(worst) - static_cast<std::uint32_t>(m));
        store_s32(rdram, r + ct::lowest_score, std::min(load_s32(rdram, r + ct::lowest_score), m));
        store_s32(rdram, r + ct::highest_score, std::max(load_s32(rdram, r + ct::highest_score), m));
        store_s32(rdram, r + ct::current_lead, lead);
        store_s32(rdram, r + ct::current_gap, gap);
        store_s32(rdram, r + ct::largest_lead, std::max(load_s32(rdram, r + ct::largest_lead), lead));
        store_s32(rdram, r + ct::smallest_lead, std::min(load_s32(rdram, r + ct::smallest_lead), lead));
        store_s32(rdram, r + ct::largest_gap, std::max(load_s32(rdram, r + ct::largest_gap), gap));
        store_s32(rdram, r + ct::smallest_gap, std::min(load_s32(rdram, r + ct::smallest_gap), gap));
    }
}

// The end of a match with its standings computed again.
void end_match(std::uint8_t* rdram, MipsContext* ctx) { abi::call(rdram, ctx, match_stop, {}); }

std::int32_t check_and_reset(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t over = mr::base + mr::flag_2f;
    if (load_u8(rdram, over) != 0) return load_u8(rdram, over);
    const std::int32_t limit = load_s32(rdram, gs::state_mode_limit);
    bool end = false;
    const std::uint32_t groups = match_rules::listed_sides(rdram);
    for (std::uint32_t k = 0; k < groups; ++k) {
        const std::uint32_t g = vexo::load_u32(rdram, mr::base + mr::side_list + 4 * k);
        if (g == 0 || !match_rules::valid_side(g)) continue;
        if (limit > 0 && load_s32(rdram, match_rules::side_total(g)) >= limit) end = true;
    }
    if (load_s32(rdram, mr::base + mr::end_handled) != 0 && abi::call(rdram, ctx, state_reset_get_slot, {}) != 0)
        end = true;
    const std::int32_t mode = match_rules::mode(rdram);
    if (mode == match_rules::timed_mode && vexo::load_f32(rdram, mr::base + mr::time_left) <= 0.0f) {
        end_match(rdram, ctx);
    } else if (mode == match_rules::survival_mode) {
        if (abi::call(rdram, ctx, rec264_single_group, {}) != 0) end_match(rdram, ctx);
    } else if (end) {
        end_match(rdram, ctx);
    }
    return load_u8(rdram, over);
}

// The bout's winners are recorded and the bout ends; the match may end with it.
void end_bout(std::uint8_t* rdram, MipsContext* ctx) {
    abi::call(rdram, ctx, match_stop_checked, {});
    abi::call(rdram, ctx, state_check_and_reset, {});
}

std::int32_t check_bout_end(std::uint8_t* rdram, MipsContext* ctx) {
    const std::uint32_t closed = mr::base + mr::match_over;
    if (load_u8(rdram, closed) != 0 || abi::call(rdram, ctx, state_check_and_reset, {}) != 0 ||
        abi::call(rdram, ctx, rec48_flag14, {}) == 0)
        return load_u8(rdram, closed);
    const std::int32_t mode = match_rules::mode(rdram);
    if (mode == match_rules::last_side_mode) {
        const std::uint32_t g = abi::call(rdram, ctx, rec264_single_group, {});
        if (g != 0 && match_rules::valid_side(g)) {
            auto p = load_s32(rdram, match_rules::last_scorer(g));
            if (p == -1) {
                std::vector<std::uint32_t> members;
                for (std::uint32_t i = 1; i <= player_slot::count; ++i) {
                    const std::uint32_t r = ct::record(i);
                    if (load_u8(rdram, r + ct::active) != 0 && load_u8(rdram, r + ct::second_group) == g)
                        members.push_back(i);
                }
                if (!members.empty()) {
                    const std::uint32_t pick =
                        abi::call(rdram, ctx, rand_range, {0, static_cast<std::uint32_t>(members.size() - 1)});
                    if (pick < members.size()) p = static_cast<std::int32_t>(members[pick]);
                }
            }
            if (match_rules::mode(rdram) == match_rules::last_side_mode)
                abi::call(rdram, ctx, state_add_score, {static_cast<std::uint32_t>(p), 1, 1});
            vexo::store_u32(rdram, mr::base + mr::word_1f8, g);
            store_s32(rdram, mr::base + mr::word_1fc, p);
            end_bout(rdram, ctx);
        }
    } else if (mode == match_rules::timed_mode) {
        if (static_cast<std::int32_t>(abi::call(rdram, ctx, rec264_count_groups, {})) < 2 ||
            abi::call(rdram, ctx, rec264_single_group, {}) != 0) {
            for (std::uint32_t i = 1; i <= player_slot::count; ++i) {
                const std::uint32_t r = ct::record(i);
                if (load_u8(rdram, r + ct::active) == 0 || load_u8(rdram, r + ct::out_of_match) != 0) continue;
                abi::call(rdram, ctx, state_add_score, {i, vexo::load_u32(rdram, r + ct::stat_28), 0});
            }
            end_bout(rdram, ctx);
        }
    }
    return load_u8(rdram, closed);
}

void add_score(std::uint8_t* rdram, MipsContext* ctx, std::int32_t player, std::int32_t delta, bool use_rules) {
    if (scoring_closed(rdram) || player == -1 || delta == 0) return;
    if (!match_rules::valid_player(player)) return;
    const std::uint32_t r = ct::record(static_cast<std::uint32_t>(player));
    const std::uint32_t g = load_u8(rdram, r + ct::second_group);
    bool second = false;
    if (use_rules) {
        const std::uint32_t rules =
            abi::call(rdram, ctx, find_record48, {vexo::load_u32(rdram, gs::state_selected_mode)});
        second = load_u8(rdram, rules + match_rules::rules_second_score) != 0;
    }
    if (load_u8(rdram, r + ct::out_of_match) == 0) {
        const std::uint32_t target = r + (second ? ct::stat_28 : ct::key1);
        store_s32(rdram, target, load_s32(rdram, target) + delta);
        vexo::store_u8(rdram, r + ct::score_changed, 1);
        // A side id outside the side table leaves the side's total alone.
        if (!second && match_rules::valid_side(g)) {
            const std::uint32_t total = match_rules::side_total(g);
            store_s32(rdram, total, load_s32(rdram, total) + delta);
            abi::call(rdram, ctx, state_update_margins, {});
            if (delta > 0) {
                const std::int32_t limit = load_s32(rdram, gs::state_mode_limit);
                const bool reached = limit > 0 && load_s32(rdram, total) >= limit;
                if (sudden_death(rdram) || reached) end_match(rdram, ctx);
            } else if (sudden_death(rdram)) {
                for (std::uint32_t i = 1; i <= player_slot::count; ++i) {
                    const std::uint32_t o = ct::record(i);
                    if (load_u8(rdram, o + ct::active) == 0 || load_u8(rdram, o + ct::second_group) != g) continue;
                    abi::call(rdram, ctx, bigrec_compose_text, {abi::call(rdram, ctx, table_word_at, {i}), 1});
                }
                abi::call(rdram, ctx, state_check_bout_end, {});
            }
        }
    }
    abi::call(rdram, ctx, match_update_ranking, {static_cast<std::uint32_t>(player)});
}

// Rebuilds the side list from the controlled contestants, then the computer ones; a side
// joins the list when its first member is counted. A side id outside the table is skipped.
std::uint32_t collect_sides(std::uint8_t* rdram) {
    const std::uint32_t m = mr::base;
    vexo::store_u32(rdram, m + mr::side_count, 0);
    for (std::uint32_t k = 0; k < mr::max_sides; ++k) vexo::store_u32(rdram, m + mr::side_list + 4 * k, 0);
    for (std::uint32_t g = 0; g < mr::side_slots; ++g) vexo::store_u8(rdram, m + mr::side_sizes + g, 0);
    std::uint32_t count = 0;
    for (const std::uint32_t field : {ct::controlled, ct::computer}) {
        for (std::uint32_t i = 1; i <= player_slot::count; ++i) {
            const std::uint32_t r = ct::record(i);
            if (load_u8(rdram, r + field) == 0) continue;
            const std::uint32_t g = load_u8(rdram, r + ct::second_group);
            if (!match_rules::valid_side(g)) continue;
            const std::uint32_t size = m + mr::side_sizes + g - 1;
            if (load_u8(rdram, size) == 0 && count < mr::max_sides) {
                vexo::store_u32(rdram, m + mr::side_list + 4 * count, g);
                ++count;
            }
            vexo::store_u8(rdram, size, static_cast<std::uint8_t>(load_u8(rdram, size) + 1));
        }
    }
    vexo::store_u32(rdram, m + mr::side_count, count);
    return count;
}

// The sum of `count` words from the record field `field` of the block at a0.
std::int32_t stats_sum(const std::uint8_t* rdram, const MipsContext* ctx, std::uint32_t field, std::uint32_t count) {
    const std::uint32_t first = vexo::arg_u32(ctx, 0) + field - ct::stats;
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < count; ++i) sum += vexo::load_u32(rdram, first + 4 * i);
    return static_cast<std::int32_t>(sum);
}

}  // namespace

// a0 player (1..4 or -1), a1 delta, a2 non-zero: the rules may send the points to the
// second score.
GAME_FUNCTION(state_add_score) {
    add_score(rdram, ctx, static_cast<std::int32_t>(vexo::arg_u32(ctx, 0)),
              static_cast<std::int32_t>(vexo::arg_u32(ctx, 1)), vexo::arg_u32(ctx, 2) != 0);
}

GAME_FUNCTION(state_update_margins) {
    (void)ctx;
    update_margins(rdram);
}

// v0 the number of sides in the side list.
GAME_FUNCTION(state_collect_groups) { ret(ctx, static_cast<std::int32_t>(collect_sides(rdram))); }

// a0 word list: the active contestants side by side, in the order of the side list; v0 how
// many were written.
GAME_FUNCTION(state_list_players_by_group) {
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    const std::uint32_t groups = abi::call(rdram, ctx, state_collect_groups, {});
    std::uint32_t n = 0;
    for (std::uint32_t k = 0; k < groups; ++k) {
        const std::uint32_t g = vexo::load_u32(rdram, mr::base + mr::side_list + 4 * k);
        for (std::uint32_t i = 1; i <= player_slot::count; ++i) {
            const std::uint32_t r = ct::record(i);
            if (load_u8(rdram, r + ct::active) == 0 || load_u8(rdram, r + ct::second_group) != g) continue;
            vexo::store_u32(rdram, list + 4 * n, i);
            ++n;
        }
    }
    ret(ctx, static_cast<std::int32_t>(n));
}

// v0 the scoring-closed byte.
GAME_FUNCTION(state_check_bout_end) { ret(ctx, check_bout_end(rdram, ctx)); }

// v0 the match-over byte.
GAME_FUNCTION(state_check_and_reset) { ret(ctx, check_and_reset(rdram, ctx)); }

// a0 mask: v0 the option bits left.
GAME_FUNCTION(state_flags_clear) {
    const std::uint32_t bits = vexo::load_u32(rdram, gs::state_active_bits) & ~vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, gs::state_active_bits, bits);
    ret(ctx, static_cast<std::int32_t>(bits));
}

// a0 player, a1 word list: v0 the number of award ids 1..29 whose test passes.
GAME_FUNCTION(state_collect_award_ids) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t list = vexo::arg_u32(ctx, 1);
    abi::call(rdram, ctx, match_update_ranking, {player});
    abi::StackFrame areas(ctx, 2 * stats_size);
    const std::uint32_t totals = areas.at(0);
    const std::uint32_t maxima = areas.at(stats_size);
    abi::call(rdram, ctx, rec264_walk, {totals, 1});
    abi::call(rdram, ctx, rec264_maxima, {maxima, 1});
    std::uint32_t n = 0;
    for (std::uint32_t id = 1; id <= award_count; ++id) {
        if (abi::call(rdram, ctx, award_test, {player, id, totals, maxima}) == 0) continue;
        vexo::store_u32(rdram, list + 4 * n, id);
        ++n;
    }
    ret(ctx, static_cast<std::int32_t>(n));
}

// a0 player object: v0 the table word for the lives it has lost, 0 when it has more lives
// than the reference or the table has no such word.
GAME_FUNCTION(state_lives_lost_entry) {
    const std::int32_t lives = vexo::load_s16(rdram, vexo::arg_u32(ctx, 0) + bigrec::lives);
    const auto k = static_cast<std::int64_t>(load_s32(rdram, mr::base + mr::item_count)) - lives;
    const std::int64_t words = (mr::size - mr::item_list) / 4;
    ret(ctx, k >= 0 && k < words ? load_s32(rdram, mr::base + mr::item_list + 4 * static_cast<std::uint32_t>(k)) : 0);
}

// a0 the address of a statistics block, as the statistics screen passes it: the per-kind
// counters and hits taken, their first pairs, and the kills of the first two kinds.
GAME_FUNCTION(stats_sum9_a) { ret(ctx, stats_sum(rdram, ctx, ct::kind_counts, match_rules::damage_kinds)); }
GAME_FUNCTION(stats_sum2_a) { ret(ctx, stats_sum(rdram, ctx, ct::kind_counts, 2)); }
GAME_FUNCTION(stats_sum9_b) { ret(ctx, stats_sum(rdram, ctx, ct::hits_taken, match_rules::damage_kinds)); }
GAME_FUNCTION(stats_sum2_b) { ret(ctx, stats_sum(rdram, ctx, ct::hits_taken, 2)); }
GAME_FUNCTION(stats_sum2_c) { ret(ctx, stats_sum(rdram, ctx, ct::kind_kills, 2)); }

}  // namespace game
