// State handlers that move an actor on once the animation of its current state has completed
// a cycle (brain byte +0xCB counts them, signed; 0 at each state start). State entries name
// each by its own game address, so members with the same work stay separate routines.

#include <cstdint>

#include "../support/abi.hpp"
#include "../world/brain_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexo/runtime.hpp"

namespace game {
namespace {

// A routine of the variant actor's locomotion, reached by its game address.
constexpr std::uint32_t actor_helper_d_address = 0x00298D20;

constexpr std::uint32_t walk_state = 4;
constexpr std::uint32_t end_state_active = 30;
constexpr std::uint32_t end_state_spent = 62;

std::int8_t cycles(const std::uint8_t* rdram, const MipsContext* ctx) {
    return vexo::load_s8(rdram, vexo::arg_u32(ctx, 1) + brain::finished_count);
}

// Starts `state` when `ready`; v0 is the start's answer, or 0 when nothing starts.
void start_if(std::uint8_t* rdram, MipsContext* ctx, bool ready, std::uint32_t state) {
    if (!ready) {
        vexo::return_s32(ctx, 0);
        return;
    }
    abi::call(rdram, ctx, obj_start_entry_by_id, {vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), state});
}

void start_after_cycle(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t state) {
    start_if(rdram, ctx, cycles(rdram, ctx) != 0, state);
}

// The variant index is stored on every call, whether or not the walk starts.
void walk_as_variant_after_cycle(std::uint8_t* rdram, MipsContext* ctx, std::uint8_t variant) {
    const bool ready = cycles(rdram, ctx) != 0;
    vexo::store_u8(rdram, vexo::arg_u32(ctx, 1) + brain::state_index, variant);
    start_if(rdram, ctx, ready, walk_state);
}

}  // namespace

GAME_FUNCTION(actor_on_flag_entry10) { start_after_cycle(rdram, ctx, 10); }
GAME_FUNCTION(func_0029B678) { start_after_cycle(rdram, ctx, 10); }
GAME_FUNCTION(func_0029B6A0) { start_after_cycle(rdram, ctx, 24); }
GAME_FUNCTION(func_0029B7C0) { start_after_cycle(rdram, ctx, 10); }

// Waits for the fourth cycle.
GAME_FUNCTION(func_0029B848) { start_if(rdram, ctx, cycles(rdram, ctx) >= 4, 10); }

GAME_FUNCTION(func_0029B874) { walk_as_variant_after_cycle(rdram, ctx, 1); }
GAME_FUNCTION(func_0029B8A0) { walk_as_variant_after_cycle(rdram, ctx, 2); }
GAME_FUNCTION(func_0029B8CC) { walk_as_variant_after_cycle(rdram, ctx, 0); }
GAME_FUNCTION(func_0029B8F4) { walk_as_variant_after_cycle(rdram, ctx, 2); }
GAME_FUNCTION(func_0029B920) { walk_as_variant_after_cycle(rdram, ctx, 0); }
GAME_FUNCTION(func_0029B948) { walk_as_variant_after_cycle(rdram, ctx, 1); }

GAME_FUNCTION(func_0029BAC4) { start_after_cycle(rdram, ctx, end_state_active); }
GAME_FUNCTION(func_0029BBA0) { start_after_cycle(rdram, ctx, 10); }
GAME_FUNCTION(func_0029BE34) { start_after_cycle(rdram, ctx, 10); }

// An actor still active (brain word +4) goes on to state 30, a spent one to 62.
GAME_FUNCTION(func_0029C088) {
    const bool active = vexo::load_s32(rdram, vexo::arg_u32(ctx, 1) + brain::hit_points) != 0;
    start_after_cycle(rdram, ctx, active ? end_state_active : end_state_spent);
}

GAME_FUNCTION(func_0029C058) {
    if (cycles(rdram, ctx) == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    abi::call(rdram, ctx, vexo::lookup_function(actor_helper_d_address),
              {vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1)});
}

}  // namespace game
