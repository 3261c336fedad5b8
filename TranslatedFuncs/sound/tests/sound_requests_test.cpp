// The request functions: the gate in front of the plays, the argument forms they pass to
// the server, and the few requests with logic of their own.

#include <bit>
#include <cmath>
#include <limits>

#include "../../core/game_records.hpp"
#include "server_fixture.hpp"

namespace sound_test {
namespace {

// Checks the sound request wrappers against logged server functions. log_calls records each call's
// arguments, manager first, and returns a fixed value per function (41 to 44), so a result shows
// which server function answered. The gated plays are refused while the game record's reset word
// or its timer holds them back. The other tests check how requests reshape their arguments: ids
// cut to a sign-extended low half, a manager word set for one call, the ambient switch, the music
// key, and the field reads of a layer record.
constexpr std::uint32_t sound_requests_reset_pending = game::game_record::address + game::game_record::reset_pending;
// The gate timer: 0.5 closes the gate for plays, but not for music.
constexpr std::uint32_t gate_timer = game::game_record::address + game::game_record::timer_c;
// The current music key, the word 0x28 into the manager's music record.
constexpr std::uint32_t music_key = mgr::address + mgr::music + 0x28;

class SoundRequestTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // The counts are the argument words logged, manager included; the last value is what the
        // logged function returns.
        log_calls(game::snd_server_main, "main", 7, 41);
        log_calls(game::snd_server_play_pitched, "pitched", 8, 42);
        log_calls(game::snd_server_play_index, "index", 6, 43);
        log_calls(game::snd_server_stream_start, "stream", 4, 44);
    }

    // Calls each gated play; returns v0 of each.
    std::vector<std::uint32_t> play_all() {
        std::vector<std::uint32_t> results;
        // Arguments are id, x, y, z, source and owner; the alt form adds a pitch word, and the ex
        // forms take only an id.
        call(game::snd_req_server_a, {5, 0, 0, 0, 0, -1});
        results.push_back(v0());
        call(game::snd_req_server_a_alt, {5, 0, 0, 0, 0, -1, 0});
        results.push_back(v0());
        call(game::snd_req_server_a_ex, {5});
        results.push_back(v0());
        call(game::snd_req_server_b, {1, 0, 0, 0, 0});
        results.push_back(v0());
        call(game::snd_req_server_b_ex, {1});
        results.push_back(v0());
        call(game::snd_req_stream_start, {7, 0, 0});
        results.push_back(v0());
        return results;
    }
};

TEST_F(SoundRequestTest, ClosedGateRefusesEveryPlayWithoutReachingTheServer) {
    // word(-1) is -1 as an unsigned word, the refusal value of each gated play.
    const std::uint32_t refused = word(-1);
    put_u32(sound_requests_reset_pending, 3);
    // The stream start instead returns the reset word: 3 here, and 0 below, where only the timer
    // refuses.
    EXPECT_EQ(play_all(), (std::vector<std::uint32_t>{refused, refused, refused, refused, refused, 3}));

    put_u32(sound_requests_reset_pending, 0);
    put_f32(gate_timer, 0.5f);
    EXPECT_EQ(play_all(), (std::vector<std::uint32_t>{refused, refused, refused, refused, refused, 0}));
    // Neither kind of refusal reaches a server function.
    EXPECT_TRUE(calls.empty());
}

TEST_F(SoundRequestTest, OpenGateHandsEachPlayToItsServerFunction) {
    // 0, -1 and NaN all leave the gate open, as a greater-than-zero test of the timer would, since
    // NaN fails such a test.
    for (float timer : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        calls.clear();
        put_f32(gate_timer, timer);
        // The a forms go to main, except the alt one, which goes to the pitched play; both b forms
        // go to the index play.
        EXPECT_EQ(play_all(), (std::vector<std::uint32_t>{41, 42, 41, 43, 43, 44})) << timer;
        EXPECT_EQ(call_names(), (std::vector<std::string>{"main", "pitched", "main", "index", "index", "stream"}));
    }
}

TEST_F(SoundRequestTest, PlayPassesTheLowHalfOfTheSoundIdSignExtended) {
    const std::uint32_t x = std::bit_cast<std::uint32_t>(1.5f);
    const std::uint32_t y = std::bit_cast<std::uint32_t>(-2.0f);
    const std::uint32_t z = std::bit_cast<std::uint32_t>(3.25f);
    // 0x12345 passes 0x2345, 0xFFFF passes -1 and 0x18001 passes 0xFFFF8001: only bits 0 to 15
    // count, sign-extended.
    call(game::snd_req_server_a, {0x00012345, x, y, z, 0x80200000, 77});
    call(game::snd_req_server_a, {0x0000FFFF, x, y, z, 0, -1});
    call(game::snd_req_server_a_alt, {0x00018001, x, y, z, 0, 5, std::bit_cast<std::uint32_t>(0.5f)});
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].args, (std::vector<std::uint32_t>{m, 0x2345, x, y, z, 0x80200000, 77}));
    EXPECT_EQ(calls[1].args[1], word(-1));
    EXPECT_EQ(calls[2].args, (std::vector<std::uint32_t>{m, 0xFFFF8001, x, y, z, 0, 5, std::bit_cast<std::uint32_t>(0.5f)}));
}

TEST_F(SoundRequestTest, NonPositionalPlayRestoresTheManagerWordAlsoWhenRefused) {
    log_calls(game::snd_server_main, "main", 7, -1);
    std::int32_t during = 0;
    fake(game::snd_server_main, [&](std::uint8_t*, MipsContext* c) {
        // Captures the manager's non-positional word while the server is running.
        during = s32_at(m + mgr::non_positional);
        calls.push_back({"main", {vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)}});
        vexo::return_s32(c, -1);
    });
    put_u32(m + mgr::non_positional, 7);
    call(game::snd_req_server_a_ex, {0x10005});
    EXPECT_EQ(v0(), word(-1));
    // The request sets the word to 1 for the call and then puts back the 7 it found, even though
    // the server refused with -1.
    EXPECT_EQ(during, 1);
    EXPECT_EQ(s32_at(m + mgr::non_positional), 7);
    ASSERT_EQ(calls.size(), 1u);
    // The id 0x10005 arrives as 5, and the x argument as 0.
    EXPECT_EQ(calls[0].args, (std::vector<std::uint32_t>{5, 0}));
}

TEST_F(SoundRequestTest, AmbientIdAboveOneSwitchesTheAmbientSoundOn) {
    put_u32(m + mgr::ambient_enable, 1);
    // Id 1 is stored with the enable word cleared; id 2 is stored with it set.
    call(game::snd_req_set_ambient, {1});
    EXPECT_EQ(u32_at(m + mgr::ambient_id), 1u);
    EXPECT_EQ(u32_at(m + mgr::ambient_enable), 0u);
    call(game::snd_req_set_ambient, {2});
    EXPECT_EQ(u32_at(m + mgr::ambient_id), 2u);
    EXPECT_EQ(u32_at(m + mgr::ambient_enable), 1u);
}

TEST_F(SoundRequestTest, MusicRequestStoresNewKeysAndFadesOutForNone) {
    log_calls(game::snd_music_fade_out, "fade", 1);
    put_u32(music_key, 9);
    // A key equal to the stored one makes no call.
    call(game::snd_req_music_set, {9});
    EXPECT_TRUE(calls.empty());

    put_f32(gate_timer, 0.5f);  // only a pending reset refuses music
    call(game::snd_req_music_set, {12});
    EXPECT_EQ(u32_at(music_key), 12u);
    EXPECT_TRUE(calls.empty());
    call(game::snd_req_music_key);
    EXPECT_EQ(v0(), 12u);

    // Key 0 stores 0 and fades out the music record.
    call(game::snd_req_music_set, {0});
    EXPECT_EQ(u32_at(music_key), 0u);
    EXPECT_EQ(calls, (std::vector<Call>{{"fade", {m + mgr::music}}}));

    put_u32(sound_requests_reset_pending, 1);
    // With a reset pending the request is dropped, and the key stays 0.
    call(game::snd_req_music_set, {4});
    EXPECT_EQ(u32_at(music_key), 0u);
}

TEST_F(SoundRequestTest, UngatedRequestsAdaptTheirArguments) {
    // The reset word stays set for the whole test; these requests reach the server regardless.
    put_u32(sound_requests_reset_pending, 1);
    log_calls(game::snd_server_stop_owner, "stop_owner", 3);
    log_calls(game::snd_server_set_fx_offset, "fx", 2);
    log_calls(game::snd_server_stream_idle, "idle", 1, 0);
    // The owner's low half 0xFFFF passes as -1, in the same way as the sound ids.
    call(game::snd_req_stop_owner, {9, 0x0001FFFF});
    // The offset arrives in the float register f12 and is passed on as the second word.
    set_f12(0.75f);
    call(game::snd_req_set_fx_offset);
    call(game::snd_req_stream_busy);
    // Busy is the negation of the idle answer: idle 0 gives 1, and idle 1 below gives 0.
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(calls, (std::vector<Call>{{"stop_owner", {m, 9, word(-1)}},
                                        {"fx", {m, std::bit_cast<std::uint32_t>(0.75f)}},
                                        {"idle", {m}}}));
    log_calls(game::snd_server_stream_idle, "idle", 1, 1);
    call(game::snd_req_stream_busy);
    EXPECT_EQ(v0(), 0u);
}

// The layer accessors on one record with negative fields, to show the sign extension.
TEST_F(SoundRequestTest, LayerAccessorsReadTheirFields) {
    constexpr std::uint32_t rec = 0x80300000;
    // Big-endian bytes, read sign-extended where the type is signed: 0xFFFE gives -2, the byte
    // 0x80 gives -128, 0xF0 gives -16 and 0xFF9C gives -100.
    const std::uint8_t bytes[22] = {0xFF, 0xFE, 0x00, 0x03, 0x80, 0x25, 0xC0, 0x05, 0xFF, 0xFF, 0x00, 0x02,
                                    0x80, 0x00, 0xF0, 0x7F, 0x12, 0x34, 0xFF, 0x9C, 0x00, 0x64};
    put_bytes(rec, bytes);
    // hi2 and lo14 split the word 0xC005 into its top two bits (3) and its low 14 bits (5).
    const std::vector<std::pair<MipsFunction, std::int32_t>> cases = {
        {game::sndrec_word0, -2},        {game::sndrec_delay, 3},          {game::sndrec_priority, -128},
        {game::sndrec_chance, 0x25},     {game::sndrec_hi2, 3},            {game::sndrec_lo14, 5},
        {game::sndrec_volume_env, -1},   {game::sndrec_pitch_env, 2},      {game::sndrec_pan_env, -32768},
        {game::sndrec_fx_mix, -16},      {game::sndrec_base_volume, 0x7F}, {game::sndrec_base_pitch, 0x1234},
        {game::sndrec_pitch_rand_lo, -100}, {game::sndrec_pitch_rand_hi, 100},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        call(cases[i].first, {rec});
        EXPECT_EQ(v0(), word(cases[i].second)) << "case " << i;
    }
}

}  // namespace
}  // namespace sound_test
