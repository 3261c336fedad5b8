// The game record's fade and mode words: entering the transition mode, fading out
// towards a mode, one fade step per frame, and the small accessors beside them.

#include "game_fade.hpp"

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "game_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

#include <algorithm>

namespace game {

namespace {

using abi::call;
namespace R = game_record;

// These are addresses of the rate floats, not the rates themselves; frame_fade_update reads
// rate_fast while the fade speed byte is non-zero and rate_normal otherwise.
constexpr std::uint32_t rate_normal = 0x800FB0CC;
constexpr std::uint32_t rate_fast = 0x800FB0D0;
// The thresholds and steps live in RDRAM and are loaded on every call; the words marked double are
// read with 64-bit loads and compared in double precision.
constexpr std::uint32_t fade_out_slow_above = 0x800FB0D8;  // double
constexpr std::uint32_t fade_out_tail_step = 0x800FB0E0;   // double
constexpr std::uint32_t fade_out_done_below = 0x800FB0E8;  // double
constexpr std::uint32_t fade_in_min_step = 0x800FB0F0;     // double
constexpr std::uint32_t fade_in_done_at = 0x800FB0F8;      // double
constexpr std::uint32_t fade_in_final = 0x800FB100;
constexpr std::uint32_t skip_fade_level = 0x800FB12C;

// Adds rate times the larger of the time step and a minimum step, so even a zero time step
// advances the fade; the sum is formed in double and stored as float.
void fade_in_step(std::uint8_t* rdram, std::uint32_t r, float rate, float step) {
    const double level = static_cast<double>(vexo::load_f32(rdram, r + R::fade_level)) +
                         std::max(vexo::load_f64(rdram, fade_in_min_step), static_cast<double>(step)) *
                             static_cast<double>(rate);
    vexo::store_f32(rdram, r + R::fade_level, static_cast<float>(level));
    // The test uses the stored float widened back to double, so it agrees with the level actually
    // kept. On reaching the threshold the level is pinned to fade_in_final and the speed byte is
    // cleared, so later fades use the normal rate unless the byte is set again.
    if (static_cast<double>(static_cast<float>(level)) >= vexo::load_f64(rdram, fade_in_done_at)) {
        vexo::store_f32(rdram, r + R::fade_level, vexo::load_f32(rdram, fade_in_final));
        vexo::store_u8(rdram, r + R::fade_state, R::fade_none);
        vexo::store_u8(rdram, r + R::fade_speed, 0);
    }
}

void fade_out_step(std::uint8_t* rdram, std::uint32_t r, float rate, float step) {
    float level = vexo::load_f32(rdram, r + R::fade_level);
    // Above the slow threshold the level drops by rate x step in float, clamped at 0; at or below
    // it, a fixed tail step is taken regardless of the frame's time step.
    if (static_cast<double>(level) > vexo::load_f64(rdram, fade_out_slow_above)) {
        level = std::max(level - rate * step, 0.0f);
    } else {
        level = static_cast<float>(static_cast<double>(level) - vexo::load_f64(rdram, fade_out_tail_step));
    }
    vexo::store_f32(rdram, r + R::fade_level, level);
    // This fires only strictly below the threshold. The mode becomes the transition mode with
    // previous_mode saved, and the fade turns into a fade-in from 0 towards next_mode.
    if (vexo::load_f64(rdram, fade_out_done_below) > static_cast<double>(level)) {
        vexo::store_u32(rdram, r + R::previous_mode, vexo::load_u32(rdram, r + R::mode));
        vexo::store_u32(rdram, r + R::mode, R::transition_mode);
        vexo::store_f32(rdram, r + R::fade_level, 0.0f);
        vexo::store_u8(rdram, r + R::fade_state, R::fade_in);
    }
}

}  // namespace

void fade::begin_transition(std::uint8_t* rdram, std::uint32_t r, std::uint32_t next) {
    // previous_mode must be read from mode before mode is overwritten below.
    vexo::store_u32(rdram, r + R::previous_mode, vexo::load_u32(rdram, r + R::mode));
    vexo::store_u8(rdram, r + R::fade_state, R::fade_in);
    vexo::store_f32(rdram, r + R::fade_level, 0.0f);
    vexo::store_u32(rdram, r + R::mode, R::transition_mode);
    vexo::store_u32(rdram, r + R::next_mode, next);
}

// a0 game record, a1 next mode: the transition mode, fading in from black.
GAME_FUNCTION(game_enter_mode) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    fade::begin_transition(rdram, r, vexo::arg_u32(ctx, 1));
    // A non-zero result starts the fade-in at the level stored at skip_fade_level instead of at 0.
    if (call(rdram, ctx, input_stub, {}) != 0) {
        vexo::store_f32(rdram, r + R::fade_level, vexo::load_f32(rdram, skip_fade_level));
    }
}

// a0 game record, a1 next mode.
GAME_FUNCTION(game_fade_out_to) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    // The level is left as it is, so the fade-out starts from wherever the fade stands.
    vexo::store_u8(rdram, r + R::fade_state, R::fade_out);
    vexo::store_u32(rdram, r + R::next_mode, vexo::arg_u32(ctx, 1));
}

GAME_FUNCTION(game_fade_reset) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    // Unlike begin_transition, this leaves the mode words untouched.
    vexo::store_u8(rdram, r + R::fade_state, R::fade_in);
    vexo::store_f32(rdram, r + R::fade_level, 0.0f);
    vexo::store_u8(rdram, r + R::fade_speed, 0);
}

// a0 game record: one step of the fade, by the frame's time step.
GAME_FUNCTION(frame_fade_update) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint8_t state = vexo::load_u8(rdram, r + R::fade_state);
    if (state == R::fade_none) return;
    const float rate = vexo::load_f32(rdram, vexo::load_u8(rdram, r + R::fade_speed) != 0 ? rate_fast : rate_normal);
    const float step = vexo::load_f32(rdram, frame_words::time_step);
    if (state == R::fade_in) {
        fade_in_step(rdram, r, rate, step);
    } else if (state == R::fade_out) {
        fade_out_step(rdram, r, rate, step);
    }
}

// Reads the record at game_record::address directly rather than taking it as an argument.
GAME_FUNCTION(game_mode_is_one) {
    vexo::return_s32(ctx, vexo::load_u32(rdram, game_record::address + R::mode) == 1 ? 1 : 0);
}

// a0 game record, a1-a3 and the stack word: the four play parameters.
GAME_FUNCTION(game_store_params_28840) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, r + R::params, vexo::arg_u32(ctx, 1));
    vexo::store_u32(rdram, r + R::params + 4, vexo::arg_u32(ctx, 2));
    vexo::store_u32(rdram, r + R::params + 8, vexo::arg_u32(ctx, 3));
    // With a0 taken by the record, the fourth parameter arrives as the first stack argument.
    vexo::store_u32(rdram, r + R::params + 12, vexo::stack_arg_u32(rdram, ctx, 0));
}

// a0 game record, a1 pool index.
GAME_FUNCTION(game_reset_pools) {
    const std::uint32_t r = vexo::arg_u32(ctx, 0);
    const std::uint32_t index = vexo::arg_u32(ctx, 1);
    call(rdram, ctx, viewset_init, {r + R::pool_a, index});
    call(rdram, ctx, plist_build, {r + R::pool_b, index});
}

}  // namespace game
