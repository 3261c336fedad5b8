// Building one audio frame: the players due within the frame are called first, then the
// save stage is pulled in chunks of at most `maxOutSamples` samples.

#include <algorithm>

#include "calls.hpp"
#include "commands.hpp"
#include "fields.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace al;

namespace {

// alAudioFrame's locals whose addresses its callees receive.
constexpr std::uint32_t frame_dmem_offset = 0x10;  // s16
constexpr std::uint32_t frame_client = 0x14;
constexpr std::uint32_t frame_size = 0x18;

}  // namespace

// a0 command buffer, a1 address of the command count, a2 output buffer, a3 stereo samples;
// v0 = end of the written commands.
GAME_FUNCTION(alAudioFrame) {
    const std::uint32_t start = vexo::arg_u32(ctx, 0);
    const std::uint32_t count_addr = vexo::arg_u32(ctx, 1);
    std::uint32_t output = vexo::arg_u32(ctx, 2);
    const auto samples = static_cast<std::int32_t>(vexo::arg_u32(ctx, 3));
    const std::uint32_t syn = synthesizer(rdram);

    StackFrame frame(ctx, frame_size);
    const std::uint32_t dmem_offset = frame.at(frame_dmem_offset);
    const std::uint32_t client_addr = frame.at(frame_client);
    vexo::store_u16(rdram, dmem_offset, 0);

    if (vexo::load_u32(rdram, syn + synth::head) == 0) {
        vexo::store_u32(rdram, count_addr, 0);
        vexo::return_s32(ctx, static_cast<std::int32_t>(start));
        return;
    }

    auto next_player_time = [&] {
        put_s32(rdram, syn + synth::paramSamples,
                  static_cast<std::int32_t>(call(rdram, ctx, __nextSampleTime, {syn, client_addr})));
    };
    auto clear_low_bits = [&] {
        put_s32(rdram, syn + synth::paramSamples, s32_at(rdram, syn + synth::paramSamples) & ~15);
    };
    for (next_player_time();
         s32_at(rdram, syn + synth::paramSamples) - s32_at(rdram, syn + synth::curSamples) < samples;
         next_player_time()) {
        clear_low_bits();
        const std::uint32_t client = vexo::load_u32(rdram, client_addr);
        const std::uint32_t micros = call_at(rdram, ctx, vexo::load_u32(rdram, client + player::handler), {client});
        const std::uint32_t delay = call(rdram, ctx, _timeToSamplesNoRound, {syn, micros});
        put_s32(rdram, client + player::samplesLeft,
                  s32_at(rdram, client + player::samplesLeft) + static_cast<std::int32_t>(delay));
    }
    clear_low_bits();

    CommandWriter out(rdram, start);
    for (std::int32_t left = samples; left > 0;) {
        const std::int32_t chunk = std::min(s32_at(rdram, syn + synth::maxOutSamples), left);
        out.put(cmd::segment());
        const std::uint32_t save_stage = vexo::load_u32(rdram, syn + synth::outputFilter);
        set_param(rdram, ctx, save_stage, AL_FILTER_SET_DRAM, output);
        out.move_to(pull(rdram, ctx, save_stage, dmem_offset, chunk, s32_at(rdram, syn + synth::curSamples), out.end()));
        left -= chunk;
        output += 4 * static_cast<std::uint32_t>(chunk);
        put_s32(rdram, syn + synth::curSamples, s32_at(rdram, syn + synth::curSamples) + chunk);
    }

    put_s32(rdram, count_addr, static_cast<std::int32_t>(out.end() - start) / 8);
    call(rdram, ctx, _collectPVoices, {syn});
    vexo::return_s32(ctx, static_cast<std::int32_t>(out.end()));
}

// a0 synthesizer, a1 address of a word for the chosen player; v0 = its `samplesLeft`.
// With no player due before 0x7FFFFFFF samples from now (or none at all), no player is
// chosen and the result is that far in the future.
GAME_FUNCTION(__nextSampleTime) {
    const std::uint32_t syn = vexo::arg_u32(ctx, 0);
    const std::uint32_t chosen_addr = vexo::arg_u32(ctx, 1);
    const std::int32_t now = s32_at(rdram, syn + synth::curSamples);
    std::int32_t best = 0x7FFFFFFF;
    std::uint32_t chosen = 0;
    for (std::uint32_t client = vexo::load_u32(rdram, syn + synth::head); client != 0;
         client = vexo::load_u32(rdram, client + player::next)) {
        const std::int32_t until =
            static_cast<std::int32_t>(vexo::load_u32(rdram, client + player::samplesLeft) - static_cast<std::uint32_t>(now));
        if (until < best) {
            best = until;
            chosen = client;
        }
    }
    vexo::store_u32(rdram, chosen_addr, chosen);
    vexo::return_s32(ctx, static_cast<std::int32_t>(static_cast<std::uint32_t>(now) + static_cast<std::uint32_t>(best)));
}

// a0 synthesizer: the voices released during the frame become free.
GAME_FUNCTION(_collectPVoices) {
    const std::uint32_t syn = vexo::arg_u32(ctx, 0);
    for (std::uint32_t pv; (pv = vexo::load_u32(rdram, syn + synth::pLameList + link::next)) != 0;) {
        call(rdram, ctx, alUnlink, {pv});
        call(rdram, ctx, alLink, {pv, syn + synth::pFreeList});
    }
}

}  // namespace game
