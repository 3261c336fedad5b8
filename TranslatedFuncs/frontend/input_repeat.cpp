// Auto-repeat of a held direction: the pair a screen arms on its own step and advances on
// every tick, the routines that clear or arm it, and the sender game data reaches by address.

#include <bit>
#include <cstdint>

#include "../support/abi.hpp"
#include "frontend_records.hpp"
#include "game/functions.hpp"
#include "repeat_pair_records.hpp"
#include "ui_messages.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace rp = repeat;
namespace ob = uiobj;

struct Pacing {
    std::uint32_t threshold, after_threshold, factor, floor;
};

// Takes dt off an armed pair and counts the steps that fall due, each adding the next
// interval to the timer until it is above 0 again. A pair not armed stays as it is.
std::uint32_t advance(std::uint8_t* rdram, std::uint32_t pair, float dt, const Pacing& p) {
    float timer = vexo::load_f32(rdram, pair + rp::timer);
    if (!(timer > 0.0f)) return 0;
    timer -= dt;
    std::uint32_t due = 0;
    if (timer <= 0.0f) {
        float interval = vexo::load_f32(rdram, pair + rp::interval);
        const float threshold = vexo::load_f32(rdram, p.threshold);
        const float after = vexo::load_f32(rdram, p.after_threshold);
        const float factor = vexo::load_f32(rdram, p.factor);
        const float floor = vexo::load_f32(rdram, p.floor);
        do {
            ++due;
            if (interval >= threshold) {
                interval = after;
            } else {
                interval *= factor;
                if (interval < floor) interval = floor;
            }
            timer += interval;
            // An interval that never moves the timer up would leave the tick stuck here.
        } while (timer <= 0.0f && interval > 0.0f);
        vexo::store_f32(rdram, pair + rp::interval, interval);
    }
    vexo::store_f32(rdram, pair + rp::timer, timer);
    return due;
}

void zero8(std::uint8_t* rdram, MipsContext* ctx) {
    abi::call(rdram, ctx, memset, {vexo::arg_u32(ctx, 0), 0, rp::size});
}

}  // namespace

// a0 pair: timer and interval start at the first delay.
GAME_FUNCTION(ui_input_repeat_init) {
    const std::uint32_t pair = vexo::arg_u32(ctx, 0);
    const float start = vexo::load_f32(rdram, rp::first_delay);
    vexo::store_f32(rdram, pair + rp::timer, start);
    vexo::store_f32(rdram, pair + rp::interval, start);
}

// a0 pair: both floats at the second routine's starting value.
GAME_FUNCTION(ui_repeat_pair_init_b) {
    const std::uint32_t pair = vexo::arg_u32(ctx, 0);
    const float start = vexo::load_f32(rdram, rp::start_b);
    vexo::store_f32(rdram, pair + rp::timer, start);
    vexo::store_f32(rdram, pair + rp::interval, start);
}

// a0 address: its 8 bytes cleared, which stops a repeat pair. The game keeps four copies.
GAME_FUNCTION(ui_zero8) { zero8(rdram, ctx); }
GAME_FUNCTION(ui_zero8_b) { zero8(rdram, ctx); }
GAME_FUNCTION(ui_zero8_c) { zero8(rdram, ctx); }
GAME_FUNCTION(ui_zero8_d) { zero8(rdram, ctx); }

// a0 pair, a1 time step (f32 bits), a2 held buttons, a3 target, sp+0x10 most steps (0 = no
// limit): v0 the steps delivered, each a 27 for a held right and a 28 for a held left.
// Released buttons clear the pair, so holding them again waits for the screen to arm it.
GAME_FUNCTION(ui_input_repeat) {
    const std::uint32_t pair = vexo::arg_u32(ctx, 0);
    const float dt = std::bit_cast<float>(vexo::arg_u32(ctx, 1));
    const std::uint32_t buttons = vexo::arg_u32(ctx, 2);
    const std::uint32_t target = vexo::arg_u32(ctx, 3);
    const std::uint32_t limit = vexo::stack_arg_u32(rdram, ctx, 0);
    const bool right = (buttons & rp::right_group) != 0;
    const bool left = (buttons & rp::left_group) != 0;
    if (!right && !left) {
        abi::call(rdram, ctx, memset, {pair, 0, rp::size});
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t due = advance(rdram, pair, dt, {rp::threshold, rp::first_interval, rp::factor, rp::floor});
    std::uint32_t sent = 0;
    for (; sent < due; ++sent) {
        if (limit != 0 && sent >= limit) break;
        if (right) abi::call(rdram, ctx, obj_send_message, {target, rp::step_right, 0, 0});
        if (left) abi::call(rdram, ctx, obj_send_message, {target, rp::step_left, 0, 0});
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(sent));
}

// a0 record, a1 time step (f32 bits), a2 object, a3 message, sp+0x10 most sends: the message
// once for every repeat that fell due, at most `most` times when it is above 0; a negative
// `most` advances the record and sends nothing.
GAME_FUNCTION(ui_repeat_send) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const float dt = std::bit_cast<float>(vexo::arg_u32(ctx, 1));
    const std::uint32_t obj = vexo::arg_u32(ctx, 2);
    const std::uint32_t msg = vexo::arg_u32(ctx, 3);
    const auto most = static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 0));
    const std::uint32_t due =
        advance(rdram, record, dt, {rp::send_threshold, rp::send_after_threshold, rp::send_factor, rp::send_floor});
    if (most < 0) return;
    for (std::uint32_t i = 0; i < due; ++i) {
        if (most > 0 && i >= static_cast<std::uint32_t>(most)) break;
        abi::call(rdram, ctx, obj_send_message, {obj, msg, 0, 0});
    }
}

// A handler that handles nothing, so every message goes on to the object's second handler
// and the default one.
GAME_FUNCTION(ui_return_zero_b) { vexo::return_s32(ctx, 0); }

// (object, message, a2, a3): a button pressed once the object is old enough closes it; never
// handles the message itself.
GAME_FUNCTION(ui_handler_close_on_button) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::button_down) {
        const double age = vexo::load_f32(rdram, obj + ob::age);
        if (age >= vexo::load_f64(rdram, rp::close_min_age)) abi::call(rdram, ctx, obj_send_message3, {obj});
    }
    vexo::return_s32(ctx, 0);
}

// Does nothing; game data names it where a routine is required.
GAME_FUNCTION(ui_nothing) {}

}  // namespace game
