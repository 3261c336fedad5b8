// The heap block that holds the camera set's message nodes: allocated cleared, released
// after a purge. Linking the nodes into the free list is the camera set's set-up.

#include <cstdint>

#include "../support/abi.hpp"
#include "camera_set_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace cs = camera_set;

constexpr std::uint32_t pool_flags = 35;
constexpr std::uint32_t pool_tag = 0x800FB5B4;

void forget_pool(std::uint8_t* rdram, std::uint32_t set) {
    vexo::store_u32(rdram, set + cs::message_pool_handle, 0);
    vexo::store_u32(rdram, set + cs::message_pool, 0);
    vexo::store_u32(rdram, set + cs::message_pool_count, 0);
}

}  // namespace

// a0 camera set, a1 node count. Without a heap block the pool stays empty.
GAME_FUNCTION(hud_msg_pool_alloc) {
    const std::uint32_t set = vexo::arg_u32(ctx, 0);
    const std::uint32_t count = vexo::arg_u32(ctx, 1);
    vexo::store_u32(rdram, set + cs::message_pool_count, count);
    const std::uint32_t bytes = count * cs::message_size;
    const std::uint32_t handle = abi::call(rdram, ctx, mem_alloc_block, {bytes, pool_flags, pool_tag});
    if (handle == 0) {
        forget_pool(rdram, set);
        return;
    }
    const std::uint32_t nodes = vexo::load_u32(rdram, handle);
    vexo::store_u32(rdram, set + cs::message_pool_handle, handle);
    vexo::store_u32(rdram, set + cs::message_pool, nodes);
    abi::call(rdram, ctx, memset, {nodes, 0, bytes});
}

// a0 camera set.
GAME_FUNCTION(hud_msg_pool_release) {
    const std::uint32_t set = vexo::arg_u32(ctx, 0);
    abi::call(rdram, ctx, mem_purge_all, {});
    const std::uint32_t handle = vexo::load_u32(rdram, set + cs::message_pool_handle);
    if (handle == 0) return;
    abi::call(rdram, ctx, mem_free_block, {handle});
    forget_pool(rdram, set);
}

}  // namespace game
