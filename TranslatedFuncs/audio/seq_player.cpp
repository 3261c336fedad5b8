// The sequence player: creation, its handler, reading the sequence event by event with
// tempo changes and loops.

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

namespace game {

using namespace al;

namespace {

// Game address of __seqpVoiceHandler, stored into the player's node.
constexpr std::uint32_t handler_address = 0x002EAF54;
// Microseconds per tick that __setUsptFromTempo stores when the player has no target sequence,
// because there is then no qnpt value to multiply by.
constexpr std::int32_t no_sequence_uspt = 488;
// Tempo, in microseconds per quarter note, that a newly set sequence starts with until a tempo
// meta event replaces it.
constexpr float default_tempo = 500000.0f;
// Stack bytes reserved so that __alSeqNextDelta has a game address to write the delta word into.
constexpr std::uint32_t word_frame = 8;

// Schedules the next sequence read (kind 0) when playing, moving back to the loop start
// when the read would reach the loop end.
void post_next_seq_event(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player) {
    const std::uint32_t target = vexo::load_u32(rdram, player + seq_player::target);
    // Nothing is scheduled unless the player is playing and has a sequence, so a player that
    // leaves the playing state stops its chain of reference events.
    if (seqp::state(rdram, player) != seq_player::playing || target == 0) return;
    std::int32_t ticks = 0;
    {
        // The frame is scoped so it is popped before the loop and posting calls below. A zero
        // return from __alSeqNextDelta means there is no delta, and then no event is posted.
        StackFrame frame(ctx, word_frame);
        if (call(rdram, ctx, __alSeqNextDelta, {target, frame.at(0)}) == 0) return;
        ticks = s32_at(rdram, frame.at(0));
    }
    const std::int32_t loops = s32_at(rdram, player + seq_player::loopCount);
    // A loopCount of zero turns looping off. A count of -1 loops forever because the decrement is
    // skipped. Any other count drops by one on each jump back.
    if (loops != 0) {
        const auto now = static_cast<std::int32_t>(call(rdram, ctx, alSeqGetTicks, {target}));
        const std::uint32_t loop_end = vexo::load_u32(rdram, player + seq_player::loopEnd);
        // The sum is taken unsigned so overflow wraps. Example: now 900, ticks 200, loop end
        // marker at 1000. Then 1100 ≥ 1000, so the read point moves to loopStart. The event is
        // still posted with the original 200 ticks.
        if (static_cast<std::int32_t>(static_cast<std::uint32_t>(now) + static_cast<std::uint32_t>(ticks)) >=
            s32_at(rdram, loop_end + seq_marker::curTicks)) {
            call(rdram, ctx, alSeqSetLoc, {target, vexo::load_u32(rdram, player + seq_player::loopStart)});
            if (loops != -1) put_s32(rdram, player + seq_player::loopCount, loops - 1);
        }
    }
    const std::uint32_t uspt = vexo::load_u32(rdram, player + seq_player::uspt);
    // The delay is ticks times microseconds per tick, wrapping as unsigned. For example, 24 ticks
    // at 488 µs each post the reference event 11712 µs ahead.
    EventBuilder(rdram, ctx, AL_SEQ_REF_EVT).post(seqp::queue(player), static_cast<std::int32_t>(static_cast<std::uint32_t>(ticks) * uspt));
}

void handle_event(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t player, std::uint32_t event) {
    // Event kinds shared with the other player kind are consumed first. Only the kinds left over
    // reach the switch below.
    if (seqp::handle_shared_event(rdram, ctx, player, event)) return;
    switch (vexo::load_s16(rdram, event + evtq::event::type)) {
        case AL_SEQ_REF_EVT:
            // This is the marker that post_next_seq_event posts for itself, so each one leads to
            // exactly one read from the sequence.
            call(rdram, ctx, __handleNextSeqEvent, {player});
            break;
        case AL_SEQP_MIDI_EVT:
            call(rdram, ctx, __handleMIDIMsg, {player, event});
            break;
        case AL_SEQP_META_EVT:
            call(rdram, ctx, __handleMetaMsg, {player, event});
            break;
        case AL_SEQP_LOOP_EVT:
            // The three loop words are copied raw. A later read uses loopStart and loopEnd only
            // while loopCount is nonzero.
            vexo::store_u32(rdram, player + seq_player::loopStart, vexo::load_u32(rdram, event + loop_event::start));
            vexo::store_u32(rdram, player + seq_player::loopEnd, vexo::load_u32(rdram, event + loop_event::end));
            vexo::store_u32(rdram, player + seq_player::loopCount, vexo::load_u32(rdram, event + loop_event::count));
            break;
        case AL_SEQP_SEQ_EVT: {
            // The target is stored before the tempo call, because __setUsptFromTempo reads qnpt
            // from the target it finds in the player.
            vexo::store_u32(rdram, player + seq_player::target, vexo::load_u32(rdram, event + seq_event::seq));
            call(rdram, ctx, __setUsptFromTempo, {player, std::bit_cast<std::uint32_t>(default_tempo)});
            const std::uint32_t bank_addr = vexo::load_u32(rdram, player + seq_player::bank);
            // The channels are set up again only when a bank has already been given. Otherwise the
            // bank event does it later.
            if (bank_addr != 0) call(rdram, ctx, __initFromBank, {player, bank_addr});
            break;
        }
        case AL_SEQP_PLAY_EVT:
            // Only the first play event starts the read chain. A second one while playing would
            // start a second chain and read every event twice.
            if (seqp::state(rdram, player) != seq_player::playing) {
                seqp::set_state(rdram, player, seq_player::playing);
                call(rdram, ctx, __postNextSeqEvent, {player});
            }
            break;
        case AL_SEQP_STOPPING_EVT:
            if (seqp::state(rdram, player) != seq_player::playing) break;
            // Pending reads and queued MIDI events are removed first, so nothing new starts while
            // the sounding voices are released.
            call(rdram, ctx, alEvtqFlushType, {seqp::queue(player), static_cast<std::uint32_t>(AL_SEQ_REF_EVT)});
            call(rdram, ctx, alEvtqFlushType, {seqp::queue(player), static_cast<std::uint32_t>(AL_SEQP_MIDI_EVT)});
            seqp::release_all_and_stop(rdram, ctx, player);
            break;
        default:
            break;
    }
}

}  // namespace

// a0 player, a1 ALSeqpConfig.
GAME_FUNCTION(alSeqpNew) {
    // Passing true also clears the loop fields and copies debugFlags from the config.
    seqp::create(rdram, ctx, vexo::arg_u32(ctx, 0), vexo::arg_u32(ctx, 1), handler_address, true);
}

// a0 player; v0 = microseconds to its next call.
GAME_FUNCTION(__seqpVoiceHandler) {
    // seqp::service runs handle_event on every event due now before it returns the wait.
    vexo::return_s32(ctx, seqp::service(rdram, ctx, vexo::arg_u32(ctx, 0), handle_event));
}

// a0 player: reads the next sequence event and acts on it.
GAME_FUNCTION(__handleNextSeqEvent) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t target = vexo::load_u32(rdram, player + seq_player::target);
    if (target == 0) return;
    // The event record lives in this frame. It is read and handled completely before the function
    // returns and the frame is dropped.
    StackFrame frame(ctx, evtq::event::size);
    const std::uint32_t event = frame.at(0);
    call(rdram, ctx, alSeqNextEvent, {target, event});
    switch (vexo::load_s16(rdram, event + evtq::event::type)) {
        case AL_SEQ_MIDI_EVT:
            call(rdram, ctx, __handleMIDIMsg, {player, event});
            post_next_seq_event(rdram, ctx, player);
            break;
        case AL_TEMPO_EVT:
            // Tempo events go through __handleMetaMsg, which ignores any meta event that is not a
            // tempo change.
            call(rdram, ctx, __handleMetaMsg, {player, event});
            post_next_seq_event(rdram, ctx, player);
            break;
        case AL_SEQ_END_EVT:
            // No further read is posted. end_of_sequence moves the player to stopping and queues
            // the stop event.
            seqp::end_of_sequence(rdram, ctx, player);
            break;
        default:
            break;
    }
}

// a0 player.
GAME_FUNCTION(__postNextSeqEvent) { post_next_seq_event(rdram, ctx, vexo::arg_u32(ctx, 0)); }

// a0 player, a1 event: a tempo meta event sets the ticks' length.
GAME_FUNCTION(__handleMetaMsg) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t event = vexo::arg_u32(ctx, 1);
    if (vexo::load_u8(rdram, event + tempo_event::status) != midi::meta ||
        vexo::load_u8(rdram, event + tempo_event::type) != midi::meta_tempo) {
        return;
    }
    // The tempo is three bytes, most significant first. For example, bytes 0x01 0x02 0x03 give
    // 0x010203.
    const std::uint32_t tempo = (static_cast<std::uint32_t>(vexo::load_u8(rdram, event + tempo_event::tempo)) << 16) |
                                (static_cast<std::uint32_t>(vexo::load_u8(rdram, event + tempo_event::tempo + 1)) << 8) |
                                vexo::load_u8(rdram, event + tempo_event::tempo + 2);
    // The value is converted to float and passed as raw bits, because __setUsptFromTempo
    // reinterprets its second argument as an f32.
    call(rdram, ctx, __setUsptFromTempo, {player, std::bit_cast<std::uint32_t>(static_cast<float>(tempo))});
}

// a0 player, a1 tempo in microseconds per quarter note (f32 bits).
GAME_FUNCTION(__setUsptFromTempo) {
    const std::uint32_t player = vexo::arg_u32(ctx, 0);
    const std::uint32_t target = vexo::load_u32(rdram, player + seq_player::target);
    std::int32_t uspt = no_sequence_uspt;
    // The result is the tempo times the sequence's qnpt, truncated to an integer. For example,
    // 500000 × 0.0025 stores 1250.
    if (target != 0) uspt = truncate_to_s32(std::bit_cast<float>(vexo::arg_u32(ctx, 1)) * vexo::load_f32(rdram, target + seq::qnpt));
    put_s32(rdram, player + seq_player::uspt, uspt);
}

// a0 ALSeq; v0 = the ticks of the last event read. The body is shorter than the redirect
// the mod system writes over an entry.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(alSeqGetTicks) {
    // The function only reads the lastTicks field of the ALSeq in a0.
    vexo::return_s32(ctx, s32_at(rdram, vexo::arg_u32(ctx, 0) + seq::lastTicks));
}

}  // namespace game
