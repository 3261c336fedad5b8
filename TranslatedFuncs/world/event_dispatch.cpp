// Sending numbered events: to one object, or to a broadcast set (the world's object array
// or its active-object list, then the large records), through the level's event table.

#include <array>

#include "../support/abi.hpp"
#include "event_table.hpp"
#include "game/functions.hpp"
#include "large_record_links.hpp"
#include "object_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "world_records.hpp"

namespace game {

namespace {

namespace et = event_table;
using vexo::load_s32;
using vexo::load_u32;

// The words every handler receives after the receiving object: parameter, event number,
// point x, y, z and the argument pair.
struct EventWords {
    std::uint32_t parameter;
    std::uint32_t event;
    std::array<std::uint32_t, 5> point_and_pair;
};

std::uint32_t handler_of(const std::uint8_t* rdram, std::uint32_t event) {
    return load_u32(rdram, et::entry(event) + et::handler);
}

// The handler word is read again for every target: a handler may change its own row.
std::uint32_t deliver(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t target, const EventWords& w) {
    const std::uint32_t handler = handler_of(rdram, w.event);
    if (handler == 0) return 0;
    const auto& p = w.point_and_pair;
    return abi::call_at(rdram, ctx, handler, {target, w.parameter, w.event, p[0], p[1], p[2], p[3], p[4]});
}

void deliver_to_array(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t left_out, const EventWords& w) {
    const std::uint32_t base = load_u32(rdram, world::record + world::object_array);
    const std::int32_t count = load_s32(rdram, world::record + world::object_count);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t obj = base + object::size * static_cast<std::uint32_t>(i);
        if (obj != left_out) deliver(rdram, ctx, obj, w);
    }
}

void deliver_to_active_list(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t left_out, const EventWords& w) {
    const std::int32_t count = load_s32(rdram, world::record + world::active_count);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t obj =
            load_u32(rdram, world::record + world::active_list + 4 * static_cast<std::uint32_t>(i));
        if (obj != left_out) deliver(rdram, ctx, obj, w);
    }
}

// A large record is left out when the object left out is the record or its own object.
void deliver_to_large_records(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t left_out, const EventWords& w) {
    for (std::uint32_t r = load_u32(rdram, bigrec::list_head); r != 0; r = load_u32(rdram, r + bigrec::next_player)) {
        if (r != left_out && r + bigrec::companion != left_out) deliver(rdram, ctx, r, w);
    }
}

void return_handler_result(std::uint8_t* rdram, MipsContext* ctx) {
    auto stack = [&](unsigned n) { return vexo::stack_arg_u32(rdram, ctx, n); };
    const EventWords w{
        vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), {vexo::arg_u32(ctx, 3), stack(0), stack(1), stack(2), stack(3)}};
    vexo::return_s32(ctx, static_cast<std::int32_t>(deliver(rdram, ctx, vexo::arg_u32(ctx, 0), w)));
}

}  // namespace

// a0 target (or the object left out of a broadcast), a1 parameter, a2 event number, a3 not
// read, sp+0x10..0x18 point, sp+0x1C/0x20 argument pair.
GAME_FUNCTION(evt_dispatch) {
    auto stack = [&](unsigned n) { return vexo::stack_arg_u32(rdram, ctx, n); };
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const EventWords w{
        vexo::arg_u32(ctx, 1), vexo::arg_u32(ctx, 2), {stack(0), stack(1), stack(2), stack(3), stack(4)}};
    const std::uint32_t flags = load_u32(rdram, et::entry(w.event) + et::flags);

    if (load_s32(rdram, world::record + world::play_state) != world::state_play && (flags & et::any_state) == 0) return;
    if ((flags & et::broadcast) == 0) {
        deliver(rdram, ctx, obj, w);
        return;
    }
    if ((flags & et::to_array) != 0)
        deliver_to_array(rdram, ctx, obj, w);
    else if ((flags & et::skip_list) == 0)
        deliver_to_active_list(rdram, ctx, obj, w);
    deliver_to_large_records(rdram, ctx, obj, w);
}

// Handler layout in and out (a3 = point x): calls the handler once for a0, whatever the
// flags and the play state; v0 its result, 0 without a handler.
GAME_FUNCTION(evt_send_one) { return_handler_result(rdram, ctx); }

GAME_FUNCTION(evt_send_one_b) { return_handler_result(rdram, ctx); }

}  // namespace game
