// Reading positions of the standard sequence reader: markers found by tick time, and the
// saving and restoring of the reader's position for loops.

#include "calls.hpp"
#include "fields.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "sequence_records.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace al;

namespace {

struct Position {
    std::uint32_t cur_ptr;
    std::int16_t last_status;
    std::int32_t last_ticks;
};

Position position_of(const std::uint8_t* rdram, std::uint32_t sequence) {
    return {vexo::load_u32(rdram, sequence + seq::curPtr), s16_at(rdram, sequence + seq::lastStatus),
            s32_at(rdram, sequence + seq::lastTicks)};
}

void move_to(std::uint8_t* rdram, std::uint32_t sequence, const Position& position) {
    vexo::store_u32(rdram, sequence + seq::curPtr, position.cur_ptr);
    put_s16(rdram, sequence + seq::lastStatus, position.last_status);
    put_s32(rdram, sequence + seq::lastTicks, position.last_ticks);
}

void fill_marker(std::uint8_t* rdram, std::uint32_t marker, const Position& position, std::int32_t cur_ticks) {
    vexo::store_u32(rdram, marker + seq_marker::curPtr, position.cur_ptr);
    put_s16(rdram, marker + seq_marker::lastStatus, position.last_status);
    put_s32(rdram, marker + seq_marker::lastTicks, position.last_ticks);
    put_s32(rdram, marker + seq_marker::curTicks, cur_ticks);
}

}  // namespace

// a0 reader, a1 marker, a2 tick time (u32): the marker points at the first event whose time
// is at or after the given time, with the tick time of the event before it; behind the end
// of the track when no event is that late. The reader's own position is kept.
//
// The walk also ends at the end of the file, so a track without its end event cannot send
// it through the memory behind the file.
GAME_FUNCTION(alSeqNewMarker) {
    const std::uint32_t sequence = vexo::arg_u32(ctx, 0);
    const std::uint32_t marker = vexo::arg_u32(ctx, 1);
    const std::uint32_t ticks = vexo::arg_u32(ctx, 2);
    const std::uint32_t track_start = vexo::load_u32(rdram, sequence + seq::trackStart);
    if (ticks == 0) {
        fill_marker(rdram, marker, {track_start, 0, 0}, 0);
        return;
    }

    const Position saved = position_of(rdram, sequence);
    move_to(rdram, sequence, {track_start, 0, 0});
    const std::uint32_t end = vexo::load_u32(rdram, sequence + seq::base) + vexo::load_u32(rdram, sequence + seq::len);
    StackFrame frame(ctx, evtq::event::size);
    const std::uint32_t event = frame.at(0);
    put_s16(rdram, event + evtq::event::type, AL_SEQ_MIDI_EVT);
    Position found{};
    while (true) {
        found = position_of(rdram, sequence);
        if (found.cur_ptr >= end) break;
        call(rdram, ctx, alSeqNextEvent, {sequence, event});
        if (s16_at(rdram, event + evtq::event::type) == AL_SEQ_END_EVT) {
            found = position_of(rdram, sequence);
            break;
        }
        if (static_cast<std::uint32_t>(s32_at(rdram, sequence + seq::lastTicks)) >= ticks) break;
    }
    fill_marker(rdram, marker, found, s32_at(rdram, sequence + seq::lastTicks));
    move_to(rdram, sequence, saved);
}

// a0 reader, a1 marker: the reader continues from the marked position.
GAME_FUNCTION(alSeqSetLoc) {
    const std::uint32_t marker = vexo::arg_u32(ctx, 1);
    move_to(rdram, vexo::arg_u32(ctx, 0),
            {vexo::load_u32(rdram, marker + seq_marker::curPtr), s16_at(rdram, marker + seq_marker::lastStatus),
             s32_at(rdram, marker + seq_marker::lastTicks)});
}

// a0 reader, a1 marker: the marker takes the reader's position; its curTicks is kept.
GAME_FUNCTION(alSeqGetLoc) {
    const std::uint32_t marker = vexo::arg_u32(ctx, 1);
    const Position position = position_of(rdram, vexo::arg_u32(ctx, 0));
    vexo::store_u32(rdram, marker + seq_marker::curPtr, position.cur_ptr);
    put_s16(rdram, marker + seq_marker::lastStatus, position.last_status);
    put_s32(rdram, marker + seq_marker::lastTicks, position.last_ticks);
}

}  // namespace game
