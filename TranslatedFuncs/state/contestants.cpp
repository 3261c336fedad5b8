// The contestant records: creating one with a free roster id and a side of its own, clearing
// headers, listing a side, renumbering the sides, and switching contestants between the
// computer and a controller, with the player objects following while a match runs.

#include <array>
#include <cstdint>

#include "../core/controller_records.hpp"
#include "../player/computer_player_record.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/nav_graph_records.hpp"
#include "../world/player_slot_records.hpp"
#include "game/functions.hpp"
#include "match_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace ps = player_slot;

// The input record a computer-driven player reads.
constexpr std::uint32_t computer_input = 0x80132990;
// Held together on any pad, this lets a computer contestant be taken over by a person:
// Z, L, R and the four C buttons.
constexpr std::uint32_t takeover_buttons = 0x203F;
constexpr std::uint8_t computer_handicap = 0xF6;  // -10
constexpr std::uint8_t no_port = 0xFF;
constexpr std::uint32_t port_none = 0xFFFFFFFF;

bool flag(const std::uint8_t* rdram, std::uint32_t record, std::uint32_t field) {
    return vexo::load_u8(rdram, record + field) != 0;
}

bool active(const std::uint8_t* rdram, std::uint32_t k) { return flag(rdram, ps::record(k), ps::active); }

// True when an active contestant 1..4 carries `value` in `field`.
bool taken(const std::uint8_t* rdram, std::uint32_t field, std::uint32_t value) {
    for (std::uint32_t k = 1; k <= ps::count; ++k)
        if (active(rdram, k) && vexo::load_u8(rdram, ps::record(k) + field) == value) return true;
    return false;
}

void clear_header(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t record, std::uint32_t index) {
    abi::call(rdram, ctx, memset, {record + ps::header, 0, ps::header_bytes});
    vexo::store_u8(rdram, record + ps::player_index, static_cast<std::uint8_t>(index));
    vexo::store_u8(rdram, record + ps::control_entry, no_port);
}

// The smallest side id no active contestant carries, 0 when all are taken.
std::uint8_t free_side(const std::uint8_t* rdram) {
    for (std::uint32_t g = 1; g <= ps::group_count; ++g)
        if (!taken(rdram, ps::second_group, g)) return static_cast<std::uint8_t>(g);
    return 0;
}

std::uint32_t random_free_roster(std::uint8_t* rdram, MipsContext* ctx) {
    std::array<std::uint32_t, ps::roster_ids> free{};
    std::uint32_t n = 0;
    for (std::uint32_t i = 1; i <= ps::roster_ids; ++i)
        if (!taken(rdram, ps::marker, i)) free[n++] = i;
    if (n == 0) return 0;
    const std::uint32_t pick = abi::call(rdram, ctx, rand_range, {0, n - 1});
    return pick < n ? free[pick] : 0;
}

bool match_running(const std::uint8_t* rdram) {
    return vexo::load_u8(rdram, match_rec::at(match_rec::match_running)) != 0;
}

void to_computer(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t k) {
    const std::uint32_t record = ps::record(k);
    if (!flag(rdram, record, ps::active) || !flag(rdram, record, ps::controlled)) return;
    vexo::store_u8(rdram, record + ps::controlled, 0);
    vexo::store_u8(rdram, record + ps::computer, 1);
    if (!match_running(rdram)) return;
    const std::uint32_t player = abi::call(rdram, ctx, table_word_at, {k});
    if (player == 0) return;
    vexo::store_u32(rdram, player + bigrec::ai_driven, 1);
    abi::call(rdram, ctx, rec_init_clear, {player + bigrec::input, computer_input});
    const std::uint32_t ai = vexo::load_u32(rdram, player + bigrec::ai);
    if (ai == 0) return;
    abi::call(rdram, ctx, objb_record_init, {ai, computer_input});
    const std::uint32_t node = abi::call(rdram, ctx, path_nearest_node, {nav_graph::holder, player + 8});
    vexo::store_u32(rdram, ai + objb::cur_node, node);
}

}  // namespace

// a0 k 1..4, a1 non-zero: the first free roster id, else a random one; a2 the controller
// port, -1 for a computer contestant. v0 the record.
GAME_FUNCTION(rec264_init) {
    const std::uint32_t k = vexo::arg_u32(ctx, 0);
    const bool first_free = vexo::arg_u32(ctx, 1) != 0;
    const std::uint32_t port = vexo::arg_u32(ctx, 2);
    const std::uint32_t record = ps::record(k);
    clear_header(rdram, ctx, record, k);

    std::uint32_t roster = 0;
    if (first_free) {
        for (std::uint32_t i = 1; i <= ps::roster_ids && roster == 0; ++i)
            if (!taken(rdram, ps::marker, i)) roster = i;
    } else {
        roster = random_free_roster(rdram, ctx);
    }
    vexo::store_u8(rdram, record + ps::marker, static_cast<std::uint8_t>(roster));
    vexo::store_u8(rdram, record + ps::control_entry, static_cast<std::uint8_t>(port));

    const std::uint8_t side = free_side(rdram);
    vexo::store_u8(rdram, record + ps::second_group, side);
    vexo::store_u8(rdram, record + ps::group, side);
    vexo::store_u8(rdram, record + ps::percent_adjust, 0);
    const bool computer = port == port_none;
    vexo::store_u8(rdram, record + ps::may_be_controlled, computer ? 0 : 1);
    if (computer) {
        vexo::store_u8(rdram, record + ps::percent_adjust, computer_handicap);
        const std::uint32_t held = abi::call(rdram, ctx, ui_all_buttons, {});
        if ((held & takeover_buttons) == takeover_buttons) vexo::store_u8(rdram, record + ps::may_be_controlled, 1);
    }
    vexo::store_u8(rdram, record + ps::active, 1);
    vexo::store_u8(rdram, record + ps::controlled, computer ? 0 : 1);
    vexo::store_u8(rdram, record + ps::computer, computer ? 1 : 0);
    vexo::return_s32(ctx, static_cast<std::int32_t>(record));
}

// a0 k: record k's header cleared.
GAME_FUNCTION(rec264_clear) {
    const std::uint32_t k = vexo::arg_u32(ctx, 0);
    clear_header(rdram, ctx, ps::record(k), k);
}

// a0 record, a1 the index it is to carry.
GAME_FUNCTION(rec264_clear_at) { clear_header(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

// A computer contestant in the first free record, when the match has room. Outside play the
// count of contestants reads 1 whatever the records hold, so the search for a free record is
// bounded by the four records itself: with all four active nothing is created.
GAME_FUNCTION(rec264_add_computer) {
    if (static_cast<std::int32_t>(abi::call(rdram, ctx, mode_flag_test, {})) >= static_cast<std::int32_t>(ps::count))
        return;
    for (std::uint32_t k = 1; k <= ps::count; ++k) {
        if (active(rdram, k)) continue;
        abi::call(rdram, ctx, rec264_init, {k, 0, port_none});
        return;
    }
}

// Each active contestant in turn takes the smallest side id no active contestant carries
// at that moment, its own current one included.
GAME_FUNCTION(rec264_renumber_sides) {
    for (std::uint32_t k = 1; k <= ps::count; ++k) {
        if (!active(rdram, k)) continue;
        const std::uint8_t side = free_side(rdram);
        vexo::store_u8(rdram, ps::record(k) + ps::second_group, side);
        vexo::store_u8(rdram, ps::record(k) + ps::group, side);
    }
}

// a0 side id, a1 output words; v0 how many contestant numbers were written.
GAME_FUNCTION(rec264_list_side) {
    const std::uint32_t side = vexo::arg_u32(ctx, 0);
    std::uint32_t out = vexo::arg_u32(ctx, 1);
    std::int32_t n = 0;
    for (std::uint32_t k = 1; k <= ps::count; ++k) {
        if (!active(rdram, k) || vexo::load_u8(rdram, ps::record(k) + ps::second_group) != side) continue;
        vexo::store_u32(rdram, out, k);
        out += 4;
        ++n;
    }
    vexo::return_s32(ctx, n);
}

GAME_FUNCTION(rec264_random_free_roster) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(random_free_roster(rdram, ctx)));
}

GAME_FUNCTION(rec264_all_to_computer) {
    for (std::uint32_t k = 1; k <= ps::count; ++k) to_computer(rdram, ctx, k);
}

// a0 k.
GAME_FUNCTION(rec264_to_computer) { to_computer(rdram, ctx, vexo::arg_u32(ctx, 0)); }

// a0 k: a computer contestant that may be controlled takes the controller of the port its
// index names. A contestant without a player object changes its record only.
GAME_FUNCTION(rec264_to_controller) {
    const std::uint32_t k = vexo::arg_u32(ctx, 0);
    const std::uint32_t record = ps::record(k);
    if (!flag(rdram, record, ps::active) || !flag(rdram, record, ps::computer) ||
        !flag(rdram, record, ps::may_be_controlled))
        return;
    vexo::store_u8(rdram, record + ps::controlled, 1);
    vexo::store_u8(rdram, record + ps::computer, 0);
    if (!match_running(rdram)) return;
    const std::uint32_t player = abi::call(rdram, ctx, table_word_at, {k});
    if (player == 0) return;
    vexo::store_u32(rdram, player + bigrec::ai_driven, 0);
    // The index names the port whose controller the contestant takes; one that names no
    // port leaves the binding as it is.
    const std::int32_t index = vexo::load_s8(rdram, record + ps::player_index);
    if (index < 1 || index > static_cast<std::int32_t>(controller::ports)) return;
    const std::uint32_t pad = controller::record_of(static_cast<std::uint32_t>(index - 1));
    abi::call(rdram, ctx, rec_init_clear, {player + bigrec::input, pad});
}

}  // namespace game
