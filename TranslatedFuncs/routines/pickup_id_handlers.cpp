// The handlers that act by pickup id: life by the taker's own maximum, the side items and
// the held item of the multi-player modes, timed effects, sets of item kinds, and the
// timers and counters of the one-player game.

#include <array>
#include <bit>

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/player_slot_records.hpp"
#include "../world/type_descriptors.hpp"
#include "game/functions.hpp"
#include "pickup_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_s32;
using vexo::load_u32;

constexpr std::uint32_t special_line_value = 0x800F2784;   // f32
constexpr std::uint32_t kind_set_line_value = 0x800F2788;  // f32
constexpr std::uint32_t timer_line_value = 0x800F27C0;     // f32

// Id 1724: life by the taker's own maximum.
constexpr std::int16_t own_life_id = 1724;
constexpr std::int32_t own_life_limit = 100;
constexpr std::uint32_t own_life_factor = 0x80124EB0;    // f32
constexpr std::uint32_t own_life_rounding = 0x800F2770;  // f64
constexpr std::uint32_t own_life_text = 0x800F4158;

// The side items and the held item: records whose word +0x4 is the holder's player index.
constexpr std::int16_t side0_item_id = 3031;
constexpr std::int16_t held_item_id = 3033;
constexpr std::int16_t side1_item_id = 3034;
constexpr std::uint32_t side0_item = 0x801251E4;
constexpr std::uint32_t side1_item = 0x80125204;
constexpr std::uint32_t held_item = 0x801251C0;
constexpr std::uint32_t item_away = 0x2;  // u8, set while the item is away from its side
constexpr std::uint32_t item_holder = 0x4;
constexpr std::int32_t nobody = -1;

// Timed effects: duration, message text and the timer block each sets.
struct TimedEffect {
    std::int16_t id;
    std::uint32_t duration;  // f32
    std::uint32_t text;
    MipsFunction set_block;
};
constexpr std::uint32_t duration_factor = 0x80124EC0;  // f32
const TimedEffect timed_effects[] = {
    {3035, 0x800F2778, 0x800F4144, bigrec_set_block_d18},
    {3036, 0x800F277C, 0x800F4130, bigrec_set_block_d08},
    {3037, 0x800F2780, 0x800F411C, bigrec_set_block_cf8},
};

// Id 2300: the kinds by the taker's class.
constexpr std::int16_t class_kinds_id = 2300;
constexpr std::uint8_t both_chains_class = 3;

// Timers and counters of the one-player game.
constexpr std::int16_t first_timer_id = 1800;
constexpr std::int16_t last_timer_id = 1811;
constexpr float timer_duration = 8.0f;

std::uint32_t word(std::int32_t value) { return static_cast<std::uint32_t>(value); }

std::uint32_t slot_of(const std::uint8_t* rdram, std::uint32_t taker) {
    return load_u32(rdram, taker + bigrec::sel);
}

// v0 of the special handler: 0 refused, else the non-zero result.
std::uint32_t take_side_item(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t taker, std::int16_t id) {
    const std::uint32_t item = id == side0_item_id ? side0_item : side1_item;
    const std::uint32_t slot = slot_of(rdram, taker);
    const std::uint32_t own = vexo::load_u8(rdram, slot + player_slot::side) == 0 ? side0_item : side1_item;
    const std::uint32_t player = word(vexo::load_s8(rdram, slot + player_slot::player_index));
    if (load_s32(rdram, item + item_holder) != nobody) return 0;
    if (item == own) {
        abi::call(rdram, ctx, state_side_token_taken, {player});
        return 1;
    }
    if (vexo::load_u8(rdram, item + item_away) == 0) {
        abi::call(rdram, ctx, state_side_token_returned, {player});
        return 1;
    }
    if (load_s32(rdram, own + item_holder) == static_cast<std::int32_t>(player))
        abi::call(rdram, ctx, state_side_token_scored, {player});
    return 0;
}

std::uint32_t take_own_life(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t taker) {
    std::int32_t m = static_cast<std::int32_t>(abi::call(rdram, ctx, obj_scaled_value, {taker}));
    std::int32_t cap = 2 * m;
    if (m > own_life_limit) {
        cap = m + own_life_limit;
        m = own_life_limit;
    }
    const float scaled = static_cast<float>(m) * vexo::load_f32(rdram, own_life_factor);
    const std::int32_t amount = abi::truncate_to_s32(static_cast<double>(scaled) + vexo::load_f64(rdram, own_life_rounding));
    const std::uint32_t result = abi::call(
        rdram, ctx, bigrec_raise_6e8, {taker, std::bit_cast<std::uint32_t>(static_cast<float>(amount)), word(cap), 0});
    if (result == 0) return 0;
    abi::call(rdram, ctx, hud_show_number,
              {taker, abi::call(rdram, ctx, ptr_or_default, {own_life_text}), word(amount), 0});
    return result;
}

std::uint32_t take_timed(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t taker, const TimedEffect& effect) {
    const float d = vexo::load_f32(rdram, effect.duration) * vexo::load_f32(rdram, duration_factor);
    std::int32_t count = abi::truncate_to_s32(d);
    if (count < 1) count = 1;
    abi::call(rdram, ctx, hud_show_number,
              {taker, abi::call(rdram, ctx, ptr_or_default, {effect.text}), word(count), 0});
    abi::call(rdram, ctx, effect.set_block, {taker, std::bit_cast<std::uint32_t>(d), 1});
    return 1;
}

}  // namespace

// a0 taker, a1 entry: v0 non-zero when the pickup was taken.
GAME_FUNCTION(pickup_take_special) {
    const std::uint32_t taker = vexo::arg_u32(ctx, 0);
    const std::uint32_t entry = vexo::arg_u32(ctx, 1);
    if (load_u32(rdram, pickup::state_word) == pickup::refusing || load_s32(rdram, taker + bigrec::value) <= 0)
        return vexo::return_s32(ctx, 0);
    const std::int16_t id = vexo::load_s16(rdram, entry + pickup::id);
    std::uint32_t result = 0;
    if (id == own_life_id) {
        result = take_own_life(rdram, ctx, taker);
    } else if (id == side0_item_id || id == side1_item_id) {
        result = take_side_item(rdram, ctx, taker, id);
    } else if (id == held_item_id) {
        if (load_s32(rdram, held_item + item_holder) == nobody) {
            abi::call(rdram, ctx, state_held_token_take,
                      {word(vexo::load_s8(rdram, slot_of(rdram, taker) + player_slot::player_index))});
            result = 1;
        }
    } else {
        for (const TimedEffect& effect : timed_effects)
            if (effect.id == id) result = take_timed(rdram, ctx, taker, effect);
    }
    if (result == 0) return vexo::return_s32(ctx, 0);
    pickup::give_entry_feedback(rdram, ctx, taker, entry, true, special_line_value);
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

// a0 taker, a1 entry: v0 = 1 when a set of kinds became owned, the highest of them current.
GAME_FUNCTION(pickup_take_kind_set) {
    const std::uint32_t taker = vexo::arg_u32(ctx, 0);
    const std::uint32_t entry = vexo::arg_u32(ctx, 1);
    const std::int32_t kind = load_s32(rdram, entry + pickup::field);
    const std::uint8_t taker_class = vexo::load_u8(rdram, taker + bigrec::char_type);
    std::array<bool, type_desc::type_ids> marked{};
    const auto in_range = [](std::int32_t k) { return k >= 0 && k < type_desc::type_ids; };
    const auto mark = [&](std::int32_t k) {
        if (in_range(k)) marked[static_cast<std::size_t>(k)] = true;
    };

    if (vexo::load_s16(rdram, entry + pickup::id) == class_kinds_id) {
        if (taker_class == 1 || taker_class == both_chains_class) mark(1);
        if (taker_class == 2 || taker_class == both_chains_class) mark(3);
    } else if (in_range(kind)) {
        // A kind outside the 27 is neither owned nor followed along a chain.
        vexo::store_u8(rdram, taker + bigrec::owned + word(kind), 1);
        if (taker_class == both_chains_class) {
            mark(static_cast<std::int32_t>(abi::call(rdram, ctx, rec28_next_enabled_id, {2, word(kind)})));
            mark(static_cast<std::int32_t>(abi::call(rdram, ctx, rec28_next_enabled_id, {1, word(kind)})));
        } else {
            mark(static_cast<std::int32_t>(abi::call(rdram, ctx, obj_next_enabled_id, {taker, word(kind)})));
        }
    }
    mark(kind);

    std::int32_t last = -1;
    for (std::int32_t k = 0; k < type_desc::type_ids; ++k) {
        if (!marked[static_cast<std::size_t>(k)]) continue;
        vexo::store_u8(rdram, taker + bigrec::owned + word(k), 1);
        last = k;
    }
    if (last == -1) return vexo::return_s32(ctx, 0);
    vexo::store_u32(rdram, taker + bigrec::restored_type, word(last));
    pickup::give_entry_feedback(rdram, ctx, taker, entry, true, kind_set_line_value);
    vexo::return_s32(ctx, 1);
}

// a0 taker, a1 entry: v0 = 1. Ids 1800 and 1808 start timers, 1807 and 1811 count.
GAME_FUNCTION(pickup_take_timer) {
    const std::uint32_t taker = vexo::arg_u32(ctx, 0);
    const std::uint32_t entry = vexo::arg_u32(ctx, 1);
    const std::int16_t id = vexo::load_s16(rdram, entry + pickup::id);
    if (id >= first_timer_id && id <= last_timer_id) {
        const std::uint32_t duration = std::bit_cast<std::uint32_t>(timer_duration);
        if (id == 1800) abi::call(rdram, ctx, bigrec_set_block_cf8, {taker, duration, 0});
        if (id == 1808) abi::call(rdram, ctx, bigrec_set_block_d18, {taker, duration, 0});
        if (id == 1807 || id == 1811) abi::call(rdram, ctx, bigrec_bump_counter, {taker, word(id)});
    }
    pickup::give_entry_feedback(rdram, ctx, taker, entry, true, timer_line_value);
    vexo::return_s32(ctx, 1);
}

}  // namespace game
