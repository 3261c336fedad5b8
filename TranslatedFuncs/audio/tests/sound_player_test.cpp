// The sound player: slot bookkeeping, the requests posted by the API, and a sound's road
// through attack, decay and release on its voice.

#include <gtest/gtest.h>

#include <bit>

#include "acodec_records.hpp"
#include "game/functions.hpp"
#include "players_fixture.hpp"
#include "records.hpp"
#include "sequence_records.hpp"
#include "sound_player_records.hpp"

namespace audio_test {
namespace {

using namespace game::al;

// A player with three sound slots and a queue of 16 events, built on the heap and synthesizer that
// PlayersTest provides. The slots live in an array at sndState.
class SoundPlayerTest : public PlayersTest {
protected:
    static constexpr std::uint32_t player = 0x80380000;
    static constexpr std::uint32_t config = 0x80380100;

    void SetUp() override {
        PlayersTest::SetUp();
        put_u32(config + sndp_config::maxSounds, 3);
        put_u32(config + sndp_config::maxEvents, 16);
        put_u32(config + sndp_config::heap, heap_addr);
        call(game::alSndpNew, {player, config});
    }

    std::uint32_t slot(std::int32_t index) const {
        // Slot i lies sound_state::size bytes past slot i - 1 in the sndState array.
        return u32_at(player + snd_player::sndState) + static_cast<std::uint32_t>(index) * sound_state::size;
    }
    std::int32_t slot_state(std::int32_t index) const { return s32_at(slot(index) + sound_state::state); }

    // A sound on slot `index`, selected as the target.
    std::int32_t select(std::uint32_t snd) {
        // Allocation returns the slot index in v0, or 0xFFFFFFFF when every slot is taken.
        // SetSound then makes that index the target of later API calls.
        call(game::alSndpAllocate, {player, snd});
        const auto index = static_cast<std::int32_t>(v0());
        call(game::alSndpSetSound, {player, index});
        return index;
    }

    // The synthesizer's service of the player at its call time; returns the time to the
    // next call and advances the test's clock.
    std::int32_t service() {
        // v0 holds the microseconds until the handler wants its next call. Adding it to now keeps
        // the test's clock on the handler's schedule; the Play test puts the start at 16000, since
        // 16000 + 5000 + 10000 + 1000 + 3000 = 35000.
        call(game::_sndpVoiceHandler, {player});
        const auto delta = static_cast<std::int32_t>(v0());
        now += delta;
        return delta;
    }

    std::uint32_t queue() const { return player + snd_player::evtq; }

    // Time of the handler's next call, from creation.
    std::int32_t now = snd_player::frame_time;
};

// Creation links the player at the synthesizer's head with its handler. It schedules the first API
// tick 16000 µs out, with nothing queued, no sound in any slot and no target.
TEST_F(SoundPlayerTest, CreationRegistersThePlayerAndWaitsForTheFirstTick) {
    EXPECT_EQ(u32_at(synth_addr + synth::head), player);
    EXPECT_EQ(u32_at(player + player::handler), snd_player::handler_address);
    EXPECT_EQ(u32_at(player + player::clientData), player);
    EXPECT_EQ(u32_at(player + snd_player::drvr), synth_addr);
    EXPECT_EQ(s32_at(player + snd_player::target), -1);
    EXPECT_EQ(s16_at(player + snd_player::nextEvent), AL_SNDP_API_EVT);
    EXPECT_EQ(s32_at(player + snd_player::nextDelta), 16000);
    EXPECT_TRUE(pending(queue()).empty());
    for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(u32_at(slot(i) + sound_state::sound), 0u);
}

// With maxSounds at 3, the fourth allocation returns -1, seen as 0xFFFFFFFF.
TEST_F(SoundPlayerTest, AllocationFillsTheFirstFreeSlotUntilNoneIsLeft) {
    const std::uint32_t snd = sound(envelope(1000, 1000, 1000, 127, 100), 0, 64, 100);
    for (std::int32_t i = 0; i < 3; ++i) {
        call(game::alSndpAllocate, {player, snd});
        EXPECT_EQ(v0(), static_cast<std::uint32_t>(i));
    }
    call(game::alSndpAllocate, {player, snd});
    EXPECT_EQ(v0(), 0xFFFFFFFFu);

    // A new slot takes the sound's pan of 64 and scales its volume of 100 to 100 × 32767 / 127 =
    // 25800. Its priority is 5 and its fxMix 0.
    EXPECT_EQ(u32_at(slot(1) + sound_state::sound), snd);
    EXPECT_EQ(s16_at(slot(1) + sound_state::priority), 5);
    EXPECT_EQ(f32_at(slot(1) + sound_state::pitch), initial_pitch);
    EXPECT_EQ(u8_at(slot(1) + sound_state::pan), 64);
    EXPECT_EQ(u8_at(slot(1) + sound_state::fxMix), 0);
    EXPECT_EQ(s16_at(slot(1) + sound_state::vol), 100 * 32767 / 127);

    // Deallocating the target frees the slot and clears the target to -1. The freed slot 1 is then
    // the first free slot again.
    call(game::alSndpSetSound, {player, 1});
    call(game::alSndpDeallocate, {player, 1});
    EXPECT_EQ(u32_at(slot(1) + sound_state::sound), 0u);
    EXPECT_EQ(s32_at(player + snd_player::target), -1);
    call(game::alSndpAllocate, {player, snd});
    EXPECT_EQ(v0(), 1u);
}

// In the handler's clock, the API tick at 16000 starts the sound. The decay follows at 21000, the
// release at 31000 and the release's end at 35000, with API ticks at 32000 and 48000 between.
TEST_F(SoundPlayerTest, PlayRunsAttackDecayAndReleaseWithPitchScaledTimes) {
    const std::uint32_t snd = sound(envelope(10000, 20000, 8000, 100, 50), 0, 74);
    const std::int32_t index = select(snd);
    const std::uint32_t voice = slot(index);
    // bits passes the float's bit pattern as an integer argument.
    call(game::alSndpSetPitch, {player, bits(2.0f)});
    call(game::alSndpSetVol, {player, 12700});
    call(game::alSndpSetFXMix, {player, 30});
    call(game::alSndpPlay, {player});
    EXPECT_EQ(slot_state(index), 0) << "the request waits for the handler";

    EXPECT_EQ(service(), 5000) << "the decay comes after attackTime / pitch";
    // The voice volume is 12700 × the envelope's 100 / 127 = 10000. Priority 5 comes from the
    // allocation.
    EXPECT_EQ(take_calls(), (std::vector<VoiceCall>{{"alloc", voice, {5}},
                                                    {"start", voice, {wave}},
                                                    {"pan", voice, {74}},
                                                    {"vol", voice, {10000, 10000}},
                                                    {"pitch", voice, {bits(2.0f)}},
                                                    {"fx", voice, {30}}}));
    EXPECT_EQ(slot_state(index), 1);

    EXPECT_EQ(service(), 10000) << "the release starts decayTime / pitch later";
    // Decay goes to 12700 × 50 / 127 = 5000 over a decay time of 20000 / pitch 2 = 10000.
    EXPECT_EQ(take_calls(), (std::vector<VoiceCall>{{"vol", voice, {5000, 10000}}}));

    EXPECT_EQ(service(), 1000) << "the API tick at 32000 comes before the end";
    // Release goes to 0 over 8000 / 2 = 4000, so its end is due at 35000, and the slot enters
    // state 2.
    EXPECT_EQ(take_calls(), (std::vector<VoiceCall>{{"vol", voice, {0, 4000}}}));
    EXPECT_EQ(slot_state(index), 2);

    EXPECT_EQ(service(), 3000);
    EXPECT_EQ(now, 35000);
    EXPECT_EQ(take_calls(), (std::vector<VoiceCall>{}));
    // At 35000 the release end stops and frees the voice, and the next call is the API tick at
    // 48000.
    service();
    EXPECT_EQ(take_calls(), (std::vector<VoiceCall>{{"stop", voice, {}}, {"free", voice, {}}}));
    EXPECT_EQ(slot_state(index), 0);
    EXPECT_EQ(now, 48000);
    EXPECT_EQ(s32_at(player + snd_player::curTime), now - snd_player::frame_time);
}

TEST_F(SoundPlayerTest, AHeldDecayLastsUntilStoppedAndSecondRequestsDoNothing) {
    // With envelope::hold as the decay time, the held decay event schedules nothing. The handler's
    // next call after it is therefore the API tick at 32000.
    const std::int32_t index = select(sound(envelope(1000, envelope::hold, 6000, 127, 127), 0));
    const std::uint32_t voice = slot(index);
    call(game::alSndpPlay, {player});
    service();
    take_calls();
    call(game::alSndpPlay, {player});
    EXPECT_EQ(pending(queue()).size(), 1u) << "the tick only: a playing slot takes no play";

    service();  // the decay event: held
    EXPECT_EQ(take_calls(), (std::vector<VoiceCall>{}));
    EXPECT_EQ(now, 32000);

    // The queued stop starts the release at the tick. The deallocation is refused at once, because
    // the slot still plays.
    call(game::alSndpStop, {player});
    call(game::alSndpPlay, {player});
    call(game::alSndpDeallocate, {player, index});
    EXPECT_NE(u32_at(slot(index) + sound_state::sound), 0u) << "a playing slot cannot be freed";
    EXPECT_EQ(service(), 6000);
    EXPECT_EQ(take_calls(), (std::vector<VoiceCall>{{"vol", voice, {0, 6000}}}));
    EXPECT_EQ(slot_state(index), 2);

    // A hand-built stop event goes straight to _handleEvent: its type sits at offset 0 and the
    // slot's address in state. This shows that a stop has no effect on a slot in state 2.
    const std::uint32_t stop = alloc(16);
    put_u16(stop, static_cast<std::uint16_t>(AL_SNDP_STOP_EVT));
    put_u32(stop + sndp_event::state, slot(index));
    call(game::_handleEvent, {player, stop});
    EXPECT_EQ(take_calls(), (std::vector<VoiceCall>{})) << "a stop while stopping does nothing";
    call(game::alSndpPlay, {player});
    EXPECT_EQ(pending(queue()).size(), 1u) << "nor does a play";
}

TEST_F(SoundPlayerTest, AZeroReleaseEndsAtOnceAndRemovesTheSlotsEvents) {
    // A release time of 0 ends the sound in the same service: volume 0 with ramp 0, then stop and
    // free. The decay event still pending from the long attack is taken out of the queue.
    const std::int32_t index = select(sound(envelope(30000, 1000, 0, 127, 127), 0));
    const std::uint32_t voice = slot(index);
    call(game::alSndpPlay, {player});
    service();
    take_calls();
    call(game::alSndpStop, {player});
    service();
    EXPECT_EQ(take_calls(), (std::vector<VoiceCall>{{"vol", voice, {0, 0}}, {"stop", voice, {}}, {"free", voice, {}}}));
    EXPECT_EQ(slot_state(index), 0);
    EXPECT_TRUE(pending(queue()).empty()) << "the decay event is gone";
    EXPECT_EQ(s16_at(player + snd_player::nextEvent), AL_SNDP_API_EVT);
    EXPECT_EQ(s32_at(player + snd_player::nextDelta), 16000) << "the tick keeps its due time";
}

TEST_F(SoundPlayerTest, ValuesChangedWhileStoppedAreOnlyStoredAndPitchHasAFloor) {
    // While the slot is stopped, requests only update the slot.
    const std::int32_t index = select(sound(envelope(1000, 1000, 1000, 127, 127), 0));
    const std::uint32_t voice = slot(index);
    call(game::alSndpSetVol, {player, 1270});
    call(game::alSndpSetPan, {player, 10});
    call(game::alSndpSetPitch, {player, bits(0.0f)});
    call(game::alSndpSetVol, {player, 2540});
    service();
    EXPECT_EQ(take_calls(), (std::vector<VoiceCall>{}));
    EXPECT_EQ(s16_at(slot(index) + sound_state::vol), 2540) << "the later request wins";
    EXPECT_EQ(f32_at(slot(index) + sound_state::pitch), min_pitch);

    // Play then sends the stored values: pan 10, then volume 2540 × 127 / 127 with the ramp 1000,
    // then the floored pitch.
    call(game::alSndpPlay, {player});
    service();
    const std::vector<VoiceCall> calls = take_calls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[2], (VoiceCall{"pan", voice, {10}}));
    EXPECT_EQ(calls[3], (VoiceCall{"vol", voice, {2540, 1000}}));
    EXPECT_EQ(calls[4], (VoiceCall{"pitch", voice, {bits(min_pitch)}}));
    EXPECT_EQ(s16_at(player + snd_player::nextEvent), AL_SNDP_DECAY_EVT);
    EXPECT_EQ(s32_at(player + snd_player::nextDelta), 8000) << "attackTime / minimum pitch";
}

TEST_F(SoundPlayerTest, ChangesWhilePlayingReachTheVoice) {
    // The sound's volume of 127 scales to 32767. The decay due at the same call uses 32767 × 64 /
    // 127 = 16512, and SetVol 127 then gives 127 × 64 / 127 = 64 at the decay level.
    const std::int32_t index = select(sound(envelope(1000, 1000, 1000, 127, 64), 0, 100));
    const std::uint32_t voice = slot(index);
    call(game::alSndpPlay, {player});
    service();
    take_calls();
    call(game::alSndpSetPan, {player, 120});
    call(game::alSndpSetVol, {player, 127});
    call(game::alSndpSetPitch, {player, bits(1.5f)});
    call(game::alSndpSetFXMix, {player, 9});
    service();
    EXPECT_EQ(take_calls(), (std::vector<VoiceCall>{{"vol", voice, {32767 * 64 / 127, 1000}},
                                                    {"pan", voice, {127}},
                                                    {"vol", voice, {64, 1000}},
                                                    {"pitch", voice, {bits(1.5f)}},
                                                    {"fx", voice, {9}}}))
        << "the decay due first, then the requests in the order made; the pan 120 + 100 - 64 is limited";
}

TEST_F(SoundPlayerTest, PriorityAndStateAreSetAndReadAtOnce) {
    const std::int32_t index = select(sound(envelope(1000, 1000, 1000, 127, 127), 0));
    // Only the low 8 bits are kept, so 0x1F9 becomes 0xF9. The value is written at once, without
    // the handler, and the voice is later allocated with it.
    call(game::alSndpSetPriority, {player, index, 0x1F9});
    EXPECT_EQ(s16_at(slot(index) + sound_state::priority), 0xF9);
    // GetState returns the target's state: 0 before play, and 1 once the handler has started it.
    call(game::alSndpGetState, {player});
    EXPECT_EQ(v0(), 0u);
    call(game::alSndpPlay, {player});
    service();
    call(game::alSndpGetState, {player});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(take_calls().front(), (VoiceCall{"alloc", slot(index), {0xF9}}));
}

TEST_F(SoundPlayerTest, TimeDividedByPitch) {
    struct Case {
        std::int32_t time;
        float ratio;
        std::int32_t expected;
    };
    // Truncates toward zero: -7 / 2 = -3.5 gives -3, and 1000 / 3 gives 333. It limits to
    // 0x7FFFFFFF when the quotient is too large (2e9 / 0.5 = 4e9) or the divisor is 0.
    for (const Case& c : {Case{10000, 2.0f, 5000}, Case{-7, 2.0f, -3}, Case{1000, 3.0f, 333}, Case{2000000000, 0.5f, 0x7FFFFFFF},
                          Case{5, 0.0f, 0x7FFFFFFF}}) {
        call(game::_DivS32ByF32, {c.time, bits(c.ratio)});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), c.expected) << c.time << " / " << c.ratio;
    }
}

TEST_F(SoundPlayerTest, StreamBlocksLeftAndStop) {
    // blocksLeft is read from the codec state, and acodec_stop sets it to 0.
    put_u32(game::acodec::state_address + game::acodec::state::blocksLeft, 7);
    call(game::acodec_blocks_left);
    EXPECT_EQ(v0(), 7u);
    call(game::acodec_stop);
    call(game::acodec_blocks_left);
    EXPECT_EQ(v0(), 0u);
}

}  // namespace
}  // namespace audio_test
