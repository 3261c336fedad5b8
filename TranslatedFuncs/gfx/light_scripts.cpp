// Light scripts: a colour, an intensity and a value following timed steps (set, wait,
// random wait, fade), and the light environment the records feed.

#include <cstdint>
#include <initializer_list>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "light_script_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ls = light_script;

inline constexpr std::uint32_t initial_value = 0x800F1FD8;     // f32
inline constexpr std::uint32_t value_fade_one = 0x800F1F60;    // f64
inline constexpr std::uint32_t colour_fade_one = 0x800F1F68;   // f64
inline constexpr std::uint32_t env_limits = 0x800F1F94;        // f32 x 5: colour, intensity, value
inline constexpr std::uint32_t unlit_value = 0x800F1FA8;       // f32
inline constexpr std::uint32_t lit_plain_value = 0x800F1FB0;   // f32
inline constexpr std::uint32_t clamp_limit = 0x800F1FDC;       // f32

enum Opcode : std::uint32_t {
    stop = 0,
    wait = 1,
    random_wait = 2,
    set_value = 3,
    fade_value = 4,
    set_colour = 5,
    fade_colour = 6,
    skip_word = 7,
    repeat = 8,
};

float f32(const std::uint8_t* rdram, std::uint32_t addr) { return vexo::load_f32(rdram, addr); }
void put(std::uint8_t* rdram, std::uint32_t addr, float value) { vexo::store_f32(rdram, addr, value); }

void copy_floats(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) put(rdram, to + 4 * i, f32(rdram, from + 4 * i));
}

// Runs opcodes until one leaves the record waiting, fading or stopped. A loop that comes
// round twice in one run never waits: the run ends there and resumes at the next step.
void run_script(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t rec) {
    bool looped = false;
    for (;;) {
        std::uint32_t at = vexo::load_u32(rdram, rec + ls::read);
        const std::uint32_t op = math::truncate_word(f32(rdram, at));
        vexo::store_u32(rdram, rec + ls::state, op);
        at += 4;
        vexo::store_u32(rdram, rec + ls::read, at);
        switch (op) {
        case stop:
            vexo::store_u32(rdram, rec + ls::read, 0);
            vexo::store_u32(rdram, rec + ls::loop, 0);
            return;
        case wait:
            copy_floats(rdram, rec + ls::timer, at, 1);
            vexo::store_u32(rdram, rec + ls::read, at + 4);
            return;
        case random_wait: {
            vexo::store_u32(rdram, rec + ls::state, ls::waiting);
            vexo::set_fpr_f32(ctx, 12, f32(rdram, at));
            vexo::set_fpr_f32(ctx, 14, f32(rdram, at + 4));
            math_rand_range(rdram, ctx);
            put(rdram, rec + ls::timer, vexo::fpr_f32(ctx, 0));
            vexo::store_u32(rdram, rec + ls::read, at + 8);
            return;
        }
        case set_value:
            copy_floats(rdram, rec + ls::value, at, 1);
            vexo::store_u32(rdram, rec + ls::read, at + 4);
            break;
        case fade_value:
            copy_floats(rdram, rec + ls::value_start, rec + ls::value, 1);
            copy_floats(rdram, rec + ls::value_target, at, 2);  // target, duration
            put(rdram, rec + ls::timer, 0.0f);
            vexo::store_u32(rdram, rec + ls::read, at + 8);
            return;
        case set_colour:
            copy_floats(rdram, rec + ls::colour, at, 3);
            copy_floats(rdram, rec + ls::intensity, at + 12, 1);
            vexo::store_u32(rdram, rec + ls::read, at + 16);
            break;
        case fade_colour:
            copy_floats(rdram, rec + ls::colour_start, rec + ls::colour, 3);
            copy_floats(rdram, rec + ls::intensity_start, rec + ls::intensity, 1);
            copy_floats(rdram, rec + ls::colour_target, at, 3);
            copy_floats(rdram, rec + ls::intensity_target, at + 12, 1);
            copy_floats(rdram, rec + ls::colour_duration, at + 16, 1);
            put(rdram, rec + ls::timer, 0.0f);
            vexo::store_u32(rdram, rec + ls::read, at + 20);
            return;
        case skip_word:
            vexo::store_u32(rdram, rec + ls::read, at + 4);
            break;
        case repeat:
            vexo::store_u32(rdram, rec + ls::read, vexo::load_u32(rdram, rec + ls::loop));
            if (looped) {
                vexo::store_u32(rdram, rec + ls::state, ls::idle);
                return;
            }
            looped = true;
            break;
        default:
            return;
        }
    }
}

// Advances a fade timer by d; t is the elapsed fraction and `ended` tells whether the
// fade reached its duration (the timer then stops exactly on it).
struct FadeStep {
    float t;
    float one_minus_t;
    bool ended;
};

FadeStep fade_step(std::uint8_t* rdram, std::uint32_t rec, std::uint32_t duration_field, std::uint32_t one) {
    float timer = f32(rdram, rec + ls::timer) + f32(rdram, math::frame_time_factor);
    const float duration = f32(rdram, rec + duration_field);
    const bool ended = !(timer < duration);
    if (ended) timer = duration;
    put(rdram, rec + ls::timer, timer);
    const float t = timer / duration;
    return {t, static_cast<float>(vexo::load_f64(rdram, one) - static_cast<double>(t)), ended};
}

float blend(const std::uint8_t* rdram, const FadeStep& s, std::uint32_t start, std::uint32_t target) {
    return s.one_minus_t * f32(rdram, start) + s.t * f32(rdram, target);
}

void clamp_at(std::uint8_t* rdram, std::uint32_t addr, float limit) {
    const float v = f32(rdram, addr);
    if (v < 0.0f)
        put(rdram, addr, 0.0f);
    else if (v > limit)
        put(rdram, addr, limit);
}

}  // namespace

// a0 record, a1 a word kept at +0: no script, no light, the initial value.
GAME_FUNCTION(draw3d_light_init) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, rec + ls::user_word, vexo::arg_u32(ctx, 1));
    for (std::uint32_t field : {ls::state, ls::loop, ls::read, ls::intensity}) vexo::store_u32(rdram, rec + field, 0);
    for (std::uint32_t i = 0; i < 3; ++i) put(rdram, rec + ls::colour + 4 * i, 0.0f);
    copy_floats(rdram, rec + ls::value, initial_value, 1);
}

// a0 record, a1 script: the script runs from its start at the next step and loops there.
GAME_FUNCTION(draw3d_light_start) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, rec + ls::state, ls::idle);
    vexo::store_u32(rdram, rec + ls::loop, vexo::arg_u32(ctx, 1));
    vexo::store_u32(rdram, rec + ls::read, vexo::arg_u32(ctx, 1));
}

// a0 record: one frame of the record's script.
GAME_FUNCTION(draw3d_light_script_step) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    switch (vexo::load_s32(rdram, rec + ls::state)) {
    case ls::waiting: {
        const float timer = f32(rdram, rec + ls::timer) - f32(rdram, math::frame_time_factor);
        put(rdram, rec + ls::timer, timer);
        if (timer < 0.0f) run_script(rdram, ctx, rec);
        break;
    }
    case ls::idle:
        if (vexo::load_u32(rdram, rec + ls::loop) != 0) run_script(rdram, ctx, rec);
        break;
    case ls::value_fade: {
        const FadeStep s = fade_step(rdram, rec, ls::value_duration, value_fade_one);
        put(rdram, rec + ls::value, blend(rdram, s, rec + ls::value_start, rec + ls::value_target));
        if (s.ended) run_script(rdram, ctx, rec);
        break;
    }
    case ls::colour_fade: {
        const FadeStep s = fade_step(rdram, rec, ls::colour_duration, colour_fade_one);
        for (std::uint32_t i = 0; i < 12; i += 4)
            put(rdram, rec + ls::colour + i, blend(rdram, s, rec + ls::colour_start + i, rec + ls::colour_target + i));
        put(rdram, rec + ls::intensity, blend(rdram, s, rec + ls::intensity_start, rec + ls::intensity_target));
        if (s.ended) run_script(rdram, ctx, rec);
        break;
    }
    default:
        break;
    }
}

// a0 record: the light environment becomes the record's light (no colour while unlit).
GAME_FUNCTION(draw3d_light_apply) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    const bool lit = f32(rdram, rec + ls::intensity) != 0.0f;
    for (std::uint32_t i = 0; i < 12; i += 4) put(rdram, ls::env_colour + i, lit ? f32(rdram, rec + ls::colour + i) : 0.0f);
    copy_floats(rdram, ls::env_intensity, rec + ls::intensity, 1);
    copy_floats(rdram, ls::env_value, rec + ls::value, 1);
}

// a0 record: the record's light added into the light environment.
GAME_FUNCTION(draw3d_light_blend_env) {
    const std::uint32_t rec = vexo::arg_u32(ctx, 0);
    if (f32(rdram, rec + ls::intensity) != 0.0f) {
        for (std::uint32_t i = 0; i < 12; i += 4)
            put(rdram, ls::env_colour + i, f32(rdram, ls::env_colour + i) + f32(rdram, rec + ls::colour + i));
        put(rdram, ls::env_intensity, f32(rdram, ls::env_intensity) + f32(rdram, rec + ls::intensity));
    }
    put(rdram, ls::env_value, f32(rdram, ls::env_value) + f32(rdram, rec + ls::value));
}

// The light environment clamped to its limits and its state word chosen.
GAME_FUNCTION(draw3d_light_env_update) {
    for (std::uint32_t i = 0; i < 5; ++i) clamp_at(rdram, ls::env_colour + 4 * i, f32(rdram, env_limits + 4 * i));
    const float x = f32(rdram, ls::env_value);
    std::int32_t state = 0;
    if (f32(rdram, ls::env_intensity) == 0.0f) {
        if (x != f32(rdram, unlit_value)) {
            state = 1;
            put(rdram, ls::env_intensity, x);
        }
    } else {
        state = x == f32(rdram, lit_plain_value) ? 3 : 6;
    }
    vexo::store_u32(rdram, ls::env_state, static_cast<std::uint32_t>(state));
}

// a0 address of a float: clamped to [0, limit].
GAME_FUNCTION(draw3d_light_clamp) { clamp_at(rdram, vexo::arg_u32(ctx, 0), f32(rdram, clamp_limit)); }

}  // namespace game
