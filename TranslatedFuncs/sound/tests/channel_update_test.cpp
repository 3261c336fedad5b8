// The per-frame channel update: distance volume, levels, pan from position, pitch
// envelope and doppler, waiting, stopping and releasing channels, and the walk.

#include <bit>
#include <cmath>

#include <gtest/gtest.h>

#include "../../audio/sound_player_records.hpp"
#include "sound_fixture.hpp"

namespace sound_test {
namespace {

namespace al = game::al;

// The bit pattern of a float, for comparing float arguments passed in integer form.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }
// The top halfword of a float, the form the envelope entries store.
std::uint16_t channel_update_upper(float value) { return static_cast<std::uint16_t>(bits(value) >> 16); }

// Each test starts from a playing channel at squared distance 25 from a listener with squared
// range 100, one frame after its start, with the volume, pan and pitch setters logged.
class ChannelUpdateTest : public ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        chan = start_playing(layer(0, 1, 10));
        ASSERT_EQ(chan, channel(0));
        put_f32(chan + ch::gain, 1.0f);
        put_vec3(chan + ch::position, 3.0f, 0.0f, 4.0f);  // squared distance 25 from the listener
        place_listener(0.0f, 0.0f, 0.0f, 10.0f);          // squared hearing range 100
        // Without this step, a stop raised in the first update would not be sent to the player.
        advance_frame();
        log_calls(game::alSndpSetVol, "vol", 2);
        log_calls(game::alSndpSetPan, "pan", 2);
        log_calls(game::alSndpSetPitch, "pitch", 2);
    }

    void update() { call(game::snd_chan_update, {chan}); }
    // Replaces the whole flags word, so each test must name every flag it needs.
    void set_flags(std::uint32_t flags) { put_u32(chan + ch::flags, flags); }
    // The value of the only call of that name since the last clear; fails otherwise.
    std::uint32_t sent(const std::string& name) {
        std::vector<std::uint32_t> values;
        for (const Call& c : calls) {
            if (c.name == name) values.push_back(c.args.at(1));
        }
        EXPECT_EQ(values.size(), 1u) << name;
        // Returns 0xDEADBEEF when nothing was sent, so the caller's comparison fails as well.
        return values.empty() ? 0xDEADBEEF : values.front();
    }
    bool was_sent(const std::string& name) const {
        for (const Call& c : calls) {
            if (c.name == name) return true;
        }
        return false;
    }
    // Fills the start at +2, the target at +4 and the delay at +8 of an entry, in the 12-byte
    // layout the set-up tests use. The other halfwords are left as they are.
    void put_envelope(std::uint32_t entry, float from, float to, std::int16_t delay = 0) {
        put_u16(entry + 2, channel_update_upper(from));
        put_u16(entry + 4, channel_update_upper(to));
        put_u16(entry + 8, static_cast<std::uint16_t>(delay));
    }

    std::uint32_t chan = 0;
};

// One distance case: the channel's curve, the expected distance factor and the volume sent.
struct CurveCase {
    std::int8_t curve;
    float factor;
    std::int16_t volume;
};

class DistanceCurveTest : public ChannelUpdateTest, public ::testing::WithParamInterface<CurveCase> {};

TEST_P(DistanceCurveTest, VolumeFallsWithDistanceByTheChannelsCurve) {
    const CurveCase& c = GetParam();
    set_flags(ch::flag_positional | ch::flag_played);
    put_u8(chan + ch::curve, static_cast<std::uint8_t>(c.curve));
    update();
    EXPECT_FLOAT_EQ(f32_at(chan + ch::distance_factor), c.factor);
    EXPECT_EQ(static_cast<std::int16_t>(sent("vol")), c.volume);
    // No case stops the channel in its first update, not even curve 3 with its factor of 0.
    EXPECT_EQ(s32_at(chan + ch::stop_request), 0);
}

// Hearing range 100 stretched to 150 for curve 1 and 200 for curve 2; distance 25.
INSTANTIATE_TEST_SUITE_P(Cases, DistanceCurveTest,
                         ::testing::Values(CurveCase{0, 0.100112915f, 3203},  // 0.75^8
                                           CurveCase{1, 0.6944444f, 22222},   // (1 - 25/150)^2
                                           CurveCase{2, 0.875f, 28000},       // 1 - 25/200
                                           CurveCase{3, 0.0f, 0}));

// At (20, 0, 0) the squared distance 400 is past even curve 2's stretched 200, so the factor is 0.
// The stop itself waits for the next frame.
TEST_F(ChannelUpdateTest, ASoundOutOfHearingIsStoppedTheFrameAfter) {
    set_flags(ch::flag_positional | ch::flag_played);
    put_u8(chan + ch::curve, 2);
    put_vec3(chan + ch::position, 20.0f, 0.0f, 0.0f);
    update();
    EXPECT_EQ(f32_at(chan + ch::distance_factor), 0.0f);
    EXPECT_EQ(s32_at(chan + ch::stop_request), 0);
    advance_frame();
    update();
    EXPECT_EQ(s32_at(chan + ch::stop_request), 1);
    EXPECT_EQ(queued_kinds().back(), al::AL_SNDP_STOP_EVT);
    EXPECT_EQ(s32_at(chan + ch::busy), channel_sound(0));  // released once the player has stopped it
}

// For id 2100, range is tested against the 10 written here, and the float just before it receives
// 10 squared, 100. Distance 25 is within that range and sets flag_in_range, while 900 at (30, 0,
// 0) clears it.
TEST_F(ChannelUpdateTest, TheInRangeSoundIsNeverStoppedByDistanceAndTracksItsRange) {
    put_u32(chan + ch::sound_id, 2100);
    put_u32(0x80103148, 10);  // in range within 10 * 10 squared units
    put_f32(chan + ch::distance_factor, 0.0f);
    set_flags(ch::flag_positional | ch::flag_played);
    update();
    EXPECT_EQ(s32_at(chan + ch::stop_request), 0);
    EXPECT_TRUE(u32_at(chan + ch::flags) & ch::flag_in_range);
    EXPECT_EQ(f32_at(0x80103144), 100.0f);
    EXPECT_EQ(sent("pan"), 0x40u);
    put_vec3(chan + ch::position, 30.0f, 0.0f, 0.0f);
    update();
    EXPECT_FALSE(u32_at(chan + ch::flags) & ch::flag_in_range);
}

// One level case: extra flags, the duck enable, the duck block byte, the master_scaled field and
// the volume sent.
struct LevelCase {
    const char* name;
    std::uint32_t flags;
    std::int32_t duck;
    std::uint8_t duck_blocked;
    std::int32_t master_scaled;
    std::int16_t volume;
};

class LevelTest : public ChannelUpdateTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LevelTest, VolumeTakesTheEffectsOrStreamLevelAndTheDuck) {
    const LevelCase& c = GetParam();
    set_flags(c.flags | ch::flag_played);
    put_u32(chan + ch::volume, 1000);
    put_f32(chan + ch::fixed_factor, 1.0f);
    put_f32(chan + ch::distance_factor, 1.0f);
    put_f32(chan + ch::gain, 0.5f);
    put_f32(m + mgr::effects_level, 0.5f);
    put_f32(m + mgr::stream_level, 0.25f);
    put_u32(m + mgr::duck_enable, word(c.duck));
    put_u8(0x80124ECD, c.duck_blocked);
    put_u32(chan + ch::master_scaled, word(c.master_scaled));
    update();
    EXPECT_EQ(static_cast<std::int16_t>(sent("vol")), c.volume);
}

// Starting from volume 1000 and gain 0.5, effects level 0.5 gives 250 and stream level 0.25 gives
// 125. The duck halves 250 to 125, and a set block byte or an unscaled channel cancels it. The
// stream case stays at 125 even with ducking on.
INSTANTIATE_TEST_SUITE_P(Cases, LevelTest,
                         ::testing::Values(LevelCase{"Effects", 0, 0, 0, 1, 250},
                                           LevelCase{"Stream", ch::flag_stream_level, 1, 0, 1, 125},
                                           LevelCase{"Ducked", 0, 1, 0, 1, 125},
                                           LevelCase{"DuckBlocked", 0, 1, 1, 1, 250},
                                           LevelCase{"NotMasterScaled", 0, 1, 0, 0, 250}),
                         [](const auto& info) { return std::string(info.param.name); });

// One positional pan case: the source's x and z in the listener plane, and the pan expected both
// as sent and as stored.
struct ChannelUpdatePanCase {
    const char* name;
    float x, z;
    std::uint32_t pan;
};

class PositionalPanTest : public ChannelUpdateTest, public ::testing::WithParamInterface<ChannelUpdatePanCase> {};

TEST_P(PositionalPanTest, PanFollowsTheDirectionInListenerSpace) {
    const ChannelUpdatePanCase& c = GetParam();
    // The trig table and sinf are replaced by acos and sin of the float argument in FPR 12, with
    // the result returned in FPR 0.
    fake(game::math_trig_table, [](std::uint8_t*, MipsContext* ctx) { vexo::set_fpr_f32(ctx, 0, std::acos(vexo::fpr_f32(ctx, 12))); });
    fake(game::sinf, [](std::uint8_t*, MipsContext* ctx) { vexo::set_fpr_f32(ctx, 0, std::sin(vexo::fpr_f32(ctx, 12))); });
    set_flags(ch::flag_positional | ch::flag_played);
    put_u8(chan + ch::curve, 2);
    put_vec3(chan + ch::position, c.x, 0.0f, c.z);
    update();
    EXPECT_EQ(sent("pan"), c.pan);
    EXPECT_EQ(u16_at(chan + ch::pan), c.pan);
}

// A source on +x gives 0 and one on -x gives 126. A source straight ahead on +z, and one at (0.5,
// 0.5), both give the centre 0x40.
INSTANTIATE_TEST_SUITE_P(Cases, PositionalPanTest,
                         ::testing::Values(ChannelUpdatePanCase{"PositiveX", 10.0f, 0.0f, 0},
                                           ChannelUpdatePanCase{"NegativeX", -10.0f, 0.0f, 126},
                                           ChannelUpdatePanCase{"Diagonal", -7.0f, 7.0f, 107},  // 63 * sin(135 deg) + 63
                                           ChannelUpdatePanCase{"StraightAhead", 0.0f, 10.0f, 0x40},
                                           ChannelUpdatePanCase{"TooCloseToTell", 0.5f, 0.5f, 0x40}),
                         [](const auto& info) { return std::string(info.param.name); });

// Mono output sends the centre even for a positional channel. A non-positional channel sends
// nothing, and its stored pan 0x10 is put back to 0x40.
TEST_F(ChannelUpdateTest, MonoSendsTheCentreAndNonPositionalSendsNoPan) {
    set_flags(ch::flag_positional | ch::flag_played);
    put_u32(m + mgr::output_mode, 0);
    update();
    EXPECT_EQ(sent("pan"), 0x40u);
    calls.clear();
    put_u32(m + mgr::output_mode, 1);
    put_u32(chan + ch::non_positional, 1);
    put_u16(chan + ch::pan, 0x10);
    update();
    EXPECT_FALSE(was_sent("pan"));
    EXPECT_EQ(s16_at(chan + ch::pan), 0x40);
}

// With a step of negative infinity the level passes its target at once and is held at 30, which is
// sent in the same frame.
TEST_F(ChannelUpdateTest, PanEnvelopeOfInfiniteStepReachesItsTargetInItsFirstFrame) {
    set_flags(ch::flag_played);
    put_u32(chan + ch::pan_envelope_on, 1);
    put_envelope(chan + ch::pan_entry, 10.0f, 30.0f);
    put_f32(chan + ch::pan_level, 10.0f);
    put_f32(chan + ch::pan_step, -INFINITY);
    update();
    EXPECT_EQ(f32_at(chan + ch::pan_level), 30.0f);
    EXPECT_EQ(sent("pan"), 30u);
}

// The level moves by minus the step, from 10 to 12. The ratio 3.0 is taken from the table at 12
// and sent times the multiplier 2, giving 6.
TEST_F(ChannelUpdateTest, PitchEnvelopeSendsEachMoveAfterItsDelay) {
    set_flags(ch::flag_pitch_envelope | ch::flag_played);
    put_envelope(chan + ch::pitch_entry, 10.0f, 16.0f, 1);
    put_f32(chan + ch::pitch_level, 10.0f);
    put_f32(chan + ch::pitch_step, -2.0f);
    put_f32(chan + ch::pitch_multiplier, 2.0f);
    update();  // the delay counts down
    EXPECT_FALSE(was_sent("pitch"));
    EXPECT_EQ(f32_at(chan + ch::pitch_level), 10.0f);
    update();
    EXPECT_EQ(f32_at(chan + ch::pitch_level), 12.0f);
    EXPECT_EQ(f32_at(chan + ch::pitch_ratio), 3.0f);  // T[12]
    EXPECT_EQ(sent("pitch"), bits(6.0f));
    calls.clear();
    put_f32(chan + ch::pitch_level, 16.0f);
    update();  // at its target: nothing more to send
    EXPECT_FALSE(was_sent("pitch"));
}

// One doppler case: the sound id, distance_before, the doppler factor before the update and the
// factor expected after it.
struct DopplerCase {
    const char* name;
    std::int32_t id;
    float before;
    float factor;
    float expected;
};

class DopplerTest : public ChannelUpdateTest, public ::testing::WithParamInterface<DopplerCase> {};

TEST_P(DopplerTest, EveryFourthFrameTheDopplerFactorFollowsTheDistance) {
    const DopplerCase& c = GetParam();
    // Frame 8 is a multiple of four, so the doppler step runs this frame.
    put_u32(m + mgr::frame_counter, 8);
    put_u32(chan + ch::sound_id, word(c.id));
    set_flags(ch::flag_positional | ch::flag_played);
    put_u8(chan + ch::curve, 2);
    put_f32(chan + ch::distance_before, c.before);
    put_f32(chan + ch::doppler_factor, c.factor);
    put_f32(chan + ch::pitch_ratio, 2.0f);
    update();
    EXPECT_EQ(f32_at(chan + ch::doppler_factor), c.expected);
    // The pitch sent is the ratio 2.0 times the new factor.
    EXPECT_EQ(sent("pitch"), bits(2.0f * c.expected));
    EXPECT_EQ(f32_at(chan + ch::distance_now), c.id == 300 ? 0.0f : 25.0f);  // only the doppler ids measure
}

// Each case is compared with the current squared distance 25. A previous 100 is closing and adds
// 0.125, and a previous 10 is receding and takes 0.125 off. 1.45 + 0.125 is held at 1.5, and an
// unchanged distance moves 1.125 back to 1.0. Id 300 is not a doppler id, so its factor is reset
// to 1.0.
INSTANTIATE_TEST_SUITE_P(Cases, DopplerTest,
                         ::testing::Values(DopplerCase{"Closing", 3904, 100.0f, 1.0f, 1.125f},
                                           DopplerCase{"Receding", 3954, 10.0f, 1.0f, 0.875f},
                                           DopplerCase{"ClosingClampedHigh", 3904, 100.0f, 1.45f, 1.5f},
                                           DopplerCase{"SteadyRelaxesToRest", 3904, 25.0f, 1.125f, 1.0f},
                                           DopplerCase{"OtherIdsFixed", 300, 100.0f, 1.25f, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Frame 9 is not a multiple of four, so without a pitch envelope no pitch goes out.
TEST_F(ChannelUpdateTest, NoPitchIsSentOnOtherFramesWithoutEnvelope) {
    put_u32(m + mgr::frame_counter, 9);
    set_flags(ch::flag_positional | ch::flag_played);
    update();
    EXPECT_FALSE(was_sent("pitch"));
}

// With no flags and a stopped sound, the wait counter runs down over two updates with only
// flag_waiting set and nothing queued. The next two updates queue two events, the last of them a
// play, and the record stays busy with no setter called.
TEST_F(ChannelUpdateTest, AStoppedChannelWaitsThenPlaysIfItNeverPlayed) {
    set_flags(0);
    set_player_state(channel_sound(0), al::sound_state::stopped);
    put_u32(chan + ch::wait_counter, 2);
    const auto queued = queued_kinds().size();
    for (int frame = 0; frame < 2; ++frame) {
        update();
        EXPECT_EQ(u32_at(chan + ch::flags), ch::flag_waiting);
    }
    EXPECT_EQ(s32_at(chan + ch::wait_counter), 0);
    EXPECT_EQ(queued_kinds().size(), queued);
    update();
    update();
    EXPECT_EQ(queued_kinds().size(), queued + 2);
    EXPECT_EQ(queued_kinds().back(), al::AL_SNDP_PLAY_EVT);
    EXPECT_NE(s32_at(chan + ch::busy), -1);
    EXPECT_TRUE(calls.empty());
}

// The started channel's sound has stopped, so one update frees the record and its slot without
// calling any setter.
TEST_F(ChannelUpdateTest, APlayedChannelIsReleasedOnceItsSoundHasStopped) {
    const std::int16_t slot = channel_sound(0);
    set_player_state(slot, al::sound_state::stopped);
    update();
    EXPECT_EQ(s32_at(chan + ch::busy), -1);
    EXPECT_EQ(channel_sound(0), -1);
    EXPECT_EQ(u32_at(sound_state(slot) + al::sound_state::sound), 0u);
    EXPECT_TRUE(calls.empty());
}

// An exclusive channel gets a stop request and a queued stop event in the same update while an
// ambient id is set.
TEST_F(ChannelUpdateTest, StopRequestsOfPlayingChannelsReachThePlayer) {
    put_u32(chan + ch::exclusive, 1);
    put_u32(m + mgr::ambient_id, 5);
    update();
    EXPECT_EQ(s32_at(chan + ch::stop_request), 1);
    EXPECT_EQ(queued_kinds().back(), al::AL_SNDP_STOP_EVT);
    EXPECT_TRUE(calls.empty());
}

// Level 0.25 minus step 0.5 stops at the target 0. Reaching that target stops the channel in the
// same frame and sends volume 0.
TEST_F(ChannelUpdateTest, AVolumeEnvelopeFadingToTheEndLevelStopsTheChannelThatFrame) {
    set_flags(ch::flag_volume_envelope | ch::flag_played);
    put_u32(chan + ch::volume, 100);
    put_envelope(chan + ch::volume_entry, 0.25f, 0.0f);
    // Gives the entry a nonzero base, 1000, so the 0 sent comes from the level alone.
    put_u16(chan + ch::volume_entry, channel_update_upper(1000.0f));
    put_f32(chan + ch::volume_level, 0.25f);
    put_f32(chan + ch::volume_step, 0.5f);
    put_f32(chan + ch::fixed_factor, 1.0f);
    put_f32(chan + ch::distance_factor, 1.0f);
    update();
    EXPECT_EQ(f32_at(chan + ch::volume_level), 0.0f);
    EXPECT_EQ(s32_at(chan + ch::stop_request), 1);
    EXPECT_EQ(queued_kinds().back(), al::AL_SNDP_STOP_EVT);
    EXPECT_EQ(s32_at(chan + ch::volume), 0);
    EXPECT_EQ(sent("vol"), 0u);
}

// A non-null position_source is copied into the channel's position on each update.
TEST_F(ChannelUpdateTest, AFollowedSourceMovesThePositionEveryFrame) {
    const std::uint32_t source = 0x80700000;
    put_vec3(source, 1.0f, 2.0f, 3.0f);
    put_u32(chan + ch::position_source, source);
    update();
    EXPECT_EQ(f32_at(chan + ch::position), 1.0f);
    EXPECT_EQ(f32_at(chan + ch::position + 4), 2.0f);
    EXPECT_EQ(f32_at(chan + ch::position + 8), 3.0f);
}

// Records 1 and 2 are also started. Record 1 is marked pending and record 16 waiting, so only
// records 0 and 2 are updated, and the free records 3 to 15 are passed over.
TEST_F(ChannelUpdateTest, TheWalkSkipsFreeRecordsThePendingStartAndTheWaitingSlot) {
    start_playing(layer(1, 1, 10));
    start_playing(layer(2, 1, 10));
    put_u32(channel(16) + ch::busy, 99);
    put_u16(m + mgr::pending_channel, 1);
    log_calls(game::snd_chan_update, "update", 1);
    call(game::snd_chan_update_all, {table});
    EXPECT_EQ(calls, (std::vector<Call>{{"update", {channel(0)}}, {"update", {channel(2)}}}));
}

}  // namespace
}  // namespace sound_test
