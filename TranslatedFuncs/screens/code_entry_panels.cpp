// The other objects of the code entry screen: the panel of eighteen symbols, which fades out once
// the code has been checked; each symbol, drawn white unless it holds the focus; the row of six
// marks where entered symbols land; and the result line, which names the verdict and rises from
// nothing after the check.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/tween_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../support/abi.hpp"
#include "code_entry_records.hpp"
#include "game/functions.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ce = code_entry;
using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

constexpr std::uint32_t symbol_handler = 0x0042B544;
constexpr std::uint32_t mark_init = 0x0042B744;
constexpr std::uint32_t columns = 6;
constexpr std::uint32_t mark_image = 3342;

constexpr std::uint32_t symbol_margin_x = 0x800F6304;     // f32
constexpr std::uint32_t symbol_margin_y = 0x800F6308;     // f32
constexpr std::uint32_t mark_margin = 0x800F6318;         // f32
constexpr std::uint32_t fade_per_second = 0x800F6310;     // f64, times the result countdown
constexpr std::uint32_t result_rate_factor = 0x800F631C;  // f32
constexpr std::uint32_t result_limit = 0x800F6320;        // f32
constexpr std::uint32_t text_granted = 0x004132A0;
constexpr std::uint32_t text_nothing = 0x004132AC;

// The symbol panel's local data is a one-component tween record that fades it; the result line's
// local data is its rate and whether it has started.
namespace result_line {
inline constexpr std::uint32_t size = 8;
inline constexpr std::uint32_t rate = 0x0;     // f32 per second
inline constexpr std::uint32_t started = 0x4;  // s32
}  // namespace result_line

using screen_helpers::bits;
using screen_helpers::call;

// Whether the code went through the check; without a record it has not.
bool checked(const std::uint8_t* rdram) {
    const std::uint32_t record = load_u32(rdram, ce::ui_code_entry);
    return record != 0 && load_s32(rdram, record + ce::done) != 0;
}

void show_symbol(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t data) {
    vexo::store_u16(rdram, obj + uiobj::image, vexo::load_u16(rdram, data + ce::symbol_image));
    store_f32(rdram, obj + uiobj::image_frame, static_cast<float>(load_s32(rdram, data + ce::symbol_frame)));
}

bool holds_focus(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    return call(rdram, ctx, obj_current_focus, {obj}) == obj;
}

}  // namespace

GAME_FUNCTION(scr_code_symbols_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    if (msg == uimsg::activate || msg == uimsg::tick) {
        const std::uint32_t local = call(rdram, ctx, obj_local_data, {obj, tween::size(1)});
        if (msg == uimsg::activate) {
            call(rdram, ctx, ui_create_child_row,
                 {obj, ce::symbol_count, uiobj::style_focusable, ce::first_symbol_id, symbol_handler, 0, 0});
            for (std::uint32_t n = 1; n <= ce::symbol_count; ++n) {
                const std::uint32_t data = call(rdram, ctx, id_table20_slot, {n});
                const std::uint32_t item = call(rdram, ctx, ui_obj_find_descendant, {obj, n + ce::symbol_id_offset});
                if (item != 0) show_symbol(rdram, item, data);
            }
            call(rdram, ctx, ui_obj_place,
                 {obj, columns, bits(0.0f), bits(0.0f), load_u32(rdram, symbol_margin_x),
                  load_u32(rdram, symbol_margin_y)});
            call(rdram, ctx, tween1_init, {local, bits(0.0f), bits(1.0f), bits(0.0f)});
        } else {
            // The fade out starts once: afterwards the record runs from 1 down to 0.
            if (checked(rdram) &&
                load_f32(rdram, local + tween::start(1)) <= load_f32(rdram, local + tween::target(1))) {
                const auto time = static_cast<float>(vexo::load_f64(rdram, fade_per_second) *
                                                     static_cast<double>(load_f32(rdram, ce::ui_code_result_time)));
                call(rdram, ctx, tween1_init, {local, bits(1.0f), bits(0.0f), bits(time)});
            }
            call(rdram, ctx, tween1_step, {local, load_u32(rdram, a2), bits(1.0f)});
            store_u32(rdram, obj + uiobj::opacity, load_u32(rdram, local + tween::current(1)));
        }
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_code_symbol_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (msg == uimsg::layout) {
        const std::uint32_t data =
            call(rdram, ctx, id_table20_slot, {load_u32(rdram, obj + uiobj::id) - ce::symbol_id_offset});
        show_symbol(rdram, obj, data);
        const bool focused = holds_focus(rdram, ctx, obj);
        for (std::uint32_t c = 0; c < 3; ++c)
            vexo::store_u8(rdram, obj + uiobj::colour + c,
                           focused ? vexo::load_u8(rdram, data + ce::symbol_colour + c) : 0xFF);
    } else if (msg == uimsg::draw) {
        // The focused symbol is drawn a second time, over its ordinary drawing.
        if (holds_focus(rdram, ctx, obj)) call(rdram, ctx, obj_draw, {obj});
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_code_marks_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::activate) {
        call(rdram, ctx, ui_create_child_row, {obj, ce::symbol_slots, 0, ce::first_mark_id, 0, 0, 0});
        call(rdram, ctx, ui_obj_place,
             {obj, columns, bits(0.0f), bits(0.0f), load_u32(rdram, mark_margin), bits(0.0f)});
        call(rdram, ctx, ui_obj_for_each_child, {obj, mark_init});
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_code_mark_init) { call(rdram, ctx, ui_obj_set_words_54, {vexo::arg_u32(ctx, 0), mark_image, 0}); }

GAME_FUNCTION(scr_code_result_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    if (msg == uimsg::tick) {
        const std::uint32_t local = call(rdram, ctx, obj_local_data, {obj, result_line::size});
        float value = load_f32(rdram, obj + uiobj::opacity);
        if (checked(rdram) && load_s32(rdram, local + result_line::started) == 0) {
            // From nothing back to the former value in the countdown divided by the factor.
            store_u32(rdram, local + result_line::started, 1);
            store_f32(rdram, local + result_line::rate,
                      load_f32(rdram, result_rate_factor) * value / load_f32(rdram, ce::ui_code_result_time));
            value = 0.0f;
        }
        if (load_s32(rdram, local + result_line::started) != 0) {
            value = value + load_f32(rdram, a2) * load_f32(rdram, local + result_line::rate);
            const float limit = load_f32(rdram, result_limit);
            if (value <= 0.0f)
                value = 0.0f;
            else if (value > limit)
                value = limit;
        }
        store_f32(rdram, obj + uiobj::opacity, value);
    } else if (msg == uimsg::layout) {
        std::uint32_t text = 0;
        if (checked(rdram)) text = load_u32(rdram, ce::ui_code_unlocked) != 0 ? text_granted : text_nothing;
        store_u32(rdram, obj + uiobj::text2, text);
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace game
