// Ranking sides and contestants, extra time for a tied end, and the end flags.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game/functions.hpp"
#include "state/game_state_records.hpp"
#include "state/match_records.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"
#include "world/player_slot_records.hpp"

namespace match_ranking_test {

namespace gs = game::game_state;
namespace mr = game::match_rec;
namespace ps = game::player_slot;

// One side as the tests lay it out: its id and its three ranking keys.
struct Side {
    std::uint32_t id;
    std::int32_t key1, key2, key3;
};

class MatchRankingTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The side list is what the test put there; the collector only reports its count.
        fake(game::state_collect_groups, [](std::uint8_t* ram, MipsContext* c) {
            // Reports the side count the test stored, so the side list the test wrote is what gets
            // ranked.
            vexo::return_s32(c, vexo::load_s32(ram, mr::at(mr::side_count)));
        });
    }
    // Writes the ids into the side list, and each key into that side's four-byte slot of its key
    // table. The count is written last.
    void sides(std::initializer_list<Side> list) {
        std::uint32_t i = 0;
        for (const Side& s : list) {
            put_u32(mr::at(mr::side_list) + 4 * i++, s.id);
            put_u32(mr::side_entry(mr::key1, s.id, 4), static_cast<std::uint32_t>(s.key1));
            put_u32(mr::side_entry(mr::key2, s.id, 4), static_cast<std::uint32_t>(s.key2));
            put_u32(mr::side_entry(mr::key3, s.id, 4), static_cast<std::uint32_t>(s.key3));
        }
        put_u32(mr::at(mr::side_count), i);
    }
    // Marks record k active on the given side, with its keys.
    void contestant(std::uint32_t k, std::uint8_t side, std::int32_t key1 = 0, std::int32_t key2 = 0,
                    std::int32_t key3 = 0) {
        put_u8(ps::record(k) + ps::active, 1);
        put_u8(ps::record(k) + ps::second_group, side);
        put_u32(ps::record(k) + ps::key1, static_cast<std::uint32_t>(key1));
        put_u32(ps::record(k) + ps::key2, static_cast<std::uint32_t>(key2));
        put_u32(ps::record(k) + ps::key3, static_cast<std::uint32_t>(key3));
    }
    // The first n words of the rank order.
    std::vector<std::uint32_t> order(std::uint32_t n) const {
        std::vector<std::uint32_t> ids;
        for (std::uint32_t i = 0; i < n; ++i) ids.push_back(u32_at(mr::at(mr::rank_order) + 4 * i));
        return ids;
    }
    // Each side's rank is one byte in the side-rank table.
    std::uint8_t rank(std::uint32_t side) const { return u8_at(mr::side_entry(mr::side_rank, side, 1)); }
    std::vector<std::uint8_t> rank_sizes() const {
        // How many sides hold ranks 1 to 4.
        return {u8_at(mr::at(mr::rank_sizes)), u8_at(mr::at(mr::rank_sizes) + 1), u8_at(mr::at(mr::rank_sizes) + 2),
                u8_at(mr::at(mr::rank_sizes) + 3)};
    }
};

TEST_F(MatchRankingTest, RanksAreDenseOnTheFirstKey) {
    put_u8(mr::side_entry(mr::side_rank, 9, 1), 3);  // stale ranks are cleared
    // Sorted by key1, then key2, both descending: 7 (5,1), then 2 (5,0), then 4 (3).
    sides({{4, 3, 0, 0}, {2, 5, 0, 0}, {7, 5, 1, 0}});
    call(game::match_update_ranking);
    EXPECT_EQ(v0(), 3u);
    // Only three sides were ranked, so the fourth order slot reads 0.
    EXPECT_EQ(order(4), (std::vector<std::uint32_t>{7, 2, 4, 0}));
    EXPECT_EQ(rank(7), 1);
    // Ranks are dense on key1 alone: 7 and 2 share rank 1 although key2 orders them, and 4 takes
    // rank 2, not 3.
    EXPECT_EQ(rank(2), 1);
    EXPECT_EQ(rank(4), 2);
    EXPECT_EQ(rank(9), 0);
    EXPECT_EQ(rank_sizes(), (std::vector<std::uint8_t>{2, 1, 0, 0}));
    EXPECT_EQ(u8_at(mr::at(mr::worst_rank)), 2);
}

TEST_F(MatchRankingTest, TheSmallerThirdKeyBreaksATieOfTheFirstTwo) {
    // Sides 1 and 2 tie on (4,2), so 2, with third key 3, sorts before 1, with 9. Both still share
    // rank 2.
    sides({{1, 4, 2, 9}, {2, 4, 2, 3}, {3, -1, 0, 0}, {5, 7, 0, 0}});
    call(game::match_update_ranking);
    EXPECT_EQ(order(4), (std::vector<std::uint32_t>{5, 2, 1, 3}));
    EXPECT_EQ(rank(5), 1);
    EXPECT_EQ(rank(2), 2);
    EXPECT_EQ(rank(1), 2);
    EXPECT_EQ(rank(3), 3);  // negative keys compare signed
    EXPECT_EQ(rank_sizes(), (std::vector<std::uint8_t>{1, 2, 1, 0}));
    EXPECT_EQ(u8_at(mr::at(mr::worst_rank)), 3);
}

TEST_F(MatchRankingTest, NoSidesLeaveEverythingZero) {
    put_u8(mr::at(mr::worst_rank), 4);
    put_u8(mr::at(mr::rank_sizes), 2);
    // The sizes and worst rank were prefilled with nonzero values, which shows they are cleared
    // even with no sides.
    sides({});
    call(game::match_update_ranking);
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u8_at(mr::at(mr::worst_rank)), 0);
    EXPECT_EQ(rank_sizes(), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST_F(MatchRankingTest, SideIdsAndCountsFromTheRecordAreChecked) {
    sides({{2, 1, 0, 0}});
    put_u32(mr::at(mr::side_list) + 4, 200);  // outside the 18 sides
    // The count of 9 is held to 4, so v0 is 4 and the id 5 at the fifth slot is never read.
    put_u32(mr::at(mr::side_count), 9);       // more than the rank order holds
    put_u32(mr::at(mr::side_list) + 16, 5);
    put_u8(mr::at(mr::side_rank) + 199, 0x5A);  // where side 200's rank would go
    call(game::match_update_ranking);
    EXPECT_EQ(v0(), 4u);
    EXPECT_EQ(rank(2), 1);
    // Id 200 lies outside the 18 sides, so its rank byte is not written.
    EXPECT_EQ(u8_at(mr::at(mr::side_rank) + 199), 0x5A);
    // A fifth side id copied into the order would land on the ranks of sides 1..4.
    for (std::uint32_t side : {1u, 3u, 4u}) EXPECT_EQ(rank(side), 0) << side;
    // Side 2, with key1 = 1, ranks first. The other three listed slots, id 200 and two zero ids,
    // share rank 2.
    EXPECT_EQ(rank_sizes(), (std::vector<std::uint8_t>{1, 3, 0, 0}));
}

TEST_F(MatchRankingTest, ContestantsAreListedSideBySideInRankOrder) {
    constexpr std::uint32_t out = 0x80300000;
    contestant(1, 3, 2, 0, 0);
    contestant(2, 6, 9, 0, 0);
    contestant(3, 3, 4, 1, 0);
    contestant(4, 3, 4, 1, -2);
    // Side 3 (key1 10) ranks above side 6 (9), so all of side 3 comes first.
    sides({{3, 10, 0, 0}, {6, 9, 0, 0}});
    put_u32(out + 16, 0xEEEEEEEE);
    call(game::rec264_rank_order, {out});
    EXPECT_EQ(v0(), 4u);
    // Within side 3, contestants 4 and 3 tie on (4,1), and 4's third key of -2 puts it first.
    // Contestant 1, with key1 2, follows.
    EXPECT_EQ(u32_at(out), 4u);  // equal first two keys: the smaller third first
    EXPECT_EQ(u32_at(out + 4), 3u);
    EXPECT_EQ(u32_at(out + 8), 1u);
    EXPECT_EQ(u32_at(out + 12), 2u);
    // Only four words are written; the fill after them survives.
    EXPECT_EQ(u32_at(out + 16), 0xEEEEEEEEu);
}

TEST_F(MatchRankingTest, ASideListedTwiceCannotOverrunTheOutput) {
    constexpr std::uint32_t out = 0x80300000;
    for (std::uint32_t k = 1; k <= 4; ++k) contestant(k, 1);
    sides({{1, 0, 0, 0}});
    // Side 1 appears twice, with a count of 2. The output still holds only its four contestants.
    put_u32(mr::at(mr::side_list) + 4, 1);
    put_u32(mr::at(mr::side_count), 2);
    put_u32(out + 16, 0xEEEEEEEE);
    call(game::rec264_rank_order, {out});
    EXPECT_EQ(v0(), 4u);
    EXPECT_EQ(u32_at(out + 16), 0xEEEEEEEEu);
}

TEST_F(MatchRankingTest, SortTakesAnyContestantNumbers) {
    constexpr std::uint32_t list = 0x80300000;
    contestant(0, 0, 1);
    contestant(2, 0, 5);
    put_u32(list, 0);
    put_u32(list + 4, 7);  // no such record: ranks as all zero
    put_u32(list + 8, 2);
    // Sorts three contestant numbers in place by their keys, descending.
    call(game::rec264_sort, {3, list});
    EXPECT_EQ(u32_at(list), 2u);
    EXPECT_EQ(u32_at(list + 4), 0u);
    // The result is 2 (key1 5), then 0 (1), then 7 (0).
    EXPECT_EQ(u32_at(list + 8), 7u);
}

class MatchEndTest : public MatchRankingTest {
protected:
    void SetUp() override {
        MatchRankingTest::SetUp();
        // The slot returned stands for the sole leader; 0 means the lead is tied.
        fake(game::state_reset_get_slot, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, leader); });
        fake(game::table_word_at, [](std::uint8_t*, MipsContext* c) {
            const std::uint32_t k = vexo::arg_u32(c, 0);
            // Contestant 4 gets no object; the others get one 0x2000 bytes apart.
            vexo::return_s32(c, k == 4 ? 0 : static_cast<std::int32_t>(0x80200000 + 0x2000 * k));
        });
        fake(game::bigrec_compose_text, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), 1u);
            // Records each object put out, and asserts the call's second argument is 1.
            put_out.push_back(vexo::arg_u32(c, 0));
        });
        put_u32(gs::state_mode, 1);
        put_u32(gs::state_extra_minutes, 2);
        put_f32(mr::at(mr::time_left), 0.0f);
        // Sides 1 and 2 tie for the lead, side 3 trails.
        contestant(1, 1);
        contestant(2, 2);
        contestant(3, 3);
        // Contestant 4 is on side 3 but has no object, so only contestant 3 can be put out.
        contestant(4, 3);  // no player object
        sides({{1, 5, 0, 0}, {2, 5, 0, 0}, {3, 1, 0, 0}});
    }
    std::int32_t check() {
        call(game::match_check_end);
        return static_cast<std::int32_t>(v0());
    }
    std::int32_t leader = 0;
    std::vector<std::uint32_t> put_out;
};

TEST_F(MatchEndTest, ATieGoesToExtraTimeAndPutsOutTheTrailingSides) {
    EXPECT_EQ(check(), 1);
    EXPECT_EQ(u32_at(mr::at(mr::end_handled)), 1u);
    // The extra time in seconds is 2 minutes × 60 = 120.
    EXPECT_EQ(f32_at(mr::at(mr::time_left)), 120.0f);
    EXPECT_EQ(put_out, std::vector<std::uint32_t>{0x80200000 + 0x2000 * 3});
    // The handled flag stops a second extra time; the second check returns 0 and puts no one out.
    EXPECT_EQ(check(), 0);  // only once
    EXPECT_EQ(put_out.size(), 1u);
}

TEST_F(MatchEndTest, ASoleLeaderOrNoExtraTimeEndsTheMatch) {
    leader = 2;
    // A sole leader ends the match: the check returns 0 and sets no handled flag.
    EXPECT_EQ(check(), 0);
    EXPECT_EQ(u32_at(mr::at(mr::end_handled)), 0u);
    leader = 0;
    put_u32(gs::state_extra_minutes, 0);
    EXPECT_EQ(check(), 0);
    EXPECT_EQ(u32_at(mr::at(mr::end_handled)), 0u);
    EXPECT_TRUE(put_out.empty());
}

TEST_F(MatchEndTest, ExtraTimeBeyondTenMinutesIsNone) {
    for (std::int32_t minutes : {12, -3}) {
        put_u32(mr::at(mr::end_handled), 0);
        put_f32(mr::at(mr::time_left), 5.0f);
        put_u32(gs::state_extra_minutes, static_cast<std::uint32_t>(minutes));
        // Out-of-range minutes still return 1, but the time left is set to 0; the 5.0 placed first
        // shows the write. Both -3 and 12 count as out of range.
        EXPECT_EQ(check(), 1);
        EXPECT_EQ(f32_at(mr::at(mr::time_left)), 0.0f) << minutes;
    }
    put_u32(mr::at(mr::end_handled), 0);
    put_u32(gs::state_extra_minutes, 10);
    check();
    // Ten minutes is still accepted: 10 × 60 = 600.
    EXPECT_EQ(f32_at(mr::at(mr::time_left)), 600.0f);
}

TEST_F(MatchEndTest, ModeSevenPutsNobodyOut) {
    put_u32(gs::state_mode, 7);
    EXPECT_EQ(check(), 1);
    // Mode 7 still grants extra time but skips putting out the trailing sides.
    EXPECT_EQ(f32_at(mr::at(mr::time_left)), 120.0f);
    EXPECT_TRUE(put_out.empty());
}

TEST_F(MatchEndTest, StopSetsTheEndFlagsAndRanksOnlyARunningMatch) {
    put_u8(mr::at(mr::match_running), 1);
    put_u8(mr::side_entry(mr::side_rank, 3, 1), 0);
    // A running match sets all four end flags, clears the running flag and re-ranks.
    call(game::match_stop);
    for (std::uint32_t f : {mr::match_flag_2d, mr::flag_2e, mr::flag_2f, mr::match_over})
        EXPECT_EQ(u8_at(mr::at(f)), 1) << f;
    EXPECT_EQ(u8_at(mr::at(mr::match_running)), 0);
    // After the re-rank, sides 1 and 2 share rank 1 on key 5, so side 3 ranks 2.
    EXPECT_EQ(rank(3), 2);  // re-ranked
    put_u8(mr::side_entry(mr::side_rank, 3, 1), 0);
    put_u8(mr::at(mr::match_running), 1);
    put_u32(gs::state_mode, 0);
    call(game::match_stop);
    EXPECT_EQ(u8_at(mr::at(mr::match_running)), 0);
    // In mode 0 the running flag is still cleared, but no ranking runs.
    EXPECT_EQ(rank(3), 0);  // no mode: no ranking
}

TEST_F(MatchEndTest, ACheckedStopOnlyPausesWhenTheModeAsks) {
    std::int32_t paused_mode = 1;
    fake(game::rec48_flag14, [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, paused_mode); });
    put_u8(mr::at(mr::match_running), 1);
    put_u8(mr::at(mr::flag_2e), 1);
    // When rec48_flag14 answers 1, the match keeps running. Only flag_2e is cleared and match_over
    // is set, and flag_2f stays 0.
    call(game::match_stop_checked);
    EXPECT_EQ(u8_at(mr::at(mr::match_running)), 1);
    EXPECT_EQ(u8_at(mr::at(mr::flag_2e)), 0);
    EXPECT_EQ(u8_at(mr::at(mr::match_over)), 1);
    EXPECT_EQ(u8_at(mr::at(mr::flag_2f)), 0);
    paused_mode = 0;
    // With an answer of 0 the stop is complete: the running flag is cleared and flag_2f is set.
    call(game::match_stop_checked);
    EXPECT_EQ(u8_at(mr::at(mr::match_running)), 0);
    EXPECT_EQ(u8_at(mr::at(mr::flag_2f)), 1);
    call(game::match_clear_flag_2d);
    EXPECT_EQ(u8_at(mr::at(mr::match_flag_2d)), 0);
    call(game::match_set_flag_2d);
    EXPECT_EQ(u8_at(mr::at(mr::match_flag_2d)), 1);
}

}  // namespace match_ranking_test
