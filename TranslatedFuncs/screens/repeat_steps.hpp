#pragma once
// The auto-repeat of the items that step a value left and right: the {timer, interval} pair in
// the item's local data is cleared on creation, repeats the held direction while the item ticks,
// stops when the focus leaves, and restarts on every left or right step.

#include <cstdint>

#include "../frontend/ui_messages.hpp"
#include "game/functions.hpp"
#include "screen_helpers.hpp"
#include "vexo/memory.hpp"

namespace game::repeat_steps {

inline constexpr std::uint32_t pair_size = 8;  // the auto-repeat pair {timer, interval}

// A new item: the pair starts cleared and idle.
inline void start(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t pair) {
    vexo::fill_rdram(rdram, pair, 0, pair_size);
    screen_helpers::call(rdram, ctx, ui_zero8, {pair});
}

// A tick of `dt_word` (the address of the frame time): the pair repeats the active controllers'
// held direction as messages to `obj`.
inline void tick(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t pair, std::uint32_t dt_word) {
    screen_helpers::call(
        rdram, ctx, ui_input_repeat,
        {pair, vexo::load_u32(rdram, dt_word), screen_helpers::call(rdram, ctx, ui_active_buttons, {}), obj, 0});
}

// The focus left the item: the pair stops repeating.
inline void stop(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t pair) {
    screen_helpers::call(rdram, ctx, ui_zero8_b, {pair});
}

// A step: `step_down` for navigate_left, `step_up` for any other message, sent to `target` with
// `param`; the pair starts its first delay again.
inline void step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t target, std::uint32_t msg, std::uint32_t step_up,
                 std::uint32_t step_down, std::uint32_t param, std::uint32_t pair) {
    screen_helpers::call(rdram, ctx, obj_send_message,
                         {target, msg == uimsg::navigate_left ? step_down : step_up, param, 0});
    screen_helpers::call(rdram, ctx, ui_input_repeat_init, {pair});
}

// The whole repeat prefix of an item whose pair is its local data: create, tick, focus_lost and
// a left or right step (sent to the item itself). True when `msg` was one of them.
inline bool shared_cases(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t msg, std::uint32_t a2,
                         std::uint32_t pair, std::uint32_t step_up, std::uint32_t step_down) {
    switch (msg) {
        case uimsg::create:
            start(rdram, ctx, pair);
            return true;
        case uimsg::tick:
            tick(rdram, ctx, obj, pair, a2);
            return true;
        case uimsg::focus_lost:
            stop(rdram, ctx, pair);
            return true;
        case uimsg::navigate_left:
        case uimsg::navigate_right:
            step(rdram, ctx, obj, msg, step_up, step_down, 0, pair);
            return true;
        default:
            return false;
    }
}

}  // namespace game::repeat_steps
