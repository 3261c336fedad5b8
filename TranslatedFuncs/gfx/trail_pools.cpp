// The per-frame trail vertex pool and the timed-call records of the trail system.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "trail_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

// a0 trail system: all vertices of the current parity's buffer free.
GAME_FUNCTION(draw3d_vtx_reset) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const std::uint32_t parity = vexo::load_u32(rdram, trail::frame_parity);
    vexo::store_u32(rdram, system + trail::vertices_free, trail::vertices_per_buffer);
    vexo::store_u32(rdram, system + trail::next_vertex,
                    system + trail::vertex_buffers + trail::vertex_buffer_bytes * parity);
}

// a0 trail system, a1 count: v0 the first of a1 consecutive vertices, or 0 when fewer are
// free.
GAME_FUNCTION(draw3d_vtx_alloc) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const std::int32_t count = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const std::int32_t left = vexo::load_s32(rdram, system + trail::vertices_free) - count;
    if (left < 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t first = vexo::load_u32(rdram, system + trail::next_vertex);
    vexo::store_u32(rdram, system + trail::vertices_free, static_cast<std::uint32_t>(left));
    vexo::store_u32(rdram, system + trail::next_vertex, first + trail::vertex_bytes * static_cast<std::uint32_t>(count));
    vexo::return_s32(ctx, static_cast<std::int32_t>(first));
}

// a0 trail system, a1 callback, a2 argument word, a3 calls, sp+0x10 period (float):
// v0 the new timed call, or 0 when none is free.
GAME_FUNCTION(draw3d_timed_add) {
    const std::uint32_t system = vexo::arg_u32(ctx, 0);
    const std::uint32_t callback = vexo::arg_u32(ctx, 1);
    const std::uint32_t argument = vexo::arg_u32(ctx, 2);
    const std::uint32_t calls = vexo::arg_u32(ctx, 3);
    const std::uint32_t period = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t record = abi::call(rdram, ctx, dlist_pool_take, {system + trail::timed_pool});
    if (record != 0) {
        vexo::store_u32(rdram, record + trail::timed_callback, callback);
        vexo::store_u32(rdram, record + trail::timed_argument, argument);
        vexo::store_f32(rdram, record + trail::timed_timer, 0.0f);
        vexo::store_u32(rdram, record + trail::timed_calls, calls);
        vexo::store_u32(rdram, record + trail::timed_period, period);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(record));
}

}  // namespace game
