// The standard sequence reader: a type-0 MIDI file in RDRAM opened, its track read event
// by event (variable-length deltas, running status, the tempo and end-of-track meta events),
// one byte at a time in file order.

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

constexpr std::uint32_t header_tag = 0x4D546864;  // "MThd"
constexpr std::uint32_t track_tag = 0x4D54726B;   // "MTrk"
constexpr std::uint32_t single_track_format = 0;
constexpr std::uint32_t track_count = 1;

std::uint32_t read_with(std::uint8_t* rdram, MipsContext* ctx, MipsFunction reader, std::uint32_t sequence) {
    return call(rdram, ctx, reader, {sequence});
}

std::uint32_t take_bytes(std::uint8_t* rdram, std::uint32_t sequence, std::uint32_t count) {
    const std::uint32_t at = vexo::load_u32(rdram, sequence + seq::curPtr);
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < count; ++i) value = value << 8 | vexo::load_u8(rdram, at + i);
    vexo::store_u32(rdram, sequence + seq::curPtr, at + count);
    return value;
}

}  // namespace

// a0 reader: v0 = the next byte (0-255).
GAME_FUNCTION(read8) { vexo::return_s32(ctx, static_cast<std::int32_t>(take_bytes(rdram, vexo::arg_u32(ctx, 0), 1))); }

// a0 reader: v0 = the next two bytes, big-endian, sign-extended.
GAME_FUNCTION(read16) {
    vexo::return_s32(ctx, static_cast<std::int16_t>(take_bytes(rdram, vexo::arg_u32(ctx, 0), 2)));
}

// a0 reader: v0 = the next four bytes, big-endian.
GAME_FUNCTION(read32) {
    vexo::return_s32(ctx, static_cast<std::int32_t>(take_bytes(rdram, vexo::arg_u32(ctx, 0), 4)));
}

// a0 reader: v0 = the variable-length number at the read position (7 bits per byte, most
// significant first, the top bit marking a continuation).
GAME_FUNCTION(readVarLen) {
    const std::uint32_t sequence = vexo::arg_u32(ctx, 0);
    std::uint32_t value = read_with(rdram, ctx, read8, sequence);
    if (value & 0x80) {
        value &= 0x7F;
        std::uint32_t byte;
        do {
            byte = read_with(rdram, ctx, read8, sequence);
            value = (value << 7) + (byte & 0x7F);
        } while (byte & 0x80);
    }
    vexo::return_s32(ctx, static_cast<std::int32_t>(value));
}

// a0 reader, a1 file address, a2 file length. A file that fails a check leaves the fields
// set so far; nothing is reported.
GAME_FUNCTION(alSeqNew) {
    const std::uint32_t sequence = vexo::arg_u32(ctx, 0);
    const std::uint32_t file = vexo::arg_u32(ctx, 1);
    const std::uint32_t length = vexo::arg_u32(ctx, 2);
    vexo::store_u32(rdram, sequence + seq::base, file);
    vexo::store_u32(rdram, sequence + seq::curPtr, file);
    vexo::store_u32(rdram, sequence + seq::len, length);
    put_s16(rdram, sequence + seq::lastStatus, 0);
    put_s32(rdram, sequence + seq::lastTicks, 0);

    if (read_with(rdram, ctx, read32, sequence) != header_tag) return;
    read_with(rdram, ctx, read32, sequence);
    if (read_with(rdram, ctx, read16, sequence) != single_track_format) return;
    if (read_with(rdram, ctx, read16, sequence) != track_count) return;
    const auto division = static_cast<std::int16_t>(read_with(rdram, ctx, read16, sequence));
    put_s16(rdram, sequence + seq::division, division);
    if (division < 0) return;
    vexo::store_f32(rdram, sequence + seq::qnpt,
                    vexo::load_f32(rdram, data::seq_quarter_note) / static_cast<float>(division));
    if (read_with(rdram, ctx, read32, sequence) != track_tag) return;
    read_with(rdram, ctx, read32, sequence);
    vexo::store_u32(rdram, sequence + seq::trackStart, vexo::load_u32(rdram, sequence + seq::curPtr));
}

// a0 reader, a1 event: a MIDI message (kind 1), a tempo (kind 3) or the end of the track
// (kind 4). Any other meta event only clears the running status: the record is not written
// and the event's further bytes are not read.
GAME_FUNCTION(alSeqNextEvent) {
    const std::uint32_t sequence = vexo::arg_u32(ctx, 0);
    const std::uint32_t event = vexo::arg_u32(ctx, 1);
    const std::uint32_t delta = read_with(rdram, ctx, readVarLen, sequence);
    put_s32(rdram, sequence + seq::lastTicks,
            static_cast<std::int32_t>(vexo::load_u32(rdram, sequence + seq::lastTicks) + delta));
    const auto status = static_cast<std::uint8_t>(read_with(rdram, ctx, read8, sequence));

    if (status == midi::meta) {
        const auto type = static_cast<std::uint8_t>(read_with(rdram, ctx, read8, sequence));
        if (type == midi::meta_tempo || type == midi::meta_end_of_track) {
            put_s16(rdram, event + evtq::event::type, type == midi::meta_tempo ? AL_TEMPO_EVT : AL_SEQ_END_EVT);
            vexo::store_u32(rdram, event + tempo_event::ticks, delta);
            vexo::store_u8(rdram, event + tempo_event::status, midi::meta);
            vexo::store_u8(rdram, event + tempo_event::type, type);
            vexo::store_u8(rdram, event + tempo_event::len,
                           static_cast<std::uint8_t>(read_with(rdram, ctx, read8, sequence)));
            if (type == midi::meta_tempo) {
                for (std::uint32_t i = 0; i < 3; ++i) {
                    vexo::store_u8(rdram, event + tempo_event::tempo + i,
                                   static_cast<std::uint8_t>(read_with(rdram, ctx, read8, sequence)));
                }
            }
        }
        put_s16(rdram, sequence + seq::lastStatus, 0);
        return;
    }

    put_s16(rdram, event + evtq::event::type, AL_SEQ_MIDI_EVT);
    vexo::store_u32(rdram, event + midi_event::ticks, delta);
    std::uint8_t event_status;
    if (status & 0x80) {
        event_status = status;
        vexo::store_u8(rdram, event + midi_event::byte1, static_cast<std::uint8_t>(read_with(rdram, ctx, read8, sequence)));
        put_s16(rdram, sequence + seq::lastStatus, status);
    } else {
        event_status = static_cast<std::uint8_t>(s16_at(rdram, sequence + seq::lastStatus));
        vexo::store_u8(rdram, event + midi_event::byte1, status);
    }
    vexo::store_u8(rdram, event + midi_event::status, event_status);
    const std::uint8_t kind = event_status & 0xF0;
    vexo::store_u8(rdram, event + midi_event::byte2,
                   kind == midi::program_change || kind == midi::channel_pressure
                       ? 0
                       : static_cast<std::uint8_t>(read_with(rdram, ctx, read8, sequence)));
}

// a0 reader, a1 address of an s32: the next event's delta without consuming it; v0 = 1, or
// 0 (nothing stored) at the end of the file.
GAME_FUNCTION(__alSeqNextDelta) {
    const std::uint32_t sequence = vexo::arg_u32(ctx, 0);
    const std::uint32_t target = vexo::arg_u32(ctx, 1);
    const std::uint32_t position = vexo::load_u32(rdram, sequence + seq::curPtr);
    const std::uint32_t end = vexo::load_u32(rdram, sequence + seq::base) + vexo::load_u32(rdram, sequence + seq::len);
    if (position >= end) {
        vexo::return_s32(ctx, 0);
        return;
    }
    vexo::store_u32(rdram, target, read_with(rdram, ctx, readVarLen, sequence));
    vexo::store_u32(rdram, sequence + seq::curPtr, position);
    vexo::return_s32(ctx, 1);
}

}  // namespace game
