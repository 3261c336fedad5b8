// Weighted random choices: a small list the caller fills and picks from, and fixed choice
// tables of the level data.

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "weighted_choice_records.hpp"

namespace game {
namespace {

namespace wc = wchoice;

// The game addresses of the two picks, where a total weight of 0 stops the game.
constexpr std::uint32_t list_pick_address = 0x0026A9A8;
constexpr std::uint32_t table_pick_address = 0x0026A898;

std::int16_t value_at(const std::uint8_t* rdram, std::uint32_t pair) { return vexo::load_s16(rdram, pair); }
std::int16_t weight_at(const std::uint8_t* rdram, std::uint32_t pair) {
    return vexo::load_s16(rdram, pair + wc::pair_weight);
}

// Pairs from `first` up to the end value: r = rand mod the total weight, and the first
// pair whose running weight reaches r wins.
std::int32_t pick(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t first, std::uint32_t break_address) {
    std::int32_t total = 0;
    for (std::uint32_t p = first; value_at(rdram, p) != wc::end_value; p += wc::pair_size) total += weight_at(rdram, p);
    const auto drawn = static_cast<std::int32_t>(abi::call(rdram, ctx, math_rand, {}));
    const std::int32_t r = abi::div_s32(drawn, total, break_address).remainder;
    std::int32_t sum = 0;
    for (std::uint32_t p = first; value_at(rdram, p) != wc::end_value; p += wc::pair_size) {
        sum += weight_at(rdram, p);
        if (sum >= r) return value_at(rdram, p);
    }
    return wc::end_value;
}

}  // namespace

GAME_FUNCTION(wchoice_clear) { vexo::store_u16(rdram, vexo::arg_u32(ctx, 0) + wc::count, 0); }

// a1 value, a2 weight (low halfwords): v0 1 when added, 0 when the list is full.
GAME_FUNCTION(wchoice_add) {
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    const std::int16_t n = vexo::load_s16(rdram, list + wc::count);
    if (n == wc::capacity) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t pair = list + wc::pairs + wc::pair_size * static_cast<std::uint32_t>(n);
    vexo::store_u16(rdram, pair, static_cast<std::uint16_t>(vexo::arg_u32(ctx, 1)));
    vexo::store_u16(rdram, pair + wc::pair_weight, static_cast<std::uint16_t>(vexo::arg_u32(ctx, 2)));
    vexo::store_u16(rdram, list + wc::count, static_cast<std::uint16_t>(n + 1));
    vexo::return_s32(ctx, 1);
}

GAME_FUNCTION(wchoice_pick) {
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    const std::int16_t n = vexo::load_s16(rdram, list + wc::count);
    if (n == 0) {
        vexo::return_s32(ctx, wc::end_value);
        return;
    }
    vexo::store_u16(rdram, list + wc::pairs + wc::pair_size * static_cast<std::uint32_t>(n),
                    static_cast<std::uint16_t>(wc::end_value));
    vexo::return_s32(ctx, pick(rdram, ctx, list + wc::pairs, list_pick_address));
}

GAME_FUNCTION(wchoice_pick_table) {
    vexo::return_s32(ctx, pick(rdram, ctx, vexo::arg_u32(ctx, 0), table_pick_address));
}

}  // namespace game
