// Switching an actor to another behaviour: the entry with a given id is looked up in the
// brain's behaviour table and its parents, becomes current and runs its start routine.

#include <cstdint>
#include <optional>

#include "../support/abi.hpp"
#include "behaviour_records.hpp"
#include "brain_records.hpp"
#include "game/functions.hpp"
#include "object_access.hpp"
#include "object_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexo/rdram.hpp"
#include "world_records.hpp"

namespace game {
namespace {

namespace bh = behaviour;

// Ids a kind-1 actor leaves only for the ids listed (none for the first).
constexpr std::int32_t id_locked = 35;
constexpr std::int32_t id_restricted = 61;
constexpr std::int32_t restricted_exit_a = 10;
constexpr std::int32_t restricted_exit_b = 53;

constexpr std::uint32_t kept_flags2_mask = 0xDF80007F;
constexpr std::uint32_t lasting_sound = 2100;

// Whether `bytes` bytes from `at` lie in RDRAM.
bool in_rdram(std::uint32_t at, std::uint32_t bytes) {
    return std::uint64_t{vexo::host_offset(at)} + bytes <= vexo::rdram_committed_size;
}

// The parent of `table`, or 0 when the chain ends there (a table whose parent word lies
// outside RDRAM ends it too).
std::uint32_t parent_of(const std::uint8_t* rdram, std::uint32_t table) {
    return table != 0 && in_rdram(table + bh::table_parent, 4) ? vexo::load_u32(rdram, table + bh::table_parent) : 0;
}

// How many tables the parent chain from `table` holds before one comes round again: the
// whole chain when it ends, the tables up to the end of the cycle when a parent word leads
// back into it (found by Brent's method, without a bound of its own).
std::uint32_t distinct_tables(const std::uint8_t* rdram, std::uint32_t table) {
    if (table == 0) return 0;
    std::uint32_t power = 1;
    std::uint32_t cycle = 1;
    std::uint32_t tortoise = table;
    std::uint32_t hare = parent_of(rdram, table);
    while (hare != 0 && hare != tortoise) {
        if (power == cycle) {
            tortoise = hare;
            power *= 2;
            cycle = 0;
        }
        hare = parent_of(rdram, hare);
        ++cycle;
    }
    std::uint32_t count = 0;
    if (hare == 0) {
        for (std::uint32_t t = table; t != 0; t = parent_of(rdram, t)) ++count;
        return count;
    }
    // The tables before the cycle, then the cycle once.
    tortoise = hare = table;
    for (std::uint32_t i = 0; i < cycle; ++i) hare = parent_of(rdram, hare);
    for (; tortoise != hare; ++count) {
        tortoise = parent_of(rdram, tortoise);
        hare = parent_of(rdram, hare);
    }
    return count + cycle;
}

// The entry of `id` in the table chain from `table`, children before parents. Each table
// of the chain is searched once, and a table's entries only as far as RDRAM holds them.
std::optional<std::uint32_t> find_entry(const std::uint8_t* rdram, std::uint32_t table, std::int32_t id) {
    for (std::uint32_t n = distinct_tables(rdram, table); n > 0; --n, table = parent_of(rdram, table)) {
        for (std::uint32_t e = table + bh::table_entries; e >= table && in_rdram(e, bh::entry_size); e += bh::entry_size) {
            const std::int32_t entry_id = vexo::load_s32(rdram, e + bh::entry_id);
            if (entry_id == bh::end_id) break;
            if (entry_id == id) return e;
        }
    }
    return std::nullopt;
}

bool switch_refused(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t brain_at, std::int32_t id) {
    if (object::kind_of(rdram, obj) != type_record::kind_actor) return false;
    const std::int32_t current = vexo::load_s8(rdram, brain_at + brain::current_id);
    if (current == id_locked) return true;
    return current == id_restricted && id != restricted_exit_a && id != restricted_exit_b;
}

void make_current(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t brain_at,
                  std::uint32_t entry) {
    vexo::store_u32(rdram, brain_at + brain::current_entry, entry);
    vexo::store_u32(rdram, obj + object::flags2, vexo::load_u32(rdram, obj + object::flags2) & kept_flags2_mask);
    if ((object::flags_of(rdram, obj) & object::flag_count_entries) == 0) {
        vexo::store_u8(rdram, brain_at + brain::finished_count, 0);
        vexo::store_u32(rdram, brain_at + brain::flags,
                        vexo::load_u32(rdram, brain_at + brain::flags) & ~brain::flag_anim_finished);
    }
    const std::uint32_t slot = vexo::load_u32(rdram, brain_at + brain::sound_slot);
    if (slot != 0 && vexo::load_u32(rdram, slot + brain::slot_sound_id) != lasting_sound)
        abi::call(rdram, ctx, obj_release_slot_10c, {obj, brain_at});
    const std::uint32_t start = vexo::load_u32(rdram, entry + bh::entry_start);
    if (start != 0) abi::call_at(rdram, ctx, start, {obj, brain_at});
    const std::uint32_t flags = vexo::load_u32(rdram, entry + bh::entry_flags);
    vexo::store_u32(rdram, brain_at + brain::entry_flags, flags);
    if ((flags & bh::flag_zero_velocity) != 0)
        for (std::uint32_t i = 0; i < 3; ++i) vexo::store_u32(rdram, obj + object::velocity + 4 * i, 0);
}

// 1 when the entry of `id` is current on return.
bool start_entry(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t brain_at, std::int32_t id) {
    const std::int32_t world_state = vexo::load_s32(rdram, world::record + world::play_state);
    if (world_state == world::state_blocking) return true;
    if (world_state == world::state_play)
        vexo::store_u32(rdram, obj + object::flags, object::flags_of(rdram, obj) | object::flag_entry_play);
    if (switch_refused(rdram, obj, brain_at, id)) return false;
    const std::int8_t current = vexo::load_s8(rdram, brain_at + brain::current_id);
    vexo::store_u8(rdram, brain_at + brain::held_id, static_cast<std::uint8_t>(current));
    vexo::store_u8(rdram, obj + object::entry_started_123, 1);
    vexo::store_u8(rdram, obj + object::entry_started_137, 1);
    if (vexo::load_u32(rdram, brain_at + brain::current_entry) != 0 && current == id) return true;
    vexo::store_u8(rdram, brain_at + brain::current_id, static_cast<std::uint8_t>(id));
    vexo::store_f32(rdram, brain_at + brain::entry_time, 0.0f);
    const std::optional<std::uint32_t> entry =
        find_entry(rdram, vexo::load_u32(rdram, brain_at + brain::behaviour_table), id);
    if (!entry) return false;
    make_current(rdram, ctx, obj, brain_at, *entry);
    return vexo::load_s8(rdram, brain_at + brain::current_id) == id;
}

}  // namespace

// a0 object, a1 its brain, a2 the entry id.
GAME_FUNCTION(obj_start_entry_by_id) {
    const bool current = start_entry(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1),
                                     static_cast<std::int32_t>(vexo::arg_u32(ctx, 2)));
    vexo::return_s32(ctx, current ? 1 : 0);
}

}  // namespace game
