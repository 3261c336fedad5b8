// Channel start: the bank and chance checks, free channels, stealing by priority, the
// sound's allocation and the record's fields.

#include <gtest/gtest.h>

#include "../../audio/sound_player_records.hpp"
#include "sound_fixture.hpp"

namespace sound_test {
namespace {

namespace al = game::al;

using ChannelStartTest = ChannelTest;

// The layer's priority 20 is doubled for the allocation, and its sound number 3 selects the sound
// 0x20 bytes per number past the first. The 0x4000 bits of its flags become the curve, while the
// other bits stay in the record's flags.
TEST_F(ChannelStartTest, StartAllocatesTheSoundAndFillsTheRecordFromLayerAndRequest) {
    put_u16(m + mgr::current_id, 300);
    put_u32(m + mgr::current_owner, 42);
    put_f32(m + mgr::pitch_multiplier, 1.25f);
    put_u32(m + mgr::frame_counter, 5);
    put_u32(m + mgr::serial_counter, 10);
    const std::uint32_t rec = layer(0, 3, 20, 0x4000 | 0x0405);
    put_u8(rec + game::snd_layer::fx_mix, 0xF9);  // -7

    // The arguments are the channel table, the layer, an entry number whose low 16 bits become
    // entry_index, and the play handle.
    call(game::snd_chan_start, {table, rec, 0x12345, 77});

    const std::uint32_t chan = channel(0);
    ASSERT_EQ(v0(), chan);
    const std::int16_t slot = channel_sound(0);
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(u32_at(sound_state(slot) + al::sound_state::sound), 0x80530200u + 0x20 * 3);
    EXPECT_EQ(s16_at(sound_state(slot) + al::sound_state::priority), 40);  // 20 * 2.0
    // Once the start returns, the pending channel names the new record, index 0.
    EXPECT_EQ(s16_at(m + mgr::pending_channel), 0);
    EXPECT_EQ(s16_at(m + mgr::allocation_count), 1);
    // The serial counter moves on by one, and the record keeps the value the counter had before,
    // 10.
    EXPECT_EQ(u32_at(m + mgr::serial_counter), 11u);
    // Every lock taken during the start has been released.
    EXPECT_EQ(lock_count(), 0);
    // busy holds the allocated sound slot, here 0.
    EXPECT_EQ(s32_at(chan + ch::busy), 0);
    EXPECT_EQ(s32_at(chan + ch::serial), 10);
    EXPECT_EQ(s32_at(chan + ch::play_handle), 77);
    EXPECT_EQ(s32_at(chan + ch::sound_id), 300);
    EXPECT_EQ(s32_at(chan + ch::owner), 42);
    EXPECT_EQ(f32_at(chan + ch::pitch_multiplier), 1.25f);
    EXPECT_EQ(s16_at(chan + ch::priority), 20);
    EXPECT_EQ(s16_at(chan + ch::sound_number), 3);
    EXPECT_EQ(s16_at(chan + ch::entry_index), 0x2345);
    EXPECT_EQ(s16_at(chan + ch::fx_mix), -7);
    EXPECT_EQ(u32_at(chan + ch::start_frame), 5u);
    EXPECT_EQ(static_cast<std::int8_t>(u8_at(chan + ch::curve)), 1);
    EXPECT_EQ(u32_at(chan + ch::flags), 0x0405u);
    EXPECT_EQ(s32_at(chan + ch::volume), 32000);
    EXPECT_EQ(s16_at(chan + ch::pan), 0x40);
    EXPECT_EQ(s32_at(chan + ch::exclusive), 0);
    EXPECT_EQ(s32_at(chan + ch::master_scaled), 1);
}

// Writing id 300 into the exclusive word and into the last entry of the unscaled list shows that
// the whole list is searched. The channel becomes exclusive and is no longer master scaled.
TEST_F(ChannelStartTest, ExclusiveAndUnscaledIdsAreMarked) {
    put_u32(0x8010314C, 300);
    put_u32(0x80103150 + 4 * 11, 300);  // the last of the twelve unscaled ids
    put_u16(m + mgr::current_id, 300);
    const std::uint32_t chan = start(layer(0, 1, 10));
    ASSERT_NE(chan, 0u);
    EXPECT_EQ(s32_at(chan + ch::exclusive), 1);
    EXPECT_EQ(s32_at(chan + ch::master_scaled), 0);
}

// A sound number equal to sound_count is one past the last sound. It is refused without any lock
// or unlock, and the record stays free. sound_count - 1 is accepted under one lock and unlock
// pair.
TEST_F(ChannelStartTest, SoundNumbersOutsideTheInstrumentAreRefusedBeforeTheLock) {
    log_calls(game::snd_lock, "lock", 1);
    log_calls(game::snd_unlock, "unlock", 1);
    EXPECT_EQ(start(layer(0, sound_count, 10)), 0u);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(s32_at(channel(0) + ch::busy), -1);
    EXPECT_EQ(start(layer(1, sound_count - 1, 10)), channel(0));
    EXPECT_EQ(call_names(), (std::vector<std::string>{"lock", "unlock"}));
}

// The result must survive the lock's return, which may leave its own v0 behind.
TEST_F(ChannelStartTest, TheChannelIsReturnedWhateverTheUnlockLeavesInV0) {
    // Unlock is made to leave 0 in v0, so a start that read its result back from v0 afterwards
    // would return 0.
    fake(game::snd_unlock, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    EXPECT_EQ(start(layer(0, 1, 10)), channel(0));
}

// One chance case: the layer's chance, the faked draw, whether the sound plays and whether a draw
// happens.
struct ChanceCase {
    std::int8_t chance;
    std::int32_t drawn;
    bool plays;
    bool draws;
};

class ChanceTest : public ChannelTest, public ::testing::WithParamInterface<ChanceCase> {};

TEST_P(ChanceTest, PlaysWhenTheDrawnValueModHundredIsBelowTheChance) {
    const ChanceCase& c = GetParam();
    int draws = 0;
    fake(game::math_rand_alt, [&](std::uint8_t*, MipsContext* ctx) {
        ++draws;
        vexo::return_s32(ctx, c.drawn);
    });
    const std::uint32_t chan = start(layer(0, 1, 10, 0, c.chance));
    EXPECT_EQ(chan != 0, c.plays);
    EXPECT_EQ(draws, c.draws ? 1 : 0);
    // Locks stay balanced whether or not the sound plays.
    EXPECT_EQ(lock_count(), 0);
}

// Chance 100 plays without drawing, and chances 0 and -5 draw but can never win. 136 % 100 = 36 <
// 37 plays, 237 % 100 = 37 does not, and 98 < 99 plays.
INSTANTIATE_TEST_SUITE_P(Cases, ChanceTest,
                         ::testing::Values(ChanceCase{100, 0, true, false}, ChanceCase{0, 0, false, true},
                                           ChanceCase{-5, 0, false, true}, ChanceCase{37, 136, true, true},
                                           ChanceCase{37, 237, false, true}, ChanceCase{99, 98, true, true}));

// Every sound slot already holds a sound, so the allocation fails and the start is rolled back.
// The record, the pending channel and the serial counter all keep their free values.
TEST_F(ChannelStartTest, FailedAllocationLeavesTheChannelFree) {
    for (std::int32_t slot = 0; slot < max_sounds; ++slot) put_u32(sound_state(slot) + al::sound_state::sound, 0x80530200);
    EXPECT_EQ(start(layer(0, 1, 10)), 0u);
    EXPECT_EQ(s32_at(channel(0) + ch::busy), -1);
    EXPECT_EQ(s32_at(channel(0) + ch::serial), -1);
    EXPECT_EQ(s16_at(m + mgr::pending_channel), -1);
    EXPECT_EQ(channel_sound(0), -1);
    EXPECT_EQ(u32_at(m + mgr::serial_counter), 0u);
    EXPECT_EQ(lock_count(), 0);
}

// One steal case: the priorities of the sixteen busy channels, the wanted priority and the index
// expected to be stopped.
struct StealCase {
    const char* name;
    std::int8_t priorities[16];
    std::int8_t wanted;
    std::int32_t victim;  // -1: nobody is stolen
};

class StealTest : public ChannelTest, public ::testing::WithParamInterface<StealCase> {};

TEST_P(StealTest, AFullTableGivesUpItsLowestPriorityChannel) {
    const StealCase& c = GetParam();
    fill_channels(c.priorities);
    // Moves past the frame the channels started in, so a stop can reach the player.
    advance_frame();
    put_u32(m + mgr::serial_counter, 50);
    // The new sound goes to the waiting record 16, which is marked busy 99 until the victim has
    // stopped.
    const std::uint32_t chan = start(layer(16, 2, c.wanted), 88);
    for (std::int32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(s32_at(channel(static_cast<std::uint32_t>(i)) + ch::stop_request), i == c.victim ? 1 : 0) << i;
    }
    if (c.victim == -1) {
        EXPECT_EQ(chan, 0u);
        EXPECT_EQ(s32_at(channel(16) + ch::busy), -1);
        return;
    }
    EXPECT_EQ(queued_kinds().back(), al::AL_SNDP_STOP_EVT);
    ASSERT_EQ(chan, channel(16));
    EXPECT_EQ(s32_at(chan + ch::busy), 99);
    EXPECT_EQ(s32_at(chan + ch::play_handle), 88);
    EXPECT_EQ(s32_at(chan + ch::serial), 50);
    EXPECT_EQ(s16_at(chan + ch::priority), c.wanted);
    EXPECT_EQ(s16_at(m + mgr::pending_channel), -1);
}

// Only a strictly lower priority is stolen, and among equal lowest priorities the last one wins
// (13 over 1 and 5). Channels at priority 100 are passed over even when the wanted 120 is higher.
INSTANTIATE_TEST_SUITE_P(
    Cases, StealTest,
    ::testing::Values(
        StealCase{"LowestWins", {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30}, 50, 15},
        StealCase{"LaterOfEqualLowest", {30, 10, 30, 30, 30, 10, 30, 30, 30, 30, 30, 30, 30, 10, 30, 30}, 50, 13},
        StealCase{"NoneLower", {50, 60, 70, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50}, 50, -1},
        StealCase{"NeverStealsPriorityHundred",
                  {100, 100, 100, 110, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}, 120, 3},
        StealCase{"OnlyPriorityHundredBelow",
                  {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}, 120, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// With record 16 already waiting, the start fails, yet channel 15 at priority 5 is still stopped
// and its play handle is cleared.
TEST_F(ChannelStartTest, AStealWithTheWaitingSlotTakenStillStopsTheVictim) {
    const std::int8_t priorities[16] = {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 5};
    fill_channels(priorities);
    put_u32(channel(16) + ch::busy, 99);
    advance_frame();
    EXPECT_EQ(start(layer(16, 2, 50)), 0u);
    EXPECT_EQ(s32_at(channel(15) + ch::stop_request), 1);
    EXPECT_EQ(s32_at(channel(15) + ch::play_handle), -1);
}

}  // namespace
}  // namespace sound_test
