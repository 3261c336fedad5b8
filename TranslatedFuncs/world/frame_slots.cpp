// The frame counter advanced by the frame-step word and the frame's matrix slots.

#include <cstdint>

#include "../core/game_records.hpp"
#include "frame_slot_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

// a0 counter: v0 = value = base + rate x frame steps x 64, in 32-bit integers.
GAME_FUNCTION(scene_advance_counter) {
    namespace fc = frame_counter;
    const std::uint32_t counter = vexo::arg_u32(ctx, 0);
    const std::uint32_t rate = vexo::load_u32(rdram, counter + fc::rate);
    vexo::store_u32(rdram, counter + fc::last_rate, rate);
    const std::uint32_t steps = vexo::load_u32(rdram, frame_words::list_half);
    const std::uint32_t value = vexo::load_u32(rdram, counter + fc::base) + rate * steps * fc::steps_scale;
    vexo::store_u32(rdram, counter + fc::value, value);
    vexo::return_s32(ctx, static_cast<std::int32_t>(value));
}

// a0 pool, a1 n: v0 the first of n consecutive slots, or 0 with the pool unchanged.
GAME_FUNCTION(gfx_mtx_take) {
    namespace mp = matrix_pool;
    const std::uint32_t pool = vexo::arg_u32(ctx, 0);
    const auto wanted = static_cast<std::int32_t>(vexo::arg_u32(ctx, 1));
    const std::int32_t free_slots = vexo::load_s32(rdram, pool + mp::free_slots);
    if (free_slots < wanted) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const std::uint32_t first = vexo::load_u32(rdram, pool + mp::next_slot);
    vexo::store_u32(rdram, pool + mp::next_slot, first + mp::slot_size * static_cast<std::uint32_t>(wanted));
    vexo::store_u32(rdram, pool + mp::free_slots, static_cast<std::uint32_t>(free_slots - wanted));
    vexo::return_s32(ctx, static_cast<std::int32_t>(first));
}

}  // namespace game
