// MIDI messages on a sequence player: notes with voice allocation, envelopes and
// oscillators, and the channel messages that change sounding notes.

#include <bit>

#include "calls.hpp"
#include "fields.hpp"
#include "game/functions.hpp"
#include "pending_events.hpp"
#include "records.hpp"
#include "seq_player_shared.hpp"
#include "sequence_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game::al::seqp {

namespace {

// Sustain controller values of 64 and above count as the pedal being down.
constexpr std::uint8_t sustain_down = 64;
// A 14-bit bend value with no bend; raw values run from 0 to 16383.
constexpr std::int32_t bend_centre = 8192;

// The frame of a note on: the voice configuration, then an oscillator's state word and
// value for initOsc to fill.
namespace note_frame {
// The voice config is written here before alSynAllocVoice reads it. Both oscillators reuse the
// state and value words, one after the other.
constexpr std::uint32_t config = 0x00;
constexpr std::uint32_t osc_state = 0x08;
constexpr std::uint32_t osc_value = 0x0C;
constexpr std::uint32_t size = 0x10;
}  // namespace note_frame

// One decoded MIDI message, together with the address of its channel's state, passed to each
// handler below.
struct Message {
    std::uint32_t player;
    std::uint32_t event;
    std::uint8_t channel;
    std::uint8_t byte1;
    std::uint8_t byte2;
    std::uint32_t chan;  // the channel's ALChanState
};

std::uint32_t voice_of(std::uint32_t vs) { return vs + voice_state::voice; }

// The envelope is found through the sound that note_on stored in the voice state.
std::uint32_t envelope_of(const std::uint8_t* rdram, std::uint32_t vs) {
    return vexo::load_u32(rdram, vexo::load_u32(rdram, vs + voice_state::sound) + sound::envelope);
}

std::uint32_t release_time(const std::uint8_t* rdram, std::uint32_t vs) {
    return vexo::load_u32(rdram, envelope_of(rdram, vs) + envelope::releaseTime);
}

void release(std::uint8_t* rdram, MipsContext* ctx, const Message& m, std::uint32_t vs) {
    call(rdram, ctx, __seqpReleaseVoice, {m.player, voice_of(vs), release_time(rdram, vs)});
}

void update_volume(std::uint8_t* rdram, MipsContext* ctx, const Message& m, std::uint32_t vs) {
    const std::uint32_t volume = call(rdram, ctx, __vsVol, {vs, m.player});
    const std::uint32_t ramp = call(rdram, ctx, __vsDelta, {vs, vexo::load_u32(rdram, m.player + seq_player::curTime)});
    call(rdram, ctx, alSynSetVol, {drvr(rdram, m.player), voice_of(vs), volume, ramp});
}

// The in-use voice states of the message's channel, in order of allocation.
class ChannelVoices {
public:
    // The walk starts at the head of the allocated list and skips voices that belong to other
    // channels.
    ChannelVoices(const std::uint8_t* rdram, const Message& m) : rdram_(rdram), channel_(m.channel) {
        vs_ = skip(vexo::load_u32(rdram, m.player + seq_player::vAllocHead));
    }
    bool done() const { return vs_ == 0; }
    std::uint32_t get() const { return vs_; }
    void advance() { vs_ = skip(vexo::load_u32(rdram_, vs_ + voice_state::next)); }

private:
    // Returns 0 when no remaining voice on the list belongs to the channel, which ends the walk.
    std::uint32_t skip(std::uint32_t vs) const {
        while (vs != 0 && vexo::load_u8(rdram_, vs + voice_state::channel) != channel_) {
            vs = vexo::load_u32(rdram_, vs + voice_state::next);
        }
        return vs;
    }
    const std::uint8_t* rdram_;
    std::uint8_t channel_;
    std::uint32_t vs_;
};

// Starts an oscillator through the game's initOsc when the instrument asks for one; the
// value starts as the library's constant. Returns the value.
float start_oscillator(std::uint8_t* rdram, MipsContext* ctx, const Message& m, std::uint32_t frame, std::uint32_t vs,
                       std::uint32_t inst_params, std::uint32_t start_value, std::int16_t kind, std::uint8_t flag) {
    const std::uint32_t value_addr = frame + note_frame::osc_value;
    const std::uint32_t state_addr = frame + note_frame::osc_state;
    // The value word starts from the library constant, so it stays at that constant when no
    // oscillator is started.
    vexo::store_u32(rdram, value_addr, vexo::load_u32(rdram, start_value));
    vexo::store_u32(rdram, state_addr, 0);
    const std::uint32_t init_osc = vexo::load_u32(rdram, m.player + seq_player::initOsc);
    const std::uint8_t type = vexo::load_u8(rdram, inst_params);
    // No oscillator is started when the instrument's type byte is zero or the player has no
    // initOsc.
    if (type != 0 && init_osc != 0) {
        // initOsc gets the state and value addresses, followed by the type and the three parameter
        // bytes that follow it in the instrument.
        const std::uint32_t delay = call_at(rdram, ctx, init_osc,
                                            {state_addr, value_addr, type, vexo::load_u8(rdram, inst_params + 1),
                                             vexo::load_u8(rdram, inst_params + 2), vexo::load_u8(rdram, inst_params + 3)});
        // A zero delay posts no event and sets no running flag, but the value initOsc wrote is
        // still returned.
        if (delay != 0) {
            EventBuilder event(rdram, ctx, kind);
            vexo::store_u32(rdram, event.at(osc_event::voice_state), vs);
            vexo::store_u32(rdram, event.at(osc_event::osc_state), vexo::load_u32(rdram, state_addr));
            if (kind == AL_VIB_OSC_EVT) vexo::store_u8(rdram, event.at(osc_event::chan), m.channel);
            event.post(queue(m.player), static_cast<std::int32_t>(delay));
            // The running flag is what makes free_voice call __seqpStopOsc for this voice.
            vexo::store_u8(rdram, vs + voice_state::flags, vexo::load_u8(rdram, vs + voice_state::flags) | flag);
        }
    }
    return vexo::load_f32(rdram, value_addr);
}

void note_on(std::uint8_t* rdram, MipsContext* ctx, const Message& m, bool posts_note_off) {
    const std::uint8_t key = m.byte1;
    const std::uint32_t snd = call(rdram, ctx, __lookupSoundQuick, {m.player, key, m.byte2, m.channel});
    // A key with no matching sound is dropped before any stack or voice is used.
    if (snd == 0) return;
    StackFrame frame(ctx, note_frame::size);
    const std::uint32_t config = frame.at(note_frame::config);
    // The voice takes the channel's current priority, so later priority changes do not affect it.
    put_s16(rdram, config + voice_config::priority, vexo::load_u8(rdram, m.chan + chan_state::priority));
    put_s16(rdram, config + voice_config::fxBus, 0);
    vexo::store_u8(rdram, config + voice_config::unityPitch, 0);
    const std::uint32_t vs = call(rdram, ctx, __mapVoice, {m.player, key, m.byte2, m.channel});
    // When __mapVoice returns zero, the note is dropped and no synthesizer voice is allocated.
    if (vs == 0) return;
    const std::uint32_t syn = drvr(rdram, m.player);
    call(rdram, ctx, alSynAllocVoice, {syn, voice_of(vs), config});

    const std::uint32_t env = vexo::load_u32(rdram, snd + sound::envelope);
    const std::uint32_t keymap = vexo::load_u32(rdram, snd + sound::keyMap);
    vexo::store_u32(rdram, vs + voice_state::sound, snd);
    vexo::store_u8(rdram, vs + voice_state::envPhase, voice_state::env_attack);
    // A note that starts with the pedal down is marked sustained, so its note-off does not release
    // it.
    vexo::store_u8(rdram, vs + voice_state::phase,
                   vexo::load_u8(rdram, m.chan + chan_state::sustain) >= sustain_down ? voice_state::sustained
                                                                                      : voice_state::note_on);
    // The cents are the distance from the keymap's base key in semitones, plus detune. For
    // example, key 62 with base 60 and detune -5 gives 195 cents.
    const std::int32_t cents =
        (key - vexo::load_u8(rdram, keymap + key_map::keyBase)) * 100 + vexo::load_s8(rdram, keymap + key_map::detune);
    call(rdram, ctx, alCents2Ratio, {static_cast<std::uint32_t>(cents)});
    // alCents2Ratio returns its ratio in f0, which is read back here.
    vexo::store_f32(rdram, vs + voice_state::pitch, vexo::fpr_f32(ctx, 0));
    vexo::store_u8(rdram, vs + voice_state::envGain, vexo::load_u8(rdram, env + envelope::attackVolume));
    const std::int32_t attack = s32_at(rdram, env + envelope::attackTime);
    put_s32(rdram, vs + voice_state::envEndTime,
            static_cast<std::int32_t>(vexo::load_u32(rdram, m.player + seq_player::curTime) + static_cast<std::uint32_t>(attack)));
    // The flags are cleared before the oscillators, since start_oscillator ORs its running bits
    // into them.
    vexo::store_u8(rdram, vs + voice_state::flags, 0);

    const std::uint32_t inst = vexo::load_u32(rdram, m.chan + chan_state::instrument);
    const float tremolo = start_oscillator(rdram, ctx, m, frame.at(0), vs, inst + instrument::tremType,
                                           seq_data::tremolo_start, AL_TREM_OSC_EVT, voice_state::tremolo_running);
    vexo::store_u8(rdram, vs + voice_state::tremelo, unsigned_low_byte(tremolo));
    const float vibrato = start_oscillator(rdram, ctx, m, frame.at(0), vs, inst + instrument::vibType,
                                           seq_data::vibrato_start, AL_VIB_OSC_EVT, voice_state::vibrato_running);
    vexo::store_f32(rdram, vs + voice_state::vibrato, vibrato);

    // The start pitch is the key ratio times the channel bend times the vibrato factor; tremolo
    // enters through __vsVol.
    const float pitch = vexo::load_f32(rdram, vs + voice_state::pitch) * vexo::load_f32(rdram, m.chan + chan_state::pitchBend) *
                        vexo::load_f32(rdram, vs + voice_state::vibrato);
    const std::uint32_t volume = call(rdram, ctx, __vsVol, {vs, m.player});
    const std::uint32_t pan = call(rdram, ctx, __vsPan, {vs, m.player});
    // The attack time is also the ramp over which the synthesizer reaches the start volume.
    call(rdram, ctx, alSynStartVoiceParams,
         {syn, voice_of(vs), vexo::load_u32(rdram, snd + sound::wavetable), std::bit_cast<std::uint32_t>(pitch), volume, pan,
          vexo::load_u8(rdram, m.chan + chan_state::fxmix), static_cast<std::uint32_t>(attack)});

    // The decay step is queued to arrive when the attack ends. envelope_step then moves the voice
    // to decay and ramps to decayVolume over decayTime.
    EventBuilder decay(rdram, ctx, AL_SEQP_ENV_EVT);
    vexo::store_u32(rdram, decay.at(env_event::voice), voice_of(vs));
    vexo::store_u32(rdram, decay.at(env_event::time), vexo::load_u32(rdram, env + envelope::decayTime));
    vexo::store_u8(rdram, decay.at(env_event::level), vexo::load_u8(rdram, env + envelope::decayVolume));
    decay.post(queue(m.player), attack);

    const std::uint32_t duration = vexo::load_u32(rdram, m.event + midi_event::duration);
    // A note-off is scheduled only when the caller asks for one and the event gives a duration;
    // __handleMIDIMsg never asks. The delay is uspt × duration.
    if (posts_note_off && duration != 0) {
        EventBuilder off(rdram, ctx, AL_CSP_NOTEOFF_EVT);
        vexo::store_u8(rdram, off.at(midi_event::status), midi::note_off | m.channel);
        vexo::store_u8(rdram, off.at(midi_event::byte1), key);
        vexo::store_u8(rdram, off.at(midi_event::byte2), 0);
        off.post(queue(m.player), static_cast<std::int32_t>(vexo::load_u32(rdram, m.player + seq_player::uspt) * duration));
    }
}

void note_off(std::uint8_t* rdram, MipsContext* ctx, const Message& m) {
    const std::uint32_t vs = call(rdram, ctx, __lookupVoice, {m.player, m.byte1, m.channel});
    if (vs == 0) return;
    // A note released while sustained only records the release. Lifting the pedal later releases
    // it in sustain().
    if (vexo::load_u8(rdram, vs + voice_state::phase) == voice_state::sustained) {
        vexo::store_u8(rdram, vs + voice_state::phase, voice_state::released_sustained);
        return;
    }
    vexo::store_u8(rdram, vs + voice_state::phase, voice_state::released);
    release(rdram, ctx, m, vs);
}

void sustain(std::uint8_t* rdram, MipsContext* ctx, const Message& m) {
    const bool down = m.byte2 >= sustain_down;
    for (ChannelVoices voices(rdram, m); !voices.done(); voices.advance()) {
        const std::uint32_t vs = voices.get();
        const std::uint8_t phase = vexo::load_u8(rdram, vs + voice_state::phase);
        // Voices already released are left alone whether the pedal goes down or up.
        if (phase == voice_state::released) continue;
        if (down) {
            if (phase == voice_state::note_on) vexo::store_u8(rdram, vs + voice_state::phase, voice_state::sustained);
        } else if (phase == voice_state::sustained) {
            vexo::store_u8(rdram, vs + voice_state::phase, voice_state::note_on);
        } else if (phase == voice_state::released_sustained) {
            vexo::store_u8(rdram, vs + voice_state::phase, voice_state::released);
            release(rdram, ctx, m, vs);
        }
    }
}

void control_change(std::uint8_t* rdram, MipsContext* ctx, const Message& m) {
    const std::uint32_t syn = drvr(rdram, m.player);
    switch (m.byte1) {
        case midi::volume_ctrl:
            vexo::store_u8(rdram, m.chan + chan_state::vol, m.byte2);
            for (ChannelVoices voices(rdram, m); !voices.done(); voices.advance()) {
                // Voices already in the envelope's release phase keep their ramp and are not
                // updated.
                if (vexo::load_u8(rdram, voices.get() + voice_state::envPhase) != voice_state::env_release) {
                    update_volume(rdram, ctx, m, voices.get());
                }
            }
            break;
        case midi::pan_ctrl:
            vexo::store_u8(rdram, m.chan + chan_state::pan, m.byte2);
            for (ChannelVoices voices(rdram, m); !voices.done(); voices.advance()) {
                const std::uint32_t pan = call(rdram, ctx, __vsPan, {voices.get(), m.player});
                call(rdram, ctx, alSynSetPan, {syn, voice_of(voices.get()), pan});
            }
            break;
        case midi::priority_ctrl:
            vexo::store_u8(rdram, m.chan + chan_state::priority, m.byte2);
            break;
        case midi::sustain_ctrl:
            vexo::store_u8(rdram, m.chan + chan_state::sustain, m.byte2);
            sustain(rdram, ctx, m);
            break;
        case midi::fx_ctrl:
            vexo::store_u8(rdram, m.chan + chan_state::fxmix, m.byte2);
            for (ChannelVoices voices(rdram, m); !voices.done(); voices.advance()) {
                call(rdram, ctx, alSynSetFXMix, {syn, voice_of(voices.get()), m.byte2});
            }
            break;
        default:
            break;
    }
}

void program_change(std::uint8_t* rdram, MipsContext* ctx, const Message& m) {
    const std::uint32_t bank_addr = vexo::load_u32(rdram, m.player + seq_player::bank);
    // A program outside the bank's instrument count is ignored. The byte is compared with the
    // count read as s16.
    if (m.byte1 >= s16_at(rdram, bank_addr + bank::instCount)) return;
    const std::uint32_t inst = vexo::load_u32(rdram, bank_addr + bank::instArray + 4u * m.byte1);
    call(rdram, ctx, __setInstChanState, {m.player, inst, m.channel});
}

void pitch_bend(std::uint8_t* rdram, MipsContext* ctx, const Message& m) {
    // For example, byte2 64 and byte1 0 give 0 (no bend). Full up gives 8191, and with a range of
    // 200, 8191 × 200 / 8192 truncates to 199 cents.
    const std::int32_t bend = (m.byte2 * 128 + m.byte1) - bend_centre;
    const std::int32_t cents = bend * s16_at(rdram, m.chan + chan_state::bendRange) / bend_centre;
    call(rdram, ctx, alCents2Ratio, {static_cast<std::uint32_t>(cents)});
    const float ratio = vexo::fpr_f32(ctx, 0);
    // The ratio is stored in the channel, so notes started later and vibrato steps use it as well.
    vexo::store_f32(rdram, m.chan + chan_state::pitchBend, ratio);
    for (ChannelVoices voices(rdram, m); !voices.done(); voices.advance()) {
        const std::uint32_t vs = voices.get();
        const float pitch = vexo::load_f32(rdram, vs + voice_state::pitch) * ratio * vexo::load_f32(rdram, vs + voice_state::vibrato);
        call(rdram, ctx, alSynSetPitch, {drvr(rdram, m.player), voice_of(vs), std::bit_cast<std::uint32_t>(pitch)});
    }
}

}  // namespace

void handle_midi(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, std::uint32_t event, bool posts_note_off) {
    const std::uint8_t status = vexo::load_u8(rdram, event + midi_event::status);
    Message m{player,
              event,
              static_cast<std::uint8_t>(status & 0x0F),
              vexo::load_u8(rdram, event + midi_event::byte1),
              vexo::load_u8(rdram, event + midi_event::byte2),
              0};
    // The channel state address is computed once for every handler. The low nibble of status picks
    // the channel and the high nibble picks the message.
    m.chan = channel_state(rdram, player, m.channel);
    switch (status & 0xF0) {
        case midi::note_on:
            // A note-on with velocity 0 acts as a note-off. A real note-on is ignored unless the
            // player is playing.
            if (m.byte2 != 0) {
                if (state(rdram, player) == seq_player::playing) note_on(rdram, ctx, m, posts_note_off);
                break;
            }
            note_off(rdram, ctx, m);
            break;
        case midi::note_off:
            note_off(rdram, ctx, m);
            break;
        case midi::poly_pressure: {
            // Polyphonic pressure reaches only the voice of that key and channel, and only when
            // such a voice exists.
            const std::uint32_t vs = call(rdram, ctx, __lookupVoice, {player, m.byte1, m.channel});
            if (vs == 0) break;
            vexo::store_u8(rdram, vs + voice_state::velocity, m.byte2);
            update_volume(rdram, ctx, m, vs);
            break;
        }
        case midi::control_change:
            control_change(rdram, ctx, m);
            break;
        case midi::program_change:
            program_change(rdram, ctx, m);
            break;
        case midi::channel_pressure:
            for (ChannelVoices voices(rdram, m); !voices.done(); voices.advance()) {
                // Channel pressure carries its value in byte1 and sets it as the velocity of every
                // voice on the channel.
                vexo::store_u8(rdram, voices.get() + voice_state::velocity, m.byte1);
                update_volume(rdram, ctx, m, voices.get());
            }
            break;
        case midi::pitch_bend:
            pitch_bend(rdram, ctx, m);
            break;
        default:
            break;
    }
}

}  // namespace game::al::seqp

namespace game {

// a0 player, a1 event.
GAME_FUNCTION(__handleMIDIMsg) {
    // The last argument is false, so notes handled here never schedule their own note-off.
    al::seqp::handle_midi(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), false);
}

}  // namespace game
