// Scores of a match: points to a contestant and its side with the lead and gap statistics,
// overtime's sudden death, the side list, the end of the match and of a bout per mode, the
// award ids, the lives table and the statistics sums.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"
#include "world/tests/call_log.hpp"

namespace match_scoring_test {
namespace {

// Exercises the match scoring functions by writing fixed game memory (the match record, 264-byte
// contestant records, 48-byte mode records and mode words) and faking the callees they reach.
// SetUp installs fakes that log rankings, composed texts and random draws, and count stops and
// bout ends. The stop fakes also set the flags the real calls would leave, so later calls in a
// test see a stopped match or closed bout. Each test seeds contestants with player(), picks rules
// with mode(), calls one function and checks memory and the logs.
constexpr std::uint32_t match = 0x80124EA0;
// Offsets into the match record; running, over and closed are single bytes, time_left is a float
// written with put_f32.
constexpr std::uint32_t running = match + 0x2C;
constexpr std::uint32_t over = match + 0x2F;
constexpr std::uint32_t closed = match + 0x30;
constexpr std::uint32_t time_left = match + 0x38;
constexpr std::uint32_t overtime = match + 0x3C;
constexpr std::uint32_t side_count = match + 0x84;
constexpr std::uint32_t side_list = match + 0x88;
// One byte per side, side s at side_sizes + s - 1 (side 18 at +17), so only sides 1 to 18 have a
// slot.
constexpr std::uint32_t side_sizes = match + 0x98;
// Indexed like totals: side 2 at +4, side 9 at +4*8; 0xFFFFFFFF means the side has no last scorer.
constexpr std::uint32_t last_scorers = match + 0xAC;
// Side totals, one word per side at totals + 4 * (side - 1): side 3's total sits at totals + 8.
constexpr std::uint32_t totals = match + 0xF4;
constexpr std::uint32_t bout_side = match + 0x1F8;
constexpr std::uint32_t bout_player = match + 0x1FC;
constexpr std::uint32_t mode_word = 0x801659C0;
constexpr std::uint32_t active_bits = 0x801659C8;
constexpr std::uint32_t rules_id = 0x801659D8;
constexpr std::uint32_t limit = 0x801659DC;
// Eight 48-byte records; the word at +4+0x1B of mode 7's record turns on the second-score rule.
constexpr std::uint32_t mode_records = 0x800FFB90;
constexpr std::uint32_t objects = 0x80164778;

// Contestant p's 264-byte record, e.g. p = 2 starts 528 bytes past the base.
constexpr std::uint32_t record(std::uint32_t p) { return 0x80165B58 + 264 * p; }
// Offsets of the main score and the second score inside a contestant record.
constexpr std::uint32_t score = 0x24;
constexpr std::uint32_t second = 0x28;

class MatchScoringTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Gives each of the eight mode records its id 1..8 in its first word.
        for (std::uint32_t id = 1; id <= 8; ++id) put_u32(mode_records + 48 * (id - 1), id);
        // Logs the single argument of each ranking update.
        fake(game::match_update_ranking, call_log::recorder(rankings, 1));
        // Mimics a stopped match: sets bytes 0x2D to 0x30, which include over and closed, and
        // clears running, so loops must clear them again before the next case.
        fake(game::match_stop, [this](std::uint8_t*, MipsContext*) {
            ++stops;
            for (std::uint32_t b : {0x2Du, 0x2Eu, 0x2Fu, 0x30u}) put_u8(match + b, 1);
            put_u8(running, 0);
        });
        // Only closes scoring, which is why bout tests write closed back to 0 before each further
        // check.
        fake(game::match_stop_checked, [this](std::uint8_t*, MipsContext*) {
            ++bout_ends;
            put_u8(closed, 1);
        });
        fake(game::bigrec_compose_text, call_log::recorder(texts, 2));
        // The returned count stands for the mode's bout flag; 0 means the mode has no bouts.
        fake(game::rec48_flag14, [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, bouts); });
        // Records both range bounds and answers with the chosen draw.
        fake(game::rand_range, [this](std::uint8_t*, MipsContext* c) {
            draws.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
            vexo::return_s32(c, draw);
        });
        put_u32(overtime, 0);
    }
    // An active contestant on a side, controlled from a port.
    void player(std::uint32_t p, std::uint8_t side, std::int32_t points = 0) {
        // Port, active and controlled bytes; byte 0x06 is left clear so the contestant counts as
        // controlled.
        put_u8(record(p) + 0x04, static_cast<std::uint8_t>(p));
        put_u8(record(p) + 0x05, 1);
        put_u8(record(p) + 0x07, 1);
        // The side goes into both side bytes; the side list reads 0x1A, as record 3 in the side
        // test shows.
        put_u8(record(p) + 0x1A, side);
        put_u8(record(p) + 0x1B, side);
        put_u32(record(p) + score, static_cast<std::uint32_t>(points));
        // Object pointers are 0x2000 apart, so contestant 3's object is 0x80306000.
        put_u32(objects + 4 * p, 0x80300000 + 0x2000 * p);
    }
    // Mode word and rules id always get the same value here.
    void mode(std::uint32_t m) {
        put_u32(mode_word, m);
        put_u32(rules_id, m);
    }
    // With use_rules 0 the points go to the main score even when the mode keeps a second score.
    void add(std::int64_t p, std::int64_t delta, std::int64_t use_rules = 1) {
        call(game::state_add_score, {p, delta, use_rules});
    }
    std::int32_t s32(std::uint32_t at) { return static_cast<std::int32_t>(u32_at(at)); }
    // Reads v0 as a signed result after the call.
    std::int32_t result(MipsFunction f, std::initializer_list<std::int64_t> args = {}) {
        call(f, args);
        return static_cast<std::int32_t>(v0());
    }

    // Call logs and counters written by the fakes; bouts and draw are the values the fakes return.
    std::vector<call_log::Args> rankings;
    std::vector<call_log::Args> texts;
    std::vector<call_log::Args> draws;
    int stops = 0;
    int bout_ends = 0;
    std::int32_t bouts = 0;
    std::int32_t draw = 0;
};

TEST_F(MatchScoringTest, APointGoesToThePlayerAndItsSideAndTheStandingsFollow) {
    mode(1);
    player(2, 3);
    player(4, 5, 7);
    add(2, 5);
    EXPECT_EQ(s32(record(2) + score), 5);
    EXPECT_EQ(u8_at(record(2) + 0x03), 1);
    EXPECT_EQ(s32(totals + 4 * 2), 5) << "side 3's total";
    // Lead is own score minus the other's: 5 - 7 = -2.
    EXPECT_EQ(s32(record(2) + 0x50), -2) << "lead over the best other";
    // The gap is the other's score minus its own: 5 - 7 = -2.
    EXPECT_EQ(s32(record(4) + 0x54), -2) << "the other's gap to the lowest";
    EXPECT_EQ(rankings, (std::vector<call_log::Args>{{2}}));
    EXPECT_EQ(stops, 0);
}

TEST_F(MatchScoringTest, NothingHappensWhenScoringIsClosedForNobodyOrForNoPoints) {
    mode(1);
    player(1, 1);
    // A zero delta, a negative contestant index and a closed match each leave everything
    // untouched, with no ranking call.
    add(1, 0);
    add(-1, 3);
    put_u8(closed, 1);
    add(1, 3);
    EXPECT_EQ(s32(record(1) + score), 0);
    EXPECT_TRUE(rankings.empty());
}

TEST_F(MatchScoringTest, AnOutPlayerKeepsItsScoreButTheStandingsAreComputedAgain) {
    mode(1);
    player(1, 1, 4);
    // Byte 0x02 marks the contestant out: no points, no scored flag at 0x03, no side total.
    put_u8(record(1) + 0x02, 1);
    add(1, 3);
    EXPECT_EQ(s32(record(1) + score), 4);
    EXPECT_EQ(u8_at(record(1) + 0x03), 0);
    EXPECT_EQ(s32(totals), 0);
    EXPECT_EQ(rankings.size(), 1u);
}

TEST_F(MatchScoringTest, RulesWithASecondScoreKeepThePointsOffTheSide) {
    mode(7);
    // Turns on the second-score rule in mode 7's record.
    put_u8(mode_records + 48 * 6 + 4 + 0x1B, 1);
    player(1, 2);
    add(1, 3);
    EXPECT_EQ(s32(record(1) + second), 3);
    EXPECT_EQ(s32(record(1) + score), 0);
    EXPECT_EQ(s32(totals + 4), 0);
    add(1, 2, 0);
    EXPECT_EQ(s32(record(1) + score), 2) << "without the rules the score itself";
}

TEST_F(MatchScoringTest, APositiveScoreInOvertimeEndsTheMatchExceptInTheTimedMode) {
    struct Case {
        std::uint32_t mode;
        std::int32_t limit;
        int stops;
    };
    // A positive point in overtime stops modes 1 and 3; mode 7 stops with a limit of 1 but not
    // with a limit of 0.
    for (const Case& c : {Case{1, 0, 1}, Case{3, 100, 1}, Case{7, 0, 0}, Case{7, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", limit " << c.limit);
        stops = 0;
        // Clears the flags the stop fake set in the previous case.
        for (std::uint32_t b = 0x2C; b <= 0x30; ++b) put_u8(match + b, 0);
        put_u32(totals, 0);
        mode(c.mode);
        put_u32(limit, static_cast<std::uint32_t>(c.limit));
        put_u32(overtime, 1);
        player(1, 1);
        add(1, 1, 0);
        EXPECT_EQ(stops, c.stops);
    }
}

TEST_F(MatchScoringTest, TheLimitEndsTheMatchWhenTheSideTotalReachesIt) {
    mode(1);
    put_u32(limit, 5);
    player(1, 1);
    player(2, 1);
    // Side 1 reaches 2 then 4, below the limit of 5; the third point brings it to 5 and stops the
    // match.
    add(1, 2);
    add(2, 2);
    EXPECT_EQ(stops, 0);
    add(2, 1);
    EXPECT_EQ(stops, 1);
}

TEST_F(MatchScoringTest, ALostPointInOvertimeRefreshesTheSidesTextsAndChecksTheBout) {
    mode(1);
    put_u32(overtime, 1);
    player(1, 2);
    player(2, 3);
    player(3, 2);
    bool checked = false;
    // Returning 0 keeps the bout open, so only the call itself is checked.
    fake(game::state_check_bout_end, [&](std::uint8_t*, MipsContext* c) {
        checked = true;
        vexo::return_s32(c, 0);
    });
    add(3, -1);
    // Only side 2's members, contestants 1 and 3, get their objects' texts composed, each with 1;
    // contestant 2 on side 3 gets none.
    EXPECT_EQ(texts, (std::vector<call_log::Args>{{0x80302000, 1}, {0x80306000, 1}}));
    EXPECT_TRUE(checked);
    EXPECT_EQ(s32(totals + 4), -1);
}

TEST_F(MatchScoringTest, MarginsMoveOnlyTowardTheirExtremes) {
    mode(1);
    player(1, 1, 10);
    call(game::state_update_margins);
    // Alone, the other score counts as -2,000,000,000 for the lead (10 + 2e9) and +2,000,000,000
    // for the gap (2e9 - 10).
    EXPECT_EQ(s32(record(1) + 0x50), 2000000010) << "alone: score plus two thousand million";
    EXPECT_EQ(s32(record(1) + 0x54), 1999999990);

    player(2, 2, 4);
    call(game::state_update_margins);
    EXPECT_EQ(s32(record(1) + 0x50), 6);
    // 0x58 and 0x60 keep the largest lead and gap seen, 0x5C and 0x64 the smallest; the cleared
    // record's 0 counts as the first smallest lead.
    EXPECT_EQ(s32(record(1) + 0x58), 2000000010) << "largest lead kept";
    EXPECT_EQ(s32(record(1) + 0x5C), 0) << "the cleared record's 0 stays the smallest lead";
    EXPECT_EQ(s32(record(1) + 0x54), -6);
    EXPECT_EQ(s32(record(1) + 0x64), -6);
    EXPECT_EQ(s32(record(1) + 0x60), 1999999990) << "largest gap kept";
    EXPECT_EQ(s32(record(2) + 0x50), -6);
    EXPECT_EQ(s32(record(2) + 0x54), 6);
    // 0x48 and 0x4C hold the lowest and highest scores: min(0, 10) = 0 and 10.
    EXPECT_EQ(s32(record(1) + 0x48), 0) << "lowest score from the cleared record";
    EXPECT_EQ(s32(record(1) + 0x4C), 10);
}

TEST_F(MatchScoringTest, TheSideListTakesControlledPlayersFirstAndSkipsSideIdsOutsideTheTable) {
    player(1, 18);
    player(2, 4);
    // Record 3 has only byte 0x06 and a side, so it is listed after the controlled contestants.
    put_u8(record(3) + 0x06, 1);  // computer-driven
    put_u8(record(3) + 0x1A, 7);
    put_u8(record(2) + 0x06, 1);  // counted twice, listed once
    player(4, 19);
    // Sides come out in order 18, 4, 7; side 19 is dropped and the fourth slot stays 0.
    EXPECT_EQ(result(game::state_collect_groups), 3);
    EXPECT_EQ(s32(side_count), 3);
    EXPECT_EQ(u32_at(side_list), 18u);
    EXPECT_EQ(u32_at(side_list + 4), 4u);
    EXPECT_EQ(u32_at(side_list + 8), 7u);
    EXPECT_EQ(u32_at(side_list + 12), 0u);
    EXPECT_EQ(u8_at(side_sizes + 17), 1);
    EXPECT_EQ(u8_at(side_sizes + 3), 2);
    EXPECT_EQ(u8_at(side_sizes + 6), 1);
    EXPECT_EQ(u8_at(side_sizes - 1), 0) << "a side 0 or 19 touches nothing beside the table";
    EXPECT_EQ(u8_at(side_sizes + 18), 0);

    std::uint32_t out = 0x80200000;
    // Returns 2 and writes contestants 1 and 2; record 3 lacks the bytes player() sets and
    // contestant 4 is on side 19.
    EXPECT_EQ(result(game::state_list_players_by_group, {out}), 2) << "only active players are listed";
    EXPECT_EQ(u32_at(out), 1u);
    EXPECT_EQ(u32_at(out + 4), 2u);
}

TEST_F(MatchScoringTest, TheMatchEndsByTheLimitExceptInTheModesWithRulesOfTheirOwn) {
    bool sole = false;
    // rec264_single_group answers side 2 as the sole side only when the case says so.
    fake(game::rec264_single_group, [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, sole ? 2 : 0); });
    struct Case {
        std::uint32_t mode;
        std::int32_t total;
        float time;
        bool sole;
        bool ends;
    };
    // Mode 1 ends at total 5 with a limit of 5; mode 6 ignores the total and ends on a sole side;
    // mode 7 ends when time runs out or the total reaches the limit.
    for (const Case& c : {Case{1, 5, 10.0f, false, true}, Case{1, 4, 10.0f, false, false},
                          Case{6, 5, 10.0f, false, false}, Case{6, 0, 10.0f, true, true}, Case{7, 0, 0.0f, false, true},
                          Case{7, 5, 3.0f, false, true}, Case{7, 4, 3.0f, false, false}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", total " << c.total << ", time " << c.time);
        for (std::uint32_t b = 0x2C; b <= 0x30; ++b) put_u8(match + b, 0);
        mode(c.mode);
        put_u32(limit, 5);
        put_u32(side_count, 1);
        put_u32(side_list, 2);
        put_u32(totals + 4, static_cast<std::uint32_t>(c.total));
        put_f32(time_left, c.time);
        sole = c.sole;
        EXPECT_EQ(result(game::state_check_and_reset) != 0, c.ends);
    }
    // In overtime a sole leader ends the match below the limit.
    for (std::uint32_t b = 0x2C; b <= 0x30; ++b) put_u8(match + b, 0);
    mode(1);
    put_u32(totals + 4, 1);
    put_u32(overtime, 1);
    // In overtime with side 2 in the slot, total 1 ends a mode 1 match though the limit is 5.
    fake(game::state_reset_get_slot, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 2); });
    EXPECT_EQ(result(game::state_check_and_reset), 1);

    // With over already set, the result is still 1 but match_stop is never called.
    put_u8(over, 1);
    stops = 0;
    EXPECT_EQ(result(game::state_check_and_reset), 1);
    EXPECT_EQ(stops, 0) << "an ended match is left alone";
}

TEST_F(MatchScoringTest, TheLastSideStandingWinsTheBoutForItsScorerOrADrawnMember) {
    bouts = 1;
    mode(3);
    player(1, 2);
    player(2, 4);
    player(3, 2);
    std::uint32_t survivor = 2;
    fake(game::rec264_single_group,
         [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(survivor)); });
    // Side 2 has no last scorer, so one of its members is drawn.
    put_u32(last_scorers + 4 * 1, 0xFFFFFFFF);
    draw = 1;
    EXPECT_EQ(result(game::state_check_bout_end), 1);
    // With side 2's two members the draw spans 0 to 1; draw 1 picks contestant 3.
    EXPECT_EQ(draws, (std::vector<call_log::Args>{{0, 1}}));
    EXPECT_EQ(s32(record(3) + score), 1) << "the second member of side 2 was drawn";
    EXPECT_EQ(u32_at(bout_side), 2u);
    EXPECT_EQ(u32_at(bout_player), 3u);
    EXPECT_EQ(bout_ends, 1);

    put_u8(closed, 0);
    survivor = 4;
    // Side 4's last scorer is contestant 2, who gets the point without a draw.
    put_u32(last_scorers + 4 * 3, 2);
    call(game::state_check_bout_end);
    EXPECT_EQ(s32(record(2) + score), 1) << "the side's last scorer";
    EXPECT_EQ(u32_at(bout_player), 2u);

    put_u8(closed, 0);
    survivor = 9;  // a side without active members
    // Side 9 has no members and no last scorer: bout_player becomes -1 and nothing is drawn.
    put_u32(last_scorers + 4 * 8, 0xFFFFFFFF);
    call(game::state_check_bout_end);
    EXPECT_EQ(u32_at(bout_side), 9u);
    EXPECT_EQ(s32(bout_player), -1);
    EXPECT_EQ(draws.size(), 1u) << "no draw over an empty side";
}

TEST_F(MatchScoringTest, TheTimedModesBoutEndsWithTheSecondScoresCounted) {
    bouts = 1;
    mode(7);
    player(1, 1);
    player(2, 2);
    player(3, 3);
    put_u8(record(3) + 0x02, 1);
    put_u32(record(1) + second, 4);
    put_u32(record(2) + second, 2);
    put_u32(record(3) + second, 9);
    put_f32(time_left, 30.0f);
    std::int32_t groups = 2;
    // Two sides left keep the bout open; one ends it.
    fake(game::rec264_count_groups, [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, groups); });
    fake(game::rec264_single_group, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    EXPECT_EQ(result(game::state_check_bout_end), 0);
    EXPECT_EQ(bout_ends, 0);
    groups = 1;
    // On the end, second scores 4 and 2 move into the main scores of active contestants; out
    // contestant 3's 9 is dropped.
    EXPECT_EQ(result(game::state_check_bout_end), 1);
    EXPECT_EQ(s32(record(1) + score), 4);
    EXPECT_EQ(s32(record(2) + score), 2);
    EXPECT_EQ(s32(record(3) + score), 0) << "an out player receives nothing";
    EXPECT_EQ(bout_ends, 1);
}

TEST_F(MatchScoringTest, ModesWithoutBoutsNeverEndOne) {
    mode(3);
    bouts = 0;
    // Even with a sole side, zero bouts means no bout end.
    fake(game::rec264_single_group, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 2); });
    EXPECT_EQ(result(game::state_check_bout_end), 0);
    EXPECT_EQ(bout_ends, 0);
}

TEST_F(MatchScoringTest, AwardIdsAreCollectedFromTheTestsWithTotalsAndMaxima) {
    std::vector<call_log::Args> walks, maxima, tests;
    fake(game::rec264_walk, call_log::recorder(walks, 2));
    fake(game::rec264_maxima, call_log::recorder(maxima, 2));
    fake(game::award_test, [&](std::uint8_t*, MipsContext* c) {
        tests.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
        const std::uint32_t id = vexo::arg_u32(c, 1);
        // Only award ids 3 and 29 pass, so the list gets exactly those two, in call order.
        vexo::return_s32(c, id == 3 || id == 29 ? 1 : 0);
    });
    const std::uint32_t list = 0x80200000;
    EXPECT_EQ(result(game::state_collect_award_ids, {2, list}), 2);
    EXPECT_EQ(u32_at(list), 3u);
    EXPECT_EQ(u32_at(list + 4), 29u);
    EXPECT_EQ(rankings, (std::vector<call_log::Args>{{2}}));
    // award_test runs 29 times, starting with id 1, over one walk buffer and a maxima buffer 228
    // bytes after it.
    ASSERT_EQ(tests.size(), 29u);
    ASSERT_EQ(walks.size(), 1u);
    ASSERT_EQ(maxima.size(), 1u);
    EXPECT_EQ(walks[0][1], 1u);
    EXPECT_EQ(maxima[0][0], walks[0][0] + 228) << "two separate 228-byte areas";
    EXPECT_EQ(tests[0], (call_log::Args{2, 1, walks[0][0], maxima[0][0]}));
}

TEST_F(MatchScoringTest, TheLivesTableIsReadForLivesLostWithinTheMatchRecord) {
    const std::uint32_t object = 0x80300000;
    // Entry index is the base 3 minus the lives left, read as a 16-bit value at object + 0x6EE.
    put_u32(match + 0x48, 3);
    for (std::uint32_t k = 0; k < 0xCF; ++k) put_u32(match + 0x4C + 4 * k, 100 + k);
    struct Case {
        std::int16_t lives;
        std::int32_t word;
    };
    // 3 lives gives index 0 (100), 1 gives 2 (102), 4 gives -1 and -204 gives 207, both outside
    // the 207 filled words and read as 0, while -203 gives 206 (306).
    for (const Case& c : {Case{3, 100}, Case{1, 102}, Case{4, 0}, Case{-203, 306}, Case{-204, 0}}) {
        put_u16(object + 0x6EE, static_cast<std::uint16_t>(c.lives));
        EXPECT_EQ(result(game::state_lives_lost_entry, {object}), c.word) << "lives " << c.lives;
    }
}

TEST_F(MatchScoringTest, FlagsClearAndStatisticsSums) {
    put_u32(active_bits, 0x0000F801);
    // Clearing bit 0x800 from 0xF801 gives 0xF001, both returned and stored.
    EXPECT_EQ(result(game::state_flags_clear, {0x800}), 0xF001);
    EXPECT_EQ(u32_at(active_bits), 0xF001u);

    // The sums take the record's address plus 0x24, the score offset, not the record start.
    const std::uint32_t stats = record(1) + 0x24;
    for (std::uint32_t k = 0; k < 9; ++k) {
        put_u32(record(1) + 0x6C + 4 * k, 1u << k);
        put_u32(record(1) + 0x90 + 4 * k, 0x100u << k);
    }
    // The nine words at 0x6C hold 1 << k, so all nine sum to 0x1FF and the first two to 3; those
    // at 0x90 hold 0x100 << k.
    EXPECT_EQ(result(game::stats_sum9_a, {stats}), 0x1FF);
    EXPECT_EQ(result(game::stats_sum2_a, {stats}), 3);
    EXPECT_EQ(result(game::stats_sum9_b, {stats}), 0x1FF00);
    EXPECT_EQ(result(game::stats_sum2_b, {stats}), 0x300);
    put_u32(record(1) + 0xB4, 5);
    put_u32(record(1) + 0xB8, 6);
    // The words at 0xB4 and 0xB8 sum to 5 + 6 = 11.
    EXPECT_EQ(result(game::stats_sum2_c, {stats}), 11);
}

}  // namespace
}  // namespace match_scoring_test
