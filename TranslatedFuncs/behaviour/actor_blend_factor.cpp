// The actor's blend factor (brain byte +0xCC, 0..255): blending a value between two ends by
// it, stepping it up and down, and the tuning values the callback group reads beside it.

#include <bit>
#include <cstdint>

#include "../world/brain_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

constexpr std::uint32_t factor_scale = 0x800FBCE0;  // f64, turns the byte into a fraction
constexpr std::uint32_t tuning_a = 0x800FBCD0;
constexpr std::uint32_t tuning_after_start = 0x800FBCD8;  // previous state 1 or 2
constexpr std::uint32_t tuning_otherwise = 0x800FBCD4;

constexpr std::uint32_t factor_max = 255;

}  // namespace

// a1 actor, a2 and a3 the start and end values as float bits (a0 is an integer slot, so the
// floats travel in integer registers). f0 = start + (end - start) * factor fraction.
GAME_FUNCTION(actor_blend) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const float start = std::bit_cast<float>(vexo::arg_u32(ctx, 2));
    const float end = std::bit_cast<float>(vexo::arg_u32(ctx, 3));
    const double scaled =
        static_cast<double>(vexo::load_u8(rdram, actor + brain::type_byte_cc)) * vexo::load_f64(rdram, factor_scale);
    const auto k = static_cast<float>(scaled);
    const float difference = end - start;
    const float step = difference * k;
    vexo::set_fpr_f32(ctx, 0, start + step);
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(actor_tuning_a) {
    vexo::set_fpr_f32(ctx, 0, vexo::load_f32(rdram, tuning_a));
}

GAME_FUNCTION(actor_tuning_by_prev) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::int8_t previous = vexo::load_s8(rdram, actor + brain::held_id);
    const bool after_start = previous == 1 || previous == 2;
    vexo::set_fpr_f32(ctx, 0, vexo::load_f32(rdram, after_start ? tuning_after_start : tuning_otherwise));
}

// a1 actor, a2 the amount; the factor stops at 255.
GAME_FUNCTION(actor_factor_add) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const auto sum = static_cast<std::int32_t>(vexo::load_u8(rdram, actor + brain::type_byte_cc)) +
                     static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    vexo::store_u8(rdram, actor + brain::type_byte_cc,
                   static_cast<std::uint8_t>(sum >= static_cast<std::int32_t>(factor_max + 1) ? factor_max : sum));
}

// a1 actor, a2 the amount; the factor stops at 0.
GAME_FUNCTION(actor_factor_sub) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const auto difference = static_cast<std::int32_t>(vexo::load_u8(rdram, actor + brain::type_byte_cc)) -
                            static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    vexo::store_u8(rdram, actor + brain::type_byte_cc, static_cast<std::uint8_t>(difference < 0 ? 0 : difference));
}

}  // namespace game
