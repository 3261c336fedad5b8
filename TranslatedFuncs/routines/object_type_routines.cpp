// The type descriptors of objects (per kind, with the two objects of a player's large record
// told apart), the creation hook, the kind test of what may be drawn or hit, and the small
// routines that object records name: per-type matrix and world box, the shared update,
// resets of the animation and pose words, the marker-point bit, a constant and empty ones.

#include "../math/game_math.hpp"
#include "../state/game_state_records.hpp"
#include "../support/abi.hpp"
#include "../world/large_records.hpp"
#include "../world/object_access.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {
namespace {

using vexo::load_u32;
using vexo::store_u32;

constexpr std::uint32_t descriptor_table = 0x80102BB0;
constexpr std::uint32_t descriptor_kinds = 16;
constexpr std::uint32_t own_object_descriptor = 0x8010AEF4;
constexpr std::uint32_t descriptor_created = 0x04;  // routine run on creation, 0 none
constexpr std::uint32_t game_mode = game_state::state_mode;
constexpr std::uint32_t constant_91e8 = 0x800F91E8;

constexpr std::int32_t kind_large_record = 11;
constexpr std::uint32_t largest_tested_kind = 12;

// The object's current-entry record: its word +0x1C bit 0x10000 keeps kind-1 actors out.
constexpr std::uint32_t entry_flags = 0x1C;
constexpr std::uint32_t entry_excluded = 0x10000;

constexpr std::uint32_t flag_pose_built = 0x200;
constexpr std::uint32_t flag_skip_warps = 0x100000;
constexpr std::uint32_t marker_points_on = 0x2;

std::uint32_t descriptor_of(const std::uint8_t* rdram, std::uint32_t obj) {
    const auto kind = static_cast<std::uint32_t>(object::kind_of(rdram, obj));
    if (kind >= descriptor_kinds) return 0;
    if (static_cast<std::int32_t>(kind) == kind_large_record) {
        const std::int32_t count = vexo::load_s32(rdram, bigrec::count);
        const std::uint32_t first = load_u32(rdram, bigrec::array_ptr);
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint32_t record = first + static_cast<std::uint32_t>(i) * bigrec::size;
            if (obj == record) return 0;
            if (obj == record + bigrec::companion) return own_object_descriptor;
        }
    }
    return load_u32(rdram, descriptor_table + 4 * kind);
}

std::uint32_t kind_answer(const std::uint8_t* rdram, std::uint32_t obj) {
    const std::uint32_t type = object::type_of(rdram, obj);
    const auto kind = static_cast<std::uint32_t>(vexo::load_s32(rdram, type + type_record::kind));
    const bool actor = object::class_of(rdram, obj) == object::class_actor;
    const std::uint32_t f = object::flags_of(rdram, obj);
    if (kind > largest_tested_kind) return 0;
    switch (kind) {
    case 0:
        return load_u32(rdram, type + type_record::kind_flags) & 0x2;
    case 1: {
        const std::uint32_t entry = load_u32(rdram, obj + object::current_entry);
        if (!actor || (f & object::flag_shown) == 0 || entry == 0 || (load_u32(rdram, entry + entry_flags) & entry_excluded) != 0)
            return 0;
        return load_u32(rdram, obj + object::word_320) != 0 ? 1 : 0;
    }
    case 2:
        return actor ? f & object::flag_rides_platforms : 0;
    case 3:
    case 6:
    case 9:
        return 0;
    case 8:
        return 1;
    case 11: {
        if (load_u32(rdram, game_mode) == 0 || !actor || (f & object::flag_player) == 0) return 1;
        // An attached object counts while its host has life left.
        const std::uint32_t host = load_u32(rdram, obj + object::linked_object);
        return host != 0 && vexo::load_s32(rdram, host + bigrec::value) >= 1 ? 1 : 0;
    }
    case 12:
        return load_u32(rdram, type + type_record::kind_flags) & 0x1;
    default:  // 4, 5, 7, 10
        return actor && (f & object::flag_shown) != 0 ? f & object::flag_rides_platforms : 0;
    }
}

std::uint32_t update_flags(std::uint8_t* rdram, std::uint32_t obj, std::uint32_t clear) {
    const std::uint32_t f = object::flags_of(rdram, obj) & ~clear;
    store_u32(rdram, obj + object::flags, f);
    return f;
}

}  // namespace

// a0 object: the creation routine of its descriptor, and the creation count.
GAME_FUNCTION(obj_created_hook) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t descriptor = descriptor_of(rdram, obj);
    if (descriptor != 0) {
        const std::uint32_t routine = load_u32(rdram, descriptor + descriptor_created);
        if (routine != 0) abi::call_at(rdram, ctx, routine, {obj, obj + object::brain});
    }
    if ((object::flags_of(rdram, obj) & object::flag_count_entries) != 0)
        vexo::store_u8(rdram, obj + object::creation_count,
                       static_cast<std::uint8_t>(vexo::load_u8(rdram, obj + object::creation_count) + 1));
}

// a0 object: v0 = its type descriptor, or 0.
GAME_FUNCTION(obj_type_descriptor) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(descriptor_of(rdram, vexo::arg_u32(ctx, 0))));
}

// a0 object: v0 non-zero when its kind says yes (the tested bits, or 1).
GAME_FUNCTION(obj_kind_predicate) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(kind_answer(rdram, vexo::arg_u32(ctx, 0))));
}

// a0 object, a1 its local box: the per-type matrix routine, the matrix translation through
// the warp slots, and the world box.
GAME_FUNCTION(obj_run_routine_2d4) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t local_box = vexo::arg_u32(ctx, 1);
    abi::call_at(rdram, ctx, load_u32(rdram, obj + object::matrix_routine), {obj, obj + object::brain});
    if ((load_u32(rdram, obj + object::brain_flags) & flag_skip_warps) == 0) {
        const std::uint32_t translation = obj + object::matrix + 0x30;
        abi::StackFrame frame(ctx, math::vec3_bytes);
        abi::call(rdram, ctx, list_call_each,
                  {frame.at(0), load_u32(rdram, translation), load_u32(rdram, translation + 4),
                   load_u32(rdram, translation + 8)});
        for (std::uint32_t k = 0; k < 12; k += 4) store_u32(rdram, translation + k, load_u32(rdram, frame.at(k)));
    }
    abi::call(rdram, ctx, gfx_box_transform, {obj + object::matrix, local_box, obj + object::box_min});
}

// a0 object: the shared per-frame update of its behaviour part.
GAME_FUNCTION(obj_update_sub180) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    abi::call(rdram, ctx, brain_update, {obj, obj + object::brain});
}

// a0 object: its current track back to the start, marked changed; the lock cleared.
GAME_FUNCTION(obj_clear_118) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    vexo::store_u8(rdram, obj + object::entry_started_123, 1);
    store_u32(rdram, obj + object::anim_time, 0);
    vexo::store_u8(rdram, obj + object::anim_ended, 0);
    vexo::return_s32(ctx, static_cast<std::int32_t>(update_flags(rdram, obj, object::flag_blending)));
}

// a0 object: this frame's pose block becomes the previous one; pose and sub-list cleared.
GAME_FUNCTION(obj_clear_b4) {
    const std::uint32_t obj = vexo::arg_u32(ctx, 0);
    const std::uint32_t old = load_u32(rdram, obj + object::matrix_word);
    store_u32(rdram, obj + object::matrix_word, 0);
    store_u32(rdram, obj + object::pose_word_c0, 0);
    store_u32(rdram, obj + object::display_sub_list, 0);
    const std::uint32_t f = update_flags(rdram, obj, flag_pose_built);
    store_u32(rdram, obj + object::part_poses, old);
    vexo::return_s32(ctx, static_cast<std::int32_t>(f));
}

// a0 object, a1 on: v0 = its marker-point word with bit 0x2 set or cleared.
GAME_FUNCTION(obj_set_bit_360) {
    const std::uint32_t at = vexo::arg_u32(ctx, 0) + object::flags2;
    std::uint32_t word = load_u32(rdram, at) & ~marker_points_on;
    if (vexo::arg_u32(ctx, 1) != 0) word |= marker_points_on;
    store_u32(rdram, at, word);
    vexo::return_s32(ctx, static_cast<std::int32_t>(word));
}

GAME_FUNCTION(s0_float_91e8) { math::return_f32(ctx, vexo::load_f32(rdram, constant_91e8)); }

GAME_FUNCTION(s0_nop_a) {}
GAME_FUNCTION(s0_nop_b) {}
GAME_FUNCTION(s0_nop_c) {}
GAME_FUNCTION(s0_nop_d) {}

}  // namespace game
