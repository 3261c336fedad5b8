// How an object of the callback group leaves play: it marks itself in the level's persistent
// bits and builds its linked records, gives its parent's count back, lets its effect element
// go, and returns its slot and its record.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "../world/large_records.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

constexpr std::uint32_t release_delay = 0x800FBCCC;

// Sub-record flag: the object's persistent bit is left alone when it ends.
constexpr std::uint32_t sub_keeps_world_bit = 0x20;
// Parents of this sub-record kind count their live children in two words of their type area.
constexpr std::int32_t counting_parent_kind = 3;
constexpr std::uint32_t parent_count_a = object::brain + 0x164;  // s32
constexpr std::uint32_t parent_count_b = object::brain + 0x168;  // s32
constexpr std::uint32_t parent_emptied_links = 0x1000000;

constexpr std::uint32_t end_sound_request = 51;
constexpr std::uint32_t dropped_links = 128;
constexpr std::uint32_t actor_flag_dropped = 0x20;
constexpr std::uint32_t flags2_releasing = 0x2;
constexpr std::uint32_t flags_kept_on_drop = 0xFEFEFFFF;

void update_flags(std::uint8_t* rdram, std::uint32_t at, std::uint32_t keep, std::uint32_t set) {
    vexo::store_u32(rdram, at, (vexo::load_u32(rdram, at) & keep) | set);
}

// The persistent bit and the linked records of an object that ends; pooled objects have none.
void mark_and_link(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj) {
    if ((vexo::load_u32(rdram, obj + object::flags) & object::flag_pooled) != 0) return;
    const std::uint32_t sub = vexo::load_u32(rdram, obj + object::type_record);
    if ((vexo::load_u32(rdram, sub + type_record::kind_flags) & sub_keeps_world_bit) == 0)
        abi::call(rdram, ctx, world_obj_bit_write, {world::record, obj, 1});
    abi::call(rdram, ctx, objlink_spawn, {obj, 1, obj});
}

// Shows and activity off, the sound slot back, and the record back to the pool when pooled.
void release(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t a1) {
    update_flags(rdram, obj + object::flags, ~object::flag_shown_active, 0);
    abi::call(rdram, ctx, obj_release_slot_10c, {obj, a1});
    if ((vexo::load_u32(rdram, obj + object::flags) & object::flag_pooled) != 0) abi::call(rdram, ctx, obj_free, {obj});
}

}  // namespace

GAME_FUNCTION(obj_link_and_sound) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    mark_and_link(rdram, ctx, obj);
    abi::call(rdram, ctx, snd_req_stop_owner, {obj, end_sound_request});
}

// a0 object, a1 handed on to the slot release as received.
GAME_FUNCTION(obj_release) { release(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

GAME_FUNCTION(actor_finish_links) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    vexo::store_u32(rdram, actor + brain::hit_points, 0);
    vexo::store_u8(rdram, actor + brain::animated_id, 0xFF);
    update_flags(rdram, obj + object::flags, ~0u, object::flag_created);

    const std::uint32_t parent = vexo::load_u32(rdram, actor + brain::word_13c);
    if (parent != 0) {
        const std::uint32_t parent_sub = vexo::load_u32(rdram, parent + object::type_record);
        if (vexo::load_s32(rdram, parent_sub + type_record::kind) == counting_parent_kind) {
            vexo::store_u32(rdram, parent + parent_count_b, vexo::load_u32(rdram, parent + parent_count_b) - 1);
            if (vexo::load_s32(rdram, parent + parent_count_a) <= 0 &&
                vexo::load_s32(rdram, parent + parent_count_b) <= 0)
                abi::call(rdram, ctx, objlink_spawn, {parent, parent_emptied_links, parent});
        }
    }

    const std::uint32_t element = vexo::load_u32(rdram, obj + object::carried_element);
    if (element != 0) {
        abi::call(rdram, ctx, fx_element_detach, {element});
        vexo::store_u32(rdram, obj + object::carried_element, 0);
        // The holder that held the element forgets it; with no holder listed there is none to tell.
        const std::uint32_t holder = abi::call(rdram, ctx, obj_get_34, {bigrec::holder});
        if (holder != 0) vexo::store_u32(rdram, holder + bigrec::link_saved_record, 0);
    }

    mark_and_link(rdram, ctx, obj);
}

GAME_FUNCTION(actor_drop_links) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    update_flags(rdram, actor + brain::flags, ~0u, actor_flag_dropped);
    vexo::store_u32(rdram, obj + object::flags2, 0);
    update_flags(rdram, obj + object::flags, flags_kept_on_drop, 0);
    abi::call(rdram, ctx, obj_release_slot_10c, {obj, actor});
    abi::call(rdram, ctx, objlink_spawn_b, {vexo::load_u32(rdram, obj + object::floor_ref), dropped_links, obj});
}

// The object's own state time decides, read through the object whatever a1 names.
GAME_FUNCTION(actor_release_after_time) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t actor = vexo::arg_u32(ctx, 1);
    vexo::store_f32(rdram, actor + brain::word_d4, 0.0f);
    update_flags(rdram, obj + object::flags2, ~flags2_releasing, 0);
    abi::call(rdram, ctx, obj_release_slot_10c, {obj, actor});
    if (vexo::load_f32(rdram, release_delay) < vexo::load_f32(rdram, obj + object::brain + brain::entry_time))
        release(rdram, ctx, obj, actor);
}

}  // namespace game
