// The option items of the per-port settings screen: the four-way choice, three on/off toggles
// and the level 0..20 with its bar, each an editing handler paired with a display handler, and
// a decoration that fades in while item 10 has the focus.

#include <algorithm>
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
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_u32;
using vexo::store_u8;

// The four choices are stored as two bits in two bytes, choice_hi and choice_lo.
constexpr std::int32_t choice_count = 4;
constexpr std::int32_t level_max = 20;
// Step up lowers the level by one and step down raises it; see step_level.
constexpr std::uint32_t msg_step_up = 27;
constexpr std::uint32_t msg_step_down = 28;
// The fade decoration brightens only while the focused leaf of its root has this id.
constexpr std::uint32_t fade_focus_id = 10;
constexpr std::uint32_t level_text_id = 16;
constexpr std::uint32_t level_text_style = 6;
constexpr std::uint32_t level_text_style_bits = 6;
constexpr std::uint32_t choice_image_low = 3363;
constexpr std::uint32_t choice_image_high = 3364;

// Game data.
constexpr std::uint32_t choice_texts = 0x800F6490;  // a text per choice
constexpr std::uint32_t toggle_on_text = 0x800F35A4;
constexpr std::uint32_t toggle_off_text = 0x800F35A8;
constexpr std::uint32_t level_top_text = 0x800F35C0;
constexpr std::uint32_t level_bottom_text = 0x800F35C4;
// This one value is passed as the first three arguments of ui_create_panel.
constexpr std::uint32_t panel_size = 0x800F66E0;  // f32
// The bar's width is bar_width - level × bar_step, so at level 0 it is the full bar_width.
constexpr std::uint32_t bar_step = 0x800F66E4;    // f32 per level
constexpr std::uint32_t bar_width = 0x800F66E8;   // f32 at level 0
constexpr std::uint32_t fade_limit = 0x800F6668;  // f32

using screen_helpers::call;

// The record currently selected by the screen, read from a global; 0 means none, and every handler
// checks for it.
std::uint32_t record(const std::uint8_t* rdram) { return load_u32(rdram, ps::record); }

void set_shown(std::uint8_t* rdram, std::uint32_t obj, bool shown) {
    const std::uint32_t state = load_u32(rdram, obj + uiobj::state);
    store_u32(rdram, obj + uiobj::state, shown ? state | uiobj::state_visible : state & ~uiobj::state_visible);
}

// Left and right both count as a step; a toggle flips on either one.
bool is_step(std::uint32_t msg) { return msg == uimsg::navigate_left || msg == uimsg::navigate_right; }

// Ignored without a record or on any other message; the sound plays on every flip.
void toggle(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t field) {
    const std::uint32_t r = record(rdram);
    if (r == 0 || !is_step(vexo::arg_u32(ctx, 1))) return;
    store_u8(rdram, r + field, load_u8(rdram, r + field) == 0 ? 1 : 0);
    call(rdram, ctx, ui_play_sound_516, {});
}

// Acts only on layout; with no record the object is hidden and its text left as it was.
void toggle_text(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t field) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) != uimsg::layout) return;
    const std::uint32_t r = record(rdram);
    set_shown(rdram, obj, r != 0);
    if (r != 0) store_u32(rdram, obj + uiobj::text2, load_u8(rdram, r + field) != 0 ? toggle_on_text : toggle_off_text);
}

// choice_lo 1 and choice_hi 1 give choice 3.
std::uint32_t choice_of(const std::uint8_t* rdram, std::uint32_t r) {
    return load_u8(rdram, r + ps::choice_lo) + 2u * load_u8(rdram, r + ps::choice_hi);
}

// Clamped to 0..20, and the sound plays only when the value changed, so step up at level 0 stays
// at 0 silently.
void step_level(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t r, std::uint32_t msg) {
    const std::int32_t old = load_u8(rdram, r + ps::level);
    const std::int32_t v = old + (msg == msg_step_up ? -1 : 1);
    const std::int32_t now = std::clamp(v, 0, level_max);
    store_u8(rdram, r + ps::level, static_cast<std::uint8_t>(now));
    if (now != old) call(rdram, ctx, ui_play_sound_516, {});
}

}  // namespace

// Wraps around: left from 0 gives 3 and right from 3 gives 0; v = 2 is stored as choice_hi 1 and
// choice_lo 0.
GAME_FUNCTION(scr_portset_choice_handler) {
    const std::uint32_t r = record(rdram);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    if (r != 0 && is_step(msg)) {
        std::int32_t v = static_cast<std::int32_t>(choice_of(rdram, r)) + (msg == uimsg::navigate_left ? -1 : 1);
        if (v < 0) v = choice_count - 1;
        if (v >= choice_count) v = 0;
        store_u8(rdram, r + ps::choice_hi, static_cast<std::uint8_t>(v >> 1));
        store_u8(rdram, r + ps::choice_lo, static_cast<std::uint8_t>(v & 1));
        call(rdram, ctx, ui_play_sound_516, {});
    }
    vexo::return_s32(ctx, 0);
}

// On layout, the choice indexes the table of texts; with no record the object is hidden.
GAME_FUNCTION(scr_portset_choice_text) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::layout) {
        const std::uint32_t r = record(rdram);
        set_shown(rdram, obj, r != 0);
        if (r != 0) store_u32(rdram, obj + uiobj::text2, load_u32(rdram, choice_texts + 4 * choice_of(rdram, r)));
    }
    vexo::return_s32(ctx, 0);
}

// Choices 2 and 3 (choice_hi set) show the high image and choices 0 and 1 the low one; with no
// record the image is 0.
GAME_FUNCTION(scr_portset_choice_image) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::layout) {
        const std::uint32_t r = record(rdram);
        std::uint16_t image = 0;
        if (r != 0) image = load_u8(rdram, r + ps::choice_hi) != 0 ? choice_image_high : choice_image_low;
        vexo::store_u16(rdram, obj + uiobj::image, image);
    }
    vexo::return_s32(ctx, 0);
}

// Activate starts fully transparent. Each tick, a2 points to the frame time, and opacity moves by
// 2 × dt (dt 0.1 gives 0.2) up while item 10 is focused, or down otherwise, clamped to
// 0..fade_limit. On draw it returns 1 while opacity is exactly 0, and 0 otherwise.
GAME_FUNCTION(scr_portset_fade_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    std::int32_t result = 0;
    if (msg == uimsg::activate) {
        vexo::store_f32(rdram, obj + uiobj::opacity, 0.0f);
    } else if (msg == uimsg::tick) {
        const float dt = load_f32(rdram, vexo::arg_u32(ctx, 2));
        const std::uint32_t leaf = call(rdram, ctx, obj_focus_leaf, {call(rdram, ctx, ui_obj_root, {obj})});
        const bool focused = leaf != 0 && load_u32(rdram, leaf + uiobj::id) == fade_focus_id;
        float f = load_f32(rdram, obj + uiobj::opacity) + (focused ? 2.0f * dt : -(2.0f * dt));
        f = f <= 0.0f ? 0.0f : std::min(f, load_f32(rdram, fade_limit));
        vexo::store_f32(rdram, obj + uiobj::opacity, f);
    } else if (msg == uimsg::draw) {
        result = load_f32(rdram, obj + uiobj::opacity) == 0.0f ? 1 : 0;
    }
    vexo::return_s32(ctx, result);
}

GAME_FUNCTION(scr_portset_toggle_b_handler) {
    toggle(rdram, ctx, ps::toggle_b);
    vexo::return_s32(ctx, 0);
}
GAME_FUNCTION(scr_portset_toggle_b_text) {
    toggle_text(rdram, ctx, ps::toggle_b);
    vexo::return_s32(ctx, 0);
}
GAME_FUNCTION(scr_portset_toggle_a_handler) {
    toggle(rdram, ctx, ps::toggle_a);
    vexo::return_s32(ctx, 0);
}
GAME_FUNCTION(scr_portset_toggle_a_text) {
    toggle_text(rdram, ctx, ps::toggle_a);
    vexo::return_s32(ctx, 0);
}
GAME_FUNCTION(scr_portset_toggle_c_handler) {
    toggle(rdram, ctx, ps::toggle_c);
    vexo::return_s32(ctx, 0);
}
GAME_FUNCTION(scr_portset_toggle_c_text) {
    toggle_text(rdram, ctx, ps::toggle_c);
    vexo::return_s32(ctx, 0);
}

// The object's local data, sized for repeat_steps, is fetched on every message; the two step
// messages change the level here, and all others go to the shared repeat handling, which is told
// which ids are steps.
GAME_FUNCTION(scr_portset_level_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {obj, repeat_steps::pair_size});
    switch (msg) {
        case msg_step_up:
        case msg_step_down:
            // The screen selects a record before its items run; a closed screen leaves none.
            if (const std::uint32_t r = record(rdram); r != 0) step_level(rdram, ctx, r, msg);
            break;
        default:
            repeat_steps::shared_cases(rdram, ctx, obj, msg, a2, local, msg_step_up, msg_step_down);
            break;
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_portset_level_bar_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    // Activate builds the panel (kept in link_a4) and the level text child with id 16; layout
    // finds both again later.
    if (msg == uimsg::activate) {
        const std::uint32_t k = load_u32(rdram, panel_size);
        const std::uint32_t panel = call(rdram, ctx, ui_create_panel, {k, k, k, 0x3F5B6DB7u});
        call(rdram, ctx, ui_obj_attach, {obj, panel});
        store_u32(rdram, obj + uiobj::link_a4, panel);
        const std::uint32_t text = call(rdram, ctx, ui_obj_create_id, {level_text_id});
        call(rdram, ctx, ui_obj_attach, {obj, text});
        store_u32(rdram, text + uiobj::text_style, level_text_style);
        store_u32(rdram, text + uiobj::style, load_u32(rdram, text + uiobj::style) | level_text_style_bits);
    } else if (msg == uimsg::layout) {
        const std::uint32_t panel = load_u32(rdram, obj + uiobj::link_a4);
        const std::uint32_t r = record(rdram);
        if (panel != 0 && r != 0) {
            // The bar is the panel's own link_a4; when its computed width is 0 or less it is
            // hidden instead of drawn.
            const std::uint32_t bar = load_u32(rdram, panel + uiobj::link_a4);
            const std::uint32_t text = call(rdram, ctx, ui_obj_find_descendant, {obj, level_text_id});
            const std::int32_t level = load_u8(rdram, r + ps::level);
            const float w = load_f32(rdram, bar_width) - static_cast<float>(level) * load_f32(rdram, bar_step);
            if (bar != 0) {
                vexo::store_f32(rdram, bar + uiobj::rel_w, w);
                set_shown(rdram, bar, w > 0.0f);
            }
            // Text appears only at the ends: the top text at level 20, the bottom text at level 0,
            // and none in between.
            const std::uint32_t shown = level == level_max ? level_top_text : level == 0 ? level_bottom_text : 0;
            if (text != 0) store_u32(rdram, text + uiobj::text2, shown);
        }
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace game
