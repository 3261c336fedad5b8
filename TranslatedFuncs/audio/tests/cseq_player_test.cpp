// The compressed sequence player: a compressed sequence played through its API, note offs
// from the notes' durations moved by a tempo change, the effect-mix request, and stops.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <utility>

#include "game/functions.hpp"
#include "players_fixture.hpp"
#include "records.hpp"
#include "sequence_records.hpp"

namespace audio_test {
namespace {

using namespace game::al;

// Builds a player at fixed addresses from a config of 4 voices, 32 events and 16 channels on the
// fixture's heap, plus a bank of one instrument with one sound. The tests mostly drive it by
// calling its voice handler the way the synthesizer would.
class CSPlayerTest : public PlayersTest {
protected:
    // Fixed emulated addresses for the player record, its config, the raw sequence bytes and the
    // reader record built over those bytes.
    static constexpr std::uint32_t player = 0x80380000;
    static constexpr std::uint32_t config = 0x80380100;
    static constexpr std::uint32_t data = 0x80500000;
    static constexpr std::uint32_t seq_addr = 0x80510000;
    // Release time of the sound's envelope. After a note is released, its voice is expected to be
    // freed this many microseconds later.
    static constexpr std::int32_t release_us = 30000;

    // The config must be complete before alCSPNew reads it. loopCount gets a pattern first so the
    // creation test can see that alCSPNew leaves it unchanged.
    void SetUp() override {
        PlayersTest::SetUp();
        put_u32(config + seqp_config::maxVoices, 4);
        put_u32(config + seqp_config::maxEvents, 32);
        put_u8(config + seqp_config::maxChannels, 16);
        put_u32(config + seqp_config::heap, heap_addr);
        put_u32(player + seq_player::loopCount, 0x5A5A5A5A);
        call(game::alCSPNew, {player, config});
        const std::uint32_t env = envelope(10000, 20000, release_us, 127, 80);
        bank_addr = bank({instrument({sound(env, key_map(0, 127, 60))})});
    }

    // A one-track sequence with 128 ticks per quarter note.
    void sequence(std::initializer_list<std::uint8_t> bytes) {
        // The header gets only track 0's offset, so the track's bytes start at 0x44. alCSeqNew
        // runs after the bytes are in place because it reads the first delta while it sets up.
        put_u32(data + cseq_data::trackOffset, 0x44);
        put_u32(data + cseq_data::division, 128);
        std::uint32_t p = data + 0x44;
        for (std::uint8_t b : bytes) put_u8(p++, b);
        call(game::alCSeqNew, {seq_addr, data});
    }

    // Calls the handler as the synthesizer does until `until` microseconds have passed;
    // each voice call is recorded with the time of the call that made it.
    void run(std::int32_t until) {
        // The handler returns in v0 the microseconds to wait before its next call. Adding that to
        // now replays the synthesizer's timing, so each voice call is stamped with the time of the
        // handler call that issued it. The loop ends once now reaches `until`.
        while (now < until) {
            call(game::__CSPVoiceHandler, {player});
            for (VoiceCall& c : take_calls()) timeline.emplace_back(now, std::move(c));
            now += static_cast<std::int32_t>(v0());
        }
    }

    // Returns the first recorded time at which `op` was called for `voice`, or -1 if it never was.
    // The timeline spans every run() of the test.
    std::int32_t time_of(const std::string& op, std::uint32_t voice) const {
        for (const auto& [t, c] : timeline) {
            if (c.op == op && c.voice == voice) return t;
        }
        return -1;
    }

    // Walks the allocated voice states from vAllocHead, following the link in each state's first
    // word. Returns the address of the voice inside the state sounding `key`, or 0 if no allocated
    // state has that key.
    std::uint32_t voice_of_key(std::uint8_t key) const {
        for (std::uint32_t vs = u32_at(player + seq_player::vAllocHead); vs != 0; vs = u32_at(vs)) {
            if (u8_at(vs + voice_state::key) == key) return vs + voice_state::voice;
        }
        return 0;
    }

    // The tests expect 0 before the handler has taken a play and after everything has ended, 1
    // while playing, and 2 while a stop still waits on pending events or releasing notes.
    std::int32_t state() {
        call(game::alCSPGetState, {player});
        return static_cast<std::int32_t>(v0());
    }

    // The player's event queue, read through pending() to see what is due.
    std::uint32_t queue() const { return player + seq_player::evtq; }

    std::uint32_t bank_addr = 0;
    std::int32_t now = 0;
    std::vector<std::pair<std::int32_t, VoiceCall>> timeline;
};

// alCSPNew is expected to install the handler, start at 488 microseconds per tick with an API
// event next, and not write loopCount.
TEST_F(CSPlayerTest, CreationLeavesTheLoopFieldsAlone) {
    EXPECT_EQ(u32_at(player + player::handler), 0x002E28E0u);
    EXPECT_EQ(u32_at(player + seq_player::loopCount), 0x5A5A5A5Au);
    EXPECT_EQ(s32_at(player + seq_player::uspt), 488);
    EXPECT_EQ(s16_at(player + seq_player::nextEvent), AL_SEQP_API_EVT);
}

TEST_F(CSPlayerTest, NotesEndAfterTheirDurationsAndATempoChangeKeepsTheirTicks) {
    // Deltas and durations are variable-length: 0x81 0x00 is 128 ticks, so the end comes 128 ticks
    // after the tempo change.
    sequence({0x00, 0xFF, 0x51, 0x09, 0xC4, 0x00,  // 640000 us per quarter note: 5000 us per tick
              0x00, 0x90, 60, 100, 0x60,            // 96 ticks
              0x00, 62, 100, 0x40,                  // 64 ticks
              0x30, 0xFF, 0x51, 0x13, 0x88, 0x00,   // 48 ticks later: 10000 us per tick
              0x81, 0x00, 0xFF, 0x2F});
    call(game::alCSPSetBank, {player, bank_addr});
    call(game::alCSPSetSeq, {player, seq_addr});
    call(game::alCSPPlay, {player});
    EXPECT_EQ(state(), 0) << "the handler has not taken the play yet";

    run(1);
    EXPECT_EQ(state(), 1);
    const std::uint32_t first = voice_of_key(60);
    const std::uint32_t second = voice_of_key(62);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_EQ(time_of("params", first), 0);
    EXPECT_EQ(s32_at(player + seq_player::uspt), 5000);

    // The change comes 48 ticks in at 5000 us each, which is 240000 us. Running one microsecond
    // past it lets the handler take the change before uspt is checked.
    run(240001);
    EXPECT_EQ(s32_at(player + seq_player::uspt), 10000);
    run(2000000);
    EXPECT_EQ(time_of("priority", second), 240000 + 16 * 10000) << "16 ticks were left at the change";
    EXPECT_EQ(time_of("priority", first), 240000 + 48 * 10000) << "48 ticks were left at the change";
    // Note 60's off falls at 240000 + 48 x 10000 = 720000 us, and its voice is freed one envelope
    // release later.
    EXPECT_EQ(time_of("free", first), 720000 + release_us);
    EXPECT_EQ(state(), 0);
    // After the final stop no voice state is left allocated.
    EXPECT_EQ(u32_at(player + seq_player::vAllocHead), 0u);
}

TEST_F(CSPlayerTest, TheEndOfTheSequenceStopsThePlayerBehindThePendingEvents) {
    sequence({0x00, 0x90, 60, 100, 0x00,  // sounds until a note off
              0x10, 0xFF, 0x2F});
    call(game::alCSPSetBank, {player, bank_addr});
    call(game::alCSPSetSeq, {player, seq_addr});
    call(game::alCSPPlay, {player});
    // The end event is read 16 ticks in, at 3906 us per tick. The note had duration 0 and so has
    // no note off, which keeps the player in state 2 while it still sounds.
    run(16 * 3906 + 1);
    EXPECT_EQ(state(), 2);
    const std::uint32_t voice = voice_of_key(60);
    EXPECT_NE(voice, 0u);
    run(100000);
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(time_of("free", voice), 16000 * 4) << "freed by the final stop, behind the tick pending at the end";
}

TEST_F(CSPlayerTest, StoppingCancelsTheNoteOffsAndReleasesTheNotes) {
    // The note lasts 0x81 0x00 = 128 ticks and the end follows 128 ticks later, so a stop after
    // the first handler call still finds a note off queued.
    sequence({0x00, 0x90, 60, 100, 0x81, 0x00, 0x81, 0x00, 0xFF, 0x2F});
    call(game::alCSPSetBank, {player, bank_addr});
    call(game::alCSPSetSeq, {player, seq_addr});
    call(game::alCSPPlay, {player});
    run(1);
    const std::uint32_t voice = voice_of_key(60);
    call(game::alCSPStop, {player});
    run(16001);
    EXPECT_EQ(state(), 2);
    // The stop is expected to have removed every note off and sequence reference event from the
    // queue.
    for (const Pending& p : pending(queue())) {
        EXPECT_NE(p.kind, AL_CSP_NOTEOFF_EVT);
        EXPECT_NE(p.kind, AL_SEQ_REF_EVT);
    }
    // The first 'priority' call marks the release. The call right after it ramps the voice's
    // volume to 0 over 50000 us, which is why the voice is freed at 10000 + 50000.
    const auto released = std::find_if(timeline.begin(), timeline.end(), [&](const auto& e) { return e.second.op == "priority"; });
    ASSERT_NE(released, timeline.end());
    EXPECT_EQ(released->first, 10000) << "taken right behind the envelope event pending first";
    EXPECT_EQ(std::next(released)->second, (VoiceCall{"vol", voice, {0, 50000}}));
    run(200000);
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(time_of("free", voice), 10000 + 50000);
}

TEST_F(CSPlayerTest, TheEffectMixRequestIsTheChannelsControlChange) {
    call(game::alCSPSetBank, {player, bank_addr});
    run(1);
    // No sequence is set, and the state is forced to playing. The channel-3 note-on is built by
    // hand and fed straight to __CSPHandleMIDIMsg; only its type, status and two data bytes are
    // written.
    put_u32(player + seq_player::state, seq_player::playing);
    const std::uint32_t note = alloc(16);
    put_u16(note, static_cast<std::uint16_t>(AL_SEQ_MIDI_EVT));
    put_u8(note + midi_event::status, 0x93);
    put_u8(note + midi_event::byte1, 60);
    put_u8(note + midi_event::byte2, 100);
    call(game::__CSPHandleMIDIMsg, {player, note});
    const std::uint32_t voice = voice_of_key(60);
    for (const Pending& p : pending(queue())) EXPECT_NE(p.kind, AL_CSP_NOTEOFF_EVT) << "duration 0: no note off";
    // Drops the calls made by starting the note, so the timeline holds only what the mix request
    // causes.
    take_calls();

    call(game::alCSPSetChlFXMix, {player, 3, 40});
    // The mix request is queued as a MIDI event due at once, and the next handler call applies it
    // to the channel and its sounding voice.
    const Pending request = pending(queue()).front();
    EXPECT_EQ(request.kind, AL_SEQP_MIDI_EVT);
    EXPECT_EQ(request.due, 0);
    run(now + 1);
    // Channel states are 16 bytes each, so channel 3's state starts 48 bytes in.
    EXPECT_EQ(u8_at(u32_at(player + seq_player::chanState) + 3 * 16 + chan_state::fxmix), 40);
    ASSERT_FALSE(timeline.empty());
    EXPECT_EQ(timeline.front().second, (VoiceCall{"fx", voice, {40}}));
}

}  // namespace
}  // namespace audio_test
