// The incoming side of a screen transition: the new screen fades in, takes over the ghost of
// the closing screen, and glides the boxes the old screen saved onto its own items (boxes
// bound for one item form a chain drawn by the first of them) or collapses them when it has
// no items; without a saved state one default box glides.

#include <bit>
#include <cstdint>

#include "../support/abi.hpp"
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
namespace ti = transin;
namespace bl = boxlist;

using namespace transition_words;

// Brings in the new screen after the old one closes. The handler copies its creation block on
// create. On activate it starts the timer, fades the root up from zero, has the root forward its
// messages to it and blocks input, and, unless the plain word is set, builds a ghost from the
// block the outgoing side left at to::saved. On the first layout it builds boxes from the saved
// box list and the items found by consecutive ids. Morph and collapse boxes each drive a
// four-component tween over to::transition_time. When the timer expires the root is restored and
// the recorded boxes are ended and removed.
void take_over_ghost(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t t, std::uint32_t data, float duration) {
    // The block the outgoing side left behind; there is nothing to take over when it is absent or
    // recorded no ghost.
    const std::uint32_t saved = u32(rdram, to::saved);
    if (saved == 0 || u32(rdram, saved + tr::out_ghost) == 0) return;
    const std::uint32_t ghost = abi::call(rdram, ctx, ui_obj_new, {});
    abi::call(rdram, ctx, ui_obj_attach, {t, ghost});
    set_u32(rdram, data + tr::in_ghost, ghost);
    const std::uint32_t image = u32(rdram, saved + tr::out_ghost_image);
    // A short from the image header; values below 2 count as one frame, so the rate below always
    // divides a positive count.
    const auto header = static_cast<std::int32_t>(abi::call(rdram, ctx, gfx2d_image_header_short, {image}));
    const float frames = static_cast<float>(header >= 2 ? header : 1);
    // The last word is the frame count over the duration, scaled by ghost_anim_factor: 8 frames
    // over 0.5 gives 16 times the factor.
    abi::call(rdram, ctx, ui_obj_set_words_54_5c,
              {ghost, image, bits(0.0f), bits((frames / duration) * f32(rdram, ti::ghost_anim_factor))});
    // The ghost resumes on the frame the old ghost showed.
    set_u32(rdram, ghost + ob::image_frame, u32(rdram, saved + tr::out_ghost_frame));
    // Only three colour bytes are copied from the saved block.
    for (std::uint32_t i = 0; i < 3; ++i)
        vexo::store_u8(rdram, ghost + ob::colour + i, vexo::load_u8(rdram, saved + tr::out_ghost_colour + i));
    // Four floats x, y, w, h, which the tick resizes and the draw copies onto the ghost.
    copy_words(rdram, data + tr::in_ghost_rect, saved + tr::out_ghost_rect, 16);
    // With both growth rates at zero, the tick's resize of the rectangle adds nothing.
    set_f32(rdram, data + tr::in_ghost_grow_w, 0.0f);
    set_f32(rdram, data + tr::in_ghost_grow_h, 0.0f);
    // Reaches zero opacity as the timer ends: opacity 1 over a duration of 0.5 gives -2 per unit
    // of time.
    set_f32(rdram, data + tr::in_ghost_fade, -f32(rdram, ghost + ob::opacity) / duration);
}

// Creates a box with the given handler and creation argument and attaches it to the transition.
// Only the first in_boxes_count boxes are recorded, and timer_expired ends and removes only those.
std::uint32_t make_box(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t t, std::uint32_t handler, std::uint32_t arg,
                       std::uint32_t data, std::uint32_t& slot) {
    const std::uint32_t box = abi::call(rdram, ctx, ui_obj_create_handler, {0, handler, arg});
    abi::call(rdram, ctx, ui_obj_attach, {t, box});
    if (slot < tr::in_boxes_count) set_u32(rdram, data + tr::in_boxes + 4 * slot++, box);
    return box;
}

std::uint32_t make_morph(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t t, std::uint32_t data, std::uint32_t& slot,
                         std::uint32_t start, std::uint32_t target, std::uint32_t item) {
    // The creation block lives in a stack frame for this call; the morph handler's create copies
    // start, target and item out of it.
    abi::StackFrame block(ctx, tr::morph_block_size);
    copy_words(rdram, block.at(tr::morph_block_start), start, 16);
    copy_words(rdram, block.at(tr::morph_block_target), target, 16);
    set_u32(rdram, block.at(tr::morph_block_item), item);
    return make_box(rdram, ctx, t, ti::morph_handler, block.at(0), data, slot);
}

void build(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t t) {
    // Holds the creation block that the handler's create copied in.
    const std::uint32_t data = abi::call(rdram, ctx, obj_local_data, {t, tr::in_size});
    const std::uint32_t root = u32(rdram, t + ob::parent);
    const auto requested = static_cast<std::int32_t>(u32(rdram, data + tr::in_item_count));
    // The requested item count, clamped to 0..5: -2 gives 0 and 7 gives 5.
    const std::uint32_t n = requested <= 0 ? 0 : (requested < 5 ? static_cast<std::uint32_t>(requested) : 5u);

    // Two box lists (old and new), then the new items and the match index.
    abi::StackFrame frame(ctx, 2 * bl::size + 2 * bl::index_size);
    const std::uint32_t old_list = frame.at(0);
    const std::uint32_t new_list = frame.at(bl::size);
    const std::uint32_t items = frame.at(2 * bl::size);
    const std::uint32_t index = frame.at(2 * bl::size + bl::index_size);
    const std::uint32_t saved = u32(rdram, to::saved);
    // With no saved block the count is 0, which brings in the default box below.
    if (saved != 0)
        copy_words(rdram, old_list, saved + tr::out_markers, bl::size);
    else
        set_u32(rdram, old_list + bl::count, 0);
    // The count comes from a block the old screen filled; the lists hold five boxes.
    if (u32(rdram, old_list + bl::count) > bl::capacity) set_u32(rdram, old_list + bl::count, bl::capacity);
    // One square box at (pos, pos) of side size stands in for a screen that saved none.
    if (u32(rdram, old_list + bl::count) == 0) {
        const float pos = f32(rdram, ti::default_box_pos);
        const float size = f32(rdram, ti::default_box_size);
        set_f32(rdram, old_list + bl::box_x, pos);
        set_f32(rdram, old_list + bl::box_y, pos);
        set_f32(rdram, old_list + bl::box_w, size);
        set_f32(rdram, old_list + bl::box_h, size);
        set_u32(rdram, old_list + bl::count, 1);
    }
    abi::call(rdram, ctx, ui_box_list_sort, {old_list});

    set_u32(rdram, new_list + bl::count, 0);
    std::uint32_t found = 0;
    const std::uint32_t first_id = u32(rdram, data + tr::in_item_id);
    // Ids run from first_id; missing ones are skipped and items stay packed. Ids 10..12 with 11
    // missing give found 2, with item 12 in entry 1.
    if (first_id != 0) {
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t item = abi::call(rdram, ctx, obj_find_by_id, {root, first_id + i});
            if (item == 0) continue;
            set_u32(rdram, items + 4 * found, item);
            // The item's x, y, w, h become its box in the new list.
            copy_words(rdram, new_list + bl::box_size * found, item + ob::x, 16);
            ++found;
            set_u32(rdram, new_list + bl::count, found);
        }
    }

    const std::uint32_t old_count = u32(rdram, old_list + bl::count);
    std::uint32_t slot = 0;
    // No items: each old box collapses where it was.
    if (found == 0) {
        set_u32(rdram, ti::no_items_word, 0);
        for (std::uint32_t i = 0; i < old_count; ++i)
            make_box(rdram, ctx, t, ti::collapse_handler, old_list + bl::box_size * i, data, slot);
    } else if (found < old_count) {
        // More old boxes than items: match fills the index for each old box, and the old count is
        // read again after the call.
        abi::call(rdram, ctx, ui_box_list_match, {old_list, new_list, index});
        const std::uint32_t matched = u32(rdram, old_list + bl::count);
        std::uint32_t previous = 0;
        for (std::uint32_t i = 0; i < matched && i < bl::capacity; ++i) {
            const std::uint32_t x = u32(rdram, index + 4 * i);
            // An index outside the lists gives item 0, so that morph glides without taking over an
            // item.
            const std::uint32_t item = x < bl::capacity ? u32(rdram, items + 4 * x) : 0;
            const std::uint32_t box = make_morph(rdram, ctx, t, data, slot, old_list + bl::box_size * i,
                                                 new_list + bl::box_size * i, item);
            // Boxes bound for one item join the chain its first box draws.
            if (i > 0 && x == u32(rdram, index + 4 * (i - 1))) {
                // Inserts the box right after the previous one. For boxes A, B, C bound for one
                // item the chain runs A to B to C and ends in the 0 link the last box keeps.
                set_u32(rdram, box + ob::link_a4, u32(rdram, previous + ob::link_a4));
                set_u32(rdram, previous + ob::link_a4, box);
            }
            previous = box;
        }
    } else {
        // At least as many items as old boxes: one morph per found item, and an index beyond
        // capacity targets entry 0.
        abi::call(rdram, ctx, ui_box_list_match, {old_list, new_list, index});
        for (std::uint32_t i = 0; i < found; ++i) {
            const std::uint32_t x = u32(rdram, index + 4 * i);
            make_morph(rdram, ctx, t, data, slot, old_list + bl::box_size * i,
                       new_list + bl::box_size * (x < bl::capacity ? x : 0), u32(rdram, items + 4 * i));
        }
    }

    // Freed and cleared so a later incoming transition starts without this saved state.
    if (saved != 0) abi::call(rdram, ctx, mem_free, {saved});
    set_u32(rdram, to::saved, 0);
}

}  // namespace

// a0 transition: its morph or collapse boxes, once the new screen's items have their places.
GAME_FUNCTION(ui_transition_in_build) { build(rdram, ctx, vexo::arg_u32(ctx, 0)); }

// (transition, message, a2, a3): v0 0.
GAME_FUNCTION(ui_transition_in_handler) {
    const std::uint32_t t = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t param = vexo::arg_u32(ctx, 2);
    const std::uint32_t root = u32(rdram, t + ob::parent);
    const std::uint32_t data = abi::call(rdram, ctx, obj_local_data, {t, tr::in_size});
    const std::uint32_t ghost = u32(rdram, data + tr::in_ghost);
    switch (msg) {
        case uimsg::create:
            copy_words(rdram, data, param, tr::in_size);
            break;
        case uimsg::activate: {
            const float duration = f32(rdram, data + tr::in_duration);
            set_f32(rdram, t + ob::timer, duration);
            // The tick adds this per time step, so the root rises from 0 by root_fade_amount over
            // the duration.
            set_f32(rdram, data + tr::in_parent_fade, f32(rdram, ti::root_fade_amount) / duration);
            set_f32(rdram, root + ob::opacity, 0.0f);
            // Forwarding and the input block both stay until timer_expired undoes them.
            set_u32(rdram, root + ob::forward, t);
            set_u32(rdram, root + ob::state, u32(rdram, root + ob::state) | ob::state_input_blocked);
            if (u32(rdram, data + tr::in_plain) == 0) take_over_ghost(rdram, ctx, t, data, duration);
            // Makes the first layout after activation build the boxes, and only once.
            set_u32(rdram, data + tr::in_built, 0);
            break;
        }
        case uimsg::tick: {
            const float dt = f32(rdram, param);
            set_f32(rdram, root + ob::opacity,
                    held(f32(rdram, root + ob::opacity) + dt * f32(rdram, data + tr::in_parent_fade),
                         f32(rdram, ti::root_opacity_ceiling)));
            if (ghost != 0) {
                const float dw = f32(rdram, data + tr::in_ghost_grow_w) * dt;
                const float dh = f32(rdram, data + tr::in_ghost_grow_h) * dt;
                const float q = f32(rdram, ti::ghost_shift_share);
                const std::uint32_t r = data + tr::in_ghost_rect;
                // Grows the rectangle by dw, dh while shifting its corner by the share q. With q
                // 0.5 it stays centred: w grows 4 and x moves back 2.
                set_f32(rdram, r + 0x0, f32(rdram, r + 0x0) - q * dw);
                set_f32(rdram, r + 0x4, f32(rdram, r + 0x4) - q * dh);
                set_f32(rdram, r + 0x8, f32(rdram, r + 0x8) + dw);
                set_f32(rdram, r + 0xC, f32(rdram, r + 0xC) + dh);
                set_f32(rdram, ghost + ob::opacity, f32(rdram, ghost + ob::opacity) + f32(rdram, data + tr::in_ghost_fade) * dt);
            }
            break;
        }
        case uimsg::layout:
            if (u32(rdram, data + tr::in_built) == 0) {
                abi::call(rdram, ctx, ui_transition_in_build, {t});
                set_u32(rdram, data + tr::in_built, 1);
            }
            break;
        case uimsg::draw:
            if (ghost != 0) {
                // The draw puts the glided rectangle onto the ghost and uses its opacity as the
                // effective one.
                copy_words(rdram, ghost + ob::x, data + tr::in_ghost_rect, 16);
                set_u32(rdram, ghost + ob::eff_opacity, u32(rdram, ghost + ob::opacity));
            }
            break;
        case uimsg::timer_expired: {
            // Unblocks input before the end message, so the root takes input when it handles that
            // message.
            set_u32(rdram, root + ob::state, u32(rdram, root + ob::state) & ~ob::state_input_blocked);
            const std::uint32_t end_message = u32(rdram, data + tr::in_end_message);
            if (end_message != 0) abi::call(rdram, ctx, obj_send_message, {root, end_message, 0, 0});
            set_u32(rdram, root + ob::forward, 0);
            set_u32(rdram, root + ob::opacity, u32(rdram, ti::root_end_opacity));
            if (ghost != 0) abi::call(rdram, ctx, ui_obj_mark_removed, {ghost});
            // msg_end lets each morph hand its item back before removal.
            for (std::uint32_t i = 0; i < tr::in_boxes_count; ++i) {
                const std::uint32_t box = u32(rdram, data + tr::in_boxes + 4 * i);
                if (box == 0) continue;
                abi::call(rdram, ctx, obj_send_message, {box, ti::msg_end, 0, 0});
                abi::call(rdram, ctx, ui_obj_mark_removed, {box});
            }
            abi::call(rdram, ctx, ui_obj_mark_removed, {t});
            break;
        }
        case uimsg::forward_before:
            // While the root's draw passes through here, its effective opacity is replaced unless
            // the transition is plain.
            if (u32(rdram, param + uimsg::wrapped_msg) == uimsg::draw && u32(rdram, data + tr::in_plain) == 0)
                set_u32(rdram, root + ob::eff_opacity, u32(rdram, ti::root_draw_opacity));
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, 0);
}

// (morph box, message, a2, a3): v0 1 for a draw, which the box does itself when its item draws.
GAME_FUNCTION(ui_transition_morph_handler) {
    const std::uint32_t m = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t param = vexo::arg_u32(ctx, 2);
    const std::uint32_t data = abi::call(rdram, ctx, obj_local_data, {m, tr::morph_size});
    const std::uint32_t item = u32(rdram, data + tr::morph_item);
    std::int32_t result = 0;
    switch (msg) {
        case uimsg::create:
            copy_words(rdram, data + tr::glide_start, param + tr::morph_block_start, 16);
            copy_words(rdram, data + tr::glide_target, param + tr::morph_block_target, 16);
            set_u32(rdram, data + tr::morph_item, u32(rdram, param + tr::morph_block_item));
            // The duration stays as raw float bits; tween4_init gets them as its time argument and
            // the fade divides by them.
            set_u32(rdram, data + tr::morph_duration, u32(rdram, to::transition_time));
            set_u32(rdram, m + ob::timer, u32(rdram, to::transition_time));
            set_u32(rdram, m + ob::style, u32(rdram, m + ob::style) | ti::morph_style);
            break;
        case uimsg::activate: {
            vexo::store_u8(rdram, m + ob::box_alpha, ti::box_alpha);
            set_u32(rdram, m + ob::rel_w, u32(rdram, ti::morph_rel_size));
            set_u32(rdram, m + ob::rel_h, u32(rdram, ti::morph_rel_size));
            // Takes over the item only if nothing forwards it yet. Its box colour is saved and
            // hidden and its messages come here, so the first box bound for an item heads the
            // chain.
            if (item != 0 && u32(rdram, item + ob::forward) == 0) {
                set_u32(rdram, data + tr::morph_saved_box, u32(rdram, item + ob::box_colour));
                set_u32(rdram, item + ob::box_colour, 0);
                set_u32(rdram, item + ob::forward, m);
            }
            const std::uint32_t duration = u32(rdram, data + tr::morph_duration);
            // With no start or target blocks the values copied on create stay, and the current
            // values restart from the start.
            abi::call(rdram, ctx, tween4_init, {data, 0, 0, duration});
            // A zero target width or height fades the box out over the duration; otherwise
            // morph_fade is left as it was.
            if (f32(rdram, data + tr::glide_target + 8) == 0.0f || f32(rdram, data + tr::glide_target + 12) == 0.0f)
                set_f32(rdram, data + tr::morph_fade, -f32(rdram, m + ob::opacity) / std::bit_cast<float>(duration));
            break;
        }
        case uimsg::tick: {
            // Passes the time step's bits with rate 0, so the tween uses its default rate.
            abi::call(rdram, ctx, tween4_step, {data, u32(rdram, param), 0});
            const float dt = f32(rdram, param);
            set_f32(rdram, m + ob::opacity,
                    held(f32(rdram, m + ob::opacity) + f32(rdram, data + tr::morph_fade) * dt,
                         f32(rdram, ti::morph_opacity_ceiling)));
            break;
        }
        case uimsg::draw:
            // Returning 1 for the box's own draw; the drawing happens when the item's forwarded
            // draw arrives below.
            result = 1;
            break;
        case uimsg::forward_before:
            if (u32(rdram, param + uimsg::wrapped_msg) == uimsg::draw) {
                // The chain ends with a link of 0; five boxes at most are ever made.
                std::uint32_t box = m;
                // Walks the chain from this box, drawing each at its tween's current rectangle.
                for (std::uint32_t k = 0; box != 0 && k < tr::in_boxes_count; ++k) {
                    const std::uint32_t d = abi::call(rdram, ctx, obj_local_data, {box, tr::morph_size});
                    copy_words(rdram, box + ob::x, d + tr::glide_current, 16);
                    set_u32(rdram, box + ob::eff_opacity, u32(rdram, box + ob::opacity));
                    abi::call(rdram, ctx, obj_draw, {box});
                    box = u32(rdram, box + ob::link_a4);
                }
            }
            break;
        case ti::msg_end:
            // Gives back the item only if it still forwards to this box, restoring the saved box
            // colour.
            if (item != 0 && u32(rdram, item + ob::forward) == m) {
                set_u32(rdram, item + ob::box_colour, u32(rdram, data + tr::morph_saved_box));
                set_u32(rdram, item + ob::forward, 0);
            }
            // Snaps the glide to its target.
            abi::call(rdram, ctx, tween4_finish, {data});
            vexo::store_u16(rdram, m + ob::image, 0);
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, result);
}

// (collapse box, message, a2, a3): v0 0. The box shrinks to a point inside where it started
// and fades out.
GAME_FUNCTION(ui_transition_collapse_handler) {
    const std::uint32_t c = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t param = vexo::arg_u32(ctx, 2);
    const std::uint32_t data = abi::call(rdram, ctx, obj_local_data, {c, tr::collapse_size});
    switch (msg) {
        case uimsg::create:
            copy_words(rdram, data + tr::glide_start, param, 16);
            set_u32(rdram, data + tr::collapse_duration, u32(rdram, to::transition_time));
            break;
        case uimsg::activate: {
            vexo::store_u8(rdram, c + ob::box_alpha, ti::box_alpha);
            const float k = f32(rdram, ti::collapse_point);
            const float size = f32(rdram, ti::collapse_box_size);
            const std::uint32_t s = data + tr::glide_start;
            const std::uint32_t g = data + tr::glide_target;
            // The target corner lies inside the start box at share k. k 0.5 and a start of (10,
            // 20, 40, 60) give (30, 50), with both sides set to size.
            set_f32(rdram, g + 0x0, f32(rdram, s + 0x0) + f32(rdram, s + 0x8) * k);
            set_f32(rdram, g + 0x4, f32(rdram, s + 0x4) + f32(rdram, s + 0xC) * k);
            set_f32(rdram, g + 0x8, size);
            set_f32(rdram, g + 0xC, size);
            const std::uint32_t duration = u32(rdram, data + tr::collapse_duration);
            abi::call(rdram, ctx, tween4_init, {data, 0, 0, duration});
            // Fades to zero opacity over the duration.
            set_f32(rdram, data + tr::collapse_fade, -f32(rdram, c + ob::opacity) / std::bit_cast<float>(duration));
            break;
        }
        case uimsg::tick:
            abi::call(rdram, ctx, tween4_step, {data, u32(rdram, param), 0});
            // Unlike the morph box, the opacity here is not held at a ceiling.
            set_f32(rdram, c + ob::opacity, f32(rdram, c + ob::opacity) + f32(rdram, data + tr::collapse_fade) * f32(rdram, param));
            break;
        case uimsg::draw:
            copy_words(rdram, c + ob::x, data + tr::glide_current, 16);
            set_u32(rdram, c + ob::eff_opacity, u32(rdram, c + ob::opacity));
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, 0);
}

}  // namespace game
