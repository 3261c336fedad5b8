// Focus cursors: objects that follow the end of their owner's focus chain and glide a
// highlight onto it. The box cursor stretches an animated image over the focused object (and
// queues a moving box while it glides, fading the old highlight out); the bracket cursor draws
// the four-band frame with a trail of fading copies; the focus-frame cursor draws the pulsing
// bevelled frame. A cursor acts only while it is the cursor that serves the focus end, so a
// nested owner's cursor takes over below it.

#include <bit>
#include <cstdint>

#include "../screens/screen_helpers.hpp"
#include "../support/abi.hpp"
#include "focus_cursors.hpp"
#include "frontend_records.hpp"
#include "game/functions.hpp"
#include "ui_messages.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "widget_records.hpp"

namespace game {
namespace {

namespace ob = uiobj;
namespace cu = uicursor;

using vexo::arg_u32;
using vexo::load_f32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// Three-byte colours. The box and bracket colours are copied byte by byte into a cursor's colour
// field on create, and the tint is handed to ui_box_queue_add for the moving box.
constexpr std::uint32_t box_colour = 0x801029F4;              // 3 bytes
constexpr std::uint32_t bracket_colour = 0x801029F8;          // 3 bytes
constexpr std::uint32_t moving_box_tint = 0x801029FC;         // 3 bytes
// Cartridge floats read at run time. The base speed is scaled on create into the box's phase
// speed, and the period wraps that phase in box_update.
constexpr std::uint32_t phase_speed_base = 0x800F5524;        // f32
constexpr std::uint32_t phase_period = 0x800F5528;            // f32
constexpr std::uint32_t old_fade_rate = 0x800F552C;           // f32
// Each retarget restarts the cursor's timer from one of these. When the timer expires, the handler
// clears the trail.
constexpr std::uint32_t box_retarget_timer = 0x800F5530;      // f32
// The box's fade-in limits and rate, applied in box_update while a glide is under way.
constexpr std::uint32_t fade_in_ceiling = 0x800F5534;         // f32
constexpr std::uint32_t fade_in_rate = 0x800F5538;            // f32
constexpr std::uint32_t fade_in_floor = 0x800F553C;           // f32
// Read as a double and compared with the widened old alpha. Once the old alpha falls to or below
// it, the old target is dropped.
constexpr std::uint32_t old_alpha_gone = 0x800F5540;          // f64
// The queued moving box's opacity: the first when plain_box is set, the second otherwise.
constexpr std::uint32_t frame_box_opacity = 0x800F5548;       // f32
constexpr std::uint32_t image_box_opacity = 0x800F554C;       // f32
constexpr std::uint32_t bracket_retarget_timer = 0x800F5580;  // f32
// Scales every trail copy's opacity in bracket_draw.
constexpr std::uint32_t trail_opacity_factor = 0x800F5584;    // f32

// Both installers look for this handler word (the bracket installer's own address).
constexpr std::uint32_t installer_handler_word = 0x0041C0E8;

// Image numbers: the box's and bracket's go to ui_obj_set_words_54_5c on create, the default fills
// a cursor that has no image, and the moving box's goes to ui_box_queue_add.
constexpr std::uint32_t box_image = 3380;
constexpr std::uint32_t bracket_image = 3381;
constexpr std::uint32_t default_image = 3385;
constexpr std::uint32_t moving_box_image = 3386;
// Example: a cartridge base of 0.2 gives a phase speed of 1.0 per unit of the tick's time step.
constexpr float phase_speed_scale = 5.0f;
// Passed as the last word to ui_obj_set_words_54_5c on create.
constexpr float box_animation = 15.0f;
constexpr float bracket_animation = 10.0f;
// The rate the bracket hands to tween4_step; the box and focus frame hand 0.
constexpr float bracket_glide_rate = 1.9f;
// Durations given to tween4_init: 0.3 for the first glide of a box or bracket after a retarget,
// 0.5 for the focus frame's glide.
constexpr float first_glide_time = 0.3f;
constexpr float focus_frame_glide_time = 0.5f;
constexpr std::uint32_t style_no_layout = 0x400000;
constexpr std::uint32_t mode_set_by_creators = 1;

using screen_helpers::bits;
std::uint32_t word(const std::uint8_t* rdram, std::uint32_t addr) { return load_u32(rdram, addr); }

// Reaches the cursor's private block of cu::size bytes; each handler fetches it once per message
// it acts on.
std::uint32_t cursor_data(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cursor) {
    return abi::call(rdram, ctx, obj_local_data, {cursor, cu::size});
}

// Starts from the cursor's parent, not from the cursor, so the cursor follows its owner's focus.
std::uint32_t focus_end(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cursor) {
    return abi::call(rdram, ctx, obj_focus_leaf, {word(rdram, cursor + ob::parent)});
}

// A cursor compares this lookup's answer with itself to decide whether it is in charge of the
// object.
std::uint32_t serving_cursor(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    return abi::call(rdram, ctx, ui_obj_find_cursor, {obj});
}

// Copies cu::rect_size bytes word by word; centred_highlight_rect shows the layout as x, y, w, h
// floats at offsets 0, 4, 8 and 12.
void copy_rect(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from) {
    for (std::uint32_t i = 0; i < cu::rect_size; i += 4) store_u32(rdram, to + i, word(rdram, from + i));
}

// Compares bit patterns, not float values, so 0.0 and -0.0 differ and identical NaNs match.
bool same_rect(const std::uint8_t* rdram, std::uint32_t a, std::uint32_t b) {
    for (std::uint32_t i = 0; i < cu::rect_size; i += 4)
        if (word(rdram, a + i) != word(rdram, b + i)) return false;
    return true;
}

// Zeroing also zeroes each entry's width, and bracket_draw skips any entry with a zero width.
void clear_trail(std::uint8_t* rdram, std::uint32_t data) {
    for (std::uint32_t i = 0; i < cu::trail_size; i += 4) store_u32(rdram, data + cu::trail + i, 0);
}

// Read-modify-write, so the object's other state bits are kept.
void set_visible(std::uint8_t* rdram, std::uint32_t obj, bool visible) {
    const std::uint32_t state = word(rdram, obj + ob::state);
    store_u32(rdram, obj + ob::state, visible ? state | ob::state_visible : state & ~ob::state_visible);
}

// Only the three colour bytes are written; the byte after them is left as it was.
void copy_colour(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t rgb) {
    for (std::uint32_t i = 0; i < 3; ++i) vexo::store_u8(rdram, obj + ob::colour + i, vexo::load_u8(rdram, rgb + i));
}

// The target's rectangle grown by the margins, the growth shifted by the game's share.
void highlight_rect(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t data, std::uint32_t target,
                    std::uint32_t out) {
    copy_rect(rdram, out, target + ob::x);
    // Example: margins 0.1 and 0.2 on a 100 by 50 target give growths of 20 and 20, which are
    // passed as float bits to rec_rect_grow.
    const float dw = 2.0f * load_f32(rdram, data + cu::margin_x) * load_f32(rdram, target + ob::w);
    const float dh = 2.0f * load_f32(rdram, data + cu::margin_y) * load_f32(rdram, target + ob::h);
    abi::call(rdram, ctx, rec_rect_grow, {out, bits(dw), bits(dh)});
}

// The same with half the growth on each side, worked out in place.
void centred_highlight_rect(std::uint8_t* rdram, std::uint32_t data, std::uint32_t target, std::uint32_t out) {
    const float mx = load_f32(rdram, data + cu::margin_x);
    const float my = load_f32(rdram, data + cu::margin_y);
    const float w = load_f32(rdram, target + ob::w);
    const float h = load_f32(rdram, target + ob::h);
    // Example: x 10, w 100 and margin 0.1 give x 0 and w 120, so 10 is added on each side.
    store_f32(rdram, out + 0x0, load_f32(rdram, target + ob::x) - mx * w);
    store_f32(rdram, out + 0x4, load_f32(rdram, target + ob::y) - my * h);
    store_f32(rdram, out + 0x8, w + 2.0f * mx * w);
    store_f32(rdram, out + 0xC, h + 2.0f * my * h);
}

// The glide's current rectangle becomes its start (the first glide, with no current width,
// starts where it goes), and the glide runs for `time` from there.
void plan_glide(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t data, float time) {
    // Only the width is tested. A zero width means nothing has been shown yet, so the trail is
    // cleared and the glide starts at its goal, which makes the first placement a jump rather than
    // a slide.
    if (load_f32(rdram, data + cu::glide_current + cu::rect_w) != 0.0f) {
        copy_rect(rdram, data + cu::glide_from, data + cu::glide_current);
    } else {
        clear_trail(rdram, data);
        copy_rect(rdram, data + cu::glide_from, data + cu::glide_to);
    }
    // Once set, glide_started tells update, layout and draw that the tween record holds a live
    // glide, so none of them plans a new one.
    abi::call(rdram, ctx, tween4_init, {data + cu::glide, 0, 0, bits(time)});
    store_u32(rdram, data + cu::glide_started, 1);
}

// Advances the four-value tween by dt at the given rate, then hands glide_current to
// ui_slot_store. Retargets hand the same field to ui_slot_load.
void step_glide(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t data, float dt, float rate) {
    abi::call(rdram, ctx, tween4_step, {data + cu::glide, bits(dt), bits(rate)});
    abi::call(rdram, ctx, ui_slot_store, {data + cu::glide_current});
}

// The tick's first argument points at a float time step, which is loaded here rather than passed
// by value.
float elapsed(const std::uint8_t* rdram, std::uint32_t param) { return load_f32(rdram, param); }

// The messages a cursor acts on; the others (its release among them) leave its data alone.
bool cursor_message(std::uint32_t msg) {
    switch (msg) {
        case uimsg::create:
        case uimsg::tick:
        case uimsg::layout:
        case uimsg::draw:
        case uimsg::timer_expired:
        case uimsg::forward_before:
            return true;
        default:
            return false;
    }
}

// ---- box cursor ----

void box_update(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cursor, std::uint32_t data, float dt) {
    // A cursor that does not serve the focus end forgets both of its targets and marks the box
    // plain. Its next retarget then has no old highlight to fade, and its next glide is queued
    // without an image.
    const std::uint32_t leaf = focus_end(rdram, ctx, cursor);
    if (serving_cursor(rdram, ctx, leaf) != cursor) {
        store_u32(rdram, data + cu::plain_box, 1);
        store_u32(rdram, data + cu::old_target, 0);
        store_u32(rdram, data + cu::target, 0);
        return;
    }
    // The phase advances by dt times its speed and wraps by one period. With a period of 1.0, a
    // phase of 0.9 plus 0.3 becomes 0.2.
    float phase = load_f32(rdram, data + cu::phase) + dt * load_f32(rdram, data + cu::phase_speed);
    if (phase > load_f32(rdram, phase_period)) phase -= load_f32(rdram, phase_period);
    store_f32(rdram, data + cu::phase, phase);

    // A change of focus leaves the old target a fading highlight: its grown rectangle and the
    // cursor's opacity are saved. Example: opacity 0.8 and a fade rate of 4 give a speed of -3.2,
    // so the alpha reaches zero after 0.25.
    const std::uint32_t target = word(rdram, data + cu::target);
    if (leaf != target) {
        store_u32(rdram, data + cu::old_target, target);
        store_f32(rdram, data + cu::phase, 0.0f);
        // With no previous target there is nothing to fade, so the trail is cleared and
        // glide_current goes to ui_slot_load instead.
        if (target == 0) {
            clear_trail(rdram, data);
            abi::call(rdram, ctx, ui_slot_load, {data + cu::glide_current});
        } else {
            const float opacity = load_f32(rdram, cursor + ob::opacity);
            highlight_rect(rdram, ctx, data, target, data + cu::old_rect);
            store_f32(rdram, data + cu::old_alpha, opacity);
            store_f32(rdram, data + cu::old_alpha_speed, -opacity * load_f32(rdram, old_fade_rate));
        }
        // The new highlight starts invisible, and clearing glide_started makes the next layout
        // plan a fresh glide.
        store_f32(rdram, cursor + ob::opacity, 0.0f);
        store_u32(rdram, data + cu::target, leaf);
        store_u32(rdram, data + cu::glide_started, 0);
        store_f32(rdram, cursor + ob::timer, load_f32(rdram, box_retarget_timer));
    }

    // The goal is recomputed every tick, so the glide follows a target that moves or changes size.
    if (word(rdram, data + cu::glide_started) != 0) {
        highlight_rect(rdram, ctx, data, word(rdram, data + cu::target), data + cu::glide_to);
        step_glide(rdram, ctx, data, dt, 0.0f);
        float opacity = load_f32(rdram, cursor + ob::opacity);
        const float ceiling = load_f32(rdram, fade_in_ceiling);
        // Opacity grows only while it is under the ceiling, then it is clamped between floor and
        // ceiling. Example: floor 0.2, rate 2, opacity 0 and dt 0.05 give 0.1, which is raised to
        // 0.2.
        if (opacity < ceiling) {
            opacity = opacity + dt * load_f32(rdram, fade_in_rate);
            const float floor = load_f32(rdram, fade_in_floor);
            if (opacity <= floor)
                opacity = floor;
            else if (opacity >= ceiling)
                opacity = ceiling;
            store_f32(rdram, cursor + ob::opacity, opacity);
        }
    }

    // Once the old target is dropped, box_forwarded stops drawing the faded highlight at it.
    if (word(rdram, data + cu::old_target) != 0) {
        const float alpha = load_f32(rdram, data + cu::old_alpha) + dt * load_f32(rdram, data + cu::old_alpha_speed);
        store_f32(rdram, data + cu::old_alpha, alpha);
        if (static_cast<double>(alpha) <= vexo::load_f64(rdram, old_alpha_gone))
            store_u32(rdram, data + cu::old_target, 0);
    }
}

// Returns 0 in every case. The cursor is shown only while it serves its target, and it plans
// nothing otherwise.
std::uint32_t box_layout(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cursor, std::uint32_t data) {
    const std::uint32_t target = word(rdram, data + cu::target);
    const std::uint32_t found = target != 0 ? serving_cursor(rdram, ctx, target) : 0;
    set_visible(rdram, cursor, found == cursor);
    if (found != cursor) return 0;
    // Hooks the target's forward word so that the target's own draw reaches box_forwarded. A hook
    // that is already set is left alone.
    if (word(rdram, target + ob::forward) == 0) store_u32(rdram, target + ob::forward, cursor);
    // Only the first layout after a retarget plans a glide; later layouts leave the running glide
    // to the ticks.
    if (word(rdram, data + cu::glide_started) == 0) {
        highlight_rect(rdram, ctx, data, target, data + cu::glide_to);
        plan_glide(rdram, ctx, data, first_glide_time);
    }
    const std::uint32_t old = word(rdram, data + cu::old_target);
    // The fading old target needs its own hook as well, unless it is the current target.
    if (old != 0 && old != target && word(rdram, old + ob::forward) == 0) store_u32(rdram, old + ob::forward, cursor);
    return 0;
}

void box_draw(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cursor, std::uint32_t data) {
    // A box is queued only while a glide runs. Once tween4_done reports it finished, plain_box is
    // cleared, so later glides queue the image box drawn at the phase frame.
    if (serving_cursor(rdram, ctx, focus_end(rdram, ctx, cursor)) != cursor) return;
    if (abi::call(rdram, ctx, tween4_done, {data + cu::glide}) != 0) {
        store_u32(rdram, data + cu::plain_box, 0);
        return;
    }
    const bool plain = word(rdram, data + cu::plain_box) != 0;
    const std::uint32_t image = plain ? 0 : moving_box_image;
    const float frame = plain ? 0.0f : load_f32(rdram, data + cu::phase);
    const float opacity = load_f32(rdram, plain ? frame_box_opacity : image_box_opacity);
    abi::call(rdram, ctx, ui_box_queue_add,
              {data + cu::glide_current, moving_box_tint, image, bits(frame), bits(opacity)});
}

// Drawn inside the target's own draw: the fading old highlight at the old target, the gliding
// one at the target. The hook is spent once it has served a draw.
void box_forwarded(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cursor, std::uint32_t data,
                   std::uint32_t wrapped, std::uint32_t obj) {
    // Other wrapped messages return at once and keep the hook; only a draw spends it.
    if (word(rdram, wrapped + uimsg::wrapped_msg) != uimsg::draw) return;
    if (word(rdram, data + cu::target) != 0) {
        if (obj == word(rdram, data + cu::old_target)) {
            // The effective opacity is swapped for old_alpha around obj_draw and then put back.
            // The rectangle is not restored, because the next draw overwrites it.
            const float saved = load_f32(rdram, cursor + ob::eff_opacity);
            store_f32(rdram, cursor + ob::eff_opacity, load_f32(rdram, data + cu::old_alpha));
            copy_rect(rdram, cursor + ob::x, data + cu::old_rect);
            abi::call(rdram, ctx, obj_draw, {cursor});
            store_f32(rdram, cursor + ob::eff_opacity, saved);
        } else if (obj == word(rdram, data + cu::target) && word(rdram, data + cu::glide_started) != 0) {
            copy_rect(rdram, cursor + ob::x, data + cu::glide_current);
            abi::call(rdram, ctx, obj_draw, {cursor});
        }
    }
    // Spends the hook; box_layout sets it again on the next layout.
    store_u32(rdram, obj + ob::forward, 0);
}

// ---- bracket cursor ----

void bracket_update(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cursor, std::uint32_t data, float dt) {
    const std::uint32_t leaf = focus_end(rdram, ctx, cursor);
    // Losing service clears both targets and the trail, so a cursor that regains it starts with an
    // empty trail.
    if (serving_cursor(rdram, ctx, leaf) != cursor) {
        store_u32(rdram, data + cu::old_target, 0);
        store_u32(rdram, data + cu::target, 0);
        clear_trail(rdram, data);
        return;
    }
    // Unlike the box, a retarget keeps no old highlight, and the trail is cleared only when focus
    // goes to 0. The trail's fading copies show the move instead.
    if (leaf != word(rdram, data + cu::target)) {
        store_u32(rdram, data + cu::target, leaf);
        abi::call(rdram, ctx, ui_slot_load, {data + cu::glide_current});
        if (leaf == 0) clear_trail(rdram, data);
        store_u32(rdram, data + cu::glide_started, 0);
        store_f32(rdram, cursor + ob::timer, load_f32(rdram, bracket_retarget_timer));
    }
    if (word(rdram, data + cu::glide_started) != 0) step_glide(rdram, ctx, data, dt, bracket_glide_rate);
}

void bracket_layout(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cursor, std::uint32_t data,
                    std::uint32_t param, std::uint32_t extra) {
    const std::uint32_t target = word(rdram, data + cu::target);
    // Hidden when it has no target or when another cursor serves that target.
    if (target == 0 || serving_cursor(rdram, ctx, target) != cursor) {
        set_visible(rdram, cursor, false);
        return;
    }
    set_visible(rdram, cursor, true);
    // Hands the layout message and its arguments to obj_call_handler before any glide is planned.
    abi::call(rdram, ctx, obj_call_handler, {cursor, uimsg::layout, param, extra});
    if (word(rdram, data + cu::glide_started) == 0) {
        // The goal is the target's bare rectangle; the margins are not applied, unlike the box.
        copy_rect(rdram, data + cu::glide_to, target + ob::x);
        plan_glide(rdram, ctx, data, first_glide_time);
    }
}

void draw_frame(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t rect, std::int32_t frame, float opacity) {
    abi::call(rdram, ctx, gfx2d_draw_image_frame, {rect, static_cast<std::uint32_t>(frame), bits(opacity)});
}

// The trail copies that differ from the current rectangle, oldest and faintest first, then
// the frame at the current rectangle; the current rectangle joins the trail.
void bracket_draw(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t cursor, std::uint32_t data) {
    const std::uint32_t target = word(rdram, data + cu::target);
    if (word(rdram, data + cu::glide_started) == 0 || target == 0) return;
    // A stack copy of glide_current is what the trail entries are compared against and what joins
    // the trail.
    abi::StackFrame frame(ctx, cu::rect_size);
    const std::uint32_t cur = frame.at(0);
    copy_rect(rdram, cur, data + cu::glide_current);
    const float alpha = load_f32(rdram, cursor + ob::eff_opacity);
    // The image frame is kept as a float on the object and truncated toward zero for drawing.
    const std::int32_t image_frame = abi::truncate_to_s32(load_f32(rdram, cursor + ob::image_frame));
    auto shown = [&](std::uint32_t entry) {
        return load_f32(rdram, entry + cu::rect_w) != 0.0f && !same_rect(rdram, entry, cur);
    };
    std::int32_t n = 0;
    // Counts the copies to draw, walking from the oldest entry down to the newest; entries with
    // zero width or equal to the current rectangle are skipped.
    for (std::uint32_t e = data + cu::trail_oldest; e >= data + cu::trail; e -= cu::rect_size)
        if (shown(e)) ++n;
    if (n > 0) {
        std::int32_t k = 0;
        const float factor = load_f32(rdram, trail_opacity_factor);
        for (std::uint32_t e = data + cu::trail_oldest; e >= data + cu::trail; e -= cu::rect_size) {
            if (!shown(e)) continue;
            ++k;
            // Copy k of n gets k times alpha over n+1, times the factor. With alpha 1, n 3 and
            // factor 1, the opacities are 0.25, 0.5 and 0.75 from oldest to newest.
            const float q = static_cast<float>(k) * alpha / static_cast<float>(n + 1) * factor;
            draw_frame(rdram, ctx, e, image_frame, q);
        }
    }
    // Shifts the trail one rectangle toward its oldest end, so the oldest entry falls off. The
    // current rectangle then becomes the newest entry, which gives one trail entry per draw.
    abi::call(rdram, ctx, memmove,
              {data + cu::trail + cu::rect_size, data + cu::trail, cu::trail_size - cu::rect_size});
    copy_rect(rdram, data + cu::trail, cur);
    // The goal is refreshed from the target on each draw, so a moving target pulls the glide
    // along; the cursor's own rectangle follows the glide.
    copy_rect(rdram, data + cu::glide_to, target + ob::x);
    copy_rect(rdram, cursor + ob::x, cur);
    draw_frame(rdram, ctx, cur, image_frame, alpha);
}

}  // namespace

namespace frontend {

// Creates the object with the given handler and sets the no-layout style bit. It fills in the
// default image only if the image halfword is still 0, then stores mode 1 and the margins. The
// cursor is returned unattached.
std::uint32_t make_cursor(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t handler, float margin_x,
                          float margin_y) {
    const std::uint32_t cursor = abi::call(rdram, ctx, ui_obj_create_handler, {0, handler, 0});
    store_u32(rdram, cursor + ob::style, word(rdram, cursor + ob::style) | style_no_layout);
    if (vexo::load_s16(rdram, cursor + ob::image) == 0)
        abi::call(rdram, ctx, ui_obj_set_words_54, {cursor, default_image, bits(0.0f)});
    abi::call(rdram, ctx, ui_cursor_set_mode, {cursor, mode_set_by_creators});
    abi::call(rdram, ctx, ui_cursor_set_margins, {cursor, bits(margin_x), bits(margin_y)});
    return cursor;
}

}  // namespace frontend

// v0 a new box cursor, not attached.
GAME_FUNCTION(ui_cursor_box_create) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(frontend::make_cursor(rdram, ctx, frontend::box_cursor_handler,
                                                                          frontend::box_cursor_margin_x,
                                                                          frontend::box_cursor_margin_y)));
}

// v0 a new bracket cursor, not attached.
GAME_FUNCTION(ui_cursor_brackets_create) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(frontend::make_cursor(rdram, ctx, frontend::bracket_cursor_handler,
                                                                          frontend::bracket_cursor_margin,
                                                                          frontend::bracket_cursor_margin)));
}

// a0 cursor, a1 mode word.
GAME_FUNCTION(ui_cursor_set_mode) {
    // Both arguments are taken from ctx before cursor_data makes a call through the same context.
    const std::uint32_t mode = arg_u32(ctx, 1);
    const std::uint32_t data = cursor_data(rdram, ctx, arg_u32(ctx, 0));
    store_u32(rdram, data + cu::mode, mode);
}

// a0 cursor, a1 and a2 the margin factors (f32).
GAME_FUNCTION(ui_cursor_set_margins) {
    // The margins are stored as raw float bits without conversion.
    const std::uint32_t margin_x = arg_u32(ctx, 1);
    const std::uint32_t margin_y = arg_u32(ctx, 2);
    const std::uint32_t data = cursor_data(rdram, ctx, arg_u32(ctx, 0));
    store_u32(rdram, data + cu::margin_x, margin_x);
    store_u32(rdram, data + cu::margin_y, margin_y);
}

namespace {

// On activation, a cursor of the kind under the object; an object whose first handler is the
// installer word stops running it.
void install(std::uint8_t* rdram, MipsContext* ctx, MipsFunction create) {
    // Returns 0 for every message. Only activate creates and attaches a cursor, and the object's
    // handler is cleared only afterwards, so an object that runs the installer word gets a single
    // cursor.
    const std::uint32_t obj = arg_u32(ctx, 0);
    if (arg_u32(ctx, 1) == uimsg::activate) {
        const std::uint32_t cursor = abi::call(rdram, ctx, create, {});
        abi::call(rdram, ctx, ui_obj_attach, {obj, cursor});
        if (word(rdram, obj + ob::handler) == installer_handler_word) store_u32(rdram, obj + ob::handler, 0);
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace

// The two installers differ only in the create routine they pass.
GAME_FUNCTION(ui_cursor_box_installer) { install(rdram, ctx, ui_cursor_box_create); }

GAME_FUNCTION(ui_cursor_brackets_installer) { install(rdram, ctx, ui_cursor_brackets_create); }

// The box cursor's handler: a0 cursor, a1 message, a2 and a3 its arguments.
GAME_FUNCTION(ui_cursor_box_handler) {
    const std::uint32_t cursor = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    const std::uint32_t param = arg_u32(ctx, 2);
    const std::uint32_t extra = arg_u32(ctx, 3);
    std::uint32_t result = 0;
    // Messages the cursor does not act on return 0 before its local block is looked up.
    if (!cursor_message(msg)) return vexo::return_s32(ctx, 0);
    const std::uint32_t data = cursor_data(rdram, ctx, cursor);
    switch (msg) {
        case uimsg::create:
            abi::call(rdram, ctx, ui_obj_set_words_54_5c, {cursor, box_image, bits(0.0f), bits(box_animation)});
            // The box's phase speed is fixed here on create, from the cartridge base.
            store_f32(rdram, data + cu::phase_speed, phase_speed_scale * load_f32(rdram, phase_speed_base));
            copy_colour(rdram, cursor, box_colour);
            break;
        case uimsg::tick:
            box_update(rdram, ctx, cursor, data, elapsed(rdram, param));
            break;
        case uimsg::layout:
            result = box_layout(rdram, ctx, cursor, data);
            break;
        case uimsg::draw:
            box_draw(rdram, ctx, cursor, data);
            // Draw returns 1, and layout returns box_layout's 0.
            result = 1;
            break;
        case uimsg::timer_expired:
            // The retarget timer set in box_update ends here, clearing the trail a fixed time
            // after each change of target.
            clear_trail(rdram, data);
            break;
        case uimsg::forward_before:
            // param is the wrapped message and extra is the object being drawn, whose forward word
            // holds the hook.
            box_forwarded(rdram, ctx, cursor, data, param, extra);
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

// The bracket cursor's handler.
GAME_FUNCTION(ui_cursor_brackets_handler) {
    const std::uint32_t cursor = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    const std::uint32_t param = arg_u32(ctx, 2);
    const std::uint32_t extra = arg_u32(ctx, 3);
    std::uint32_t result = 0;
    if (!cursor_message(msg)) return vexo::return_s32(ctx, 0);
    const std::uint32_t data = cursor_data(rdram, ctx, cursor);
    switch (msg) {
        case uimsg::create:
            abi::call(rdram, ctx, ui_obj_set_words_54_5c, {cursor, bracket_image, bits(0.0f), bits(bracket_animation)});
            copy_colour(rdram, cursor, bracket_colour);
            break;
        case uimsg::tick:
            bracket_update(rdram, ctx, cursor, data, elapsed(rdram, param));
            break;
        case uimsg::layout:
            bracket_layout(rdram, ctx, cursor, data, param, extra);
            // Layout returns 1 here, while the box cursor's returns 0.
            result = 1;
            break;
        case uimsg::draw:
            bracket_draw(rdram, ctx, cursor, data);
            result = 1;
            break;
        case uimsg::timer_expired:
            clear_trail(rdram, data);
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

// The focus-frame cursor's handler: it follows its parent's focus end without asking which
// cursor serves it, and plans each glide in the target's own draw.
GAME_FUNCTION(ui_cursor_focus_frame_handler) {
    const std::uint32_t cursor = arg_u32(ctx, 0);
    const std::uint32_t msg = arg_u32(ctx, 1);
    const std::uint32_t param = arg_u32(ctx, 2);
    const std::uint32_t extra = arg_u32(ctx, 3);
    std::uint32_t result = 0;
    if (!cursor_message(msg)) return vexo::return_s32(ctx, 0);
    const std::uint32_t data = cursor_data(rdram, ctx, cursor);
    switch (msg) {
        case uimsg::create:
            // Writes the default image halfword directly instead of calling the setter, and resets
            // the frame to 0.
            vexo::store_u16(rdram, cursor + ob::image, static_cast<std::uint16_t>(default_image));
            store_f32(rdram, cursor + ob::image_frame, 0.0f);
            break;
        case uimsg::tick: {
            // A change of focus end only clears glide_started: there is no old highlight, trail or
            // timer.
            const std::uint32_t leaf = focus_end(rdram, ctx, cursor);
            if (leaf != word(rdram, data + cu::target)) {
                store_u32(rdram, data + cu::target, leaf);
                store_u32(rdram, data + cu::glide_started, 0);
            }
            if (word(rdram, data + cu::glide_started) != 0) step_glide(rdram, ctx, data, elapsed(rdram, param), 0.0f);
            break;
        }
        case uimsg::layout: {
            const std::uint32_t leaf = focus_end(rdram, ctx, cursor);
            // A set hook is kept; the hook makes the target's draw reach this handler with
            // forward_before.
            if (leaf != 0 && word(rdram, leaf + ob::forward) == 0) store_u32(rdram, leaf + ob::forward, cursor);
            break;
        }
        case uimsg::draw:
            // Draw returns 1 without drawing; the frame is drawn through the target's hook
            // instead.
            result = 1;
            break;
        case uimsg::forward_before:
            // The hook is cleared before the message is checked, so any forwarded message spends
            // it, unlike the box.
            store_u32(rdram, extra + ob::forward, 0);
            if (word(rdram, param + uimsg::wrapped_msg) == uimsg::draw) {
                // The first forwarded draw after a retarget plans a 0.5 glide from the current
                // rectangle to the drawn object's centred highlight.
                if (word(rdram, data + cu::glide_started) == 0) {
                    centred_highlight_rect(rdram, data, extra, data + cu::glide_to);
                    copy_rect(rdram, data + cu::glide_from, data + cu::glide_current);
                    abi::call(rdram, ctx, tween4_init, {data + cu::glide, 0, 0, bits(focus_frame_glide_time)});
                    store_u32(rdram, data + cu::glide_started, 1);
                }
                copy_rect(rdram, cursor + ob::x, data + cu::glide_current);
                abi::call(rdram, ctx, obj_draw_focus_frame, {cursor, 0});
            }
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

// a0 cursor, a1 target, a2 time step (f32). The approach record lives on this call's stack and
// only its target is written: the start, current values and remaining time are whatever the
// stack held, and the cursor takes the stepped current rectangle.
GAME_FUNCTION(ui_cursor_follow_step) {
    const std::uint32_t cursor = arg_u32(ctx, 0);
    const std::uint32_t target = arg_u32(ctx, 1);
    const std::uint32_t dt = arg_u32(ctx, 2);
    // Field offsets of a four-value tween record.
    constexpr std::uint32_t record_size = tween::size(4);
    constexpr std::uint32_t record_current = tween::current(4);
    constexpr std::uint32_t record_target = tween::target(4);
    const std::uint32_t data = cursor_data(rdram, ctx, cursor);
    abi::StackFrame frame(ctx, record_size);
    const std::uint32_t record = frame.at(0);
    // Only the target field is written, at the centred highlight of the given target.
    centred_highlight_rect(rdram, data, target, record + record_target);
    abi::call(rdram, ctx, tween4_step, {record, dt, bits(0.0f)});
    copy_rect(rdram, cursor + ob::x, record + record_current);
}

}  // namespace game
