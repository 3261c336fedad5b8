// The slot table of the four-player set-up screen: finding a panel's entry, releasing a panel's
// controller and stepping to the nearest player that a port may take over.

#include "setup_slots.hpp"

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/player_slot_records.hpp"
#include "game/functions.hpp"
#include "setup_slot_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace setup_slots {

std::uint32_t scr_slot_of(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t object) {
    if (object == 0) return 0;
    // A word in a four-byte stack frame receives the answer. It is preset to -1, so a handler that
    // reports success without writing leaves a number outside 1..4, which the range check below
    // turns into 0.
    abi::StackFrame frame(ctx, 4);
    const std::uint32_t slot = frame.at(0);
    vexo::store_u32(rdram, slot, static_cast<std::uint32_t>(no_player));
    std::uint32_t answered = abi::call(rdram, ctx, obj_send_message, {object, msg_player_query, slot, 0});
    // The query goes up the ancestor chain only when the object itself does not handle it, so a
    // nearer handler's answer wins over the panel root's.
    if (answered == 0) answered = abi::call(rdram, ctx, obj_send_to_ancestors, {object, msg_player_query, slot, 0});
    if (answered == 0) return 0;
    const std::uint32_t table = vexo::load_u32(rdram, player_slot_table);
    const std::int32_t player = vexo::load_s32(rdram, slot);
    // The number comes from whichever handler answered: only 1..4 name an entry of the table.
    if (table == 0 || player < 1 || player > static_cast<std::int32_t>(entry_count)) return 0;
    // Example: player 3 with the table at T gives T + 16 * 2 = T + 32.
    return entry(table, static_cast<std::uint32_t>(player));
}

void drop_port(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table, std::int32_t n) {
    if (table == 0 || n < 1 || n > static_cast<std::int32_t>(entry_count)) return;
    const std::uint32_t e = entry(table, static_cast<std::uint32_t>(n));
    // An entry that already has no port returns before focus or ready is touched, so a repeated
    // release changes nothing.
    if (vexo::load_s32(rdram, e + port) == no_port) return;
    vexo::store_u32(rdram, e + port, static_cast<std::uint32_t>(no_port));
    abi::call(rdram, ctx, ui_focus_child, {vexo::load_u32(rdram, e + panel), 0});
    // Only a computer record's panel becomes ready here; any other keeps its ready value, which
    // scr_slot_release sets beforehand for an active record.
    if (vexo::load_u8(rdram, player_slot::record(static_cast<std::uint32_t>(n)) + player_slot::computer) != 0)
        vexo::store_u32(rdram, e + ready, 1);
}

void bind_port(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table, std::int32_t n, std::int32_t p,
               std::uint32_t focus_arg, std::uint32_t screen) {
    if (table == 0 || n < 1 || n > static_cast<std::int32_t>(entry_count)) return;
    const std::uint32_t e = entry(table, static_cast<std::uint32_t>(n));
    // The port is stored and ready cleared before any row is touched. The marker looked up below
    // is object 8 + p, so port 2 gives object 10.
    vexo::store_u32(rdram, e + port, static_cast<std::uint32_t>(p));
    vexo::store_u32(rdram, e + ready, 0);
    const std::uint32_t owner = vexo::load_u32(rdram, e + panel);
    // The first row is found under the panel root and told to restart before focus moves,
    // whichever row receives focus afterwards.
    const std::uint32_t row = abi::call(rdram, ctx, ui_obj_find_descendant, {owner, panel_first_row});
    abi::call(rdram, ctx, obj_send_message, {row, msg_restart_row, 0, 0});
    if (vexo::load_u8(rdram, player_slot::record(static_cast<std::uint32_t>(n)) + player_slot::active) != 0)
        abi::call(rdram, ctx, ui_focus_child_by_id, {owner, panel_second_row});
    else
        abi::call(rdram, ctx, ui_focus, {owner, row, focus_arg});
    const std::uint32_t marker =
        abi::call(rdram, ctx, ui_obj_find_descendant, {screen, first_marker_id + static_cast<std::uint32_t>(p)});
    abi::call(rdram, ctx, obj_send_message, {marker, msg_marker_goto, static_cast<std::uint32_t>(n), 0});
}

}  // namespace setup_slots

namespace {

namespace ss = setup_slots;
namespace rec = player_slot;

bool record_flag(const std::uint8_t* rdram, std::uint32_t n, std::uint32_t field) {
    return vexo::load_u8(rdram, rec::record(n) + field) != 0;
}

bool valid_player(std::int32_t n) { return n >= 1 && n <= static_cast<std::int32_t>(ss::entry_count); }

// Player i may be taken over by `port`: a contestant already driven from that port, a
// computer contestant whose panel has no controller, or a free record while the match has room.
bool eligible(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t table, std::uint32_t i, std::int32_t port) {
    const std::uint32_t record = rec::record(i);
    const bool panel_free = vexo::load_s32(rdram, ss::entry(table, i) + ss::port) == ss::no_port;
    if (record_flag(rdram, i, rec::active)) {
        // control_entry is read as a signed byte and compared with the port, so a record already
        // driven from this port stays eligible even when its panel holds that port.
        if (record_flag(rdram, i, rec::controlled) && vexo::load_s8(rdram, record + rec::control_entry) == port)
            return true;
        return record_flag(rdram, i, rec::computer) && panel_free;
    }
    // A free record qualifies only while mode_flag_test returns less than 4 and rec264_count_flag6
    // returns less than 3. Both are called again for each candidate.
    return panel_free && static_cast<std::int32_t>(abi::call(rdram, ctx, mode_flag_test, {})) < 4 &&
           static_cast<std::int32_t>(abi::call(rdram, ctx, rec264_count_flag6, {})) < 3;
}

}  // namespace

// a0 player number 1..4, or -1 for none.
GAME_FUNCTION(scr_slot_release) {
    const auto n = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    const std::uint32_t table = vexo::load_u32(rdram, ss::player_slot_table);
    // A player of -1, or any number outside 1..4, fails valid_player and returns with nothing
    // changed.
    if (!valid_player(n) || table == 0) return;
    const auto player = static_cast<std::uint32_t>(n);
    // An active record's panel is marked ready before its port is dropped. drop_port then sets
    // ready only for a computer record, so a free record's ready value is left as it was.
    if (record_flag(rdram, player, rec::active)) vexo::store_u32(rdram, ss::entry(table, player) + ss::ready, 1);
    ss::drop_port(rdram, ctx, table, n);
}

// a0 current player, a1 non-zero forward, a2 the port; v0 the nearest eligible other player
// in that direction, wrapping round, or -1.
GAME_FUNCTION(scr_slot_step) {
    const auto current = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    const bool forward = vexo::arg_u32(ctx, 1) != 0;
    const auto port = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    const std::uint32_t table = vexo::load_u32(rdram, ss::player_slot_table);
    if (table == 0) return vexo::return_s32(ctx, ss::no_player);
    // Scanning 1..4 in order, eligible players above current keep their lowest and highest, and
    // those below keep theirs.
    std::int32_t first_above = ss::no_player, last_above = ss::no_player;
    std::int32_t first_below = ss::no_player, last_below = ss::no_player;
    for (std::uint32_t i = 1; i <= ss::entry_count; ++i) {
        const auto player = static_cast<std::int32_t>(i);
        if (player == current || !eligible(rdram, ctx, table, i, port)) continue;
        if (player > current) {
            if (first_above == ss::no_player) first_above = player;
            last_above = player;
        } else {
            if (first_below == ss::no_player) first_below = player;
            last_below = player;
        }
    }
    // Forward takes the lowest above and wraps to the lowest below; backward takes the highest
    // below and wraps to the highest above. Example: current 2 with 1 and 4 eligible gives 4
    // forward and 1 backward; with only 1 eligible, forward wraps to 1. A current of -1 puts every
    // player above.
    std::int32_t found;
    if (forward)
        found = first_above != ss::no_player ? first_above : first_below;
    else
        found = last_below != ss::no_player ? last_below : last_above;
    vexo::return_s32(ctx, found);
}

}  // namespace game
