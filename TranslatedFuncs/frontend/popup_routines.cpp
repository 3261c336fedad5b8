// The routines screens call to build rows of numbered children, look up a value in a key-value
// word list, and fill, fade and open a popup.

#include <bit>
#include <cstdint>

#include "../screens/screen_helpers.hpp"
#include "../support/abi.hpp"
#include "frontend_records.hpp"
#include "game/functions.hpp"
#include "popup_records.hpp"
#include "ui_messages.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ob = uiobj;
namespace pp = popup;

using screen_helpers::bits;

void add_style(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t bits_to_set) {
    vexo::store_u32(rdram, obj + ob::style, vexo::load_u32(rdram, obj + ob::style) | bits_to_set);
}

std::uint32_t content_of(std::uint8_t* rdram, std::uint32_t popup) {
    const std::uint32_t first = vexo::load_u32(rdram, popup + ob::first_child);
    if (first != 0 && vexo::load_u32(rdram, first + ob::text) == 0 && vexo::load_u32(rdram, first + ob::text2) == 0)
        return first;
    return popup;
}

// The box alpha times `factor`, limited, and converted as the game converts a float to an
// unsigned word: values at or above the bias lose it and gain bit 31. The low byte is kept.
void scale_alpha(std::uint8_t* rdram, std::uint32_t obj, float factor, std::uint32_t limit_at, std::uint32_t bias_at) {
    float v = static_cast<float>(vexo::load_u8(rdram, obj + ob::box_alpha)) * factor;
    const float limit = vexo::load_f32(rdram, limit_at);
    if (v > limit) v = limit;
    const float bias = vexo::load_f32(rdram, bias_at);
    std::uint32_t word;
    if (v >= bias)
        word = static_cast<std::uint32_t>(abi::truncate_to_s32(v - bias)) | 0x80000000u;
    else
        word = static_cast<std::uint32_t>(abi::truncate_to_s32(v));
    vexo::store_u8(rdram, obj + ob::box_alpha, static_cast<std::uint8_t>(word));
}

// Message 31 to `obj` with the address of a copy of `delay` on the game stack.
void send_close_delay(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, float delay) {
    abi::StackFrame frame(ctx, 8);
    vexo::store_f32(rdram, frame.at(0), delay);
    abi::call(rdram, ctx, obj_send_message, {obj, pp::msg_set_close_delay, frame.at(0), 0});
}

}  // namespace

// a0 parent, a1 count, a2 style bits, a3 first id, sp+0x10 handler, sp+0x14 image id,
// sp+0x18 first frame (integer): `count` children under the parent, numbered from the first
// id and showing successive frames, unless the id or the image is 0.
GAME_FUNCTION(ui_create_child_row) {
    const std::uint32_t parent = vexo::arg_u32(ctx, 0);
    if (parent == 0) return;
    const auto count = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const std::uint32_t style = vexo::arg_u32(ctx, 2);
    std::uint32_t id = vexo::arg_u32(ctx, 3);
    const std::uint32_t handler = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t image = vexo::stack_arg_u32(rdram, ctx, 1);
    auto frame = static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 2));
    const bool numbered = id != 0;
    const bool animated = image != 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t child = abi::call(rdram, ctx, ui_obj_create_handler0, {id, handler});
        abi::call(rdram, ctx, ui_obj_attach, {parent, child});
        abi::call(rdram, ctx, ui_obj_set_words_54, {child, image, bits(static_cast<float>(frame))});
        vexo::store_u32(rdram, child + ob::id, id);
        add_style(rdram, child, style);
        if (numbered) ++id;
        if (animated) ++frame;
    }
}

// a0 list, a1 key: v0 the value of the first entry with the key (through `ptr_or_default`,
// so a value of 0 gives the default text), or 0 for a missing key or a list of 0.
GAME_FUNCTION(ui_lookup_pair) {
    const std::uint32_t list = vexo::arg_u32(ctx, 0);
    const std::uint32_t key = vexo::arg_u32(ctx, 1);
    std::uint32_t result = 0;
    if (list != 0) {
        for (std::uint32_t entry = list;; entry += pp::pair_size) {
            const std::uint32_t k = vexo::load_u32(rdram, entry + pp::pair_key);
            if (k == 0) break;
            if (k == key) {
                result = abi::call(rdram, ctx, ptr_or_default, {vexo::load_u32(rdram, entry + pp::pair_value)});
                break;
            }
        }
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

// a0 popup: v0 the panel its lines go into, a first child without texts, else the popup.
GAME_FUNCTION(ui_popup_content) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(content_of(rdram, vexo::arg_u32(ctx, 0))));
}

// a0 popup, a1 text: v0 a new text line in the popup's panel.
GAME_FUNCTION(ui_add_child_a) {
    const std::uint32_t panel = content_of(rdram, vexo::arg_u32(ctx, 0));
    const std::uint32_t text = vexo::arg_u32(ctx, 1);
    const std::uint32_t line = abi::call(rdram, ctx, ui_obj_new, {});
    abi::call(rdram, ctx, ui_obj_attach, {panel, line});
    vexo::store_u32(rdram, line + ob::text2, text);
    vexo::store_u32(rdram, line + ob::text_style, pp::line_text_style);
    add_style(rdram, line, pp::text_line_style);
    vexo::return_s32(ctx, static_cast<std::int32_t>(line));
}

// a0 popup, a1 text, a2 routine, a3 routine argument: v0 a new choice line in the popup's
// panel, run by the routine; the popup and its panel become focusable containers.
GAME_FUNCTION(ui_add_child_b) {
    const std::uint32_t popup = vexo::arg_u32(ctx, 0);
    const std::uint32_t text = vexo::arg_u32(ctx, 1);
    const std::uint32_t routine = vexo::arg_u32(ctx, 2);
    const std::uint32_t argument = vexo::arg_u32(ctx, 3);
    const std::uint32_t panel = content_of(rdram, popup);
    const std::uint32_t line = abi::call(rdram, ctx, ui_obj_new, {});
    abi::call(rdram, ctx, ui_obj_attach, {panel, line});
    add_style(rdram, popup, pp::choice_popup_style);
    add_style(rdram, panel, pp::choice_content_style);
    vexo::store_u32(rdram, line + ob::routine, routine);
    vexo::store_u32(rdram, line + ob::routine_arg, argument);
    vexo::store_u32(rdram, line + ob::text2, text);
    vexo::store_u32(rdram, line + ob::text_style, pp::line_text_style);
    add_style(rdram, line, pp::choice_line_style);
    for (std::uint32_t i = 0; i < 3; ++i)
        vexo::store_u8(rdram, line + ob::colour + i, vexo::load_u8(rdram, pp::choice_colour + i));
    vexo::return_s32(ctx, static_cast<std::int32_t>(line));
}

// a0 popup, a1 factor for the popup, a2 factor for its panel (f32 bits): both box alphas
// scaled; the panel may be the popup itself and is then scaled twice.
GAME_FUNCTION(ui_popup_scale_alpha) {
    const std::uint32_t popup = vexo::arg_u32(ctx, 0);
    const float f1 = std::bit_cast<float>(vexo::arg_u32(ctx, 1));
    const float f2 = std::bit_cast<float>(vexo::arg_u32(ctx, 2));
    const std::uint32_t panel = content_of(rdram, popup);
    scale_alpha(rdram, popup, f1, pp::popup_alpha_limit, pp::popup_alpha_bias);
    scale_alpha(rdram, panel, f2, pp::content_alpha_limit, pp::content_alpha_bias);
}

// a0 object, f0 and f2 two delays: message 31 with the larger, the second when unordered.
GAME_FUNCTION(ui_popup_set_close_delay) {
    const float a = vexo::fpr_f32(ctx, 0);
    const float b = vexo::fpr_f32(ctx, 2);
    send_close_delay(rdram, ctx, vexo::arg_u32(ctx, 0), a > b ? a : b);
}

// a0 popup, a1 port mask, a2 close delay (f32 bits): a popup without a parent opens as a
// screen that blocks the input of those below it; one with a parent is activated.
GAME_FUNCTION(ui_popup_open) {
    const std::uint32_t popup = vexo::arg_u32(ctx, 0);
    const std::uint32_t ports = vexo::arg_u32(ctx, 1);
    const float delay = std::bit_cast<float>(vexo::arg_u32(ctx, 2));
    const std::uint32_t panel = content_of(rdram, popup);
    if (vexo::load_f32(rdram, panel + ob::rel_y) == 0.0f) add_style(rdram, panel, pp::content_at_top_style);
    if (vexo::load_u32(rdram, popup + ob::parent) == 0)
        abi::call(rdram, ctx, ui_push_screen, {popup, pp::push_flags, ports});
    else
        abi::call(rdram, ctx, obj_send_message, {popup, uimsg::activate, 0, 0});
    if (delay > 0.0f) {
        const float shortest = vexo::load_f32(rdram, pp::min_close_delay);
        send_close_delay(rdram, ctx, popup, delay > shortest ? delay : shortest);
    }
}

}  // namespace game
