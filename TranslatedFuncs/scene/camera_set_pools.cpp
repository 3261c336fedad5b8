// The camera set's two heap blocks, the camera pool and the message nodes: allocated
// cleared, released after a purge. Linking their records is the camera set's set-up.

#include <cstdint>

#include "../support/abi.hpp"
#include "../support/heap_exhausted.hpp"
#include "camera_set_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

namespace cs = camera_set;

constexpr std::uint32_t pool_flags = 35;

// Where a pool's handle, first record and count live in the camera set, and its heap tag.
struct Pool {
    const char* routine;
    const char* what;
    std::uint32_t handle;
    std::uint32_t first;
    std::uint32_t count;
    std::uint32_t record_size;
    std::uint32_t tag;
};

constexpr Pool camera_pool{"view_pool_alloc", "camera pool",         cs::camera_pool_handle,
                           cs::camera_pool,   cs::camera_pool_count, cs::camera::size,
                           0x800FB5AC};
constexpr Pool message_pool{
    "hud_msg_pool_alloc", "message node pool", cs::message_pool_handle, cs::message_pool, cs::message_pool_count,
    cs::message_size,     0x800FB5B4};

// The cameras and their message lines cannot work without their pools, so a heap without
// room ends the program with a message rather than following a null handle.
void allocate(std::uint8_t* rdram, MipsContext* ctx, const Pool& pool) {
    const std::uint32_t set = vexo::arg_u32(ctx, 0);
    const std::uint32_t count = vexo::arg_u32(ctx, 1);
    vexo::store_u32(rdram, set + pool.count, count);
    const std::uint32_t bytes = count * pool.record_size;
    const std::uint32_t handle = abi::call(rdram, ctx, mem_alloc_block, {bytes, pool_flags, pool.tag});
    if (handle == 0) {
        heap_exhausted(pool.routine, pool.what, count, "records", bytes);
    }
    const std::uint32_t first = vexo::load_u32(rdram, handle);
    vexo::store_u32(rdram, set + pool.handle, handle);
    vexo::store_u32(rdram, set + pool.first, first);
    abi::call(rdram, ctx, memset, {first, 0, bytes});
}

void release(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t set, const Pool& pool) {
    abi::call(rdram, ctx, mem_purge_all, {});
    const std::uint32_t handle = vexo::load_u32(rdram, set + pool.handle);
    if (handle == 0) return;
    abi::call(rdram, ctx, mem_free_block, {handle});
    vexo::store_u32(rdram, set + pool.handle, 0);
    vexo::store_u32(rdram, set + pool.first, 0);
    vexo::store_u32(rdram, set + pool.count, 0);
}

}  // namespace

// a0 camera set, a1 camera count.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(view_pool_alloc) { allocate(rdram, ctx, camera_pool); }

// a0 camera set, a1 node count.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(hud_msg_pool_alloc) { allocate(rdram, ctx, message_pool); }

// a0 camera set: without a pool the main camera is the sound listener.
GAME_FUNCTION(view_pool_release) {
    const std::uint32_t set = vexo::arg_u32(ctx, 0);
    vexo::store_u32(rdram, set + cs::listener_is_main, 1);
    abi::call(rdram, ctx, snd_req_set_listener, {set + cs::main_camera});
    release(rdram, ctx, set, camera_pool);
}

// a0 camera set.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(hud_msg_pool_release) {
    release(rdram, ctx, vexo::arg_u32(ctx, 0), message_pool);
}

}  // namespace game
