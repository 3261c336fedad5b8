// Ranking the sides of a match and the contestants within them, extra time for a tied end,
// and the match record's end flags.

#include <algorithm>
#include <array>
#include <cstdint>

#include "../support/abi.hpp"
#include "../world/player_slot_records.hpp"
#include "game/functions.hpp"
#include "game_state_records.hpp"
#include "match_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace gs = game_state;
namespace mr = match_rec;
namespace ps = player_slot;

constexpr std::int32_t longest_extra_minutes = 10;
constexpr std::uint32_t contestant_numbers = 5;  // records 0..4

struct Keys {
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::int32_t third = 0;
};

// x before y: the greater first key, then the greater second, then the smaller third.
bool comes_before(const Keys& x, const Keys& y) {
    if (x.first != y.first) return x.first > y.first;
    if (x.second != y.second) return x.second > y.second;
    return x.third < y.third;
}

bool valid_side(std::int32_t side) { return side >= 1 && side <= static_cast<std::int32_t>(mr::side_slots); }

// A side id outside the slots has no keys and ranks as all zero.
Keys side_keys(const std::uint8_t* rdram, std::int32_t side) {
    if (!valid_side(side)) return {};
    const auto s = static_cast<std::uint32_t>(side);
    return {vexo::load_s32(rdram, mr::side_entry(mr::key1, s, 4)),
            vexo::load_s32(rdram, mr::side_entry(mr::key2, s, 4)),
            vexo::load_s32(rdram, mr::side_entry(mr::key3, s, 4))};
}

Keys contestant_keys(const std::uint8_t* rdram, std::uint32_t number) {
    if (number >= contestant_numbers) return {};
    const std::uint32_t r = ps::record(number);
    return {vexo::load_s32(rdram, r + ps::key1), vexo::load_s32(rdram, r + ps::key2),
            vexo::load_s32(rdram, r + ps::key3)};
}

// Passes over adjacent pairs, swapping a pair whose later word comes first, until a pass
// swaps nothing.
template <typename KeysOf>
void bubble_sort(std::uint8_t* rdram, std::uint32_t words, std::uint32_t n, KeysOf keys_of) {
    for (bool swapped = n > 1; swapped;) {
        swapped = false;
        for (std::uint32_t i = 1; i < n; ++i) {
            const std::uint32_t a = vexo::load_u32(rdram, words + 4 * (i - 1));
            const std::uint32_t b = vexo::load_u32(rdram, words + 4 * i);
            if (comes_before(keys_of(b), keys_of(a))) {
                vexo::store_u32(rdram, words + 4 * (i - 1), b);
                vexo::store_u32(rdram, words + 4 * i, a);
                swapped = true;
            }
        }
    }
}

std::int32_t side_of_rank_order(const std::uint8_t* rdram, std::uint32_t i) {
    return vexo::load_s32(rdram, mr::at(mr::rank_order) + 4 * i);
}

std::uint8_t rank_of(const std::uint8_t* rdram, std::int32_t side) {
    return valid_side(side) ? vexo::load_u8(rdram, mr::side_entry(mr::side_rank, static_cast<std::uint32_t>(side), 1))
                            : 0;
}

bool active(const std::uint8_t* rdram, std::uint32_t k) {
    return vexo::load_u8(rdram, ps::record(k) + ps::active) != 0;
}

std::int32_t side_of(const std::uint8_t* rdram, std::uint32_t k) {
    return vexo::load_u8(rdram, ps::record(k) + ps::second_group);
}

// The sides ranked; the side count, at most the four the rank order holds.
std::uint32_t update_ranking(std::uint8_t* rdram, MipsContext* ctx) {
    const auto listed = static_cast<std::int32_t>(abi::call(rdram, ctx, state_collect_groups, {}));
    const auto n = static_cast<std::uint32_t>(std::clamp<std::int32_t>(listed, 0, mr::max_sides));
    abi::call(rdram, ctx, memset, {mr::at(mr::rank_order), 0, 4 * mr::max_sides});
    abi::call(rdram, ctx, memset, {mr::at(mr::side_rank), 0, mr::side_slots});
    abi::call(rdram, ctx, memset, {mr::at(mr::rank_sizes), 0, mr::max_sides});
    vexo::store_u8(rdram, mr::at(mr::worst_rank), 0);
    for (std::uint32_t i = 0; i < n; ++i)
        vexo::store_u32(rdram, mr::at(mr::rank_order) + 4 * i, vexo::load_u32(rdram, mr::at(mr::side_list) + 4 * i));
    bubble_sort(rdram, mr::at(mr::rank_order), n,
                [&](std::uint32_t side) { return side_keys(rdram, static_cast<std::int32_t>(side)); });

    // Dense ranks: an equal score shares the rank, the next lower score takes the next one.
    std::int32_t rank = 1;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::int32_t side = side_of_rank_order(rdram, i);
        if (i > 0 && side_keys(rdram, side).first != side_keys(rdram, side_of_rank_order(rdram, i - 1)).first) ++rank;
        if (valid_side(side))
            vexo::store_u8(rdram, mr::side_entry(mr::side_rank, static_cast<std::uint32_t>(side), 1),
                           static_cast<std::uint8_t>(rank));
        const std::uint32_t size_at = mr::at(mr::rank_sizes) + static_cast<std::uint32_t>(rank - 1);
        vexo::store_u8(rdram, size_at, vexo::load_u8(rdram, size_at) + 1);
        if (rank > vexo::load_s8(rdram, mr::at(mr::worst_rank)))
            vexo::store_u8(rdram, mr::at(mr::worst_rank), static_cast<std::uint8_t>(rank));
    }
    return n;
}

void stop(std::uint8_t* rdram, MipsContext* ctx) {
    const bool was_running = vexo::load_u8(rdram, mr::at(mr::match_running)) != 0;
    const std::int32_t mode = vexo::load_s32(rdram, gs::state_mode);
    vexo::store_u8(rdram, mr::at(mr::match_flag_2d), 1);
    vexo::store_u8(rdram, mr::at(mr::match_running), 0);
    vexo::store_u8(rdram, mr::at(mr::flag_2e), 1);
    vexo::store_u8(rdram, mr::at(mr::flag_2f), 1);
    vexo::store_u8(rdram, mr::at(mr::match_over), 1);
    if (mode != gs::mode_none && was_running) abi::call(rdram, ctx, match_update_ranking, {});
}

}  // namespace

// v0 the number of sides ranked.
GAME_FUNCTION(match_update_ranking) { vexo::return_s32(ctx, static_cast<std::int32_t>(update_ranking(rdram, ctx))); }

// a0 count, a1 words holding contestant numbers: sorted best first.
GAME_FUNCTION(rec264_sort) {
    const auto n = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    if (n <= 1) return;
    bubble_sort(rdram, vexo::arg_u32(ctx, 1), static_cast<std::uint32_t>(n),
                [&](std::uint32_t number) { return contestant_keys(rdram, number); });
}

// a0 room for four words: the active contestants side by side in rank order, each side's
// block sorted; v0 how many were written.
GAME_FUNCTION(rec264_rank_order) {
    const std::uint32_t out = vexo::arg_u32(ctx, 0);
    const auto sides = static_cast<std::uint32_t>(abi::call(rdram, ctx, match_update_ranking, {}));
    std::uint32_t written = 0;
    for (std::uint32_t i = 0; i < std::min(sides, mr::max_sides); ++i) {
        const std::int32_t side = side_of_rank_order(rdram, i);
        const std::uint32_t block = written;
        // A side listed twice cannot write past the four words.
        for (std::uint32_t k = 1; k <= ps::count && written < ps::count; ++k) {
            if (!active(rdram, k) || side_of(rdram, k) != side) continue;
            vexo::store_u32(rdram, out + 4 * written, k);
            ++written;
        }
        abi::call(rdram, ctx, rec264_sort, {written - block, out + 4 * block});
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(written));
}

// A match ending in a tie for the lead goes to extra time once; every contestant not on a
// leading side is put out. v0 1 when the check fired.
GAME_FUNCTION(match_check_end) {
    const std::int32_t extra = vexo::load_s32(rdram, gs::state_extra_minutes);
    if (vexo::load_s32(rdram, mr::at(mr::end_handled)) != 0 || extra == 0 ||
        abi::call(rdram, ctx, state_reset_get_slot, {}) != 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    vexo::store_u32(rdram, mr::at(mr::end_handled), 1);
    const float seconds = extra >= 1 && extra <= longest_extra_minutes ? static_cast<float>(extra * 60) : 0.0f;
    vexo::store_f32(rdram, mr::at(mr::time_left), seconds);
    abi::call(rdram, ctx, match_update_ranking, {});
    if (vexo::load_s32(rdram, gs::state_mode) == gs::mode_unmarked) {
        vexo::return_s32(ctx, 1);
        return;
    }
    std::array<bool, mr::side_slots> leading{};
    const std::uint8_t best = rank_of(rdram, side_of_rank_order(rdram, 0));
    const auto listed = std::clamp<std::int32_t>(vexo::load_s32(rdram, mr::at(mr::side_count)), 0, mr::max_sides);
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(listed); ++i) {
        const std::int32_t side = vexo::load_s32(rdram, mr::at(mr::side_list) + 4 * i);
        if (valid_side(side) && rank_of(rdram, side) == best) leading[static_cast<std::uint32_t>(side - 1)] = true;
    }
    for (std::uint32_t k = 1; k <= ps::count; ++k) {
        if (!active(rdram, k)) continue;
        const std::int32_t side = side_of(rdram, k);
        if (valid_side(side) && leading[static_cast<std::uint32_t>(side - 1)]) continue;
        const std::uint32_t player = abi::call(rdram, ctx, table_word_at, {k});
        if (player != 0) abi::call(rdram, ctx, bigrec_compose_text, {player, 1});
    }
    vexo::return_s32(ctx, 1);
}

GAME_FUNCTION(match_stop) { stop(rdram, ctx); }

// Modes whose data asks for it only pause the match's end; the others stop it.
GAME_FUNCTION(match_stop_checked) {
    if (abi::call(rdram, ctx, rec48_flag14, {}) != 0) {
        vexo::store_u8(rdram, mr::at(mr::match_flag_2d), 1);
        vexo::store_u8(rdram, mr::at(mr::flag_2e), 0);
        vexo::store_u8(rdram, mr::at(mr::match_over), 1);
        return;
    }
    stop(rdram, ctx);
}

GAME_FUNCTION(match_set_flag_2d) { vexo::store_u8(rdram, mr::at(mr::match_flag_2d), 1); }

GAME_FUNCTION(match_clear_flag_2d) { vexo::store_u8(rdram, mr::at(mr::match_flag_2d), 0); }

}  // namespace game
