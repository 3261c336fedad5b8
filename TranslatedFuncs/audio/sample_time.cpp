// Conversion of player times (microseconds) into output samples.

#include "game/functions.hpp"
#include "records.hpp"
#include "truncate.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace al;

namespace {

std::int32_t to_samples(const std::uint8_t* rdram, const MipsContext* ctx, std::uint32_t factor, std::uint32_t bias) {
    const std::uint32_t syn = vexo::arg_u32(ctx, 0);
    const auto micros = static_cast<float>(static_cast<std::int32_t>(vexo::arg_u32(ctx, 1)));
    const auto rate = static_cast<float>(vexo::load_s32(rdram, syn + synth::outputRate));
    const float samples = micros * rate * vexo::load_f32(rdram, factor) + vexo::load_f32(rdram, bias);
    return truncate_to_s32(samples);
}

}  // namespace

// a0 synthesizer, a1 microseconds; v0 = samples.
GAME_FUNCTION(_timeToSamplesNoRound) {
    vexo::return_s32(ctx, to_samples(rdram, ctx, data::samples_per_us, data::samples_bias));
}

// The same with the low four bits of the result cleared.
GAME_FUNCTION(_timeToSamples) {
    vexo::return_s32(ctx, to_samples(rdram, ctx, data::samples_per_us_round, data::samples_bias_round) & ~15);
}

}  // namespace game
