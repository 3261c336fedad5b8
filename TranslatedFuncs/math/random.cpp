// The game's main generator and its random floats: s' = s * 0xA84A5B53 + 0x58348C2D on the
// state word.

#include "game/functions.hpp"
#include "random_state.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

namespace {

constexpr std::uint32_t rand_b_scale = 0x800FA3F0;      // f32
constexpr std::uint32_t rand_range_scale = 0x800FA440;  // f32
constexpr std::uint32_t rand_range_one = 0x800FA444;    // f32
constexpr std::uint32_t range_steps = 10000;

// The 31-bit output: the state rotated by 16 bits, bit 31 cleared.
std::uint32_t output_of(std::uint32_t state) { return ((state << 16) | (state >> 16)) & 0x7FFFFFFF; }

}  // namespace

// v0 = the 31-bit output of one step.
GAME_FUNCTION(math_rand) {
    const std::uint32_t state = math::next_rand_state(rdram);
    vexo::store_u32(rdram, math::rand_state, state);
    vexo::return_s32(ctx, static_cast<std::int32_t>(output_of(state)));
}

// f0 = (m * range) * K with m = bits 16-30 of the new state.
GAME_FUNCTION(math_rand_b) {
    const std::uint32_t state = math::next_rand_state(rdram);
    const auto m = static_cast<float>((state >> 16) & 0x7FFF);
    const float scaled = m * vexo::fpr_f32(ctx, 12);
    vexo::store_u32(rdram, math::rand_state, state);
    vexo::set_fpr_f32(ctx, 0, scaled * vexo::load_f32(rdram, rand_b_scale));
}

// A blend of the two bounds: u = (output mod 10000) * K; f0 = a * u + (K2 - u) * b.
GAME_FUNCTION(math_rand_range) {
    const std::uint32_t state = math::next_rand_state(rdram);
    const float u = static_cast<float>(output_of(state) % range_steps) * vexo::load_f32(rdram, rand_range_scale);
    const float a = vexo::fpr_f32(ctx, 12) * u;
    const float b = (vexo::load_f32(rdram, rand_range_one) - u) * vexo::fpr_f32(ctx, 14);
    vexo::set_fpr_f32(ctx, 0, a + b);
    vexo::store_u32(rdram, math::rand_state, state);
}

}  // namespace game
