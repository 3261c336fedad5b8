// Totals and maxima over the active contestants, the timed mode's conversion, the award test's
// guards and the copy it hands the predicate, and the pick with its ten-award history.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace match_awards_test {
namespace {

constexpr std::uint32_t records = 0x80165B58;  // contestant record k at records + 264 k
constexpr std::uint32_t record_size = 264;
// Statistics start at record offset 0x24 and span 57 words, up to 0x104.
constexpr std::uint32_t stats = 0x24;
constexpr std::uint32_t stats_words = 57;
constexpr std::uint32_t mode_word = 0x801659C0;
constexpr std::uint32_t award_table = 0x800FF448;  // entry a at + 8 a
constexpr std::uint32_t history = 0x80124840;
constexpr std::uint32_t out = 0x80300000;
constexpr std::uint32_t maxima_out = 0x80300400;
// Award a's fake predicate lies at first_predicate + 0x100 a.
constexpr std::uint32_t first_predicate = 0x80700000;  // fake predicate of award a at + 0x100 a

std::uint32_t record(std::uint32_t k) { return records + record_size * k; }

class MatchAwardsTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Counts ranking updates, so a test can check that a pick ranks exactly once.
        fake(game::match_update_ranking, [this](std::uint8_t*, MipsContext*) { ++rankings; });
    }
    // A contestant is active when the byte at record offset 5 is nonzero.
    void activate(std::uint32_t k) { put_u8(record(k) + 0x05, 1); }
    void stat(std::uint32_t k, std::uint32_t offset, std::int32_t value) {
        put_u32(record(k) + offset, static_cast<std::uint32_t>(value));
    }
    // Output blocks start with the word for record offset 0x24, so the record offset less 0x24
    // indexes them.
    std::int32_t out_word(std::uint32_t block, std::uint32_t offset) {
        return static_cast<std::int32_t>(u32_at(block + offset - stats));
    }
    // Awards whose ids are in `applying` answer 1; every award has a predicate.
    void predicates(std::set<std::uint32_t> applying) {
        // Ids 1 to 29 each get a predicate in word +4 of their table entry. Each fake logs its id
        // when asked.
        for (std::uint32_t a = 1; a <= 29; ++a) {
            put_u32(award_table + 8 * a + 4, first_predicate + 0x100 * a);
            const bool yes = applying.count(a) != 0;
            fake_at(first_predicate + 0x100 * a, [this, yes, a](std::uint8_t*, MipsContext* c) {
                asked.push_back(a);
                vexo::return_s32(c, yes ? 1 : 0);
            });
        }
    }
    void set_history(const std::vector<std::uint32_t>& ids) {
        // The history is ten words; unused slots are zero.
        for (std::uint32_t i = 0; i < 10; ++i) put_u32(history + 4 * i, i < ids.size() ? ids[i] : 0);
    }
    std::vector<std::uint32_t> get_history() {
        std::vector<std::uint32_t> h;
        for (std::uint32_t i = 0; i < 10; ++i) h.push_back(u32_at(history + 4 * i));
        return h;
    }
    // rand_range answers `choice` and records the range asked for.
    void random_choice(std::uint32_t choice) {
        // Records the [arg0, arg1] range of each draw and answers the fixed choice.
        fake(game::rand_range, [this, choice](std::uint8_t*, MipsContext* c) {
            ranges.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
            vexo::return_s32(c, static_cast<std::int32_t>(choice));
        });
    }
    std::uint32_t pick(std::uint32_t player) {
        call(game::award_pick, {player});
        return v0();
    }

    int rankings = 0;
    std::vector<std::uint32_t> asked;
    std::vector<std::vector<std::uint32_t>> ranges;
};

TEST_F(MatchAwardsTest, TotalsAndMaximaCoverOnlyActiveContestantsAndMaximaStartAtZero) {
    for (std::uint32_t k : {1u, 2u, 4u}) activate(k);
    for (std::uint32_t w = 0; w < stats_words; ++w) {
        const std::uint32_t at = stats + 4 * w;
        stat(1, at, 3);
        stat(2, at, static_cast<std::int32_t>(w));
        stat(3, at, 1000);  // inactive
        stat(4, at, -7);
    }
    // Record 0 is not activated, so its 500 must not reach the totals.
    stat(0, 0x24, 500);  // the profile record is no contestant
    call(game::rec264_walk, {out, 1});
    call(game::rec264_maxima, {maxima_out, 1});
    for (std::uint32_t w = 0; w < stats_words; ++w) {
        const std::uint32_t at = stats + 4 * w;
        // Totals sum records 1, 2 and 4: 3 + w + (-7). For word 10 that is 6, and record 3's 1000
        // is left out.
        EXPECT_EQ(out_word(out, at), 3 + static_cast<std::int32_t>(w) - 7) << "word " << w;
        // The maximum of 3, w and -7 is 3 while w < 3, and w after that.
        EXPECT_EQ(out_word(maxima_out, at), w < 3 ? 3 : static_cast<std::int32_t>(w)) << "word " << w;
    }
    for (std::uint32_t k : {1u, 2u}) put_u8(record(k) + 0x05, 0);
    put_u32(maxima_out, 99);
    call(game::rec264_maxima, {maxima_out, 1});
    // With only record 4 active, every word is -7. The maxima start at 0 and the 99 placed first
    // is overwritten.
    EXPECT_EQ(out_word(maxima_out, 0x24), 0) << "only negative words: the maxima stay at 0";
    call(game::rec264_walk, {out, 1});
    EXPECT_EQ(out_word(out, 0x24), -7);
}

TEST_F(MatchAwardsTest, TheTimedModeDividesTheScoreAndMarginsBySixtyTowardZero) {
    activate(1);
    // These offsets are divided when converted. Every offset except 0x24 holds -119.
    const std::uint32_t converted[] = {0x24, 0x48, 0x4C, 0x50, 0x54, 0x58, 0x5C, 0x60};
    for (std::uint32_t at : converted) stat(1, at, -119);
    stat(1, 0x24, 119);
    stat(1, 0x64, 119);  // the smallest gap is not converted
    stat(1, 0x28, 119);
    struct Case {
        std::int32_t mode;
        std::uint32_t convert;
        bool divided;
    };
    for (const Case& c : {Case{4, 1, true}, Case{4, 0, false}, Case{3, 1, false}}) {
        put_u32(mode_word, static_cast<std::uint32_t>(c.mode));
        call(game::rec264_walk, {out, c.convert});
        // 119 / 60 is 1.98, which truncates to 1, and -119 gives -1. Only mode 4 with the flag set
        // converts; mode 4 without the flag, or mode 3 with it, copies as is.
        EXPECT_EQ(out_word(out, 0x24), c.divided ? 1 : 119) << "mode " << c.mode << " flag " << c.convert;
        for (std::uint32_t at : converted)
            if (at != 0x24) EXPECT_EQ(out_word(out, at), c.divided ? -1 : -119) << "offset " << at;
        EXPECT_EQ(out_word(out, 0x64), 119);
        EXPECT_EQ(out_word(out, 0x28), 119);
    }
}

TEST_F(MatchAwardsTest, TheAwardTestRunsOnlyWithAnAwardAPlayerAndAPredicate) {
    predicates({1, 29});
    // Award 7 loses its predicate, to test the missing-predicate guard.
    put_u32(award_table + 8 * 7 + 4, 0);
    struct Case {
        std::int64_t player, id;
    };
    // The cases are id 0 and id 30, outside 1 to 29; player -1; award 7 with no predicate; and id
    // -1. Each returns 0 without asking any predicate.
    for (const Case& c : {Case{1, 0}, Case{1, 30}, Case{-1, 1}, Case{2, 7}, Case{2, -1}}) {
        call(game::award_test, {c.player, c.id, out, maxima_out});
        EXPECT_EQ(v0(), 0u) << "player " << c.player << " id " << c.id;
    }
    EXPECT_TRUE(asked.empty());
    call(game::award_test, {3, 29, out, maxima_out});
    // Activity is not a guard: contestant 3 is inactive, yet its award 29 predicate answers 1.
    EXPECT_EQ(v0(), 1u) << "an inactive contestant is still asked about";
    EXPECT_EQ(asked, std::vector<std::uint32_t>{29});
}

TEST_F(MatchAwardsTest, ThePredicateGetsAConvertedCopyOfTheContestantsStatistics) {
    put_u32(mode_word, 4);
    stat(2, 0x24, 600);
    stat(2, 0x104, 600);
    put_u32(award_table + 8 * 5 + 4, first_predicate);
    std::vector<std::uint32_t> seen;
    // The predicate receives the player, a copy of its statistics, the totals block and the maxima
    // block.
    fake_at(first_predicate, [&](std::uint8_t* r, MipsContext* c) {
        const std::uint32_t copy = vexo::arg_u32(c, 1);
        seen = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3), vexo::load_u32(r, copy),
                vexo::load_u32(r, copy + 0x104 - stats)};
        vexo::return_s32(c, 7);
    });
    call(game::award_test, {2, 5, out, maxima_out});
    EXPECT_EQ(v0(), 7u);
    // In mode 4 the copy's first word is 600 / 60 = 10, while offset 0x104 is left unconverted at
    // 600. The predicate's 7 is returned unchanged.
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{2, out, maxima_out, 10, 600}));
    EXPECT_EQ(u32_at(record(2) + 0x24), 600u) << "the record itself is not converted";
}

TEST_F(MatchAwardsTest, APickPrefersAwardsOutsideTheHistoryAndPushesItIn) {
    predicates({3, 5, 9});
    // Award 3 applies but is in the history, so the candidates are 5 and 9.
    set_history({11, 3, 12, 13, 14, 15, 16, 17, 18, 19});
    random_choice(1);
    // The draw over [0, 1] answers 1, which picks the second candidate, 9.
    EXPECT_EQ(pick(2), 9u) << "the candidates left are 5 and 9";
    EXPECT_EQ(rankings, 1);
    EXPECT_EQ(ranges, (std::vector<std::vector<std::uint32_t>>{{0, 1}}));
    // The oldest entry, 11, drops off the front and 9 is appended at the back.
    EXPECT_EQ(get_history(), (std::vector<std::uint32_t>{3, 12, 13, 14, 15, 16, 17, 18, 19, 9}));
    // All 29 predicates are asked, even after candidates are found.
    EXPECT_EQ(asked.size(), 29u);
}

TEST_F(MatchAwardsTest, WhenEveryCandidateWasShownThePickIsAmongAllAndTheHistoryStays) {
    predicates({3, 5});
    set_history({5, 3});
    random_choice(0);
    // Both candidates were in the history, so the draw covers all of them in id order, and 0 picks
    // 3. The history is not changed.
    EXPECT_EQ(pick(1), 3u);
    EXPECT_EQ(ranges, (std::vector<std::vector<std::uint32_t>>{{0, 1}}));
    EXPECT_EQ(get_history(), (std::vector<std::uint32_t>{5, 3, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(MatchAwardsTest, WithoutACandidateThePickIsZeroAndNothingIsDrawn) {
    predicates({});
    set_history({4});
    random_choice(0);
    EXPECT_EQ(pick(1), 0u);
    // With no candidate, nothing is drawn and the history is left alone.
    EXPECT_TRUE(ranges.empty());
    EXPECT_EQ(get_history(), (std::vector<std::uint32_t>{4, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(MatchAwardsTest, ASingleTestMakesFreshTotalsAndTestsNothingForIdZero) {
    activate(1);
    activate(2);
    stat(1, 0x38, 4);
    stat(2, 0x38, 6);
    put_u32(out, 0xDEAD);
    put_u32(award_table + 8 * 12 + 4, first_predicate);
    std::int32_t total_kills = -1, most_kills = -1;
    fake_at(first_predicate, [&](std::uint8_t* r, MipsContext* c) {
        total_kills = vexo::load_s32(r, vexo::arg_u32(c, 2) + 0x38 - stats);
        most_kills = vexo::load_s32(r, vexo::arg_u32(c, 3) + 0x38 - stats);
        vexo::return_s32(c, 1);
    });
    // Id 0 returns 0 without calling any predicate.
    call(game::award_test_one, {1, 0});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(total_kills, -1);
    call(game::award_test_one, {1, 12});
    EXPECT_EQ(v0(), 1u);
    // The predicate sees totals and maxima built fresh from the active records: 4 + 6 = 10, and
    // the larger of the two is 6.
    EXPECT_EQ(total_kills, 10);
    EXPECT_EQ(most_kills, 6);
}

}  // namespace
}  // namespace match_awards_test
