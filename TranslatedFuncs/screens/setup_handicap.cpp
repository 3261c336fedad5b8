// The handicap of a player panel's contestant: the slider that steps it by ten within -90..90
// and shows it as a bar, the row that shows it as a number over the side's colour, and the
// page that holds a slider of its own.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../support/abi.hpp"
#include "../world/player_slot_records.hpp"
#include "game/functions.hpp"
#include "repeat_steps.hpp"
#include "screen_helpers.hpp"
#include "setup_slot_records.hpp"
#include "setup_slots.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ss = setup_slots;
namespace rec = player_slot;

using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

constexpr std::uint32_t slider_handler = 0x0042432C;
constexpr std::uint32_t slider_id = 48;
constexpr std::uint32_t row_text_id = 29;
constexpr std::uint32_t page_slider_holder = 33;
// Occupies the slider's whole 8 bytes of local data.
constexpr std::uint32_t slider_repeat = 0x0;  // the auto-repeat pair
constexpr std::uint32_t slider_size = 8;
// Occupies the page's whole 16 bytes of local data.
constexpr std::uint32_t page_tween = 0x0;
constexpr std::uint32_t page_size = 16;

// The handicap is a signed byte in the contestant record, stepped by ten and clamped to -90..90.
constexpr std::int32_t handicap_step = 10;
constexpr std::int32_t handicap_min = -90;
constexpr std::int32_t handicap_max = 90;
constexpr std::uint32_t row_text_chars = 20;
constexpr std::uint32_t row_text_style = 5;
constexpr std::uint32_t row_text_style_bit = 0x2;

constexpr std::uint32_t msg_step_up = 27;
constexpr std::uint32_t msg_step_down = 28;
constexpr std::uint32_t msg_restart = 29;

// Game data.
constexpr std::uint32_t bar_length = 0x800F5F10;        // f32
// The bar's middle piece is (handicap + 90) * unit_width wide. A handicap of 0 gives 90 units, and
// -90 gives 0, which hides it.
constexpr std::uint32_t unit_width = 0x800F5F14;        // f32 per handicap unit above -90
constexpr std::uint32_t number_format = 0x800F5F18;     // text
constexpr std::uint32_t row_text_y = 0x800F5F1C;        // f32
constexpr std::uint32_t box_alpha_factor = 0x800F5F20;  // f32

using screen_helpers::bits;
using screen_helpers::call;

// The contestant record of `object`'s panel, 0 when the object belongs to none.
std::uint32_t record_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t object) {
    // Returns 0 when the object has no panel entry. Every caller checks for that before using the
    // record.
    const std::uint32_t entry = ss::scr_slot_of(rdram, ctx, object);
    return entry == 0 ? 0 : rec::record(static_cast<std::uint32_t>(load_s32(rdram, entry + ss::player)));
}

std::int32_t handicap(const std::uint8_t* rdram, std::uint32_t record) {
    return vexo::load_s8(rdram, record + rec::percent_adjust);
}

void step_handicap(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, bool up) {
    const std::int32_t old = handicap(rdram, record);
    std::int32_t n = old + (up ? handicap_step : -handicap_step);
    // Any result below -89 becomes -90. So a step down from -80 gives -90, and a step down from
    // -90 gives -100, which clamps back to -90.
    if (n < handicap_min + 1) n = handicap_min;
    if (n > handicap_max) n = handicap_max;
    vexo::store_u8(rdram, record + rec::percent_adjust, static_cast<std::uint8_t>(n));
    // The sound plays only on a real change, so pressing at either limit is silent.
    if (n != old) call(rdram, ctx, ui_play_sound_516, {});
}

// The bar's middle piece grows with the handicap and is hidden at -90.
void size_bar(std::uint8_t* rdram, std::uint32_t slider, std::uint32_t record) {
    // The bar is the panel saved in link_a4 when the slider was activated. Its middle piece is
    // reached through the bar's own link_a4. If either link is 0, nothing is resized.
    const std::uint32_t bar = load_u32(rdram, slider + uiobj::link_a4);
    const std::uint32_t middle = bar != 0 ? load_u32(rdram, bar + uiobj::link_a4) : 0;
    if (middle == 0) return;
    const float w = static_cast<float>(handicap(rdram, record) - handicap_min) * load_f32(rdram, unit_width);
    store_f32(rdram, middle + uiobj::rel_w, w);
    const std::uint32_t state = load_u32(rdram, middle + uiobj::state);
    // The middle piece is shown only when its width is positive.
    store_u32(rdram, middle + uiobj::state, w > 0.0f ? state | uiobj::state_visible : state & ~uiobj::state_visible);
}

// The handicap row and the handicap page both create their slider here.
std::uint32_t new_slider(std::uint8_t* rdram, MipsContext* ctx) {
    return call(rdram, ctx, ui_obj_create_handler0, {slider_id, slider_handler});
}

void draw_arrows(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t focused, std::uint32_t owner) {
    // Draws the side markers around the focused object's rectangle at the owner's opacity.
    call(rdram, ctx, ui_draw_side_markers,
         {focused + uiobj::x, bits(0.1f), bits(0.5f), load_u32(rdram, owner + uiobj::opacity), 1, 1, 1, 1});
}

}  // namespace

GAME_FUNCTION(scr_handicap_slider_handler) {
    const std::uint32_t slider = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {slider, slider_size});
    switch (msg) {
        case uimsg::create:
            call(rdram, ctx, ui_zero8, {local + slider_repeat});
            break;
        case uimsg::activate: {
            // The panel is saved in link_a4 so that size_bar can find the bar at each layout.
            const std::uint32_t bar =
                call(rdram, ctx, ui_create_panel, {bits(0.0f), load_u32(rdram, bar_length), bits(-1.0f), bits(0.5f)});
            call(rdram, ctx, ui_obj_attach, {slider, bar});
            store_u32(rdram, slider + uiobj::link_a4, bar);
            break;
        }
        case uimsg::tick: {
            const std::uint32_t entry = ss::scr_slot_of(rdram, ctx, slider);
            if (entry == 0) break;
            const std::uint32_t buttons = call(rdram, ctx, ui_port_buttons, {load_u32(rdram, entry + ss::port)});
            // The repeat state is fed the panel's controller buttons each tick, and repeated steps
            // go back to the slider.
            call(rdram, ctx, ui_input_repeat, {local + slider_repeat, load_u32(rdram, a2), buttons, slider, 0});
            break;
        }
        case uimsg::layout:
            if (const std::uint32_t record = record_of(rdram, ctx, slider); record != 0)
                size_bar(rdram, slider, record);
            break;
        case uimsg::focus_lost:
            // Losing focus stops the auto-repeat.
            repeat_steps::stop(rdram, ctx, local + slider_repeat);
            break;
        case uimsg::navigate_left:
        case uimsg::navigate_right:
            // repeat_steps::step turns left and right into msg_step_up or msg_step_down on this
            // slider, using the repeat pair.
            repeat_steps::step(rdram, ctx, slider, msg, msg_step_up, msg_step_down, 0, local + slider_repeat);
            break;
        case msg_step_up:
        case msg_step_down:
            if (const std::uint32_t record = record_of(rdram, ctx, slider); record != 0)
                step_handicap(rdram, ctx, record, msg == msg_step_up);
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_handicap_row_handler) {
    const std::uint32_t row = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    std::int32_t result = 0;
    switch (msg) {
        case uimsg::activate: {
            // The row holds a slider and a text object with id 29, style 5 and a 20-character
            // buffer.
            call(rdram, ctx, ui_obj_attach, {row, new_slider(rdram, ctx)});
            const std::uint32_t text = call(rdram, ctx, ui_obj_create_id, {row_text_id});
            call(rdram, ctx, ui_obj_attach, {row, text});
            store_u32(rdram, text + uiobj::text_style, row_text_style);
            store_u32(rdram, text + uiobj::style, load_u32(rdram, text + uiobj::style) | row_text_style_bit);
            store_u32(rdram, text + uiobj::rel_y, load_u32(rdram, row_text_y));
            call(rdram, ctx, obj_alloc_text, {text, row_text_chars});
            break;
        }
        case uimsg::layout: {
            const std::uint32_t record = record_of(rdram, ctx, row);
            if (record == 0) break;
            const std::uint32_t label = call(rdram, ctx, ui_obj_find_descendant, {row, row_text_id});
            const std::uint32_t text = call(rdram, ctx, obj_field_3c, {label});
            if (text == 0) break;
            // The text is cleared first, so a handicap of 0 shows nothing. Other values show in
            // tens: 30 shows 3 and -90 shows -9.
            vexo::store_u8(rdram, text, 0);
            const std::int32_t h = handicap(rdram, record);
            // C division: -15 / 10 is -1.
            if (h != 0) call(rdram, ctx, sprintf, {text, number_format, static_cast<std::uint32_t>(h / handicap_step)});
            break;
        }
        case uimsg::draw: {
            // Returns 1 even when nothing is drawn, so a row whose contestant is missing or
            // inactive stays blank.
            result = 1;
            const std::uint32_t record = record_of(rdram, ctx, row);
            if (record == 0 || vexo::load_u8(rdram, record + rec::active) == 0) break;
            call(rdram, ctx, obj_call_handler, {row, uimsg::draw, 0, 0});
            // The border colour comes from the side record selected by second_group, the byte the
            // side carousel stores. Its alpha is the row's effective opacity times
            // box_alpha_factor.
            const std::uint32_t colour =
                call(rdram, ctx, find_record8, {vexo::load_u8(rdram, record + rec::second_group)});
            const float alpha = load_f32(rdram, row + uiobj::eff_opacity) * load_f32(rdram, box_alpha_factor);
            call(rdram, ctx, gfx2d_draw_border, {row + uiobj::x, colour, bits(alpha), 0, 0, 1, 1, 1});
            break;
        }
        case uimsg::action_b:
            // Asks the ancestors to open the handicap page.
            call(rdram, ctx, obj_send_to_ancestors, {row, ss::msg_handicap_page, 0, 0});
            result = 1;
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, result);
}

GAME_FUNCTION(scr_handicap_page_handler) {
    const std::uint32_t page = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {page, page_size});
    std::int32_t result = 0;
    switch (msg) {
        case uimsg::activate: {
            // The page's own slider goes into descendant 33 when that object exists. The page
            // tween starts at 0 and heads for 1.
            const std::uint32_t holder = call(rdram, ctx, ui_obj_find_descendant, {page, page_slider_holder});
            if (holder != 0) call(rdram, ctx, ui_obj_attach, {holder, new_slider(rdram, ctx)});
            call(rdram, ctx, tween1_init, {local + page_tween, bits(0.0f), bits(1.0f), bits(0.0f)});
            break;
        }
        case uimsg::tick:
            call(rdram, ctx, tween1_step, {local + page_tween, load_u32(rdram, a2), bits(1.0f)});
            break;
        case uimsg::draw: {
            const std::uint32_t focused = call(rdram, ctx, obj_focus_leaf, {page});
            call(rdram, ctx, obj_call_handler, {page, uimsg::draw, a2, a3});
            if (focused != 0) draw_arrows(rdram, ctx, focused, page);
            result = 1;
            break;
        }
        case uimsg::action_a:
        case uimsg::action_b:
            // A or B moves to the next page. C goes back a page.
            call(rdram, ctx, obj_send_to_ancestors, {page, ss::msg_next_page, 0, 0});
            result = 1;
            break;
        case uimsg::action_c:
            call(rdram, ctx, obj_send_to_ancestors, {page, ss::msg_previous_page, 0, 0});
            result = 1;
            break;
        case uimsg::navigate_up:
        case uimsg::navigate_down:
            result = 1;
            break;
        case uimsg::navigate_left:
        case uimsg::navigate_right:
            // Left and right are passed to the slider with id 48, so the page changes the same
            // handicap byte as the row.
            call(rdram, ctx, obj_send_message,
                 {call(rdram, ctx, ui_obj_find_descendant, {page, slider_id}), msg, a2, a3});
            break;
        case msg_restart:
            // Restarts the page tween from 0 towards 1.
            call(rdram, ctx, tween1_init, {local + page_tween, bits(0.0f), bits(1.0f), bits(0.5f)});
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, result);
}

}  // namespace game
