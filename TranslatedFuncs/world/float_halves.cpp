// Truncated floats: the upper 16 bits of a single-precision value (sign, exponent and the
// top 7 mantissa bits), as game data stores many of its floats, and back.

#include <bit>

#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

// f12 value: v0 = the upper half of its bit pattern, unsigned. The value passes through
// the caller's home slot of a0, as the compiled routine stores and reloads it.
GAME_FUNCTION(float_top16) {
    const auto home = static_cast<std::uint32_t>(ctx->gpr[vexo::reg::sp]);
    vexo::store_f32(rdram, home, vexo::fpr_f32(ctx, 12));
    vexo::return_s32(ctx, vexo::load_u16(rdram, home));
}

// a0 upper half: f0 = the float with those upper 16 bits and zero below; a0 is left
// shifted.
GAME_FUNCTION(int_to_fixed_float) {
    const std::uint32_t bits = vexo::arg_u32(ctx, 0) << 16;
    ctx->gpr[vexo::reg::a0] = vexo::sign_extend(bits);
    vexo::set_fpr_f32(ctx, 0, std::bit_cast<float>(bits));
}

}  // namespace game
