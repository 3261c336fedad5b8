// The world's pool of run-time objects: taking and releasing pooled records, and creating
// objects of a level type in them.

#include <array>
#include <bit>

#include "../core/list_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "object_pool_records.hpp"
#include "object_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "world_records.hpp"

namespace game {

namespace {

namespace op = object_pool;
using abi::call;
using vexo::load_u32;
using vexo::store_u32;

constexpr std::uint32_t type_block_tag = 0x800F9B00;
constexpr std::uint32_t descriptor_tag = 0x800F9B14;
constexpr std::uint32_t type_block_header_size = 32;
constexpr std::uint32_t descriptor_type_data = 0x1C;  // u16
constexpr std::uint32_t descriptor_scale = 0x1E;      // u16, the upper half of a float
constexpr std::uint32_t no_initial_entry = 0xFFFFFFFFu;
constexpr std::uint32_t not_found = 0xFFFFFFFFu;

std::uint32_t take(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t pool, std::uint32_t counter) {
    const bool special = load_u32(rdram, world::record + world::special_mode) != 0;
    const auto active = vexo::load_s32(rdram, pool + op::active_list + intrusive_list::count);
    if (!special && active > op::ordinary_active_limit) return 0;
    const std::uint32_t r = load_u32(rdram, pool + op::free_list + intrusive_list::head);
    if (r == 0) return 0;
    call(rdram, ctx, list_remove, {pool + op::free_list, r});
    call(rdram, ctx, list_push_front, {pool + op::active_list, r});
    store_u32(rdram, r + op::owner_counter, counter);
    if (counter != 0) store_u32(rdram, counter, load_u32(rdram, counter) + 1);
    return r;
}

void release(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t pool, std::uint32_t r) {
    store_u32(rdram, r + object::hit_points, 0);
    const std::uint32_t counter = load_u32(rdram, r + op::owner_counter);
    if (counter != 0) store_u32(rdram, counter, load_u32(rdram, counter) - 1);
    call(rdram, ctx, list_remove, {pool + op::active_list, r});
    call(rdram, ctx, list_push_back, {pool + op::free_list, r});
}

bool creation_enabled(const std::uint8_t* rdram) { return load_u32(rdram, op::creation_enabled) != 0; }

// What a new object is made of: its type, placement and motion, as words.
struct Creation {
    std::uint32_t index;
    std::uint32_t id;
    std::uint32_t type_data;
    std::uint32_t floor;
    std::uint32_t heading;
    std::array<std::uint32_t, 3> position;
    std::array<std::uint32_t, 3> velocity;
    std::array<std::uint32_t, 3> scale;
    std::uint32_t counter;
};

// Ids 0 and -1 stand for the type's own id.
std::uint32_t resolved_id(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t id, std::uint32_t index) {
    if (id != 0 && id != 0xFFFFFFFFu) return id;
    return call(rdram, ctx, scene_type_field, {world::record, index});
}

std::uint32_t create(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t pool, const Creation& c) {
    const std::uint32_t r = take(rdram, ctx, pool, c.counter);
    if (r == 0) return 0;
    call(rdram, ctx, obj_start,
         {r, c.index, c.id, load_u32(rdram, op::scene_context), c.type_data, no_initial_entry, c.floor, c.heading,
          c.position[0], c.position[1], c.position[2], object::flag_pooled, c.scale[0], c.scale[1], c.scale[2],
          c.velocity[0], c.velocity[1], c.velocity[2], 0});
    call(rdram, ctx, obj_created_hook, {r});
    return r;
}

std::array<std::uint32_t, 3> stack_words(const std::uint8_t* rdram, const MipsContext* ctx, unsigned first) {
    return {vexo::stack_arg_u32(rdram, ctx, first), vexo::stack_arg_u32(rdram, ctx, first + 1),
            vexo::stack_arg_u32(rdram, ctx, first + 2)};
}

std::array<std::uint32_t, 3> record_words(const std::uint8_t* rdram, std::uint32_t at) {
    return {load_u32(rdram, at), load_u32(rdram, at + 4), load_u32(rdram, at + 8)};
}

// The type's data block and descriptor through the resource cache: the type data address
// and the type's scale; not loaded when the cache has not got a block yet.
struct TypeLoad {
    bool loaded;
    std::uint32_t type_data;
    float scale;
};

TypeLoad load_type(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t index) {
    const std::uint32_t entry = call(rdram, ctx, chunk_ptr_rebased,
                                     {load_u32(rdram, world::record + world::type_entry_table),
                                      load_u32(rdram, world::record + world::type_entry_base), index});
    const std::uint32_t header =
        call(rdram, ctx, res_get, {entry, entry, type_block_header_size, 0, 0, 0, type_block_tag, 1});
    if (header == 0) return {false, 0, 0.0f};
    abi::StackFrame frame(ctx, 8);
    const std::uint32_t size_word = frame.at(0);
    const std::uint32_t chunk =
        call(rdram, ctx, chunk_ptr_size_rebased, {load_u32(rdram, header), entry, 0, size_word});
    const std::uint32_t block =
        call(rdram, ctx, res_get, {chunk, chunk, load_u32(rdram, size_word), 0, 0, 0, descriptor_tag, 1});
    if (block == 0) return {false, 0, 0.0f};
    const std::uint32_t descriptor = call(rdram, ctx, chunk_ptr, {load_u32(rdram, block), 0});
    const std::uint32_t type_data =
        call(rdram, ctx, scene_helper_d, {world::record, vexo::load_u16(rdram, descriptor + descriptor_type_data)});
    call(rdram, ctx, int_to_fixed_float, {vexo::load_u16(rdram, descriptor + descriptor_scale)});
    return {true, type_data, vexo::fpr_f32(ctx, 0)};
}

}  // namespace

// a0 pool, a1 owner counter or 0: v0 the record moved to the head of the active list, or 0.
GAME_FUNCTION(objpool_take) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(take(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1))));
}

// a0 pool, a1 pooled record: back to the tail of the free list; the flags stay.
GAME_FUNCTION(objpool_release) { release(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)); }

// a0 pooled record of the world's pool.
GAME_FUNCTION(obj_free) { release(rdram, ctx, op::address, vexo::arg_u32(ctx, 0)); }

// a0 pool, a1 type id, a2 floor reference, a3/sp+0x10/sp+0x14 position, sp+0x18 heading,
// sp+0x1C.. velocity, sp+0x28.. scale (multiplied in place by the type's scale), sp+0x34
// owner counter: v0 the new object or 0.
GAME_FUNCTION(obj_create_typed) {
    const std::uint32_t pool = vexo::arg_u32(ctx, 0);
    const std::uint32_t id = vexo::arg_u32(ctx, 1);
    const std::uint32_t floor = vexo::arg_u32(ctx, 2);
    const std::uint32_t x = vexo::arg_u32(ctx, 3);
    const std::uint32_t index = call(rdram, ctx, scene_find_id, {world::record, id});
    std::uint32_t result = 0;
    if (index != not_found) {
        const TypeLoad type = load_type(rdram, ctx, index);
        const auto sp = static_cast<std::uint32_t>(ctx->gpr[vexo::reg::sp]);
        if (type.loaded) {
            for (std::uint32_t i = 0; i < 3; ++i) {
                const std::uint32_t word = sp + 0x28 + 4 * i;
                vexo::store_f32(rdram, word, vexo::load_f32(rdram, word) * type.scale);
            }
        }
        if (type.loaded && creation_enabled(rdram) && type.type_data != 0) {
            const Creation c{index,
                             resolved_id(rdram, ctx, id, index),
                             type.type_data,
                             floor,
                             vexo::stack_arg_u32(rdram, ctx, 2),
                             {x, vexo::stack_arg_u32(rdram, ctx, 0), vexo::stack_arg_u32(rdram, ctx, 1)},
                             stack_words(rdram, ctx, 3),
                             stack_words(rdram, ctx, 6),
                             vexo::stack_arg_u32(rdram, ctx, 9)};
            result = create(rdram, ctx, pool, c);
        }
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

// a0 pool, a1 template laid out as an object record: a pooled copy of its type and
// placement, without owner counter.
GAME_FUNCTION(obj_create_typed_b) {
    const std::uint32_t pool = vexo::arg_u32(ctx, 0);
    const std::uint32_t t = vexo::arg_u32(ctx, 1);
    const std::uint32_t type_data = load_u32(rdram, t + object::type_record);
    std::uint32_t result = 0;
    if (creation_enabled(rdram) && type_data != 0) {
        const std::uint32_t index = vexo::load_u8(rdram, t + object::record_class);
        const Creation c{index,
                         resolved_id(rdram, ctx, vexo::load_u16(rdram, t + object::type_id), index),
                         type_data,
                         load_u32(rdram, t + object::floor_ref),
                         load_u32(rdram, t + object::heading),
                         record_words(rdram, t + object::position),
                         record_words(rdram, t + object::velocity),
                         record_words(rdram, t + object::scale),
                         0};
        result = create(rdram, ctx, pool, c);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

// a0 pool, a1 type index or -1 (then found by a2), a2 type id, a3 type data, sp+0x10 floor
// reference, sp+0x14.. position, sp+0x20 heading, sp+0x24.. velocity, sp+0x30.. scale,
// sp+0x3C owner counter: v0 the new object or 0.
GAME_FUNCTION(obj_create_typed_c) {
    const std::uint32_t pool = vexo::arg_u32(ctx, 0);
    std::uint32_t index = vexo::arg_u32(ctx, 1);
    const std::uint32_t id = vexo::arg_u32(ctx, 2);
    const std::uint32_t type_data = vexo::arg_u32(ctx, 3);
    std::uint32_t result = 0;
    if (creation_enabled(rdram) && type_data != 0) {
        if (index == not_found) index = call(rdram, ctx, scene_find_id, {world::record, id});
        if (index != not_found) {
            const Creation c{index,
                             resolved_id(rdram, ctx, id, index),
                             type_data,
                             vexo::stack_arg_u32(rdram, ctx, 0),
                             vexo::stack_arg_u32(rdram, ctx, 4),
                             stack_words(rdram, ctx, 1),
                             stack_words(rdram, ctx, 5),
                             stack_words(rdram, ctx, 8),
                             vexo::stack_arg_u32(rdram, ctx, 11)};
            result = create(rdram, ctx, pool, c);
        }
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

}  // namespace game
