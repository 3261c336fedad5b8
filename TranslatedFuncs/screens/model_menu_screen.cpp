// The menu screen with a turning 3D model panel: the screen shows the choice dialog a menu
// item leaves pending, and the panel turns model 3701 of the loaded world under the front
// end's colour override and, when the screen is left, carries out the choice the dialog left:
// the focus back to the menu, one of the two starts from the progress record, or the way back
// to the front end's menu.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/section0_table_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../gfx/gfx_state_records.hpp"
#include "../scene/camera_hud_records.hpp"
#include "../scene/camera_records.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "menu_screen_common.hpp"
#include "menu_screen_records.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ms = menu_screen;

// Ticker id used both when the ticker is created on activate and when it is restarted on button
// messages.
constexpr std::uint32_t ticker_id = 3;
// Host object id that act_then_show_pending receives together with the pending page word.
constexpr std::uint32_t dialog_host_id = 11;
constexpr std::uint32_t marker_id = 10;
// marker_id and marker_ports are passed as a pair to the three common setup calls.
constexpr std::uint32_t marker_ports = 3;
constexpr std::uint32_t help_pairs = 0x800F8060;

// The focused leaf's drawn colour: 0, 90, 0.
constexpr std::uint8_t focus_green = 90;

// What leaving does, by `model_menu_choice`.
enum : std::uint32_t { choice_back = 0, choice_start_counted = 1, choice_start_band = 2, choice_to_menu = 3 };
// Id focused in the screen root when the choice is back.
constexpr std::uint32_t back_focus_id = 9;
// Routines handed to ui_defer_call; the stored choice decides which of them are queued.
constexpr std::uint32_t start_with_progress = 0x0021EE44;
constexpr std::uint32_t start_by_progress_band = 0x0021EEA8;
constexpr std::uint32_t reset_to_menu = 0x004181B4;
constexpr std::uint32_t stop_match_to_menu = 0x004186E8;

// The panel's turn.
namespace turn {
// Panel local data holds the y and x turn angles as floats, 8 bytes in all.
inline constexpr std::uint32_t y = 0x0;  // f32
inline constexpr std::uint32_t x = 0x4;  // f32
inline constexpr std::uint32_t size = 8;
}  // namespace turn
constexpr std::uint32_t turn_rate_y = 0x800F8124;       // f32
constexpr std::uint32_t fast_turn_rate_y = 0x800F8128;  // f32
constexpr std::uint32_t fast_turn_rate_x = 0x800F812C;  // f32
constexpr std::uint32_t full_turn = 0x800F8130;         // f32
// While this bit of state_active_bits is set, the panel uses the fast rates and also turns around
// x.
constexpr std::uint32_t fast_turn_feature = 0x10000;    // of the active feature bits

// The panel's model.
constexpr std::uint32_t panel_model_id = 3701;
constexpr std::uint32_t model_light = 0x800F8134;        // f32, colour and alpha limit
constexpr std::uint32_t model_view_value = 0x800F8138;   // f32
constexpr std::uint32_t model_depth_scale = 0x800F813C;  // f32
constexpr std::uint32_t turn_to_angle = 0x800F8140;      // f32
constexpr float model_x = -125.0f;
constexpr float model_y = 52.0f;
constexpr float model_z = -400.0f;
constexpr float model_width_scale = 0.11f;
// Fixed-point model matrices, one per frame buffer.
constexpr std::uint32_t model_matrices = 0x80125F50;
// Each frame buffer index has its own 64-byte matrix slot; for example, index 1 writes at
// model_matrices + 64.
constexpr std::uint32_t matrix_bytes = 64;
constexpr std::uint32_t model_draw_params = 0x80103328;
constexpr std::uint32_t no_part = 0xFFFFFFFF;

// The override words the model drawer reads: an environment colour for the next draw.
constexpr std::uint32_t scene_draw_flag = gfx_state::fog_switch;
constexpr std::uint32_t model_env_override = gfx_state::fog_mode;
constexpr std::uint32_t model_env_color = gfx_state::fog_colour;

using screen_helpers::bits;
using screen_helpers::call;
using screen_helpers::f32;

void focus_root_child(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t panel, std::uint32_t id) {
    // Focus moves within the panel's root object, not within the panel itself.
    call(rdram, ctx, ui_focus_child_by_id, {call(rdram, ctx, ui_obj_root, {panel}), id});
}

// The screen closes and the start routine runs once the deferred calls run.
void start_play(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t panel, std::uint32_t routine) {
    // The focus is cleared to id 0, the parent screen is sent obj_send_message3, the routine is
    // queued, and then ui_run_deferred is called right away.
    focus_root_child(rdram, ctx, panel, 0);
    call(rdram, ctx, obj_send_message3, {vexo::load_u32(rdram, panel + uiobj::parent)});
    call(rdram, ctx, ui_defer_call, {routine});
    call(rdram, ctx, ui_run_deferred, {});
}

void carry_out_choice(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t panel) {
    // The choice is reset to back on activate, so if the dialog set nothing, leaving only
    // refocuses item 9; values above 3 do nothing.
    switch (vexo::load_u32(rdram, ms::model_menu_choice)) {
        case choice_back:
            focus_root_child(rdram, ctx, panel, back_focus_id);
            break;
        case choice_start_counted:
            // The counted start first stores the progress counters and then starts the same way as
            // the band start.
            call(rdram, ctx, progress_store_counters, {});
            start_play(rdram, ctx, panel, start_with_progress);
            break;
        case choice_start_band:
            start_play(rdram, ctx, panel, start_by_progress_band);
            break;
        case choice_to_menu:
            // Going to the menu clears the slots and queues two routines without running them
            // here, unlike start_play. The parent gets obj_send_message3 before the focus is
            // cleared.
            call(rdram, ctx, ui_slots_clear, {});
            call(rdram, ctx, ui_defer_call, {reset_to_menu});
            call(rdram, ctx, ui_defer_call, {stop_match_to_menu});
            call(rdram, ctx, obj_send_message3, {vexo::load_u32(rdram, panel + uiobj::parent)});
            focus_root_child(rdram, ctx, panel, 0);
            break;
        default:
            break;
    }
}

// Adds the step and subtracts one full turn at most once: with full as 360, 350 + 20 gives 10.
// Negative steps are not wrapped.
float turned(float angle, float step, float full) {
    angle += step;
    if (angle >= full) angle -= full;
    return angle;
}

void advance_turn(std::uint8_t* rdram, std::uint32_t local, float t) {
    // Normally only y turns, at turn_rate_y, and x gets a rate of 0; the fast feature bit switches
    // y to its fast rate and turns x as well.
    float a = f32(rdram, turn_rate_y);
    float b = 0.0f;
    if ((vexo::load_u32(rdram, game_state::state_active_bits) & fast_turn_feature) != 0) {
        a = f32(rdram, fast_turn_rate_y);
        b = f32(rdram, fast_turn_rate_x);
    }
    const float full = f32(rdram, full_turn);
    // Both rates are scaled by t, the tick's time step, so the amount turned follows elapsed time.
    vexo::store_f32(rdram, local + turn::y, turned(f32(rdram, local + turn::y), a * t, full));
    vexo::store_f32(rdram, local + turn::x, turned(f32(rdram, local + turn::x), b * t, full));
}

bool panel_shown(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t panel) {
    // The child count is compared as signed, and the model shows only while the panel has at most
    // one child.
    return static_cast<std::int32_t>(call(rdram, ctx, ui_obj_child_count, {panel})) <= 1;
}

void draw_model(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t panel, std::uint32_t local) {
    // Reserves 64 bytes on the emulated stack for the working float matrix.
    abi::StackFrame frame(ctx, matrix_bytes);
    const std::uint32_t m = frame.at(0);
    call(rdram, ctx, math_mtx_identity, {m});
    // The fog switch word is cleared before anything is drawn.
    vexo::store_u32(rdram, scene_draw_flag, 0);
    const std::uint32_t world = s0table::world_record;
    // A result of -1 is treated as "model not found"; the fill and the state reset still happen.
    const auto index = static_cast<std::int32_t>(call(rdram, ctx, scene_find_id, {world, panel_model_id}));

    // All three override colour channels are model_light. Alpha is model_light times the panel's
    // effective opacity, clamped to 0..model_light; for example, light 1.0 and opacity 0.5 give an
    // alpha of 0.5.
    const float k = f32(rdram, model_light);
    for (std::uint32_t c = 0; c < 3; ++c) vexo::store_f32(rdram, model_env_color + 4 * c, k);
    vexo::store_u32(rdram, model_env_override, 1);
    float alpha = k * f32(rdram, panel + uiobj::eff_opacity);
    if (alpha < 0.0f) alpha = 0.0f;
    if (alpha > k) alpha = k;
    vexo::store_f32(rdram, model_env_color + 12, alpha);

    // Fills the full frame width and height for the main HUD record before the model is drawn.
    call(rdram, ctx, frame_fill_dl,
         {camera_hud::main_record, 0, vexo::load_u32(rdram, camera_hud::frame_width), 0,
          vexo::load_u32(rdram, camera_hud::frame_height), 0});

    if (index != -1) {
        const std::uint32_t view = camera::main_camera;
        // The main camera's static effect is cleared and its surface_fov is set from
        // model_view_value before its view display list is built.
        vexo::store_u32(rdram, view + camera::static_effect, 0);
        vexo::store_u32(rdram, view + camera::surface_fov, vexo::load_u32(rdram, model_view_value));
        call(rdram, ctx, tex_set_palette_mode, {0});
        call(rdram, ctx, view_setup_dl, {view, 0});
        // The matrix is the translation to (-125, 52, -400), with its rows scaled by 0.11 and the
        // depth scale, pre-rotated by the y angle and then the x angle (each converted by
        // turn_to_angle), and finally the y and z rows are swapped.
        call(rdram, ctx, math_mtx_translation, {m, bits(model_x), bits(model_y), bits(model_z)});
        const std::uint32_t depth = vexo::load_u32(rdram, model_depth_scale);
        call(rdram, ctx, math_mtx_scale_rows, {m, bits(model_width_scale), depth, depth});
        const float r = f32(rdram, turn_to_angle);
        call(rdram, ctx, math_mtx_prerotate_y, {m, bits(f32(rdram, local + turn::y) * r)});
        call(rdram, ctx, math_mtx_prerotate_x, {m, bits(f32(rdram, local + turn::x) * r)});
        call(rdram, ctx, math_mtx_swap_rows_yz, {m});
        // The float matrix is converted into the current frame buffer's fixed-point slot, and the
        // model is drawn from that slot.
        const std::uint32_t dest =
            model_matrices + matrix_bytes * vexo::load_u32(rdram, camera_hud::frame_buffer_index);
        call(rdram, ctx, math_mtx_f2l, {m, dest});
        const std::uint32_t entry = call(rdram, ctx, scene_table58_entry, {world, static_cast<std::uint32_t>(index)});
        call(rdram, ctx, gfx_state_clear, {});
        call(rdram, ctx, gfx_draw_model_set1, {entry, dest, model_draw_params, 0, no_part});
        call(rdram, ctx, gfx_draw_model_pair, {});
    }
    call(rdram, ctx, gfx2d_reset_state, {});
    // The override is switched off after every draw, whether or not the model was found.
    vexo::store_u32(rdram, model_env_override, 0);
}

}  // namespace

GAME_FUNCTION(model_menu_handler) {
    const std::uint32_t screen = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    std::uint32_t handled = 0;
    switch (msg) {
        case uimsg::activate: {
            call(rdram, ctx, ui_handler_common_a, {screen, 0, 0, 1, 0, marker_id, marker_ports});
            call(rdram, ctx, ui_handler_common_c, {screen, 1, 2, marker_id, marker_ports});
            const std::uint32_t ticker = call(rdram, ctx, ui_ticker_create, {ticker_id, screen, 2, bits(-1.0f)});
            call(rdram, ctx, ui_obj_attach, {screen, ticker});
            // Activation resets the stored choice to back and the pending page to 0, so nothing
            // from an earlier visit is carried out.
            vexo::store_u32(rdram, ms::model_menu_choice, 0);
            vexo::store_u32(rdram, ms::model_menu_pending_page, 0);
            break;
        }
        case uimsg::changed:
            // Leaving starts closing with 1 as the third argument, marks the message consumed, and
            // stores the progress record.
            call(rdram, ctx, ui_handler_common_b, {screen, 0, 1, ms::msg_closing_done, marker_id, marker_ports});
            handled = 1;
            call(rdram, ctx, progress_rec_store, {});
            break;
        case uimsg::draw:
            // On every draw the focused leaf's drawn colour is set to 0, 90, 0.
            if (const std::uint32_t leaf = call(rdram, ctx, obj_focus_leaf, {screen}); leaf != 0) {
                vexo::store_u8(rdram, leaf + uiobj::eff_colour, 0);
                vexo::store_u8(rdram, leaf + uiobj::eff_colour + 1, focus_green);
                vexo::store_u8(rdram, leaf + uiobj::eff_colour + 2, 0);
            }
            break;
        case uimsg::button_down:
        case uimsg::button_up:
            // Button activity restarts ticker 3; this handler does not touch the screen timer.
            menu_common::restart_ticker(rdram, ctx, screen, ticker_id);
            break;
        case uimsg::action_b:
            // The item's action may just have built the choice dialog.
            menu_common::act_then_show_pending(rdram, ctx, screen, msg, a2, a3, dialog_host_id,
                                               ms::model_menu_pending_page);
            // The action is always reported as consumed after act_then_show_pending.
            handled = 1;
            break;
        default:
            menu_common::shared_cases(rdram, ctx, screen, msg, a2, a3, help_pairs,
                                      menu_common::Closing::removes_then_runs, handled);
            break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(ms::finish(rdram, ctx, screen, handled, msg, a2, a3)));
}

GAME_FUNCTION(model_panel_handler) {
    const std::uint32_t panel = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    // Eight bytes of local data hold the two turn angles; obj_local_data is asked for them on
    // every message.
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {panel, turn::size});
    std::uint32_t result = 0;
    switch (msg) {
        case uimsg::changed:
            // On changed, the panel carries out the stored choice and reports the message as
            // handled.
            carry_out_choice(rdram, ctx, panel);
            result = 1;
            break;
        case uimsg::tick:
            // a2 points at the tick's float time step.
            advance_turn(rdram, local, f32(rdram, a2));
            break;
        case uimsg::layout: {
            const std::uint32_t first = vexo::load_u32(rdram, panel + uiobj::first_child);
            if (first == 0) break;
            // The first child's visible bit is cleared and then set again only while panel_shown
            // holds, so the first child shows exactly when the model does.
            const std::uint32_t state = vexo::load_u32(rdram, first + uiobj::state) & ~uiobj::state_visible;
            vexo::store_u32(rdram, first + uiobj::state,
                            state | (panel_shown(rdram, ctx, panel) ? uiobj::state_visible : 0u));
            break;
        }
        case uimsg::draw:
            if (panel_shown(rdram, ctx, panel)) draw_model(rdram, ctx, panel, local);
            break;
        case uimsg::action_a:
        case uimsg::action_b:
        case uimsg::action_c:
            // Action messages are forwarded to obj_call_handler with the same arguments and
            // reported as handled.
            call(rdram, ctx, obj_call_handler, {panel, msg, a2, a3});
            result = 1;
            break;
        default:
            break;
    }
    // Messages other than changed and the actions return 0.
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

}  // namespace game
