// The world record's per-frame object lists and the search of its object array by id,
// kind and type id.

#include "../support/abi.hpp"
#include "../world/object_access.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using abi::call;
using vexo::load_u32;

constexpr std::uint32_t kind1_position = 0x24E;  // u8: the object's place in the kind-1 list
constexpr std::uint32_t type_id_field = 0x10;    // s16 of the type record
constexpr std::uint32_t any = 0xFFFFFFFFu;

// A bounded list of object addresses: its slots and the count word after them.
struct FrameList {
    std::uint32_t slots;
    std::uint32_t count;
    std::int32_t capacity;
};

constexpr FrameList draw_list{world::list_a, world::list_a_count, 512};
constexpr FrameList secondary_list{world::list_b, world::list_b_count, 128};
constexpr FrameList visible_list{world::active_list, world::active_count, 128};
constexpr FrameList kind1_list{world::kind1_list, world::kind1_count, 64};
constexpr FrameList flag2_list{world::flag2_list, world::flag2_count, 32};
constexpr FrameList kind5_list{world::kind5_list, world::kind5_count, 16};
constexpr FrameList id1615_list{world::type1615_list, world::type1615_count, 32};
constexpr FrameList id1613_list{world::type1613_list, world::type1613_count, 4};

std::int32_t count_of(const std::uint8_t* rdram, std::uint32_t world, const FrameList& l) {
    return vexo::load_s32(rdram, world + l.count);
}

bool has_room(const std::uint8_t* rdram, std::uint32_t world, const FrameList& l) {
    return count_of(rdram, world, l) < l.capacity;
}

void append(std::uint8_t* rdram, std::uint32_t world, const FrameList& l, std::uint32_t obj) {
    const std::int32_t n = count_of(rdram, world, l);
    vexo::store_u32(rdram, world + l.slots + 4 * static_cast<std::uint32_t>(n), obj);
    vexo::store_u32(rdram, world + l.count, static_cast<std::uint32_t>(n + 1));
}

bool matches(const std::uint8_t* rdram, std::uint32_t obj, std::uint32_t id, std::uint32_t kind,
             std::uint32_t type_id) {
    if (id != any && vexo::load_u16(rdram, obj + object::type_id) != id) return false;
    if (kind != any && static_cast<std::uint32_t>(object::kind_of(rdram, obj)) != kind) return false;
    if (type_id == any) return true;
    return static_cast<std::uint32_t>(vexo::load_s16(rdram, object::type_of(rdram, obj) + type_id_field)) == type_id;
}

}  // namespace

// a0 world, a1 object: enters the object in every frame list it belongs to and that has room.
GAME_FUNCTION(world_lists_add) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t obj = vexo::arg_u32(ctx, 1);
    call(rdram, ctx, obj_clear_b4, {obj});
    if (call(rdram, ctx, obj_kind_predicate, {obj}) != 0 && has_room(rdram, world, draw_list))
        append(rdram, world, draw_list, obj);
    if (call(rdram, ctx, obj_flag2000_check, {obj}) != 0 && has_room(rdram, world, secondary_list))
        append(rdram, world, secondary_list, obj);
    if (has_room(rdram, world, visible_list)) append(rdram, world, visible_list, obj);

    const std::int32_t kind = object::kind_of(rdram, obj);
    const std::uint16_t id = vexo::load_u16(rdram, obj + object::type_id);
    if (has_room(rdram, world, kind1_list) && kind == 1) {
        vexo::store_u8(rdram, obj + kind1_position, static_cast<std::uint8_t>(count_of(rdram, world, kind1_list)));
        append(rdram, world, kind1_list, obj);
    }
    if (has_room(rdram, world, flag2_list) && (object::flags_of(rdram, obj) & 0x2) != 0)
        append(rdram, world, flag2_list, obj);
    if (has_room(rdram, world, kind5_list) && kind == 5) append(rdram, world, kind5_list, obj);
    if (has_room(rdram, world, id1615_list) && id == 1615) append(rdram, world, id1615_list, obj);
    if (has_room(rdram, world, id1613_list) && id == 1613) append(rdram, world, id1613_list, obj);
}

// a0 world, a1 id, a2 kind, a3 type id (each -1: any), sp+0x10 output array, sp+0x14
// maximum: v0 the number of objects stored, searching from the array's first search index.
GAME_FUNCTION(world_find_obj_by_id) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    const std::uint32_t kind = vexo::arg_u32(ctx, 2);
    const std::uint32_t type_id = vexo::arg_u32(ctx, 3);
    const std::uint32_t out = vexo::stack_arg_u32(rdram, ctx, 0);
    const auto maximum = static_cast<std::int32_t>(vexo::stack_arg_u32(rdram, ctx, 1));
    const std::uint32_t array = load_u32(rdram, world + world::object_array);
    const std::int32_t count = vexo::load_s32(rdram, world + world::object_count);
    std::int32_t stored = 0;
    for (std::int32_t i = vexo::load_s32(rdram, world + world::first_search_index); i < count && stored < maximum;
         ++i) {
        const std::uint32_t obj = array + object::size * static_cast<std::uint32_t>(i);
        if (!matches(rdram, obj, id, kind, type_id)) continue;
        vexo::store_u32(rdram, out + 4 * static_cast<std::uint32_t>(stored), obj);
        ++stored;
    }
    vexo::return_s32(ctx, stored);
}

}  // namespace game
