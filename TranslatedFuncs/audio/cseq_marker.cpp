// Positions in a compressed sequence: saving and restoring the reader's state, markers
// at a tick time, and conversions between ticks and seconds.

#include <bit>

#include "calls.hpp"
#include "fields.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "sequence_records.hpp"
#include "truncate.hpp"
#include "vexo/game_function.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace game {

using namespace al;

namespace {

constexpr std::uint32_t tracks = cseq_data::tracks;

// The reader's position fields and their places in a marker.
struct Field {
    std::uint32_t in_seq;
    std::uint32_t in_marker;
    std::uint32_t bytes;
};

constexpr Field position_fields[] = {
    {cseq::validTracks, cseq_marker::validTracks, 4},
    {cseq::lastTicks, cseq_marker::lastTicks, 4},
    {cseq::lastDeltaTicks, cseq_marker::lastDeltaTicks, 4},
    {cseq::curLoc, cseq_marker::curLoc, 4 * tracks},
    {cseq::curBUPtr, cseq_marker::curBUPtr, 4 * tracks},
    {cseq::curBULen, cseq_marker::curBULen, tracks},
    {cseq::lastStatus, cseq_marker::lastStatus, tracks},
    {cseq::evtDeltaTicks, cseq_marker::evtDeltaTicks, 4 * tracks},
};

void copy_bytes(std::uint8_t* rdram, std::uint32_t from, std::uint32_t to, std::uint32_t bytes) {
    for (std::uint32_t i = 0; i < bytes; ++i) vexo::store_u8(rdram, to + i, vexo::load_u8(rdram, from + i));
}

constexpr std::uint32_t marker_frame_seq = 0;
constexpr std::uint32_t marker_frame_event = cseq::size;
constexpr std::uint32_t marker_frame_size = cseq::size + evtq::event::size;

float division_of(const std::uint8_t* rdram, std::uint32_t seq_addr) {
    return static_cast<float>(vexo::load_u32(rdram, vexo::load_u32(rdram, seq_addr + cseq::base) + cseq_data::division));
}

}  // namespace

// a0 ALCSeq, a1 marker: the marker takes the reader's position.
GAME_FUNCTION(alCSeqGetLoc) {
    const std::uint32_t seq_addr = vexo::arg_u32(ctx, 0);
    const std::uint32_t marker = vexo::arg_u32(ctx, 1);
    for (const Field& field : position_fields) copy_bytes(rdram, seq_addr + field.in_seq, marker + field.in_marker, field.bytes);
}

// a0 ALCSeq, a1 marker: the reader goes back to the marker's position.
GAME_FUNCTION(alCSeqSetLoc) {
    const std::uint32_t seq_addr = vexo::arg_u32(ctx, 0);
    const std::uint32_t marker = vexo::arg_u32(ctx, 1);
    for (const Field& field : position_fields) copy_bytes(rdram, marker + field.in_marker, seq_addr + field.in_seq, field.bytes);
}

// a0 ALCSeq, a1 marker, a2 ticks: the marker gets the position of the first event at or
// after the ticks (or of the end), read by a reader of its own over the same data.
GAME_FUNCTION(alCSeqNewMarker) {
    const std::uint32_t seq_addr = vexo::arg_u32(ctx, 0);
    const std::uint32_t marker = vexo::arg_u32(ctx, 1);
    const auto ticks = static_cast<std::int32_t>(vexo::arg_u32(ctx, 2));
    StackFrame frame(ctx, marker_frame_size);
    const std::uint32_t reader = frame.at(marker_frame_seq);
    const std::uint32_t event = frame.at(marker_frame_event);
    call(rdram, ctx, alCSeqNew, {reader, vexo::load_u32(rdram, seq_addr + cseq::base)});
    do {
        call(rdram, ctx, alCSeqGetLoc, {reader, marker});
        call(rdram, ctx, alCSeqNextEvent, {reader, event});
    } while (s16_at(rdram, event + evtq::event::type) != AL_SEQ_END_EVT && s32_at(rdram, reader + cseq::lastTicks) < ticks);
}

// a0 ALCSeq, a1 ticks, a2 tempo (microseconds per quarter note); f0 = seconds.
GAME_FUNCTION(alCSeqTicksToSec) {
    const std::uint32_t seq_addr = vexo::arg_u32(ctx, 0);
    const auto ticks = static_cast<float>(static_cast<std::int32_t>(vexo::arg_u32(ctx, 1)));
    const auto tempo = static_cast<float>(vexo::arg_u32(ctx, 2));
    const float seconds = ticks * tempo / (division_of(rdram, seq_addr) * vexo::load_f32(rdram, seq_data::cseq_ticks_to_sec));
    vexo::set_fpr_f32(ctx, 0, seconds);
}

// a0 ALCSeq, a1 seconds (f32 bits), a2 tempo; v0 = ticks, truncated to an unsigned number.
GAME_FUNCTION(alCSeqSecToTicks) {
    const std::uint32_t seq_addr = vexo::arg_u32(ctx, 0);
    const float seconds = std::bit_cast<float>(vexo::arg_u32(ctx, 1));
    const auto tempo = static_cast<float>(vexo::arg_u32(ctx, 2));
    const float ticks = seconds * (division_of(rdram, seq_addr) * vexo::load_f32(rdram, seq_data::cseq_sec_to_ticks)) / tempo;
    constexpr float top_bit = 2147483648.0f;
    std::uint32_t result = 0;
    if (ticks >= top_bit) {
        result = static_cast<std::uint32_t>(truncate_to_s32(ticks - top_bit)) | 0x80000000u;
    } else {
        result = static_cast<std::uint32_t>(truncate_to_s32(ticks));
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(result));
}

}  // namespace game
