// The scene object pool: taking and freeing elements, spawning and placing them.

#include <bit>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "object_pool_boxes.hpp"
#include "object_pool_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace e = objpool::elem;
using abi::call;
using vexo::load_f32;
using vexo::load_u32;
using vexo::store_f32;
using vexo::store_u32;

constexpr std::uint32_t heavy_id = 0x7AA;  // keeps its position when moved
constexpr std::uint16_t spawn_flags = 0x0A;
constexpr std::uint16_t spawn_flags_other = 0x1A;

// Cartridge floats of the spawn.
constexpr std::uint32_t spawn_lift = 0x800FB028;       // f32 added to y
constexpr std::uint32_t spawn_word_174 = 0x800FB02C;   // f32
constexpr std::uint32_t spawn_half_size = 0x800FB030;  // f32
constexpr std::uint32_t heavy_float_19c = 0x800FB034;  // f32
constexpr std::uint32_t spawn_ground_scale = 0x800FB038;  // f64
constexpr std::uint32_t place_ground_scale = 0x800FB060;  // f64

// The three list words of a pool: free head, active head, active tail.
struct Heads {
    std::uint32_t free_head;
    std::uint32_t active_head;
    std::uint32_t active_tail;
};

Heads pool_heads(std::uint32_t pool) {
    return {pool + objpool::free_head, pool + objpool::active_head, pool + objpool::active_tail};
}

void free_element(std::uint8_t* rdram, const Heads& heads, std::uint32_t elem) {
    const std::uint32_t in_use = load_u32(rdram, elem + e::in_use);
    if ((in_use & 1) == 0) return;
    store_u32(rdram, elem + e::in_use, in_use & ~1u);
    const std::uint32_t counter = load_u32(rdram, elem + e::owner_counter);
    if (counter != 0) store_u32(rdram, counter, load_u32(rdram, counter) - 1);

    const std::uint32_t prev = load_u32(rdram, elem + e::prev);
    const std::uint32_t next = load_u32(rdram, elem + e::next);
    store_u32(rdram, prev != 0 ? prev + e::next : heads.active_head, next);
    store_u32(rdram, next != 0 ? next + e::prev : heads.active_tail, prev);
    store_u32(rdram, elem + e::prev, 0);
    store_u32(rdram, elem + e::next, load_u32(rdram, heads.free_head));
    store_u32(rdram, heads.free_head, elem);
}

// An element moved from the free list to the head of the active list, the oldest active
// one freed first when none is free; 0 when none can be had.
std::uint32_t take_element(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t pool) {
    if (load_u32(rdram, pool + objpool::free_head) == 0) {
        if (load_u32(rdram, objpool::frontend_mode) != 0) return 0;
        const std::uint32_t oldest = load_u32(rdram, pool + objpool::active_tail);
        if (oldest == 0) return 0;  // a pool without elements
        call(rdram, ctx, objpool_free, {pool, oldest});
    }
    const std::uint32_t elem = load_u32(rdram, pool + objpool::free_head);
    if (elem == 0) return 0;
    store_u32(rdram, pool + objpool::free_head, load_u32(rdram, elem + e::next));
    const std::uint32_t old_head = load_u32(rdram, pool + objpool::active_head);
    if (old_head != 0) store_u32(rdram, old_head + e::prev, elem);
    else store_u32(rdram, pool + objpool::active_tail, elem);
    store_u32(rdram, elem + e::prev, 0);
    store_u32(rdram, elem + e::next, old_head);
    store_u32(rdram, pool + objpool::active_head, elem);
    store_u32(rdram, elem + e::in_use, load_u32(rdram, elem + e::in_use) | 1);
    call(rdram, ctx, rec_init_slots, {elem});
    store_u32(rdram, elem + e::life, 0);
    return elem;
}

// Registers the element with the scene at its position raised by a share of the ground
// height below it.
void register_on_ground(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t elem, std::uint32_t scale) {
    abi::StackFrame frame(ctx, 12);
    const std::uint32_t point = frame.at(0);
    for (std::uint32_t i = 0; i < 3; ++i) store_u32(rdram, point + 4 * i, load_u32(rdram, elem + e::position + 4 * i));
    call(rdram, ctx, util_1361, {elem, 0, 0, 0, load_u32(rdram, point), load_u32(rdram, point + 4), load_u32(rdram, point + 8)});
    const float ground = vexo::fpr_f32(ctx, 0);
    const float y = load_f32(rdram, point + 4);
    store_f32(rdram, point + 4, static_cast<float>(y + vexo::load_f64(rdram, scale) * ground));
    call(rdram, ctx, scene_helper_c, {objpool::scene_record, point, elem + e::scene_registration});
}

struct SpawnArgs {
    std::uint32_t pool, counter, key;
    std::uint32_t velocity[3];
    float position[3];
    std::uint32_t spawn_word, life;
};

SpawnArgs spawn_args(const std::uint8_t* rdram, const MipsContext* ctx) {
    auto stack = [&](unsigned n) { return vexo::stack_arg_u32(rdram, ctx, n); };
    return {vexo::arg_u32(ctx, 0),
            vexo::arg_u32(ctx, 1),
            vexo::arg_u32(ctx, 2),
            {vexo::arg_u32(ctx, 3), stack(0), stack(1)},
            {std::bit_cast<float>(stack(2)), std::bit_cast<float>(stack(3)), std::bit_cast<float>(stack(4))},
            stack(5),
            stack(6)};
}

void fill_spawned(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t elem, std::int32_t id, const SpawnArgs& a) {
    const std::uint32_t entry = call(rdram, ctx, scene_table58_entry, {objpool::scene_record, static_cast<std::uint32_t>(id)});
    store_u32(rdram, elem + e::table_entry, entry);
    store_u32(rdram, elem + e::owner_counter, a.counter);
    if (a.counter != 0) store_u32(rdram, a.counter, load_u32(rdram, a.counter) + 1);
    store_u32(rdram, elem + e::draw_list,
              load_u32(rdram, objpool::frontend_mode) != 0 ? objpool::draw_list_frontend : objpool::draw_list_play);
    store_u32(rdram, elem + e::word_1d4, 0);
    vexo::store_u16(rdram, elem + e::scene_id, static_cast<std::uint16_t>(id));
    store_u32(rdram, elem + e::life, a.life);

    store_f32(rdram, elem + e::position, a.position[0]);
    store_f32(rdram, elem + e::position + 4, a.position[1] + load_f32(rdram, spawn_lift));
    store_f32(rdram, elem + e::position + 8, a.position[2]);
    for (std::uint32_t offset : {e::word_17c, e::word_180, e::word_170, e::word_178}) store_u32(rdram, elem + offset, 0);
    store_u32(rdram, elem + e::word_174, load_u32(rdram, spawn_word_174));
    objpool::set_box_around(rdram, elem, load_f32(rdram, spawn_half_size));

    store_u32(rdram, elem + e::word_54, 0xFFFFFFFFu);
    store_u32(rdram, elem + e::word_58, 0);
    store_u32(rdram, elem + e::word_5c, 0);
    store_u32(rdram, elem + e::float_19c, 0);
    store_u32(rdram, elem + e::spawn_word, a.spawn_word);
    vexo::store_u16(rdram, elem + e::flags, spawn_flags);
    if (a.key == heavy_id) store_u32(rdram, elem + e::float_19c, load_u32(rdram, heavy_float_19c));
    else vexo::store_u16(rdram, elem + e::flags, spawn_flags_other);
    for (std::uint32_t i = 0; i < 3; ++i) store_u32(rdram, elem + e::velocity + 4 * i, a.velocity[i]);
    store_u32(rdram, elem + e::word_1c8, 0);
}

std::uint32_t spawn(std::uint8_t* rdram, MipsContext* ctx, const SpawnArgs& a) {
    if (load_u32(rdram, objpool::spawning_enabled) == 0) return 0;
    const auto id = static_cast<std::int32_t>(call(rdram, ctx, scene_find_id, {objpool::scene_record, a.key}));
    if (id == -1) return 0;
    const std::uint32_t elem = take_element(rdram, ctx, a.pool);
    if (elem == 0) return 0;
    fill_spawned(rdram, ctx, elem, id, a);
    register_on_ground(rdram, ctx, elem, spawn_ground_scale);
    return elem;
}

}  // namespace

// a0 pool, a1 owner counter or 0, a2 scene key, a3/sp+0x10/sp+0x14 velocity,
// sp+0x18..0x20 position, sp+0x24 a word kept at +0x14, sp+0x28 life (f32): v0 element or 0.
GAME_FUNCTION(objpool_spawn) {
    const SpawnArgs args = spawn_args(rdram, ctx);
    vexo::return_s32(ctx, static_cast<std::int32_t>(spawn(rdram, ctx, args)));
}

// a0 element: a fresh record of kind 3, not in use.
GAME_FUNCTION(objpool_elem_init) {
    const std::uint32_t elem = vexo::arg_u32(ctx, 0);
    vexo::store_u8(rdram, elem + e::kind, 3);
    store_u32(rdram, elem + e::draw_list, objpool::draw_list_play);
    store_u32(rdram, elem + e::in_use, 0);
}

// a0 pool, a1 element (unused): takes an element as a spawn does.
GAME_FUNCTION(objpool_alloc) { take_element(rdram, ctx, vexo::arg_u32(ctx, 0)); }

// a0 pool, a1 element: back to the free list, once.
GAME_FUNCTION(objpool_free) {
    free_element(rdram, pool_heads(vexo::arg_u32(ctx, 0)), vexo::arg_u32(ctx, 1));
}

// a0 element of the second pool.
GAME_FUNCTION(objpool2_free) {
    free_element(rdram, {objpool::second_free_head, objpool::second_active_head, objpool::second_active_tail},
                 vexo::arg_u32(ctx, 0));
}

// a0 element: settles its height and registers it with the scene.
GAME_FUNCTION(objpool_place) { register_on_ground(rdram, ctx, vexo::arg_u32(ctx, 0), place_ground_scale); }

}  // namespace game
