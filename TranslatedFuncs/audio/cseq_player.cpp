// The compressed sequence player: creation, its handler, reading the compressed sequence,
// note offs scheduled from the notes' durations and moved with tempo changes.

#include <bit>

#include "calls.hpp"
#include "fields.hpp"
#include "game/functions.hpp"
#include "pending_events.hpp"
#include "records.hpp"
#include "seq_player_shared.hpp"
#include "sequence_records.hpp"
#include "truncate.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"
#include "vexo/runtime.hpp"

namespace game {

using namespace al;

namespace {

// Game address of __CSPVoiceHandler, stored into the player's node.
constexpr std::uint32_t handler_address = 0x002E28E0;
constexpr std::int32_t no_sequence_uspt = 488;
constexpr float default_tempo = 500000.0f;
constexpr std::uint32_t word_frame = 8;
// Game address of __CSPHandleMetaMsg, whose division by the old tick length is guarded.
constexpr std::uint32_t meta_msg_address = 0x002E382C;

// A delay in ticks of the old length: a zero length reaches the division's break trap,
// and INT_MIN / -1 gives INT_MIN as the console's divide does.
std::int32_t ticks_of(std::int32_t delay, std::int32_t uspt) {
    if (uspt == 0) vexo::break_encountered(meta_msg_address);
    if (uspt == -1) return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(delay));
    return delay / uspt;
}

// Schedules the next sequence read (kind 0) when playing and a track is left.
void post_next_seq_event(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player) {
    const std::uint32_t target = vexo::load_u32(rdram, player + seq_player::target);
    if (seqp::state(rdram, player) != seq_player::playing || target == 0) return;
    std::uint32_t ticks = 0;
    {
        StackFrame frame(ctx, word_frame);
        if (call(rdram, ctx, __alCSeqNextDelta, {target, frame.at(0)}) != 1) return;
        ticks = vexo::load_u32(rdram, frame.at(0));
    }
    const std::uint32_t uspt = vexo::load_u32(rdram, player + seq_player::uspt);
    EventBuilder(rdram, ctx, AL_SEQ_REF_EVT).post(seqp::queue(player), static_cast<std::int32_t>(ticks * uspt));
}

void handle_event(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, std::uint32_t event) {
    if (seqp::handle_shared_event(rdram, ctx, player, event)) return;
    const std::uint32_t queue = seqp::queue(player);
    switch (vexo::load_s16(rdram, event + evtq::event::type)) {
        case AL_SEQ_REF_EVT:
            call(rdram, ctx, __CSPHandleNextSeqEvent, {player});
            break;
        case AL_SEQP_MIDI_EVT:
        case AL_CSP_NOTEOFF_EVT:
            call(rdram, ctx, __CSPHandleMIDIMsg, {player, event});
            break;
        case AL_SEQP_META_EVT:
            call(rdram, ctx, __CSPHandleMetaMsg, {player, event});
            break;
        case AL_SEQP_SEQ_EVT: {
            vexo::store_u32(rdram, player + seq_player::target, vexo::load_u32(rdram, event + seq_event::seq));
            call(rdram, ctx, __CSPSetUsptFromTempo, {player, std::bit_cast<std::uint32_t>(default_tempo)});
            const std::uint32_t bank_addr = vexo::load_u32(rdram, player + seq_player::bank);
            if (bank_addr != 0) call(rdram, ctx, __initFromBank, {player, bank_addr});
            break;
        }
        case AL_SEQP_PLAY_EVT:
            if (seqp::state(rdram, player) != seq_player::playing) {
                seqp::set_state(rdram, player, seq_player::playing);
                call(rdram, ctx, __CSPPostNextSeqEvent, {player});
            }
            break;
        case AL_SEQP_STOPPING_EVT:
            if (seqp::state(rdram, player) != seq_player::playing) break;
            for (std::int16_t kind : {AL_SEQ_REF_EVT, AL_CSP_NOTEOFF_EVT, AL_SEQP_MIDI_EVT}) {
                call(rdram, ctx, alEvtqFlushType, {queue, static_cast<std::uint32_t>(kind)});
            }
            seqp::release_all_and_stop(rdram, ctx, player);
            break;
        default:
            break;
    }
}

}  // namespace

// a0 player, a1 ALSeqpConfig.
GAME_FUNCTION(alCSPNew) {
    seqp::create(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), handler_address, false);
}

// a0 player; v0 = microseconds to its next call.
GAME_FUNCTION(__CSPVoiceHandler) {
    vexo::return_s32(ctx, seqp::service(rdram, ctx, vexo::arg_u32(ctx, 0), handle_event));
}

// a0 player: reads the next event of the compressed sequence and acts on it.
GAME_FUNCTION(__CSPHandleNextSeqEvent) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t target = vexo::load_u32(rdram, player + seq_player::target);
    if (target == 0) return;
    StackFrame frame(ctx, evtq::event::size);
    const std::uint32_t event = frame.at(0);
    call(rdram, ctx, alCSeqNextEvent, {target, event});
    switch (vexo::load_s16(rdram, event + evtq::event::type)) {
        case AL_SEQ_MIDI_EVT:
            call(rdram, ctx, __CSPHandleMIDIMsg, {player, event});
            post_next_seq_event(rdram, ctx, player);
            break;
        case AL_TEMPO_EVT:
            call(rdram, ctx, __CSPHandleMetaMsg, {player, event});
            post_next_seq_event(rdram, ctx, player);
            break;
        case AL_SEQ_END_EVT:
            seqp::end_of_sequence(rdram, ctx, player);
            break;
        case AL_TRACK_END:
        case AL_CSP_LOOPSTART:
        case AL_CSP_LOOPEND:
            post_next_seq_event(rdram, ctx, player);
            break;
        default:
            break;
    }
}

// a0 player.
GAME_FUNCTION(__CSPPostNextSeqEvent) { post_next_seq_event(rdram, ctx, vexo::arg_u32(ctx, 0)); }

// a0 player, a1 event.
GAME_FUNCTION(__CSPHandleMIDIMsg) {
    seqp::handle_midi(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), true);
}

// a0 player, a1 event: a tempo meta event sets the ticks' length and moves every pending
// note off so that it keeps its time in ticks.
GAME_FUNCTION(__CSPHandleMetaMsg) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t event = vexo::arg_u32(ctx, 1);
    if (vexo::load_u8(rdram, event + tempo_event::status) != midi::meta ||
        vexo::load_u8(rdram, event + tempo_event::type) != midi::meta_tempo) {
        return;
    }
    const std::uint32_t tempo = (static_cast<std::uint32_t>(vexo::load_u8(rdram, event + tempo_event::tempo)) << 16) |
                                (static_cast<std::uint32_t>(vexo::load_u8(rdram, event + tempo_event::tempo + 1)) << 8) |
                                vexo::load_u8(rdram, event + tempo_event::tempo + 2);
    const std::int32_t old_uspt = s32_at(rdram, player + seq_player::uspt);
    call(rdram, ctx, __CSPSetUsptFromTempo, {player, std::bit_cast<std::uint32_t>(static_cast<float>(tempo))});

    // The note offs leave the queue with their absolute delays, the first heading a list
    // of its own and each further one linked directly behind it.
    const std::uint32_t queue = seqp::queue(player);
    std::uint32_t gathered = 0;
    std::uint32_t elapsed = 0;
    for (std::uint32_t item = first_pending(rdram, queue); item != 0;) {
        const std::uint32_t next = next_item(rdram, item);
        const auto delta = static_cast<std::uint32_t>(item_delta(rdram, item));
        if (item_type(rdram, item) != AL_CSP_NOTEOFF_EVT) {
            elapsed += delta;
            item = next;
            continue;
        }
        unlink_pending(rdram, ctx, item);
        set_item_delta(rdram, item, static_cast<std::int32_t>(elapsed + delta));
        if (gathered == 0) {
            vexo::store_u32(rdram, item + link::next, 0);
            vexo::store_u32(rdram, item + link::prev, 0);
            gathered = item;
        } else {
            call(rdram, ctx, alLink, {item, gathered});
        }
        item = next;
    }

    const std::int32_t new_uspt = s32_at(rdram, player + seq_player::uspt);
    for (std::uint32_t item = gathered; item != 0;) {
        const std::uint32_t next = next_item(rdram, item);
        const std::int32_t ticks = ticks_of(item_delta(rdram, item), old_uspt);
        set_item_delta(rdram, item, static_cast<std::int32_t>(static_cast<std::uint32_t>(ticks) * static_cast<std::uint32_t>(new_uspt)));
        call(rdram, ctx, __CSPRepostEvent, {queue, item});
        item = next;
    }
}

// a0 queue, a1 filled item: inserted at its due time, behind every item due at or before it.
GAME_FUNCTION(__CSPRepostEvent) {
    const std::uint32_t queue = vexo::arg_u32(ctx, 0);
    const std::uint32_t item = vexo::arg_u32(ctx, 1);
    IntMask mask(rdram, ctx);
    std::uint32_t node = queue + evtq::event_queue::allocList;
    for (;;) {
        const std::uint32_t following = next_item(rdram, node);
        const std::int32_t rest = item_delta(rdram, item);
        if (following == 0) break;
        const std::int32_t following_delta = item_delta(rdram, following);
        if (rest < following_delta) {
            set_item_delta(rdram, following, following_delta - rest);
            break;
        }
        set_item_delta(rdram, item, static_cast<std::int32_t>(static_cast<std::uint32_t>(rest) - static_cast<std::uint32_t>(following_delta)));
        node = following;
    }
    call(rdram, ctx, alLink, {item, node});
}

// a0 player, a1 tempo in microseconds per quarter note (f32 bits).
GAME_FUNCTION(__CSPSetUsptFromTempo) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t target = vexo::load_u32(rdram, player + seq_player::target);
    std::int32_t uspt = no_sequence_uspt;
    if (target != 0) uspt = truncate_to_s32(std::bit_cast<float>(vexo::arg_u32(ctx, 1)) * vexo::load_f32(rdram, target + cseq::qnpt));
    put_s32(rdram, player + seq_player::uspt, uspt);
}

}  // namespace game
