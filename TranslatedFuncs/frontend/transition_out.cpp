// The outgoing side of a screen transition: the closing screen fades out, a ghost image swells
// over the object that had the focus, up to five items are marked with boxes, and when the
// time is up the state is saved for the next screen, the end message sent and the transition
// removed. The markers glide their boxes from the item's rectangle to the one they were given.

#include <bit>
#include <cstdint>

#include "../support/abi.hpp"
#include "../support/heap_exhausted.hpp"
#include "box_list_records.hpp"
#include "frontend_records.hpp"
#include "game/functions.hpp"
#include "transition_out_records.hpp"
#include "ui_messages.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "transition_words.hpp"
#include "widget_records.hpp"

namespace game {
namespace {

namespace ob = uiobj;
namespace tr = uitransition;
namespace to = transout;
namespace bl = boxlist;

using namespace transition_words;

// Sets the timer to the configured duration and derives per-time rates from it. The root's opacity
// rate is its opacity over the duration, negated, so it reaches 0 as the timer runs out: opacity
// 1.0 over duration 2.0 gives -0.5. The brightness rate is scaled further by dim_factor. The
// root's forward word is pointed at the transition and its input is blocked before the plain
// check, so a plain transition gets these steps but no ghost and no markers.
void activate(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t t, std::uint32_t root, std::uint32_t data) {
    const float duration = f32(rdram, data + tr::out_duration);
    set_f32(rdram, t + ob::timer, duration);
    set_f32(rdram, data + tr::out_parent_fade, -f32(rdram, root + ob::opacity) / duration);
    set_f32(rdram, data + tr::out_parent_dim, (-f32(rdram, root + ob::brightness) / duration) * f32(rdram, to::dim_factor));
    set_u32(rdram, root + ob::forward, t);
    set_u32(rdram, root + ob::state, u32(rdram, root + ob::state) | ob::state_input_blocked);
    if (u32(rdram, data + tr::out_plain) != 0) return;

    const std::uint32_t focus = u32(rdram, data + tr::out_focus);
    // A ghost is made only when there is a focus object and none is recorded yet, so a repeated
    // activate keeps the first ghost.
    if (focus != 0 && u32(rdram, data + tr::out_ghost) == 0) {
        const std::uint32_t ghost = abi::call(rdram, ctx, ui_obj_new, {});
        abi::call(rdram, ctx, ui_obj_attach, {t, ghost});
        set_u32(rdram, data + tr::out_ghost, ghost);
        // The ghost image is picked at random from the range the two image constants give.
        const std::uint32_t image = abi::call(rdram, ctx, rand_range, {to::first_ghost_image, to::last_ghost_image_id});
        const auto header = static_cast<std::int32_t>(abi::call(rdram, ctx, gfx2d_image_header_short, {image}));
        // A header value below 2 counts as one frame, so the animation rate never comes from zero
        // or negative frames. The rate is frames over duration times ghost_anim_factor: 4 frames
        // over 2.0 gives 2.0 times the factor.
        const float frames = static_cast<float>(header >= 2 ? header : 1);
        abi::call(rdram, ctx, ui_obj_set_words_54_5c,
                  {ghost, image, bits(0.0f), bits((frames / duration) * f32(rdram, to::ghost_anim_factor))});
        // The three colour bytes go both to the ghost and into the local data, so the block saved
        // at finish carries the colour too.
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::uint8_t c = vexo::load_u8(rdram, to::ghost_colour + i);
            vexo::store_u8(rdram, ghost + ob::colour + i, c);
            vexo::store_u8(rdram, data + tr::out_ghost_colour + i, c);
        }
        set_u32(rdram, data + tr::out_ghost_image, image);
        // The ghost rectangle starts as the focus's four words at ob::x; tick grows it and draw
        // copies it onto the ghost.
        copy_words(rdram, data + tr::out_ghost_rect, focus + ob::x, 16);
        // The growth rates are proportional to the focus's own size, so a larger focus makes a
        // faster-growing ghost.
        set_f32(rdram, data + tr::out_ghost_grow_w, (f32(rdram, focus + ob::w) / duration) * f32(rdram, to::ghost_grow_w_factor));
        set_f32(rdram, data + tr::out_ghost_grow_h, (f32(rdram, focus + ob::h) / duration) * f32(rdram, to::ghost_grow_h_factor));
        // The ghost fade and the focus scale speed start at 0, so tick leaves the ghost's opacity
        // and the focus's scale unchanged unless something else sets them.
        set_f32(rdram, data + tr::out_ghost_fade, 0.0f);
        set_f32(rdram, data + tr::out_focus_scale_speed, 0.0f);
        set_u32(rdram, to::last_ghost_image, image);
        // The product is taken in double with the f64 factor and narrowed to float only when
        // stored.
        const double fade = (vexo::load_f64(rdram, to::focus_fade_factor) * -static_cast<double>(f32(rdram, focus + ob::opacity))) /
                            static_cast<double>(duration);
        set_f32(rdram, data + tr::out_focus_fade, static_cast<float>(fade));
    }

    // The count is read as signed, so a zero or negative count, or a first id of 0, means no
    // markers.
    const auto count = static_cast<std::int32_t>(u32(rdram, data + tr::out_marker_count));
    const std::uint32_t first_id = u32(rdram, data + tr::out_marker_id);
    if (count <= 0 || first_id == 0) return;
    // The count is capped at markers_max: a count of 8 gives the five ids first_id to first_id+4.
    const std::uint32_t n = count < static_cast<std::int32_t>(to::markers_max) ? static_cast<std::uint32_t>(count) : to::markers_max;
    const std::uint32_t markers = data + tr::out_markers;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t item = abi::call(rdram, ctx, obj_find_by_id, {root, first_id + i});
        // An id with no object under the root is skipped and gets neither a marker nor a box.
        if (item == 0) continue;
        // The item's rectangle goes into a 16-byte stack block whose address is the create
        // parameter. The marker handler's create copies it as the marker's target.
        abi::StackFrame rect(ctx, 16);
        copy_words(rdram, rect.at(0), item + ob::x, 16);
        const std::uint32_t marker = abi::call(rdram, ctx, ui_obj_create_handler, {0, to::marker_handler, rect.at(0)});
        abi::call(rdram, ctx, ui_obj_attach, {item, marker});
        const std::uint32_t used = u32(rdram, markers + bl::count);
        // Boxes are added only while the list has room; items beyond capacity still get a marker
        // but no box.
        if (used < bl::capacity) {
            copy_words(rdram, markers + bl::box_size * used, item + ob::x, 16);
            set_u32(rdram, markers + bl::count, used + 1);
        }
    }
}

// The root's opacity and brightness move by dt times their rates and are held between 0 and their
// ceilings, so an overshoot on the last tick stops at 0.
void tick(std::uint8_t* rdram, std::uint32_t root, std::uint32_t data, float dt) {
    set_f32(rdram, root + ob::opacity,
            held(f32(rdram, root + ob::opacity) + dt * f32(rdram, data + tr::out_parent_fade),
                       f32(rdram, to::root_opacity_ceiling)));
    set_f32(rdram, root + ob::brightness,
            held(f32(rdram, root + ob::brightness) + dt * f32(rdram, data + tr::out_parent_dim),
                       f32(rdram, to::root_brightness_ceiling)));
    const std::uint32_t ghost = u32(rdram, data + tr::out_ghost);
    if (ghost != 0) {
        const float dw = f32(rdram, data + tr::out_ghost_grow_w) * dt;
        const float dh = f32(rdram, data + tr::out_ghost_grow_h) * dt;
        // The rectangle's x and y move back by share q of the growth: with q 0.5 and dw 10, x
        // moves by -5 and the width grows by 10, keeping the centre.
        const float q = f32(rdram, to::ghost_shift_share);
        const std::uint32_t r = data + tr::out_ghost_rect;
        set_f32(rdram, r + 0x0, f32(rdram, r + 0x0) - q * dw);
        set_f32(rdram, r + 0x4, f32(rdram, r + 0x4) - q * dh);
        set_f32(rdram, r + 0x8, f32(rdram, r + 0x8) + dw);
        set_f32(rdram, r + 0xC, f32(rdram, r + 0xC) + dh);
        set_f32(rdram, ghost + ob::opacity, f32(rdram, ghost + ob::opacity) + f32(rdram, data + tr::out_ghost_fade) * dt);
    }
    const std::uint32_t focus = u32(rdram, data + tr::out_focus);
    if (focus != 0) {
        // The same increment goes to both scales, so the focus keeps its aspect.
        const float s = f32(rdram, data + tr::out_focus_scale_speed) * dt;
        set_f32(rdram, focus + ob::scale_x, f32(rdram, focus + ob::scale_x) + s);
        set_f32(rdram, focus + ob::scale_y, f32(rdram, focus + ob::scale_y) + s);
        set_f32(rdram, focus + ob::opacity, f32(rdram, focus + ob::opacity) + f32(rdram, data + tr::out_focus_fade) * dt);
    }
}

// The saved block is allocated once and kept in the global, so later transitions overwrite the
// same block.
void finish(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t t, std::uint32_t root, std::uint32_t data) {
    std::uint32_t saved = u32(rdram, to::saved);
    if (saved == 0) {
        saved = abi::call(rdram, ctx, mem_alloc, {tr::out_size});
        // The block is cleared and filled next: a block of 0 would be written at address 0.
        if (saved == 0) heap_exhausted("ui_transition_out_handler", "saved transition", 1, "block", tr::out_size);
        abi::call(rdram, ctx, memset, {saved, 0, tr::out_size});
        set_u32(rdram, to::saved, saved);
    }
    // Only a transition that is not plain records the ghost's current frame and copies its whole
    // data into the saved block; a plain one leaves the block as it was.
    if (u32(rdram, data + tr::out_plain) == 0) {
        const std::uint32_t ghost = u32(rdram, data + tr::out_ghost);
        if (ghost != 0) set_u32(rdram, data + tr::out_ghost_frame, u32(rdram, ghost + ob::image_frame));
        copy_words(rdram, saved, data, tr::out_size);
    }
    // Unlinks the transition from the root before the end message is sent and the transition is
    // marked removed.
    set_u32(rdram, root + ob::forward, 0);
    const std::uint32_t end_message = u32(rdram, data + tr::out_end_message);
    if (end_message != 0) abi::call(rdram, ctx, obj_send_message, {root, end_message, 0, 0});
    abi::call(rdram, ctx, ui_obj_mark_removed, {t});
}

}  // namespace

// (transition, message, a2, a3): v0 0.
GAME_FUNCTION(ui_transition_out_handler) {
    const std::uint32_t t = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t param = vexo::arg_u32(ctx, 2);
    // The transition's parent is the root it fades; the focus, ghost and markers hang off it.
    const std::uint32_t root = u32(rdram, t + ob::parent);
    // Every message works on the tr::out_size-byte block that obj_local_data gives for t.
    const std::uint32_t data = abi::call(rdram, ctx, obj_local_data, {t, tr::out_size});
    switch (msg) {
        case uimsg::create:
            // param points at a creation block of tr::out_size bytes, copied whole.
            copy_words(rdram, data, param, tr::out_size);
            break;
        case uimsg::activate:
            activate(rdram, ctx, t, root, data);
            break;
        case uimsg::tick:
            // param is the address of the elapsed time, so the float is read from there.
            tick(rdram, root, data, f32(rdram, param));
            break;
        case uimsg::layout: {
            const std::uint32_t focus = u32(rdram, data + tr::out_focus);
            // During layout the focus's effective opacity is copied raw from its faded opacity.
            if (focus != 0) set_u32(rdram, focus + ob::eff_opacity, u32(rdram, focus + ob::opacity));
            break;
        }
        case uimsg::draw: {
            const std::uint32_t ghost = u32(rdram, data + tr::out_ghost);
            if (ghost != 0) {
                copy_words(rdram, ghost + ob::x, data + tr::out_ghost_rect, 16);
                // The ghost is visible only for its own draw call and hidden again afterwards. The
                // focus is drawn next, so it lies over the ghost.
                set_u32(rdram, ghost + ob::state, u32(rdram, ghost + ob::state) | ob::state_visible);
                set_u32(rdram, ghost + ob::eff_opacity, u32(rdram, ghost + ob::opacity));
                abi::call(rdram, ctx, obj_draw, {ghost});
                set_u32(rdram, ghost + ob::state, u32(rdram, ghost + ob::state) & ~ob::state_visible);
                abi::call(rdram, ctx, obj_draw, {u32(rdram, data + tr::out_focus)});
            }
            break;
        }
        case uimsg::timer_expired:
            finish(rdram, ctx, t, root, data);
            break;
        case uimsg::forward_before:
            // param points at the {msg, param, extra} record. Before a forwarded draw, a
            // transition that is not plain overrides the root's effective opacity with
            // root_draw_opacity.
            if (u32(rdram, param + uimsg::wrapped_msg) == uimsg::draw && u32(rdram, data + tr::out_plain) == 0)
                set_u32(rdram, root + ob::eff_opacity, u32(rdram, to::root_draw_opacity));
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, 0);
}

// (marker, message, a2, a3): v0 0. The marker's box glides from its item's rectangle to the
// one it was created with.
GAME_FUNCTION(ui_transition_marker_handler) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t param = vexo::arg_u32(ctx, 2);
    const std::uint32_t item = u32(rdram, m + ob::parent);
    // Marker data is a separate tr::marker_size block; item is the marker's parent, the item it
    // was attached to.
    const std::uint32_t data = abi::call(rdram, ctx, obj_local_data, {m, tr::marker_size});
    switch (msg) {
        case uimsg::create:
            // The target comes from the stack rectangle given at create, and the remaining time is
            // the global transition_time word copied raw.
            copy_words(rdram, data + tr::marker_target, param, 16);
            set_u32(rdram, data + tr::marker_remaining, u32(rdram, to::transition_time));
            break;
        case uimsg::activate:
            // The start values are the item's rectangle at activation, so the box glides from
            // there toward the target given at create.
            copy_words(rdram, data, item + ob::x, 16);
            abi::call(rdram, ctx, tween4_init, {data, 0, 0, 0});
            vexo::store_u8(rdram, m + ob::box_alpha, to::marker_box_alpha);
            set_u32(rdram, item + ob::box_colour, 0);  // colour and alpha: the item's own box goes
            break;
        case uimsg::tick:
            // param is the address of the elapsed time; its word is passed on to the step.
            abi::call(rdram, ctx, tween4_step, {data, u32(rdram, param), 0});
            break;
        case uimsg::draw:
            // Each draw places the marker at the tween's current values.
            copy_words(rdram, m + ob::x, data + tr::marker_current, 16);
            set_u32(rdram, m + ob::eff_opacity, u32(rdram, m + ob::opacity));
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace game
