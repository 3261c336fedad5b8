// Stage playlists: the three kinds of list, the shuffle that moves every stage, the flagged
// stages brought to the front in the team mode, and taking stages from the front.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace playlists_test {
namespace {

// The playlist buffer of 32-bit words that every helper here writes and reads, and that each
// playlist call takes as its first argument.
constexpr std::uint32_t list = 0x80165AA8;
constexpr std::uint32_t mode_word = 0x801659C0;
// Kind 2 lists this stage when its start is 0; when this word is 0 as well, stage 1 is listed
// instead.
constexpr std::uint32_t current_stage = 0x801659F0;
constexpr std::uint32_t stage_entries = 0x800F12B8;  // stage s at + 24 s, flag byte +0

class PlaylistsTest : public testkit::GameTest {
protected:
    void put_list(const std::vector<std::uint32_t>& words) {
        // Writes the words into consecutive 4-byte slots without adding a terminator, so each
        // caller includes its own 0.
        for (std::uint32_t i = 0; i < words.size(); ++i) put_u32(list + 4 * i, words[i]);
    }
    // The list up to and with its terminator.
    std::vector<std::uint32_t> get_list() {
        std::vector<std::uint32_t> out;
        // The cap of 27 words is the number of slots that build fills, so a list with no
        // terminator comes back as 27 words instead of the read running on.
        for (std::uint32_t i = 0; i < 27; ++i) {
            out.push_back(u32_at(list + 4 * i));
            if (out.back() == 0) break;
        }
        return out;
    }
    // Each stage entry is 24 bytes with its flag at +0, so flagging stage 5 sets the byte at
    // stage_entries + 120.
    void flag(std::uint32_t stage) { put_u8(stage_entries + 24 * stage, 1); }
    std::vector<std::uint32_t> build(std::uint32_t kind, std::uint32_t start) {
        // Every slot starts as 0xEEEE, so any slot the build leaves unwritten shows in the result
        // instead of passing for a zero terminator.
        put_list(std::vector<std::uint32_t>(27, 0xEEEE));
        call(game::playlist_build, {list, kind, start});
        return get_list();
    }
};

// stages_from(20) gives {20, 21, 22, 23, 24, 25, 0}, and stages_from(1) gives all 25 stages and
// the terminator.
std::vector<std::uint32_t> stages_from(std::uint32_t first) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t s = first; s <= 25; ++s) out.push_back(s);
    out.push_back(0);
    return out;
}

TEST_F(PlaylistsTest, OrderedAndSingleStageLists) {
    EXPECT_EQ(build(1, 20), (std::vector<std::uint32_t>{20, 21, 22, 23, 24, 25, 0}));
    EXPECT_EQ(build(1, 0), stages_from(1));
    EXPECT_EQ(build(3, 20), stages_from(1)) << "only kind 1 starts late";
    EXPECT_EQ(build(2, 7), (std::vector<std::uint32_t>{7, 0}));
    put_u32(current_stage, 12);
    EXPECT_EQ(build(2, 0), (std::vector<std::uint32_t>{12, 0}));
    put_u32(current_stage, 0);
    EXPECT_EQ(build(2, 0), (std::vector<std::uint32_t>{1, 0}));
}

TEST_F(PlaylistsTest, TheShuffleMovesEveryStage) {
    for (std::uint32_t round = 0; round < 3; ++round) {
        const auto shuffled = build(0, 9);
        ASSERT_EQ(shuffled.size(), 26u);
        EXPECT_EQ(shuffled.back(), 0u);
        // No stage s may sit at place s - 1. The test runs three rounds, because one lucky order
        // would prove little.
        for (std::uint32_t i = 0; i < 25; ++i) EXPECT_NE(shuffled[i], i + 1) << "place " << i;
        auto sorted = shuffled;
        // Sorting everything except the terminator and comparing with stages_from(1) shows that
        // each stage appears exactly once.
        std::sort(sorted.begin(), sorted.end() - 1);
        EXPECT_EQ(sorted, stages_from(1));
    }
}

TEST_F(PlaylistsTest, TheTeamModesShuffleBringsFlaggedStagesFirst) {
    put_u32(mode_word, 2);
    for (std::uint32_t s : {5u, 17u, 25u}) flag(s);
    const auto shuffled = build(0, 0);
    ASSERT_EQ(shuffled.size(), 26u);
    // Only the set of the first three is checked, not the order among them.
    std::vector<std::uint32_t> front(shuffled.begin(), shuffled.begin() + 3);
    std::sort(front.begin(), front.end());
    EXPECT_EQ(front, (std::vector<std::uint32_t>{5, 17, 25}));
    EXPECT_EQ(build(1, 0), stages_from(1)) << "only the shuffle reorders";
}

TEST_F(PlaylistsTest, FlaggedStagesTradePlacesWithTheFirstUnflagged) {
    for (std::uint32_t s : {2u, 9u, 3u}) flag(s);
    struct Case {
        std::vector<std::uint32_t> before, after;
    };
    // First case: 2 trades with 4, giving {2,4,7,9,3}; 9 trades with 4, giving {2,9,7,4,3}; 3
    // trades with 7, giving {2,9,3,4,7}.
    const Case cases[] = {
        {{4, 2, 7, 9, 3, 0}, {2, 9, 3, 4, 7, 0}},
        {{2, 9, 4, 3, 0}, {2, 9, 3, 4, 0}},
        {{4, 0}, {4, 0}},
    };
    for (const Case& c : cases) {
        put_list(c.before);
        call(game::playlist_flagged_first, {list});
        EXPECT_EQ(get_list(), c.after);
    }
    put_list({0, 2, 0});
    call(game::playlist_flagged_first, {list});
    EXPECT_EQ(u32_at(list + 4), 2u) << "an empty list is left alone";
}

TEST_F(PlaylistsTest, ANumberWithoutAStageEntryIsNotFlagged) {
    flag(2);
    // Stage 40 is flagged only through bytes past the entries. Being unflagged, it trades places
    // with 2.
    put_u8(stage_entries + 24 * 40, 1);  // data beyond the 25 stage entries
    put_list({40, 2, 0});
    call(game::playlist_flagged_first, {list});
    EXPECT_EQ(get_list(), (std::vector<std::uint32_t>{2, 40, 0}));
}

TEST_F(PlaylistsTest, PoppingTakesTheFirstStageAndMovesTheRestForward) {
    // The 77 sits past the terminator and serves as a sentinel for the shift.
    put_list({3, 8, 0, 77});
    call(game::playlist_pop, {list});
    EXPECT_EQ(v0(), 3u);
    EXPECT_EQ(get_list(), (std::vector<std::uint32_t>{8, 0}));
    call(game::playlist_pop, {list});
    EXPECT_EQ(v0(), 8u);
    call(game::playlist_pop, {list});
    // Popping an empty list returns 0 and leaves both slots at 0.
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(list), 0u);
    EXPECT_EQ(u32_at(list + 4), 0u);
    EXPECT_EQ(u32_at(list + 12), 77u) << "nothing past the terminator moves";
}

}  // namespace
}  // namespace playlists_test
