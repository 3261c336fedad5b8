// Accessors of an actor brain's state bytes: the index of the current state byte and the
// bytes themselves. They take the brain in a1 and do not read a0.

#include <cstdint>

#include "brain_records.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

GAME_FUNCTION(actor_get_b187) { vexo::return_s32(ctx, vexo::load_s8(rdram, vexo::arg_u32(ctx, 1) + brain::state_index)); }

// a2 k: v0 state byte k. a1 is left advanced by k, as the game's code leaves it.
GAME_FUNCTION(actor_get_b184_at) {
    const std::uint32_t at = vexo::arg_u32(ctx, 1) + vexo::arg_u32(ctx, 2);
    ctx->gpr[vexo::reg::a1] = vexo::sign_extend(at);
    vexo::return_s32(ctx, vexo::load_s8(rdram, at + brain::state_bytes));
}

// v0 the current state byte: state byte (state index).
GAME_FUNCTION(actor_helper_a) {
    const std::uint32_t b = vexo::arg_u32(ctx, 1);
    vexo::return_s32(ctx, vexo::load_s8(rdram, b + brain::state_bytes + static_cast<std::uint32_t>(
                                                                           vexo::load_s8(rdram, b + brain::state_index))));
}

}  // namespace game
