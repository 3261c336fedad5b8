// The code entry screen: the root that keeps the record of the symbols entered, sends each
// confirmed symbol flying from its place in the panel to the next of six slots, takes the last one
// back, and after the sixth (or on request) hands the code to the check, sounds its verdict and
// closes when the countdown it set runs out; and the six slots that draw the flying symbols with
// a short trail.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/tween_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../support/abi.hpp"
#include "../support/heap_exhausted.hpp"
#include "code_entry_records.hpp"
#include "game/functions.hpp"
#include "menu_screen_common.hpp"
#include "menu_screen_records.hpp"
#include "screen_helpers.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ce = code_entry;
using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// The object templates ui_obj_create builds the screen from when scr_code_create runs;
// template_count of them are read.
constexpr std::uint32_t templates = 0x0042B250;  // cartridge data
constexpr std::uint32_t template_count = 7;
// Deferred by scr_code_open right after ui_defer_and_drop(0).
constexpr std::uint32_t reopen_action = 0x00419518;
// Handler given to each of the six slot children the screen creates on activate.
constexpr std::uint32_t slot_handler = 0x0042A760;

// Marker id passed with two ports to the shared activate, changed and layout helpers.
constexpr std::uint32_t marker_id = 35;
// Ticker created on activate and looked up again by this id whenever a button goes down or up, to
// be sent msg_closing_done.
constexpr std::uint32_t ticker_id = 37;
// Sent by the screen to itself after the sixth confirmed symbol and on action_a; check runs only
// while a record exists.
constexpr std::uint32_t msg_check = 200;
constexpr std::uint32_t msg_move_to = 201;    // a2, a3: addresses of the target x, y (0 = own place)
constexpr std::uint32_t msg_move_from = 202;  // a2, a3: addresses of the start x, y

// msg_text_request picks this text while the count is 0 and the next one once at least one symbol
// is in.
constexpr std::uint32_t text_nothing_entered = 0x00411314;
constexpr std::uint32_t text_symbols_entered = 0x00411360;
// Factor applied to (x + w) and (h + y) of the screen in take_back, giving the point a taken-back
// symbol flies to when nothing has the focus.
constexpr std::uint32_t centre_factor = 0x800F62FC;     // f32
// Extra factor on the trail copies' opacity: copy i is drawn at (4 - i) * opacity * this.
constexpr std::uint32_t trail_scale = 0x800F62F8;       // f32
// Copied by check into both ui_code_result_time and the screen's timer.
constexpr std::uint32_t result_countdown = 0x800F6300;  // f32
// Stream started when the check granted any bit; sound_nothing when it granted none.
constexpr std::uint32_t sound_granted = 11050;
constexpr std::uint32_t sound_nothing = 11052;

// The slots' local data.
namespace slot {
// 76 bytes, ending just after start_pending at 0x48.
inline constexpr std::uint32_t size = 76;
// Four 8-byte points fill 0x00..0x1F; index 0 is the newest, and each draw shifts them one place
// older.
inline constexpr std::uint32_t trail = 0x00;  // 4 x {x, y}, newest first
inline constexpr std::uint32_t trail_points = 4;
// Set to the current point when a motion starts and after each draw.
inline constexpr std::uint32_t drawn = 0x20;                          // {x, y} drawn last
inline constexpr std::uint32_t motion = 0x28;                         // a two-component tween record
inline constexpr std::uint32_t start = motion + tween::start(2);      // {x, y}
inline constexpr std::uint32_t current = motion + tween::current(2);  // {x, y}
inline constexpr std::uint32_t target = motion + tween::target(2);    // {x, y}
// The symbol the slot drew last, kept so a slot whose record entry take_back cleared still draws
// its symbol while it flies back; zeroed when the motion step reports nonzero.
inline constexpr std::uint32_t shown = 0x44;                          // s32, symbol shown while moving, 0 none
// Set by both move messages, so several messages in one frame start a single motion at the next
// tick.
inline constexpr std::uint32_t start_pending = 0x48;                  // s32, 1: start a motion at the next tick
}  // namespace slot

// Duration given to tween2_init; move_shape goes to every tween2_step.
constexpr float move_time = 0.5f;
constexpr float move_shape = 0.9f;

using screen_helpers::bits;
using screen_helpers::call;

// Copies the two words as raw bits, so both floats arrive unchanged.
void copy_point(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from) {
    store_u32(rdram, to, load_u32(rdram, from));
    store_u32(rdram, to + 4, load_u32(rdram, from + 4));
}

// Both components must compare equal as floats.
bool same_point(const std::uint8_t* rdram, std::uint32_t a, std::uint32_t b) {
    return load_f32(rdram, a) == load_f32(rdram, b) && load_f32(rdram, a + 4) == load_f32(rdram, b + 4);
}

// Writes the focused symbol into the next free entry, then makes the matching slot fly from that
// symbol's place to the mark below it. Example: count 2 and focus on id 9 store symbol 5 in entry
// 2, set count 3, and move slot 25 from id 9's x, y to mark 31's. With no focused leaf nothing
// changes.
void confirm(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t record) {
    const std::uint32_t leaf = call(rdram, ctx, obj_focus_leaf, {obj});
    if (leaf == 0) return;
    const auto count = load_s32(rdram, record + ce::count);
    // The focus can come back after the check; a seventh symbol would land on the count itself.
    if (count < 0 || count >= static_cast<std::int32_t>(ce::symbol_slots)) return;
    const auto k = static_cast<std::uint32_t>(count);
    const std::uint32_t target_slot = call(rdram, ctx, obj_find_by_id, {obj, ce::first_slot_id + k});
    const std::uint32_t mark = call(rdram, ctx, obj_find_by_id, {obj, ce::first_mark_id + k});
    // Symbol ids start at 5, so id - 4 gives symbol numbers 1..18.
    store_u32(rdram, record + ce::symbols + 4 * k, load_u32(rdram, leaf + uiobj::id) - ce::symbol_id_offset);
    store_u32(rdram, record + ce::count, k + 1);
    // move_from has to come first: it sets start_pending, which keeps move_to from replacing the
    // start with the slot's own place.
    call(rdram, ctx, obj_send_message, {target_slot, msg_move_from, leaf + uiobj::x, leaf + uiobj::y});
    call(rdram, ctx, obj_send_message, {target_slot, msg_move_to, mark + uiobj::x, mark + uiobj::y});
    // The sixth symbol hands the code to the check at once.
    if (k + 1 >= ce::symbol_slots) call(rdram, ctx, obj_send_message, {obj, msg_check, 0, 0});
}

// Clears the newest entry and sends its slot back towards the focused symbol, or towards the
// screen point the factor gives. With nothing entered the screen is passed to obj_send_message3
// instead.
void take_back(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t record) {
    const auto count = load_s32(rdram, record + ce::count);
    if (count <= 0) {
        call(rdram, ctx, obj_send_message3, {obj});
        return;
    }
    const auto k = static_cast<std::uint32_t>(count);
    // The newest symbol sits in slot first_slot_id + count - 1; with count 3 that is slot 25.
    const std::uint32_t last_slot = call(rdram, ctx, obj_find_by_id, {obj, ce::first_slot_id - 1 + k});
    // An 8-byte frame holds the target point whose address the slot is given.
    abi::StackFrame frame(ctx, 8);
    const std::uint32_t point = frame.at(0);
    const float factor = load_f32(rdram, centre_factor);
    store_f32(rdram, point, (load_f32(rdram, obj + uiobj::x) + load_f32(rdram, obj + uiobj::w)) * factor);
    store_f32(rdram, point + 4, (load_f32(rdram, obj + uiobj::h) + load_f32(rdram, obj + uiobj::y)) * factor);
    // A focused screen overrides the computed point with the focused leaf's x, y.
    if (load_u32(rdram, obj + uiobj::focus) != 0)
        copy_point(rdram, point, call(rdram, ctx, obj_focus_leaf, {obj}) + uiobj::x);
    // The entry is cleared first, so the slot's draw falls back on its remembered `shown` symbol
    // during the flight.
    store_u32(rdram, record + ce::symbols + 4 * (k - 1), 0);
    store_u32(rdram, record + ce::count, k - 1);
    // No move_from goes with this, so unless a start is already pending the slot starts from its
    // own x, y.
    call(rdram, ctx, obj_send_message, {last_slot, msg_move_to, point, point + 4});
}

// Runs code_try on the record and publishes the granted bits. It marks the record done, drops the
// screen's focus, starts the result countdown on the screen's timer, blocks input at the root and
// plays the sound for the verdict.
void check(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t record) {
    const std::uint32_t granted = call(rdram, ctx, code_try, {record});
    store_u32(rdram, ce::ui_code_unlocked, granted);
    store_u32(rdram, record + ce::done, 1);
    store_u32(rdram, obj + uiobj::focus, 0);
    const float countdown = load_f32(rdram, result_countdown);
    store_f32(rdram, ce::ui_code_result_time, countdown);
    // The timer then counts down to timer_expired, which passes the screen to obj_send_message3.
    store_f32(rdram, obj + uiobj::timer, countdown);
    const std::uint32_t root = call(rdram, ctx, ui_obj_root, {obj});
    store_u32(rdram, root + uiobj::state, load_u32(rdram, root + uiobj::state) | uiobj::state_input_blocked);
    call(rdram, ctx, snd_req_stream_start, {granted != 0 ? sound_granted : sound_nothing, bits(1.0f), 0xFFFFFFFFu});
}

// A missing record counts as not done.
bool is_done(const std::uint8_t* rdram, std::uint32_t record) {
    return record != 0 && load_s32(rdram, record + ce::done) != 0;
}

}  // namespace

// Does the same two calls as the confirm screen's deferred actions: drop, then defer
// reopen_action.
GAME_FUNCTION(scr_code_open) {
    call(rdram, ctx, ui_defer_and_drop, {0});
    call(rdram, ctx, ui_defer_call, {reopen_action});
}

// Returns the created object as the function's result.
GAME_FUNCTION(scr_code_create) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(call(rdram, ctx, ui_obj_create, {templates, template_count, 0})));
}

GAME_FUNCTION(scr_code_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    // Every step that needs the record is skipped while there is none.
    const std::uint32_t record = load_u32(rdram, ce::ui_code_entry);
    std::uint32_t consumed = 0;
    switch (msg) {
        case uimsg::create: {
            // 32 bytes, zeroed so all six entries, the count and the done flag start at 0.
            const std::uint32_t fresh = call(rdram, ctx, mem_alloc, {ce::record_size});
            if (fresh == 0) heap_exhausted("scr_code_handler", "code-entry record", 1, "record", ce::record_size);
            vexo::fill_rdram(rdram, fresh, 0, ce::record_size);
            store_u32(rdram, ce::ui_code_entry, fresh);
            break;
        }
        case uimsg::activate: {
            // Six children with ids 23..28 make up the slots; each keeps its own local data.
            call(rdram, ctx, ui_create_child_row, {obj, ce::symbol_slots, 0, ce::first_slot_id, slot_handler, 0, 0});
            call(rdram, ctx, ui_handler_common_c, {obj, 1, 2, marker_id, 2});
            call(rdram, ctx, ui_handler_common_a, {obj, 0, 0, 0, 1, marker_id, 2});
            const std::uint32_t ticker = call(rdram, ctx, ui_ticker_create, {ticker_id, obj, 2, bits(-1.0f)});
            call(rdram, ctx, ui_obj_attach, {obj, ticker});
            // A zero timer keeps the result countdown from running until check sets it.
            store_f32(rdram, obj + uiobj::timer, 0.0f);
            break;
        }
        case uimsg::changed:
            call(rdram, ctx, ui_handler_common_b, {obj, 0, 0, menu_screen::msg_closing_done, marker_id, 2});
            // Layout changes are claimed here so finish does not treat them as unhandled.
            consumed = 1;
            break;
        case uimsg::destroy:
            // The global is zeroed even without a record, so later messages and the slot handler
            // see no record.
            if (record != 0) call(rdram, ctx, mem_free, {record});
            store_u32(rdram, ce::ui_code_entry, 0);
            break;
        case uimsg::button_down:
        case uimsg::button_up:
            call(rdram, ctx, obj_send_message,
                 {call(rdram, ctx, ui_obj_find_descendant, {obj, ticker_id}), menu_screen::msg_closing_done, 0, 0});
            // After the check the countdown runs on, so the screen closes by itself.
            if (!is_done(rdram, record)) store_f32(rdram, obj + uiobj::timer, 0.0f);
            break;
        case uimsg::timer_expired:
            call(rdram, ctx, obj_send_message3, {obj});
            break;
        case uimsg::action_a:
            // Sends the check on request whatever the count, so a partial code can be tried.
            call(rdram, ctx, obj_send_message, {obj, msg_check, 0, 0});
            break;
        case uimsg::action_b:
            if (record != 0) confirm(rdram, ctx, obj, record);
            break;
        case uimsg::action_c:
            if (record != 0) take_back(rdram, ctx, obj, record);
            break;
        case uimsg::navigate_up:
        case uimsg::navigate_down:
        case uimsg::navigate_left:
        case uimsg::navigate_right:
            // Focus moves between the symbols through the shared helper and are always claimed.
            menu_screen::move_focus(rdram, ctx, obj, msg, a2, a3);
            consumed = 1;
            break;
        case menu_screen::msg_text_request:
            // a2 is the address that receives the text pointer; after the check nothing is
            // written.
            if (record != 0 && !is_done(rdram, record)) {
                const std::uint32_t text =
                    load_s32(rdram, record + ce::count) == 0 ? text_nothing_entered : text_symbols_entered;
                store_u32(rdram, a2, call(rdram, ctx, ptr_or_default, {text}));
            }
            break;
        case menu_screen::msg_closing_done:
            menu_common::transition_ended(rdram, ctx, obj);
            break;
        case msg_check:
            if (record != 0) check(rdram, ctx, obj, record);
            break;
        default:
            break;
    }
    // Each message, handled or not, ends in the shared finish with the claimed flag.
    vexo::return_s32(ctx, static_cast<std::int32_t>(menu_screen::finish(rdram, ctx, obj, consumed, msg, a2, a3)));
}

// Each slot takes its start and target from the move messages, starts a two-component tween at the
// next tick and draws its symbol at the tween's current point, with up to four fading copies
// behind it.
GAME_FUNCTION(scr_code_slot_handler) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    const std::uint32_t a3 = vexo::arg_u32(ctx, 3);
    // Only these take the slot's local data, which the heap holds: a message at the slot's end
    // must not make it anew.
    if (msg != msg_move_from && msg != msg_move_to && msg != uimsg::tick && msg != uimsg::draw)
        return vexo::return_s32(ctx, 0);
    const std::uint32_t record = load_u32(rdram, ce::ui_code_entry);
    // Unsigned, so an id below 23 wraps to a large value and the k < 6 test yields symbol 0.
    const std::uint32_t k = load_u32(rdram, obj + uiobj::id) - ce::first_slot_id;
    const std::int32_t symbol = record != 0 && k < ce::symbol_slots ? load_s32(rdram, record + ce::symbols + 4 * k) : 0;
    // The 76 bytes of slot data described above.
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {obj, slot::size});
    std::int32_t result = 0;
    switch (msg) {
        case msg_move_from:
            // The words are copied out at once, so the start is where the symbol stood when the
            // message came.
            store_u32(rdram, local + slot::start, load_u32(rdram, a2));
            store_u32(rdram, local + slot::start + 4, load_u32(rdram, a3));
            store_u32(rdram, local + slot::start_pending, 1);
            break;
        case msg_move_to:
            // An address of 0 means the slot's own x or y.
            store_u32(rdram, local + slot::target, load_u32(rdram, a2 != 0 ? a2 : obj + uiobj::x));
            store_u32(rdram, local + slot::target + 4, load_u32(rdram, a3 != 0 ? a3 : obj + uiobj::y));
            // Without a pending start the slot starts from its own x, y, which each draw leaves at
            // the last drawn point.
            if (load_s32(rdram, local + slot::start_pending) == 0)
                copy_point(rdram, local + slot::start, obj + uiobj::x);
            store_u32(rdram, local + slot::start_pending, 1);
            break;
        case uimsg::tick: {
            if (load_s32(rdram, local + slot::start_pending) != 0) {
                // Start and target were written before this, so the tween runs from one to the
                // other over move_time.
                call(rdram, ctx, tween2_init, {local + slot::motion, 0, 0, bits(move_time)});
                store_u32(rdram, local + slot::start_pending, 0);
                // The drawn point and every trail point start at the current point, so the first
                // frames show no trail from an old flight.
                copy_point(rdram, local + slot::drawn, local + slot::current);
                for (std::uint32_t i = 0; i < slot::trail_points; ++i)
                    copy_point(rdram, local + slot::trail + 8 * i, local + slot::current);
            }
            // a2 holds the address of the frame step. A nonzero result forgets the shown symbol
            // and zeroes the trail; a zero x later makes the draw skip those points.
            if (call(rdram, ctx, tween2_step, {local + slot::motion, load_u32(rdram, a2), bits(move_shape)}) != 0) {
                store_u32(rdram, local + slot::shown, 0);
                vexo::fill_rdram(rdram, local + slot::trail, 0, 8 * slot::trail_points);
            }
            break;
        }
        case uimsg::draw: {
            // The record's entry comes first; an empty one falls back on the symbol shown last.
            const std::int32_t s = symbol != 0 ? symbol : load_s32(rdram, local + slot::shown);
            // The image is cleared before anything is drawn, so a slot with no symbol draws no
            // picture; the draw is claimed in both cases.
            vexo::store_u16(rdram, obj + uiobj::image, 0);
            result = 1;
            if (s == 0) break;
            const std::uint32_t data = call(rdram, ctx, id_table20_slot, {static_cast<std::uint32_t>(s)});
            // The opacity is saved here because the trail loop overwrites it; it is put back
            // before the main draw.
            const float scale = load_f32(rdram, obj + uiobj::eff_opacity);
            const std::uint32_t cur = local + slot::current;
            vexo::store_u16(rdram, obj + uiobj::image, vexo::load_u16(rdram, data + ce::symbol_image));
            store_f32(rdram, obj + uiobj::image_frame, static_cast<float>(load_s32(rdram, data + ce::symbol_frame)));
            for (std::uint32_t c = 0; c < 3; ++c)
                vexo::store_u8(rdram, obj + uiobj::colour + c, vexo::load_u8(rdram, data + ce::symbol_colour + c));
            // The mark for a slot has the slot's id + 6 (slot 23, mark 29), and the two words at
            // its w are copied so the symbol takes the mark's size.
            const std::uint32_t mark =
                call(rdram, ctx, obj_find_by_id, {obj, load_u32(rdram, obj + uiobj::id) + ce::symbol_slots});
            if (mark != 0) copy_point(rdram, obj + uiobj::w, mark + uiobj::w);
            // The trail is drawn only while the current point differs from the start.
            if (!same_point(rdram, cur, local + slot::start)) {
                const float trail_factor = load_f32(rdram, trail_scale);
                // Goes from the oldest copy to the newest. With opacity 1 and factor f, copy 3
                // gets f and copy 0 gets 4f.
                for (std::uint32_t i = slot::trail_points; i-- > 0;) {
                    const std::uint32_t point = local + slot::trail + 8 * i;
                    store_f32(rdram, obj + uiobj::eff_opacity,
                              static_cast<float>(slot::trail_points - i) * scale * trail_factor);
                    copy_point(rdram, obj + uiobj::x, point);
                    // Zeroed points and points on the current position are skipped.
                    if (load_f32(rdram, point) != 0.0f && !same_point(rdram, point, cur))
                        call(rdram, ctx, obj_call_handler, {obj, uimsg::draw, a2, a3});
                }
                // Every point moves one place older and the current point becomes the newest.
                for (std::uint32_t i = slot::trail_points - 1; i > 0; --i)
                    copy_point(rdram, local + slot::trail + 8 * i, local + slot::trail + 8 * (i - 1));
                copy_point(rdram, local + slot::trail, cur);
            }
            // The real symbol is drawn last, at the saved opacity and the current point.
            store_f32(rdram, obj + uiobj::eff_opacity, scale);
            copy_point(rdram, obj + uiobj::x, cur);
            call(rdram, ctx, obj_call_handler, {obj, uimsg::draw, a2, a3});
            copy_point(rdram, local + slot::drawn, cur);
            // Remembered so a cleared entry still draws its symbol until the motion ends.
            store_u32(rdram, local + slot::shown, static_cast<std::uint32_t>(s));
            break;
        }
        default:
            break;
    }
    vexo::return_s32(ctx, result);
}

}  // namespace game
