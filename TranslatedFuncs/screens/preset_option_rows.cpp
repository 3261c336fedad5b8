// The numeric rows of the preset record: seven pairs of an adjuster, which turns held and pressed
// sideways buttons into coarse or fine steps of one record word, and a display, which shows the
// word as a fill bar and a number. Float words are kept scaled: the rows step a whole level
// derived from the float and store the level scaled back.

#include <array>
#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "repeat_steps.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace gs = game_state;

using vexo::load_f32;
using vexo::load_f64;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

constexpr std::uint32_t msg_step_up = 27;
constexpr std::uint32_t msg_step_down = 28;
constexpr std::uint32_t value_chars = 30;
constexpr std::uint32_t value_style_bits = 0x6;
constexpr std::uint8_t full_stop = 46;

// Game data shared by the displays.
constexpr std::uint32_t label_template = 0x800F3794;  // text with a tab run where the number goes
constexpr std::uint32_t none_text = 0x800F3644;       // shown alone at level 0
constexpr std::uint32_t number_format = 0x800F83F4;

// The preset record's words by the rows' names.
constexpr std::uint32_t word(std::uint32_t n) { return gs::state_mode_options + 4 * n; }

// A record word chosen by the object's id.
struct IdWord {
    std::uint32_t id;
    std::uint32_t addr;
};

// How a row finds its word: one fixed word, or a word per id (absent for other ids).
struct Words {
    std::uint32_t fixed = 0;
    std::array<IdWord, 3> by_id{};
    std::uint32_t count = 0;
};

std::uint32_t word_of(const std::uint8_t* rdram, std::uint32_t obj, const Words& w) {
    if (w.count == 0) return w.fixed;
    const std::uint32_t id = load_u32(rdram, obj + uiobj::id);
    for (std::uint32_t k = 0; k < w.count; ++k)
        if (w.by_id[k].id == id) return w.by_id[k].addr;
    return 0;
}

struct Adjuster {
    Words words;
    bool scaled;  // a float word kept as level x k2
    std::int32_t coarse, fine, threshold, lo, hi;
    std::uint32_t k1, d, k2;  // level = trunc(d + f x k1) (k1, k2 f32; d f64)
};

// Display kinds: an integer word shown as a scaled number, a float shown by its level, the same
// with level 0 shown as the none text and a hidden bar, and a plain integer.
enum class Shown { scaled_int, level, level_or_none, plain_int };

struct Display {
    Words words;
    Shown shown;
    std::uint32_t panel_size;  // f32 address
    std::uint32_t panel_q;     // f32 bits, the panel's fourth argument
    std::uint32_t k1, d;       // scaled_int: d is the f64 factor; levels: level = trunc(d + x x k1)
    std::int32_t fill_bias;    // fill = (value + bias) / divisor
    std::uint32_t fill_divisor;
    std::uint32_t da, dm;      // f64: fraction digits = trunc(dm x (da + fraction))
};

constexpr Adjuster adjust_a{{word(1)}, false, 100, 10, 200, 10, 1000, 0, 0, 0};
constexpr Adjuster adjust_b{{0, {{{11, word(3)}, {20, word(9)}}}, 2}, true, 10, 1, 20, 1, 100,
                            0x800F84F4, 0x800F84F8, 0x800F8500};
constexpr Adjuster adjust_c{{word(10)}, true, 10, 1, 20, 1, 50, 0x800F859C, 0x800F85A0, 0x800F85A8};
constexpr Adjuster adjust_d{{0, {{{9, word(4)}, {16, word(7)}, {18, word(8)}}}, 3}, true, 10, 1, 20, 0, 100,
                            0x800F8644, 0x800F8648, 0x800F8650};
constexpr Adjuster adjust_e{{word(5)}, true, 10, 1, 20, 1, 100, 0x800F86EC, 0x800F86F0, 0x800F86F8};
constexpr Adjuster adjust_f{{word(6)}, true, 10, 1, 20, 1, 100, 0x800F8794, 0x800F8798, 0x800F87A0};
constexpr Adjuster adjust_g{{0, {{{7, word(2)}}}, 1}, false, 5, 1, 100, 1, 500, 0, 0, 0};

constexpr Display display_a{{word(1)}, Shown::scaled_int, 0x800F8464, 0x3DBC0F80, 0, 0x800F8470, -9, 0x800F8468,
                            0x800F8478, 0x800F8480};
constexpr Display display_b{{0, {{{12, word(3)}, {21, word(9)}}}, 2}, Shown::level, 0x800F8504, 0x3DCCCCCD,
                            0x800F8508, 0x800F8510, 0, 0x800F8518, 0x800F8520, 0x800F8528};
constexpr Display display_c{{word(10)}, Shown::level, 0x800F85AC, 0x3E4CCCCD, 0x800F85B0, 0x800F85B8, 0,
                            0x800F85C0, 0x800F85C8, 0x800F85D0};
constexpr Display display_d{{0, {{{10, word(4)}, {17, word(7)}, {19, word(8)}}}, 3}, Shown::level_or_none,
                            0x800F8654, 0x3DDF0CAC, 0x800F8658, 0x800F8660, 1, 0x800F8668, 0x800F8670, 0x800F8678};
constexpr Display display_e{{word(5)}, Shown::level_or_none, 0x800F86FC, 0x3DCCCCCD, 0x800F8700, 0x800F8708, 0,
                            0x800F8710, 0x800F8718, 0x800F8720};
constexpr Display display_f{{word(6)}, Shown::level_or_none, 0x800F87A4, 0x3DCCCCCD, 0x800F87A8, 0x800F87B0, 0,
                            0x800F87B8, 0x800F87C0, 0x800F87C8};
constexpr Display display_g{{0, {{{8, word(2)}}}, 1}, Shown::plain_int, 0x800F8934, 0x3E4CCCCD, 0, 0, 0,
                            0x800F8938, 0, 0};

using screen_helpers::call;

// The console's 32-bit add: a word from the record wraps as it does there, never a host overflow.
std::int32_t add_s32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// trunc(d + f x k1): the product in single precision, the sum in double.
std::int32_t level_of(const std::uint8_t* rdram, float f, std::uint32_t k1, std::uint32_t d) {
    return abi::truncate_to_s32(load_f64(rdram, d) + static_cast<double>(f * load_f32(rdram, k1)));
}

void step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t msg, const Adjuster& a) {
    // An id outside the row's table names no record word: the record stays as it is.
    const std::uint32_t w = word_of(rdram, obj, a.words);
    if (w == 0) return;
    const std::int32_t v = a.scaled ? level_of(rdram, load_f32(rdram, w), a.k1, a.d) : load_s32(rdram, w);
    const bool up = msg == msg_step_up;
    const std::int32_t size = v > a.threshold || (v == a.threshold && up) ? a.coarse : a.fine;
    std::int32_t n = add_s32(v, up ? size : -size);
    n = n < a.lo ? a.lo : n > a.hi ? a.hi : n;
    if (a.scaled)
        store_f32(rdram, w, static_cast<float>(n) * load_f32(rdram, a.k2));
    else
        store_u32(rdram, w, static_cast<std::uint32_t>(n));
    if (n != v) call(rdram, ctx, ui_play_sound_516, {});
}

void adjust(std::uint8_t* rdram, MipsContext* ctx, const Adjuster& a) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {obj, repeat_steps::pair_size});
    switch (msg) {
        case uimsg::activate:
            call(rdram, ctx, ui_zero8, {local});
            break;
        case uimsg::tick:
            repeat_steps::tick(rdram, ctx, obj, local, vexo::arg_u32(ctx, 2));
            break;
        case uimsg::focus_lost:
            repeat_steps::stop(rdram, ctx, local);
            break;
        case uimsg::navigate_left:
        case uimsg::navigate_right:
            repeat_steps::step(rdram, ctx, obj, msg, msg_step_up, msg_step_down, 0, local);
            break;
        case msg_step_up:
        case msg_step_down:
            step(rdram, ctx, obj, msg, a);
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, 0);
}

// "<template with the number>": i.j with the fraction digits from the fraction of x.
void number_text(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t buf, float x, const Display& d) {
    call(rdram, ctx, strcpy, {buf, call(rdram, ctx, ptr_or_default, {label_template})});
    const std::int32_t i = abi::truncate_to_s32(x);
    const float fraction = x - static_cast<float>(i);
    const std::int32_t j =
        abi::truncate_to_s32(load_f64(rdram, d.dm) * (load_f64(rdram, d.da) + static_cast<double>(fraction)));
    abi::StackFrame frame(ctx, 32);
    const std::uint32_t number = frame.at(0);
    const std::uint32_t n = call(rdram, ctx, sprintf, {number, number_format, static_cast<std::uint32_t>(i)});
    vexo::store_u8(rdram, number + n, full_stop);
    call(rdram, ctx, sprintf, {number + n + 1, number_format, static_cast<std::uint32_t>(j)});
    call(rdram, ctx, text_measure_pass, {number});
    call(rdram, ctx, text_compose, {buf, number, 0});
}

void refresh(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t row, const Display& d) {
    const std::uint32_t text = load_u32(rdram, row + uiobj::link_a4);
    const std::uint32_t frame = text != 0 ? load_u32(rdram, text + uiobj::link_a4) : 0;
    const std::uint32_t bar = frame != 0 ? load_u32(rdram, frame + uiobj::link_a4) : 0;
    if (bar == 0) return;  // not built
    const std::uint32_t buf = call(rdram, ctx, obj_field_3c, {text});
    const std::uint32_t w = word_of(rdram, row, d.words);
    const float divisor = load_f32(rdram, d.fill_divisor);
    if (d.shown == Shown::scaled_int || d.shown == Shown::plain_int) {
        const std::int32_t v = w != 0 ? load_s32(rdram, w) : 0;
        store_f32(rdram, bar + uiobj::rel_w, static_cast<float>(add_s32(v, d.fill_bias)) / divisor);
        if (d.shown == Shown::plain_int) {
            call(rdram, ctx, sprintf, {buf, number_format, static_cast<std::uint32_t>(v)});
            call(rdram, ctx, text_measure_pass, {buf});
        } else {
            number_text(rdram, ctx, buf, static_cast<float>(load_f64(rdram, d.d) * v), d);
        }
        return;
    }
    const float x = w != 0 ? load_f32(rdram, w) : 0.0f;
    const std::int32_t level = level_of(rdram, x, d.k1, d.d);
    store_f32(rdram, bar + uiobj::rel_w, static_cast<float>(add_s32(level, d.fill_bias)) / divisor);
    if (d.shown == Shown::level) {
        number_text(rdram, ctx, buf, x, d);
        return;
    }
    const std::uint32_t state = load_u32(rdram, bar + uiobj::state);
    store_u32(rdram, bar + uiobj::state,
              level != 0 ? state | uiobj::state_visible : state & ~uiobj::state_visible);
    if (level == 0)
        call(rdram, ctx, strcpy, {buf, call(rdram, ctx, ptr_or_default, {none_text})});
    else
        number_text(rdram, ctx, buf, x, d);
}

void display(std::uint8_t* rdram, MipsContext* ctx, const Display& d) {
    const std::uint32_t row = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (msg == uimsg::activate) {
        const std::uint32_t text = call(rdram, ctx, ui_obj_new, {});
        const std::uint32_t p = load_u32(rdram, d.panel_size);
        const std::uint32_t frame = call(rdram, ctx, ui_create_panel, {p, p, p, d.panel_q});
        call(rdram, ctx, ui_obj_attach, {row, frame});
        call(rdram, ctx, ui_obj_attach, {row, text});
        call(rdram, ctx, obj_alloc_text, {text, value_chars});
        store_u32(rdram, text + uiobj::style, load_u32(rdram, text + uiobj::style) | value_style_bits);
        store_u32(rdram, row + uiobj::link_a4, text);
        store_u32(rdram, text + uiobj::link_a4, frame);
    } else if (msg == uimsg::layout) {
        refresh(rdram, ctx, row, d);
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace

GAME_FUNCTION(ui_opt_a_adjust) { adjust(rdram, ctx, adjust_a); }
GAME_FUNCTION(ui_opt_a_display) { display(rdram, ctx, display_a); }
GAME_FUNCTION(ui_opt_b_adjust) { adjust(rdram, ctx, adjust_b); }
GAME_FUNCTION(ui_opt_b_display) { display(rdram, ctx, display_b); }
GAME_FUNCTION(ui_opt_c_adjust) { adjust(rdram, ctx, adjust_c); }
GAME_FUNCTION(ui_opt_c_display) { display(rdram, ctx, display_c); }
GAME_FUNCTION(ui_opt_d_adjust) { adjust(rdram, ctx, adjust_d); }
GAME_FUNCTION(ui_opt_d_display) { display(rdram, ctx, display_d); }
GAME_FUNCTION(ui_opt_e_adjust) { adjust(rdram, ctx, adjust_e); }
GAME_FUNCTION(ui_opt_e_display) { display(rdram, ctx, display_e); }
GAME_FUNCTION(ui_opt_f_adjust) { adjust(rdram, ctx, adjust_f); }
GAME_FUNCTION(ui_opt_f_display) { display(rdram, ctx, display_f); }
GAME_FUNCTION(ui_opt_g_adjust) { adjust(rdram, ctx, adjust_g); }
GAME_FUNCTION(ui_opt_g_display) { display(rdram, ctx, display_g); }

}  // namespace game
