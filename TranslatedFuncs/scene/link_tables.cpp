// The world record's two link tables (keyed by object index and by 16-bit id), the
// operations on every link record of a group, and the timers of deferred links.

#include <bit>

#include "../core/game_records.hpp"
#include "../core/list_records.hpp"
#include "../support/abi.hpp"
#include "../world/link_records.hpp"
#include "../world/object_records.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace lk = link_record;
using abi::call;
using vexo::load_u32;
using vexo::load_u8;
using vexo::store_u32;

// Timer node: list links, then the record and its remaining time.
constexpr std::uint32_t timer_record = 0x08;
constexpr std::uint32_t timer_time = 0x0C;         // f32
constexpr std::uint32_t delay_scale = 0x800FAF88;  // f64

struct Table {
    std::uint32_t count;
    std::uint32_t keys;
    std::uint32_t records;
};

Table table(const std::uint8_t* rdram, std::uint32_t world, bool by_object) {
    if (by_object)
        return {load_u32(rdram, world + world::object_link_count), load_u32(rdram, world + world::object_link_keys),
                load_u32(rdram, world + world::object_links)};
    return {load_u32(rdram, world + world::key_link_count), load_u32(rdram, world + world::key_link_keys),
            load_u32(rdram, world + world::key_links)};
}

// The run of records under a key: *first_out and *count_out, 0 and 0 when absent.
void find_range(std::uint8_t* rdram, MipsContext* ctx, const Table& t, std::uint32_t key, std::uint32_t first_out,
                std::uint32_t count_out) {
    abi::StackFrame frame(ctx, 8);
    const bool found = call(rdram, ctx, util_bsearch_int, {t.keys, t.count, key, frame.at(0), frame.at(4)}) != 0;
    const std::uint32_t first = load_u32(rdram, frame.at(0));
    store_u32(rdram, first_out, found ? t.records + lk::size * first : 0);
    store_u32(rdram, count_out, found ? load_u32(rdram, frame.at(4)) - first + 1 : 0);
}

// Calls `visit` on every record of the group, table A first; stops when it says so.
template <typename Visit>
void for_group(const std::uint8_t* rdram, std::uint32_t world, std::uint32_t group, Visit visit) {
    for (bool by_object : {true, false}) {
        const Table t = table(rdram, world, by_object);
        for (std::uint32_t i = 0; i < t.count; ++i) {
            const std::uint32_t r = t.records + lk::size * i;
            if (load_u8(rdram, r + lk::group) == group && !visit(r)) return;
        }
    }
}

}  // namespace

// a0 world, a1 address of a 16-bit id, a2/a3 words receiving the first record and the count.
GAME_FUNCTION(link_range_by_id) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t key = vexo::load_u16(rdram, vexo::arg_u32(ctx, 1));
    find_range(rdram, ctx, table(rdram, world, false), key, vexo::arg_u32(ctx, 2), vexo::arg_u32(ctx, 3));
}

// a0 world, a1 object, a2/a3 as above. Pooled objects and addresses outside the array get
// a count of 0 and leave *a2 as it was.
GAME_FUNCTION(link_range_by_obj) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t obj = vexo::arg_u32(ctx, 1);
    const std::uint32_t first_out = vexo::arg_u32(ctx, 2);
    const std::uint32_t count_out = vexo::arg_u32(ctx, 3);
    const std::uint32_t array = load_u32(rdram, world + world::object_array);
    const auto count = vexo::load_s32(rdram, world + world::object_count);
    const std::uint32_t last = array + object::size * static_cast<std::uint32_t>(count - 1);
    if ((load_u32(rdram, obj + object::flags) & object::flag_pooled) != 0 || obj < array || obj > last) {
        store_u32(rdram, count_out, 0);
        return;
    }
    find_range(rdram, ctx, table(rdram, world, true), (obj - array) / object::size, first_out, count_out);
}

// a0 world, a1 group: attaches every record of the group.
GAME_FUNCTION(link_slot_fire) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t group = vexo::arg_u32(ctx, 1);
    for_group(rdram, world, group, [&](std::uint32_t r) {
        call(rdram, ctx, objlink_attach_entry, {r});
        return true;
    });
}

// a0 world, a1 group: v0 1 when every record of the group is matched (also when it has none).
GAME_FUNCTION(link_slot_all_met) {
    bool all = true;
    for_group(rdram, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), [&](std::uint32_t r) {
        all = (load_u8(rdram, r + lk::flags) & lk::matched) != 0;
        return all;
    });
    vexo::return_s32(ctx, all ? 1 : 0);
}

GAME_FUNCTION(link_slot_disable) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t group = vexo::arg_u32(ctx, 1);
    for_group(rdram, world, group, [&](std::uint32_t r) {
        call(rdram, ctx, objlink_disable, {r});
        return true;
    });
}

// a0 world, a1 record: a timer with the record's delay; with no free node the oldest
// timer's record runs at once and its node is reused.
GAME_FUNCTION(link_timer_start) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t r = vexo::arg_u32(ctx, 1);
    const std::uint32_t free_nodes = world + world::free_pending_links;
    const std::uint32_t active = world + world::pending_links;
    std::uint32_t node = load_u32(rdram, free_nodes + intrusive_list::head);
    if (node != 0) {
        call(rdram, ctx, list_remove, {free_nodes, node});
        call(rdram, ctx, list_push_front, {active, node});
    } else {
        node = load_u32(rdram, active + intrusive_list::tail);
        call(rdram, ctx, objlink_attach, {load_u32(rdram, node + timer_record), 1});
    }
    store_u32(rdram, node + timer_record, r);
    const float delay = std::bit_cast<float>(static_cast<std::uint32_t>(vexo::load_u16(rdram, r + lk::value)) << 16);
    float time = delay;
    if ((load_u8(rdram, r + lk::flags) & lk::deferred) != 0)
        time = static_cast<float>(static_cast<double>(delay) * vexo::load_f64(rdram, delay_scale));
    vexo::store_f32(rdram, node + timer_time, time);
}

// a0 world: counts the deferred records' timers down by the frame time and runs those that
// reach 0.
GAME_FUNCTION(scene_timers_update) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t active = world + world::pending_links;
    const std::uint32_t next_offset = load_u32(rdram, active + intrusive_list::next_offset);
    for (std::uint32_t node = load_u32(rdram, active + intrusive_list::head); node != 0;) {
        const std::uint32_t next = load_u32(rdram, node + next_offset);
        const std::uint32_t r = load_u32(rdram, node + timer_record);
        if ((load_u8(rdram, r + lk::flags) & lk::deferred) != 0) {
            const float time = vexo::load_f32(rdram, node + timer_time) - vexo::load_f32(rdram, frame_words::time_step);
            vexo::store_f32(rdram, node + timer_time, time);
            if (time <= 0.0f) {
                call(rdram, ctx, objlink_attach, {r, 1});
                call(rdram, ctx, list_remove, {active, node});
                call(rdram, ctx, list_push_front, {world + world::free_pending_links, node});
            }
        }
        node = next;
    }
}

}  // namespace game
