// The object pool's frame: pooled objects inside the frame's view box enter the world's
// frame lists, the others go back to the free list.

#include "../core/list_records.hpp"
#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "object_pool_records.hpp"
#include "object_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace op = object_pool;
using abi::call;
using vexo::load_f32;
using vexo::load_u32;
using vexo::store_u32;

// Strict overlap with the view box on x, then z, then y; touching faces and NaN are out.
bool in_view(const std::uint8_t* rdram, std::uint32_t r) {
    for (std::uint32_t axis : {0u, 2u, 1u}) {
        const std::uint32_t a = 4 * axis;
        if (!(load_f32(rdram, r + object::box_min + a) < load_f32(rdram, op::view_box + 12 + a))) return false;
        if (!(load_f32(rdram, r + object::box_max + a) > load_f32(rdram, op::view_box + a))) return false;
    }
    return true;
}

void drop_reference(std::uint8_t* rdram, std::uint32_t counter) {
    store_u32(rdram, counter, load_u32(rdram, counter) - 1);
}

}  // namespace

// a0 pool, a1 world record.
GAME_FUNCTION(objpool_frame_pass) {
    const std::uint32_t pool = vexo::arg_u32(ctx, 0);
    const std::uint32_t world = vexo::arg_u32(ctx, 1);
    for (std::uint32_t r = load_u32(rdram, pool + op::active_list + intrusive_list::head); r != 0;) {
        const std::uint32_t next = load_u32(rdram, r + op::next_link);
        if (in_view(rdram, r)) {
            call(rdram, ctx, world_lists_add, {world, r});
            // A dead object gives its owner reference back on the first frame it is seen.
            const std::uint32_t counter = load_u32(rdram, r + op::owner_counter);
            if (counter != 0 && load_u32(rdram, r + object::hit_points) == 0) {
                drop_reference(rdram, counter);
                store_u32(rdram, r + op::owner_counter, 0);
            }
        } else {
            const std::uint32_t counter = load_u32(rdram, r + op::owner_counter);
            store_u32(rdram, r + object::hit_points, 0);
            store_u32(rdram, r + object::flags, load_u32(rdram, r + object::flags) & ~object::flag_probe_obstacles);
            if (counter != 0) drop_reference(rdram, counter);
            call(rdram, ctx, list_remove, {pool + op::active_list, r});
            call(rdram, ctx, list_push_back, {pool + op::free_list, r});
        }
        r = next;
    }
}

}  // namespace game
