// The two sliders of the per-port settings screen, each an editing handler with a bar-and-number
// display over one byte of the port's record, and the two text panels whose lines follow the
// record's four-way choice.

#include <array>
#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "port_settings_records.hpp"
#include "repeat_steps.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ps = portset;

using vexo::load_f32;
using vexo::load_f64;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_u32;

// The bounds and centre of a slider byte; the display clamps to the same range.
constexpr std::int32_t slider_min = 8;
constexpr std::int32_t slider_max = 248;
constexpr std::int32_t slider_centre = 128;
// The bar width is (v − 5) × bar_unit, so the lowest value, 8, still shows 3 units.
constexpr std::int32_t bar_origin = 5;
constexpr std::uint32_t msg_step_up = 27;
constexpr std::uint32_t msg_step_down = 28;
// The id given to the number child on activate, so show can find it with ui_obj_find_descendant.
constexpr std::uint32_t number_id = 21;
constexpr std::uint32_t number_chars = 10;
constexpr std::uint32_t number_style = 6;
constexpr std::uint32_t number_style_bits = 6;

// Item ids and the byte each works on.
constexpr std::uint32_t edit_a_id = 19, edit_b_id = 17, show_a_id = 20, show_b_id = 18;

// Game data.
constexpr std::uint32_t step_down = 0x800F6578;  // f32, step of message 28
// step adds the loaded value for either message, so the direction comes only from the sign of each
// stored step.
constexpr std::uint32_t step_up = 0x800F657C;    // f32, step of message 27
constexpr std::uint32_t number_format = 0x800F6580;
constexpr std::uint32_t panel_size = 0x800F6588;  // f32
constexpr std::uint32_t bar_unit = 0x800F658C;    // f32
constexpr std::uint32_t text_colour = 0x800F64A0;

using screen_helpers::bits;
using screen_helpers::call;

// The record byte an item works on by its id; 0 when there is no record or the id names none.
std::uint32_t byte_of(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t id_a, std::uint32_t id_b) {
    // The record address is 0 when no port is being edited.
    const std::uint32_t r = load_u32(rdram, ps::record);
    const std::uint32_t id = load_u32(rdram, obj + uiobj::id);
    if (r == 0 || (id != id_a && id != id_b)) return 0;
    // id_a selects slider_a (byte 0) and any other accepted id selects slider_b (byte 1).
    return r + (id == id_a ? ps::slider_a : ps::slider_b);
}

void step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t byte, std::uint32_t msg) {
    // The new value is the old byte plus a float step, truncated, then clamped. For example, 246
    // with a step of 4.0 gives 250, which is stored as 248.
    const std::int32_t old = load_u8(rdram, byte);
    const float moved = static_cast<float>(old) + load_f32(rdram, msg == msg_step_up ? step_up : step_down);
    const std::int32_t v = abi::truncate_to_s32(moved);
    // Anything at or below 8 becomes 8, and anything at or above 249 becomes 248.
    const std::int32_t now = v <= slider_min ? slider_min : v >= slider_max + 1 ? slider_max : v;
    vexo::store_u8(rdram, byte, static_cast<std::uint8_t>(now));
    // The sound plays only when the byte changed, so a press at either limit is silent.
    if (now != old) call(rdram, ctx, ui_play_sound_516, {});
}

void show(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t byte) {
    // The panel is linked on activate; before that the link is 0 and nothing is shown.
    const std::uint32_t panel = load_u32(rdram, obj + uiobj::link_a4);
    if (panel == 0) return;
    std::int32_t v = load_u8(rdram, byte);
    // The byte is clamped again, so a value outside 8..248 in the record still draws in range.
    v = v < slider_min ? slider_min : v > slider_max ? slider_max : v;
    // The bar is reached through the panel's own link.
    const std::uint32_t bar = load_u32(rdram, panel + uiobj::link_a4);
    const std::uint32_t number = call(rdram, ctx, ui_obj_find_descendant, {obj, number_id});
    const float w = static_cast<float>(v - bar_origin) * load_f32(rdram, bar_unit);
    // C division: the number is truncated toward zero, so 125..131 all show 0.
    const std::int32_t n = (v - slider_centre) / 4;
    if (bar != 0) {
        vexo::store_f32(rdram, bar + uiobj::rel_w, w);
        const std::uint32_t state = load_u32(rdram, bar + uiobj::state);
        // The bar is hidden whenever its width is not positive.
        store_u32(rdram, bar + uiobj::state, w > 0.0f ? state | uiobj::state_visible : state & ~uiobj::state_visible);
    }
    // The number child's text buffer; with none, the bar is updated but not the number.
    const std::uint32_t buffer = call(rdram, ctx, obj_field_3c, {number});
    if (buffer == 0) return;
    call(rdram, ctx, text_sprintf_copy, {buffer, number_format, static_cast<std::uint32_t>(n)});
    // A value of 0 is shown as empty text by clearing the first byte.
    if (n == 0) vexo::store_u8(rdram, buffer, 0);
}

// A text panel's layout: five doubles, then the text scale.
struct PanelKind {
    // Addresses of five f64 factors and, in scale, of the f32 text scale; lines is how many
    // entries of a Lines array are drawn.
    std::array<std::uint32_t, 5> k;
    std::uint32_t scale;
    std::uint32_t lines;
    bool aligned;  // the seven-line panel aligns its lines to its own width
};

constexpr PanelKind seven_lines{{0x800F64A8, 0x800F64B0, 0x800F64B8, 0x800F64C0, 0x800F64C8}, 0x800F64D0, 7, true};
constexpr PanelKind six_lines{{0x800F64D8, 0x800F64E0, 0x800F64E8, 0x800F64F0, 0x800F64F8}, 0x800F6500, 6, false};

using Lines = std::array<std::uint32_t, 7>;

// The lines of each panel by the choice halfword; a choice not listed shows nothing.
Lines seven_line_texts(std::uint32_t choice) {
    // Only the four listed halfword values give lines. Any other value returns all zeros, so every
    // line is skipped.
    switch (choice) {
        case 0:
            return {0x00412888, 0x00412874, 0x00412888, 0, 0x00412848, 0x00412880, 0x00412838};
        case 256:
            return {0x0041286C, 0x00412874, 0x00412888, 0, 0x00412848, 0x00412888, 0x00412838};
        case 1:
            return {0x00412818, 0x00412820, 0x00412828, 0x00412890, 0x00412848, 0x00412880, 0x00412838};
        case 257:
            return {0x00412818, 0x00412820, 0x00412828, 0x00412890, 0x00412848, 0x00412888, 0x00412838};
        default:
            return {};
    }
}

Lines six_line_texts(std::uint32_t choice) {
    switch (choice) {
        case 0:
        case 256:
            return {0x00412818, 0x00412820, 0x00412828, 0x00412890, 0x00412850, 0x00412860, 0};
        case 1:
            return {0x00412888, 0x00412874, 0x00412888, 0, 0x00412850, 0x00412860, 0};
        case 257:
            return {0x0041286C, 0x00412874, 0x00412888, 0, 0x00412850, 0x00412860, 0};
        default:
            return {};
    }
}

void draw_panel(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, const PanelKind& kind, const Lines& texts) {
    // The height and y are widened to double, so the products with the f64 factors are taken in
    // double precision.
    const double h = load_f32(rdram, obj + uiobj::h);
    const double y = load_f32(rdram, obj + uiobj::y);
    double k[5];
    for (std::size_t i = 0; i < 5; ++i) k[i] = load_f64(rdram, kind.k[i]);
    // Two line gaps, a and b, as factors of the panel height.
    const auto a = static_cast<float>(k[0] * h);
    const auto b = static_cast<float>(k[1] * h);
    std::array<float, 7> ys{};
    ys[0] = static_cast<float>(y + k[2] * h);
    ys[1] = ys[0] + b;
    ys[2] = ys[1] + a;
    ys[3] = static_cast<float>(static_cast<double>(ys[2]) + k[3] * static_cast<double>(b));
    ys[4] = static_cast<float>((static_cast<double>(ys[3]) + static_cast<double>(a)) - k[4] * static_cast<double>(b));
    ys[5] = ys[4] + a;
    ys[6] = ys[5] + a;
    const std::uint32_t scale = load_u32(rdram, kind.scale);
    // The aligned panel passes its own width negated; the other passes 0.
    const std::uint32_t width = kind.aligned ? bits(-load_f32(rdram, obj + uiobj::w)) : bits(0.0f);
    // The six-line panel never reads index 6.
    for (std::uint32_t i = 0; i < kind.lines; ++i) {
        if (texts[i] == 0) continue;
        call(rdram, ctx, gfx2d_draw_text,
             {call(rdram, ctx, ptr_or_default, {texts[i]}), load_u32(rdram, obj + uiobj::eff_text_style),
              load_u32(rdram, obj + uiobj::x), bits(ys[i]), scale, scale, load_u32(rdram, obj + uiobj::eff_opacity),
              width, text_colour});
    }
}

void text_panel(std::uint8_t* rdram, MipsContext* ctx, const PanelKind& kind) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    // Panels only act on draw; every other message returns having done nothing.
    if (vexo::arg_u32(ctx, 1) != uimsg::draw) return;
    const std::uint32_t r = load_u32(rdram, ps::record);
    // With no record there is no choice to read, so nothing is drawn.
    if (r == 0) return;
    const std::uint32_t choice = vexo::load_u16(rdram, r + ps::choice);
    draw_panel(rdram, ctx, obj, kind, kind.lines == 7 ? seven_line_texts(choice) : six_line_texts(choice));
}

}  // namespace

GAME_FUNCTION(scr_portset_slider_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    // The local data holds the repeat_steps pair used by the shared cases.
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {obj, repeat_steps::pair_size});
    switch (msg) {
        case msg_step_up:
        case msg_step_down:
            // Edit ids 19 and 17 map to slider_a and slider_b. Any other id yields 0 and the step
            // is dropped.
            if (const std::uint32_t byte = byte_of(rdram, obj, edit_a_id, edit_b_id); byte != 0)
                step(rdram, ctx, byte, msg);
            break;
        default:
            // Every other message goes to repeat_steps::shared_cases, which is given the two step
            // message numbers.
            repeat_steps::shared_cases(rdram, ctx, obj, msg, a2, local, msg_step_up, msg_step_down);
            break;
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_portset_slider_bar_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (msg == uimsg::activate) {
        // The one panel-size word is passed three times as f32 bits.
        const std::uint32_t k = load_u32(rdram, panel_size);
        const std::uint32_t panel = call(rdram, ctx, ui_create_panel, {k, k, k, bits(0.5f)});
        call(rdram, ctx, ui_obj_attach, {obj, panel});
        // show reads the panel through this link and the bar through the panel's own link.
        store_u32(rdram, obj + uiobj::link_a4, panel);
        const std::uint32_t number = call(rdram, ctx, ui_obj_new, {});
        call(rdram, ctx, ui_obj_attach, {obj, number});
        call(rdram, ctx, obj_alloc_text, {number, number_chars});
        // The id show searches for.
        store_u32(rdram, number + uiobj::id, number_id);
        store_u32(rdram, number + uiobj::text_style, number_style);
        store_u32(rdram, number + uiobj::style, load_u32(rdram, number + uiobj::style) | number_style_bits);
    } else if (msg == uimsg::layout) {
        // Show ids 20 and 18 map to slider_a and slider_b; other ids display nothing.
        if (const std::uint32_t byte = byte_of(rdram, obj, show_a_id, show_b_id); byte != 0)
            show(rdram, ctx, obj, byte);
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_portset_text7_handler) {
    // Both text handlers share text_panel and differ only in the panel kind.
    text_panel(rdram, ctx, seven_lines);
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_portset_text6_handler) {
    text_panel(rdram, ctx, six_lines);
    vexo::return_s32(ctx, 0);
}

}  // namespace game
