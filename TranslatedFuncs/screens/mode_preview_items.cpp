// Three picture items that follow the selected mode: the first cross-fades from the old picture
// to the new one and plays the mode's sound once the selection has settled, the other two fade
// the old picture out before fading the new one in.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../state/game_state_records.hpp"
#include "game/functions.hpp"
#include "menu_screen_steps.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace gs = game_state;
using menu_screen::call;
using vexo::load_f32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// Local data of an item.
constexpr std::uint32_t previous = 0x00;  // mode fading out, 0 none
constexpr std::uint32_t shown = 0x04;     // mode shown
constexpr std::uint32_t fade = 0x08;      // tween {start, current, target, time left}
constexpr std::uint32_t fade_current = 0x0C;
constexpr std::uint32_t sound_delay = 0x18;  // f32, the cross-fading item only
constexpr std::uint32_t cross_fade_size = 28;
constexpr std::uint32_t fade_size = 24;

// The default drawing shows the picture record this word of the object points at.
constexpr std::uint32_t picture_word = uiobj::text2;

// The picture words of a mode's 28-byte entry, one per item.
constexpr std::uint32_t picture_a = 0x0;
constexpr std::uint32_t picture_b = 0x4;
constexpr std::uint32_t picture_c = 0x8;

// Game data floats.
constexpr std::uint32_t first_delay = 0x800F7288;
constexpr std::uint32_t settle_delay = 0x800F728C;
constexpr std::uint32_t cross_fade_total = 0x800F7290;

struct FadeItem {
    std::uint32_t picture;
    float time;
    std::uint32_t level;          // address of the float the fade-out reaches
    std::uint32_t opacity_total;  // address of the float the old picture's opacity is taken from
};
constexpr FadeItem item_b{picture_b, 0.25f, 0x800F7294, 0x800F7298};
constexpr FadeItem item_c{picture_c, 0.29f, 0x800F729C, 0x800F72A0};

using screen_helpers::bits;

// Restarts the fade when the selected mode is not the one shown.
void follow_selection(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t local, float time) {
    const std::uint32_t selected = load_u32(rdram, gs::state_selected_mode);
    if (selected == load_u32(rdram, local + shown)) return;
    store_u32(rdram, local + previous, load_u32(rdram, local + shown));
    call(rdram, ctx, tween1_init, {local + fade, bits(0.0f), bits(1.0f), bits(time)});
    store_u32(rdram, local + shown, selected);
}

std::uint32_t picture_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mode, std::uint32_t word) {
    return load_u32(rdram, call(rdram, ctx, id_table28_slot, {mode}) + word);
}

void scale_opacity(std::uint8_t* rdram, std::uint32_t obj, float by) {
    store_f32(rdram, obj + uiobj::eff_opacity, load_f32(rdram, obj + uiobj::eff_opacity) * by);
}

// Draws the old picture at the opacity left of `total`, leaving the object's opacity as it was.
void draw_old(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t total, float t) {
    const float op = load_f32(rdram, obj + uiobj::eff_opacity);
    store_f32(rdram, obj + uiobj::eff_opacity, op * (load_f32(rdram, total) - t));
    call(rdram, ctx, obj_draw, {obj});
    store_f32(rdram, obj + uiobj::eff_opacity, op);
}

void fading_item(std::uint8_t* rdram, MipsContext* ctx, const FadeItem& item) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {obj, fade_size});
    if (msg == uimsg::tick) {
        const std::uint32_t dt = load_u32(rdram, a2);
        if (load_u32(rdram, local + previous) != 0) {
            if (call(rdram, ctx, tween1_step, {local + fade, dt, load_u32(rdram, item.level)}) != 0) {
                store_u32(rdram, local + previous, 0);
                call(rdram, ctx, tween1_init, {local + fade, bits(0.0f), load_u32(rdram, item.level), bits(item.time)});
            }
        } else {
            call(rdram, ctx, tween1_step, {local + fade, dt, bits(1.0f)});
        }
    } else if (msg == uimsg::layout) {
        follow_selection(rdram, ctx, local, item.time);
    } else if (msg == uimsg::draw) {
        const std::uint32_t old = load_u32(rdram, local + previous);
        const float t = load_f32(rdram, local + fade_current);
        if (old != 0) {
            store_u32(rdram, obj + picture_word, picture_of(rdram, ctx, old, item.picture));
            call(rdram, ctx, obj_send_message, {obj, uimsg::layout, 0, 0});
            draw_old(rdram, ctx, obj, item.opacity_total, t);
            store_u32(rdram, obj + picture_word, 0);
        } else {
            store_u32(rdram, obj + picture_word, picture_of(rdram, ctx, load_u32(rdram, local + shown), item.picture));
            call(rdram, ctx, obj_send_message, {obj, uimsg::layout, 0, 0});
        }
        scale_opacity(rdram, obj, t);
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace

GAME_FUNCTION(scr_mode_preview_a_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {obj, cross_fade_size});
    if (msg == uimsg::activate) {
        store_f32(rdram, local + sound_delay, load_f32(rdram, first_delay));
    } else if (msg == uimsg::tick) {
        const float dt = load_f32(rdram, a2);
        if (call(rdram, ctx, tween1_step, {local + fade, bits(dt), bits(1.0f)}) != 0)
            store_u32(rdram, local + previous, 0);
        const std::uint32_t old = load_u32(rdram, local + previous);
        if (old != 0 && old != load_u32(rdram, local + shown))
            store_f32(rdram, local + sound_delay, load_f32(rdram, settle_delay));
        float delay = load_f32(rdram, local + sound_delay);
        if (delay > 0.0f) {
            delay -= dt;
            store_f32(rdram, local + sound_delay, delay);
            if (delay <= 0.0f) {
                const std::uint32_t rec = call(rdram, ctx, find_record48, {load_u32(rdram, local + shown)});
                call(rdram, ctx, snd_req_stream_start,
                     {load_u32(rdram, rec + gs::mode_data::sound), bits(1.0f), 0xFFFFFFFFu});
            }
        }
    } else if (msg == uimsg::layout) {
        follow_selection(rdram, ctx, local, 0.75f);
    } else if (msg == uimsg::draw) {
        const std::uint32_t old = load_u32(rdram, local + previous);
        const float t = load_f32(rdram, local + fade_current);
        const std::uint32_t now = picture_of(rdram, ctx, load_u32(rdram, local + shown), picture_a);
        if (old != 0) {
            store_u32(rdram, obj + picture_word, picture_of(rdram, ctx, old, picture_a));
            draw_old(rdram, ctx, obj, cross_fade_total, t);
        }
        store_u32(rdram, obj + picture_word, now);
        scale_opacity(rdram, obj, t);
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_mode_preview_b_handler) { fading_item(rdram, ctx, item_b); }
GAME_FUNCTION(scr_mode_preview_c_handler) { fading_item(rdram, ctx, item_c); }

}  // namespace game
