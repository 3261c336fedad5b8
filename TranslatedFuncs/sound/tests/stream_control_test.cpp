// The stream sound: requests, the random pick among a key's clips, the per-frame state
// machine and the stop step, on a synthetic clip table with the sound player logged.

#include <algorithm>
#include <bit>
#include <deque>

#include <gtest/gtest.h>

#include "../stream_records.hpp"
#include "music_stream_fixture.hpp"

namespace sound_test {
namespace {

namespace str = game::snd_stream;

// Runs the stream routines against the music fixture's piece table, with the player's calls logged
// and the decoder, the player state and the random draw faked from test-set values. A request
// (snd_stream_play) picks a clip for a key and keeps it as pending. snd_sound_control then, once
// per frame, starts the pending clip, watches the decoder's blocks and the player's state, and
// moves the stream among idle, start_requested, playing and stopping. The stop routines and clip
// info are checked on their own. SetUp runs snd_stream_init, so each test starts with the stream
// sound allocated and the call log empty.
constexpr std::uint32_t s = mgr::address + mgr::stream;
constexpr std::uint32_t player = mgr::address + mgr::player;
constexpr std::uint32_t envelope = 0x80430000;
constexpr std::uint32_t sound_id = 0xFFFFFFFE;  // the player's id -2, sign-extended
// What the faked decoder open returns; the start writes it into the envelope's decay word.
constexpr std::uint32_t duration = 0x1234;

class StreamTest : public PieceTableTest {
protected:
    void SetUp() override {
        PieceTableTest::SetUp();
        put_f32(0x800F9808, 0.01f);  // base level to volume factor
        put_f32(0x800F980C, 0.5f);   // pitch per header unit
        put_f32(0x800F9814, 100.0f);  // request volume to integer volume
        put_f32(0x800F9820, 0.02f);  // volume factor of snd_stream_clip_info
        // The stream sound record's first word points at the test envelope, where the start stores
        // the clip duration.
        put_u32(str::sound, envelope);
        // Indices: key 2 at 0-1, key 3 at 2, key 4 at 3-5, key 8 at 6.
        put_pieces({{2, 10, 1}, {2, 10, 2}, {3, 100, 40}, {4, 50, 20}, {4, 60, 21}, {4, 70, 22}, {8, 200, 10}});
        // Allocate answers 0xFFFE, which init keeps sign-extended as -2.
        log_calls(game::alSndpAllocate, "allocate", 2, 0xFFFE);
        call(game::snd_stream_init, {s, m});
        // Drops the logged allocation, so the logs set up below start empty.
        calls.clear();
        log_calls(game::snd_lock, "lock", 1);
        log_calls(game::snd_unlock, "unlock", 1);
        log_calls(game::alSndpSetSound, "set_sound", 2);
        log_calls(game::alSndpStop, "stop", 1);
        log_calls(game::alSndpSetPitch, "pitch", 2);
        log_calls(game::alSndpSetVol, "vol", 2);
        log_calls(game::alSndpSetPan, "pan", 2);
        log_calls(game::alSndpSetPriority, "priority", 3);
        log_calls(game::alSndpSetFXMix, "fx", 2);
        log_calls(game::alSndpPlay, "play", 1);
        log_calls(game::acodec_stop, "decoder_close", 0);
        // The player reads as playing (1) until a test sets 0, and the decoder has blocks left
        // until a test sets 0.
        fake(game::alSndpGetState, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, player_state); });
        fake(game::acodec_blocks_left, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, blocks_left); });
        // Records the clip data and the rate argument, and writes 12 as the header's first word,
        // from which the pitch 12 x 0.5 = 6 follows.
        fake(game::acodec_open, [this](std::uint8_t*, MipsContext* c) {
            calls.push_back({"decoder_open", {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)}});
            put_u32(vexo::arg_u32(c, 2), 12);  // the clip header's first word
            vexo::return_s32(c, duration);
        });
        // Returns queued numbers in order, then 0 once none are left; draws counts each call, so a
        // test can see that no number was drawn.
        fake(game::math_rand, [this](std::uint8_t*, MipsContext* c) {
            ++draws;
            std::int32_t r = 0;
            if (!random.empty()) {
                r = random.front();
                random.pop_front();
            }
            vexo::return_s32(c, r);
        });
    }

    std::int32_t play(std::int32_t key, float volume = 1.0f, std::int32_t user = 0) {
        // Volume goes as its float bits; user is the value snd_stream_user_value reports once the
        // clip has started.
        call(game::snd_stream_play, {s, key, std::bit_cast<std::uint32_t>(volume), 0xDEAD, user});
        return static_cast<std::int32_t>(v0());
    }
    std::int32_t pick(std::int32_t key, std::uint32_t previous) {
        call(game::snd_stream_pick, {s, key, previous});
        return static_cast<std::int32_t>(v0());
    }
    // One frame of the stream state machine.
    void control() { call(game::snd_sound_control, {s}); }
    std::int32_t state() const { return s32_at(s + str::state); }

    std::deque<std::int32_t> random;
    int draws = 0;
    std::int32_t player_state = 1;
    std::int32_t blocks_left = 1;
};

TEST_F(StreamTest, InitAllocatesTheStreamSoundAndKeepsItsIdSignExtended) {
    // A second init, logged this time: it allocates through the player, with the stream's sound
    // record.
    call(game::snd_stream_init, {s, m});
    EXPECT_EQ(calls, (std::vector<Call>{{"allocate", {player, str::sound}}}));
    EXPECT_EQ(u32_at(s + str::sound_id), sound_id);
    // Counter, pending key and user value start at -1, so the first request is numbered 0.
    EXPECT_EQ(s32_at(s + str::request_count), -1);
    EXPECT_EQ(s32_at(s + str::pending_key), -1);
    EXPECT_EQ(s32_at(s + str::started_user_value), -1);
    call(game::snd_stream_is_idle, {s});
    EXPECT_EQ(v0(), 1u);
}

TEST_F(StreamTest, RequestsAreNumberedFromZeroAndAnUnknownKeyChangesNothing) {
    EXPECT_EQ(play(3), 0);
    EXPECT_EQ(play(3), 1);  // replaces the pending request, still counted
    calls.clear();
    // Key 99 has no clips: it returns -1 with no lock or player call, and leaves the counter and
    // pending key untouched.
    EXPECT_EQ(play(99), -1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(s32_at(s + str::request_count), 1);
    EXPECT_EQ(s32_at(s + str::pending_key), 3);
    EXPECT_EQ(state(), str::stopping);  // the second request stopped the first
}

TEST_F(StreamTest, OneClipDrawsNoNumberSeveralDrawTwoAndUseTheFirst) {
    play(3);
    // Key 3 has one clip (entry 2), so no number is drawn.
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(s32_at(s + str::entry), 2);
    random = {150, 7};  // 150 of 300: the second of the three clips
    play(4);
    // Three clips draw two numbers, and only the first one decides: 150 picks the middle entry, 4.
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(s32_at(s + str::entry), 4);
}

TEST_F(StreamTest, APickOfTwoGivesTheFirstUpTo100AndTheSecondAbove) {
    // Key 2's two clips: the draw, taken modulo 200 (200 gives the first clip, 350 the second),
    // picks the first for 0 to 100 and the second for 101 to 199.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 0}, {100, 0}, {101, 1}, {199, 1}, {200, 0}, {350, 1}};
    for (const auto& [r, entry] : cases) {
        random = {r};
        EXPECT_EQ(pick(2, 0), entry) << r;
    }
}

TEST_F(StreamTest, APickAvoidsThePreviousOneWhenItsLowHalfIsSet) {
    struct Case {
        std::int32_t r;
        std::uint32_t previous;
        std::int32_t entry;
    };
    const Case cases[] = {
        {50, 3, 4},         // the first clip again: the next one
        {250, 5, 4},        // the last clip again: the one before
        {150, 3, 4},        // another clip than the previous
        {50, 0x10003, 4},   // only the low half counts
        {50, 0x10000, 3},   // a low half of 0 avoids nothing
    };
    for (const Case& c : cases) {
        random = {c.r};
        EXPECT_EQ(pick(4, c.previous), c.entry) << c.r << " " << c.previous;
    }
    EXPECT_EQ(pick(3, 2), 2);  // a single clip is returned whatever the previous pick
    // Key 5 has no clips in the table.
    EXPECT_EQ(pick(5, 0), -1);
}

TEST_F(StreamTest, TheNextFrameStartsTheRequestedClip) {
    put_u32(s + str::pan_word, 0x11);
    // play writes 64 over the planted 0x11, the same value the start later sends as pan.
    play(8, 0.5f, 77);
    EXPECT_EQ(u32_at(s + str::pan_word), 64u);  // whatever was there
    // The user value changes only when the frame starts the clip, not at the request.
    EXPECT_EQ(s32_at(s + str::started_user_value), -1);
    calls.clear();
    // The frame does the whole start inside one lock: it opens the decoder on entry 6's data,
    // selects the stream sound, sets pitch, volume, pan, priority and mix (10, entry 6's value),
    // and then plays.
    control();
    EXPECT_EQ(calls, (std::vector<Call>{
                         {"lock", {m}},
                         {"decoder_open", {piece_data(6), 22050}},
                         {"set_sound", {player, sound_id}},
                         {"pitch", {player, std::bit_cast<std::uint32_t>(6.0f)}},  // 12 x 0.5
                         {"vol", {player, 100}},  // 50 x (200 x 0.01)
                         {"pan", {player, 0x40}},
                         {"priority", {player, sound_id, 127}},
                         {"fx", {player, 10}},
                         {"play", {player}},
                         {"unlock", {m}},
                     }));
    EXPECT_EQ(state(), str::playing);
    // The start also points the wave table at the clip data, marks it transform coded, stores the
    // duration and clears the pending key.
    EXPECT_EQ(u32_at(str::wave_table + str::wave_base), piece_data(6));
    EXPECT_EQ(u8_at(str::wave_table + str::wave_type), str::transform_coded);
    EXPECT_EQ(u32_at(envelope + str::envelope_decay), duration);
    EXPECT_EQ(s32_at(s + str::pending_key), -1);
    call(game::snd_stream_user_value, {s});
    EXPECT_EQ(v0(), 77u);
    call(game::snd_stream_is_idle, {s});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(StreamTest, APlayingClipStopsWhenTheDecoderIsDoneAndGoesIdleOnceThePlayerStops) {
    play(3);
    control();
    // A second frame with blocks left keeps the clip playing.
    control();
    EXPECT_EQ(state(), str::playing);
    blocks_left = 0;
    // With no blocks left, the frame moves to stopping.
    control();
    EXPECT_EQ(state(), str::stopping);
    control();
    EXPECT_EQ(state(), str::stopping);  // the player still plays
    player_state = 0;
    calls.clear();
    // Once the player has stopped and nothing is pending, the frame selects the sound, closes the
    // decoder inside the lock and goes idle.
    control();
    EXPECT_EQ(state(), str::idle);
    EXPECT_EQ(calls, (std::vector<Call>{{"lock", {m}}, {"set_sound", {player, sound_id}}, {"decoder_close", {}}, {"unlock", {m}}}));
}

TEST_F(StreamTest, ARequestWhileAClipPlaysStopsItAndStartsTheNewOneAfterward) {
    play(3, 1.0f, 1);
    control();
    calls.clear();
    // A request while a clip plays stops the player at once, under the lock.
    play(8, 1.0f, 2);
    EXPECT_EQ(state(), str::stopping);
    EXPECT_EQ(calls, (std::vector<Call>{{"lock", {m}}, {"set_sound", {player, sound_id}}, {"stop", {player}}, {"unlock", {m}}}));
    // While the player still plays, the frame stays in stopping and the first clip's user value of
    // 1 remains.
    control();
    EXPECT_EQ(state(), str::stopping);
    call(game::snd_stream_user_value, {s});
    EXPECT_EQ(v0(), 1u);  // the new clip has not started
    player_state = 0;
    // Once the player stops, the pending key leads to start_requested instead of idle, and the
    // next frame starts key 8 with user value 2.
    control();
    EXPECT_EQ(state(), str::start_requested);
    control();
    EXPECT_EQ(state(), str::playing);
    call(game::snd_stream_user_value, {s});
    EXPECT_EQ(v0(), 2u);
}

TEST_F(StreamTest, ARequestWhileStoppingAsksForTheStartAtOnce) {
    put_u32(s + str::state, str::stopping);
    // Already stopping: the request only moves the state to start_requested and sends no second
    // stop.
    play(3);
    EXPECT_EQ(state(), str::start_requested);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const Call& c) { return c.name == "stop"; }), 0);
}

TEST_F(StreamTest, TheStopStepStopsOnlyAStartingOrPlayingClip) {
    // Only start_requested and playing are stopped and move to stopping; idle and stopping stay as
    // they are.
    const std::pair<std::int32_t, bool> cases[] = {{str::idle, false}, {str::start_requested, true},
                                                   {str::stopping, false}, {str::playing, true}};
    for (const auto& [from, stops] : cases) {
        for (MipsFunction stop : {game::snd_stream_stop, game::snd_stream_stop_unlocked}) {
            put_u32(s + str::state, word(from));
            calls.clear();
            call(stop, {s});
            // The locked form wraps its work in lock and unlock even when it stops nothing; the
            // unlocked form makes only the player calls.
            const bool locked = stop == game::snd_stream_stop;
            std::vector<Call> expected;
            if (locked) expected.push_back({"lock", {m}});
            if (stops) {
                expected.push_back({"set_sound", {player, sound_id}});
                expected.push_back({"stop", {player}});
            }
            if (locked) expected.push_back({"unlock", {m}});
            EXPECT_EQ(calls, expected) << from << (locked ? " locked" : " unlocked");
            EXPECT_EQ(state(), stops ? str::stopping : from);
        }
    }
}

TEST_F(StreamTest, ClipInfoLoadsTheClipsFactorAndMix) {
    // Entry 3 (key 4, level 50, mix 20): the call returns its data, sets the volume factor to 50 x
    // 0.02 = 1 and stores the mix as the float 20.
    call(game::snd_stream_clip_info, {s, 3});
    EXPECT_EQ(v0(), piece_data(3));
    EXPECT_FLOAT_EQ(f32_at(s + str::volume_factor), 50.0f * 0.02f);
    EXPECT_EQ(f32_at(s + str::fx_mix), 20.0f);
}

}  // namespace
}  // namespace sound_test
