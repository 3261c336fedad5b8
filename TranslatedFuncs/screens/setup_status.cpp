// The status area of a player panel and its four controls: what the panel's player can do next
// (join, drop the computer player, leave, or nothing but wait while ready), rebuilt whenever
// the panel's status changes.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../support/abi.hpp"
#include "../world/player_slot_records.hpp"
#include "game/functions.hpp"
#include "screen_helpers.hpp"
#include "setup_slot_records.hpp"
#include "setup_slots.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ss = setup_slots;
namespace rec = player_slot;

using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_u32;

// Area local data.
constexpr std::uint32_t shown_status = 0x0;  // s32, 0 before the first build, then 1..4
constexpr std::uint32_t status_box = 0x4;    // the plain object holding the controls
constexpr std::uint32_t area_size = 8;

// The values start at 1, so the 0 stored in shown_status on activation never equals a computed
// status, and the first rebuild always builds.
enum Status : std::int32_t { status_free = 1, status_computer = 2, status_playing = 3, status_ready = 4 };

// Ids of the four controls; rebuild adds two of them for a playing panel and one for each other
// status.
constexpr std::uint32_t ready_id = 22;
constexpr std::uint32_t leave_id = 23;
constexpr std::uint32_t drop_id = 24;
constexpr std::uint32_t join_id = 25;
constexpr std::uint32_t ready_handler = 0x0042321C;
constexpr std::uint32_t leave_handler = 0x004233E8;
constexpr std::uint32_t drop_handler = 0x00423508;
constexpr std::uint32_t join_handler = 0x004236A4;
constexpr std::uint32_t leave_text = 0x800F4170;
constexpr std::uint32_t drop_text = 0x800F4178;
constexpr std::uint32_t join_text = 0x800F4180;
constexpr std::uint32_t ready_text = 0x800F35B8;

constexpr std::uint32_t box_style = 0x18407;
constexpr std::uint32_t control_style = 0x13;  // focusable among them
constexpr std::uint32_t ready_style = 0x12;    // the same without focusable
constexpr std::uint32_t msg_rebuild = 26;

// The ready control's pulse: a tween {start, current, target, time left}.
constexpr std::uint32_t pulse_start = 0x0;
constexpr std::uint32_t pulse_current = 0x4;
constexpr std::uint32_t pulse_target = 0x8;
constexpr std::uint32_t pulse_size = 16;
constexpr std::uint32_t pulse_rest = 0x800F5E7C;  // f32
constexpr float pulse_peak = 0.6f;
constexpr float pulse_period = 1.1f;
constexpr std::uint32_t ready_text_style = 5;

using screen_helpers::bits;
using screen_helpers::call;

std::int32_t player_of(const std::uint8_t* rdram, std::uint32_t entry) { return load_s32(rdram, entry + ss::player); }

std::uint32_t record_of(const std::uint8_t* rdram, std::uint32_t entry) {
    return rec::record(static_cast<std::uint32_t>(player_of(rdram, entry)));
}

bool flag(const std::uint8_t* rdram, std::uint32_t record, std::uint32_t field) {
    return vexo::load_u8(rdram, record + field) != 0;
}

// The checks run in this order. A record that is inactive, or neither controlled nor computer, is
// free; an uncontrolled one that remains is computer; a controlled one is ready or playing by the
// entry's ready word. Example: active, controlled, ready 0 gives playing.
Status status_of(const std::uint8_t* rdram, std::uint32_t entry) {
    const std::uint32_t record = record_of(rdram, entry);
    const bool controlled = flag(rdram, record, rec::controlled);
    if (!flag(rdram, record, rec::active) || (!controlled && !flag(rdram, record, rec::computer))) return status_free;
    if (!controlled) return status_computer;
    return load_s32(rdram, entry + ss::ready) != 0 ? status_ready : status_playing;
}

// The ready control gets its text from its own handler on activation, so here it only swaps to
// ready_style. The other three get their text and the focusable style.
void add_control(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t box, std::uint32_t id, std::uint32_t handler,
                 std::uint32_t text) {
    const std::uint32_t control = call(rdram, ctx, ui_obj_create_handler0, {id, handler});
    call(rdram, ctx, ui_obj_attach, {box, control});
    const std::uint32_t style = load_u32(rdram, control + uiobj::style);
    if (id == ready_id) {
        store_u32(rdram, control + uiobj::style, (style & ~control_style) | ready_style);
        return;
    }
    store_u32(rdram, control + uiobj::text2, text);
    store_u32(rdram, control + uiobj::style, style | control_style);
}

void rebuild(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t area, std::uint32_t local) {
    const std::uint32_t entry = ss::scr_slot_of(rdram, ctx, area);
    if (entry == 0) return;
    const Status status = status_of(rdram, entry);
    // Rebuilding happens only when the computed status differs from the one shown, so the repeated
    // rebuild messages from layout and action_b change nothing once the panel is up to date.
    if (status == load_s32(rdram, local + shown_status)) return;
    const std::uint32_t box = load_u32(rdram, local + status_box);
    if (box == 0) return;
    // Focus is cleared first, because the box's old controls are about to be removed.
    store_u32(rdram, area + uiobj::focus, 0);
    for (const std::uint32_t field : {uiobj::rel_x, uiobj::rel_y, uiobj::rel_w, uiobj::rel_h})
        store_u32(rdram, box + field, 0);
    // Children are only marked during the walk and the box reaps them afterwards, so the next
    // links stay readable while the list is walked.
    for (std::uint32_t child = load_u32(rdram, box + uiobj::first_child); child != 0;
         child = load_u32(rdram, child + uiobj::next))
        call(rdram, ctx, ui_obj_mark_removed, {child});
    call(rdram, ctx, ui_obj_reap, {box});
    if (status == status_ready) add_control(rdram, ctx, box, ready_id, ready_handler, 0);
    if (status == status_playing) add_control(rdram, ctx, box, leave_id, leave_handler, leave_text);
    if (status == status_computer || status == status_playing)
        add_control(rdram, ctx, box, drop_id, drop_handler, drop_text);
    if (status == status_free) add_control(rdram, ctx, box, join_id, join_handler, join_text);
    // shown_status is updated only after a full build. An early return for a missing entry or box
    // leaves it unchanged, so a later rebuild tries again.
    store_u32(rdram, local + shown_status, static_cast<std::uint32_t>(status));
    const std::uint32_t parent = load_u32(rdram, area + uiobj::parent);
    // When the parent's focus is on this area, ui_focus_first is called on the area with 2 so
    // focus reaches one of the new controls.
    if (parent != 0 && load_u32(rdram, parent + uiobj::focus) == area) call(rdram, ctx, ui_focus_first, {area, 2});
}

}  // namespace

GAME_FUNCTION(scr_status_area_handler) {
    const std::uint32_t area = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {area, area_size});
    std::uint32_t handled = 0;
    switch (msg) {
        // The box and a cursor box are attached under the area and shown_status is zeroed. The
        // first build is then sent as a message, so it passes back through this handler.
        case uimsg::activate: {
            const std::uint32_t box = call(rdram, ctx, ui_obj_new, {});
            call(rdram, ctx, ui_obj_attach, {area, box});
            store_u32(rdram, local + status_box, box);
            store_u32(rdram, box + uiobj::style, load_u32(rdram, box + uiobj::style) | box_style);
            store_u32(rdram, local + shown_status, 0);
            const std::uint32_t cursor = call(rdram, ctx, ui_cursor_box_create, {});
            call(rdram, ctx, ui_obj_attach, {area, cursor});
            store_u32(rdram, area + uiobj::cursor, cursor);
            call(rdram, ctx, obj_send_message, {area, msg_rebuild, 0, 0});
            break;
        }
        case uimsg::layout:
            call(rdram, ctx, obj_send_message, {area, msg_rebuild, 0, 0});
            break;
        // The area's own handler runs action_b first, and the status is rebuilt afterwards, since
        // a pressed control can change the record or the entry. handled is passed to
        // ui_default_handler as 1 only here.
        case uimsg::action_b:
            call(rdram, ctx, obj_call_handler, {area, uimsg::action_b, 0, 0});
            handled = 1;
            call(rdram, ctx, obj_send_message, {area, msg_rebuild, 0, 0});
            break;
        case msg_rebuild:
            rebuild(rdram, ctx, area, local);
            break;
        default:
            break;
    }
    // Every message, handled or not, ends in ui_default_handler with its original arguments.
    vexo::return_s32(ctx,
                     static_cast<std::int32_t>(call(rdram, ctx, ui_default_handler, {area, handled, 0, msg, a2, a3})));
}

GAME_FUNCTION(scr_status_ready_handler) {
    const std::uint32_t control = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {control, pulse_size});
    if (msg == uimsg::activate) {
        // On activation the control gets its text, a tween from 0 to 1 over pulse_period, and the
        // first three bytes of the record find_record8 returns for the record's second_group as
        // its colour. The colour is left alone when none is found.
        if (const std::uint32_t entry = ss::scr_slot_of(rdram, ctx, control); entry != 0) {
            store_u32(rdram, control + uiobj::text2, ready_text);
            call(rdram, ctx, tween1_init, {local, bits(0.0f), bits(1.0f), bits(pulse_period)});
            store_u32(rdram, control + uiobj::text_style, ready_text_style);
            const std::uint32_t side =
                call(rdram, ctx, find_record8, {vexo::load_u8(rdram, record_of(rdram, entry) + rec::second_group)});
            for (std::uint32_t c = 0; c < 3 && side != 0; ++c)
                vexo::store_u8(rdram, control + uiobj::colour + c, vexo::load_u8(rdram, side + c));
        }
    } else if (msg == uimsg::tick) {
        const std::uint32_t rest = load_u32(rdram, pulse_rest);
        // When tween1_step returns non-zero, a new leg starts at the opacity written on the
        // previous tick. It heads to pulse_peak when the finished leg's target was above its
        // start, otherwise to the rest value. Example: the first leg, 0 to 1, rises, so the second
        // heads toward 0.6.
        if (call(rdram, ctx, tween1_step, {local, load_u32(rdram, a2), rest}) != 0) {
            const bool rising = load_f32(rdram, local + pulse_target) > load_f32(rdram, local + pulse_start);
            call(rdram, ctx, tween1_init,
                 {local, load_u32(rdram, control + uiobj::opacity), rising ? bits(pulse_peak) : rest,
                  bits(pulse_period)});
        }
        store_u32(rdram, control + uiobj::opacity, load_u32(rdram, local + pulse_current));
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_status_leave_handler) {
    const std::uint32_t control = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::action_b) {
        const std::uint32_t entry = ss::scr_slot_of(rdram, ctx, control);
        // Leaving is refused while the panel is ready; otherwise scr_slot_release marks an active
        // record's panel ready and drops its port.
        if (entry != 0 && load_s32(rdram, entry + ss::ready) == 0)
            call(rdram, ctx, scr_slot_release, {static_cast<std::uint32_t>(player_of(rdram, entry))});
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_status_drop_handler) {
    const std::uint32_t control = vexo::arg_u32(ctx, 0);
    if (vexo::arg_u32(ctx, 1) == uimsg::action_b) {
        const std::uint32_t entry = ss::scr_slot_of(rdram, ctx, control);
        if (entry != 0) {
            const std::int32_t k = player_of(rdram, entry);
            // An uncontrolled record is cleared and its panel unreadied at once. A controlled one
            // is cleared only while its panel still holds a port, which is released first as in
            // drop_port but without setting ready.
            if (!flag(rdram, record_of(rdram, entry), rec::controlled)) {
                call(rdram, ctx, rec264_clear, {static_cast<std::uint32_t>(k)});
                store_u32(rdram, entry + ss::ready, 0);
            } else if (load_s32(rdram, entry + ss::port) != ss::no_port) {
                store_u32(rdram, entry + ss::port, static_cast<std::uint32_t>(ss::no_port));
                call(rdram, ctx, ui_focus_child, {load_u32(rdram, entry + ss::panel), 0});
                call(rdram, ctx, rec264_clear, {static_cast<std::uint32_t>(k)});
                store_u32(rdram, entry + ss::ready, 0);
            }
        }
    }
    vexo::return_s32(ctx, 0);
}

GAME_FUNCTION(scr_status_join_handler) {
    const std::uint32_t control = vexo::arg_u32(ctx, 0);
    std::int32_t result = 0;
    if (vexo::arg_u32(ctx, 1) == uimsg::action_b) {
        // Every action_b is reported handled, even when no entry answers.
        result = 1;
        if (const std::uint32_t entry = ss::scr_slot_of(rdram, ctx, control); entry != 0) {
            const std::int32_t k = player_of(rdram, entry);
            const std::int32_t p = load_s32(rdram, entry + ss::port);
            // own holds when the panel's port equals its player number minus one, e.g. player 2 on
            // port 1. Only then is the port passed to rec264_init; otherwise -1 is passed.
            const bool own = k - 1 == p;
            const std::uint32_t table = load_u32(rdram, ss::player_slot_table);
            // The panel is rebound to the port it already holds, with focus argument 2 and the
            // control's root object as the screen whose marker glides.
            ss::bind_port(rdram, ctx, table, k, p, 2, call(rdram, ctx, ui_obj_root, {control}));
            const std::uint32_t record = record_of(rdram, entry);
            // For a free record, rec264_init gets the record's player_index and 1. Focus then goes
            // to the first row for an own port, else to the second row, replacing the focus
            // bind_port chose.
            if (!flag(rdram, record, rec::active)) {
                const std::uint32_t panel = load_u32(rdram, entry + ss::panel);
                call(rdram, ctx, rec264_init,
                     {vexo::load_u8(rdram, record + rec::player_index), 1,
                      own ? static_cast<std::uint32_t>(p) : 0xFFFFFFFFu});
                if (own)
                    call(rdram, ctx, ui_focus_by_id, {panel, ss::panel_first_row, 2});
                else
                    call(rdram, ctx, ui_focus_child_by_id, {panel, ss::panel_second_row});
            }
        }
    }
    vexo::return_s32(ctx, result);
}

}  // namespace game
