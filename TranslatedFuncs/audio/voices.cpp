// Players and physical voices: registering a player, binding a voice to a physical voice
// (stealing one of lower priority when none is free) and releasing it.

#include "calls.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace al;

namespace {

constexpr std::uint32_t frame_result = 0x10;
constexpr std::uint32_t frame_size = 0x18;

void set_int_mask(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t mask) {
    ctx->gpr[vexo::reg::a0] = vexo::sign_extend(mask);
    osSetIntMask(rdram, ctx);
}

// Queues a record on the physical voice's envelope mixer.
void queue_on(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t pv, std::uint32_t record) {
    set_param(rdram, ctx, vexo::load_u32(rdram, pv + pvoice::channelKnob), AL_FILTER_ADD_UPDATE, record);
}

// Moves the first voice of a list behind the head of the allocated list.
void take_first(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t syn, std::uint32_t pv) {
    call(rdram, ctx, alUnlink, {pv});
    call(rdram, ctx, alLink, {pv, syn + synth::pAllocList});
}

// The stolen voice fades out over 448 samples from now and stops 512 samples from now,
// when its new owner's messages begin.
void fade_out_stolen(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t syn, std::uint32_t pv) {
    const std::int32_t now = vexo::load_s32(rdram, syn + synth::paramSamples);
    const std::uint32_t fade = call(rdram, ctx, __allocParam, {});
    if (fade == 0) return;
    vexo::store_u32(rdram, fade + param::delta, static_cast<std::uint32_t>(now));
    vexo::store_u16(rdram, fade + param::type, AL_FILTER_SET_VOLUME);
    vexo::store_u32(rdram, fade + param::data, 0);
    vexo::store_u32(rdram, fade + param::moredata, static_cast<std::uint32_t>(pvoice::steal_fade));
    queue_on(rdram, ctx, pv, fade);

    const std::uint32_t stop = call(rdram, ctx, __allocParam, {});
    if (stop == 0) return;
    vexo::store_u32(rdram, stop + param::delta, static_cast<std::uint32_t>(now + pvoice::steal_delay));
    vexo::store_u16(rdram, stop + param::type, AL_FILTER_STOP_VOICE);
    vexo::store_u32(rdram, stop + param::next, 0);
    queue_on(rdram, ctx, pv, stop);
}

}  // namespace

// a0 synthesizer, a1 player: it is called at the start of the next frame.
GAME_FUNCTION(alSynAddPlayer) {
    const std::uint32_t syn = vexo::arg_u32(ctx, 0);
    const std::uint32_t client = vexo::arg_u32(ctx, 1);
    set_int_mask(rdram, ctx, 1);
    const auto mask = static_cast<std::uint32_t>(ctx->gpr[vexo::reg::v0]);
    vexo::store_u32(rdram, client + player::samplesLeft, vexo::load_u32(rdram, syn + synth::curSamples));
    vexo::store_u32(rdram, client + player::next, vexo::load_u32(rdram, syn + synth::head));
    vexo::store_u32(rdram, syn + synth::head, client);
    set_int_mask(rdram, ctx, mask);
}

// a0 synthesizer, a1 address of the result word, a2 priority; v0 = 1 when the voice
// written to the result word is taken from a lower-priority owner.
GAME_FUNCTION(_allocatePVoice) {
    const std::uint32_t syn = vexo::arg_u32(ctx, 0);
    const std::uint32_t result = vexo::arg_u32(ctx, 1);
    auto priority = static_cast<std::int16_t>(vexo::arg_u32(ctx, 2));

    for (std::uint32_t list : {synth::pLameList, synth::pFreeList}) {
        const std::uint32_t pv = vexo::load_u32(rdram, syn + list + link::next);
        if (pv != 0) {
            take_first(rdram, ctx, syn, pv);
            vexo::store_u32(rdram, result, pv);
            vexo::return_s32(ctx, 0);
            return;
        }
    }

    std::int32_t stolen = 0;
    for (std::uint32_t pv = vexo::load_u32(rdram, syn + synth::pAllocList + link::next); pv != 0;
         pv = vexo::load_u32(rdram, pv + link::next)) {
        const std::int16_t owner_priority =
            vexo::load_s16(rdram, vexo::load_u32(rdram, pv + pvoice::vvoice) + voice::priority);
        if (owner_priority <= priority && vexo::load_u32(rdram, pv + pvoice::offset) == 0) {
            vexo::store_u32(rdram, result, pv);
            priority = owner_priority;
            stolen = 1;
        }
    }
    vexo::return_s32(ctx, stolen);
}

// a0 synthesizer, a1 voice, a2 voice configuration; v0 = 1 when the voice got a
// physical voice.
GAME_FUNCTION(alSynAllocVoice) {
    const std::uint32_t syn = vexo::arg_u32(ctx, 0);
    const std::uint32_t v = vexo::arg_u32(ctx, 1);
    const std::uint32_t config = vexo::arg_u32(ctx, 2);
    const std::int16_t priority = vexo::load_s16(rdram, config + voice_config::priority);
    vexo::store_u16(rdram, v + voice::priority, static_cast<std::uint16_t>(priority));
    vexo::store_u16(rdram, v + voice::unityPitch, vexo::load_u8(rdram, config + voice_config::unityPitch));
    vexo::store_u32(rdram, v + voice::table, 0);
    vexo::store_u16(rdram, v + voice::fxBus, vexo::load_u16(rdram, config + voice_config::fxBus));
    vexo::store_u16(rdram, v + voice::state, 0);
    vexo::store_u32(rdram, v + voice::pvoice, 0);

    StackFrame frame(ctx, frame_size);
    const std::uint32_t result = frame.at(frame_result);
    vexo::store_u32(rdram, result, 0);
    const std::uint32_t stolen =
        call(rdram, ctx, _allocatePVoice, {syn, result, static_cast<std::uint32_t>(static_cast<std::int32_t>(priority))});
    const std::uint32_t pv = vexo::load_u32(rdram, result);
    if (pv != 0) {
        if (stolen != 0) {
            vexo::store_u32(rdram, pv + pvoice::offset, static_cast<std::uint32_t>(pvoice::steal_delay));
            vexo::store_u32(rdram, vexo::load_u32(rdram, pv + pvoice::vvoice) + voice::pvoice, 0);
            fade_out_stolen(rdram, ctx, syn, pv);
        } else {
            vexo::store_u32(rdram, pv + pvoice::offset, 0);
        }
        vexo::store_u32(rdram, pv + pvoice::vvoice, v);
        vexo::store_u32(rdram, v + voice::pvoice, pv);
    }
    vexo::return_s32(ctx, pv != 0 ? 1 : 0);
}

// a0 synthesizer, a1 voice. A voice taken by a steal is released when its delayed
// messages have played; any other at once.
GAME_FUNCTION(alSynFreeVoice) {
    const std::uint32_t syn = vexo::arg_u32(ctx, 0);
    const std::uint32_t v = vexo::arg_u32(ctx, 1);
    const std::uint32_t pv = vexo::load_u32(rdram, v + voice::pvoice);
    if (pv == 0) return;
    const std::uint32_t offset = vexo::load_u32(rdram, pv + pvoice::offset);
    if (offset != 0) {
        const std::uint32_t record = call(rdram, ctx, __allocParam, {});
        if (record == 0) return;
        vexo::store_u32(rdram, record + param::delta, vexo::load_u32(rdram, syn + synth::paramSamples) + offset);
        vexo::store_u16(rdram, record + param::type, AL_FILTER_FREE_VOICE);
        vexo::store_u32(rdram, record + param::free_pvoice, pv);
        queue_on(rdram, ctx, pv, record);
    } else {
        call(rdram, ctx, _freePVoice, {syn, pv});
    }
    vexo::store_u32(rdram, v + voice::pvoice, 0);
}

// a0 synthesizer, a1 physical voice: moves it to the voices released this frame.
GAME_FUNCTION(_freePVoice) {
    const std::uint32_t syn = vexo::arg_u32(ctx, 0);
    const std::uint32_t pv = vexo::arg_u32(ctx, 1);
    call(rdram, ctx, alUnlink, {pv});
    call(rdram, ctx, alLink, {pv, syn + synth::pLameList});
}

// a0 synthesizer, a1 voice, a2 priority.
GAME_FUNCTION(alSynSetPriority) {
    vexo::store_u16(rdram, vexo::arg_u32(ctx, 1) + voice::priority, static_cast<std::uint16_t>(vexo::arg_u32(ctx, 2)));
}

}  // namespace game
