// Voices: binding to physical voices, stealing, releasing, and the messages the players
// post to them.

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <vector>

#include "audio_test.hpp"
#include "game/functions.hpp"
#include "records.hpp"
#include "synth_fixture.hpp"
#include "vexo/memory.hpp"

namespace audio_test {
namespace {

using namespace game::al;

// The delta, type and two data words of one queued parameter record, compared as a whole so a test
// can state a voice's queue as one list.
struct Queued {
    std::int32_t delta;
    std::int16_t type;
    std::int32_t data;
    std::int32_t moredata;
    bool operator==(const Queued&) const = default;
};

// Lets GoogleTest print a Queued in failure messages.
void PrintTo(const Queued& q, std::ostream* os) {
    *os << "{delta " << q.delta << ", type " << q.type << ", data " << q.data << ", moredata " << q.moredata << "}";
}

class VoicesTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        // The tests below rely on the built synthesizer having two physical voices and eight
        // parameter records: taking seven leaves one, taking eight leaves none.
        synth = std::make_unique<SynthFixture>(rdram, &ctx);
        synth->build(2, 8);
        // With the player time at 4800, every message is due at 4800 plus the physical voice's
        // offset.
        put_u32(synth_record + synth::paramSamples, 4800);
    }
    void TearDown() override {
        synth.reset();
        AudioTest::TearDown();
    }

    // Physical voice i of the array.
    std::uint32_t pv(std::uint32_t i) const {
        // The auxiliary bus's source slots hold each voice's envelope mixer in array order;
        // subtracting the mixer's offset gives the physical voice's address.
        const std::uint32_t mixers = u32_at(u32_at(synth_record + synth::auxBus) + bus::sources);
        return u32_at(mixers + 4 * i) - pvoice::envmixer;
    }

    // Binds the fixture's voice at index through alSynAllocVoice with the given priority, effect
    // bus 3 and the unity flag; returns true when v0 is 1.
    bool allocate(std::int32_t index, std::int16_t priority, std::uint8_t unity = 0) {
        put_u16(voice_config_record + voice_config::priority, static_cast<std::uint16_t>(priority));
        put_u16(voice_config_record + voice_config::fxBus, 3);
        put_u8(voice_config_record + voice_config::unityPitch, unity);
        call(game::alSynAllocVoice, {synth_record, synth->voice(index), voice_config_record});
        return v0() == 1;
    }

    std::uint32_t pvoice_of(std::int32_t index) const { return u32_at(synth->voice(index) + voice::pvoice); }

    // The records pending on a physical voice's envelope mixer.
    std::vector<Queued> queued(std::uint32_t physical) const {
        std::vector<Queued> list;
        // Follows each record's next link from the mixer's control list, keeping list order.
        for (std::uint32_t r = u32_at(physical + pvoice::envmixer + env_mixer::ctrlList); r != 0; r = u32_at(r + param::next)) {
            list.push_back({s32_at(r + param::delta), s16_at(r + param::type), s32_at(r + param::data),
                            s32_at(r + param::moredata)});
        }
        return list;
    }

    std::uint32_t first_queued(std::uint32_t physical) const {
        return u32_at(physical + pvoice::envmixer + env_mixer::ctrlList);
    }

    std::unique_ptr<SynthFixture> synth;
};

TEST_F(VoicesTest, AllocationTakesTheMostRecentlyLinkedFreeVoice) {
    // Filling voice 0 with ones shows which fields allocation writes; clientPrivate must keep its
    // value.
    for (std::uint32_t i = 0; i < voice::size; i += 4) put_u32(synth->voice(0) + i, 0xFFFFFFFF);
    put_u32(synth->voice(0) + voice::clientPrivate, 0x1234);
    ASSERT_TRUE(allocate(0, 5, 1));
    // The free list starts with pv(1), so allocation hands it out and pv(0) stays free.
    EXPECT_EQ(pvoice_of(0), pv(1));
    EXPECT_EQ(u32_at(pv(1) + pvoice::vvoice), synth->voice(0));
    EXPECT_EQ(s32_at(pv(1) + pvoice::offset), 0);
    EXPECT_EQ(u32_at(synth_record + synth::pAllocList), pv(1));
    EXPECT_EQ(u32_at(synth_record + synth::pFreeList), pv(0));
    EXPECT_EQ(s16_at(synth->voice(0) + voice::priority), 5);
    EXPECT_EQ(s16_at(synth->voice(0) + voice::unityPitch), 1);
    EXPECT_EQ(s16_at(synth->voice(0) + voice::fxBus), 3);
    EXPECT_EQ(s16_at(synth->voice(0) + voice::state), 0);
    EXPECT_EQ(u32_at(synth->voice(0) + voice::table), 0u);
    EXPECT_EQ(u32_at(synth->voice(0) + voice::clientPrivate), 0x1234u);
}

TEST_F(VoicesTest, WithEveryOwnerOfHigherPriorityNothingIsAllocated) {
    ASSERT_TRUE(allocate(0, 5));
    ASSERT_TRUE(allocate(1, 6));
    // Priority 4 is below both owners (5 and 6), so the scan finds no candidate: no voice changes
    // hands and nothing is queued.
    EXPECT_FALSE(allocate(2, 4));
    EXPECT_EQ(pvoice_of(2), 0u);
    EXPECT_TRUE(queued(pv(0)).empty());
    EXPECT_TRUE(queued(pv(1)).empty());
}

TEST_F(VoicesTest, AStealTakesTheLowestPriorityVoiceNearestTheEndAndFadesItOut) {
    ASSERT_TRUE(allocate(0, 3));  // pv(1), later moved behind pv(0) in the allocated list
    ASSERT_TRUE(allocate(1, 3));  // pv(0), now first in the allocated list
    ASSERT_EQ(u32_at(synth_record + synth::pAllocList), pv(0));

    // The scan of the allocated list matches pv(0) and then pv(1), both at priority 3 with offset
    // 0; the later match wins, so pv(1) is taken from voice 0.
    ASSERT_TRUE(allocate(2, 3));
    EXPECT_EQ(pvoice_of(2), pv(1));
    EXPECT_EQ(pvoice_of(0), 0u);
    EXPECT_EQ(pvoice_of(1), pv(0));
    EXPECT_EQ(s32_at(pv(1) + pvoice::offset), 512);
    EXPECT_EQ(u32_at(pv(1) + pvoice::vvoice), synth->voice(2));
    // The fade sets volume 0 (type 11) over 448 samples from now, and the stop (type 15) follows
    // 512 samples later.
    EXPECT_EQ(queued(pv(1)), (std::vector<Queued>{{4800, 11, 0, 448}, {4800 + 512, 15, 0, 0}}));

    // The new owner's messages come 512 samples after the fade began.
    call(game::alSynStartVoice, {synth_record, synth->voice(2), 0x80400000});
    // Its delta is 4800 plus the 512 offset stored on the stolen voice.
    EXPECT_EQ(queued(pv(1)).back().delta, 4800 + 512);
    EXPECT_EQ(queued(pv(1)).back().type, 14);

    // A voice taken by a steal cannot be stolen again.
    EXPECT_TRUE(allocate(3, 3));
    EXPECT_EQ(pvoice_of(3), pv(0));
}

TEST_F(VoicesTest, AStealWithoutASecondRecordQueuesOnlyTheFade) {
    ASSERT_TRUE(allocate(0, 3));
    ASSERT_TRUE(allocate(1, 3));
    // Taking seven of the eight records leaves one: the fade gets it and the stop finds the pool
    // empty.
    for (int i = 0; i < 7; ++i) call(game::__allocParam);
    ASSERT_TRUE(allocate(2, 3));
    EXPECT_EQ(queued(pv(1)), (std::vector<Queued>{{4800, 11, 0, 448}}));
}

TEST_F(VoicesTest, FreeingAStolenVoiceWaitsForItsMessagesAnyOtherGoesAtOnce) {
    ASSERT_TRUE(allocate(0, 3));
    ASSERT_TRUE(allocate(1, 3));
    ASSERT_TRUE(allocate(2, 4));  // steals pv(1)
    // pv(1) carries the 512 offset, so the release becomes a type 0 record naming pv(1), due at
    // 4800 + 512 and queued after the fade and stop; the lame list stays empty.
    call(game::alSynFreeVoice, {synth_record, synth->voice(2)});
    EXPECT_EQ(pvoice_of(2), 0u);
    const std::vector<Queued> q = queued(pv(1));
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[2].delta, 4800 + 512);
    EXPECT_EQ(q[2].type, 0);
    EXPECT_EQ(static_cast<std::uint32_t>(q[2].data), pv(1));
    EXPECT_EQ(u32_at(synth_record + synth::pLameList), 0u);

    // pv(0) was never stolen (its offset is 0), so it moves to the lame list at once.
    call(game::alSynFreeVoice, {synth_record, synth->voice(1)});
    EXPECT_EQ(pvoice_of(1), 0u);
    EXPECT_EQ(u32_at(synth_record + synth::pLameList), pv(0));
    // A released voice is the first one handed out again.
    ASSERT_TRUE(allocate(3, 0));
    EXPECT_EQ(pvoice_of(3), pv(0));

    call(game::alSynFreeVoice, {synth_record, synth->voice(0)});  // has no physical voice: nothing
    // The lame list is empty because allocate(3, 0) moved pv(0) to the allocated list, and voice 0
    // lost its physical voice in the steal.
    EXPECT_EQ(u32_at(synth_record + synth::pLameList), 0u);
}

TEST_F(VoicesTest, MessagesCarryTheirValuesAndThePlayerTime) {
    ASSERT_TRUE(allocate(0, 1, 1));
    const std::uint32_t p = pv(1);
    // Every message here is due at 4800, since this voice was not taken by a steal.
    call(game::alSynSetPitch, {synth_record, synth->voice(0), std::bit_cast<std::uint32_t>(1.5f)});
    // Pan keeps only the low byte, so 0x1FF becomes 0xFF.
    call(game::alSynSetPan, {synth_record, synth->voice(0), 0x1FF});
    // Mix bytes with the top bit set are negated as s8: 0xC0 (-64) gives 64, 0x80 (-128) gives
    // 128, and 0x25 stays 37.
    call(game::alSynSetFXMix, {synth_record, synth->voice(0), 0xC0});
    call(game::alSynSetFXMix, {synth_record, synth->voice(0), 0x80});
    call(game::alSynSetFXMix, {synth_record, synth->voice(0), 0x25});
    // 0xFFFF8123 is cut to the s16 value -0x7EDD and sign-extended into the data word.
    call(game::alSynSetVol, {synth_record, synth->voice(0), 0xFFFF8123, 300});  // 9.6 samples: ramp 0
    call(game::alSynSetVol, {synth_record, synth->voice(0), 0x1000, 1400});     // 45 samples: ramp 32
    call(game::alSynStopVoice, {synth_record, synth->voice(0)});
    EXPECT_EQ(queued(p), (std::vector<Queued>{{4800, 7, std::bit_cast<std::int32_t>(1.5f), 0},
                                              {4800, 12, 0xFF, 0},
                                              {4800, 16, 64, 0},
                                              {4800, 16, 128, 0},
                                              {4800, 16, 0x25, 0},
                                              {4800, 11, -0x7EDD, 0},
                                              {4800, 11, 0x1000, 32},
                                              {4800, 15, 0, 0}}));
}

TEST_F(VoicesTest, StartMessagesCarryTheUnityFlagAndTheWave) {
    ASSERT_TRUE(allocate(0, 1, 1));
    const std::uint32_t p = pv(1);
    call(game::alSynStartVoice, {synth_record, synth->voice(0), 0x80400000});
    std::uint32_t r = first_queued(p);
    EXPECT_EQ(s16_at(r + param::type), 14);
    EXPECT_EQ(s16_at(r + param::unity), 1);
    EXPECT_EQ(u32_at(r + param::start_wave), 0x80400000u);

    // The stack words are volume 0x7000, pan 0x45, mix 0xF0 (s8 -16, stored as 0x10) and 3000
    // microseconds, which is stored as 96 samples.
    call(game::alSynStartVoiceParams, {synth_record, synth->voice(0), 0x80400040, std::bit_cast<std::uint32_t>(0.5f),
                                       0x7000, 0x45, 0xF0, 3000});
    // The second record is linked behind the start record and ends the list.
    r = u32_at(r + param::next);
    EXPECT_EQ(s32_at(r + param::delta), 4800);
    EXPECT_EQ(s16_at(r + param::type), 13);
    EXPECT_EQ(s16_at(r + param::unity), 1);
    EXPECT_EQ(f32_at(r + param::alt_pitch), 0.5f);
    EXPECT_EQ(s16_at(r + param::alt_volume), 0x7000);
    EXPECT_EQ(u8_at(r + param::alt_pan), 0x45);
    EXPECT_EQ(u8_at(r + param::alt_fxMix), 0x10);
    EXPECT_EQ(s32_at(r + param::alt_samples), 96);
    EXPECT_EQ(u32_at(r + param::alt_wave), 0x80400040u);
    EXPECT_EQ(u32_at(r + param::next), 0u);
}

TEST_F(VoicesTest, MessagesToAVoiceWithoutPhysicalVoiceOrRecordAreDropped) {
    const std::uint32_t pool = u32_at(synth_record + synth::paramList);
    // Voice 0 has no physical voice yet, so the message is dropped before any record is taken from
    // the pool.
    call(game::alSynSetPan, {synth_record, synth->voice(0), 10});
    EXPECT_EQ(u32_at(synth_record + synth::paramList), pool);

    ASSERT_TRUE(allocate(0, 1));
    // Draining all eight records makes both messages below find the pool empty.
    for (int i = 0; i < 8; ++i) call(game::__allocParam);
    call(game::alSynSetPan, {synth_record, synth->voice(0), 10});
    call(game::alSynStartVoiceParams, {synth_record, synth->voice(0), 0x80400040, 0, 0, 0, 0, 0});
    EXPECT_TRUE(queued(pv(1)).empty());
}

TEST_F(VoicesTest, SetPriorityChangesOnlyThePriority) {
    ASSERT_TRUE(allocate(0, 1));
    // The priority is stored as 16 bits, so 0x12345 becomes 0x2345, and no message is posted.
    call(game::alSynSetPriority, {synth_record, synth->voice(0), 0x12345});
    EXPECT_EQ(s16_at(synth->voice(0) + voice::priority), 0x2345);
    EXPECT_TRUE(queued(pv(1)).empty());
}

TEST_F(VoicesTest, AddPlayerPutsThePlayerFirstDueNow) {
    const std::uint32_t second = 0x802F0200;
    put_u32(synth_record + synth::curSamples, 777);
    // The new player becomes the list head, linked in front of the fixture's player. Its
    // samplesLeft is set to the current sample count, 777, so it is due now.
    call(game::alSynAddPlayer, {synth_record, second});
    EXPECT_EQ(u32_at(synth_record + synth::head), second);
    EXPECT_EQ(u32_at(second + player::next), player_record);
    EXPECT_EQ(s32_at(second + player::samplesLeft), 777);
}

}  // namespace
}  // namespace audio_test
