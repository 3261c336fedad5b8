// The players' messages to their voices: each becomes a parameter record queued on the
// physical voice's envelope mixer, due at the current player time (delayed for a voice
// taken by a steal). A voice without a physical voice, or an empty pool, drops it.

#include "calls.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace al;

namespace {

struct VoiceMessage {
    std::uint32_t pv;
    std::uint32_t record;  // 0 when the message is dropped
};

// A record for a message to voice a1 of synthesizer a0, with its time and type set.
VoiceMessage new_message(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t syn, std::uint32_t v, std::uint16_t type) {
    const std::uint32_t pv = vexo::load_u32(rdram, v + voice::pvoice);
    if (pv == 0) return {0, 0};
    const std::uint32_t record = call(rdram, ctx, __allocParam, {});
    if (record == 0) return {pv, 0};
    vexo::store_u32(rdram, record + param::delta,
                    vexo::load_u32(rdram, syn + synth::paramSamples) + vexo::load_u32(rdram, pv + pvoice::offset));
    vexo::store_u16(rdram, record + param::type, type);
    vexo::store_u32(rdram, record + param::next, 0);
    return {pv, record};
}

void post(std::uint8_t* rdram, MipsContext* ctx, const VoiceMessage& message) {
    set_param(rdram, ctx, vexo::load_u32(rdram, message.pv + pvoice::channelKnob), AL_FILTER_ADD_UPDATE,
              message.record);
}

// A message with one data word.
void post_data(std::uint8_t* rdram, MipsContext* ctx, std::uint16_t type, std::uint32_t data) {
    const VoiceMessage message = new_message(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), type);
    if (message.record == 0) return;
    vexo::store_u32(rdram, message.record + param::data, data);
    post(rdram, ctx, message);
}

// An effect mix byte with its top bit set counts as its negation.
std::uint8_t fx_mix(std::uint32_t byte) {
    const auto mix = static_cast<std::int8_t>(byte);
    return static_cast<std::uint8_t>(mix < 0 ? -mix : mix);
}

}  // namespace

// a0 synthesizer, a1 voice, a2 wave table.
GAME_FUNCTION(alSynStartVoice) {
    const std::uint32_t v = vexo::arg_u32(ctx, 1);
    const std::uint32_t wave = vexo::arg_u32(ctx, 2);
    const VoiceMessage message = new_message(rdram, ctx, vexo::arg_u32(ctx, 0), v, AL_FILTER_START_VOICE);
    if (message.record == 0) return;
    vexo::store_u16(rdram, message.record + param::unity, vexo::load_u16(rdram, v + voice::unityPitch));
    vexo::store_u32(rdram, message.record + param::start_wave, wave);
    post(rdram, ctx, message);
}

GAME_FUNCTION(alSynStopVoice) {
    const VoiceMessage message = new_message(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), AL_FILTER_STOP_VOICE);
    if (message.record == 0) return;
    post(rdram, ctx, message);
}

// a2 pitch ratio as f32 bits.
GAME_FUNCTION(alSynSetPitch) { post_data(rdram, ctx, AL_FILTER_SET_PITCH, vexo::arg_u32(ctx, 2)); }

// a2 pan.
GAME_FUNCTION(alSynSetPan) { post_data(rdram, ctx, AL_FILTER_SET_PAN, vexo::arg_u32(ctx, 2) & 0xFF); }

// a2 mix byte.
GAME_FUNCTION(alSynSetFXMix) { post_data(rdram, ctx, AL_FILTER_SET_FXAMT, fx_mix(vexo::arg_u32(ctx, 2))); }

// a2 volume (s16), a3 ramp time in microseconds.
GAME_FUNCTION(alSynSetVol) {
    const std::uint32_t syn = vexo::arg_u32(ctx, 0);
    const auto volume = static_cast<std::int16_t>(vexo::arg_u32(ctx, 2));
    const std::uint32_t micros = vexo::arg_u32(ctx, 3);
    const VoiceMessage message = new_message(rdram, ctx, syn, vexo::arg_u32(ctx, 1), AL_FILTER_SET_VOLUME);
    if (message.record == 0) return;
    vexo::store_u32(rdram, message.record + param::data, static_cast<std::uint32_t>(static_cast<std::int32_t>(volume)));
    vexo::store_u32(rdram, message.record + param::moredata, call(rdram, ctx, _timeToSamples, {syn, micros}));
    post(rdram, ctx, message);
}

// a0 synthesizer, a1 voice, a2 wave table, a3 pitch (f32 bits); stack words: volume (s16),
// pan, effect mix, ramp time in microseconds. One record starts the voice with all of them.
GAME_FUNCTION(alSynStartVoiceParams) {
    const std::uint32_t syn = vexo::arg_u32(ctx, 0);
    const std::uint32_t v = vexo::arg_u32(ctx, 1);
    const std::uint32_t wave = vexo::arg_u32(ctx, 2);
    const std::uint32_t pitch = vexo::arg_u32(ctx, 3);
    const std::uint32_t volume = vexo::stack_arg_u32(rdram, ctx, 0);
    const std::uint32_t pan = vexo::stack_arg_u32(rdram, ctx, 1);
    const std::uint8_t mix = fx_mix(vexo::stack_arg_u32(rdram, ctx, 2));
    const std::uint32_t micros = vexo::stack_arg_u32(rdram, ctx, 3);

    const VoiceMessage message = new_message(rdram, ctx, syn, v, AL_FILTER_START_VOICE_ALT);
    if (message.record == 0) return;
    const std::uint32_t record = message.record;
    vexo::store_u16(rdram, record + param::unity, vexo::load_u16(rdram, v + voice::unityPitch));
    vexo::store_u32(rdram, record + param::alt_pitch, pitch);
    vexo::store_u16(rdram, record + param::alt_volume, static_cast<std::uint16_t>(volume));
    vexo::store_u8(rdram, record + param::alt_pan, static_cast<std::uint8_t>(pan));
    vexo::store_u8(rdram, record + param::alt_fxMix, mix);
    vexo::store_u32(rdram, record + param::alt_samples, call(rdram, ctx, _timeToSamples, {syn, micros}));
    vexo::store_u32(rdram, record + param::alt_wave, wave);
    post(rdram, ctx, message);
}

}  // namespace game
