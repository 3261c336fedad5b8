// The compressed sequence reader: up to 16 tracks read in parallel, bytes taken through
// back-references, loops resolved inside the data, events delivered in time order.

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

// In track data, 0xFE starts a back-reference, and the pair FE FE stands for a literal 0xFE byte.
constexpr std::uint8_t backref_code = 0xFE;
// The record is laid out as the loop count byte, the current count byte, and a 4-byte big-endian
// offset.
constexpr std::uint32_t loop_end_size = 6;  // loop count, current count, offset

// Per-track fields are arrays of 4-byte words; for example, track 3's word lies at field + 12.
std::uint32_t track_word(std::uint32_t field, std::uint32_t track) { return field + 4 * track; }

// Goes through __getTrackByte, so back-references are resolved; only the low byte of its result is
// kept.
std::uint32_t read_byte(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t seq_addr, std::uint32_t track) {
    return call(rdram, ctx, __getTrackByte, {seq_addr, track}) & 0xFF;
}

std::uint32_t read_var_len(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t seq_addr, std::uint32_t track) {
    return call(rdram, ctx, __readVarLen, {seq_addr, track});
}

// `found` stays false when no bit of validTracks is set, and `track` and `delta` are then 0.
struct Earliest {
    bool found;
    std::uint32_t track;
    std::uint32_t delta;
};

// Takes the last event's delta off every live track's pending delta when it is still due,
// and finds the track whose event comes first (the lowest track on a tie).
Earliest earliest_track(std::uint8_t* rdram, std::uint32_t seq_addr) {
    const std::uint32_t valid = vexo::load_u32(rdram, seq_addr + cseq::validTracks);
    // alCSeqNextEvent sets deltaFlag, and __alCSeqNextDelta clears it after subtracting. This way
    // the previous event's delta is taken off only once, even when both calls search the tracks in
    // turn.
    const bool subtract = vexo::load_u32(rdram, seq_addr + cseq::deltaFlag) != 0;
    const std::uint32_t last = vexo::load_u32(rdram, seq_addr + cseq::lastDeltaTicks);
    Earliest earliest{false, 0, 0};
    for (std::uint32_t i = 0; i < cseq_data::tracks; ++i) {
        if ((valid & (1u << i)) == 0) continue;
        const std::uint32_t at = seq_addr + track_word(cseq::evtDeltaTicks, i);
        // For example, pending deltas of 10 and 30 with a last delta of 10 become 0 and 20, so the
        // first track is due now.
        if (subtract) vexo::store_u32(rdram, at, vexo::load_u32(rdram, at) - last);
        const std::uint32_t delta = vexo::load_u32(rdram, at);
        // The strict less-than keeps the lower track when two deltas are equal.
        if (!earliest.found || delta < earliest.delta) earliest = {true, i, delta};
    }
    return earliest;
}

// The loop end's six bytes at the track position: the first pass stores the loop count
// as the current count and goes on; a later pass counts down (0xFF never) and jumps back.
void loop_end(std::uint8_t* rdram, std::uint32_t seq_addr, std::uint32_t track) {
    // The caller has already consumed the meta type byte, so `pos` points at the record's first
    // byte.
    const std::uint32_t loc_addr = seq_addr + track_word(cseq::curLoc, track);
    const std::uint32_t pos = vexo::load_u32(rdram, loc_addr);
    const std::uint8_t current = vexo::load_u8(rdram, pos + 1);
    // The current count is kept in the sequence data itself, so the data must be writable, and any
    // ALCSeq reading the same data shares it.
    if (current == 0) {
        vexo::store_u8(rdram, pos + 1, vexo::load_u8(rdram, pos));
        vexo::store_u32(rdram, loc_addr, pos + loop_end_size);
        return;
    }
    // A current count of 2 jumps back twice, falling to 0. On the third arrival it is reloaded
    // from the loop count and falls through, ready for the next time the loop is entered. The
    // count 0xFF is never decremented, so that loop repeats without end.
    if (current != 0xFF) vexo::store_u8(rdram, pos + 1, static_cast<std::uint8_t>(current - 1));
    std::uint32_t offset = 0;
    for (std::uint32_t i = 0; i < 4; ++i) offset = (offset << 8) | vexo::load_u8(rdram, pos + 2 + i);
    // The offset counts back from the byte after the record. For example, pos 0x1000 with offset
    // 0x40 resumes at 0x1006 - 0x40 = 0xFC6.
    vexo::store_u32(rdram, loc_addr, pos + loop_end_size - offset);
}

void set_kind(std::uint8_t* rdram, std::uint32_t event, std::int16_t kind) { put_s16(rdram, event + evtq::event::type, kind); }

void meta_event(std::uint8_t* rdram, MipsContext* ctx, std::uint32_t seq_addr, std::uint32_t track, std::uint32_t event) {
    // Running status is kept as one byte per track.
    const std::uint32_t status_addr = seq_addr + cseq::lastStatus + track;
    const std::uint32_t type = read_byte(rdram, ctx, seq_addr, track);
    switch (type) {
        case midi::meta_tempo:
            set_kind(rdram, event, AL_TEMPO_EVT);
            // The event records the tempo meta as status 0xFF-style meta and type, followed by the
            // three tempo bytes in stream order.
            vexo::store_u8(rdram, event + tempo_event::status, midi::meta);
            vexo::store_u8(rdram, event + tempo_event::type, midi::meta_tempo);
            for (std::uint32_t i = 0; i < 3; ++i) {
                vexo::store_u8(rdram, event + tempo_event::tempo + i, static_cast<std::uint8_t>(read_byte(rdram, ctx, seq_addr, track)));
            }
            // A meta event ends running status, so a data byte that follows must come after a
            // fresh status byte.
            vexo::store_u8(rdram, status_addr, 0);
            break;
        case midi::meta_end_of_track: {
            const std::uint32_t valid = vexo::load_u32(rdram, seq_addr + cseq::validTracks) & ~(1u << track);
            vexo::store_u32(rdram, seq_addr + cseq::validTracks, valid);
            // The sequence as a whole ends only when this track was the last live one.
            set_kind(rdram, event, valid != 0 ? AL_TRACK_END : AL_SEQ_END_EVT);
            break;
        }
        case midi::meta_loop_start:
            // The two bytes after the loop-start type are consumed and not stored.
            read_byte(rdram, ctx, seq_addr, track);
            read_byte(rdram, ctx, seq_addr, track);
            vexo::store_u8(rdram, status_addr, 0);
            set_kind(rdram, event, AL_CSP_LOOPSTART);
            break;
        case midi::meta_loop_end:
            loop_end(rdram, seq_addr, track);
            vexo::store_u8(rdram, status_addr, 0);
            set_kind(rdram, event, AL_CSP_LOOPEND);
            break;
        default:
            break;
    }
}

}  // namespace

// a0 ALCSeq, a1 sequence data.
GAME_FUNCTION(alCSeqNew) {
    // Reads each track's offset from the data header; an offset of 0 leaves that track out of
    // validTracks with no position.
    const std::uint32_t seq_addr = vexo::arg_u32(ctx, 0);
    const std::uint32_t data = vexo::arg_u32(ctx, 1);
    vexo::store_u32(rdram, seq_addr + cseq::base, data);
    vexo::store_u32(rdram, seq_addr + cseq::validTracks, 0);
    vexo::store_u32(rdram, seq_addr + cseq::lastDeltaTicks, 0);
    vexo::store_u32(rdram, seq_addr + cseq::lastTicks, 0);
    // Starting with deltaFlag at 1 is harmless, because lastDeltaTicks is 0 and the first search
    // subtracts nothing.
    vexo::store_u32(rdram, seq_addr + cseq::deltaFlag, 1);
    for (std::uint32_t i = 0; i < cseq_data::tracks; ++i) {
        vexo::store_u8(rdram, seq_addr + cseq::lastStatus + i, 0);
        vexo::store_u32(rdram, seq_addr + track_word(cseq::curBUPtr, i), 0);
        vexo::store_u8(rdram, seq_addr + cseq::curBULen + i, 0);
        const std::uint32_t offset = vexo::load_u32(rdram, data + track_word(cseq_data::trackOffset, i));
        if (offset == 0) {
            vexo::store_u32(rdram, seq_addr + track_word(cseq::curLoc, i), 0);
            continue;
        }
        vexo::store_u32(rdram, seq_addr + cseq::validTracks, vexo::load_u32(rdram, seq_addr + cseq::validTracks) | (1u << i));
        // The position must be set before the first delta is read, because __readVarLen reads
        // through it.
        vexo::store_u32(rdram, seq_addr + track_word(cseq::curLoc, i), data + offset);
        vexo::store_u32(rdram, seq_addr + track_word(cseq::evtDeltaTicks, i), read_var_len(rdram, ctx, seq_addr, i));
    }
    const auto division = static_cast<float>(vexo::load_u32(rdram, data + cseq_data::division));
    // Quarter notes per tick come from the constant at cseq_qn divided by the data's division,
    // which is read as an integer and converted to float.
    vexo::store_f32(rdram, seq_addr + cseq::qnpt, vexo::load_f32(rdram, seq_data::cseq_qn) / division);
}

// a0 ALCSeq, a1 track; v0 = the track's next byte, back-references resolved.
GAME_FUNCTION(__getTrackByte) {
    const std::uint32_t seq_addr = vexo::arg_u32(ctx, 0);
    const std::uint32_t track = vexo::arg_u32(ctx, 1);
    const std::uint32_t ptr_addr = seq_addr + track_word(cseq::curBUPtr, track);
    const std::uint32_t len_addr = seq_addr + cseq::curBULen + track;
    const std::uint32_t loc_addr = seq_addr + track_word(cseq::curLoc, track);

    // A length of 0 means no back-reference is being copied, so the next byte comes from the track
    // position.
    if (vexo::load_u8(rdram, len_addr) == 0) {
        const std::uint32_t code = vexo::load_u32(rdram, loc_addr);
        const std::uint8_t byte = vexo::load_u8(rdram, code);
        vexo::store_u32(rdram, loc_addr, code + 1);
        if (byte != backref_code) {
            vexo::return_s32(ctx, byte);
            return;
        }
        const std::uint8_t hi = vexo::load_u8(rdram, code + 1);
        vexo::store_u32(rdram, loc_addr, code + 2);
        // FE FE moves the position by 2 and yields a single 0xFE.
        if (hi == backref_code) {
            vexo::return_s32(ctx, backref_code);
            return;
        }
        const std::uint8_t lo = vexo::load_u8(rdram, code + 2);
        const std::uint8_t len = vexo::load_u8(rdram, code + 3);
        vexo::store_u32(rdram, loc_addr, code + 4);
        // The distance counts back from the 0xFE byte itself. For example, FE 00 10 05 at 0x2000
        // copies 5 bytes starting at 0x1FF0, moves the position to 0x2004, returns the first of
        // those bytes now, and leaves a length of 4.
        vexo::store_u32(rdram, ptr_addr, code - (static_cast<std::uint32_t>(hi) << 8 | lo));
        vexo::store_u8(rdram, len_addr, len);
    }
    const std::uint32_t from = vexo::load_u32(rdram, ptr_addr);
    vexo::store_u32(rdram, ptr_addr, from + 1);
    vexo::store_u8(rdram, len_addr, static_cast<std::uint8_t>(vexo::load_u8(rdram, len_addr) - 1));
    // Copied bytes are returned as stored, so a 0xFE inside them is not treated as another
    // back-reference.
    vexo::return_s32(ctx, vexo::load_u8(rdram, from));
}

// a0 ALCSeq, a1 track; v0 = the track's next variable-length number.
GAME_FUNCTION(__readVarLen) {
    const std::uint32_t seq_addr = vexo::arg_u32(ctx, 0);
    const std::uint32_t track = vexo::arg_u32(ctx, 1);
    // Each byte gives 7 bits, high group first, and a set top bit means another byte follows. For
    // example, 0x81 0x40 gives (1 << 7) + 0x40 = 192, and a single byte below 0x80 is its own
    // value.
    std::uint32_t value = read_byte(rdram, ctx, seq_addr, track);
    if ((value & 0x80) != 0) {
        value &= 0x7F;
        std::uint32_t byte = 0;
        do {
            byte = read_byte(rdram, ctx, seq_addr, track);
            value = (value << 7) + (byte & 0x7F);
        } while ((byte & 0x80) != 0);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(value));
}

// a0 ALCSeq, a1 track, a2 event: decodes the track's next event (its delta excluded).
GAME_FUNCTION(__alCSeqGetTrackEvent) {
    const std::uint32_t seq_addr = vexo::arg_u32(ctx, 0);
    const std::uint32_t track = vexo::arg_u32(ctx, 1);
    const std::uint32_t event = vexo::arg_u32(ctx, 2);
    const std::uint32_t first = read_byte(rdram, ctx, seq_addr, track);
    if (first == midi::meta) {
        meta_event(rdram, ctx, seq_addr, track, event);
        return;
    }
    set_kind(rdram, event, AL_SEQ_MIDI_EVT);
    const std::uint32_t status_addr = seq_addr + cseq::lastStatus + track;
    std::uint8_t status = 0;
    // A first byte with its top bit set is a new status, which is remembered for running status.
    // Otherwise the first byte is already the first data byte, under the track's last status.
    if ((first & 0x80) != 0) {
        status = static_cast<std::uint8_t>(first);
        vexo::store_u8(rdram, status_addr, status);
        vexo::store_u8(rdram, event + midi_event::byte1, static_cast<std::uint8_t>(read_byte(rdram, ctx, seq_addr, track)));
    } else {
        status = vexo::load_u8(rdram, status_addr);
        vexo::store_u8(rdram, event + midi_event::byte1, static_cast<std::uint8_t>(first));
    }
    vexo::store_u8(rdram, event + midi_event::status, status);
    const std::uint8_t command = status & 0xF0;
    // Program change and channel pressure carry one data byte, so byte2 is set to 0 and nothing
    // more is read.
    if (command == midi::program_change || command == midi::channel_pressure) {
        vexo::store_u8(rdram, event + midi_event::byte2, 0);
        return;
    }
    vexo::store_u8(rdram, event + midi_event::byte2, static_cast<std::uint8_t>(read_byte(rdram, ctx, seq_addr, track)));
    // In this format a note-on carries its duration as a variable-length number after the
    // velocity.
    if (command == midi::note_on) {
        vexo::store_u32(rdram, event + midi_event::duration, read_var_len(rdram, ctx, seq_addr, track));
    }
}

// a0 ALCSeq, a1 event: the next event of all tracks in time order.
GAME_FUNCTION(alCSeqNextEvent) {
    const std::uint32_t seq_addr = vexo::arg_u32(ctx, 0);
    const std::uint32_t event = vexo::arg_u32(ctx, 1);
    const Earliest next = earliest_track(rdram, seq_addr);
    // When no track is live, the event record is left unchanged.
    if (!next.found) return;
    call(rdram, ctx, __alCSeqGetTrackEvent, {seq_addr, next.track, event});
    vexo::store_u32(rdram, event + midi_event::ticks, next.delta);
    // lastTicks is the running sum of the deltas of every event delivered since alCSeqNew.
    vexo::store_u32(rdram, seq_addr + cseq::lastTicks, vexo::load_u32(rdram, seq_addr + cseq::lastTicks) + next.delta);
    vexo::store_u32(rdram, seq_addr + cseq::lastDeltaTicks, next.delta);
    const std::int16_t kind = s16_at(rdram, event + evtq::event::type);
    if (kind != AL_TRACK_END && kind != AL_SEQ_END_EVT) {
        const std::uint32_t at = seq_addr + track_word(cseq::evtDeltaTicks, next.track);
        // The next delta is added rather than stored, because the next search subtracts this
        // event's delta from every track. For example, with pending deltas 5 and 12, the first
        // track is chosen. If its next delta is 4, it holds 9, and after the next subtraction of 5
        // the deltas are 4 and 7.
        vexo::store_u32(rdram, at, vexo::load_u32(rdram, at) + read_var_len(rdram, ctx, seq_addr, next.track));
    }
    // Marks this event's delta so the next search takes it off every live track.
    vexo::store_u32(rdram, seq_addr + cseq::deltaFlag, 1);
}

// a0 ALCSeq, a1 address of an s32; v0 = 0 when no track is left, else 1 with the ticks
// to the next event stored at a1.
GAME_FUNCTION(__alCSeqNextDelta) {
    const std::uint32_t seq_addr = vexo::arg_u32(ctx, 0);
    const std::uint32_t result = vexo::arg_u32(ctx, 1);
    if (vexo::load_u32(rdram, seq_addr + cseq::validTracks) == 0) {
        vexo::return_s32(ctx, 0);
        return;
    }
    const Earliest next = earliest_track(rdram, seq_addr);
    // Clearing the flag stops the search in a following alCSeqNextEvent from subtracting the same
    // delta again.
    vexo::store_u32(rdram, seq_addr + cseq::deltaFlag, 0);
    vexo::store_u32(rdram, result, next.delta);
    vexo::return_s32(ctx, 1);
}

// a0 ALCSeq; v0 = the ticks of the last event read. The body is shorter than the
// redirect the mod system writes over an entry.
__attribute__((patchable_function_entry(16))) GAME_FUNCTION(alCSeqGetTicks) {
    // Returns the lastTicks sum kept by alCSeqNextEvent.
    vexo::return_s32(ctx, s32_at(rdram, vexo::arg_u32(ctx, 0) + cseq::lastTicks));
}

}  // namespace game
