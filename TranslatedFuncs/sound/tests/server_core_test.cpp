// The sound lock and the server's per-frame update: levels from the options, the order
// of the frame's steps, the lock around the channel walk, and the ambient sound.

#include <bit>

#include <gtest/gtest.h>

#include "sound_fixture.hpp"

namespace sound_test {
namespace {

// Checks the sound lock and the server's per-frame update on top of ChannelTest. Each frame step
// is faked to log its first argument together with the lock's use count at the call, so the
// expectations show both the order of the steps and which of them ran under the lock. SetUp marks
// audio as ready, sets the game state to 1 and puts a known position at 0x128 in the listener,
// which are the conditions the ambient request needs. The parameterised cases switch these
// conditions one at a time.
constexpr std::uint32_t game_state = 0x801660DC;
constexpr std::uint32_t audio_ready = 0x80102E90;

class ServerCoreTest : public ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        put_u32(audio_ready, 1);
        put_u32(game_state, 1);
        put_vec3(listener + 0x128, 1.5f, 2.5f, 3.5f);
        // Builds one fake per step that records its first argument and the lock count at the
        // moment of the call.
        auto lock_at_call = [this](const char* name) {
            return [this, name](std::uint8_t*, MipsContext* c) {
                calls.push_back({name, {vexo::arg_u32(c, 0), word(lock_count())}});
            };
        };
        fake(game::snd_chan_update_all, lock_at_call("channels"));
        fake(game::snd_reqlist_update, lock_at_call("requests"));
        fake(game::snd_sound_control, lock_at_call("stream"));
        fake(game::snd_music_fade_step, lock_at_call("fade"));
        fake(game::snd_sequence_control, lock_at_call("sequence"));
        log_calls(game::snd_server_main, "main", 7);
    }

    // Whether the lock's queue holds a message (taken, without blocking).
    bool message_taken() {
        // A receive with flag 0 does not block and returns 0 only when it took a message, so this
        // reports whether unlock posted one.
        call(game::osRecvMesg, {m + mgr::lock, 0, 0});
        return v0() == 0;
    }
};

TEST_F(ServerCoreTest, UnlockHandsTheLockOnOnlyWhenSomeoneWaits) {
    call(game::snd_lock, {m});
    EXPECT_EQ(lock_count(), 1);
    call(game::snd_unlock, {m});
    EXPECT_EQ(lock_count(), 0);
    EXPECT_FALSE(message_taken());
    // A count of 3 means held with two waiting; unlock lowers it to 2 and posts one message to
    // wake a waiter, while at a count of 1 it lowers it to 0 and posts nothing.
    put_u32(m + mgr::lock + 0x1C, 3);  // held, two waiting
    call(game::snd_unlock, {m});
    EXPECT_EQ(lock_count(), 2);
    EXPECT_TRUE(message_taken());
}

TEST_F(ServerCoreTest, TheFrameRunsItsStepsInOrderWithTheChannelsUnderTheLock) {
    put_u32(m + mgr::ambient_id, 0);
    put_u32(m + mgr::frame_counter, 41);
    call(game::snd_server_update, {m});
    // Only the channel walk is logged with a count of 1; the request list, stream, fade and
    // sequence steps run after the lock is released.
    EXPECT_EQ(calls, (std::vector<Call>{{"channels", {table, 1}},
                                        {"requests", {request_list, 0}},
                                        {"stream", {m + mgr::stream, 0}},
                                        {"fade", {m + mgr::music, 0}},
                                        {"sequence", {m + mgr::music, 0}}}));
    EXPECT_EQ(u32_at(m + mgr::frame_counter), 42u);
    EXPECT_EQ(lock_count(), 0);
}

TEST_F(ServerCoreTest, LevelsAreReadFromTheOptionsEveryFrame) {
    // Expected levels: effects 200 × 0.005, music 100 × (0.5 × 0.005), stream 50 × 0.005, output
    // mode copied from the first byte; the second update shows the levels are read again each
    // frame.
    put_f32(0x800F9684, 0.005f);
    put_f32(0x801660EC, 0.5f);
    put_u8(0x801659B0, 2);
    put_u8(0x801659B1, 100);
    put_u8(0x801659B2, 200);
    put_u8(0x801659B3, 50);
    call(game::snd_server_update, {m});
    EXPECT_EQ(f32_at(m + mgr::effects_level), 200.0f * 0.005f);
    EXPECT_EQ(f32_at(m + mgr::music_level), 100.0f * (0.5f * 0.005f));
    EXPECT_EQ(f32_at(m + mgr::stream_level), 50.0f * 0.005f);
    EXPECT_EQ(u32_at(m + mgr::output_mode), 2u);
    put_u8(0x801659B2, 100);
    call(game::snd_server_update, {m});
    EXPECT_EQ(f32_at(m + mgr::effects_level), 100.0f * 0.005f);
}

struct AmbientCase {
    const char* name;
    std::uint32_t ready;
    std::int32_t enable;
    std::uint32_t state;
    std::int32_t id;
    std::uint32_t frame;
    bool plays;
};

class AmbientTest : public ServerCoreTest, public ::testing::WithParamInterface<AmbientCase> {};

TEST_P(AmbientTest, TheAmbientSoundIsRequestedAtTheListenerEveryFourthFrame) {
    const AmbientCase& c = GetParam();
    put_u32(audio_ready, c.ready);
    put_u32(m + mgr::ambient_enable, word(c.enable));
    put_u32(game_state, c.state);
    put_u32(m + mgr::ambient_id, word(c.id));
    put_u32(m + mgr::frame_counter, c.frame);
    call(game::snd_server_update, {m});
    // The ambient request passes the id, the listener's three coordinates as float bits, then 0
    // and -1.
    const std::vector<Call> expected{{"main",
                                      {m, word(c.id), std::bit_cast<std::uint32_t>(1.5f), std::bit_cast<std::uint32_t>(2.5f),
                                       std::bit_cast<std::uint32_t>(3.5f), 0, word(-1)}}};
    std::vector<Call> played;
    // The step fakes log into the same list, so only the main calls are compared.
    for (const Call& call : calls) {
        if (call.name == "main") played.push_back(call);
    }
    EXPECT_EQ(played, c.plays ? expected : std::vector<Call>{});
    // The frame counter advances whether or not the ambient sound plays.
    EXPECT_EQ(u32_at(m + mgr::frame_counter), c.frame + 1);
}

// Frame 8 plays and frame 9 does not; each remaining case turns off one condition, including a
// zero or negative id.
INSTANTIATE_TEST_SUITE_P(Cases, AmbientTest,
                         ::testing::Values(AmbientCase{"Plays", 1, 1, 1, 77, 8, true},
                                           AmbientCase{"OffFrame", 1, 1, 1, 77, 9, false},
                                           AmbientCase{"AudioNotReady", 0, 1, 1, 77, 8, false},
                                           AmbientCase{"Disabled", 1, 0, 1, 77, 8, false},
                                           AmbientCase{"NotInPlay", 1, 1, 2, 77, 8, false},
                                           AmbientCase{"NoSound", 1, 1, 1, 0, 8, false},
                                           AmbientCase{"NegativeSound", 1, 1, 1, -3, 8, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Frame 4 is used only to show the counter is left unchanged; the sound is requested without the
// update's other steps.
TEST_F(ServerCoreTest, PlayAmbientIsTheAmbientStepAlone) {
    put_u32(m + mgr::ambient_id, 77);
    put_u32(m + mgr::frame_counter, 4);
    call(game::snd_server_play_ambient, {m});
    EXPECT_EQ(call_names(), (std::vector<std::string>{"main"}));
    EXPECT_EQ(u32_at(m + mgr::frame_counter), 4u);
}

TEST_F(ServerCoreTest, TruncatedFloatsKeepTheUpperHalfOfTheBits) {
    // float_top16 returns the upper 16 bits, for example 0x3F80 for 1.0f; int_to_fixed_float
    // rebuilds the float with its low 16 bits cleared.
    for (float x : {1.0f, -3.14159f, 1.0e-20f, 65504.0f}) {
        set_f12(x);
        call(game::float_top16);
        const std::uint32_t top = v0();
        EXPECT_EQ(top, std::bit_cast<std::uint32_t>(x) >> 16);
        call(game::int_to_fixed_float, {top});
        EXPECT_EQ(std::bit_cast<std::uint32_t>(f0()), std::bit_cast<std::uint32_t>(x) & 0xFFFF0000u);
    }
}

}  // namespace
}  // namespace sound_test
