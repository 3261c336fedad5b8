// Queries over the world's objects: nearest searches, the lists rebuilt at level set-up,
// leader links, and messages to every listed actor.

#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_access.hpp"
#include "../world/world_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

using abi::call;
using vexo::load_f32;
using vexo::load_s32;
using vexo::load_u32;
using vexo::store_u32;

// Lists rebuilt at set-up: slots, then the count word.
struct SetUpList {
    std::uint32_t slots;
    std::uint32_t count;
    std::uint32_t capacity;
};
// Offsets in the world record; each count word follows its slots. Example: 0x1D0BC + 16 × 4 =
// 0x1D0FC, and 0x1D148 + 4 × 4 = 0x1D158.
constexpr SetUpList kind13_list{0x1D0BC, 0x1D0FC, 16};
constexpr SetUpList kind14_list{0x1D100, 0x1D140, 16};
constexpr SetUpList id1643_list{0x1D148, 0x1D158, 4};
constexpr SetUpList id52_list{0x1D164, 0x1D184, 8};

// find_by_type_id compares this field after sign extension. world_find_3031_3034 passes the field
// at +0x2C to scene_type_field as an index.
constexpr std::uint32_t type_id_field = 0x10;     // s16 of the type record
constexpr std::uint32_t type_index_field = 0x2C;  // s16 of the type record
// Callers pass -1 in an argument register to disable that test.
constexpr std::uint32_t any = 0xFFFFFFFFu;

// Search limits (squared distances) of the cartridge.
constexpr std::uint32_t nearest_limit = 0x800FAF90;
// Each Nearest search starts from one of these as its best value, so a candidate exactly at the
// limit is never chosen.
constexpr std::uint32_t kind5_limit = 0x800FAF94;
constexpr std::uint32_t id1615_limit = 0x800FAF98;
constexpr std::uint32_t id1613_limit = 0x800FAF9C;

// world_find_3031_3034 zeroes both words before its scan, so 0 means no such object was found.
constexpr std::uint32_t slot_3031 = 0x801251F4;
constexpr std::uint32_t slot_3034 = 0x80125214;

// Stored with store_u32 as raw bits, so the message's word +8 reads back as that float.
constexpr std::uint32_t message_strength = 0x42CCCCCC;  // 102.4
// world_nearest_1613 compares actor_helper_a's result with this. The falloff flag is tested in the
// type record's flags, not the object's.
constexpr std::int32_t busy_state = 10;
constexpr std::uint32_t falloff_exempt_type_flag = 0x400;

// Objects sit back to back from the array pointer with a stride of object::size.
std::uint32_t array_object(const std::uint8_t* rdram, std::uint32_t world, std::int32_t i) {
    return load_u32(rdram, world + world::object_array) + object::size * static_cast<std::uint32_t>(i);
}

std::int32_t array_count(const std::uint8_t* rdram, std::uint32_t world) {
    return load_s32(rdram, world + world::object_count);
}

std::uint32_t list_member(const std::uint8_t* rdram, std::uint32_t world, std::uint32_t slots, std::int32_t i) {
    return load_u32(rdram, world + slots + 4 * static_cast<std::uint32_t>(i));
}

// The square is kept, with no root, to compare against the squared limits. Example: positions
// (0,0,0) and (3,4,0) give 25.
float squared_distance(const std::uint8_t* rdram, std::uint32_t a, std::uint32_t b) {
    float sum = 0.0f;
    for (std::uint32_t i = 0; i < 3; ++i) {
        const float d = load_f32(rdram, a + object::position + 4 * i) - load_f32(rdram, b + object::position + 4 * i);
        sum = sum + d * d;
    }
    return sum;
}

// The candidate strictly nearest to `reference` below the limit; ties keep the earlier one.
class Nearest {
public:
    // result_ stays 0 until some offer beats the limit, so 0 is returned when nothing was near
    // enough.
    Nearest(const std::uint8_t* rdram, std::uint32_t reference, std::uint32_t limit)
        : rdram_(rdram), reference_(reference), best_(load_f32(rdram, limit)) {}
    void offer(std::uint32_t candidate) {
        const float d = squared_distance(rdram_, reference_, candidate);
        // Example: with limit 100, candidates at 49, 49 and 121 leave the first one as the result
        // with best 49. The second only ties, and the third is above the limit.
        if (d < best_) {
            best_ = d;
            result_ = candidate;
        }
    }
    std::uint32_t result() const { return result_; }

private:
    const std::uint8_t* rdram_;
    std::uint32_t reference_;
    float best_;
    std::uint32_t result_ = 0;
};

// Zeroes all capacity slots first, so slots past the new count read 0. It keeps array-order
// matches up to capacity and writes the count last. Example: 20 kind-13 objects keep the first 16,
// and the count becomes 16.
template <typename Keep>
void collect(std::uint8_t* rdram, std::uint32_t world, const SetUpList& list, Keep keep) {
    for (std::uint32_t i = 0; i < list.capacity; ++i) store_u32(rdram, world + list.slots + 4 * i, 0);
    std::uint32_t stored = 0;
    for (std::int32_t i = 0; i < array_count(rdram, world) && stored < list.capacity; ++i) {
        const std::uint32_t obj = array_object(rdram, world, i);
        if (!keep(obj)) continue;
        store_u32(rdram, world + list.slots + 4 * stored, obj);
        ++stored;
    }
    store_u32(rdram, world + list.count, stored);
}

// Scans only the stored count of a list that world_collect_* filled, returning the first member
// whose sign-extended type id equals the argument. It returns 0 when none matches.
std::uint32_t find_by_type_id(const std::uint8_t* rdram, std::uint32_t world, const SetUpList& list,
                              std::uint32_t type_id) {
    for (std::int32_t i = 0; i < load_s32(rdram, world + list.count); ++i) {
        const std::uint32_t obj = list_member(rdram, world, list.slots, i);
        const auto own = static_cast<std::uint32_t>(vexo::load_s16(rdram, object::type_of(rdram, obj) + type_id_field));
        if (own == type_id) return obj;
    }
    return 0;
}

std::uint16_t id_of(const std::uint8_t* rdram, std::uint32_t obj) {
    return vexo::load_u16(rdram, obj + object::type_id);
}

// Addresses go back through v0 bit for bit as signed words.
void return_address(MipsContext* ctx, std::uint32_t address) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(address));
}

// Walks the whole object array, not a list; set is 1 or 0 from the two entry points below.
void write_kind3_bits(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t world, std::uint32_t set) {
    for (std::int32_t i = 0; i < array_count(rdram, world); ++i) {
        const std::uint32_t obj = array_object(rdram, world, i);
        if (object::kind_of(rdram, obj) == 3) call(rdram, ctx, world_obj_bit_write, {world, obj, set});
    }
}

}  // namespace

// a0 world, a1 reference object, a2 id (-1 any), a3 kind (-1 any), sp+0x10 non-zero to
// skip objects whose word +0x184 is 0: v0 the nearest object of the array, or 0.
GAME_FUNCTION(world_nearest_obj) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t reference = vexo::arg_u32(ctx, 1);
    const std::uint32_t id = vexo::arg_u32(ctx, 2);
    const std::uint32_t kind = vexo::arg_u32(ctx, 3);
    const bool living_only = vexo::stack_arg_u32(rdram, ctx, 0) != 0;
    Nearest nearest(rdram, reference, nearest_limit);
    // Scans the whole array from index 0, unlike world_find_obj_by_id, which starts at the first
    // search index.
    for (std::int32_t i = 0; i < array_count(rdram, world); ++i) {
        const std::uint32_t obj = array_object(rdram, world, i);
        // Skipping the reference keeps it from winning at distance 0.
        if (obj == reference) continue;
        if (id != any && id_of(rdram, obj) != id) continue;
        if (kind != any && static_cast<std::uint32_t>(object::kind_of(rdram, obj)) != kind) continue;
        if (living_only && load_u32(rdram, obj + object::hit_points) == 0) continue;
        nearest.offer(obj);
    }
    return_address(ctx, nearest.result());
}

// Searches only the kind-5 frame list built by world_lists_add, offering members for which
// actor_get_word160 returns 0.
GAME_FUNCTION(world_nearest_kind5) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t reference = vexo::arg_u32(ctx, 1);
    Nearest nearest(rdram, reference, kind5_limit);
    for (std::int32_t i = 0; i < load_s32(rdram, world + world::kind5_count); ++i) {
        const std::uint32_t obj = list_member(rdram, world, world::kind5_list, i);
        if (call(rdram, ctx, actor_get_word160, {obj, obj + object::brain}) == 0) nearest.offer(obj);
    }
    return_address(ctx, nearest.result());
}

// a1 any record with a position at +0x08.
GAME_FUNCTION(world_nearest_1615) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    Nearest nearest(rdram, vexo::arg_u32(ctx, 1), id1615_limit);
    for (std::int32_t i = 0; i < load_s32(rdram, world + world::type1615_count); ++i)
        nearest.offer(list_member(rdram, world, world::type1615_list, i));
    return_address(ctx, nearest.result());
}

GAME_FUNCTION(world_nearest_1613) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t reference = vexo::arg_u32(ctx, 1);
    Nearest nearest(rdram, reference, id1613_limit);
    for (std::int32_t i = 0; i < load_s32(rdram, world + world::type1613_count); ++i) {
        const std::uint32_t obj = list_member(rdram, world, world::type1613_list, i);
        // A kind-5 member qualifies on its own actor_get_word160 result. Otherwise an id-1613
        // member qualifies when the reference's actor_helper_a state is not busy. That query reads
        // the reference, so its result is the same for every member.
        bool candidate =
            object::kind_of(rdram, obj) == 5 && call(rdram, ctx, actor_get_word160, {obj, obj + object::brain}) == 0;
        if (!candidate && id_of(rdram, obj) == 1613)
            candidate = static_cast<std::int32_t>(
                            call(rdram, ctx, actor_helper_a, {reference, reference + object::brain})) != busy_state;
        if (candidate) nearest.offer(obj);
    }
    return_address(ctx, nearest.result());
}

// a0 world, a1 object: the first visible object following it becomes the others' leader.
GAME_FUNCTION(world_leader_handover) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t leader = vexo::arg_u32(ctx, 1);
    const std::int32_t count = load_s32(rdram, world + world::active_count);
    std::uint32_t successor = 0;
    // The first pass stops at the first active object that follows the leader.
    for (std::int32_t i = 0; i < count && successor == 0; ++i) {
        const std::uint32_t obj = list_member(rdram, world, world::active_list, i);
        if (load_u32(rdram, obj + object::linked_object) == leader) successor = obj;
    }
    // Clearing the successor's link first keeps the second pass from linking it to itself.
    // Example: A, B and C all follow L. A becomes the successor with link 0, B and C now follow A,
    // and A is returned. With no follower, the second pass finds no match and 0 is returned.
    if (successor != 0) store_u32(rdram, successor + object::linked_object, 0);
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t obj = list_member(rdram, world, world::active_list, i);
        if (load_u32(rdram, obj + object::linked_object) == leader)
            store_u32(rdram, obj + object::linked_object, successor);
    }
    return_address(ctx, successor);
}

// Every active object linked to the leader gets a link of 0; no successor is chosen.
GAME_FUNCTION(world_leader_clear) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t leader = vexo::arg_u32(ctx, 1);
    for (std::int32_t i = 0; i < load_s32(rdram, world + world::active_count); ++i) {
        const std::uint32_t obj = list_member(rdram, world, world::active_list, i);
        if (load_u32(rdram, obj + object::linked_object) == leader) store_u32(rdram, obj + object::linked_object, 0);
    }
}

// a0 world, a1 and a2 message words: every kind-1 list member's hook gets the message.
GAME_FUNCTION(world_kind1_notify) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t first = vexo::arg_u32(ctx, 1);
    const std::uint32_t second = vexo::arg_u32(ctx, 2);
    // One 20-byte message is built once, with words +0 and +0x10 set to 0, and the same buffer is
    // passed to every member's hook.
    abi::StackFrame frame(ctx, 20);
    const std::uint32_t message = frame.at(0);
    store_u32(rdram, message + 0x00, 0);
    store_u32(rdram, message + 0x04, first);
    store_u32(rdram, message + 0x08, message_strength);
    store_u32(rdram, message + 0x0C, second);
    store_u32(rdram, message + 0x10, 0);
    for (std::int32_t i = 0; i < load_s32(rdram, world + world::kind1_count); ++i) {
        const std::uint32_t obj = list_member(rdram, world, world::kind1_list, i);
        call(rdram, ctx, obj_call_hook_148, {obj, obj + object::brain, message});
    }
}

// a0 world, a1 level (1 to 3), a2 address of a point.
GAME_FUNCTION(obj_list_falloff_max) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    const std::uint32_t level = vexo::arg_u32(ctx, 1);
    const std::uint32_t point = vexo::arg_u32(ctx, 2);
    for (std::int32_t i = 0; i < load_s32(rdram, world + world::kind1_count); ++i) {
        const std::uint32_t obj = list_member(rdram, world, world::kind1_list, i);
        // Members whose type record has the exempt flag are skipped. The others get
        // obj_falloff_max with the point and the level.
        if ((load_u32(rdram, object::type_of(rdram, obj) + type_record::flags) & falloff_exempt_type_flag) != 0)
            continue;
        call(rdram, ctx, obj_falloff_max, {obj, obj + object::brain, point, level});
    }
}

GAME_FUNCTION(world_kind3_flag_set) { write_kind3_bits(rdram, ctx, vexo::arg_u32(ctx, 0), 1); }
GAME_FUNCTION(world_kind3_flag_clear) { write_kind3_bits(rdram, ctx, vexo::arg_u32(ctx, 0), 0); }

// Both lookups read lists that only world_collect_kind13 and world_collect_kind14 fill; before
// those run, the stored counts decide what is searched.
GAME_FUNCTION(world_find_kind13_by_type) {
    return_address(ctx, find_by_type_id(rdram, vexo::arg_u32(ctx, 0), kind13_list, vexo::arg_u32(ctx, 1)));
}

GAME_FUNCTION(world_find_type_obj) {
    return_address(ctx, find_by_type_id(rdram, vexo::arg_u32(ctx, 0), kind14_list, vexo::arg_u32(ctx, 1)));
}

// The kind-14 member nearest the first large record by truncated distance; ties go to the later one.
GAME_FUNCTION(world_nearest_kind14) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    // The reference is the record at the head of the large-record holder's list.
    const std::uint32_t reference = load_u32(rdram, bigrec::holder + bigrec::holder_list_head);
    std::int32_t best = 9999999;
    std::uint32_t result = 0;
    for (std::int32_t i = 0; i < load_s32(rdram, world + kind14_list.count); ++i) {
        const std::uint32_t obj = list_member(rdram, world, kind14_list.slots, i);
        // sqrtf is called through the game's calling convention: its argument goes in float
        // register 12, and the result comes back in float register 0.
        vexo::set_fpr_f32(ctx, 12, squared_distance(rdram, obj, reference));
        call(rdram, ctx, sqrtf, {});
        const std::int32_t distance = abi::truncate_to_s32(vexo::fpr_f32(ctx, 0));
        // Distances are truncated to whole units before comparing. Example: 3.9 followed by 3.2
        // both become 3, so the later object wins. No distance above 9999999 is ever chosen.
        if (best >= distance) {
            best = distance;
            result = obj;
        }
    }
    return_address(ctx, result);
}

// The four collectors rebuild the set-up lists by kind 13, kind 14, id 1643 and id 52.
GAME_FUNCTION(world_collect_kind13) {
    collect(rdram, vexo::arg_u32(ctx, 0), kind13_list,
            [&](std::uint32_t obj) { return object::kind_of(rdram, obj) == 13; });
}

GAME_FUNCTION(world_collect_kind14) {
    collect(rdram, vexo::arg_u32(ctx, 0), kind14_list,
            [&](std::uint32_t obj) { return object::kind_of(rdram, obj) == 14; });
}

GAME_FUNCTION(world_collect_1643) {
    collect(rdram, vexo::arg_u32(ctx, 0), id1643_list, [&](std::uint32_t obj) { return id_of(rdram, obj) == 1643; });
}

GAME_FUNCTION(world_collect_52) {
    collect(rdram, vexo::arg_u32(ctx, 0), id52_list, [&](std::uint32_t obj) { return id_of(rdram, obj) == 52; });
}

// a0 world: the last kind-3 objects whose type ids are 3031 and 3034, in their global words.
GAME_FUNCTION(world_find_3031_3034) {
    const std::uint32_t world = vexo::arg_u32(ctx, 0);
    store_u32(rdram, slot_3031, 0);
    store_u32(rdram, slot_3034, 0);
    for (std::int32_t i = 0; i < array_count(rdram, world); ++i) {
        const std::uint32_t obj = array_object(rdram, world, i);
        if (object::kind_of(rdram, obj) != 3) continue;
        const auto index =
            static_cast<std::uint32_t>(vexo::load_s16(rdram, object::type_of(rdram, obj) + type_index_field));
        // The type record's index is resolved through scene_type_field. Both tests run on every
        // kind-3 object, and later matches overwrite earlier ones, so the last one in array order
        // wins.
        const std::uint32_t id = call(rdram, ctx, scene_type_field, {world, index});
        if (id == 3031) store_u32(rdram, slot_3031, obj);
        if (id == 3034) store_u32(rdram, slot_3034, obj);
    }
}

}  // namespace game
