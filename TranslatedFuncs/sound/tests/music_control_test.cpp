// The music record's state machine, fade and duck ramp, on a synthetic piece table with
// the compressed-sequence player's calls logged.

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "../music_records.hpp"
#include "music_stream_fixture.hpp"

namespace sound_test {
namespace {

namespace mus = game::snd_music;

// The music record inside the manager, passed as the first argument to every music routine these
// tests call.
constexpr std::uint32_t q = mgr::address + mgr::music;
// The audio heap starts here; snd_music_init puts the player at this address and the sequence
// after it.
constexpr std::uint32_t heap_base = 0x80600000;
// The word at offset 4 of this bank file is the bank that a start hands to alCSPSetBank.
constexpr std::uint32_t bank_file = 0x80420000;
constexpr std::uint32_t music_bank = 0x80421000;
// Game byte that, once nonzero, stops the duck setting from lowering the level.
constexpr std::uint32_t no_duck_byte = 0x80124ECD;

class MusicTest : public PieceTableTest {
protected:
    void SetUp() override {
        PieceTableTest::SetUp();
        put_constants();
        // With this factor, key 5's base level 80 gives level 40 and volume 80 × 0.5 × 100 = 4000.
        put_f32(m + mgr::music_level, 0.5f);
        // No piece is current, so the first requested key starts from idle.
        put_u32(mus::current_key, word(-1));
        put_pieces({{5, 80, 0x4000}, {7, 40, 0}, {9, 60, 0x3E80}});  // fade times 2.0, default, 0.25
        // The heap is set up before snd_music_init, which takes the player and the sequence from
        // it.
        call(game::alHeapInit, {m + mgr::audio_heap, heap_base, 0x10000});
        log_calls(game::alCSPNew, "new", 2);
        call(game::snd_music_init, {q, m});
        put_u32(q + mus::bank_file, bank_file);
        put_u32(bank_file + 4, music_bank);
        // Calls are cleared after the init, so the tests see only the calls of later frames.
        calls.clear();
        log_calls(game::alCSeqNew, "seq_new", 2);
        log_calls(game::alCSPSetSeq, "set_seq", 2);
        log_calls(game::alCSPSetBank, "set_bank", 2);
        log_calls(game::alCSPSetChlFXMix, "fx", 3);
        log_calls(game::alCSPSetVol, "vol", 2);
        log_calls(game::alCSPPlay, "play", 1);
        log_calls(game::alCSPStop, "stop", 1);
        // alCSPGetState answers with player_state, so a test sets it to 0 to report the piece
        // stopped.
        fake(game::alCSPGetState, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, player_state); });
    }

    // The routines read these floats and doubles from fixed game addresses, and the distinct
    // values let a test tell which one was used, e.g. the default fade time 3.0 from
    // snd_music_load against 4.0 from snd_music_find.
    void put_constants() {
        put_f32(0x800F9878, 1.0f);   // initial fade time, duck factor and target
        put_f32(0x800F987C, 0.0f);   // initial fade step
        put_f32(0x800F9830, 2.0f);   // default fade time of the state machine
        put_f32(0x800F9888, 3.0f);   // ... of snd_music_load
        put_f32(0x800F989C, 4.0f);   // ... of snd_music_find
        put_f64(0x800F9838, 1.0);    // start level factor
        put_f32(0x800F9840, 100.0f);  // start volume scale
        put_f64(0x800F9848, 1.0);    // ducked level factor
        put_f32(0x800F9850, 100.0f);
        put_f64(0x800F9858, 1.0);    // running level factor
        put_f64(0x800F9860, 0.5);    // duck setting reduction
        put_f32(0x800F9868, 100.0f);
        put_f32(0x800F986C, 100.0f);  // fade: level to volume, shortest time, frames per time
        put_f32(0x800F9870, 0.5f);
        put_f32(0x800F9874, 30.0f);
        put_f32(0x800F988C, 50.0f);  // the same for a requested fade
        put_f32(0x800F9890, 0.75f);
        put_f32(0x800F9894, 60.0f);
        put_f32(0x800F9880, 0.25f);  // duck steps down and up
        put_f32(0x800F9884, 0.125f);
        put_f32(0x800F9898, 1.0f);   // duck target after release
        put_f32(0x800F98A0, 10.0f);  // the functions without caller
        put_f64(0x800F98A8, 2.0);
        put_f32(0x800F98B0, 10.0f);
        put_f64(0x800F98B8, 2.0);
        put_f64(0x800F98C0, 0.5);
        put_f32(0x800F98C8, 10.0f);
        put_f64(0x800F98D0, 2.0);
        put_f32(0x800F98D8, 10.0f);
    }

    void control() { call(game::snd_sequence_control, {q}); }
    void fade_step() { call(game::snd_music_fade_step, {q}); }
    std::int32_t state() const { return s32_at(q + mus::state); }
    std::int32_t current_key() const { return s32_at(mus::current_key); }

    // Requests a key and runs frames until it plays.
    void play(std::int32_t key) {
        put_u32(q + mus::requested_key, word(key));
        // From idle a key is looked up in one frame and started in the next; the cap of 4 frames
        // ends the loop if it never starts, and the assertion then fails the test.
        for (int frame = 0; frame < 4 && current_key() != key; ++frame) control();
        ASSERT_EQ(current_key(), key);
        calls.clear();
    }

    // Runs the fade to its end; returns the fade steps it took.
    int run_fade() {
        int steps = 0;
        // The cap of 10000 steps ends the loop if fade_done is never set.
        while ((u32_at(q + mus::flags) & mus::fade_done) == 0 && steps < 10000) {
            fade_step();
            ++steps;
        }
        return steps;
    }

    std::vector<Call> volume_calls() const {
        std::vector<Call> v;
        for (const Call& c : calls) {
            if (c.name == "vol") v.push_back(c);
        }
        return v;
    }

    long count_calls(const std::string& name) const {
        return std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.name == name; });
    }

    // 1 means the player still plays; 0 means it reports the piece stopped.
    std::int32_t player_state = 1;
};

TEST_F(MusicTest, InitMakesThePlayerAndSequenceFromTheAudioHeap) {
    const std::uint32_t player = u32_at(q + mus::player);
    const std::uint32_t sequence = u32_at(q + mus::sequence);
    EXPECT_EQ(player, heap_base);
    EXPECT_EQ(sequence, heap_base + 0x80);  // 0x7C rounded up to 16
    EXPECT_EQ(state(), mus::playing);
    EXPECT_EQ(s32_at(q + mus::requested_key), -1);
    EXPECT_EQ(s32_at(q + mus::base_level), 50);
    EXPECT_EQ(f32_at(q + mus::duck_factor), 1.0f);
    EXPECT_EQ(f32_at(q + mus::duck_target), 1.0f);
}

TEST_F(MusicTest, ARequestedKeyIsLookedUpAndStartedInTheFollowingFrame) {
    // Key 5 is piece 0, whose data the start hands to alCSeqNew.
    put_u32(q + mus::requested_key, 5);
    control();
    // The first frame only looks the key up.
    EXPECT_EQ(state(), mus::load_requested);
    calls.clear();
    control();
    const std::uint32_t player = u32_at(q + mus::player);
    const std::uint32_t sequence = u32_at(q + mus::sequence);
    std::vector<Call> expected{{"seq_new", {sequence, piece_data(0)}}, {"set_seq", {player, sequence}},
                               {"set_bank", {player, music_bank}}};
    // Channels 0 to 19 each get an effect mix of 0.
    for (std::uint32_t c = 0; c < 20; ++c) expected.push_back({"fx", {player, c, 0}});
    expected.push_back({"vol", {player, 4000}});  // 80 x 0.5 x 100
    expected.push_back({"play", {player}});
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(state(), mus::playing);
    EXPECT_EQ(current_key(), 5);
    // 2.0 comes from the piece's own fade time, info half 0x4000.
    EXPECT_EQ(f32_at(q + mus::fade_time), 2.0f);
    // 40 = base level 80 × music level 0.5.
    EXPECT_EQ(f32_at(q + mus::level), 40.0f);
    calls.clear();
    control();  // the same key again, at the same level: nothing to do
    EXPECT_TRUE(calls.empty());
}

TEST_F(MusicTest, AnotherKeyFadesThePlayingPieceOutBeforeItStarts) {
    play(5);
    put_u32(q + mus::requested_key, 7);
    // A different key while key 5 plays starts a fade-out rather than the new piece.
    control();
    EXPECT_EQ(state(), mus::fading);
    EXPECT_EQ(u32_at(q + mus::flags), mus::fading_out);
    EXPECT_EQ(s32_at(q + mus::fade_volume), 4000);  // level 40 x 100
    EXPECT_FLOAT_EQ(f32_at(q + mus::fade_step), 4000.0f / 60.0f);  // 30 frames x 2.0
    control();
    EXPECT_EQ(state(), mus::fading);  // waits for the fade

    EXPECT_EQ(run_fade(), 60);  // 4000 down by 66.7, truncated: 67 a frame
    const auto volumes = volume_calls();
    EXPECT_EQ(volumes.front().args[1], 4000u);
    // Each step lowers the volume by 67, so the 59th volume call is 4000 − 59 × 67 = 47; the 60th
    // step ends the fade with alCSPStop instead of another volume.
    EXPECT_EQ(volumes.back().args[1], 4000u - 59 * 67);
    EXPECT_EQ(calls.back().name, "stop");
    EXPECT_EQ(current_key(), 5);  // until the fade ends

    // The frame after the fade clears the current key and asks for the load, and the next one
    // starts key 7.
    control();
    EXPECT_EQ(current_key(), -1);
    EXPECT_EQ(state(), mus::load_requested);
    control();
    EXPECT_EQ(current_key(), 7);
    EXPECT_EQ(f32_at(q + mus::fade_time), 2.0f);  // no fade time of its own: the default
}

TEST_F(MusicTest, AFadeTimeBelowTheShortestIsRaisedToIt) {
    struct Case {
        float fade_time;
        float raised;
    };
    // NaN is raised to the shortest time 0.5 just as 0.25 is, while 0.6 stays as given.
    for (const Case& c : {Case{0.25f, 0.5f}, Case{std::numeric_limits<float>::quiet_NaN(), 0.5f}, Case{0.6f, 0.6f}}) {
        play(5);
        put_f32(q + mus::fade_time, c.fade_time);
        put_u32(q + mus::requested_key, 9);
        control();
        EXPECT_EQ(f32_at(q + mus::fade_time), c.raised) << c.fade_time;
        EXPECT_FLOAT_EQ(f32_at(q + mus::fade_step), 4000.0f / (30.0f * c.raised));
        run_fade();
        // Back to playing with no current key, so the next play(5) starts the piece afresh.
        put_u32(q + mus::flags, 0);
        put_u32(q + mus::state, mus::playing);
        put_u32(mus::current_key, word(-1));
    }
}

TEST_F(MusicTest, AMissingKeyIsLookedUpAgainEveryEleventhFrame) {
    // Key 6 is not among the pieces 5, 7 and 9.
    put_u32(q + mus::requested_key, 6);
    control();
    control();
    EXPECT_EQ(state(), mus::not_found);
    EXPECT_EQ(u32_at(q + mus::data), 0u);
    // Nine more frames stay not_found; the tenth goes back to load_requested and the next frame
    // fails the lookup again, so a lookup comes round every eleventh frame.
    for (int frame = 1; frame < 10; ++frame) {
        control();
        EXPECT_EQ(state(), mus::not_found) << frame;
    }
    control();
    EXPECT_EQ(state(), mus::load_requested);
    EXPECT_EQ(current_key(), -1);
    control();
    EXPECT_EQ(state(), mus::not_found);
    EXPECT_EQ(count_calls("seq_new"), 0);
}

TEST_F(MusicTest, AfterAStopNothingStartsUntilANewKeyIsRequested) {
    play(5);
    call(game::snd_music_stop, {q});
    EXPECT_EQ(s32_at(q + mus::requested_key), -1);
    EXPECT_EQ(call_names(), std::vector<std::string>{"stop"});
    player_state = 0;  // the player reports the piece stopped
    for (int frame = 0; frame < 5; ++frame) control();
    // Once the player reports the piece stopped, both keys end at 0 rather than −1; no piece has
    // key 0, and nothing is played.
    EXPECT_EQ(current_key(), 0);
    EXPECT_EQ(s32_at(q + mus::requested_key), 0);
    EXPECT_EQ(state(), mus::playing);
    EXPECT_EQ(count_calls("play"), 0);
}

TEST_F(MusicTest, AStopWhileThePlayerStillPlaysFadesOutAndEndsWithBothKeysUnset) {
    play(5);
    call(game::snd_music_stop, {q});
    // The player still plays, so the stop becomes a fade-out.
    control();
    EXPECT_EQ(state(), mus::fading);
    run_fade();
    control();
    control();
    // Two frames after the fade's end both keys are −1 and nothing new is started.
    EXPECT_EQ(current_key(), -1);
    EXPECT_EQ(s32_at(q + mus::requested_key), -1);
    EXPECT_EQ(state(), mus::playing);
    EXPECT_EQ(count_calls("play"), 0);
}

TEST_F(MusicTest, TheDuckRampMovesOnlyTheFactorWhichCountsWhileDuckIsActive) {
    play(5);
    call(game::snd_music_duck, {q});
    std::vector<float> factors;
    for (int frame = 0; frame < 6; ++frame) {
        fade_step();
        factors.push_back(f32_at(q + mus::duck_factor));
    }
    // The factor falls by 0.25 a fade step and stays at 0.
    EXPECT_EQ(factors, (std::vector<float>{0.75f, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f}));
    control();
    // Level 40 × duck factor 0.
    EXPECT_EQ(f32_at(q + mus::level), 0.0f);

    call(game::snd_music_unduck, {q});
    fade_step();
    EXPECT_EQ(f32_at(q + mus::duck_factor), 0.0f);  // the ramp runs only while active
    calls.clear();
    control();
    // After the release the factor, still 0, no longer counts, so the volume is the full 40 × 100.
    EXPECT_EQ(volume_calls(), (std::vector<Call>{{"vol", {u32_at(q + mus::player), 4000}}}));

    call(game::snd_music_duck, {q});
    // The target is set to 1.0 here so that the ramp climbs.
    put_f32(q + mus::duck_target, 1.0f);
    fade_step();
    fade_step();
    EXPECT_EQ(f32_at(q + mus::duck_factor), 0.25f);  // up by 0.125 a frame
}

TEST_F(MusicTest, TheDuckSettingLowersTheLevelUnlessTheGameByteIsSet) {
    play(5);
    put_u32(m + mgr::duck_enable, 1);
    control();
    // 20 = 40 × the duck setting reduction 0.5.
    EXPECT_EQ(f32_at(q + mus::level), 20.0f);
    put_u8(no_duck_byte, 1);
    control();
    EXPECT_EQ(f32_at(q + mus::level), 40.0f);
}

TEST_F(MusicTest, ARequestedFadeUsesItsOwnConstantsAndRequestsNoOtherKey) {
    play(5);
    put_f32(q + mus::fade_time, 0.5f);
    call(game::snd_music_fade_out, {q});
    // The requested key becomes 0 rather than another piece's key, and the current key stays 5
    // while the fade runs.
    EXPECT_EQ(s32_at(q + mus::requested_key), 0);
    EXPECT_EQ(state(), mus::fading);
    EXPECT_EQ(s32_at(q + mus::fade_volume), 2000);  // level 40 x 50
    // 0.5 is below the shortest time of a requested fade and is raised to 0.75.
    EXPECT_EQ(f32_at(q + mus::fade_time), 0.75f);
    EXPECT_FLOAT_EQ(f32_at(q + mus::fade_step), 2000.0f / (60.0f * 0.75f));
    EXPECT_EQ(current_key(), 5);
}

TEST_F(MusicTest, TheRoutinesWithoutCallerLookUpSetLevelsAndPrepare) {
    // Key 7 is piece 1; a found key returns 1 and stores its data address.
    call(game::snd_music_load, {q, 7});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(q + mus::data), piece_data(1));
    // Piece 7 has no fade time of its own, so snd_music_load's default 3.0 is taken.
    EXPECT_EQ(f32_at(q + mus::fade_time), 3.0f);
    call(game::snd_music_load, {q, 8});
    // A missing key returns 0 and clears the data address.
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(q + mus::data), 0u);

    put_u32(q + mus::data, 0x1234);
    // snd_music_find returns the data address without storing it, but still sets its default fade
    // time 4.0 and the piece's base level 40.
    call(game::snd_music_find, {q, 7});
    EXPECT_EQ(v0(), piece_data(1));
    EXPECT_EQ(u32_at(q + mus::data), 0x1234u);
    EXPECT_EQ(f32_at(q + mus::fade_time), 4.0f);
    EXPECT_EQ(s32_at(q + mus::base_level), 40);

    const std::uint32_t player = u32_at(q + mus::player);
    calls.clear();
    call(game::snd_music_set_level, {q, std::bit_cast<std::uint32_t>(12.5f)});
    // 125 = 12.5 × 10.
    EXPECT_EQ(calls, (std::vector<Call>{{"vol", {player, 125}}}));
    EXPECT_EQ(f32_at(q + mus::level), 12.5f);

    calls.clear();
    call(game::snd_music_apply_volume, {q});  // 40 x 2.0 x 0.5, x 10
    EXPECT_EQ(calls, (std::vector<Call>{{"vol", {player, 400}}}));

    put_u32(q + mus::data, piece_data(1));
    calls.clear();
    // With piece 1's data in place the preparation ends on a volume of 400, does not play, and
    // leaves the state at playing.
    call(game::snd_music_prepare, {q});
    EXPECT_EQ(calls.back(), (Call{"vol", {player, 400}}));
    EXPECT_EQ(count_calls("play"), 0);
    EXPECT_EQ(s32_at(q + mus::state), mus::playing);
}

}  // namespace
}  // namespace sound_test
