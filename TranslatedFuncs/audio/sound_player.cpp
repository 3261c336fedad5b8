// The sound player: its creation, its handler and the events that drive a sound through
// attack, decay and release on a synthesizer voice.

#include <algorithm>
#include <bit>

#include "calls.hpp"
#include "fields.hpp"
#include "game/functions.hpp"
#include "pending_events.hpp"
#include "records.hpp"
#include "sequence_records.hpp"
#include "sound_player_records.hpp"
#include "truncate.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace al;

namespace {

// The stack space play reserves for the voice configuration (priority, effect bus, unity pitch)
// that it hands to alSynAllocVoice.
constexpr std::uint32_t voice_config_size = 8;
// The ramp time, in microseconds, that a volume request reaching a sounding slot gives
// alSynSetVol.
constexpr std::int32_t volume_ramp_us = 1000;
// Envelope level bytes run up to 127, so a level of 127 keeps the slot's full volume. For example,
// vol 32767 at level 64 gives 32767 * 64 / 127 = 16512.
constexpr std::int32_t max_level = 127;

// The slot an event concerns, with the sound it plays.
struct Slot {
    std::uint32_t addr;
    std::uint32_t sound;
    std::uint32_t voice() const { return addr + sound_state::voice; }
    std::int32_t state(const std::uint8_t* rdram) const { return s32_at(rdram, addr + sound_state::state); }
};

std::uint32_t envelope_of(const std::uint8_t* rdram, const Slot& slot) {
    return vexo::load_u32(rdram, slot.sound + sound::envelope);
}

// Adds the slot's pan to the sample's pan around the centre 64, then clamps the result to 0..127.
// For example, 100 + 100 - 64 = 136 becomes 127, and 10 + 20 - 64 = -34 becomes 0. The sum is at
// most 446, so the s16 cast keeps it.
std::int32_t effective_pan(const std::uint8_t* rdram, const Slot& slot) {
    const auto pan = static_cast<std::int16_t>(vexo::load_u8(rdram, slot.addr + sound_state::pan) +
                                               vexo::load_u8(rdram, slot.sound + sound::samplePan) - 64);
    return std::clamp<std::int32_t>(pan, 0, 127);
}

// Integer division truncates. An s16 volume times a u8 level always fits in 32 bits.
std::int32_t scaled_volume(const std::uint8_t* rdram, const Slot& slot, std::uint32_t level_addr) {
    return s16_at(rdram, slot.addr + sound_state::vol) * vexo::load_u8(rdram, level_addr) / max_level;
}

// An envelope time divided by the slot's pitch (_DivS32ByF32).
std::int32_t time_at_pitch(std::uint8_t* rdram, MipsContext* ctx, const Slot& slot, std::uint32_t time_addr) {
    return static_cast<std::int32_t>(call(rdram, ctx, _DivS32ByF32,
                                          {vexo::load_u32(rdram, time_addr), vexo::load_u32(rdram, slot.addr + sound_state::pitch)}));
}

// The slot address goes in the event's state word, which lets _handleEvent find the slot and lets
// _removeEvents drop the slot's pending events.
void post_for_slot(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, std::int16_t kind, const Slot& slot,
                   std::int32_t delta) {
    EventBuilder event(rdram, ctx, kind);
    vexo::store_u32(rdram, event.at(sndp_event::state), slot.addr);
    event.post(player + snd_player::evtq, delta);
}

// Starts a stopped slot's sound. The voice is allocated and started, then given the pan, volume,
// pitch and effect mix already stored in the slot. The volume ramps to the attack level, and a
// decay event is posted for when the attack ends.
void play(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, std::uint32_t drvr, const Slot& slot) {
    const std::uint32_t env = envelope_of(rdram, slot);
    {
        // The braces keep the configuration's stack space only for the allocation call.
        StackFrame config(ctx, voice_config_size);
        put_s16(rdram, config.at(voice_config::priority), s16_at(rdram, slot.addr + sound_state::priority));
        put_s16(rdram, config.at(voice_config::fxBus), 0);
        vexo::store_u8(rdram, config.at(voice_config::unityPitch), 0);
        call(rdram, ctx, alSynAllocVoice, {drvr, slot.voice(), config.at(0)});
    }
    call(rdram, ctx, alSynStartVoice, {drvr, slot.voice(), vexo::load_u32(rdram, slot.sound + sound::wavetable)});
    put_s32(rdram, slot.addr + sound_state::state, sound_state::playing);
    call(rdram, ctx, alSynSetPan, {drvr, slot.voice(), static_cast<std::uint32_t>(effective_pan(rdram, slot))});
    call(rdram, ctx, alSynSetVol,
         {drvr, slot.voice(), static_cast<std::uint32_t>(scaled_volume(rdram, slot, env + envelope::attackVolume)),
          vexo::load_u32(rdram, env + envelope::attackTime)});
    call(rdram, ctx, alSynSetPitch, {drvr, slot.voice(), vexo::load_u32(rdram, slot.addr + sound_state::pitch)});
    call(rdram, ctx, alSynSetFXMix, {drvr, slot.voice(), vexo::load_u8(rdram, slot.addr + sound_state::fxMix)});
    // The decay is due after the attack time divided by the pitch.
    post_for_slot(rdram, ctx, player, AL_SNDP_DECAY_EVT, slot, time_at_pitch(rdram, ctx, slot, env + envelope::attackTime));
}

// Removing every pending event of the slot keeps a late decay, stop or end from reaching a voice
// that has been freed. The state then returns to stopped, so the slot can be played or deallocated
// again.
void end(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, std::uint32_t drvr, const Slot& slot) {
    call(rdram, ctx, alSynStopVoice, {drvr, slot.voice()});
    call(rdram, ctx, alSynFreeVoice, {drvr, slot.voice()});
    call(rdram, ctx, _removeEvents, {player + snd_player::evtq, slot.addr});
    put_s32(rdram, slot.addr + sound_state::state, sound_state::stopped);
}

// Ramps the volume to zero over the release time divided by the pitch. A release that truncates to
// zero ends the sound at once. For example, a release of 1 at pitch 2.0 gives 0. Any other release
// posts an end event at that time and leaves the slot stopping.
void stop(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, std::uint32_t drvr, const Slot& slot) {
    const std::int32_t release = time_at_pitch(rdram, ctx, slot, envelope_of(rdram, slot) + envelope::releaseTime);
    call(rdram, ctx, alSynSetVol, {drvr, slot.voice(), 0, static_cast<std::uint32_t>(release)});
    if (release != 0) {
        post_for_slot(rdram, ctx, player, AL_SNDP_END_EVT, slot, release);
        put_s32(rdram, slot.addr + sound_state::state, sound_state::stopping);
    } else {
        end(rdram, ctx, player, drvr, slot);
    }
}

// A decay time of -1 holds the sound at the attack level with no stop event, so it sounds until a
// stop request. Otherwise the volume ramps to the decay level, and a stop event is posted after
// the same time, which starts the release when the decay ends.
void decay(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, std::uint32_t drvr, const Slot& slot) {
    const std::uint32_t env = envelope_of(rdram, slot);
    if (s32_at(rdram, env + envelope::decayTime) == envelope::hold) return;
    const std::int32_t time = time_at_pitch(rdram, ctx, slot, env + envelope::decayTime);
    call(rdram, ctx, alSynSetVol,
         {drvr, slot.voice(), static_cast<std::uint32_t>(scaled_volume(rdram, slot, env + envelope::decayVolume)),
          static_cast<std::uint32_t>(time)});
    post_for_slot(rdram, ctx, player, AL_SNDP_STOP_EVT, slot, time);
}

}  // namespace

// a0 player, a1 ALSndpConfig.
GAME_FUNCTION(alSndpNew) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t config = vexo::arg_u32(ctx, 1);
    const std::uint32_t heap = vexo::load_u32(rdram, config + sndp_config::heap);
    const std::uint32_t max_sounds = vexo::load_u32(rdram, config + sndp_config::maxSounds);

    vexo::store_u32(rdram, player + snd_player::maxSounds, max_sounds);
    put_s32(rdram, player + snd_player::target, -1);
    put_s32(rdram, player + snd_player::frameTime, snd_player::frame_time);
    // One block holds all maxSounds slots.
    const std::uint32_t slots = heap_alloc(rdram, ctx, heap, 1, max_sounds * sound_state::size);
    vexo::store_u32(rdram, player + snd_player::sndState, slots);
    // A zero sound marks a slot as free for alSndpAllocate. The other fields are set when the slot
    // is allocated.
    for (std::uint32_t i = 0; i < max_sounds; ++i) vexo::store_u32(rdram, slots + i * sound_state::size + sound_state::sound, 0);

    const std::uint32_t max_events = vexo::load_u32(rdram, config + sndp_config::maxEvents);
    const std::uint32_t items = heap_alloc(rdram, ctx, heap, 1, max_events * evtq::event_list_item::size);
    call(rdram, ctx, alEvtqNew, {player + snd_player::evtq, items, max_events});

    const std::uint32_t drvr = synthesizer(rdram);
    vexo::store_u32(rdram, player + snd_player::drvr, drvr);
    vexo::store_u32(rdram, player + player::next, 0);
    vexo::store_u32(rdram, player + player::handler, snd_player::handler_address);
    vexo::store_u32(rdram, player + player::clientData, player);
    call(rdram, ctx, alSynAddPlayer, {drvr, player});

    // The API event is reposted at each frame time, so the handler runs at least that often.
    EventBuilder(rdram, ctx, AL_SNDP_API_EVT).post(player + snd_player::evtq, snd_player::frame_time);
    vexo::store_u32(rdram, player + snd_player::nextDelta,
                    call(rdram, ctx, alEvtqNextEvent, {player + snd_player::evtq, player + snd_player::nextEvent}));
}

// a0 player; v0 = microseconds to its next call.
GAME_FUNCTION(_sndpVoiceHandler) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t next_event = player + snd_player::nextEvent;
    std::int32_t delta = 0;
    do {
        if (s16_at(rdram, next_event + evtq::event::type) == AL_SNDP_API_EVT) {
            EventBuilder(rdram, ctx, AL_SNDP_API_EVT)
                .post(player + snd_player::evtq, s32_at(rdram, player + snd_player::frameTime));
        } else {
            call(rdram, ctx, _handleEvent, {player, next_event});
        }
        delta = static_cast<std::int32_t>(call(rdram, ctx, alEvtqNextEvent, {player + snd_player::evtq, next_event}));
        put_s32(rdram, player + snd_player::nextDelta, delta);
    } while (delta == 0);
    // The addition is done unsigned so that a long run wraps curTime instead of overflowing a
    // signed value.
    put_s32(rdram, player + snd_player::curTime,
            static_cast<std::int32_t>(static_cast<std::uint32_t>(s32_at(rdram, player + snd_player::curTime)) +
                                      static_cast<std::uint32_t>(delta)));
    vexo::return_s32(ctx, delta);
}

// a0 player, a1 event.
GAME_FUNCTION(_handleEvent) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t event = vexo::arg_u32(ctx, 1);
    const std::uint32_t drvr = vexo::load_u32(rdram, player + snd_player::drvr);
    const std::uint32_t slot_addr = vexo::load_u32(rdram, event + sndp_event::state);
    const std::uint32_t value = event + sndp_event::value;
    const std::int16_t kind = s16_at(rdram, event + evtq::event::type);
    // API events and kinds below zero or above AL_SNDP_FX_EVT are ignored.
    if (kind == AL_SNDP_API_EVT || kind < 0 || kind > AL_SNDP_FX_EVT) return;

    const Slot slot{slot_addr, vexo::load_u32(rdram, slot_addr + sound_state::sound)};
    const bool sounding = slot.state(rdram) == sound_state::playing && slot.sound != 0;
    switch (kind) {
        case AL_SNDP_PLAY_EVT:
            // Only a stopped slot that holds a sound starts, so a repeated play request does
            // nothing.
            if (slot.state(rdram) == sound_state::stopped && slot.sound != 0) play(rdram, ctx, player, drvr, slot);
            break;
        case AL_SNDP_STOP_EVT:
            if (sounding) stop(rdram, ctx, player, drvr, slot);
            break;
        case AL_SNDP_PAN_EVT:
            // Pan, volume, pitch and effect mix are stored even when the slot is silent, because
            // play reads them from the slot at its next start.
            vexo::store_u8(rdram, slot.addr + sound_state::pan, vexo::load_u8(rdram, value));
            if (sounding) {
                call(rdram, ctx, alSynSetPan, {drvr, slot.voice(), static_cast<std::uint32_t>(effective_pan(rdram, slot))});
            }
            break;
        case AL_SNDP_VOL_EVT:
            vexo::store_u16(rdram, slot.addr + sound_state::vol, vexo::load_u16(rdram, value));
            if (sounding) {
                // The new volume is scaled by the decay level whatever the envelope stage is.
                const std::int32_t volume = scaled_volume(rdram, slot, envelope_of(rdram, slot) + envelope::decayVolume);
                call(rdram, ctx, alSynSetVol,
                     {drvr, slot.voice(), static_cast<std::uint32_t>(volume), static_cast<std::uint32_t>(volume_ramp_us)});
            }
            break;
        case AL_SNDP_PITCH_EVT: {
            const float minimum = vexo::load_f32(rdram, sndp_data::min_pitch);
            float pitch = vexo::load_f32(rdram, value);
            // Raises the pitch to the minimum from the game's data.
            if (pitch < minimum) pitch = minimum;
            vexo::store_f32(rdram, slot.addr + sound_state::pitch, pitch);
            if (slot.state(rdram) == sound_state::playing) {
                call(rdram, ctx, alSynSetPitch, {drvr, slot.voice(), vexo::load_u32(rdram, slot.addr + sound_state::pitch)});
            }
            break;
        }
        case AL_SNDP_DECAY_EVT:
            // Decay and end events arrive unchecked. Play and stop post them, and end removes any
            // that are still pending.
            decay(rdram, ctx, player, drvr, slot);
            break;
        case AL_SNDP_END_EVT:
            end(rdram, ctx, player, drvr, slot);
            break;
        case AL_SNDP_FX_EVT:
            vexo::store_u8(rdram, slot.addr + sound_state::fxMix, vexo::load_u8(rdram, value));
            if (slot.state(rdram) == sound_state::playing) {
                call(rdram, ctx, alSynSetFXMix, {drvr, slot.voice(), vexo::load_u8(rdram, value)});
            }
            break;
        default:
            break;
    }
}

// a0 queue, a1 slot: every pending event of the slot goes back to the free list, whatever
// its kind; the others keep their due times.
GAME_FUNCTION(_removeEvents) {
    const std::uint32_t queue = vexo::arg_u32(ctx, 0);
    const std::uint32_t slot = vexo::arg_u32(ctx, 1);
    IntMask mask(rdram, ctx);
    for (std::uint32_t item = first_pending(rdram, queue); item != 0;) {
        const std::uint32_t next = next_item(rdram, item);
        if (vexo::load_u32(rdram, item_event(item) + sndp_event::state) == slot) drop_pending(rdram, ctx, queue, item);
        item = next;
    }
}

// a0 time (s32), a1 ratio (f32 bits); v0 = the time divided by the ratio. A quotient above
// the library's limit gives the largest time.
GAME_FUNCTION(_DivS32ByF32) {
    const float time = static_cast<float>(static_cast<std::int32_t>(vexo::arg_u32(ctx, 0)));
    const float quotient = time / std::bit_cast<float>(vexo::arg_u32(ctx, 1));
    // The comparison is made in double precision against the limit. Otherwise the quotient
    // truncates toward zero. For example, 1000 / 0.3 = 3333.3 gives 3333.
    if (static_cast<double>(quotient) > vexo::load_f64(rdram, sndp_data::division_limit)) {
        vexo::return_s32(ctx, 0x7FFFFFFF);
        return;
    }
    vexo::return_s32(ctx, truncate_to_s32(quotient));
}

}  // namespace game
