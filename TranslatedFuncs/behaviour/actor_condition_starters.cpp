// State handlers that start a state when something about the object or the world holds: the
// sub-record's kind, the linked object, the world's persistent-bit query and the side of the
// world element the actor refers to.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

constexpr std::uint32_t sub_flag_held_back = 0x800;
constexpr std::uint32_t sub_flag_behind = 0x10000000;
constexpr std::uint32_t actor_flag_in_window = 0x200;
// World element: the float whose sign tells the side.
constexpr std::uint32_t element_side = 0x34;

constexpr std::int8_t state_start = 0;
constexpr std::int8_t state_behind = 11;

void update_flags(std::uint8_t* rdram, std::uint32_t at, std::uint32_t keep, std::uint32_t set) {
    vexo::store_u32(rdram, at, (vexo::load_u32(rdram, at) & keep) | set);
}

std::uint32_t sub_record(const std::uint8_t* rdram, std::uint32_t obj) {
    return vexo::load_u32(rdram, obj + object::type_record);
}

// An object the world holds no persistent bit for shows and acts; the actor notes whether the
// current record's time window is open.
void note_world_state(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor) {
    if (abi::call(rdram, ctx, world_obj_query_b, {world::record, obj}) == 0)
        update_flags(rdram, obj + object::flags, ~0u, object::flag_shown_active);
    if (abi::call(rdram, ctx, float_helper_1257, {}) != 0)
        update_flags(rdram, actor + brain::flags, ~0u, actor_flag_in_window);
}

// Whether the world query holds the object back; in state 11 it lifts the sub-record's
// behind bit, and in state 0 the caller's `start` runs.
template <typename Start>
void on_world_state(std::uint8_t* rdram, MipsContext* ctx, Start start) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    if (abi::call(rdram, ctx, world_obj_query_b, {world::record, obj}) != 0) return;
    const std::int8_t state = vexo::load_s8(rdram, actor + brain::current_id);
    if (state == state_behind) {
        update_flags(rdram, sub_record(rdram, obj) + type_record::kind_flags, ~sub_flag_behind, 0);
    } else if (state == state_start) {
        start(obj, actor);
    }
}

}  // namespace

// v0 = 1 for a sub-record of another kind, 0x800 when the sub-record holds the actor back.
GAME_FUNCTION(actor_start2_if_kind1) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t sub = sub_record(rdram, obj);
    if (vexo::load_s32(rdram, sub + type_record::kind) != type_record::kind_actor) {
        vexo::return_s32(ctx, 1);
        return;
    }
    const std::uint32_t held_back = vexo::load_u32(rdram, sub + type_record::kind_flags) & sub_flag_held_back;
    if (held_back != 0) {
        vexo::return_s32(ctx, static_cast<std::int32_t>(held_back));
        return;
    }
    abi::call(rdram, ctx, obj_start_entry_by_id, {obj, vexo::arg_u32(ctx, 1), 2});
}

// Starts state 1 of the linked object (brain word +0x168). Without one there is nothing to
// start, and v0 = 0.
GAME_FUNCTION(actor_linked_start1) {
    const std::uint32_t linked = vexo::load_u32(rdram, vexo::arg_u32(ctx, 1) + brain::linked_actor_object);
    if (linked == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    abi::call(rdram, ctx, obj_start_entry_by_id, {linked, linked + object::brain, 1});
}

__attribute__((patchable_function_entry(16))) GAME_FUNCTION(actor_world_check_flags) {
    note_world_state(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1));
}

GAME_FUNCTION(actor_world_check_start2) {
    const std::uint32_t a2 = vexo::arg_u32(ctx, 2);
    on_world_state(rdram, ctx, [&](std::uint32_t obj, std::uint32_t actor) {
        abi::call(rdram, ctx, actor_world_check_flags, {obj, actor, a2});
        abi::call(rdram, ctx, obj_start_entry_by_id, {obj, actor, 2});
    });
}

GAME_FUNCTION(actor_world_check_start10) {
    on_world_state(rdram, ctx, [&](std::uint32_t obj, std::uint32_t actor) {
        note_world_state(rdram, ctx, obj, actor);
        abi::call(rdram, ctx, obj_start_entry_by_id, {obj, actor, 10});
    });
}

// Sets the sub-record's behind bit while the actor's world element faces away (its side float
// is negative), and clears it otherwise. A reference into a level without that path names no
// element (0), and the bit stays as it was.
GAME_FUNCTION(actor_ref_side_bit) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    const std::uint32_t element = abi::call(rdram, ctx, world_ref_elem, {actor + brain::world_ref});
    if (element == 0) return;
    const bool behind = vexo::load_f32(rdram, element + element_side) < 0.0f;
    const std::uint32_t at = sub_record(rdram, obj) + type_record::kind_flags;
    update_flags(rdram, at, ~sub_flag_behind, behind ? sub_flag_behind : 0);
}

}  // namespace game
