#pragma once
// Pieces every per-step routine of a behaving actor uses: sensing its targets into an aim
// pair, the turn limit chosen by the previous state, the limited turn and a state start.

#include <cstdint>

#include "../math/game_math.hpp"
#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"

namespace game::actor_step {

inline void start_state(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor,
                        std::uint32_t id) {
    abi::call(rdram, ctx, obj_start_entry_by_id, {obj, actor, id});
}

// Fills the aim pair at `pair`: the aim target's record when `target` is set, the reference
// object's when `reference` is (a word the callee tests for 0).
inline void sense(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t pair,
                  std::uint32_t target, std::uint32_t reference) {
    abi::call(rdram, ctx, obj_float_step, {obj, actor, pair, target, reference});
}

// The float at `after_approach` when the previous state was 1 or 2, else the one at `usual`.
inline float turn_limit(const std::uint8_t* rdram, std::uint32_t actor, std::uint32_t usual,
                        std::uint32_t after_approach) {
    const std::int8_t previous = vexo::load_s8(rdram, actor + brain::held_id);
    return vexo::load_f32(rdram, previous == 1 || previous == 2 ? after_approach : usual);
}

inline void turn(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, float limit,
                 float angle) {
    abi::call(rdram, ctx, obj_clamp_step, {obj, actor, math::bits(limit), math::bits(angle)});
}

// Plays animation `id` at once: its index in the object's bank (another than the current
// one where the bank has a choice) and its id.
inline void play_now(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t obj, std::uint32_t actor, std::uint32_t id) {
    const auto avoid =
        static_cast<std::uint32_t>(static_cast<std::int32_t>(vexo::load_s8(rdram, actor + brain::anim_index)));
    vexo::store_u8(rdram, actor + brain::anim_index,
                   static_cast<std::uint8_t>(abi::call(rdram, ctx, obj_anim_pick, {obj, id, avoid})));
    vexo::store_u16(rdram, actor + brain::anim_id, static_cast<std::uint16_t>(id));
}

// Counts the animation's cycles afresh.
inline void restart_cycles(std::uint8_t* rdram, std::uint32_t actor) {
    vexo::store_u8(rdram, actor + brain::finished_count, 0);
    vexo::store_u32(rdram, actor + brain::flags,
                    vexo::load_u32(rdram, actor + brain::flags) & ~brain::flag_anim_finished);
}

}  // namespace game::actor_step
