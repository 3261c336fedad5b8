// The front end's sound players with the random sound option, the track table and pick, and
// the stage playlist taking its next stage or rebuilding itself.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"
#include "world/tests/call_log.hpp"

namespace sounds_and_picks_test {
namespace {

// Setting 0x800 in this word turns on the random sound option, after which the sound players draw
// an index and play an entry of random_sounds instead of their fixed id.
constexpr std::uint32_t active_bits = 0x801659C8;
// A table of 32-bit words, 4 bytes apart; the players draw its index with rand_range(0, 18), and a
// draw of 18 reads what the test calls the last entry.
constexpr std::uint32_t random_sounds = 0x800F5450;
// Entries of 8 bytes holding two words each, numbered from 1, so entry n starts at tracks + 8 * (n
// - 1).
constexpr std::uint32_t tracks = 0x800F17E8;
// Track choice read by state_pick_track: 0 gives 0 without a draw, a positive value is used as the
// entry number, and a negative value makes it draw one.
constexpr std::uint32_t track_choice = 0x80165B10;
constexpr std::uint32_t current_stage = 0x801659F0;
constexpr std::uint32_t pick_mode = 0x801659FC;
constexpr std::uint32_t playlist = 0x80165AA8;

class SoundsAndPicksTest : public testkit::GameTest {
protected:
    // Every sound request is recorded with its one argument, current_rec_field38 answers
    // path_active, and rand_range records its two bounds and answers draw.
    void SetUp() override {
        GameTest::SetUp();
        fake(game::snd_req_server_a_ex, call_log::recorder(played, 1));
        fake(game::current_rec_field38, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, path_active); });
        fake(game::rand_range, [this](std::uint8_t*, MipsContext* c) {
            draws.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
            vexo::return_s32(c, draw);
        });
        // Entry n holds 0x100 + n and 0x200 + n, so a result names the entry it came from: 0x10C
        // is entry 12 and 0x126 is entry 38.
        for (std::uint32_t n = 1; n <= 38; ++n) {
            put_u32(tracks + 8 * (n - 1), 0x100 + n);
            put_u32(tracks + 8 * (n - 1) + 4, 0x200 + n);
        }
    }
    // Calls the function and reads v0 as signed, so a return of 0xFFFFFFFF compares as -1.
    std::int32_t result(MipsFunction f, std::initializer_list<std::int64_t> args = {}) {
        call(f, args);
        return static_cast<std::int32_t>(v0());
    }

    std::vector<call_log::Args> played;
    std::vector<call_log::Args> draws;
    // Any nonzero value stands for a running camera path, during which the players request no
    // sound.
    std::int32_t path_active = 0;
    // The value every rand_range call returns.
    std::int32_t draw = 0;
};

TEST_F(SoundsAndPicksTest, FixedSoundsPlayUnlessAPathRunsAndTheRandomOptionPicksFromTheTable) {
    call(game::ui_play_sound_516);
    call(game::ui_play_sound_504);
    call(game::ui_play_sound, {0x1F3});
    EXPECT_EQ(played, (std::vector<call_log::Args>{{516}, {504}, {0x1F3}}));
    EXPECT_TRUE(draws.empty());

    // The path check comes before the random option, because no draw is made while it blocks the
    // sound.
    path_active = 1;
    call(game::ui_play_sound_516);
    EXPECT_EQ(played.size(), 3u) << "no sound while a camera path runs";
    EXPECT_TRUE(draws.empty());

    path_active = 0;
    put_u32(active_bits, 0x800);
    put_u32(random_sounds + 4 * 18, 0xABCD0207);
    draw = 18;
    call(game::ui_play_sound_516);
    // The low halfword 0xFFFE is sign-extended, so the request carries 0xFFFFFFFE.
    put_u32(random_sounds + 4 * 3, 0x0000FFFE);
    draw = 3;
    call(game::ui_play_sound, {0x1F3});
    ASSERT_EQ(played.size(), 5u);
    EXPECT_EQ(played[3], call_log::Args{0x207}) << "the low halfword of the last entry";
    EXPECT_EQ(played[4], call_log::Args{0xFFFFFFFE}) << "the halfword is signed";
    // Both players draw over the same range, whatever their fixed id is.
    EXPECT_EQ(draws, (std::vector<call_log::Args>{{0, 18}, {0, 18}}));
}

// Unlike the players, which take the low halfword, this returns the table word unchanged.
TEST_F(SoundsAndPicksTest, TheRandomSoundIdIsTheWholeTableWord) {
    put_u32(random_sounds + 4 * 7, 0xABCD0207);
    draw = 7;
    EXPECT_EQ(static_cast<std::uint32_t>(result(game::ui_random_sound_id)), 0xABCD0207u);
}

TEST_F(SoundsAndPicksTest, TrackWordsExistOnlyForEntriesOneToThirtyEight) {
    struct Case {
        std::int64_t n;
        std::int32_t word0, word4;
    };
    for (const Case& c :
         {Case{0, 0, 0}, Case{1, 0x101, 0x201}, Case{38, 0x126, 0x226}, Case{39, 0, 0}, Case{-1, 0, 0}}) {
        EXPECT_EQ(result(game::track_table_word0, {c.n}), c.word0) << "entry " << c.n;
        EXPECT_EQ(result(game::track_table_word4, {c.n}), c.word4) << "entry " << c.n;
    }
    EXPECT_EQ(result(game::track_table_count), 38);
}

TEST_F(SoundsAndPicksTest, TheTrackChoiceIsTakenAsItIsOrDrawnWhenNegative) {
    put_u32(track_choice, 0);
    EXPECT_EQ(result(game::state_pick_track, {1}), 0);
    EXPECT_TRUE(draws.empty()) << "no draw for a choice of none";

    put_u32(track_choice, 12);
    EXPECT_EQ(result(game::state_pick_track, {1}), 0x10C);

    put_u32(track_choice, 0xFFFFFFFF);
    // A negative choice draws with rand_range(1, 38), and the drawn number is used as the entry.
    draw = 38;
    EXPECT_EQ(result(game::state_pick_track, {1}), 0x126);
    EXPECT_EQ(draws, (std::vector<call_log::Args>{{1, 38}}));
}

TEST_F(SoundsAndPicksTest, TheNextStageComesFromTheListAndAnExhaustedListIsRebuiltFromTheStart) {
    std::vector<std::uint32_t> queue;
    std::vector<call_log::Args> builds;
    std::vector<call_log::Args> pops;
    // The pop answers the front of the queue and removes it, or answers 0 once the queue is empty.
    fake(game::playlist_pop, [&](std::uint8_t*, MipsContext* c) {
        pops.push_back({vexo::arg_u32(c, 0)});
        std::uint32_t s = 0;
        if (!queue.empty()) {
            s = queue.front();
            queue.erase(queue.begin());
        }
        vexo::return_s32(c, static_cast<std::int32_t>(s));
    });
    // The build records its three arguments and refills the queue with 9 then 4.
    fake(game::playlist_build, [&](std::uint8_t*, MipsContext* c) {
        builds.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
        queue = {9, 4};
    });
    // The next stage passes pick_mode as the build's second argument.
    put_u32(pick_mode, 1);
    queue = {7};
    call(game::state_playlist_next);
    EXPECT_EQ(u32_at(current_stage), 7u);
    EXPECT_TRUE(builds.empty());

    // The queue is empty now, so the pop gives 0; the list is then built with third argument 0 and
    // 9 is popped from the new list.
    call(game::state_playlist_next);
    EXPECT_EQ(u32_at(current_stage), 9u) << "the rebuilt list's first stage";
    EXPECT_EQ(builds, (std::vector<call_log::Args>{{playlist, 1, 0}}));

    // The restart passes its argument as the build's third value.
    call(game::state_playlist_restart, {5});
    EXPECT_EQ(builds.back(), (call_log::Args{playlist, 1, 5}));
    EXPECT_EQ(u32_at(current_stage), 9u);
    for (const auto& p : pops) EXPECT_EQ(p, call_log::Args{playlist});
}

}  // namespace
}  // namespace sounds_and_picks_test
