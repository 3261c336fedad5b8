// Set-up handlers that state entries run before a timed state: they raise the blend factor
// with saturation, derive a state timer from it by a linear rule, draw timers and offsets at
// random, or move the home point to where the actor stands.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/object_records.hpp"
#include "actor_steps.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

constexpr std::uint32_t second_timer = 0x174;                    // type area, f32: the timer of states 17 and 18
constexpr std::uint32_t random_188 = 0x188, random_18c = 0x18C;  // type area, f32
constexpr std::uint32_t flag_variant_change = 0x8000;

// A timer rule: D (f64), F1 and F2 (f32) by address.
struct TimerRule {
    std::uint32_t scale, slope, base;
};
constexpr TimerRule timer174_rule{0x800FBCF8, 0x800FBD00, 0x800FBD04};
constexpr TimerRule timer64_rule{0x800FBD08, 0x800FBD10, 0x800FBD14};
constexpr TimerRule add10_rule{0x800FBD70, 0x800FBD78, 0x800FBD7C};
constexpr TimerRule add20_rule{0x800FBD98, 0x800FBDA0, 0x800FBDA4};
constexpr TimerRule add20_rule_b{0x800FBDB0, 0x800FBDB8, 0x800FBDBC};

constexpr std::uint32_t grow_step = 0x800FBD84, grow_cap = 0x800FBD88;
constexpr std::uint32_t random_188_low = 0x800FBD4C, random_188_high = 0x800FBD50;
constexpr std::uint32_t timer64_high = 0x800FBF28;
constexpr std::uint32_t timer64_b_low = 0x800FBF30, timer64_b_high = 0x800FBF34;
constexpr std::uint32_t random_6c_low = 0x800FBFA8, random_6c_high = 0x800FBFAC;

constexpr std::uint8_t variant_rehomed = 2;
constexpr std::uint32_t state_idle = 10;

// The product with the factor is taken in double precision and rounded before the rest.
float timer_of(const std::uint8_t* rdram, std::uint8_t factor, TimerRule rule) {
    const auto scaled = static_cast<float>(static_cast<double>(factor) * vexo::load_f64(rdram, rule.scale));
    return scaled * vexo::load_f32(rdram, rule.slope) + vexo::load_f32(rdram, rule.base);
}

// Adds `step` to the blend factor; a factor of `255 - step` or more saturates at 255.
std::uint8_t raise_factor(std::uint8_t* rdram, std::uint32_t actor, std::uint32_t step) {
    const std::uint32_t factor = vexo::load_u8(rdram, actor + brain::type_byte_cc);
    const auto raised = static_cast<std::uint8_t>(factor + step <= 255 ? factor + step : 255);
    vexo::store_u8(rdram, actor + brain::type_byte_cc, raised);
    return raised;
}

void raise_and_time(std::uint8_t* rdram, std::uint32_t actor, std::uint32_t step, TimerRule rule) {
    vexo::store_f32(rdram, actor + brain::word_64, timer_of(rdram, raise_factor(rdram, actor, step), rule));
}

void clear_bits(std::uint8_t* rdram, std::uint32_t at, std::uint32_t bits) {
    vexo::store_u32(rdram, at, vexo::load_u32(rdram, at) & ~bits);
}

float draw(std::uint8_t* rdram, MipsContext* ctx, float low, float high) {
    vexo::set_fpr_f32(ctx, 12, low);
    vexo::set_fpr_f32(ctx, 14, high);
    abi::call(rdram, ctx, math_rand_range, {});
    return vexo::fpr_f32(ctx, 0);
}

float draw_between(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t low, std::uint32_t high) {
    return draw(rdram, ctx, vexo::load_f32(rdram, low), vexo::load_f32(rdram, high));
}

}  // namespace

GAME_FUNCTION(actor_factor_timer174) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::int8_t state = vexo::load_s8(rdram, actor + brain::current_id);
    if (state == 17 || state == 18)
        vexo::store_f32(rdram, actor + second_timer,
                        timer_of(rdram, vexo::load_u8(rdram, actor + brain::type_byte_cc), timer174_rule));
    clear_bits(rdram, actor + brain::flags, flag_variant_change);
}

GAME_FUNCTION(actor_factor_timer64) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    clear_bits(rdram, actor + brain::flags, flag_variant_change);
    clear_bits(rdram, obj + object::flags, object::flag_root_motion);
    vexo::store_f32(rdram, actor + brain::word_64,
                    timer_of(rdram, vexo::load_u8(rdram, actor + brain::type_byte_cc), timer64_rule));
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(actor_factor_add25) {
    raise_factor(rdram, vexo::arg_u32(ctx, 1), 25);
}

GAME_FUNCTION(actor_factor_add10_timer) { raise_and_time(rdram, vexo::arg_u32(ctx, 1), 10, add10_rule); }

// The timer grows by a step toward a cap; below the cap the step is added a second time,
// unchecked.
GAME_FUNCTION(actor_factor_add10_grow) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    raise_factor(rdram, actor, 10);
    const float step = vexo::load_f32(rdram, grow_step);
    const float cap = vexo::load_f32(rdram, grow_cap);
    const float grown = vexo::load_f32(rdram, actor + brain::word_64) + step;
    vexo::store_f32(rdram, actor + brain::word_64, grown);
    vexo::store_f32(rdram, actor + brain::word_64, grown < cap ? grown + step : cap);
}

GAME_FUNCTION(actor_factor_add20_timer) { raise_and_time(rdram, vexo::arg_u32(ctx, 1), 20, add20_rule); }

GAME_FUNCTION(actor_factor_add20_timer_b) { raise_and_time(rdram, vexo::arg_u32(ctx, 1), 20, add20_rule_b); }

GAME_FUNCTION(actor_random_188) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    vexo::store_f32(rdram, actor + random_188, draw_between(rdram, ctx, random_188_low, random_188_high));
    vexo::store_f32(rdram, actor + random_18c, draw_between(rdram, ctx, random_188_low, random_188_high));
}

GAME_FUNCTION(actor_timer64_random) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    vexo::store_f32(rdram, actor + brain::word_64, draw(rdram, ctx, 0.0f, vexo::load_f32(rdram, timer64_high)));
}

GAME_FUNCTION(actor_timer64_random_b) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    clear_bits(rdram, obj + object::flags, object::flag_root_motion);
    vexo::store_f32(rdram, actor + brain::word_64, draw_between(rdram, ctx, timer64_b_low, timer64_b_high));
}

GAME_FUNCTION(actor_random_6c) {
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    for (std::uint32_t i = 0; i < 3; ++i)
        vexo::store_f32(rdram, actor + brain::words_6c + 4 * i,
                        draw_between(rdram, ctx, random_6c_low, random_6c_high));
}

// Every available variant is marked rehomed; the set-up position and the home point move to
// where the object stands, and the actor goes idle.
GAME_FUNCTION(actor_rehome_start10) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t at = actor + brain::state_bytes + i;
        if (vexo::load_u8(rdram, at) != 0) vexo::store_u8(rdram, at, variant_rehomed);
    }
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t coordinate = vexo::load_u32(rdram, obj + object::position + 4 * i);
        vexo::store_u32(rdram, actor + brain::creation_position + 4 * i, coordinate);
        vexo::store_u32(rdram, actor + brain::home_point + 4 * i, coordinate);
    }
    actor_step::start_state(rdram, ctx, obj, actor, state_idle);
}

}  // namespace game
