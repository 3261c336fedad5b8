// The channel table: set-up and volume curve, stop and release sequences.

#include <gtest/gtest.h>

#include "../../audio/sound_player_records.hpp"
#include "sound_fixture.hpp"

namespace sound_test {
namespace {

namespace al = game::al;

using ChannelTableTest = ChannelTest;

// Entry 90 - i holds (i / 2)^5 cut to an integer. For example, i = 3 gives 7, i = 4 gives 32, and
// i = 20 gives 100000, of which only the low 16 bits are kept.
TEST_F(ChannelTableTest, VolumeCurveIsWrittenFromTheTopStepDownWithTruncatedLowHalves) {
    const std::uint32_t curve = game::snd_volume_curve::address;
    EXPECT_EQ(s16_at(curve + 2 * 90), 0);            // i = 0
    EXPECT_EQ(s16_at(curve + 2 * 87), 7);            // 1.5^5 = 7.59375
    EXPECT_EQ(s16_at(curve + 2 * 86), 32);           // 2^5
    EXPECT_EQ(s16_at(curve + 2 * 70), static_cast<std::int16_t>(100000 & 0xFFFF));  // 10^5: its low 16 bits
}

// Records 0 and 15 and the waiting record 16 are checked, and the table's first word points at the
// manager.
TEST_F(ChannelTableTest, SetUpLeavesEveryRecordFreeAndLinkedToTheManager) {
    EXPECT_EQ(u32_at(table), m);
    for (std::int32_t i : {0, 15, 16}) {
        const std::uint32_t c = channel(static_cast<std::uint32_t>(i));
        EXPECT_EQ(s32_at(c + ch::index), i);
        EXPECT_EQ(u32_at(c + ch::manager), m);
        EXPECT_EQ(s32_at(c + ch::busy), -1);
        EXPECT_EQ(s32_at(c + ch::serial), -1);
        EXPECT_EQ(s16_at(c + ch::sound_number), -1);
        EXPECT_EQ(s32_at(c + ch::owner), -1);
        EXPECT_EQ(s32_at(c + ch::master_scaled), 1);
        EXPECT_EQ(f32_at(c + ch::doppler_factor), 1.0f);
    }
}

// Reset works on any record, here one outside the table with index -1. It loads both the distance
// factor and the pitch multiplier from the same float.
TEST_F(ChannelTableTest, ResetTakesItsOwnFactorAndIndex) {
    put_f32(0x800F97C4, 0.75f);
    const std::uint32_t node = 0x80540000;
    call(game::snd_chan_reset, {node, m, word(-1)});
    EXPECT_EQ(s32_at(node + ch::index), -1);
    EXPECT_EQ(f32_at(node + ch::distance_factor), 0.75f);
    EXPECT_EQ(f32_at(node + ch::pitch_multiplier), 0.75f);
    EXPECT_EQ(s32_at(node + game::snd_channel::spare_b), -1);
}

// One stop case: whether the channel started in the current frame, the player's state, whether a
// stop event is expected and the play handle left afterwards.
struct StopCase {
    const char* name;
    bool started_this_frame;
    std::int32_t player_state;
    bool stop_sent;
    std::int32_t handle_after;
};

class StopSequenceTest : public ChannelTest, public ::testing::WithParamInterface<StopCase> {};

// A stop always raises stop_request and drops the followed source. The stop event and the cleared
// handle need a later frame, and a sound that has already stopped gets no event but still loses
// its handle.
TEST_P(StopSequenceTest, TellsThePlayerOnlyAfterTheStartFrame) {
    const StopCase& c = GetParam();
    const std::uint32_t chan = start_playing(layer(0, 1, 10));
    ASSERT_NE(chan, 0u);
    put_u32(chan + ch::play_handle, 7);
    put_u32(chan + ch::position_source, 0x80700000);
    set_player_state(channel_sound(0), c.player_state);
    if (!c.started_this_frame) advance_frame();
    const auto queued = queued_kinds().size();
    call(game::snd_chan_stop_index, {table, 0});
    EXPECT_EQ(s32_at(chan + ch::stop_request), 1);
    EXPECT_EQ(u32_at(chan + ch::position_source), 0u);
    EXPECT_EQ(s32_at(chan + ch::play_handle), c.handle_after);
    EXPECT_EQ(queued_kinds().size() - queued, c.stop_sent ? 1u : 0u);
    if (c.stop_sent) {
        EXPECT_EQ(queued_kinds().back(), al::AL_SNDP_STOP_EVT);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StopSequenceTest,
    ::testing::Values(StopCase{"PlayingLater", false, al::sound_state::playing, true, -1},
                      StopCase{"AlreadyStopped", false, al::sound_state::stopped, false, -1},
                      StopCase{"StartedThisFrame", true, al::sound_state::playing, false, 7}),
    [](const auto& info) { return std::string(info.param.name); });

// Release frees the sound slot and resets the ids, markers and priority. It keeps the play handle
// 9 and the flags word as they were.
TEST_F(ChannelTableTest, ReleaseFreesTheSoundAndLeavesTheRestOfTheRecord) {
    const std::uint32_t chan = start_playing(layer(0, 1, 10));
    const std::int16_t slot = channel_sound(0);
    set_player_state(slot, al::sound_state::stopped);
    put_u32(chan + ch::play_handle, 9);
    const std::uint32_t flags = u32_at(chan + ch::flags);
    call(game::snd_chan_release_index, {table, 0});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(sound_state(slot) + al::sound_state::sound), 0u);  // deallocated
    EXPECT_EQ(channel_sound(0), -1);
    EXPECT_EQ(s32_at(chan + ch::busy), -1);
    EXPECT_EQ(s32_at(chan + ch::serial), -1);
    EXPECT_EQ(s32_at(chan + ch::sound_id), -1);
    EXPECT_EQ(s16_at(chan + ch::sound_number), -1);
    EXPECT_EQ(s16_at(chan + ch::priority), 0);
    EXPECT_EQ(s32_at(chan + ch::owner), -1);
    EXPECT_EQ(s32_at(chan + ch::play_handle), 9);
    EXPECT_EQ(u32_at(chan + ch::flags), flags);
}

// All 17 records, including the waiting record 16, lose their followed source.
TEST_F(ChannelTableTest, DetachAllClearsTheWaitingSlotToo) {
    for (std::uint32_t i = 0; i < 17; ++i) put_u32(channel(i) + ch::position_source, 0x80700000 + 12 * i);
    call(game::snd_chan_detach_all, {table});
    for (std::uint32_t i = 0; i < 17; ++i) EXPECT_EQ(u32_at(channel(i) + ch::position_source), 0u) << i;
}

// Volume 1001 x gain 0.5 sends 500, and pitch 0.25 x doppler 2 x multiplier 1.5 sends 0.75. Pan
// 0x1FF sends only its low byte, 0xFF.
TEST_F(ChannelTableTest, VolumePitchAndPanGoThroughGainDopplerAndMultiplier) {
    const std::uint32_t chan = start_playing(layer(0, 1, 10));
    const std::int16_t slot = channel_sound(0);
    put_f32(chan + ch::gain, 0.5f);
    put_f32(chan + ch::doppler_factor, 2.0f);
    put_f32(chan + ch::pitch_multiplier, 1.5f);
    log_calls(game::alSndpSetVol, "vol", 2);
    log_calls(game::alSndpSetPitch, "pitch", 2);
    log_calls(game::alSndpSetPan, "pan", 2);
    call(game::snd_chan_set_volume, {chan, 1001});
    call(game::snd_chan_set_pitch, {chan, std::bit_cast<std::uint32_t>(0.25f)});
    call(game::snd_chan_set_pan, {chan, 0x1FF});
    EXPECT_EQ(calls, (std::vector<Call>{{"vol", {player, 500}},
                                        {"pitch", {player, std::bit_cast<std::uint32_t>(0.75f)}},
                                        {"pan", {player, 0xFF}}}));
    // Each setter first points the player at the channel's sound slot.
    EXPECT_EQ(s32_at(player + al::snd_player::target), slot);
}

}  // namespace
}  // namespace sound_test
