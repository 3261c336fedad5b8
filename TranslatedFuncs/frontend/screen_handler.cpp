// The behaviour every screen shares: one front-end sound per message and frame, the focus
// highlight and the whole-screen drawing with the queued boxes on top, and the decorations a
// screen gets on activation (focus cursors, the incoming transition, the highlighted child,
// the view child, the random seed) and on its change (the outgoing transition).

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
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"
#include "widget_records.hpp"

namespace game {
namespace {

namespace ob = uiobj;
namespace tr = uitransition;

using vexo::arg_u32;
using vexo::load_f32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// The frame on which each group of messages last asked for its sound.
constexpr std::uint32_t activate_sound_frame = 0x801027CC;
constexpr std::uint32_t changed_sound_frame = 0x801027C8;
constexpr std::uint32_t action_ab_sound_frame = 0x801027C0;
constexpr std::uint32_t action_c_sound_frame = 0x801027C4;
constexpr std::uint32_t game_frame_counter = 0x80104E70;
constexpr std::uint32_t game_flags = 0x801659C8;
constexpr std::uint32_t flag_random_sounds = 0x800;
// The random sound table: entry k holds its sound id in its second halfword.
constexpr std::uint32_t random_sound_ids = 0x800F5452;
constexpr std::uint32_t random_sound_stride = 4;
constexpr std::uint32_t random_sound_last = 18;

constexpr std::uint32_t activate_sound = 506;
constexpr std::uint32_t changed_sound = 508;
constexpr std::uint32_t action_ab_sound = 514;
constexpr std::uint32_t action_c_sound = 500;

constexpr std::uint32_t highlight_colour = 0x801029F0;      // 3 bytes
constexpr std::uint32_t highlight_brightness = 0x800F54E8;  // f32
constexpr std::uint32_t root_brightness = 0x800F56EC;       // f32
constexpr std::uint32_t child_brightness = 0x800F56F0;      // f32
constexpr std::uint32_t skip_seed_factor = 0x800F56F4;      // f32
constexpr std::uint32_t default_in_duration = 0x800F5980;   // f32
constexpr std::uint32_t default_out_duration = 0x800F597C;  // f32
// The word through which the transition creators hand the chosen duration to the block.
constexpr std::uint32_t duration_scratch = 0x801258A0;

constexpr std::uint32_t transition_in_handler = 0x0041E93C;
constexpr std::uint32_t transition_out_handler = 0x0041D730;
constexpr std::uint32_t transition_out_end_message = 30;

constexpr float view_child_duration = -1.0f;  // a random duration for each burst
constexpr std::uint32_t view_child_count = 0;

constexpr std::uint32_t style_no_layout = 0x400000;
constexpr std::uint32_t style_mode_image = 0x1000;
constexpr std::int16_t default_cursor_image = 3385;
constexpr std::int16_t low_mode_image = 3221;
constexpr std::int16_t high_mode_image = 3222;

using screen_helpers::bits;

std::uint32_t sound_frame_word(std::uint32_t msg) {
    switch (msg) {
        case uimsg::activate:
            return activate_sound_frame;
        case uimsg::changed:
            return changed_sound_frame;
        case uimsg::action_a:
        case uimsg::action_b:
            return action_ab_sound_frame;
        case uimsg::action_c:
            return action_c_sound_frame;
        default:
            return 0;
    }
}

std::uint32_t message_sound(std::uint32_t msg) {
    switch (msg) {
        case uimsg::activate:
            return activate_sound;
        case uimsg::changed:
            return changed_sound;
        case uimsg::action_c:
            return action_c_sound;
        default:
            return action_ab_sound;
    }
}

// At most one sound per group and frame; a frame in which the sequence record holds the
// sounds back still counts as served.
void request_sound(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t msg, std::uint32_t sound_flag) {
    const std::uint32_t frame_word = sound_frame_word(msg);
    const std::uint32_t frame = load_u32(rdram, game_frame_counter);
    if (sound_flag == 0 || load_u32(rdram, frame_word) == frame) return;
    if (abi::call(rdram, ctx, current_rec_field38, {}) == 0) {
        std::uint32_t sound = message_sound(msg);
        if ((load_u32(rdram, game_flags) & flag_random_sounds) != 0) {
            const std::uint32_t k = abi::call(rdram, ctx, rand_range, {0, random_sound_last});
            sound = vexo::load_u16(rdram, random_sound_ids + random_sound_stride * k);
        }
        abi::call(rdram, ctx, snd_req_server_a_ex, {sound});
    }
    store_u32(rdram, frame_word, frame);
}

// The end of the focus chain and everything below it shine with the highlight brightness; the
// end itself also takes the highlight colour.
void highlight_focus(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    const std::uint32_t leaf = abi::call(rdram, ctx, obj_focus_leaf, {obj});
    if (leaf == 0) return;
    const float brightness = load_f32(rdram, highlight_brightness);
    store_f32(rdram, leaf + ob::eff_brightness, brightness);
    for (std::uint32_t i = 0; i < 3; ++i)
        vexo::store_u8(rdram, leaf + ob::eff_colour + i, vexo::load_u8(rdram, highlight_colour + i));
    for (std::uint32_t d = abi::call(rdram, ctx, ui_obj_next_in_tree, {leaf, 0}); d != 0;
         d = abi::call(rdram, ctx, ui_obj_next_in_tree, {leaf, d}))
        store_f32(rdram, d + ob::eff_brightness, brightness);
}

std::uint32_t add_cursor(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t handler, float mx,
                         float my) {
    const std::uint32_t cursor = frontend::make_cursor(rdram, ctx, handler, mx, my);
    abi::call(rdram, ctx, ui_obj_attach, {obj, cursor});
    store_u32(rdram, obj + ob::cursor, cursor);
    return cursor;
}

// A duration above 0.0 stands; 0.0, a negative one and NaN ask for the default.
float chosen_duration(std::uint8_t* rdram, float requested, std::uint32_t default_duration) {
    store_f32(rdram, duration_scratch, requested > 0.0f ? requested : load_f32(rdram, default_duration));
    return load_f32(rdram, duration_scratch);
}

}  // namespace

// a0 object, a1 handled flag, a2 sound flag, a3 message, stack +0x10 and +0x14 the message's
// arguments: v0 the handled flag, or 1 once a root has drawn.
GAME_FUNCTION(ui_default_handler) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t handled = arg_u32(ctx, 1);
    const std::uint32_t sound_flag = arg_u32(ctx, 2);
    const std::uint32_t msg = arg_u32(ctx, 3);
    std::uint32_t result = handled;
    switch (msg) {
        case uimsg::activate:
        case uimsg::changed:
        case uimsg::action_a:
        case uimsg::action_b:
        case uimsg::action_c:
            request_sound(rdram, ctx, msg, sound_flag);
            break;
        case uimsg::draw:
            highlight_focus(rdram, ctx, obj);
            if (load_u32(rdram, obj + ob::parent) == 0) {
                if (handled == 0)
                    abi::call(
                        rdram, ctx, obj_call_handler,
                        {obj, uimsg::draw, vexo::stack_arg_u32(rdram, ctx, 0), vexo::stack_arg_u32(rdram, ctx, 1)});
                abi::call(rdram, ctx, ui_box_queue_draw, {});
                result = 1;
            }
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

// a0 object, a1 plain, a2 end message, a3 first cursor flag, stack +0x10 second cursor flag,
// +0x14 item id, +0x18 item count. On activation: the cursors and the incoming transition.
GAME_FUNCTION(ui_handler_common_a) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t plain = arg_u32(ctx, 1);
    const std::uint32_t end_message = arg_u32(ctx, 2);
    const std::uint32_t box_cursor = arg_u32(ctx, 3);
    const std::uint32_t bracket_cursor = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t item_id = vexo::stack_arg_u32(rdram, ctx, 1);
    const std::uint32_t item_count = vexo::stack_arg_u32(rdram, ctx, 2);
    if (box_cursor != 0)
        add_cursor(rdram, ctx, obj, frontend::box_cursor_handler, frontend::box_cursor_margin_x,
                   frontend::box_cursor_margin_y);
    if (bracket_cursor != 0)
        add_cursor(rdram, ctx, obj, frontend::bracket_cursor_handler, frontend::bracket_cursor_margin,
                   frontend::bracket_cursor_margin);
    abi::call(rdram, ctx, ui_add_transition_in, {obj, bits(0.0f), end_message, plain, item_id, item_count});
}

// a0 object, a1 plain, a2 focus flag, a3 not read, stack +0x10 marker id, +0x14 marker count.
// On change: the outgoing transition, handed the focus end when asked, and no focus left.
GAME_FUNCTION(ui_handler_common_b) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t plain = arg_u32(ctx, 1);
    const std::uint32_t focus_flag = arg_u32(ctx, 2);
    const std::uint32_t marker_id = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t marker_count = vexo::stack_arg_u32(rdram, ctx, 1);
    const std::uint32_t focus = focus_flag != 0 ? abi::call(rdram, ctx, obj_focus_leaf, {obj}) : 0;
    abi::call(rdram, ctx, ui_add_transition_out,
              {obj, bits(0.0f), transition_out_end_message, plain, focus, marker_id, marker_count});
    store_u32(rdram, obj + ob::focus, 0);
}

// a0 object, a1 view flag, a2 highlight id, a3 view value a, stack +0x10 view value b. After the
// cursors on activation: brightness, the view child and a seed from the skip time.
GAME_FUNCTION(ui_handler_common_c) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    const std::uint32_t view_flag = arg_u32(ctx, 1);
    const std::uint32_t highlight_id = arg_u32(ctx, 2);
    const std::uint32_t view_a = arg_u32(ctx, 3);
    const std::uint32_t view_b = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t highlighted = abi::call(rdram, ctx, ui_obj_find_descendant, {obj, highlight_id});
    store_f32(rdram, obj + ob::brightness, load_f32(rdram, root_brightness));
    if (highlighted != 0) store_f32(rdram, highlighted + ob::brightness, load_f32(rdram, child_brightness));
    if (view_flag != 0) {
        const std::uint32_t view = abi::call(rdram, ctx, ui_view_child_create, {obj, view_a, view_b});
        abi::call(rdram, ctx, ui_view_child_set, {view, bits(view_child_duration), view_child_count});
    }
    abi::call(rdram, ctx, ui_take_skip, {});
    const float skip = vexo::fpr_f32(ctx, 0);
    const std::int32_t seed = abi::truncate_to_s32(skip * load_f32(rdram, skip_seed_factor));
    if (seed != 0) abi::call(rdram, ctx, rand_seed, {static_cast<std::uint32_t>(seed)});
}

// a0 parent, a1 duration (f32), a2 end message, a3 plain, stack +0x10 item id, +0x14 item count.
GAME_FUNCTION(ui_add_transition_in) {
    const std::uint32_t parent = arg_u32(ctx, 0);
    const float duration = chosen_duration(rdram, std::bit_cast<float>(arg_u32(ctx, 1)), default_in_duration);
    const std::uint32_t end_message = arg_u32(ctx, 2);
    const std::uint32_t plain = arg_u32(ctx, 3);
    const std::uint32_t item_id = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t item_count = vexo::stack_arg_u32(rdram, ctx, 1);
    abi::StackFrame frame(ctx, tr::in_size);
    const std::uint32_t block = frame.at(0);
    for (std::uint32_t off = 0; off < tr::in_size; off += 4) store_u32(rdram, block + off, 0);
    store_f32(rdram, block + tr::in_duration, duration);
    store_u32(rdram, block + tr::in_plain, plain);
    store_u32(rdram, block + tr::in_end_message, end_message);
    store_u32(rdram, block + tr::in_item_id, item_id);
    store_u32(rdram, block + tr::in_item_count, item_count);
    const std::uint32_t obj = abi::call(rdram, ctx, ui_obj_create_handler, {0, transition_in_handler, block});
    abi::call(rdram, ctx, ui_obj_attach, {parent, obj});
}

// a0 parent, a1 duration (f32), a2 end message, a3 plain, stack +0x10 focus object, +0x14
// marker id, +0x18 marker count.
GAME_FUNCTION(ui_add_transition_out) {
    const std::uint32_t parent = arg_u32(ctx, 0);
    const float duration = chosen_duration(rdram, std::bit_cast<float>(arg_u32(ctx, 1)), default_out_duration);
    const std::uint32_t end_message = arg_u32(ctx, 2);
    const std::uint32_t plain = arg_u32(ctx, 3);
    const std::uint32_t focus = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t marker_id = vexo::stack_arg_u32(rdram, ctx, 1);
    const std::uint32_t marker_count = vexo::stack_arg_u32(rdram, ctx, 2);
    abi::StackFrame frame(ctx, tr::out_size);
    const std::uint32_t block = frame.at(0);
    for (std::uint32_t off = 0; off < tr::out_size; off += 4) store_u32(rdram, block + off, 0);
    store_f32(rdram, block + tr::out_duration, duration);
    store_u32(rdram, block + tr::out_plain, plain);
    store_u32(rdram, block + tr::out_focus, focus);
    store_u32(rdram, block + tr::out_marker_id, marker_id);
    store_u32(rdram, block + tr::out_marker_count, marker_count);
    store_u32(rdram, block + tr::out_end_message, end_message);
    const std::uint32_t obj = abi::call(rdram, ctx, ui_obj_create_handler, {0, transition_out_handler, block});
    abi::call(rdram, ctx, ui_obj_attach, {parent, obj});
}

// A handler that handles nothing.
GAME_FUNCTION(ui_return_zero) { vexo::return_s32(ctx, 0); }

// a0 object: an object that shows an image shows the picture of the current video mode.
GAME_FUNCTION(ui_set_mode_image) {
    const std::uint32_t obj = arg_u32(ctx, 0);
    if (vexo::load_s16(rdram, obj + ob::image) == 0) return;
    const bool high = abi::call(rdram, ctx, video_mode_word, {}) != 0;
    vexo::store_u16(rdram, obj + ob::image, static_cast<std::uint16_t>(high ? high_mode_image : low_mode_image));
    store_u32(rdram, obj + ob::style, load_u32(rdram, obj + ob::style) | style_mode_image);
}

// a0 id, a1 handler, a2 creation argument: v0 a new object left out of its parent's layout,
// with the default cursor image unless it has one.
GAME_FUNCTION(ui_create_cursor_object) {
    const std::uint32_t obj =
        abi::call(rdram, ctx, ui_obj_create_handler, {arg_u32(ctx, 0), arg_u32(ctx, 1), arg_u32(ctx, 2)});
    store_u32(rdram, obj + ob::style, load_u32(rdram, obj + ob::style) | style_no_layout);
    if (vexo::load_s16(rdram, obj + ob::image) == 0)
        abi::call(rdram, ctx, ui_obj_set_words_54, {obj, static_cast<std::uint32_t>(default_cursor_image), bits(0.0f)});
    vexo::return_s32(ctx, static_cast<std::int32_t>(obj));
}

}  // namespace game
