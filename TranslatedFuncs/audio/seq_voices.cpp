// A sequence player's voice states: taking and returning them, finding the note a message
// is for, the sound a key plays, a note's volume and pan, and ending notes early.

#include <algorithm>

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

namespace game {

using namespace al;

namespace {

constexpr std::int32_t min_ramp_us = 1000;

std::uint32_t next_of(const std::uint8_t* rdram, std::uint32_t vs) { return vexo::load_u32(rdram, vs + voice_state::next); }

std::uint32_t sound_of(const std::uint8_t* rdram, std::uint32_t vs) { return vexo::load_u32(rdram, vs + voice_state::sound); }

std::uint32_t channel_of(const std::uint8_t* rdram, std::uint32_t player, std::uint32_t vs) {
    return seqp::channel_state(rdram, player, vexo::load_u8(rdram, vs + voice_state::channel));
}

std::uint32_t u8_arg(const MipsContext* ctx, unsigned n) { return vexo::arg_u32(ctx, n) & 0xFF; }

}  // namespace

// a0 player, a1 key, a2 velocity, a3 channel; v0 = a voice state for the note, 0 when
// none is free.
GAME_FUNCTION(__mapVoice) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t vs = vexo::load_u32(rdram, player + seq_player::vFreeList);
    if (vs != 0) {
        vexo::store_u32(rdram, player + seq_player::vFreeList, next_of(rdram, vs));
        const std::uint32_t tail = vexo::load_u32(rdram, player + seq_player::vAllocTail);
        if (tail != 0) {
            vexo::store_u32(rdram, tail + voice_state::next, vs);
        } else {
            vexo::store_u32(rdram, player + seq_player::vAllocHead, vs);
        }
        vexo::store_u32(rdram, player + seq_player::vAllocTail, vs);
        vexo::store_u32(rdram, vs + voice_state::next, 0);
        vexo::store_u8(rdram, vs + voice_state::key, static_cast<std::uint8_t>(u8_arg(ctx, 1)));
        vexo::store_u8(rdram, vs + voice_state::velocity, static_cast<std::uint8_t>(u8_arg(ctx, 2)));
        vexo::store_u8(rdram, vs + voice_state::channel, static_cast<std::uint8_t>(u8_arg(ctx, 3)));
        vexo::store_u32(rdram, vs + voice_state::voice + voice::clientPrivate, vs);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(vs));
}

// a0 player, a1 voice: its voice state leaves the in-use list for the head of the free list.
GAME_FUNCTION(__unmapVoice) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t voice_addr = vexo::arg_u32(ctx, 1);
    std::uint32_t prev = 0;
    for (std::uint32_t vs = vexo::load_u32(rdram, player + seq_player::vAllocHead); vs != 0; prev = vs, vs = next_of(rdram, vs)) {
        if (vs + voice_state::voice != voice_addr) continue;
        if (prev != 0) {
            vexo::store_u32(rdram, prev + voice_state::next, next_of(rdram, vs));
        } else {
            vexo::store_u32(rdram, player + seq_player::vAllocHead, next_of(rdram, vs));
        }
        if (vs == vexo::load_u32(rdram, player + seq_player::vAllocTail)) {
            vexo::store_u32(rdram, player + seq_player::vAllocTail, prev);
        }
        vexo::store_u32(rdram, vs + voice_state::next, vexo::load_u32(rdram, player + seq_player::vFreeList));
        vexo::store_u32(rdram, player + seq_player::vFreeList, vs);
        return;
    }
}

// a0 player, a1 key, a2 channel; v0 = the first sounding voice state of that note that is
// not released, else 0.
GAME_FUNCTION(__lookupVoice) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t key = u8_arg(ctx, 1);
    const std::uint32_t channel = u8_arg(ctx, 2);
    std::uint32_t vs = vexo::load_u32(rdram, player + seq_player::vAllocHead);
    for (; vs != 0; vs = next_of(rdram, vs)) {
        const std::uint8_t phase = vexo::load_u8(rdram, vs + voice_state::phase);
        if (vexo::load_u8(rdram, vs + voice_state::key) == key && vexo::load_u8(rdram, vs + voice_state::channel) == channel &&
            phase != voice_state::released && phase != voice_state::released_sustained) {
            break;
        }
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(vs));
}

// a0 player, a1 key, a2 velocity, a3 channel; v0 = the sound of the channel's instrument
// whose key map holds both, else 0. The instrument's sounds are ordered by key range.
GAME_FUNCTION(__lookupSoundQuick) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t key = u8_arg(ctx, 1);
    const std::uint32_t velocity = u8_arg(ctx, 2);
    const std::uint32_t inst = vexo::load_u32(rdram, seqp::channel_state(rdram, player, u8_arg(ctx, 3)) + chan_state::instrument);
    std::int32_t left = 1;
    std::int32_t right = s16_at(rdram, inst + instrument::soundCount);
    while (right >= left) {
        const std::int32_t i = (left + right) / 2;
        const std::uint32_t snd = vexo::load_u32(rdram, inst + instrument::soundArray + 4 * static_cast<std::uint32_t>(i - 1));
        const std::uint32_t map = vexo::load_u32(rdram, snd + sound::keyMap);
        const std::uint8_t key_min = vexo::load_u8(rdram, map + key_map::keyMin);
        const std::uint8_t key_max = vexo::load_u8(rdram, map + key_map::keyMax);
        const std::uint8_t vel_min = vexo::load_u8(rdram, map + key_map::velocityMin);
        if (key >= key_min && key <= key_max && velocity >= vel_min &&
            velocity <= vexo::load_u8(rdram, map + key_map::velocityMax)) {
            vexo::return_s32(ctx, static_cast<std::int32_t>(snd));
            return;
        }
        if (key < key_min || (velocity < vel_min && key <= key_max)) {
            right = i - 1;
        } else {
            left = i + 1;
        }
    }
    vexo::return_s32(ctx, 0);
}

// a0 voice state, a1 player; v0 = the note's volume from its tremolo, velocity and
// envelope level, and the sound's, sequence's and channel's volumes.
GAME_FUNCTION(__vsVol) {
    const std::uint32_t vs = vexo::arg_u32(ctx, 0);
    const std::uint32_t player = vexo::arg_u32(ctx, 1);
    const std::uint32_t t1 = (static_cast<std::uint32_t>(vexo::load_u8(rdram, vs + voice_state::tremelo)) *
                              vexo::load_u8(rdram, vs + voice_state::velocity) * vexo::load_u8(rdram, vs + voice_state::envGain)) >>
                             6;
    const std::int32_t t2 = (vexo::load_u8(rdram, sound_of(rdram, vs) + sound::sampleVolume) *
                             s16_at(rdram, player + seq_player::vol) *
                             vexo::load_u8(rdram, channel_of(rdram, player, vs) + chan_state::vol)) >>
                            14;
    const std::uint32_t product = t1 * static_cast<std::uint32_t>(t2);
    vexo::return_s32(ctx, static_cast<std::int16_t>(product >> 15));
}

// a0 voice state, a1 time; v0 = the time left in its envelope segment, at least 1000
// microseconds when the segment has passed.
GAME_FUNCTION(__vsDelta) {
    const std::uint32_t vs = vexo::arg_u32(ctx, 0);
    const auto delta = static_cast<std::int32_t>(vexo::load_u32(rdram, vs + voice_state::envEndTime) - vexo::arg_u32(ctx, 1));
    vexo::return_s32(ctx, delta < 0 ? min_ramp_us : delta);
}

// a0 voice state, a1 player; v0 = the note's pan from the channel's and the sound's.
GAME_FUNCTION(__vsPan) {
    const std::uint32_t vs = vexo::arg_u32(ctx, 0);
    const std::uint32_t player = vexo::arg_u32(ctx, 1);
    const std::int32_t pan = vexo::load_u8(rdram, channel_of(rdram, player, vs) + chan_state::pan) - 64 +
                             vexo::load_u8(rdram, sound_of(rdram, vs) + sound::samplePan);
    vexo::return_s32(ctx, std::clamp(pan, 0, 127));
}

// a0 player, a1 voice, a2 release time: the note fades to silence over the release time
// and then ends (kind 5).
GAME_FUNCTION(__seqpReleaseVoice) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t voice_addr = vexo::arg_u32(ctx, 1);
    const std::uint32_t time = vexo::arg_u32(ctx, 2);
    const std::uint32_t vs = vexo::load_u32(rdram, voice_addr + voice::clientPrivate);
    const std::uint32_t queue = seqp::queue(player);
    if (vexo::load_u8(rdram, vs + voice_state::envPhase) == voice_state::env_attack) {
        for (std::uint32_t item = first_pending(rdram, queue); item != 0;) {
            const std::uint32_t next = next_item(rdram, item);
            if (item_type(rdram, item) == AL_SEQP_ENV_EVT &&
                vexo::load_u32(rdram, item_event(item) + env_event::voice) == voice_addr) {
                drop_pending(rdram, ctx, queue, item);
            }
            item = next;
        }
    }
    vexo::store_u8(rdram, vs + voice_state::velocity, 0);
    vexo::store_u8(rdram, vs + voice_state::envPhase, voice_state::env_release);
    vexo::store_u8(rdram, vs + voice_state::envGain, 0);
    vexo::store_u32(rdram, vs + voice_state::envEndTime, vexo::load_u32(rdram, player + seq_player::curTime) + time);
    const std::uint32_t syn = seqp::drvr(rdram, player);
    call(rdram, ctx, alSynSetPriority, {syn, voice_addr, 0});
    call(rdram, ctx, alSynSetVol, {syn, voice_addr, 0, time});
    EventBuilder end(rdram, ctx, AL_NOTE_END_EVT);
    vexo::store_u32(rdram, end.at(note_end_event::voice), voice_addr);
    end.post(queue, static_cast<std::int32_t>(time));
}

// a0 player, a1 voice, a2 kill time; v0 = 1 when the note must be released now: it has no
// pending end, or its end lies beyond the kill time (that end is then removed).
GAME_FUNCTION(__voiceNeedsNoteKill) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t voice_addr = vexo::arg_u32(ctx, 1);
    const auto kill_time = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    const std::uint32_t queue = seqp::queue(player);
    std::uint32_t due = 0;
    for (std::uint32_t item = first_pending(rdram, queue); item != 0; item = next_item(rdram, item)) {
        due += static_cast<std::uint32_t>(item_delta(rdram, item));
        if (item_type(rdram, item) != AL_NOTE_END_EVT ||
            vexo::load_u32(rdram, item_event(item) + note_end_event::voice) != voice_addr) {
            continue;
        }
        if (static_cast<std::int32_t>(due) > kill_time) {
            drop_pending(rdram, ctx, queue, item);
            vexo::return_s32(ctx, 1);
        } else {
            vexo::return_s32(ctx, 0);
        }
        return;
    }
    vexo::return_s32(ctx, 1);
}

// a0 player, a1 voice state: its pending oscillator steps are removed and their
// oscillators ended through the game's stopOsc.
GAME_FUNCTION(__seqpStopOsc) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t vs = vexo::arg_u32(ctx, 1);
    const std::uint32_t queue = seqp::queue(player);
    for (std::uint32_t item = first_pending(rdram, queue); item != 0;) {
        const std::uint32_t next = next_item(rdram, item);
        const std::int16_t kind = item_type(rdram, item);
        const std::uint32_t event = item_event(item);
        if ((kind == AL_TREM_OSC_EVT || kind == AL_VIB_OSC_EVT) &&
            vexo::load_u32(rdram, event + osc_event::voice_state) == vs) {
            call_at(rdram, ctx, vexo::load_u32(rdram, player + seq_player::stopOsc),
                    {vexo::load_u32(rdram, event + osc_event::osc_state)});
            drop_pending(rdram, ctx, queue, item);
            const std::uint8_t bit = kind == AL_TREM_OSC_EVT ? voice_state::tremolo_running : voice_state::vibrato_running;
            const auto flags = static_cast<std::uint8_t>(vexo::load_u8(rdram, vs + voice_state::flags) & ~bit);
            vexo::store_u8(rdram, vs + voice_state::flags, flags);
            if (flags == 0) return;
        }
        item = next;
    }
}

}  // namespace game
