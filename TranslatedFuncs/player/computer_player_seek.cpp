// The computer player's seek list: an unordered set of up to 30 graph nodes where objects of
// wanted codes stand, filled by the goal choice and planned toward by the seeking state. The
// objects are the kind-3 objects of the world record's active object table.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/object_records.hpp"
#include "../world/type_records.hpp"
#include "../world/world_records.hpp"
#include "computer_player_record.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_s32;
using vexo::load_u32;

void store_s32(std::uint8_t* rdram, std::uint32_t at, std::int32_t value) {
    vexo::store_u32(rdram, at, static_cast<std::uint32_t>(value));
}

constexpr std::uint32_t capacity = 30;
constexpr std::int32_t seek_kind = 3;

std::int32_t signed_arg(const MipsContext* ctx, unsigned n) { return static_cast<std::int32_t>(vexo::arg_u32(ctx, n)); }

std::int32_t count_of(const std::uint8_t* rdram, std::uint32_t record) {
    return load_s32(rdram, record + objb::idlist_count);
}

std::uint32_t slot(std::uint32_t record, std::int32_t index) {
    return record + objb::idlist + 4 * static_cast<std::uint32_t>(index);
}

// Appends while the count, taken unsigned, leaves room.
bool append(std::uint8_t* rdram, std::uint32_t record, std::int32_t node) {
    const std::int32_t count = count_of(rdram, record);
    if (static_cast<std::uint32_t>(count) >= capacity) return false;
    store_s32(rdram, slot(record, count), node);
    store_s32(rdram, record + objb::idlist_count, count + 1);
    return true;
}

// Removes the first entry equal to `node`; the last valid entry takes its place.
bool remove(std::uint8_t* rdram, std::uint32_t record, std::int32_t node) {
    const std::int32_t count = count_of(rdram, record);
    for (std::int32_t i = 0; i < count; ++i) {
        if (load_s32(rdram, slot(record, i)) != node) continue;
        store_s32(rdram, slot(record, i), load_s32(rdram, slot(record, count - 1)));
        store_s32(rdram, record + objb::idlist_count, count - 1);
        return true;
    }
    return false;
}

bool contains(const std::uint8_t* rdram, std::uint32_t record, std::int32_t node) {
    const std::int32_t count = count_of(rdram, record);
    for (std::int32_t i = 0; i < count; ++i)
        if (load_s32(rdram, slot(record, i)) == node) return true;
    return false;
}

std::int32_t table_count(const std::uint8_t* rdram) { return load_s32(rdram, world::record + world::active_count); }

std::uint32_t table_object(const std::uint8_t* rdram, std::int32_t index) {
    return load_u32(rdram, world::record + world::active_list + 4 * static_cast<std::uint32_t>(index));
}

// A non-null object of kind 3 that stands at a node.
bool qualifies(const std::uint8_t* rdram, std::uint32_t obj) {
    if (obj == 0) return false;
    const std::uint32_t type = load_u32(rdram, obj + object::type_record);
    if (type == 0) return false;
    return load_s32(rdram, type + type_record::kind) == seek_kind && load_s32(rdram, obj + object::kind3_node) >= 0;
}

bool member_of(const std::uint8_t* rdram, std::uint32_t obj, std::int32_t code) {
    return qualifies(rdram, obj) && load_s32(rdram, obj + object::kind3_code) == code &&
           load_s32(rdram, obj + object::kind3_available) > 0;
}

std::int32_t node_of(const std::uint8_t* rdram, std::uint32_t obj) { return load_s32(rdram, obj + object::kind3_node); }

}  // namespace

// a0 record, a1 node: v0 1 when the node was appended (duplicates are allowed).
GAME_FUNCTION(objb_idlist_add) {
    const std::int32_t node = signed_arg(ctx, 1);
    vexo::return_s32(ctx, node >= 0 && append(rdram, vexo::arg_u32(ctx, 0), node) ? 1 : 0);
}

// a0 record, a1 node: v0 1 when its first occurrence was removed.
GAME_FUNCTION(objb_idlist_remove) {
    vexo::return_s32(ctx, remove(rdram, vexo::arg_u32(ctx, 0), signed_arg(ctx, 1)) ? 1 : 0);
}

GAME_FUNCTION(objb_idlist_contains) {
    vexo::return_s32(ctx, contains(rdram, vexo::arg_u32(ctx, 0), signed_arg(ctx, 1)) ? 1 : 0);
}

// a0 record: removes the node of every kind-3 object, stopping once the list is empty; v0 the
// number removed.
GAME_FUNCTION(objb_idlist_drop_kind3) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    std::int32_t removed = 0;
    const std::int32_t objects = table_count(rdram);
    if (count_of(rdram, record) != 0 && objects > 0) {
        for (std::int32_t i = 0; i < objects && count_of(rdram, record) != 0; ++i) {
            const std::uint32_t obj = table_object(rdram, i);
            if (qualifies(rdram, obj) && remove(rdram, record, node_of(rdram, obj))) ++removed;
        }
    }
    vexo::return_s32(ctx, removed);
}

// a0 record, a1 code: appends the node of each member of the code not yet listed, while there is
// room; v0 the number of members found, listed or not.
GAME_FUNCTION(objb_idlist_add_group) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::int32_t code = signed_arg(ctx, 1);
    std::int32_t members = 0;
    const std::int32_t objects = table_count(rdram);
    for (std::int32_t i = 0; i < objects; ++i) {
        const std::uint32_t obj = table_object(rdram, i);
        if (!member_of(rdram, obj, code)) continue;
        ++members;
        if (!contains(rdram, record, node_of(rdram, obj))) append(rdram, record, node_of(rdram, obj));
    }
    vexo::return_s32(ctx, members);
}

// a0 record, a1 code: removes the members' nodes, stopping once the list is empty; v0 the number
// removed.
GAME_FUNCTION(objb_idlist_drop_group) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::int32_t code = signed_arg(ctx, 1);
    std::int32_t removed = 0;
    const std::int32_t objects = table_count(rdram);
    for (std::int32_t i = 0; i < objects && count_of(rdram, record) != 0; ++i) {
        const std::uint32_t obj = table_object(rdram, i);
        if (member_of(rdram, obj, code) && remove(rdram, record, node_of(rdram, obj))) ++removed;
    }
    vexo::return_s32(ctx, removed);
}

// a0 record, a1 address of a2 code words: the add by code for each; v0 the members found.
GAME_FUNCTION(objb_idlist_add_groups) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t codes = vexo::arg_u32(ctx, 1);
    const std::int32_t count = signed_arg(ctx, 2);
    std::int32_t members = 0;
    for (std::int32_t i = 0; i < count; ++i)
        members += static_cast<std::int32_t>(abi::call(
            rdram, ctx, objb_idlist_add_group, {record, load_u32(rdram, codes + 4 * static_cast<std::uint32_t>(i))}));
    vexo::return_s32(ctx, members);
}

// a0 record, a1 address of a2 code words: the drop by code for each until the list is empty; v0
// the number removed.
GAME_FUNCTION(objb_idlist_drop_groups) {
    const std::uint32_t record = vexo::arg_u32(ctx, 0);
    const std::uint32_t codes = vexo::arg_u32(ctx, 1);
    const std::int32_t count = signed_arg(ctx, 2);
    std::int32_t removed = 0;
    for (std::int32_t i = 0; i < count && count_of(rdram, record) != 0; ++i)
        removed += static_cast<std::int32_t>(abi::call(
            rdram, ctx, objb_idlist_drop_group, {record, load_u32(rdram, codes + 4 * static_cast<std::uint32_t>(i))}));
    vexo::return_s32(ctx, removed);
}

}  // namespace game
