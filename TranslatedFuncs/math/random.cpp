// The game's two generators and the random floats of the main one: s' = s * 0xA84A5B53 +
// 0x58348C2D on a state word.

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
constexpr std::uint32_t seed = 0xE3F635E3;

// The 31-bit output: the state rotated by 16 bits, bit 31 cleared.
std::uint32_t output_of(std::uint32_t state) { return ((state << 16) | (state >> 16)) & 0x7FFFFFFF; }

// One step on the state word; v0 = its 31-bit output.
void step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t state_word) {
    const std::uint32_t state = math::next_rand_state(rdram, state_word);
    vexo::store_u32(rdram, state_word, state);
    vexo::return_s32(ctx, static_cast<std::int32_t>(output_of(state)));
}

}  // namespace

// The bodies below are shorter than the redirect the mod system writes over an entry.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(math_nop_b) {}

// Both generators start from the seed.
GAME_FUNCTION(math_rand_seed) {
    vexo::store_u32(rdram, math::rand_state, seed);
    vexo::store_u32(rdram, math::rand_state_alt, seed);
}

// v0 = the 31-bit output of one step.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(math_rand) { step(rdram, ctx, math::rand_state); }
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(math_rand_alt) { step(rdram, ctx, math::rand_state_alt); }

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
