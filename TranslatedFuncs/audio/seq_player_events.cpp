// Creation of a sequence player and the event kinds both sequence players' handlers
// treat alike.

#include <bit>

#include "calls.hpp"
#include "fields.hpp"
#include "game/functions.hpp"
#include "pending_events.hpp"
#include "records.hpp"
#include "seq_player_shared.hpp"
#include "sequence_records.hpp"
#include "truncate.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game::al::seqp {

namespace {

// Value written into chanMask when a player is created; it sets the low eight bits.
constexpr std::uint16_t all_channels = 255;
// Microseconds per tick used before any sequence sets a tempo.
constexpr std::int32_t default_uspt = 488;
// Largest s16 value, stored as the player's starting volume.
constexpr std::int16_t full_volume = 0x7FFF;
// Delay between AL_SEQP_API_EVT reposts. Because that event always reposts itself, the handler is
// called again within this interval.
constexpr std::int32_t frame_time = 16000;
// Release time passed to every voice that is killed when the player stops.
constexpr std::int32_t stop_release_us = 50000;
// Stack bytes for the single value word that updateOsc writes.
constexpr std::uint32_t osc_value_frame = 8;

std::int32_t cur_time(const std::uint8_t* rdram, std::uint32_t player) {
    return s32_at(rdram, player + seq_player::curTime);
}

std::uint32_t voice_state_of(const std::uint8_t* rdram, std::uint32_t voice_addr) {
    return vexo::load_u32(rdram, voice_addr + voice::clientPrivate);
}

// alSynSetVol(voice, __vsVol, __vsDelta(curTime)).
void update_volume(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, std::uint32_t vs) {
    // __vsDelta gets the player's current time, so the new volume ramps in over what is left of
    // the voice's envelope segment.
    const std::uint32_t volume = call(rdram, ctx, __vsVol, {vs, player});
    const std::uint32_t ramp =
        call(rdram, ctx, __vsDelta, {vs, static_cast<std::uint32_t>(cur_time(rdram, player))});
    call(rdram, ctx, alSynSetVol, {drvr(rdram, player), vs + voice_state::voice, volume, ramp});
}

// Stops and frees the voice, ends its oscillators and returns its state to the free list.
void free_voice(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, std::uint32_t voice_addr) {
    const std::uint32_t syn = drvr(rdram, player);
    // The synthesizer voice is stopped and freed before its state is looked at. The state is
    // reached through clientPrivate, and the oscillators are only told to stop when a running flag
    // is set.
    call(rdram, ctx, alSynStopVoice, {syn, voice_addr});
    call(rdram, ctx, alSynFreeVoice, {syn, voice_addr});
    const std::uint32_t vs = voice_state_of(rdram, voice_addr);
    if (vexo::load_u8(rdram, vs + voice_state::flags) != 0) call(rdram, ctx, __seqpStopOsc, {player, vs});
    call(rdram, ctx, __unmapVoice, {player, voice_addr});
}

void envelope_step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, std::uint32_t event) {
    const std::uint32_t voice_addr = vexo::load_u32(rdram, event + env_event::voice);
    const std::int32_t time = s32_at(rdram, event + env_event::time);
    const std::uint32_t vs = voice_state_of(rdram, voice_addr);
    // Only the attack phase moves on to decay. A voice in any other phase keeps its phase and only
    // gets the new target.
    if (vexo::load_u8(rdram, vs + voice_state::envPhase) == voice_state::env_attack) {
        vexo::store_u8(rdram, vs + voice_state::envPhase, voice_state::env_decay);
    }
    // The segment end is the current time plus the event's time, added unsigned so it wraps
    // instead of overflowing.
    put_s32(rdram, vs + voice_state::envEndTime,
            static_cast<std::int32_t>(static_cast<std::uint32_t>(cur_time(rdram, player)) + static_cast<std::uint32_t>(time)));
    // The level from the event becomes the gain that __vsVol uses next, and the synthesizer ramps
    // to it over the event's time.
    vexo::store_u8(rdram, vs + voice_state::envGain, vexo::load_u8(rdram, event + env_event::level));
    const std::uint32_t volume = call(rdram, ctx, __vsVol, {vs, player});
    call(rdram, ctx, alSynSetVol, {drvr(rdram, player), voice_addr, volume, static_cast<std::uint32_t>(time)});
}

void final_stop(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player) {
    // A stop event only takes effect while the player is in the stopping state; in any other state
    // it is ignored.
    if (state(rdram, player) != seq_player::stopping) return;
    for (std::uint32_t vs = vexo::load_u32(rdram, player + seq_player::vAllocHead); vs != 0;) {
        // The next link is read before the voice is freed, because free_voice takes the state off
        // the allocated list.
        const std::uint32_t next = vexo::load_u32(rdram, vs + voice_state::next);
        free_voice(rdram, ctx, player, vs + voice_state::voice);
        vs = next;
    }
    // The player is marked stopped only after every allocated voice has been freed.
    set_state(rdram, player, seq_player::stopped);
}

// The oscillator's next value; returns the delay to its next step.
struct OscStep {
    std::int32_t delay;
    float value;
};

OscStep update_oscillator(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, std::uint32_t osc_state) {
    StackFrame frame(ctx, osc_value_frame);
    // The value word is cleared so it holds zero if updateOsc does not write it.
    vexo::store_u32(rdram, frame.at(0), 0);
    const auto delay = static_cast<std::int32_t>(
        call_at(rdram, ctx, vexo::load_u32(rdram, player + seq_player::updateOsc), {osc_state, frame.at(0)}));
    return {delay, vexo::load_f32(rdram, frame.at(0))};
}

void post_oscillator(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, std::int16_t kind, std::uint32_t event,
                     std::int32_t delay) {
    // A fresh event of the same kind carries the same voice state and oscillator state forward.
    // Only vibrato events also carry the channel, which vibrato_step needs for the bend.
    EventBuilder next(rdram, ctx, kind);
    vexo::store_u32(rdram, next.at(osc_event::voice_state), vexo::load_u32(rdram, event + osc_event::voice_state));
    vexo::store_u32(rdram, next.at(osc_event::osc_state), vexo::load_u32(rdram, event + osc_event::osc_state));
    if (kind == AL_VIB_OSC_EVT) vexo::store_u8(rdram, next.at(osc_event::chan), vexo::load_u8(rdram, event + osc_event::chan));
    next.post(queue(player), delay);
}

void tremolo_step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, std::uint32_t event) {
    const std::uint32_t vs = vexo::load_u32(rdram, event + osc_event::voice_state);
    const OscStep step = update_oscillator(rdram, ctx, player, vexo::load_u32(rdram, event + osc_event::osc_state));
    // The tremolo value is kept as one byte, which __vsVol then reads through the voice state.
    vexo::store_u8(rdram, vs + voice_state::tremelo, unsigned_low_byte(step.value));
    update_volume(rdram, ctx, player, vs);
    post_oscillator(rdram, ctx, player, AL_TREM_OSC_EVT, event, step.delay);
}

void vibrato_step(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, std::uint32_t event) {
    const std::uint32_t vs = vexo::load_u32(rdram, event + osc_event::voice_state);
    const OscStep step = update_oscillator(rdram, ctx, player, vexo::load_u32(rdram, event + osc_event::osc_state));
    vexo::store_f32(rdram, vs + voice_state::vibrato, step.value);
    const float bend =
        vexo::load_f32(rdram, channel_state(rdram, player, vexo::load_u8(rdram, event + osc_event::chan)) + chan_state::pitchBend);
    // The pitch multiplies the key ratio, the new vibrato factor and the channel's current bend
    // ratio, the same product that note_on and pitch_bend use.
    const float pitch = vexo::load_f32(rdram, vs + voice_state::pitch) * step.value * bend;
    call(rdram, ctx, alSynSetPitch, {drvr(rdram, player), vs + voice_state::voice, std::bit_cast<std::uint32_t>(pitch)});
    // The oscillator keeps running by reposting itself with the delay that updateOsc returned.
    post_oscillator(rdram, ctx, player, AL_VIB_OSC_EVT, event, step.delay);
}

}  // namespace

std::uint32_t drvr(const std::uint8_t* rdram, std::uint32_t player) { return vexo::load_u32(rdram, player + seq_player::drvr); }

std::int32_t state(const std::uint8_t* rdram, std::uint32_t player) { return s32_at(rdram, player + seq_player::state); }

void set_state(std::uint8_t* rdram, std::uint32_t player, std::int32_t value) {
    put_s32(rdram, player + seq_player::state, value);
}

std::uint32_t queue(std::uint32_t player) { return player + seq_player::evtq; }

std::uint32_t channel_state(const std::uint8_t* rdram, std::uint32_t player, std::uint32_t channel) {
    // Channel states form one contiguous array, so channel n sits at base + n × chan_state::size.
    return vexo::load_u32(rdram, player + seq_player::chanState) + channel * chan_state::size;
}

std::uint8_t unsigned_low_byte(float value) {
    // A float at or above 2^31 has 2^31 taken off before truncation, as an unsigned conversion
    // would do. Since 2^31 is a multiple of 256, the low byte is unchanged. For example, 300.7
    // becomes 300, which keeps the byte 44.
    constexpr float top_bit = 2147483648.0f;
    if (value >= top_bit) return static_cast<std::uint8_t>(truncate_to_s32(value - top_bit));
    return static_cast<std::uint8_t>(truncate_to_s32(value));
}

void create(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, std::uint32_t config, std::uint32_t handler,
            bool standard) {
    vexo::store_u16(rdram, player + seq_player::chanMask, all_channels);
    put_s32(rdram, player + seq_player::uspt, default_uspt);
    put_s16(rdram, player + seq_player::vol, full_volume);
    put_s32(rdram, player + seq_player::frameTime, frame_time);
    // The bank, target, next delta, state and current time all start at zero, so a new player has
    // no sequence and is not playing.
    for (std::uint32_t field : {seq_player::bank, seq_player::target, seq_player::nextDelta, seq_player::state,
                                seq_player::curTime}) {
        vexo::store_u32(rdram, player + field, 0);
    }
    if (standard) {
        for (std::uint32_t field : {seq_player::loopStart, seq_player::loopEnd, seq_player::loopCount}) {
            vexo::store_u32(rdram, player + field, 0);
        }
    }
    // Every player is tied to the one synthesizer that synthesizer() returns.
    vexo::store_u32(rdram, player + seq_player::drvr, synthesizer(rdram));
    vexo::store_u32(rdram, player + seq_player::initOsc, vexo::load_u32(rdram, config + seqp_config::initOsc));
    vexo::store_u32(rdram, player + seq_player::updateOsc, vexo::load_u32(rdram, config + seqp_config::updateOsc));
    vexo::store_u32(rdram, player + seq_player::stopOsc, vexo::load_u32(rdram, config + seqp_config::stopOsc));
    const std::uint8_t channels = vexo::load_u8(rdram, config + seqp_config::maxChannels);
    vexo::store_u8(rdram, player + seq_player::maxChannels, channels);
    if (standard) vexo::store_u8(rdram, player + seq_player::debugFlags, vexo::load_u8(rdram, config + seqp_config::debugFlags));
    // The built-in event is primed as an API event. The first service call therefore handles it,
    // and that starts the self-reposting API events.
    put_s16(rdram, player + seq_player::nextEvent + evtq::event::type, AL_SEQP_API_EVT);

    const std::uint32_t heap = vexo::load_u32(rdram, config + seqp_config::heap);
    // chanState must be allocated before __initChanState runs, because that call writes through it
    // for maxChannels entries.
    vexo::store_u32(rdram, player + seq_player::chanState, heap_alloc(rdram, ctx, heap, channels, chan_state::size));
    call(rdram, ctx, __initChanState, {player});

    const std::int32_t voices = s32_at(rdram, config + seqp_config::maxVoices);
    const std::uint32_t states =
        heap_alloc(rdram, ctx, heap, static_cast<std::uint32_t>(voices), voice_state::size);
    vexo::store_u32(rdram, player + seq_player::vFreeList, 0);
    // Each state is pushed onto the head of the free list, so the highest address ends up first.
    // With zero voices the list stays empty.
    for (std::int32_t i = 0; i < voices; ++i) {
        const std::uint32_t vs = states + static_cast<std::uint32_t>(i) * voice_state::size;
        vexo::store_u32(rdram, vs + voice_state::next, vexo::load_u32(rdram, player + seq_player::vFreeList));
        vexo::store_u32(rdram, player + seq_player::vFreeList, vs);
    }
    vexo::store_u32(rdram, player + seq_player::vAllocHead, 0);
    vexo::store_u32(rdram, player + seq_player::vAllocTail, 0);

    const std::uint32_t events = vexo::load_u32(rdram, config + seqp_config::maxEvents);
    // The queue gets maxEvents items from the same heap, and alEvtqNew links them into the
    // player's queue.
    const std::uint32_t items = heap_alloc(rdram, ctx, heap, events, evtq::event_list_item::size);
    call(rdram, ctx, alEvtqNew, {queue(player), items, events});

    vexo::store_u32(rdram, player + player::next, 0);
    vexo::store_u32(rdram, player + player::handler, handler);
    // clientData points back to the player itself. The player is added to the synthesizer only
    // after every field is set, because the synthesizer can call the handler from then on.
    vexo::store_u32(rdram, player + player::clientData, player);
    call(rdram, ctx, alSynAddPlayer, {drvr(rdram, player), player});
}

// Returns true when the event kind was handled here, so the caller skips its own switch.
bool handle_shared_event(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, std::uint32_t event) {
    switch (vexo::load_s16(rdram, event + evtq::event::type)) {
        case AL_NOTE_END_EVT:
            free_voice(rdram, ctx, player, vexo::load_u32(rdram, event + note_end_event::voice));
            return true;
        case AL_SEQP_ENV_EVT:
            envelope_step(rdram, ctx, player, event);
            return true;
        case AL_SEQP_API_EVT:
            EventBuilder(rdram, ctx, AL_SEQP_API_EVT).post(queue(player), s32_at(rdram, player + seq_player::frameTime));
            return true;
        case AL_SEQP_VOL_EVT:
            // The new master volume is applied to every allocated voice, whatever its channel.
            vexo::store_u16(rdram, player + seq_player::vol, vexo::load_u16(rdram, event + vol_event::vol));
            for (std::uint32_t vs = vexo::load_u32(rdram, player + seq_player::vAllocHead); vs != 0;
                 vs = vexo::load_u32(rdram, vs + voice_state::next)) {
                update_volume(rdram, ctx, player, vs);
            }
            return true;
        case AL_SEQP_PRIORITY_EVT:
            // A priority change is only stored. It affects voices allocated later, through the
            // voice config in note_on.
            vexo::store_u8(rdram,
                           channel_state(rdram, player, vexo::load_u8(rdram, event + priority_event::chan)) + chan_state::priority,
                           vexo::load_u8(rdram, event + priority_event::priority));
            return true;
        case AL_SEQP_BANK_EVT: {
            const std::uint32_t bank_addr = vexo::load_u32(rdram, event + bank_event::bank);
            // The bank is stored before the set-up, so that program changes and later sequence
            // events use the same bank.
            vexo::store_u32(rdram, player + seq_player::bank, bank_addr);
            call(rdram, ctx, __initFromBank, {player, bank_addr});
            return true;
        }
        case AL_SEQP_STOP_EVT:
            final_stop(rdram, ctx, player);
            return true;
        case AL_TREM_OSC_EVT:
            tremolo_step(rdram, ctx, player, event);
            return true;
        case AL_VIB_OSC_EVT:
            vibrato_step(rdram, ctx, player, event);
            return true;
        default:
            return false;
    }
}

std::int32_t service(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, EventHandler handle_event) {
    const std::uint32_t next_event = player + seq_player::nextEvent;
    std::int32_t delta = 0;
    // Every event due now is handled in this one call. For example, deltas of 0, 0 and 300 handle
    // three events and then advance curTime by 300.
    do {
        handle_event(rdram, ctx, player, next_event);
        delta = static_cast<std::int32_t>(call(rdram, ctx, alEvtqNextEvent, {queue(player), next_event}));
        // nextDelta is updated on each pass, and curTime is advanced only by the final nonzero
        // delta.
        put_s32(rdram, player + seq_player::nextDelta, delta);
    } while (delta == 0);
    put_s32(rdram, player + seq_player::curTime,
            static_cast<std::int32_t>(vexo::load_u32(rdram, player + seq_player::curTime) + static_cast<std::uint32_t>(delta)));
    return delta;
}

void release_all_and_stop(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player) {
    for (std::uint32_t vs = vexo::load_u32(rdram, player + seq_player::vAllocHead); vs != 0;
         vs = vexo::load_u32(rdram, vs + voice_state::next)) {
        const std::uint32_t voice_addr = vs + voice_state::voice;
        const auto kill_time = static_cast<std::uint32_t>(stop_release_us);
        // Only voices for which __voiceNeedsNoteKill returns nonzero are released, and each gets
        // the fixed stop release time.
        if (call(rdram, ctx, __voiceNeedsNoteKill, {player, voice_addr, kill_time}) != 0) {
            call(rdram, ctx, __seqpReleaseVoice, {player, voice_addr, kill_time});
        }
    }
    // The voices are freed later, when the stop event that end_of_sequence posts reaches
    // final_stop.
    end_of_sequence(rdram, ctx, player);
}

void end_of_sequence(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player) {
    set_state(rdram, player, seq_player::stopping);
    // The stop event is posted with AL_EVTQ_END as its delay, so final_stop runs only when that
    // event comes due.
    EventBuilder(rdram, ctx, AL_SEQP_STOP_EVT).post(queue(player), evtq::AL_EVTQ_END);
}

}  // namespace game::al::seqp
