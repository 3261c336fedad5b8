// The sequence player and the functions both sequence players share: creation, notes and
// their voices, channel messages, stopping, the sound lookup, and reading a sequence with
// a loop.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>

#include "game/functions.hpp"
#include "players_fixture.hpp"
#include "records.hpp"
#include "sequence_records.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace audio_test {
namespace {

using namespace game::al;

// A player with four voice states, 32 events and 16 channels. Its bank holds an empty slot 0, then
// a piano whose two sounds split the keys at 64, then an organ with one sound at volume 100, pan
// 20, priority 3 and bend range 400.
class SeqPlayerTest : public PlayersTest {
protected:
    static constexpr std::uint32_t player = 0x80380000;
    static constexpr std::uint32_t config = 0x80380100;
    static constexpr std::uint32_t message = 0x80380200;

    void SetUp() override {
        PlayersTest::SetUp();
        put_u32(config + seqp_config::maxVoices, 4);
        put_u32(config + seqp_config::maxEvents, 32);
        put_u8(config + seqp_config::maxChannels, 16);
        put_u8(config + seqp_config::debugFlags, 3);
        put_u32(config + seqp_config::heap, heap_addr);
        // The player is created at a fixed address from the config above, taking its memory from
        // the fixture's heap.
        call(game::alSeqpNew, {player, config});

        // Attack 10000, decay 20000 and release 30000, with volumes 127 and 80. Both sounds share
        // this envelope, and these times reappear below as event due times and ramp times.
        env = envelope(10000, 20000, 30000, 127, 80);
        // low covers keys 0 to 63 with base 60 and pan 70; high covers keys 64 to 127 with base 72
        // and detune -5.
        low = sound(env, key_map(0, 63, 60), 70);
        high = sound(env, key_map(64, 127, 72, -5), 64);
        piano = instrument({low, high}, 127, 64, 7);
        organ = instrument({low}, 100, 20, 3, 400);
        // The bank is stored in the player first because the next call reads it back from there.
        put_u32(player + seq_player::bank, bank({0, piano, organ}));
        call(game::__initFromBank, {player, u32_at(player + seq_player::bank)});
        call(game::__seqpVoiceHandler, {player});  // the first service starts the API tick
        // Forced to playing because a stopped player ignores note-ons.
        put_u32(player + seq_player::state, seq_player::playing);
    }

    void midi(std::uint8_t status, std::uint8_t byte1, std::uint8_t byte2) {
        // The event type goes in the record's first 16 bits; the message goes straight to the
        // handler, without passing through the queue.
        put_u16(message, static_cast<std::uint16_t>(AL_SEQP_MIDI_EVT));
        put_u8(message + midi_event::status, status);
        put_u8(message + midi_event::byte1, byte1);
        put_u8(message + midi_event::byte2, byte2);
        call(game::__handleMIDIMsg, {player, message});
    }

    // Channel states are 16 bytes apart, so chan(4) starts 64 bytes into the array.
    std::uint32_t chan(std::uint32_t channel) const { return u32_at(player + seq_player::chanState) + 16 * channel; }
    std::uint32_t queue() const { return player + seq_player::evtq; }
    // Voice states in use form a list linked by their first word; a new note's state goes behind
    // those already there.
    std::uint32_t head() const { return u32_at(player + seq_player::vAllocHead); }
    // The voice record inside a voice state; the fakes record this address.
    std::uint32_t voice(std::uint32_t vs) const { return vs + voice_state::voice; }

    // Posts a request as the API functions do: delay 0.
    void post(std::int16_t kind, std::uint32_t w1 = 0, std::uint32_t w2 = 0, std::uint32_t w3 = 0) {
        // The event record comes from the bump region, with its type at offset 0 and three payload
        // words at 4, 8 and 12.
        const std::uint32_t evt = alloc(16);
        put_u16(evt, static_cast<std::uint16_t>(kind));
        put_u32(evt + 4, w1);
        put_u32(evt + 8, w2);
        put_u32(evt + 12, w3);
        call(game::alEvtqPostEvent, {queue(), evt, 0});
    }

    // The synthesizer's calls of the player's handler until `done` holds (at most 10).
    void service_until(const std::function<bool()>& done) {
        // The cap of 10 ends a test whose condition never holds, so it does not loop for ever.
        for (int i = 0; i < 10 && !done(); ++i) call(game::__seqpVoiceHandler, {player});
    }

    std::uint32_t env = 0, low = 0, high = 0, piano = 0, organ = 0;
};

TEST_F(SeqPlayerTest, CreationSetsThePlayerUpWithoutPostingAnything) {
    const std::uint32_t fresh = 0x80390000;
    call(game::alSeqpNew, {fresh, config});
    EXPECT_EQ(u32_at(fresh + player::handler), 0x002EAF54u);
    EXPECT_EQ(u32_at(fresh + player::clientData), fresh);
    // The fresh player's tempo before any sequence sets one.
    EXPECT_EQ(s32_at(fresh + seq_player::uspt), 488);
    EXPECT_EQ(s16_at(fresh + seq_player::vol), 0x7FFF);
    EXPECT_EQ(u16_at(fresh + seq_player::chanMask), 255);
    EXPECT_EQ(u8_at(fresh + seq_player::debugFlags), 3);
    EXPECT_EQ(s16_at(fresh + seq_player::nextEvent), AL_SEQP_API_EVT);
    EXPECT_TRUE(pending(fresh + seq_player::evtq).empty());
    std::uint32_t count = 0;
    std::uint32_t prev = 0;
    // Each free state links by its first word to the next, one voice_state::size lower, so the
    // highest-addressed state heads the list; there are four, one per maxVoices.
    for (std::uint32_t vs = u32_at(fresh + seq_player::vFreeList); vs != 0; vs = u32_at(vs)) {
        if (prev != 0) {
            EXPECT_EQ(vs, prev - voice_state::size) << "the last voice state comes first";
        }
        prev = vs;
        ++count;
    }
    EXPECT_EQ(count, 4u);

    // The first handler call returns 16000, and the API event stays next.
    call(game::__seqpVoiceHandler, {fresh});
    EXPECT_EQ(v0(), 16000u) << "the first call starts the API tick";
    EXPECT_EQ(s16_at(fresh + seq_player::nextEvent), AL_SEQP_API_EVT);
}

TEST_F(SeqPlayerTest, BankSetUpGivesEveryChannelTheFirstInstrument) {
    EXPECT_EQ(u32_at(chan(0) + chan_state::instrument), piano);
    EXPECT_EQ(u32_at(chan(15) + chan_state::instrument), piano);
    EXPECT_EQ(u8_at(chan(4) + chan_state::priority), 7);
    EXPECT_EQ(s16_at(chan(4) + chan_state::bendRange), 200);
    EXPECT_EQ(u8_at(chan(4) + chan_state::vol), 127);
    // Status 0xC4 is a program change on channel 4; program 2 is the organ, whose pan and bend
    // range are copied into the channel.
    midi(0xC4, 2, 0);
    EXPECT_EQ(u32_at(chan(4) + chan_state::instrument), organ);
    EXPECT_EQ(u8_at(chan(4) + chan_state::pan), 20);
    EXPECT_EQ(s16_at(chan(4) + chan_state::bendRange), 400);
    // The bank has three slots, 0 to 2, so program 3 changes nothing.
    midi(0xC4, 3, 0);
    EXPECT_EQ(u32_at(chan(4) + chan_state::instrument), organ) << "a program past the bank's count is ignored";
}

TEST_F(SeqPlayerTest, ANoteOnStartsAVoiceWithItsEnvelopeAndANoteOffReleasesIt) {
    // Channel 2, key 60 at velocity 100 falls in low's range. The voice is allocated with the
    // piano's priority 7 and started at pitch 1.0, since key 60 equals low's base, with low's pan
    // 70 and the attack time 10000.
    midi(0x92, 60, 100);
    const std::uint32_t vs = head();
    ASSERT_NE(vs, 0u);
    EXPECT_EQ(take_calls(), (std::vector<VoiceCall>{{"alloc", voice(vs), {7}},
                                                    {"params", voice(vs), {wave, bits(1.0f), 24808, 70, 0, 10000}}}));
    EXPECT_EQ(u32_at(voice(vs) + voice::clientPrivate), vs);
    EXPECT_EQ(u8_at(vs + voice_state::tremelo), 127);
    // The envelope event is due when the attack ends, with the voice as its word.
    EXPECT_EQ(pending(queue()), (std::vector<Pending>{{AL_SEQP_ENV_EVT, 10000, voice(vs)}}));

    take_calls();
    call(game::__seqpVoiceHandler, {player});  // the tick, then the envelope event is next
    call(game::__seqpVoiceHandler, {player});
    // After the envelope event the voice is decaying toward volume 80 over the decay time 20000.
    EXPECT_EQ(u8_at(vs + voice_state::envPhase), voice_state::env_decay);
    EXPECT_EQ(u8_at(vs + voice_state::envGain), 80);
    EXPECT_EQ(take_calls(), (std::vector<VoiceCall>{{"vol", voice(vs), {15627, 20000}}}));

    midi(0x82, 60, 0);
    // A note off drops the voice's priority to 0 and ramps it to volume 0 over the release time
    // 30000.
    EXPECT_EQ(take_calls(), (std::vector<VoiceCall>{{"priority", voice(vs), {0}}, {"vol", voice(vs), {0, 30000}}}));
    EXPECT_EQ(u8_at(vs + voice_state::phase), voice_state::released);
    service_until([&] { return head() == 0; });
    // The note's end stops and frees the voice, and its state returns to the head of the free
    // list.
    EXPECT_EQ(take_calls(), (std::vector<VoiceCall>{{"stop", voice(vs), {}}, {"free", voice(vs), {}}}));
    EXPECT_EQ(head(), 0u);
    EXPECT_EQ(u32_at(player + seq_player::vFreeList), vs);
}

TEST_F(SeqPlayerTest, NotesNeedPlayingASoundAndAFreeVoiceState) {
    put_u32(player + seq_player::state, seq_player::stopped);
    midi(0x90, 60, 100);
    EXPECT_EQ(head(), 0u);
    put_u32(player + seq_player::state, seq_player::playing);
    // No key map accepts a velocity above 127, so no sound matches.
    midi(0x90, 60, 128);  // a velocity beyond every key map
    EXPECT_EQ(head(), 0u);
    // Five notes compete for four voice states.
    for (std::uint8_t key = 40; key < 45; ++key) midi(0x90, key, 100);
    std::uint32_t count = 0;
    for (std::uint32_t vs = head(); vs != 0; vs = u32_at(vs)) ++count;
    EXPECT_EQ(count, 4u) << "the fifth note finds no voice state";
}

TEST_F(SeqPlayerTest, ANoteOffReleasesTheFirstUnreleasedNoteOfItsKey) {
    midi(0x90, 60, 100);
    midi(0x90, 60, 80);
    const std::uint32_t first = head();
    const std::uint32_t second = u32_at(first);
    // head() is the older note, because new states go behind existing ones, so this note off
    // releases it and leaves the second playing.
    midi(0x80, 60, 0);
    EXPECT_EQ(u8_at(first + voice_state::phase), voice_state::released);
    EXPECT_EQ(u8_at(second + voice_state::phase), voice_state::note_on);
    midi(0x90, 60, 0);
    EXPECT_EQ(u8_at(second + voice_state::phase), voice_state::released) << "velocity 0 is a note off";
    // Both are due at 30000, the release time, since no time passes between the two note offs.
    EXPECT_EQ(pending(queue()), (std::vector<Pending>{{AL_NOTE_END_EVT, 30000, voice(first)},
                                                      {AL_NOTE_END_EVT, 30000, voice(second)}}))
        << "the released notes' envelope events are gone";
}

TEST_F(SeqPlayerTest, TheSustainPedalHoldsNotesUntilItIsReleased) {
    midi(0x90, 60, 100);
    const std::uint32_t vs = head();
    // Controller 64 on channel 0 with value 100 holds the playing note.
    midi(0xB0, 64, 100);
    EXPECT_EQ(u8_at(vs + voice_state::phase), voice_state::sustained);
    // The note off is noted but, while the pedal is down, does not release the note.
    midi(0x80, 60, 0);
    EXPECT_EQ(u8_at(vs + voice_state::phase), voice_state::released_sustained);
    take_calls();
    // Value 10 lifts the pedal, releasing the held note with the same volume ramp as a note off.
    midi(0xB0, 64, 10);
    EXPECT_EQ(u8_at(vs + voice_state::phase), voice_state::released);
    EXPECT_EQ(take_calls().back(), (VoiceCall{"vol", voice(vs), {0, 30000}}));
    midi(0x90, 61, 100);
    // The new note is placed behind the one still releasing.
    EXPECT_EQ(u8_at(u32_at(vs) + voice_state::phase), voice_state::note_on);
}

TEST_F(SeqPlayerTest, ControlChangesReachTheChannelsVoices) {
    midi(0x91, 60, 100);
    midi(0x92, 70, 100);
    const std::uint32_t vs = head();
    take_calls();
    // Controllers 7, 10, 91 and 16 on channel 1 set its volume to 64, pan to 127, effects to 40
    // and priority to 9; only channel 1's voice is called.
    midi(0xB1, 7, 64);
    midi(0xB1, 10, 127);
    midi(0xB1, 91, 40);
    midi(0xB1, 16, 9);
    // This works out to 12501; velocity 100 and the new channel volume 64 are among its factors.
    const std::int32_t volume = ((127 * 100 * 127 >> 6) * ((127 * 32767 * 64) >> 14)) >> 15;
    EXPECT_EQ(take_calls(), (std::vector<VoiceCall>{{"vol", voice(vs), {volume, 10000}},
                                                    {"pan", voice(vs), {127}},
                                                    {"fx", voice(vs), {40}}}));
    EXPECT_EQ(u8_at(chan(1) + chan_state::priority), 9);
    // Channel pressure sets the velocity of every voice on channel 1, and key pressure then sets
    // it only for key 60's voice.
    midi(0xD1, 50, 0);
    EXPECT_EQ(u8_at(vs + voice_state::velocity), 50);
    midi(0xA1, 60, 20);
    EXPECT_EQ(u8_at(vs + voice_state::velocity), 20);
    EXPECT_EQ(u8_at(u32_at(vs) + voice_state::velocity), 100) << "channel 2 keeps its velocity";
}

TEST_F(SeqPlayerTest, PitchBendScalesEveryVoiceOfTheChannel) {
    midi(0x90, 60, 100);
    const std::uint32_t vs = head();
    take_calls();
    // Bytes 0 and 64 form the 14-bit centre value 8192.
    midi(0xE0, 0, 64);
    EXPECT_EQ(f32_at(chan(0) + chan_state::pitchBend), 1.0f) << "the centre is 0 cents";
    // Full bend down is -200 cents, the piano's bend range.
    midi(0xE0, 0, 0);
    call(game::alCents2Ratio, {-200});
    const float down = f0();
    EXPECT_LT(down, 0.9f);
    EXPECT_EQ(f32_at(chan(0) + chan_state::pitchBend), down);
    // The voice's new pitch is the bend ratio between two factors of 1.0.
    EXPECT_EQ(take_calls().back(), (VoiceCall{"pitch", voice(vs), {bits(1.0f * down * 1.0f)}}));
}

TEST_F(SeqPlayerTest, CentsBecomeARatioBySquaringTheFactor) {
    // Exact powers of two make every result exact: cents n gives 3 x 2^n when n is at least 0 and
    // 3 x 0.5^-n below 0, so 5 gives 96 and -3 gives 0.375.
    put_f32(seq_data::cent_up, 2.0f);
    put_f32(seq_data::cent_down, 0.5f);
    put_f32(seq_data::cents_unit, 3.0f);
    for (auto [cents, ratio] : {std::pair{0, 3.0f}, std::pair{5, 96.0f}, std::pair{-3, 0.375f}, std::pair{10, 3072.0f}}) {
        call(game::alCents2Ratio, {cents});
        EXPECT_EQ(f0(), ratio) << cents;
    }
}

TEST_F(SeqPlayerTest, SoundLookupSearchesKeyAndVelocityRanges) {
    // Sounds b and c share keys 41 to 80 and differ only in velocity range, so velocity picks
    // between them.
    const std::uint32_t a = sound(env, key_map(0, 40, 20));
    const std::uint32_t b = sound(env, key_map(41, 80, 60, 0, 0, 63));
    const std::uint32_t c = sound(env, key_map(41, 80, 60, 0, 64, 127));
    const std::uint32_t d = sound(env, key_map(81, 120, 100));
    put_u32(chan(5) + chan_state::instrument, instrument({a, b, c, d}));
    struct Case {
        std::uint32_t key, velocity, expected;
    };
    // A sound matches when the key is within its key range and the velocity within its velocity
    // range; key 121 is outside every range, so the lookup returns 0.
    for (const Case& t : {Case{10, 100, a}, Case{50, 10, b}, Case{50, 100, c}, Case{81, 1, d}, Case{121, 1, 0}}) {
        call(game::__lookupSoundQuick, {player, t.key, t.velocity, 5});
        EXPECT_EQ(v0(), t.expected) << "key " << t.key << " velocity " << t.velocity;
    }
}

TEST_F(SeqPlayerTest, StoppingKeepsShortReleasesAndForcesTheOthers) {
    midi(0x90, 60, 100);
    midi(0x90, 61, 100);
    const std::uint32_t held = head();
    const std::uint32_t fading = u32_at(held);
    // The release time is read when the note is released, so note 61 fades over 20000 while note
    // 60 is still held.
    put_u32(env + envelope::releaseTime, 20000);
    midi(0x80, 61, 0);
    take_calls();

    post(AL_SEQP_STOPPING_EVT);
    call(game::__seqpVoiceHandler, {player});
    const std::vector<VoiceCall> calls = take_calls();
    // Only the held note gets calls; the fading note keeps its own release.
    EXPECT_EQ(calls, (std::vector<VoiceCall>{{"priority", voice(held), {0}}, {"vol", voice(held), {0, 50000}}}));
    EXPECT_EQ(s32_at(player + seq_player::state), seq_player::stopping);
    EXPECT_EQ(pending(queue()).back().kind, AL_SEQP_STOP_EVT) << "the final stop follows every pending event";

    service_until([&] { return s32_at(player + seq_player::state) == seq_player::stopped; });
    EXPECT_EQ(s32_at(player + seq_player::state), seq_player::stopped);
    EXPECT_EQ(head(), 0u);
    const std::vector<VoiceCall> ends = take_calls();
    // Each voice is freed exactly once as the player winds down.
    EXPECT_EQ(std::count(ends.begin(), ends.end(), VoiceCall{"free", voice(fading), {}}), 1);
    EXPECT_EQ(std::count(ends.begin(), ends.end(), VoiceCall{"free", voice(held), {}}), 1);
}

TEST_F(SeqPlayerTest, TheNextReadJumpsBackAtTheLoopEnd) {
    const std::uint32_t seq = alloc(seq::size);
    const std::uint32_t start = alloc(seq_marker::size);
    const std::uint32_t end = alloc(seq_marker::size);
    // At 1/64 quarter note per tick, a 500000 microsecond quarter note gives 7812.5 microseconds
    // per tick, stored as 7812.
    put_f32(seq + seq::qnpt, 1.0f / 64.0f);
    put_u32(end + seq_marker::curTicks, 100);
    std::int32_t ticks_now = 90;
    std::vector<std::uint32_t> jumps;
    // Every delta read is 10 ticks, and each read reports success.
    fake(game::__alSeqNextDelta, [](std::uint8_t* rdram, MipsContext* ctx) {
        vexo::store_u32(rdram, vexo::arg_u32(ctx, 1), 10);
        vexo::return_s32(ctx, 1);
    });
    fake(game::alSeqGetTicks, [&](std::uint8_t*, MipsContext* ctx) { vexo::return_s32(ctx, ticks_now); });
    fake(game::alSeqSetLoc, [&](std::uint8_t*, MipsContext* ctx) { jumps.push_back(vexo::arg_u32(ctx, 1)); });

    post(AL_SEQP_SEQ_EVT, seq);
    post(AL_SEQP_LOOP_EVT, start, end, 2);
    // Both events were posted with delay 0, and a single handler call handles both.
    call(game::__seqpVoiceHandler, {player});
    EXPECT_EQ(u32_at(player + seq_player::target), seq);
    EXPECT_EQ(s32_at(player + seq_player::uspt), 7812) << "500000 microseconds per quarter note";
    EXPECT_EQ(u32_at(player + seq_player::loopStart), start);
    EXPECT_EQ(u32_at(player + seq_player::loopEnd), end);

    // 90 + 10 reaches the end marker's 100 ticks, so the read jumps to the start, the count drops
    // from 2 to 1, and the next event is due 10 ticks of 7812 later.
    call(game::__postNextSeqEvent, {player});
    EXPECT_EQ(jumps, (std::vector<std::uint32_t>{start}));
    EXPECT_EQ(s32_at(player + seq_player::loopCount), 1);
    EXPECT_EQ(pending(queue()).front(), (Pending{AL_SEQ_REF_EVT, 10 * 7812, 0}));
    ticks_now = 89;
    // 89 + 10 is 99, short of 100.
    call(game::__postNextSeqEvent, {player});
    EXPECT_EQ(jumps.size(), 1u) << "the loop end is not reached yet";
    put_u32(player + seq_player::loopCount, static_cast<std::uint32_t>(-1));
    ticks_now = 95;
    // 95 + 10 passes 100, so the player jumps again, and the count of -1 is not decremented.
    call(game::__postNextSeqEvent, {player});
    EXPECT_EQ(jumps.size(), 2u);
    EXPECT_EQ(s32_at(player + seq_player::loopCount), -1) << "a count of -1 loops for ever";
}

}  // namespace
}  // namespace audio_test
