// The compressed sequence player's API: every request is posted to the player's handler,
// which acts on it at its next call.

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

// Posts a request with delay 0; a non-zero word goes into the payload's first word.
void request(std::uint8_t* rdram, MipsContext* ctx, std::int16_t kind, std::uint32_t word = 0) {
    EventBuilder event(rdram, ctx, kind);
    vexo::store_u32(rdram, event.at(evtq::event::msg), word);
    event.post(seqp::queue(vexo::arg_u32(ctx, 0)), 0);
}

}  // namespace

// a1 ALCSeq.
GAME_FUNCTION(alCSPSetSeq) { request(rdram, ctx, AL_SEQP_SEQ_EVT, vexo::arg_u32(ctx, 1)); }

// a1 ALBank.
GAME_FUNCTION(alCSPSetBank) { request(rdram, ctx, AL_SEQP_BANK_EVT, vexo::arg_u32(ctx, 1)); }

GAME_FUNCTION(alCSPPlay) { request(rdram, ctx, AL_SEQP_PLAY_EVT); }

GAME_FUNCTION(alCSPStop) { request(rdram, ctx, AL_SEQP_STOPPING_EVT); }

// a1 volume (s16).
GAME_FUNCTION(alCSPSetVol) {
    EventBuilder event(rdram, ctx, AL_SEQP_VOL_EVT);
    vexo::store_u16(rdram, event.at(vol_event::vol), static_cast<std::uint16_t>(vexo::arg_u32(ctx, 1)));
    event.post(seqp::queue(vexo::arg_u32(ctx, 0)), 0);
}

// a1 channel, a2 mix: the control change of the channel's effect mix.
GAME_FUNCTION(alCSPSetChlFXMix) {
    EventBuilder event(rdram, ctx, AL_SEQP_MIDI_EVT);
    vexo::store_u32(rdram, event.at(midi_event::ticks), 0);
    vexo::store_u8(rdram, event.at(midi_event::status), static_cast<std::uint8_t>(midi::control_change | vexo::arg_u32(ctx, 1)));
    vexo::store_u8(rdram, event.at(midi_event::byte1), midi::fx_ctrl);
    vexo::store_u8(rdram, event.at(midi_event::byte2), static_cast<std::uint8_t>(vexo::arg_u32(ctx, 2)));
    event.post(seqp::queue(vexo::arg_u32(ctx, 0)), 0);
}

// a0 player; v0 = its state. The body is shorter than the redirect the mod system writes
// over an entry.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(alCSPGetState) {
    vexo::return_s32(ctx, seqp::state(rdram, vexo::arg_u32(ctx, 0)));
}

}  // namespace game
