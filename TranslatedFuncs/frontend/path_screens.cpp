// Screens that keep the front end waiting while a scripted camera path plays: one starts a scene
// for its path, one plays a path of the scene that is loaded; both close when the path ends or
// when the player skips it after its minimum time. Beside them a screen that shows one image for
// a fixed time, and a handler that fades an object in.

#include <cstdint>

#include "../core/game_records.hpp"
#include "../gfx/gfx_state_records.hpp"
#include "../scene/frame_driver_records.hpp"
#include "../state/match_records.hpp"
#include "../support/abi.hpp"
#include "frontend_records.hpp"
#include "game/functions.hpp"
#include "path_screen_records.hpp"
#include "ui_messages.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ob = uiobj;
namespace ps = path_screen;

constexpr std::uint32_t no_music = 0xFFFFFFFFu;

// The four argument registers of a handler call (the object, the message id, its parameter and one
// extra word), read once so every case sees the same values.
struct Message {
    std::uint32_t obj;
    std::uint32_t msg;
    std::uint32_t param;
    std::uint32_t extra;
};

Message message(MipsContext* ctx) {
    return {vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3)};
}

// Every message ends with the default screen behaviour, without front-end sounds.
void hand_on(std::uint8_t* rdram, MipsContext* ctx, const Message& m, std::uint32_t handled) {
    // The handled flag goes to the default handler as its second argument, and whatever that
    // handler returns becomes this handler's return value; only the uimsg::changed cases set
    // handled to 1.
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(rdram, ctx, ui_default_handler,
                                                              {m.obj, handled, 0, m.msg, m.param, m.extra})));
}

// Message 3 builds the outgoing transition, which ends with the closing message.
void start_closing(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t highlight) {
    // The outgoing transition is told to end with ps::msg_closed (30), so the same handler later
    // receives that message and runs finish_closing; highlight is 1 for the path screens and 0 for
    // the image screen.
    abi::call(rdram, ctx, ui_handler_common_b, {obj, 0, 0, ps::msg_closed, 1, highlight});
}

// Runs the deferred calls first, then only marks the screen; it is freed at a later reap, since
// objects are not freed while messages are being delivered.
void finish_closing(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    abi::call(rdram, ctx, ui_run_deferred, {});
    abi::call(rdram, ctx, ui_obj_mark_removed, {obj});
}

// Sends message 3 to the object instead of closing it directly, so its own handler builds the
// outgoing transition; the chain runs close, transition, ps::msg_closed, finish_closing.
void close(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) { abi::call(rdram, ctx, obj_send_message3, {obj}); }

// incoming is forwarded to the transition-in set-up, which ends with ps::msg_transition_in_done
// (29); the image screen makes the same two calls itself with 0 in the last place and does not
// reset the scene.
void open_path_screen(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t incoming) {
    abi::call(rdram, ctx, ui_handler_common_a, {obj, incoming, ps::msg_transition_in_done, 0, 0, 1, 1});
    abi::call(rdram, ctx, ui_handler_common_c, {obj, 0, 0, 1, 1});
    abi::call(rdram, ctx, scene_reset_current, {});
}

// The path plays from here on: the fog request and the match's stopped byte start clear.
void path_started(std::uint8_t* rdram) {
    vexo::store_u32(rdram, gfx_state::fog_switch, 0);
    vexo::store_u8(rdram, match_rec::at(match_rec::match_flag_2d), 0);
}

// True only when this screen started a path and current_rec_check_dc reports non-zero; the started
// test comes first, so the record is not queried for a screen whose path never began.
bool path_over(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t data) {
    return vexo::load_u32(rdram, data + ps::started) != 0 && abi::call(rdram, ctx, current_rec_check_dc, {}) != 0;
}

// Closing a path screen stops the match's play and the music.
void path_screen_closing(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    start_closing(rdram, ctx, obj, 1);
    // The reverse of path_started: restart_word goes back to 0 and the stopped byte is set to 1.
    vexo::store_u32(rdram, match_rec::restart_word, 0);
    vexo::store_u8(rdram, match_rec::at(match_rec::match_flag_2d), 1);
    abi::call(rdram, ctx, snd_req_music_set, {no_music});
}

// A skip counts only once the path has played its minimum time; the scene path screen tells the
// actions that follow that its path was skipped.
void skip(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, bool record_skip) {
    // Too early: nothing happens here, and the action message is still handed on to the default
    // handler.
    if (abi::call(rdram, ctx, current_rec_min_time_passed, {}) == 0) return;
    if (record_skip) vexo::store_u32(rdram, ps::path_skipped, 1);
    // The current record is released before the close message starts the closing transition.
    abi::call(rdram, ctx, current_rec_release, {});
    close(rdram, ctx, obj);
}

}  // namespace

// a0 becomes the creation argument, which the handler's create case stores as the path key; v0 is
// the new screen object.
GAME_FUNCTION(ui_path_scene_screen_create) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(
                              rdram, ctx, ui_obj_create, {ps::scene_templates, ps::template_count, vexo::arg_u32(ctx, 0)})));
}

// Built like the scene path screen but from the loaded-scene templates, so its key goes to
// current_rec_select_entry instead of starting a scene.
GAME_FUNCTION(ui_path_screen_create) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(abi::call(
                              rdram, ctx, ui_obj_create, {ps::loaded_templates, ps::template_count, vexo::arg_u32(ctx, 0)})));
}

GAME_FUNCTION(ui_timed_image_screen_handler) {
    const Message m = message(ctx);
    // A 4-byte local area per screen, fetched on every message so the create case can fill it and
    // the activate case read it back.
    const std::uint32_t data = abi::call(rdram, ctx, obj_local_data, {m.obj, ps::image_data_size});
    std::uint32_t handled = 0;
    switch (m.msg) {
        case uimsg::create:
            vexo::store_u32(rdram, data + ps::image_arg, m.param);
            break;
        case uimsg::activate: {
            const std::uint32_t arg = vexo::load_u32(rdram, data + ps::image_arg);
            // A zero argument means no image, so the screen marks itself for removal at once
            // without opening.
            if (arg == 0) {
                abi::call(rdram, ctx, ui_obj_mark_removed, {m.obj});
                break;
            }
            const std::uint32_t picture = abi::call(rdram, ctx, ui_obj_find_descendant, {m.obj, ps::image_child_id});
            // Only the low 16 bits reach the child with id 3: an argument of 0x00020011 shows
            // image 0x0011.
            if (picture != 0) vexo::store_u16(rdram, picture + ob::image, static_cast<std::uint16_t>(arg));
            abi::call(rdram, ctx, ui_handler_common_a, {m.obj, 0, ps::msg_transition_in_done, 0, 0, 1, 0});
            abi::call(rdram, ctx, ui_handler_common_c, {m.obj, 0, 0, 1, 0});
            // The countdown starts at image_time; when it runs out the timer_expired case closes
            // the screen, and any of the three actions closes it sooner.
            vexo::store_u32(rdram, m.obj + ob::timer, vexo::load_u32(rdram, ps::image_time));
            break;
        }
        case uimsg::changed:
            start_closing(rdram, ctx, m.obj, 0);
            handled = 1;
            vexo::store_u32(rdram, match_rec::restart_word, 0);
            break;
        case uimsg::timer_expired:
        case uimsg::action_a:
        case uimsg::action_b:
        case uimsg::action_c:
            close(rdram, ctx, m.obj);
            break;
        case ps::msg_closed:
            finish_closing(rdram, ctx, m.obj);
            break;
        default:
            break;
    }
    hand_on(rdram, ctx, m, handled);
}

// Unlike the screen handlers it always returns 0 and never calls the default handler.
GAME_FUNCTION(ui_fade_in_handler) {
    const Message m = message(ctx);
    if (m.msg == uimsg::activate) {
        vexo::store_f32(rdram, m.obj + ob::opacity, 0.0f);
    } else if (m.msg == uimsg::tick) {
        const float limit = vexo::load_f32(rdram, ps::fade_in_limit);
        // The tick's parameter is an address holding an f32 step, scaled by fade_in_speed: from
        // 0.5 with step 2 and speed 0.1 the opacity becomes 0.7.
        float opacity = vexo::load_f32(rdram, m.obj + ob::opacity) +
                        vexo::load_f32(rdram, m.param) * vexo::load_f32(rdram, ps::fade_in_speed);
        // Clamped to the range 0 to fade_in_limit, so a negative step cannot take it below 0 and
        // the fade stops at the limit.
        if (opacity <= 0.0f)
            opacity = 0.0f;
        else if (opacity >= limit)
            opacity = limit;
        vexo::store_f32(rdram, m.obj + ob::opacity, opacity);
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(ui_path_scene_screen_handler) {
    const Message m = message(ctx);
    const std::uint32_t data = abi::call(rdram, ctx, obj_local_data, {m.obj, ps::data_size});
    std::uint32_t handled = 0;
    switch (m.msg) {
        case uimsg::create:
            vexo::store_u32(rdram, data + ps::key, m.param);
            // Clearing it here means path_skipped reports only on the path of the newest scene
            // path screen.
            vexo::store_u32(rdram, ps::path_skipped, 0);
            break;
        case uimsg::activate: {
            open_path_screen(rdram, ctx, m.obj, 1);
            // When mode_enter_scene_entry returns 0, started stays 0, so neither the tick's raise
            // of restart_word nor path_over ever fires for this screen.
            const std::uint32_t started =
                abi::call(rdram, ctx, mode_enter_scene_entry, {game_record::address, vexo::load_u32(rdram, data + ps::key)});
            vexo::store_u32(rdram, data + ps::started, started);
            if (started != 0) {
                path_started(rdram);
                vexo::store_u32(rdram, match_rec::restart_word, 0);
            }
            break;
        }
        case uimsg::changed:
            path_screen_closing(rdram, ctx, m.obj);
            handled = 1;
            break;
        case uimsg::tick: {
            const bool playing = vexo::load_u32(rdram, data + ps::started) != 0;
            // restart_word is raised once a started path has played past scene_state_age (the f32
            // age widened to compare with the f64 constant); testing restart_word first keeps it
            // from being rewritten each tick.
            if (playing && vexo::load_u32(rdram, match_rec::restart_word) == 0 &&
                static_cast<double>(vexo::load_f32(rdram, m.obj + ob::age)) > vexo::load_f64(rdram, ps::scene_state_age))
                vexo::store_u32(rdram, match_rec::restart_word, 1);
            if (path_over(rdram, ctx, data)) close(rdram, ctx, m.obj);
            break;
        }
        case uimsg::action_a:
            // The scene path screen records the skip in path_skipped for the actions that follow.
            skip(rdram, ctx, m.obj, true);
            break;
        case ps::msg_closed:
            finish_closing(rdram, ctx, m.obj);
            break;
        default:
            break;
    }
    hand_on(rdram, ctx, m, handled);
}

GAME_FUNCTION(ui_path_screen_handler) {
    const Message m = message(ctx);
    const std::uint32_t data = abi::call(rdram, ctx, obj_local_data, {m.obj, ps::data_size});
    std::uint32_t handled = 0;
    switch (m.msg) {
        case uimsg::create:
            vexo::store_u32(rdram, data + ps::key, m.param);
            break;
        case uimsg::activate: {
            open_path_screen(rdram, ctx, m.obj, 1);
            const auto entry = static_cast<std::int32_t>(
                abi::call(rdram, ctx, current_rec_select_entry, {vexo::load_u32(rdram, data + ps::key)}));
            // current_rec_select_entry returns a signed entry; any negative value means the path
            // did not start.
            const bool started = entry >= 0;
            vexo::store_u32(rdram, data + ps::started, started ? 1u : 0u);
            if (started) {
                path_started(rdram);
                // Unlike the scene path screen, restart_word is raised at once rather than after
                // an age, and the overlay hold takes loaded_overlay_hold.
                vexo::store_u32(rdram, match_rec::restart_word, 1);
                vexo::store_u32(rdram, frame_driver::overlay_hold, vexo::load_u32(rdram, ps::loaded_overlay_hold));
            }
            break;
        }
        case uimsg::changed:
            path_screen_closing(rdram, ctx, m.obj);
            handled = 1;
            break;
        case uimsg::tick:
            if (path_over(rdram, ctx, data)) close(rdram, ctx, m.obj);
            break;
        case uimsg::action_a:
            // This screen does not record the skip in path_skipped.
            skip(rdram, ctx, m.obj, false);
            break;
        case ps::msg_closed:
            finish_closing(rdram, ctx, m.obj);
            break;
        default:
            break;
    }
    hand_on(rdram, ctx, m, handled);
}

}  // namespace game
