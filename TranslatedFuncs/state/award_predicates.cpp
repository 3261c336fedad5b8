// The award predicates: each takes (contestant, statistics copy of the contestant, totals,
// maxima) and answers 1 when its award applies. Shares and ratios are percentages in single
// precision; a zero denominator takes a stored default instead, and the thresholds are game
// data.

#include <cstdint>

#include "../support/abi.hpp"
#include "award_records.hpp"
#include "../world/player_slot_records.hpp"
#include "game/functions.hpp"
#include "game_state_records.hpp"
#include "match_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace cr = player_slot;

// Sentinels the comparisons with the other contestants start from.
constexpr std::int32_t below_any_score = -2000000000;
constexpr std::int32_t above_any_score = 2000000000;

// The damage a share needs, per unit of the match's damage count: T = W * 128000 / 100.
constexpr std::int32_t damage_per_unit = 128000;

// Game addresses of a ratio's default (taken when its denominator is 0) and of its threshold.
struct Limit {
    std::uint32_t fallback;
    std::uint32_t threshold;
};

class Ask {
public:
    Ask(std::uint8_t* rdram, MipsContext* ctx)
        : rdram_(rdram),
          ctx_(ctx),
          player_(vexo::arg_u32(ctx, 0)),
          copy_(vexo::arg_u32(ctx, 1)),
          totals_(vexo::arg_u32(ctx, 2)) {}

    std::int32_t own(std::uint32_t field) const { return vexo::load_s32(rdram_, copy_ + field - cr::stats); }
    std::int32_t tot(std::uint32_t field) const { return vexo::load_s32(rdram_, totals_ + field - cr::stats); }
    // The nine per-kind words from `first` on.
    std::int32_t own_kinds(std::uint32_t first) const { return kinds(copy_, first); }
    std::int32_t tot_kinds(std::uint32_t first) const { return kinds(totals_, first); }

    // a × 100 / b as a percentage (the product in 32 bits, the quotient in single precision).
    float ratio(std::int32_t a, std::int32_t b, std::uint32_t fallback) const {
        if (b == 0) return vexo::load_f32(rdram_, fallback);
        const auto percent = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * 100u);
        return static_cast<float>(percent) / static_cast<float>(b);
    }
    bool at_least(std::int32_t a, std::int32_t b, Limit l) const {
        return ratio(a, b, l.fallback) >= vexo::load_f32(rdram_, l.threshold);
    }
    bool at_most(std::int32_t a, std::int32_t b, Limit l) const {
        return ratio(a, b, l.fallback) <= vexo::load_f32(rdram_, l.threshold);
    }

    std::int32_t mode() const { return vexo::load_s32(rdram_, game_state::state_mode); }

    // The highest (or lowest) score of the other contestants whose byte `flag` is set, read
    // from their records and converted in the timed mode, from the sentinel.
    std::int32_t others_best(std::uint32_t flag, bool highest) const {
        std::int32_t best = highest ? below_any_score : above_any_score;
        for (std::uint32_t k = 1; k <= cr::count; ++k) {
            if (k == player_ || vexo::load_u8(rdram_, cr::record(k) + flag) == 0) continue;
            std::int32_t score = vexo::load_s32(rdram_, cr::record(k) + cr::key1);
            if (mode() == game_state::mode_timed) score /= award::frames_per_second;
            if (highest ? score > best : score < best) best = score;
        }
        return best;
    }

    // Whether the contestant's side leads the ranking.
    bool side_leads() const {
        const std::uint32_t leader = abi::call(rdram_, ctx_, state_reset_get_slot, {player_});
        return leader == vexo::load_u8(rdram_, cr::record(player_) + cr::second_group);
    }

    std::int32_t flagged_count() const {
        return static_cast<std::int32_t>(abi::call(rdram_, ctx_, rec264_count_flag6, {}));
    }

    // The damage a share needs to count.
    std::int32_t damage_floor() const {
        const std::int32_t units = vexo::load_s32(rdram_, match_rec::at(match_rec::live_options + game_state::mode_options::int_first));
        const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(units) * damage_per_unit);
        return abi::truncate_to_s32(static_cast<float>(product / 100));
    }

    void answer(bool applies) const { vexo::return_s32(ctx_, applies ? 1 : 0); }

private:
    std::int32_t kinds(std::uint32_t block, std::uint32_t first) const {
        std::uint32_t sum = 0;
        for (std::uint32_t i = 0; i < cr::kind_count; ++i)
            sum += vexo::load_u32(rdram_, block + first - cr::stats + 4 * i);
        return static_cast<std::int32_t>(sum);
    }

    std::uint8_t* rdram_;
    MipsContext* ctx_;
    std::uint32_t player_;
    std::uint32_t copy_;
    std::uint32_t totals_;
};

std::int32_t minus(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The contestant's share of one statistic is high, and the contestant has more than `least`.
void share_high(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t field, Limit l, std::int32_t least) {
    const Ask a(rdram, ctx);
    a.answer(a.at_least(a.own(field), a.tot(field), l) && a.own(field) > least);
}

// The contestant's share is low while the match's total is above `least`.
void share_low(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t field, Limit l, std::int32_t least) {
    const Ask a(rdram, ctx);
    a.answer(a.at_most(a.own(field), a.tot(field), l) && a.tot(field) > least);
}

// A statistic against the contestant's own kills of opponents.
void of_own_kills(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t field, Limit l, std::int32_t least) {
    const Ask a(rdram, ctx);
    a.answer(a.at_least(a.own(field), a.own(cr::opponent_kills), l) && a.own(field) > least);
}

// Kills with the given damage kinds (`kind_b` 0 for a single kind) reach the threshold's share of
// the contestant's kills, number more than four, and the match holds more than four kills
// with other kinds.
void kills_by_kinds(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t kind_a, std::uint32_t kind_b, Limit l) {
    const Ask a(rdram, ctx);
    const std::int32_t own = kind_b == 0 ? a.own(kind_a) : a.own(kind_a) + a.own(kind_b);
    const std::int32_t tot = kind_b == 0 ? a.tot(kind_a) : a.tot(kind_a) + a.tot(kind_b);
    a.answer(a.at_least(own, a.own(cr::opponent_kills), l) && own > 4 && minus(a.tot(cr::opponent_kills), tot) > 4);
}

// Outside the timed mode the award does not apply: answers 0 and says so.
bool timed_mode_only(std::uint8_t* rdram, MipsContext* ctx) {
    const Ask a(rdram, ctx);
    if (a.mode() == game_state::mode_timed) return true;
    a.answer(false);
    return false;
}

}  // namespace

// A clear win without dying: the contestant's side leads and its score beats every other
// active contestant's by more than four.
GAME_FUNCTION(award_win_margin_deathless) {
    const Ask a(rdram, ctx);
    if (a.mode() == game_state::mode_lives || !a.side_leads()) return a.answer(false);
    const std::int32_t best = a.others_best(cr::active, true);
    a.answer(minus(a.own(cr::key1), best) > 4 && a.own(cr::key1) >= 5 && a.own(cr::deaths) < 1);
}

// The top score, shared or not, without dying.
GAME_FUNCTION(award_top_score_deathless) {
    const Ask a(rdram, ctx);
    if (a.mode() == game_state::mode_lives || !a.side_leads()) return a.answer(false);
    const std::int32_t best = a.others_best(cr::active, true);
    a.answer(best <= a.own(cr::key1) && a.own(cr::key1) >= 5 && a.own(cr::deaths) < 1);
}

GAME_FUNCTION(award_damage_share_high) {
    const Ask a(rdram, ctx);
    a.answer(a.at_least(a.own(cr::damage_dealt), a.tot(cr::damage_dealt), {0x800F1540, 0x800F1544}) &&
             a.own(cr::damage_dealt) >= a.damage_floor());
}

GAME_FUNCTION(award_damage_share_low) {
    const Ask a(rdram, ctx);
    a.answer(a.at_most(a.own(cr::damage_dealt), a.tot(cr::damage_dealt), {0x800F1548, 0x800F154C}) &&
             a.tot(cr::damage_dealt) >= a.damage_floor() && a.own(cr::deaths) < 1);
}

// No death in a match where the others died often.
GAME_FUNCTION(award_deathless) {
    const Ask a(rdram, ctx);
    const std::int32_t deaths = a.tot(cr::deaths);
    a.answer(deaths >= 5 && 3 * (a.flagged_count() - 1) <= deaths && a.own(cr::deaths) <= 0);
}

GAME_FUNCTION(award_team_kill_ratio) { of_own_kills(rdram, ctx, cr::team_kills, {0x800F1550, 0x800F1554}, 3); }
GAME_FUNCTION(award_suicide_ratio) { of_own_kills(rdram, ctx, cr::suicides, {0x800F1558, 0x800F155C}, 2); }
GAME_FUNCTION(award_kill_share) { share_high(rdram, ctx, cr::opponent_kills, {0x800F1560, 0x800F1564}, 4); }
GAME_FUNCTION(award_token_score_share) { share_high(rdram, ctx, cr::token_scored, {0x800F1568, 0x800F156C}, 4); }
GAME_FUNCTION(award_token_return_share) {
    share_high(rdram, ctx, cr::token_returned, {0x800F1570, 0x800F1574}, 4);
}
GAME_FUNCTION(award_token_scores_flagged_share) {
    share_high(rdram, ctx, cr::token_scored_flagged, {0x800F1578, 0x800F157C}, 4);
}

// On top at the end after trailing by five or more.
GAME_FUNCTION(award_top_after_gap) {
    const Ask a(rdram, ctx);
    if (a.mode() == game_state::mode_lives) return a.answer(false);
    a.answer(a.others_best(cr::computer, true) < a.own(cr::key1) && a.own(cr::largest_gap) >= 5);
}

// At the bottom at the end after leading by five or more.
GAME_FUNCTION(award_bottom_after_lead) {
    const Ask a(rdram, ctx);
    if (a.mode() == game_state::mode_lives) return a.answer(false);
    a.answer(a.others_best(cr::computer, false) > a.own(cr::key1) && a.own(cr::largest_lead) >= 5);
}

GAME_FUNCTION(award_marked_kill_share_high) {
    share_high(rdram, ctx, cr::marked_kills, {0x800F1580, 0x800F1584}, 4);
}
GAME_FUNCTION(award_marked_kill_share_low) { share_low(rdram, ctx, cr::marked_kills, {0x800F1588, 0x800F158C}, 4); }

GAME_FUNCTION(award_marked_deathless) {
    const Ask a(rdram, ctx);
    a.answer(a.own(cr::marked_deaths) <= 0 && a.tot(cr::marked_kills) > 4);
}

GAME_FUNCTION(award_score_share_high) {
    if (timed_mode_only(rdram, ctx)) share_high(rdram, ctx, cr::key1, {0x800F1590, 0x800F1594}, 3);
}
GAME_FUNCTION(award_score_share_low) {
    if (timed_mode_only(rdram, ctx)) share_low(rdram, ctx, cr::key1, {0x800F1598, 0x800F159C}, 3);
}
GAME_FUNCTION(award_held_drop_share) {
    if (timed_mode_only(rdram, ctx)) share_high(rdram, ctx, cr::held_dropped, {0x800F15A0, 0x800F15A4}, 4);
}

// Hits taken against the first per-kind counters, over at least fifty of those.
GAME_FUNCTION(award_kind_ratio_high) {
    const Ask a(rdram, ctx);
    const std::int32_t counted = a.own_kinds(cr::kind_counts);
    a.answer(a.at_least(a.own_kinds(cr::hits_taken), counted, {0x800F15A8, 0x800F15AC}) && counted > 49);
}

GAME_FUNCTION(award_kind_ratio_low) {
    const Ask a(rdram, ctx);
    const std::int32_t counted = a.own_kinds(cr::kind_counts);
    a.answer(a.at_most(a.own_kinds(cr::hits_taken), counted, {0x800F15B0, 0x800F15B4}) && counted > 49);
}

GAME_FUNCTION(award_kind_ratio_low_share_high) {
    const Ask a(rdram, ctx);
    const std::int32_t counted = a.own_kinds(cr::kind_counts);
    a.answer(a.at_most(a.own_kinds(cr::hits_taken), counted, {0x800F15B8, 0x800F15BC}) &&
             a.at_least(counted, a.tot_kinds(cr::kind_counts), {0x800F15C0, 0x800F15C4}) && counted > 49);
}

// Few of the match's hits taken, and no kills of opponents.
GAME_FUNCTION(award_few_hits_no_kills) {
    const Ask a(rdram, ctx);
    if (a.own(cr::opponent_kills) >= 1) return a.answer(false);
    const std::int32_t hits = a.tot_kinds(cr::hits_taken);
    a.answer(a.at_most(a.own_kinds(cr::hits_taken), hits, {0x800F15C8, 0x800F15CC}) &&
             a.tot(cr::opponent_kills) > 4 && hits > 49);
}

GAME_FUNCTION(award_kind3_kills) {
    kills_by_kinds(rdram, ctx, cr::kind_kills + 4 * 2, 0, {0x800F15D0, 0x800F15D4});
}
GAME_FUNCTION(award_kind12_kills) {
    kills_by_kinds(rdram, ctx, cr::kind_kills, cr::kind_kills + 4, {0x800F15D8, 0x800F15DC});
}
GAME_FUNCTION(award_kind89_kills) {
    kills_by_kinds(rdram, ctx, cr::kind_kills + 4 * 7, cr::kind_kills + 4 * 8, {0x800F15E0, 0x800F15E4});
}

}  // namespace game
