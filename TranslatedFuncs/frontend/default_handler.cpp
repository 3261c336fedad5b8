// The default object handler: the last stage of every message an object's own handlers
// decline. Activation with the first usable child focused, change notification, the time
// step, layout and drawing passed down the tree, controller input passed down the focus
// chain, and the object's routine on the action messages.

#include <bit>
#include <cmath>
#include <cstdint>

#include "../support/abi.hpp"
#include "frontend_records.hpp"
#include "focus_navigation.hpp"
#include "game/functions.hpp"
#include "ui_messages.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::arg_u32;
using vexo::load_f32;
using vexo::load_u32;
using vexo::return_s32;
using vexo::store_f32;
using vexo::store_u32;

// f32 factors that dim an inactive object's opacity and brightness.
constexpr std::uint32_t inactive_opacity_factor = 0x800F5B08;
constexpr std::uint32_t inactive_brightness_factor = 0x800F5B0C;

constexpr std::uint32_t usable_state = uiobj::state_alive | uiobj::state_visible;

constexpr std::uint32_t style_a_as_b = 0x4000000;
constexpr std::uint32_t style_routine_on_change = 0x10000000;
constexpr std::uint32_t style_remove_on_change = 0x80000000;

// What each action message does beyond its focus: the style bit that calls the routine and
// the one that notifies the object itself of a change.
struct ActionBits {
    std::uint32_t routine;
    std::uint32_t notify;
};

ActionBits action_bits(std::uint32_t msg) {
    switch (msg) {
        case uimsg::action_a: return {0x40000000, 0x2000000};
        case uimsg::action_b: return {0x8000000, 0x1000000};
        default: return {0x20000000, 0x800000};
    }
}

std::uint32_t word(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t offset) {
    return load_u32(rdram, obj + offset);
}

bool has(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t offset, std::uint32_t bits) {
    return (word(rdram, obj, offset) & bits) == bits;
}

bool input_blocked(const std::uint8_t* rdram, std::uint32_t obj) {
    return has(rdram, obj, uiobj::state, uiobj::state_input_blocked);
}

bool usable(const std::uint8_t* rdram, std::uint32_t obj) {
    return has(rdram, obj, uiobj::state, usable_state) && has(rdram, obj, uiobj::style, uiobj::style_focusable);
}

std::uint32_t send(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t msg, std::uint32_t param,
                   std::uint32_t extra) {
    return abi::call(rdram, ctx, obj_send_message, {obj, msg, param, extra});
}

void send_to_children(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t msg,
                      std::uint32_t param, std::uint32_t extra) {
    for (std::uint32_t child = word(rdram, obj, uiobj::first_child); child != 0;
         child = word(rdram, child, uiobj::next))
        send(rdram, ctx, child, msg, param, extra);
}

void call_routine(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    abi::call_at(rdram, ctx, word(rdram, obj, uiobj::routine), {word(rdram, obj, uiobj::routine_arg)});
}

// The first usable child, from the last one backwards when `backwards`.
std::uint32_t first_usable_child(const std::uint8_t* rdram, std::uint32_t obj, bool backwards) {
    const std::uint32_t step = backwards ? uiobj::prev : uiobj::next;
    for (std::uint32_t child = word(rdram, obj, backwards ? uiobj::last_child : uiobj::first_child); child != 0;
         child = word(rdram, child, step))
        if (usable(rdram, child)) return child;
    return 0;
}

// A frame exactly on the count stays; only frames past it wrap. The count comes from an
// image's header and the speed from game data: once a step no longer changes a frame that
// is far past the count, the exact remainder stands for the rest of the steps.
float wrap_frame(float frame, float count) {
    while (frame > count) {
        const float stepped = frame - count;
        if (stepped == frame) {
            const float rest = std::fmod(frame, count);
            return rest == 0.0f ? count : rest;
        }
        frame = stepped;
    }
    return frame;
}

void focus(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t top, std::uint32_t target, std::uint32_t arg) {
    abi::call(rdram, ctx, ui_focus, {top, target, arg});
}

// Message 2, after the children: every screen root opens with its first usable child focused.
std::uint32_t activate(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t param,
                       std::uint32_t extra) {
    send_to_children(rdram, ctx, obj, uimsg::activate, param, extra);
    if (word(rdram, obj, uiobj::parent) == 0 && word(rdram, obj, uiobj::focus) == 0)
        focus(rdram, ctx, obj, first_usable_child(rdram, obj, false), 0);
    return 1;
}

std::uint32_t change(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    if (word(rdram, obj, uiobj::routine) != 0 && has(rdram, obj, uiobj::style, style_routine_on_change))
        call_routine(rdram, ctx, obj);
    const std::uint32_t parent = word(rdram, obj, uiobj::parent);
    if (parent != 0) send(rdram, ctx, parent, uimsg::changed, 0, 0);
    if (has(rdram, obj, uiobj::style, style_remove_on_change)) abi::call(rdram, ctx, ui_obj_mark_removed, {obj});
    return 1;
}

std::uint32_t layout(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t param,
                     std::uint32_t extra) {
    abi::call(rdram, ctx, obj_layout, {obj});
    if (has(rdram, obj, uiobj::style, uiobj::style_inactive)) {
        store_f32(rdram, obj + uiobj::eff_opacity,
                  load_f32(rdram, obj + uiobj::eff_opacity) * load_f32(rdram, inactive_opacity_factor));
        store_f32(rdram, obj + uiobj::eff_brightness,
                  load_f32(rdram, obj + uiobj::eff_brightness) * load_f32(rdram, inactive_brightness_factor));
    }
    send_to_children(rdram, ctx, obj, uimsg::layout, param, extra);
    return 1;
}

// Messages 8 and 9 go down the focus chain until an object that blocks input.
std::uint32_t button(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t msg,
                     std::uint32_t param, std::uint32_t extra) {
    if (input_blocked(rdram, obj)) return 0;
    const std::uint32_t focused = word(rdram, obj, uiobj::focus);
    if (focused == 0 || input_blocked(rdram, focused)) return 0;
    return send(rdram, ctx, focused, msg, param, extra);
}

// Message 10 on an object without a focus: entered upwards, the last usable child takes it.
std::uint32_t enter(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t param) {
    focus(rdram, ctx, obj, first_usable_child(rdram, obj, param == 1), param);
    return 1;
}

std::uint32_t action(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t msg, std::uint32_t param,
                     std::uint32_t extra) {
    const bool c_action = msg == uimsg::action_c;
    if (!c_action && input_blocked(rdram, obj)) return 0;
    const std::uint32_t focused = word(rdram, obj, uiobj::focus);
    // Action C reaches the focus whatever it blocks; A and B stop at a focus that blocks input.
    if (c_action || (focused != 0 && !input_blocked(rdram, focused))) {
        const std::uint32_t r = send(rdram, ctx, focused, msg, param, extra);
        if (r != 0) return r;
    }
    if (msg == uimsg::action_a && has(rdram, obj, uiobj::style, style_a_as_b)) {
        const std::uint32_t r = send(rdram, ctx, obj, uimsg::action_b, param, 0);
        if (r != 0) return r;
    }
    const ActionBits bits = action_bits(msg);
    if (word(rdram, obj, uiobj::routine) != 0 && has(rdram, obj, uiobj::style, bits.routine))
        call_routine(rdram, ctx, obj);
    if (has(rdram, obj, uiobj::style, bits.notify)) send(rdram, ctx, obj, uimsg::changed, 0, 0);
    return 0;
}

}  // namespace

GAME_FUNCTION(obj_default_handler) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    const std::uint32_t param = arg_u32(ctx, 2);
    const std::uint32_t extra = arg_u32(ctx, 3);
    std::uint32_t result = 0;
    if (obj != 0) {
        switch (msg) {
            case uimsg::activate: result = activate(rdram, ctx, obj, param, extra); break;
            case uimsg::changed: result = change(rdram, ctx, obj); break;
            case uimsg::tick:
                abi::call(rdram, ctx, obj_tick, {obj, load_u32(rdram, param)});
                send_to_children(rdram, ctx, obj, msg, param, extra);
                result = 1;
                break;
            case uimsg::layout: result = layout(rdram, ctx, obj, param, extra); break;
            case uimsg::draw:
                abi::call(rdram, ctx, obj_draw, {obj});
                send_to_children(rdram, ctx, obj, msg, param, extra);
                result = 1;
                break;
            case uimsg::button_down:
            case uimsg::button_up: result = button(rdram, ctx, obj, msg, param, extra); break;
            case uimsg::focus_gained: {
                const std::uint32_t focused = word(rdram, obj, uiobj::focus);
                result = focused != 0 ? send(rdram, ctx, focused, msg, param, extra) : enter(rdram, ctx, obj, param);
                break;
            }
            case uimsg::focus_lost: {
                const std::uint32_t focused = word(rdram, obj, uiobj::focus);
                if (focused != 0) result = send(rdram, ctx, focused, msg, param, extra);
                store_u32(rdram, obj + uiobj::focus, 0);
                break;
            }
            case uimsg::action_a:
            case uimsg::action_b:
            case uimsg::action_c: result = action(rdram, ctx, obj, msg, param, extra); break;
            case uimsg::navigate_up:
            case uimsg::navigate_down:
            case uimsg::navigate_left:
            case uimsg::navigate_right: result = frontend::navigate(rdram, ctx, obj, msg, param, extra); break;
            default: break;
        }
    }
    return_s32(ctx, static_cast<std::int32_t>(result));
}

// a0 object, a1 the elapsed time (f32 bits: a float after an address travels in an integer
// register).
GAME_FUNCTION(obj_tick) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const float dt = std::bit_cast<float>(arg_u32(ctx, 1));
    if (obj == 0) return;
    store_f32(rdram, obj + uiobj::age, load_f32(rdram, obj + uiobj::age) + dt);
    const float speed = load_f32(rdram, obj + uiobj::image_speed);
    if (vexo::load_s16(rdram, obj + uiobj::image) != 0 && speed != 0.0f) {
        float frame = load_f32(rdram, obj + uiobj::image_frame) + speed * dt;
        const std::uint32_t frames = word(rdram, obj, uiobj::image_frames);
        const auto count = static_cast<float>(static_cast<std::int32_t>(frames));
        if (count > 0.0f && std::isfinite(frame)) frame = wrap_frame(frame, count);
        store_f32(rdram, obj + uiobj::image_frame, frame);
    }
    const float timer = load_f32(rdram, obj + uiobj::timer);
    if (timer > 0.0f) {
        store_f32(rdram, obj + uiobj::timer, timer - dt);
        if (timer - dt <= 0.0f) send(rdram, ctx, obj, uimsg::timer_expired, 0, 0);
    }
}

}  // namespace game
