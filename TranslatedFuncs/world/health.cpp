// Health of a large record: 24.8 fixed point under a maximum that depends on the mode, and
// a small counter kept at most 100.

#include <bit>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "large_records.hpp"
#include "play_modes.hpp"
#include "type_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using vexo::load_s32;

constexpr std::uint32_t health_percentage = 0x80124EA8;  // s32, scales the multi-player maximum
constexpr std::uint32_t raise_factor = 0x800FE1B0;       // cartridge f32
constexpr std::int32_t cap_maximum = -1;
constexpr std::int32_t cap_above_maximum = -2;
constexpr std::int32_t above_maximum_room = 100;
constexpr std::uint16_t counter_limit = 100;

// The multi-player maximum: base health of the type times the percentage, as an unsigned
// 32-bit product divided by 100.
std::uint32_t multiplayer_maximum(const std::uint8_t* rdram, std::uint32_t record) {
    const std::uint32_t type = vexo::load_u32(rdram, record + bigrec::type_rec);
    const std::uint32_t product =
        vexo::load_u32(rdram, type + type_record::hit_points) * vexo::load_u32(rdram, health_percentage);
    return product / 100;
}

std::uint32_t maximum_health(const std::uint8_t* rdram, std::uint32_t record) {
    if (play_mode::one_player(rdram))
        return static_cast<std::uint32_t>(
            static_cast<std::int32_t>(vexo::load_s16(rdram, record + bigrec::max_health_single)));
    return multiplayer_maximum(rdram, record);
}

std::int32_t fixed(std::uint32_t points) { return static_cast<std::int32_t>(points << 8); }

std::int32_t raise_cap(const std::uint8_t* rdram, std::uint32_t record, std::int32_t selector) {
    if (selector == cap_maximum) return fixed(maximum_health(rdram, record));
    if (selector == cap_above_maximum) return fixed(maximum_health(rdram, record) + above_maximum_room);
    return fixed(static_cast<std::uint32_t>(selector));
}

}  // namespace

// a0 large record: v0 the maximum health in whole points.
GAME_FUNCTION(obj_scaled_value) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(maximum_health(rdram, vexo::arg_u32(ctx, 0))));
}

// a0 large record: v0 the multi-player maximum, 100 in the one-player game.
GAME_FUNCTION(bigrec_scaled_or_100) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    vexo::return_s32(
        ctx, play_mode::one_player(rdram) ? 100 : static_cast<std::int32_t>(multiplayer_maximum(rdram, record)));
}

// a0 large record: v0 1 while the health is below the maximum.
GAME_FUNCTION(bigrec_below_max) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    vexo::return_s32(ctx, load_s32(rdram, record + bigrec::value) < fixed(maximum_health(rdram, record)) ? 1 : 0);
}

// a0 large record, a1 amount (f32 bits), a2 cap selector (-1 the maximum, -2 the maximum
// and 100 more, else whole points), a3 non-zero only tests. v0 0 when the health is at the
// cap already.
GAME_FUNCTION(bigrec_raise_6e8) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const float amount = std::bit_cast<float>(vexo::arg_u32(ctx, 1));
    const std::int32_t cap = raise_cap(rdram, record, static_cast<std::int32_t>(vexo::arg_u32(ctx, 2)));
    const std::int32_t health = load_s32(rdram, record + bigrec::value);
    if (health >= cap) {
        vexo::return_s32(ctx, 0);
        return;
    }
    if (vexo::arg_u32(ctx, 3) != 0) {
        vexo::return_s32(ctx, 1);
        return;
    }
    const float scaled = amount * vexo::load_f32(rdram, raise_factor);
    std::int32_t raised = static_cast<std::int32_t>(static_cast<std::uint32_t>(health) +
                                                    static_cast<std::uint32_t>(abi::truncate_to_s32(scaled)));
    if (raised > cap) raised = cap;
    vexo::store_u32(rdram, record + bigrec::value, static_cast<std::uint32_t>(raised));
    if (!play_mode::one_player(rdram))
        vexo::store_u32(rdram, record + bigrec::mp_health, static_cast<std::uint32_t>(raised));
    vexo::return_s32(ctx, 1);
}

// a0 record, a1 amount: the 16-bit counter +0x15A8 raised and kept at most 100 (a sum that
// wraps past 65535 is large and also becomes 100).
GAME_FUNCTION(bigrec_add_15a8_cap100) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    auto sum = static_cast<std::uint16_t>(vexo::load_u16(rdram, record + bigrec::capped_value) + vexo::arg_u32(ctx, 1));
    if (sum > counter_limit) sum = counter_limit;
    vexo::store_u16(rdram, record + bigrec::capped_value, sum);
}

}  // namespace game
