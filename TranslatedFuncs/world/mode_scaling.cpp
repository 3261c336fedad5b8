// Integers scaled for the match being played: unchanged outside a match, otherwise times
// one of the match's three factors plus its offset.

#include <cstdint>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "play_modes.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

struct ModeScale {
    std::uint32_t factor;  // f32
    std::uint32_t offset;  // f64
};

void scale(std::uint8_t* rdram, MipsContext* ctx, ModeScale s) {
    const auto n = static_cast<std::int32_t>(vexo::arg_u32(ctx, 0));
    if (play_mode::one_player(rdram)) {
        vexo::return_s32(ctx, n);
        return;
    }
    const float scaled = static_cast<float>(n) * vexo::load_f32(rdram, s.factor);
    vexo::return_s32(ctx, abi::truncate_to_s32(static_cast<double>(scaled) + vexo::load_f64(rdram, s.offset)));
}

}  // namespace

// a0 n; v0 n scaled for the match.
GAME_FUNCTION(mode_scaled_int) { scale(rdram, ctx, {0x80124EB8, 0x800F12B0}); }
GAME_FUNCTION(mode_scaled_int_b) { scale(rdram, ctx, {0x80124EB4, 0x800F12B8}); }
GAME_FUNCTION(mode_scaled_int_c) { scale(rdram, ctx, {0x80124EBC, 0x800F12C0}); }

}  // namespace game
