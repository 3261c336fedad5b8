// The port markers of the four-player set-up screen: each shows where its controller port plays
// and glides to the panel the port is bound to. During the drawing pass a marker only registers
// itself; the screen's root draws the registered markers over everything else.

#include <bit>
#include <cstdint>

#include "../frontend/frontend_records.hpp"
#include "../frontend/ui_messages.hpp"
#include "../support/abi.hpp"
#include "../world/player_slot_records.hpp"
#include "game/functions.hpp"
#include "screen_helpers.hpp"
#include "setup_screen_records.hpp"
#include "setup_slot_records.hpp"
#include "setup_slots.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

namespace ss = setup_slots;
namespace su = setup_screen;
namespace rec = player_slot;

using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

// Local data.
constexpr std::uint32_t glide = 0x00;  // two-component motion; current position at +0x08, +0x0C
constexpr std::uint32_t glide_current = 0x08;
constexpr std::uint32_t goto_player = 0x1C;  // s32, panel to glide to, -1 none
constexpr std::uint32_t glow = 0x20;         // tween; current value at +0x24
constexpr std::uint32_t glow_current = 0x24;
constexpr std::uint32_t glow_target = 0x28;
constexpr std::uint32_t local_size = 48;

constexpr std::int32_t port_count = 4;
constexpr std::uint32_t marker_style = 0x400000;
constexpr std::uint32_t label_style = 0x8;
constexpr std::uint32_t label_text_style = 6;
constexpr float glide_time = 0.4f;
constexpr float glow_period = 1.2f;

// Game data.
constexpr std::uint32_t port_labels = 0x800F5E20;  // a word per port
constexpr std::uint32_t glow_first = 0x800F6170;   // f32, first target and time
constexpr std::uint32_t glow_low = 0x800F6174;
constexpr std::uint32_t glow_high = 0x800F6178;
constexpr std::uint32_t ready_opacity = 0x800F617C;
constexpr std::uint32_t frame_waiting = 0x800F6180;
constexpr std::uint32_t frame_ready = 0x800F6184;
constexpr std::uint32_t target_x = 0x800F6188;
constexpr std::uint32_t target_y_base = 0x800F618C;

using screen_helpers::bits;
using screen_helpers::call;

// Only the state_visible bit changes; every other bit of the object's state word is written back
// as it was read.
void set_visible(std::uint8_t* rdram, std::uint32_t obj, bool visible) {
    const std::uint32_t state = load_u32(rdram, obj + uiobj::state);
    store_u32(rdram, obj + uiobj::state, visible ? state | uiobj::state_visible : state & ~uiobj::state_visible);
}

// Starts the glide from where the marker stands to the row of player n's panel.
void start_glide(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t marker, std::uint32_t local, std::int32_t n) {
    // If the slot table, the marker's parent or player n's panel is missing, or n is outside
    // 1..entry_count, no new glide starts and the glide keeps whatever position it already holds.
    const std::uint32_t table = load_u32(rdram, ss::player_slot_table);
    const std::uint32_t parent = load_u32(rdram, marker + uiobj::parent);
    if (table == 0 || parent == 0 || n < 1 || n > static_cast<std::int32_t>(ss::entry_count)) return;
    const std::uint32_t panel = load_u32(rdram, ss::entry(table, static_cast<std::uint32_t>(n)) + ss::panel);
    if (panel == 0) return;
    // Sixteen stack bytes hold two points for tween2_init: the start (the marker's current rel_x,
    // rel_y) at 0 and 4, and the target at 8 and 12. The words are copied as raw u32, so the float
    // bits move unchanged.
    abi::StackFrame points(ctx, 16);
    store_u32(rdram, points.at(0), load_u32(rdram, marker + uiobj::rel_x));
    store_u32(rdram, points.at(4), load_u32(rdram, marker + uiobj::rel_y));
    store_u32(rdram, points.at(8), load_u32(rdram, target_x));
    // The target y is the panel's offset inside the parent as a fraction of the parent's height,
    // added to target_y_base. For example, panel y 120, parent y 40 and height 320 give 80 / 320 =
    // 0.25 above the base.
    const float offset = load_f32(rdram, panel + uiobj::y) - load_f32(rdram, parent + uiobj::y);
    store_f32(rdram, points.at(12), load_f32(rdram, target_y_base) + offset / load_f32(rdram, parent + uiobj::h));
    call(rdram, ctx, tween2_init, {local + glide, points.at(0), points.at(8), bits(glide_time)});
}

// Returns 1 when the port's player is not controlled and the marker has been hidden, and 0
// otherwise. The layout case hands this value back as the handler's result.
std::uint32_t refresh(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t marker, std::uint32_t local,
                      std::int32_t port) {
    // The port becomes a player number n. An n outside 1..entry_count counts as not controlled, so
    // no record is read for it.
    const auto n = static_cast<std::int32_t>(call(rdram, ctx, util_one_from_index, {static_cast<std::uint32_t>(port)}));
    const bool controlled = n >= 1 && n <= static_cast<std::int32_t>(ss::entry_count) &&
                            vexo::load_u8(rdram, rec::record(static_cast<std::uint32_t>(n)) + rec::controlled) != 0;
    if (!controlled) {
        set_visible(rdram, marker, false);
        return 1;
    }
    // Opacity, visibility and image frame are set only when the marker's slot entry is found. A
    // ready slot gets the fixed ready opacity and frame; otherwise the opacity follows the glow
    // tween, so the marker pulses.
    if (const std::uint32_t entry = ss::scr_slot_of(rdram, ctx, marker); entry != 0) {
        const bool ready = load_s32(rdram, entry + ss::ready) != 0;
        store_u32(rdram, marker + uiobj::opacity, load_u32(rdram, ready ? ready_opacity : local + glow_current));
        set_visible(rdram, marker, true);
        store_u32(rdram, marker + uiobj::image_frame, load_u32(rdram, ready ? frame_ready : frame_waiting));
    }
    // A pending goto is used up here: the glide starts once and goto_player returns to no_player,
    // so later layouts do not restart the glide.
    const std::int32_t target = load_s32(rdram, local + goto_player);
    if (target != ss::no_player) {
        start_glide(rdram, ctx, marker, local, target);
        store_u32(rdram, local + goto_player, static_cast<std::uint32_t>(ss::no_player));
    }
    // Every layout copies the glide's current point into rel_x and rel_y, which is how the
    // stepping done on tick actually moves the marker.
    store_u32(rdram, marker + uiobj::rel_x, load_u32(rdram, local + glide_current));
    store_u32(rdram, marker + uiobj::rel_y, load_u32(rdram, local + glide_current + 4));
    return 0;
}

}  // namespace

GAME_FUNCTION(scr_port_marker_handler) {
    const std::uint32_t marker = vexo::arg_u32(ctx, 0);
    const std::uint32_t msg = vexo::arg_u32(ctx, 1);
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    // Every message id from button_down through msg_text_request returns 0 before the local data
    // is fetched. This relies on the numeric order of those ids.
    if (msg >= uimsg::button_down && msg <= su::msg_text_request) return vexo::return_s32(ctx, 0);
    const std::uint32_t local = call(rdram, ctx, obj_local_data, {marker, local_size});
    // The panel root sets this id to player + first_marker_id - 1, so player 1 gives port 0 and
    // player 4 gives port 3.
    const std::int32_t port =
        static_cast<std::int32_t>(load_u32(rdram, marker + uiobj::id)) - static_cast<std::int32_t>(ss::first_marker_id);
    std::uint32_t result = 0;
    switch (msg) {
        case uimsg::activate: {
            store_u32(rdram, marker + uiobj::style, load_u32(rdram, marker + uiobj::style) | marker_style);
            const std::uint32_t label = call(rdram, ctx, ui_obj_new, {});
            call(rdram, ctx, ui_obj_attach, {marker, label});
            // The marker's id names its port: only 0..3 have a label.
            const std::uint32_t text = port >= 0 && port < port_count
                                           ? load_u32(rdram, port_labels + 4 * static_cast<std::uint32_t>(port))
                                           : 0;
            store_u32(rdram, label + uiobj::text2, text);
            store_u32(rdram, label + uiobj::text_style, label_text_style);
            store_u32(rdram, label + uiobj::style, load_u32(rdram, label + uiobj::style) | label_style);
            // goto_player starts as the port's own player, so the first layout glides the marker
            // to its own panel.
            store_u32(rdram, local + goto_player,
                      call(rdram, ctx, util_one_from_index, {static_cast<std::uint32_t>(port)}));
            // The glow tween runs from 0.0, and the one word at glow_first serves as both its
            // target and its time.
            const std::uint32_t first = load_u32(rdram, glow_first);
            call(rdram, ctx, tween1_init, {local + glow, bits(0.0f), first, first});
            break;
        }
        case uimsg::tick: {
            // a2 points at the frame's time step, and the same step advances both tweens.
            const std::uint32_t dt = load_u32(rdram, a2);
            call(rdram, ctx, tween2_step, {local + glide, dt, 0});
            // Whenever tween1_step returns nonzero, a new glow run starts from the marker's
            // present opacity over glow_period. It heads to glow_high when the tween's base word
            // is below its target word, and to glow_low otherwise.
            if (call(rdram, ctx, tween1_step, {local + glow, dt, bits(1.0f)}) != 0) {
                const bool rising = load_f32(rdram, local + glow) < load_f32(rdram, local + glow_target);
                call(rdram, ctx, tween1_init,
                     {local + glow, load_u32(rdram, marker + uiobj::opacity),
                      load_u32(rdram, rising ? glow_high : glow_low), bits(glow_period)});
            }
            break;
        }
        case uimsg::layout:
            result = refresh(rdram, ctx, marker, local, port);
            break;
        case uimsg::draw: {
            const std::uint32_t count = load_u32(rdram, su::marker_count);
            // Once the list holds marker_capacity entries, this marker is not registered for the
            // pass. The result is 1 either way.
            if (count < su::marker_capacity) {
                store_u32(rdram, su::markers + 4 * count, marker);
                store_u32(rdram, su::marker_count, count + 1);
            }
            result = 1;
            break;
        }
        case ss::msg_marker_goto:
            // a2 is stored unchecked as the player to glide to; start_glide checks its range at
            // the next layout.
            store_u32(rdram, local + goto_player, a2);
            break;
        default:
            break;
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

}  // namespace game
