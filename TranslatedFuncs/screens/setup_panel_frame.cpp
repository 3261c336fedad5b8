// The object of a player panel that holds its rows: it fades with the contestant record's
// active state, pulses the arrows beside the focused row, drops the focus while no controller
// drives the panel, and lets the side buttons move the controller to the previous or next
// player it may take over.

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

// Local data: two tweens {start, current, target, time left}.
constexpr std::uint32_t fade = 0x00;
// Set to 1 or 0 at the end of every tick from the record's active byte, so the next tick can see
// whether the record just became active or just stopped being active.
constexpr std::uint32_t was_active = 0x10;  // s32
// The pulse tween runs from 0x14 to 0x24, so arrow_target_id follows directly after it, and
// local_size 40 (0x28) ends just after that last word.
constexpr std::uint32_t pulse = 0x14;
constexpr std::uint32_t arrow_target_id = 0x24;  // s32
constexpr std::uint32_t local_size = 40;
constexpr std::uint32_t tween_start = 0x0;
constexpr std::uint32_t tween_current = 0x4;
constexpr std::uint32_t tween_target = 0x8;

// Restarts the fade at 0.0 toward 1.0 over 0.5 and clears was_active, so the next tick counts an
// active record as newly active.
constexpr std::uint32_t msg_restart = 29;
// Ids of rows that get side arrows; each kind reads its own arrow float (arrow_a, arrow_b,
// arrow_c), and kind c draws no second arrow.
constexpr std::uint32_t row_kind_a = 26;
constexpr std::uint32_t row_kind_b = 27;
constexpr std::uint32_t row_kind_c = 28;

// f32 game data.
constexpr std::uint32_t fade_level = 0x800F60F4;
// The pulse tween alternates its targets between pulse_low and pulse_high. pulse_restart is used
// as both target and time when focus moves to a row with a different id.
constexpr std::uint32_t pulse_low = 0x800F60F8;
constexpr std::uint32_t pulse_high = 0x800F60FC;
constexpr std::uint32_t arrow_a = 0x800F6100;
constexpr std::uint32_t arrow_c = 0x800F6104;
constexpr std::uint32_t arrow_b = 0x800F6108;
constexpr std::uint32_t pulse_restart = 0x800F610C;

using screen_helpers::bits;
using screen_helpers::call;

// Reads the entry's s32 player number and turns it into that player's record address.
std::uint32_t record_of(std::uint8_t* rdram, std::uint32_t entry) {
    return rec::record(static_cast<std::uint32_t>(load_s32(rdram, entry + ss::player)));
}

bool active(const std::uint8_t* rdram, std::uint32_t record) { return vexo::load_u8(rdram, record + rec::active) != 0; }

// Runs once per tick. It steps the fade toward fade_level, restarts the fade when the record's
// active state flips, and keeps the arrow pulse bouncing between its two targets.
void frame_step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t local, std::uint32_t entry, std::uint32_t dt) {
    const std::uint32_t level = load_u32(rdram, fade_level);
    call(rdram, ctx, tween1_step, {local + fade, dt, level});
    const bool now = active(rdram, record_of(rdram, entry));
    const bool before = load_s32(rdram, local + was_active) != 0;
    // Active to inactive: the fade is re-initialised with fade_level for both of its values.
    // Inactive to active: it restarts from 0.0 toward fade_level over 0.5.
    if (before && !now) call(rdram, ctx, tween1_init, {local + fade, level, level, bits(0.5f)});
    if (!before && now) call(rdram, ctx, tween1_init, {local + fade, bits(0.0f), level, bits(0.5f)});
    // A nonzero step result is taken as the end of a run. The next run starts from the current
    // value, toward pulse_high if the finished run's start was below its target and toward
    // pulse_low otherwise, over 1.0.
    if (call(rdram, ctx, tween1_step, {local + pulse, dt, bits(2.0f)}) != 0) {
        const bool rising =
            load_f32(rdram, local + pulse + tween_start) < load_f32(rdram, local + pulse + tween_target);
        call(rdram, ctx, tween1_init,
             {local + pulse, load_u32(rdram, local + pulse + tween_current),
              load_u32(rdram, rising ? pulse_high : pulse_low), bits(1.0f)});
    }
    store_u32(rdram, local + was_active, now ? 1 : 0);
}

// Picks where the arrows go from the focused row's id. Unknown ids draw nothing. For
// panel_first_row the arrows go on the row_kind_a descendant instead, but only while the panel's
// record is active, and then without the second arrow or the frame.
void draw_arrows(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t local, std::uint32_t focused) {
    const std::uint32_t id = load_u32(rdram, focused + uiobj::id);
    // Defaults: arrows go on the focused row itself, with both arrows and the frame. Each kind
    // below overrides only what differs.
    std::uint32_t target = focused, parameter = 0, second = 1, framed = 1;
    if (id == row_kind_a) {
        parameter = arrow_a;
    } else if (id == row_kind_b) {
        parameter = arrow_b;
    } else if (id == row_kind_c) {
        parameter = arrow_c;
        second = 0;
    } else if (id == ss::panel_first_row) {
        const std::uint32_t entry = ss::scr_slot_of(rdram, ctx, obj);
        if (entry == 0 || !active(rdram, record_of(rdram, entry))) return;
        target = call(rdram, ctx, ui_obj_find_descendant, {obj, row_kind_a});
        parameter = arrow_a;
        second = 0;
        framed = 0;
    } else {
        return;
    }
    // target is 0 only when the panel_first_row search found no row_kind_a descendant.
    if (target == 0) return;
    // The check compares ids, not objects, so moving focus between two rows with the same id keeps
    // the pulse running. A new id restarts the pulse at 0.0.
    if (id != load_u32(rdram, local + arrow_target_id)) {
        const std::uint32_t restart = load_u32(rdram, pulse_restart);
        call(rdram, ctx, tween1_init, {local + pulse, bits(0.0f), restart, restart});
    }
    store_u32(rdram, local + arrow_target_id, id);
    // Passes the address of the target's rectangle, the arrow float read from the chosen game-data
    // address, and the pulse's current value as raw float bits.
    call(rdram, ctx, ui_draw_side_markers,
         {target + uiobj::x, bits(0.1f), load_u32(rdram, parameter), load_u32(rdram, local + pulse + tween_current), 1,
          second, framed, 0});
}

// Side buttons: the focused row first, then a step to the previous or next player.
std::uint32_t side_button(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t entry,
                          std::uint32_t msg, std::uint32_t a2, std::uint32_t a3) {
    // A ready player's panel swallows the side buttons (returns 1 as handled), so the player
    // cannot change while ready.
    if (load_s32(rdram, entry + ss::ready) != 0) return 1;
    // The focused row gets the button first. If it handles it, only the sound plays and no player
    // step happens.
    if (call(rdram, ctx, obj_send_message, {load_u32(rdram, obj + uiobj::focus), msg, a2, a3}) != 0) {
        call(rdram, ctx, ui_play_sound_504, {});
        return 1;
    }
    const std::uint32_t table = load_u32(rdram, ss::player_slot_table);
    const std::int32_t current = vexo::load_s8(rdram, record_of(rdram, entry) + rec::player_index);
    // navigate_down steps to the next player (1); navigate_up steps to the previous one (0).
    const bool forward = msg == uimsg::navigate_down;
    const auto next = static_cast<std::int32_t>(
        call(rdram, ctx, scr_slot_step,
             {static_cast<std::uint32_t>(current), forward ? 1u : 0u, load_u32(rdram, entry + ss::port)}));
    // Returns 0 (unhandled) when the step finds no player or lands back on the current one.
    if (next == ss::no_player || next == current) return 0;
    ss::drop_port(rdram, ctx, table, current);
    // a2 carries the port of the controller that pressed. Forward moves pass 2 and backward moves
    // pass 1 as the bind's mode.
    ss::bind_port(rdram, ctx, table, next, static_cast<std::int32_t>(a2), forward ? 2 : 1,
                  call(rdram, ctx, ui_obj_root, {obj}));
    call(rdram, ctx, ui_play_sound_504, {});
    // Even after a move the result is 0, so the message is reported as unhandled.
    return 0;
}

}  // namespace

GAME_FUNCTION(scr_panel_frame_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    // The 40-byte local block holds the two tweens, was_active and arrow_target_id.
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {obj, local_size});
    std::uint32_t result = 0;
    switch (msg) {
        case uimsg::tick:
            // a2 is the address of the frame's time step, read as raw bits and handed to the
            // tweens.
            if (const std::uint32_t entry = ss::scr_slot_of(rdram, ctx, obj); entry != 0)
                frame_step(rdram, ctx, local, entry, load_u32(rdram, a2));
            break;
        case uimsg::layout:
            // The fade's current value becomes the panel's opacity each layout, copied as raw
            // float bits.
            store_u32(rdram, obj + uiobj::opacity, load_u32(rdram, local + fade + tween_current));
            break;
        case uimsg::draw: {
            // The default draw runs first so the arrows appear above the rows. Returning 1 marks
            // the draw as done.
            call(rdram, ctx, obj_call_handler, {obj, uimsg::draw, a2, a3});
            if (const std::uint32_t focused = load_u32(rdram, obj + uiobj::focus); focused != 0)
                draw_arrows(rdram, ctx, obj, local, focused);
            result = 1;
            break;
        }
        case uimsg::focus_gained: {
            const std::uint32_t entry = ss::scr_slot_of(rdram, ctx, obj);
            // A panel with no controller port does not keep focus: it is moved to child 0 of the
            // entry's panel and the message is consumed.
            if (entry != 0 && load_s32(rdram, entry + ss::port) == ss::no_port) {
                call(rdram, ctx, ui_focus_child, {load_u32(rdram, entry + ss::panel), 0});
                result = 1;
            }
            break;
        }
        case uimsg::navigate_up:
        case uimsg::navigate_down:
            if (const std::uint32_t entry = ss::scr_slot_of(rdram, ctx, obj); entry != 0)
                result = side_button(rdram, ctx, obj, entry, msg, a2, a3);
            break;
        case uimsg::navigate_left:
        case uimsg::navigate_right: {
            const std::uint32_t entry = ss::scr_slot_of(rdram, ctx, obj);
            if (entry == 0) break;
            // Left and right only play a sound on an active record and stay unhandled (0). On an
            // inactive record they are swallowed (1).
            if (active(rdram, record_of(rdram, entry)))
                call(rdram, ctx, ui_play_sound_504, {});
            else
                result = 1;
            break;
        }
        case msg_restart:
            call(rdram, ctx, tween1_init, {local + fade, bits(0.0f), bits(1.0f), bits(0.5f)});
            store_u32(rdram, local + was_active, 0);
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

}  // namespace game
