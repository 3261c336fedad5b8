// The compressed sequence reader: tracks merged in time order, running status, note
// durations, back-references, loops kept in the data, positions and time conversions.

#include <gtest/gtest.h>

#include <bit>
#include <initializer_list>
#include <vector>

#include "game/functions.hpp"
#include "players_fixture.hpp"
#include "records.hpp"
#include "sequence_records.hpp"

namespace audio_test {
namespace {

using namespace game::al;

// The fields alCSeqNextEvent writes into an event record, compared as a whole by the defaulted ==.
struct ReadEvent {
    std::int16_t kind;
    std::uint32_t ticks;
    std::uint8_t status = 0;
    std::uint8_t byte1 = 0;
    std::uint8_t byte2 = 0;
    std::uint32_t duration = 0;
    bool operator==(const ReadEvent&) const = default;
};

// gtest prints failing ReadEvents through this: kind, ticks and duration in decimal, and the
// status and data bytes in hex.
void PrintTo(const ReadEvent& e, std::ostream* os) {
    *os << std::hex << "{kind " << std::dec << e.kind << " ticks " << e.ticks << std::hex << " status 0x" << int{e.status}
        << " 0x" << int{e.byte1} << " 0x" << int{e.byte2} << std::dec << " duration " << e.duration << "}";
}

// Lays out compressed sequences from per-track byte lists in emulated memory and reads them back
// one event at a time through alCSeqNextEvent.
class CSeqReaderTest : public PlayersTest {
protected:
    static constexpr std::uint32_t data = 0x80500000;
    static constexpr std::uint32_t seq_addr = 0x80510000;
    // The event record that next() hands to alCSeqNextEvent.
    static constexpr std::uint32_t evt = 0x80510200;
    static constexpr std::uint32_t division = 96;

    void SetUp() override {
        PlayersTest::SetUp();
        put_u32(data + cseq_data::division, division);
        // Both conversion constants are 10^6. With the 96-tick division, ticks and microseconds
        // per quarter note therefore convert to exact seconds.
        put_f32(seq_data::cseq_ticks_to_sec, 1000000.0f);
        put_f32(seq_data::cseq_sec_to_ticks, 1000000.0f);
    }

    // Track `track`'s bytes, placed behind the previous track's; returns their address.
    std::uint32_t track(std::uint32_t index, std::initializer_list<std::uint8_t> bytes) {
        // The track slot holds an offset from the start of the data. Each new track starts 8 bytes
        // behind the previous track's last byte.
        const std::uint32_t at = next_track_;
        put_u32(data + cseq_data::trackOffset + 4 * index, at - data);
        std::uint32_t p = at;
        for (std::uint8_t b : bytes) put_u8(p++, b);
        next_track_ = p + 8;
        return at;
    }

    ReadEvent next(std::uint32_t reader = seq_addr) {
        // The 16-byte record is zeroed first, so any field an event kind does not write reads back
        // as 0.
        for (std::uint32_t i = 0; i < 16; i += 4) put_u32(evt + i, 0);
        call(game::alCSeqNextEvent, {reader, evt});
        return {s16_at(evt), u32_at(evt + midi_event::ticks), u8_at(evt + midi_event::status), u8_at(evt + midi_event::byte1),
                u8_at(evt + midi_event::byte2), u32_at(evt + midi_event::duration)};
    }

    std::vector<ReadEvent> read_all(std::uint32_t limit = 32) {
        std::vector<ReadEvent> events;
        // `limit` bounds the reads for sequences that never reach their end event.
        while (events.size() < limit) {
            events.push_back(next());
            if (events.back().kind == AL_SEQ_END_EVT) break;
        }
        return events;
    }

    // Two tracks starting together: notes with running status and durations on track 0; a
    // program change and a tempo on track 1.
    void two_tracks() {
        // Track 0 has delta 16, note 60 lasting 96 ticks, delta 0 and note 62 by running status
        // lasting 0x81 0x00 = 128 ticks, then its end 32 ticks later. Track 1 has delta 16, a
        // program change, delta 0, a tempo, then its end 64 ticks later.
        track(0, {0x10, 0x90, 60, 100, 0x60, 0x00, 62, 90, 0x81, 0x00, 0x20, 0xFF, 0x2F});
        track(1, {0x10, 0xC5, 0x10, 0x00, 0xFF, 0x51, 0x07, 0xA1, 0x20, 0x40, 0xFF, 0x2F});
        call(game::alCSeqNew, {seq_addr, data});
    }

private:
    // Tracks start at 0x44, behind the header's track offset slots.
    std::uint32_t next_track_ = data + 0x44;
};

TEST_F(CSeqReaderTest, SetUpFindsTheTracksAndTheirFirstDeltas) {
    // 0x80000000 would be negative if it were read as signed.
    put_u32(data + cseq_data::division, 0x80000000u);
    // Only tracks 2 and 5 are given. Track 2's first delta, 0x81 0x00, is 128 ticks; track 5's is
    // 7.
    track(2, {0x81, 0x00, 0xFF, 0x2F});
    track(5, {0x07, 0xFF, 0x2F});
    call(game::alCSeqNew, {seq_addr, data});
    EXPECT_EQ(u32_at(seq_addr + cseq::validTracks), 0b100100u);
    EXPECT_EQ(u32_at(seq_addr + cseq::evtDeltaTicks + 4 * 2), 128u);
    EXPECT_EQ(u32_at(seq_addr + cseq::evtDeltaTicks + 4 * 5), 7u);
    EXPECT_EQ(u32_at(seq_addr + cseq::curLoc), 0u);
    EXPECT_EQ(u32_at(seq_addr + cseq::deltaFlag), 1u);
    EXPECT_EQ(f32_at(seq_addr + cseq::qnpt), 1.0f / 2147483648.0f) << "the division is taken as unsigned";
}

TEST_F(CSeqReaderTest, TracksMergeInTimeOrderWithTheLowerTrackFirstOnATie) {
    two_tracks();
    // Both tracks have events at tick 16: track 0's two notes come first, then track 1's. Ticks
    // are relative to the previous event read. Track 0 ends at 48 (32 after 16) and track 1 at 80
    // (32 after 48), so lastTicks is 80 and no track is left valid.
    EXPECT_EQ(read_all(), (std::vector<ReadEvent>{{AL_SEQ_MIDI_EVT, 16, 0x90, 60, 100, 96},
                                                  {AL_SEQ_MIDI_EVT, 0, 0x90, 62, 90, 128},
                                                  {AL_SEQ_MIDI_EVT, 0, 0xC5, 0x10, 0, 0},
                                                  {AL_TEMPO_EVT, 0, 0xFF, 0x51, 0, 0xA1200000},
                                                  {AL_TRACK_END, 32},
                                                  {AL_SEQ_END_EVT, 32}}));
    EXPECT_EQ(u32_at(seq_addr + cseq::lastTicks), 80u);
    EXPECT_EQ(u32_at(seq_addr + cseq::validTracks), 0u);
}

TEST_F(CSeqReaderTest, ATempoEventCarriesItsThreeBytesAndClearsTheRunningStatus) {
    // The third event is two data bytes with no status byte in front, coming right after the tempo
    // meta event.
    track(0, {0x00, 0x91, 60, 1, 0x00, 0x00, 0xFF, 0x51, 0x07, 0xA1, 0x20, 0x00, 61, 2, 0x00, 0xFF, 0x2F});
    call(game::alCSeqNew, {seq_addr, data});
    next();
    EXPECT_EQ(next().kind, AL_TEMPO_EVT);
    EXPECT_EQ(u8_at(evt + tempo_event::tempo), 0x07);
    EXPECT_EQ(u8_at(evt + tempo_event::tempo + 1), 0xA1);
    EXPECT_EQ(u8_at(evt + tempo_event::tempo + 2), 0x20);
    EXPECT_EQ(next(), (ReadEvent{AL_SEQ_MIDI_EVT, 0, 0x00, 61, 2, 0})) << "running status 0 after the meta event";
}

TEST_F(CSeqReaderTest, BackReferencesRepeatEarlierBytesAndEscapeTheCodeByte) {
    // 0xFE is followed by two offset bytes, 0x000F, counted back from the code byte, and one count
    // byte, 5. The first note, its duration and the delta behind it are therefore read again. A
    // second 0xFE right after the code byte stands for a literal 0xFE.
    const std::uint32_t at = track(0, {0x00, 0x90, 0x3C, 0x40, 0x00,  // note, duration 0
                                       0x00, 0x90, 0x3E, 0x40, 0x00,  //
                                       0x00, 0x90, 0x40, 0x40, 0x00,  //
                                       0x00, 0xFE, 0x00, 0x0F, 0x05,  // the five bytes 15 before the code
                                       0xC1, 0xFE, 0xFE,              // program 0xFE
                                       0x00, 0xFF, 0x2F});
    call(game::alCSeqNew, {seq_addr, data});
    EXPECT_EQ(read_all(), (std::vector<ReadEvent>{{AL_SEQ_MIDI_EVT, 0, 0x90, 0x3C, 0x40, 0},
                                                  {AL_SEQ_MIDI_EVT, 0, 0x90, 0x3E, 0x40, 0},
                                                  {AL_SEQ_MIDI_EVT, 0, 0x90, 0x40, 0x40, 0},
                                                  {AL_SEQ_MIDI_EVT, 0, 0x90, 0x3C, 0x40, 0},
                                                  {AL_SEQ_MIDI_EVT, 0, 0xC1, 0xFE, 0, 0},
                                                  {AL_SEQ_END_EVT, 0}}));
    // All 26 bytes are consumed, so the position ends just behind the track.
    EXPECT_EQ(u32_at(seq_addr + cseq::curLoc), at + 26);
}

TEST_F(CSeqReaderTest, ALoopEndSendsTheTrackBackUntilItsCountIsUsedAndRestoresIt) {
    // The loop end's offset leads from behind its six bytes back to the track's first delta.
    const std::uint32_t at = track(0, {0x00, 0x90, 0x3C, 0x40, 0x00, 0x00, 0xFF, 0x2D, 0x02, 0x02, 0x00, 0x00, 0x00, 14,
                                       0x05, 0xFF, 0x2F});
    call(game::alCSeqNew, {seq_addr, data});
    std::vector<std::int16_t> kinds;
    for (const ReadEvent& e : read_all()) kinds.push_back(e.kind);
    // The track goes back twice and then passes on the third time: three notes and three loop ends
    // come before the end event.
    EXPECT_EQ(kinds, (std::vector<std::int16_t>{AL_SEQ_MIDI_EVT, AL_CSP_LOOPEND, AL_SEQ_MIDI_EVT, AL_CSP_LOOPEND,
                                                AL_SEQ_MIDI_EVT, AL_CSP_LOOPEND, AL_SEQ_END_EVT}));
    EXPECT_EQ(u8_at(at + 9), 2) << "the current count is back at the loop count";
    // Only the final delta of 5 adds ticks.
    EXPECT_EQ(u32_at(seq_addr + cseq::lastTicks), 5u);

    // A current count of 0xFF is never counted down, so read_all stops at its limit.
    put_u8(at + 9, 0xFF);
    call(game::alCSeqNew, {seq_addr, data});
    kinds.clear();
    for (const ReadEvent& e : read_all(40)) kinds.push_back(e.kind);
    EXPECT_EQ(kinds.size(), 40u) << "a count of 0xFF loops for ever";
    EXPECT_EQ(u8_at(at + 9), 0xFF);
}

TEST_F(CSeqReaderTest, TheNextDeltaIsTakenOnceBeforeTheEventIsRead) {
    // Deltas are 5, 7 and 0: a note on at 5, a note off 7 ticks later, then the end.
    track(0, {0x05, 0x90, 60, 1, 0x00, 0x07, 0x80, 60, 0x00, 0x00, 0xFF, 0x2F});
    call(game::alCSeqNew, {seq_addr, data});
    const std::uint32_t result = alloc(4);
    for (std::uint32_t expected : {5u, 5u}) {
        // Asking twice before reading gives the same delta, because the delta is taken once and
        // kept until its event is read.
        call(game::__alCSeqNextDelta, {seq_addr, result});
        EXPECT_EQ(v0(), 1u);
        EXPECT_EQ(u32_at(result), expected);
    }
    EXPECT_EQ(next().ticks, 5u);
    call(game::__alCSeqNextDelta, {seq_addr, result});
    call(game::__alCSeqNextDelta, {seq_addr, result});
    EXPECT_EQ(u32_at(result), 7u);
    EXPECT_EQ(next(), (ReadEvent{AL_SEQ_MIDI_EVT, 7, 0x80, 60, 0, 0}));
    next();
    // Past the end the call returns 0 and leaves the result word as it was.
    put_u32(result, 0xAAAA);
    call(game::__alCSeqNextDelta, {seq_addr, result});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(result), 0xAAAAu);
    call(game::alCSeqGetTicks, {seq_addr});
    // 5 + 7 + 0 ticks have been read.
    EXPECT_EQ(v0(), 12u);
}

TEST_F(CSeqReaderTest, MarkersSaveAndRestoreTheReadersPosition) {
    two_tracks();
    const std::uint32_t marker = alloc(cseq_marker::size);
    // For a marker at tick 20, the first event at or after it is track 0's end at 48. The marker
    // keeps the state from before that event, 16 ticks in.
    call(game::alCSeqNewMarker, {seq_addr, marker, 20});
    EXPECT_EQ(u32_at(marker + cseq_marker::lastTicks), 16u) << "the state before the first event at or after tick 20";

    next();
    // Going back to the marker after one read makes track 0's end the next event, 32 ticks after
    // 16, which puts the total at 48.
    call(game::alCSeqSetLoc, {seq_addr, marker});
    EXPECT_EQ(next(), (ReadEvent{AL_TRACK_END, 32}));
    call(game::alCSeqGetTicks, {seq_addr});
    EXPECT_EQ(v0(), 48u);

    const std::uint32_t saved = alloc(cseq_marker::size);
    // The saved position is just behind track 0's end, with only track 1 still valid, so SetLoc
    // returns to it after the end has been read.
    call(game::alCSeqGetLoc, {seq_addr, saved});
    EXPECT_EQ(next(), (ReadEvent{AL_SEQ_END_EVT, 32}));
    call(game::alCSeqSetLoc, {seq_addr, saved});
    EXPECT_EQ(u32_at(seq_addr + cseq::validTracks), 0b10u);
    EXPECT_EQ(next(), (ReadEvent{AL_SEQ_END_EVT, 32}));
}

TEST_F(CSeqReaderTest, TicksAndSecondsConvertWithTheFilesDivision) {
    two_tracks();
    // 96 ticks at 500000 us per quarter note, with 96 ticks per quarter, make 500000 us, or 0.5 s.
    // The reverse conversion gives 96 back.
    call(game::alCSeqTicksToSec, {seq_addr, 96, 500000});
    EXPECT_EQ(f0(), 0.5f);
    call(game::alCSeqSecToTicks, {seq_addr, bits(0.5f), 500000});
    EXPECT_EQ(v0(), 96u);
    // 30 s at 1 us per quarter note is 30000000 quarters. Times 96 ticks that gives 2880000000.
    call(game::alCSeqSecToTicks, {seq_addr, bits(30.0f), 1});
    EXPECT_EQ(v0(), 2880000000u) << "results above 2^31 stay unsigned";
}

}  // namespace
}  // namespace audio_test
