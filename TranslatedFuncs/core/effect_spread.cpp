// A random value in a range given as two truncated floats (upper halves of single floats)
// packed in one word: base in the high half, spread in the low half.

#include <bit>
#include <cstdint>

#include "../math/random_state.hpp"
#include "game/functions.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t spread_scale = 0x800FAA88;  // f32

}  // namespace

// a0 packed pair; f0 = base + (r * spread) * K with r = bits 16-30 of the next random
// state. A zero spread returns the base without drawing.
GAME_FUNCTION(fx_rand_spread) {
    const std::uint32_t packed = vexo::arg_u32(ctx, 0);
    const auto base = std::bit_cast<float>(packed & 0xFFFF0000u);
    const std::uint32_t spread_bits = packed << 16;
    if (spread_bits == 0) {
        vexo::set_fpr_f32(ctx, 0, base);
        return;
    }
    const std::uint32_t state = math::next_rand_state(rdram);
    vexo::store_u32(rdram, math::rand_state, state);
    const auto r = static_cast<float>((state >> 16) & 0x7FFF);
    const float scaled = r * std::bit_cast<float>(spread_bits);
    vexo::set_fpr_f32(ctx, 0, base + scaled * vexo::load_f32(rdram, spread_scale));
}

}  // namespace game
