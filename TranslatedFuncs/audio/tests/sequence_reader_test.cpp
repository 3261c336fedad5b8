// The standard sequence reader: opening a file, the byte readers, the event stream with
// running status and meta events, the look-ahead delta, tick conversions and markers.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "audio_test.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "sequence_records.hpp"

namespace audio_test {
namespace {

using namespace game::al;

// The records sit 0x40 bytes apart, so the reader, the event and the marker must each fit in 64
// bytes. word holds the 32-bit delta that __alSeqNextDelta writes.
constexpr std::uint32_t reader = 0x802E0000;
constexpr std::uint32_t event = 0x802E0040;
constexpr std::uint32_t sequence_reader_marker = 0x802E0080;
constexpr std::uint32_t word = 0x802E00C0;
constexpr std::uint32_t file = 0x802E1001;  // odd: bytes are read one at a time
// The header chunk is 14 bytes: its tag, its length 6, then the format, the track count and the
// division. The track tag and its length add 8 more, so 4 + 4 + 6 + 4 + 4 = 22, which is where the
// first event's delta begins.
constexpr std::uint32_t header_bytes = 22;

using Bytes = std::vector<std::uint8_t>;

// Byte 9 is the format's low byte (0) and byte 11 is the track count's low byte (1). Bytes 12 and
// 13 hold the division big-endian, and byte 14 starts the track tag. The track chunk's length is
// always 0x40 whatever events follow.
Bytes header(std::int16_t division = 96) {
    return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, static_cast<std::uint8_t>(division >> 8),
            static_cast<std::uint8_t>(division), 'M', 'T', 'r', 'k', 0, 0, 0, 0x40};
}

// A track of: note on (delta 0); a running-status note (delta 128); a tempo; a note with
// running status after the meta event; a program change; channel pressure; end of track.
const Bytes track{
    0x00, 0x90, 0x3C, 0x64,                    // t 0
    0x81, 0x00, 0x3E, 0x50,                    // t 128
    0x10, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // t 144
    0x05, 0x40, 0x10,                          // t 149
    0x00, 0xC5, 0x10,                          // t 149
    0x20, 0xD2, 0x33,                          // t 181
    0x0A, 0xFF, 0x2F, 0x00,                    // t 191
};

class SequenceReaderTest : public AudioTest {
protected:
    // With a quarter-note value of 1.0, an opened file gets qnpt = 1.0 / division. The 1e6 scales
    // turn microsecond tempos into seconds. The powers of two go to the conversions, whose test
    // feeds tempos and tick counts at or above 2^31.
    void SetUp() override {
        AudioTest::SetUp();
        put_f32(data::seq_quarter_note, 1.0f);
        put_f64(data::seq_to_sec_two_pow_32, 4294967296.0);
        put_f32(data::seq_to_sec_scale, 1000000.0f);
        put_f32(data::seq_to_ticks_scale, 1000000.0f);
        put_f64(data::seq_to_ticks_two_pow_32, 4294967296.0);
        put_f32(data::seq_to_ticks_two_pow_31, 2147483648.0f);
    }

    void open(const Bytes& bytes) {
        put_bytes(file, bytes);
        // The size passed here, not the track chunk's length, becomes seq::len. For the default
        // track that is 22 + 28 = 50, not 22 + 0x40. This length bounds the marker walk and the
        // look-ahead.
        call(game::alSeqNew, {reader, file, static_cast<std::int64_t>(bytes.size())});
    }
    // Events follow the 22-byte header directly, so track offset t lies at file + header_bytes +
    // t.
    void open_track(const Bytes& events = track) {
        Bytes bytes = header();
        bytes.insert(bytes.end(), events.begin(), events.end());
        open(bytes);
    }

    // Collects the event's type and its MIDI fields, so one defaulted == compares a whole event.
    struct Midi {
        std::int16_t type;
        std::int32_t ticks;
        std::uint8_t status, byte1, byte2;
        bool operator==(const Midi&) const = default;
    };
    // Reads through the midi_event offsets whatever type the event has, so the result only means
    // something where a MIDI event is expected.
    Midi next_midi() {
        call(game::alSeqNextEvent, {reader, event});
        return {s16_at(event + game::evtq::event::type), s32_at(event + midi_event::ticks), u8_at(event + midi_event::status),
                u8_at(event + midi_event::byte1), u8_at(event + midi_event::byte2)};
    }
    std::uint32_t cur_ptr() const { return u32_at(reader + seq::curPtr); }
    std::int32_t last_ticks() const { return s32_at(reader + seq::lastTicks); }
};

// Reads one byte, then two bytes as a signed 16-bit value, then four bytes, which moves curPtr by
// 1 + 2 + 4 = 7.
TEST_F(SequenceReaderTest, ByteReadersTakeBigEndianValuesInFileOrder) {
    put_bytes(file, Bytes{0xF0, 0xFF, 0xFE, 0x80, 0x00, 0x00, 0x01});
    put_u32(reader + seq::curPtr, file);
    call(game::read8, {reader});
    EXPECT_EQ(v0(), 0xF0u);
    call(game::read16, {reader});
    EXPECT_EQ(v0(), 0xFFFFFFFEu);  // sign-extended
    call(game::read32, {reader});
    EXPECT_EQ(v0(), 0x80000001u);
    EXPECT_EQ(cur_ptr(), file + 7);
}

// Each byte adds seven bits while its top bit is set. 0x81 0x00 is 1 << 7 = 128. 0xFF 0xFF 0x7F is
// 0x7F << 14 | 0x7F << 7 | 0x7F = 0x1FFFFF. 0x81 0x80 0x80 0x00 is 1 << 21 = 0x200000.
TEST_F(SequenceReaderTest, VariableLengthNumbers) {
    struct Case {
        Bytes bytes;
        std::uint32_t value;
    };
    for (const Case& c : {Case{{0x81, 0x00}, 128}, Case{{0x7F, 0x55}, 127}, Case{{0x00}, 0},
                          Case{{0xFF, 0xFF, 0x7F}, 0x1FFFFF}, Case{{0x81, 0x80, 0x80, 0x00}, 0x200000}}) {
        SCOPED_TRACE(c.value);
        put_bytes(file, c.bytes);
        put_u32(reader + seq::curPtr, file);
        call(game::readVarLen, {reader});
        EXPECT_EQ(v0(), c.value);
        // 0x7F has no continuation bit, so reading stops after one byte and the trailing 0x55
        // stays unread. Every other case consumes all its bytes.
        EXPECT_EQ(cur_ptr(), file + (c.value == 127 ? 1 : static_cast<std::uint32_t>(c.bytes.size())));
    }
}

// lastTicks and lastStatus start non-zero, so the test shows that alSeqNew clears them.
TEST_F(SequenceReaderTest, OpeningAValidFileSetsEveryField) {
    put_u32(reader + seq::lastTicks, 99);
    put_u16(reader + seq::lastStatus, 0x90);
    open_track();
    EXPECT_EQ(u32_at(reader + seq::base), file);
    EXPECT_EQ(u32_at(reader + seq::trackStart), file + header_bytes);
    EXPECT_EQ(cur_ptr(), file + header_bytes);
    EXPECT_EQ(s32_at(reader + seq::len), static_cast<std::int32_t>(header_bytes + track.size()));
    EXPECT_EQ(last_ticks(), 0);
    EXPECT_EQ(s16_at(reader + seq::lastStatus), 0);
    EXPECT_EQ(s16_at(reader + seq::division), 96);
    // qnpt is the quarter-note value 1.0 divided by the division 96.
    EXPECT_EQ(f32_at(reader + seq::qnpt), 1.0f / 96.0f);
}

// Each case breaks one byte and checks how far the reader got. The tag ends at 4, the format at
// 10, the track count at 12, the division at 14 and the track tag at 18. No failing case sets
// trackStart, while the division is stored before it is checked.
TEST_F(SequenceReaderTest, AFileFailingACheckKeepsTheFieldsNotYetReached) {
    struct Case {
        const char* what;
        std::size_t byte;
        std::uint8_t value;
        std::uint32_t cur_after;
        std::int16_t division;
        bool qnpt_set;
    };
    // Setting division byte 12 to 0x80 makes 0x8060, which reads as the signed value -32672 and
    // fails the check. Only the track-tag case passes the division check, so only it gets qnpt = 1
    // / 96.
    for (const Case& c : {Case{"header tag", 0, 'X', 4, 0x55, false}, Case{"format", 9, 1, 10, 0x55, false},
                          Case{"track count", 11, 2, 12, 0x55, false}, Case{"division", 12, 0x80, 14, -32672, false},
                          Case{"track tag", 14, 'X', 18, 96, true}}) {
        SCOPED_TRACE(c.what);
        // Known values go in first, so the test can tell which fields the failed open wrote.
        put_u32(reader + seq::trackStart, 0xDEAD0000);
        put_f32(reader + seq::qnpt, 7.0f);
        put_u16(reader + seq::division, 0x55);
        Bytes bytes = header();
        bytes[c.byte] = c.value;
        open(bytes);
        EXPECT_EQ(cur_ptr(), file + c.cur_after);
        EXPECT_EQ(u32_at(reader + seq::trackStart), 0xDEAD0000u);
        EXPECT_EQ(s16_at(reader + seq::division), c.division);
        EXPECT_EQ(f32_at(reader + seq::qnpt), c.qnpt_set ? 1.0f / 96.0f : 7.0f);
    }
}

// The event's ticks field holds the delta from the previous event. lastTicks accumulates the
// absolute time: 0, 128, 144, 149, 149, 181, 191.
TEST_F(SequenceReaderTest, EventsCarryRunningStatusTempoAndTheEndOfTheTrack) {
    open_track();
    EXPECT_EQ(next_midi(), (Midi{AL_SEQ_MIDI_EVT, 0, 0x90, 0x3C, 0x64}));
    // No status byte follows the delta 0x81 0x00 = 128, because 0x3E is below 0x80, so the stored
    // status 0x90 is reused.
    EXPECT_EQ(next_midi(), (Midi{AL_SEQ_MIDI_EVT, 128, 0x90, 0x3E, 0x50}));
    EXPECT_EQ(s16_at(reader + seq::lastStatus), 0x90);

    call(game::alSeqNextEvent, {reader, event});
    EXPECT_EQ(s16_at(event + game::evtq::event::type), AL_TEMPO_EVT);
    EXPECT_EQ(s32_at(event + tempo_event::ticks), 0x10);
    EXPECT_EQ(u8_at(event + tempo_event::status), 0xFF);
    EXPECT_EQ(u8_at(event + tempo_event::type), 0x51);
    EXPECT_EQ(u8_at(event + tempo_event::len), 3);
    EXPECT_EQ((Bytes{u8_at(event + tempo_event::tempo), u8_at(event + tempo_event::tempo + 1),
                     u8_at(event + tempo_event::tempo + 2)}),
              (Bytes{0x07, 0xA1, 0x20}));
    // The tempo event takes 1 delta byte + 0xFF + type + length + 3 data bytes = 7 bytes. Added to
    // the first two events' 8 bytes, it ends at 15. The meta event clears lastStatus.
    EXPECT_EQ(cur_ptr(), file + header_bytes + 15);
    EXPECT_EQ(s16_at(reader + seq::lastStatus), 0);

    EXPECT_EQ(next_midi(), (Midi{AL_SEQ_MIDI_EVT, 5, 0x00, 0x40, 0x10}));  // status 0 after the meta event
    // Program change and channel pressure carry one data byte each. byte2 comes back 0, although
    // the event before left 0x10 there.
    EXPECT_EQ(next_midi(), (Midi{AL_SEQ_MIDI_EVT, 0, 0xC5, 0x10, 0}));
    EXPECT_EQ(cur_ptr(), file + header_bytes + 21);
    // A delta of 0x20 = 32 from time 149 gives lastTicks 181.
    EXPECT_EQ(next_midi(), (Midi{AL_SEQ_MIDI_EVT, 0x20, 0xD2, 0x33, 0}));
    EXPECT_EQ(last_ticks(), 181);

    // The end-of-track event uses the tempo event's layout with a length of 0. Its delta of 10
    // brings lastTicks to 191 and curPtr to the end of the data.
    call(game::alSeqNextEvent, {reader, event});
    EXPECT_EQ(s16_at(event + game::evtq::event::type), AL_SEQ_END_EVT);
    EXPECT_EQ(s32_at(event + tempo_event::ticks), 10);
    EXPECT_EQ(u8_at(event + tempo_event::status), 0xFF);
    EXPECT_EQ(u8_at(event + tempo_event::type), 0x2F);
    EXPECT_EQ(u8_at(event + tempo_event::len), 0);
    EXPECT_EQ(last_ticks(), 191);
    EXPECT_EQ(cur_ptr(), file + header_bytes + static_cast<std::uint32_t>(track.size()));
}

// A text meta event (type 0x01) with three bytes follows a note. The event record is left
// untouched; only the status is cleared and the delta counted.
TEST_F(SequenceReaderTest, AnotherMetaEventOnlyClearsTheRunningStatus) {
    open_track({0x00, 0x90, 0x3C, 0x64, 0x07, 0xFF, 0x01, 0x03, 'a', 'b', 'c'});
    next_midi();
    // Filling the event's first 16 bytes with a pattern shows that nothing is written.
    for (std::uint32_t i = 0; i < 16; i += 4) put_u32(event + i, 0x5A5A5A5A);
    call(game::alSeqNextEvent, {reader, event});
    for (std::uint32_t i = 0; i < 16; i += 4) EXPECT_EQ(u32_at(event + i), 0x5A5A5A5Au);
    EXPECT_EQ(s16_at(reader + seq::lastStatus), 0);
    // lastTicks is 0 + 7 from the meta event's delta. curPtr stops after the delta, 0xFF and the
    // type: 4 + 3 = 7.
    EXPECT_EQ(last_ticks(), 7);
    EXPECT_EQ(cur_ptr(), file + header_bytes + 7);  // the meta event's length is not read
}

// After the first event, curPtr is at offset 4, where the delta 0x81 0x00 = 128 lies. The call
// returns 1 and stores 128 without moving curPtr.
TEST_F(SequenceReaderTest, NextDeltaLooksAheadAndStopsAtTheEndOfTheFile) {
    open_track();
    next_midi();
    put_u32(word, 0x12345678);
    call(game::__alSeqNextDelta, {reader, word});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(word), 128u);
    EXPECT_EQ(cur_ptr(), file + header_bytes + 4);

    // Moving curPtr to the end of the data makes the call return 0 and leave word as it was.
    put_u32(reader + seq::curPtr, file + header_bytes + static_cast<std::uint32_t>(track.size()));
    put_u32(word, 0x12345678);
    call(game::__alSeqNextDelta, {reader, word});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(word), 0x12345678u);
}

TEST_F(SequenceReaderTest, TicksAndSecondsConvertAtATempo) {
    open_track();
    call(game::alSeqTicksToSec, {reader, 288, 500000});
    EXPECT_EQ(f0(), 1.5f);  // 288 x 500000 / (1e6 x 96)
    // At division 96, 96 ticks make one quarter note, so the result is the tempo in seconds.
    // 0xFFFFFFFF gives about 4294.97, which requires the tempo to be read as unsigned.
    call(game::alSeqTicksToSec, {reader, 96, static_cast<std::int64_t>(0xFFFFFFFF)});
    EXPECT_EQ(f0(), static_cast<float>(4294967295.0) * 96.0f / 96000000.0f);

    // set_f12 passes the seconds in the float argument register. 1.5 × 1e6 × 96 / 500000 = 288.
    set_f12(1.5f);
    call(game::alSeqSecToTicks, {reader, 0, 500000});
    EXPECT_EQ(v0(), 288u);
    // 3e9 / 9.6e7 seconds at tempo 1 gives 3e9 ticks. That is above 2^31 = 2147483648, and it must
    // still come back as an unsigned count.
    set_f12(3000000000.0f / 96000000.0f);
    call(game::alSeqSecToTicks, {reader, 0, 1});
    EXPECT_EQ(v0(), static_cast<std::uint32_t>(
                        static_cast<std::int64_t>(3000000000.0f / 96000000.0f * 96000000.0f)));  // above 2^31
    set_f12(100.0f);
    call(game::alSeqSecToTicks, {reader, 0, static_cast<std::int64_t>(0xC0000000)});
    EXPECT_EQ(v0(), 2u);  // 100 x 9.6e7 / 3221225472 = 2.98: the tempo is unsigned
}

// A marker records the first event whose absolute time is at or after the requested ticks. Its
// curPtr points at that event's delta and curTicks holds its time. lastTicks holds the time of the
// event before, and lastStatus the running status there. For 150, the walk skips both events at
// 149 and lands at offset 21, with status 0xC5 from the program change.
TEST_F(SequenceReaderTest, MarkersPointAtTheFirstEventAtOrAfterTheirTime) {
    open_track();
    next_midi();
    struct Case {
        std::uint32_t ticks;
        std::uint32_t offset;  // into the track
        std::int32_t last_ticks, cur_ticks;
        std::int16_t last_status;
    };
    const std::uint32_t end = static_cast<std::uint32_t>(track.size());
    for (const Case& c : {Case{0, 0, 0, 0, 0}, Case{1, 4, 0, 128, 0x90}, Case{128, 4, 0, 128, 0x90},
                          Case{145, 15, 144, 149, 0}, Case{150, 21, 149, 181, 0xC5}, Case{1000, end, 191, 191, 0}}) {
        SCOPED_TRACE(c.ticks);
        // curTicks is preset, so each case shows that it is written.
        put_u32(sequence_reader_marker + seq_marker::curTicks, 0xFFFF);
        call(game::alSeqNewMarker, {reader, sequence_reader_marker, c.ticks});
        EXPECT_EQ(u32_at(sequence_reader_marker + seq_marker::curPtr), file + header_bytes + c.offset);
        EXPECT_EQ(s32_at(sequence_reader_marker + seq_marker::lastTicks), c.last_ticks);
        EXPECT_EQ(s32_at(sequence_reader_marker + seq_marker::curTicks), c.cur_ticks);
        EXPECT_EQ(s16_at(sequence_reader_marker + seq_marker::lastStatus), c.last_status);
        // The reader stays where it was.
        EXPECT_EQ(cur_ptr(), file + header_bytes + 4);
        EXPECT_EQ(last_ticks(), 0);
        EXPECT_EQ(s16_at(reader + seq::lastStatus), 0x90);
    }
}

// This track has no end-of-track event. The walk stops at the end of the 8 data bytes, with both
// times at 16 from the note-off's delta 0x10.
TEST_F(SequenceReaderTest, AMarkerWalkEndsAtTheEndOfAFileWithoutItsEndEvent) {
    open_track({0x00, 0x90, 0x3C, 0x64, 0x10, 0x80, 0x3C, 0x00});
    call(game::alSeqNewMarker, {reader, sequence_reader_marker, 1000});
    EXPECT_EQ(u32_at(sequence_reader_marker + seq_marker::curPtr), file + header_bytes + 8);
    EXPECT_EQ(s32_at(sequence_reader_marker + seq_marker::lastTicks), 16);
    EXPECT_EQ(s32_at(sequence_reader_marker + seq_marker::curTicks), 16);
}

// alSeqSetLoc copies the marker's position, time and status into the reader. A marker at 145
// resumes at offset 15 with time 144 and status 0.
TEST_F(SequenceReaderTest, LocationsMoveBetweenReaderAndMarker) {
    open_track();
    call(game::alSeqNewMarker, {reader, sequence_reader_marker, 145});
    call(game::alSeqSetLoc, {reader, sequence_reader_marker});
    EXPECT_EQ(cur_ptr(), file + header_bytes + 15);
    EXPECT_EQ(last_ticks(), 144);
    EXPECT_EQ(next_midi(), (Midi{AL_SEQ_MIDI_EVT, 5, 0x00, 0x40, 0x10}));

    next_midi();
    // alSeqGetLoc copies curPtr, lastTicks and lastStatus back from the reader. After the program
    // change these are offset 21, time 149 and status 0xC5.
    call(game::alSeqGetLoc, {reader, sequence_reader_marker});
    EXPECT_EQ(u32_at(sequence_reader_marker + seq_marker::curPtr), file + header_bytes + 21);
    EXPECT_EQ(s32_at(sequence_reader_marker + seq_marker::lastTicks), 149);
    EXPECT_EQ(s16_at(sequence_reader_marker + seq_marker::lastStatus), 0xC5);
    EXPECT_EQ(s32_at(sequence_reader_marker + seq_marker::curTicks), 149);  // kept from the marker's creation
}

}  // namespace
}  // namespace audio_test
