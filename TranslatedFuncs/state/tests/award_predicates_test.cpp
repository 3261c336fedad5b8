// The award predicates: shares and ratios against their stored thresholds and count floors, the
// stored default of a zero denominator, the comparisons with the other contestants, the mode
// gates and the damage floor.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace award_predicates_test {
namespace {

// Offsets of one contestant record's fields as the tests hand them to the predicates: the first
// statistic lies at 0x24 of a record, so a field such as 0x38 goes to copy + 0x14.
constexpr std::uint32_t records = 0x80165B58;
constexpr std::uint32_t record_size = 264;
// Subtracted by every helper below, so each helper takes a record's field offset and writes the
// same field in the copied block.
constexpr std::uint32_t stats = 0x24;
constexpr std::uint32_t mode_word = 0x801659C0;
constexpr std::uint32_t damage_units = 0x80124EA4;
// The predicates take three blocks after the player: the player's statistics, the totals over the
// match and a block of maxima that these tests never fill.
constexpr std::uint32_t copy = 0x80300000;
constexpr std::uint32_t totals = 0x80300400;
constexpr std::uint32_t maxima = 0x80300800;

// Contestant k's record, 264 bytes per contestant; other() writes its flag byte and score here.
std::uint32_t record(std::uint32_t k) { return records + record_size * k; }

class AwardPredicatesTest : public testkit::GameTest {
protected:
    void own(std::uint32_t field, std::int32_t v) { put_u32(copy + field - stats, static_cast<std::uint32_t>(v)); }
    void tot(std::uint32_t field, std::int32_t v) { put_u32(totals + field - stats, static_cast<std::uint32_t>(v)); }
    // Nine per-kind words summing to `sum`.
    void own_kinds(std::uint32_t first, std::int32_t sum) { spread(copy, first, sum); }
    void tot_kinds(std::uint32_t first, std::int32_t sum) { spread(totals, first, sum); }
    // Two floats at the stored address: first the value a ratio takes when its denominator is
    // zero, then the threshold in percent that the share or ratio is compared with.
    void limit(std::uint32_t fallback, float d, float k) {
        put_f32(fallback, d);
        put_f32(fallback + 4, k);
    }
    void mode(std::int32_t m) { put_u32(mode_word, static_cast<std::uint32_t>(m)); }
    // Marks record k with the given flag byte and gives it a score at 0x24; the predicates compare
    // the player with records marked this way.
    void other(std::uint32_t k, std::uint32_t flag, std::int32_t score) {
        put_u8(record(k) + flag, 1);
        put_u32(record(k) + 0x24, static_cast<std::uint32_t>(score));
    }
    // Player 2 unless given; the predicate's result comes back in v0, 1 or 0.
    std::uint32_t ask(MipsFunction predicate, std::uint32_t player = 2) {
        call(predicate, {player, copy, totals, maxima});
        return v0();
    }
    void clear_stats() {
        // 57 words are 228 bytes, the fields 0x24 up to 0x108 of a record in both filled blocks.
        for (std::uint32_t w = 0; w < 57; ++w) {
            put_u32(copy + 4 * w, 0);
            put_u32(totals + 4 * w, 0);
        }
    }

private:
    // Zeroes the nine words, then puts sum - sum / 3 in the first and sum / 3 in the ninth, so
    // only a predicate that adds all nine sees the sum: 50 becomes 34 and 16.
    void spread(std::uint32_t block, std::uint32_t first, std::int32_t sum) {
        for (std::uint32_t i = 0; i < 9; ++i) put_u32(block + first - stats + 4 * i, 0);
        put_u32(block + first - stats, static_cast<std::uint32_t>(sum - sum / 3));
        put_u32(block + first - stats + 4 * 8, static_cast<std::uint32_t>(sum / 3));
    }
};

struct Share {
    const char* name;
    MipsFunction predicate;
    std::uint32_t field;
    // The stored pair that limit() writes lies at this address.
    std::uint32_t fallback;  // its threshold follows
    std::int32_t least;      // the count must exceed it
    // Low shares pass at or below the threshold and take their floor from the total; high ones
    // pass at or above it and take it from the player's count.
    bool low;                // a share at most the threshold, the total counted
    bool timed_only;
};

TEST_F(AwardPredicatesTest, SharesMeetTheirThresholdAndCountFloor) {
    const Share shares[] = {
        {"kill", game::award_kill_share, 0x38, 0x800F1560, 4, false, false},
        {"token score", game::award_token_score_share, 0xE8, 0x800F1568, 4, false, false},
        {"token return", game::award_token_return_share, 0xF0, 0x800F1570, 4, false, false},
        {"flagged token", game::award_token_scores_flagged_share, 0xEC, 0x800F1578, 4, false, false},
        {"marked high", game::award_marked_kill_share_high, 0xE4, 0x800F1580, 4, false, false},
        {"marked low", game::award_marked_kill_share_low, 0xE4, 0x800F1588, 4, true, false},
        {"score high", game::award_score_share_high, 0x24, 0x800F1590, 3, false, true},
        {"score low", game::award_score_share_low, 0x24, 0x800F1598, 3, true, true},
        {"held drop", game::award_held_drop_share, 0xFC, 0x800F15A0, 4, false, true},
    };
    // The timed mode; mode 3 below is outside it, where only the predicates marked timed_only
    // answer 0.
    mode(4);
    for (const Share& s : shares) {
        SCOPED_TRACE(s.name);
        clear_stats();
        own(s.field, 6);
        tot(s.field, 12);  // 50 %
        limit(s.fallback, 0.0f, 50.0f);
        EXPECT_EQ(ask(s.predicate), 1u);
        // Half a point either way turns a 50 % share off: 49.5 for a low share, 50.5 for a high
        // one.
        limit(s.fallback, 0.0f, s.low ? 49.5f : 50.5f);
        EXPECT_EQ(ask(s.predicate), 0u);
        limit(s.fallback, 0.0f, 50.0f);
        // At the floor: the owner's count for a high share, the total for a low one.
        own(s.field, s.low ? s.least / 2 : s.least);
        tot(s.field, s.low ? s.least : 2 * s.least);
        EXPECT_EQ(ask(s.predicate), 0u);
        // For kill, 5 of 10: 50 % again, now one above the floor of 4.
        own(s.field, s.least + 1);
        tot(s.field, 2 * (s.least + 1));
        EXPECT_EQ(ask(s.predicate), 1u) << "one above the floor";
        mode(3);
        EXPECT_EQ(ask(s.predicate), s.timed_only ? 0u : 1u) << "outside the timed mode";
        mode(4);
    }
}

// The stored pair holds the default and the threshold, here 100 or 50 against 90.
TEST_F(AwardPredicatesTest, ARatioOverZeroTakesItsStoredDefault) {
    struct Ratio {
        const char* name;
        MipsFunction predicate;
        std::uint32_t field;
        std::uint32_t fallback;
        std::int32_t least;
    };
    for (const Ratio& r : {Ratio{"team kills", game::award_team_kill_ratio, 0x3C, 0x800F1550, 3},
                           Ratio{"suicides", game::award_suicide_ratio, 0x30, 0x800F1558, 2}}) {
        SCOPED_TRACE(r.name);
        clear_stats();
        own(r.field, r.least + 1);
        // Field 0x38 is the denominator; zero makes the ratio take the default, so 100 passes 90
        // and 50 does not.
        own(0x38, 0);  // no kills of opponents
        limit(r.fallback, 100.0f, 90.0f);
        EXPECT_EQ(ask(r.predicate), 1u);
        limit(r.fallback, 50.0f, 90.0f);
        EXPECT_EQ(ask(r.predicate), 0u);
        // least + 1 over least + 1 is 100 %; at least over least the count no longer exceeds the
        // floor.
        own(0x38, r.least + 1);  // 100 %
        EXPECT_EQ(ask(r.predicate), 1u);
        own(r.field, r.least);
        own(0x38, r.least);
        EXPECT_EQ(ask(r.predicate), 0u) << "at the floor";
    }
}

TEST_F(AwardPredicatesTest, AWinByMoreThanFourOverActiveOthersWithoutDying) {
    std::uint32_t slot_calls = 0;
    // The fake stands for the leading side; 3 matches record 2's byte at 0x1A, and a count of
    // calls shows whether the ranking was asked.
    fake(game::state_reset_get_slot, [&](std::uint8_t*, MipsContext* c) {
        ++slot_calls;
        vexo::return_s32(c, 3);
    });
    put_u8(record(2) + 0x1A, 3);
    other(1, 0x05, 10);
    other(4, 0x05, 7);
    // A score of 100 that would lead, but this record has only flag 0x06, not 0x05, so the
    // comparison leaves it out.
    put_u32(record(3) + 0x24, 100);  // inactive
    put_u8(record(3) + 0x06, 1);
    struct Case {
        std::int32_t score, deaths;
        std::uint32_t margin_win, top;
    };
    // Against a best other of 10: 15 wins by five, 14 by only four, 10 ties and is still top, 9 is
    // neither, and one death turns both off.
    for (const Case& c : {Case{15, 0, 1, 1}, Case{14, 0, 0, 1}, Case{10, 0, 0, 1}, Case{9, 0, 0, 0}, Case{15, 1, 0, 0}}) {
        own(0x24, c.score);
        own(0x34, c.deaths);
        EXPECT_EQ(ask(game::award_win_margin_deathless), c.margin_win) << c.score << " " << c.deaths;
        EXPECT_EQ(ask(game::award_top_score_deathless), c.top) << c.score << " " << c.deaths;
    }
    own(0x24, 15);
    own(0x34, 0);
    put_u8(record(2) + 0x1A, 2);
    EXPECT_EQ(ask(game::award_win_margin_deathless), 0u) << "another side leads";
    put_u8(record(2) + 0x1A, 3);
    mode(6);
    slot_calls = 0;
    EXPECT_EQ(ask(game::award_win_margin_deathless), 0u);
    EXPECT_EQ(ask(game::award_top_score_deathless), 0u);
    EXPECT_EQ(slot_calls, 0u) << "mode 6 asks nothing of the ranking";
    // With flag 0x05 cleared on records 1 and 4 no active other remains, so only the floor of five
    // counts.
    mode(0);
    for (std::uint32_t k : {1u, 4u}) put_u8(record(k) + 0x05, 0);
    own(0x24, 5);
    EXPECT_EQ(ask(game::award_win_margin_deathless), 1u) << "alone: any score of five wins";
    own(0x24, 4);
    EXPECT_EQ(ask(game::award_top_score_deathless), 0u) << "below five";
}

TEST_F(AwardPredicatesTest, TopAfterAGapAndBottomAfterALeadCompareWithFlaggedOthers) {
    other(1, 0x06, 600);
    other(3, 0x06, 1200);
    put_u32(record(4) + 0x24, 6000);  // not flagged
    put_u8(record(4) + 0x05, 1);
    own(0x60, 5);
    own(0x58, 5);
    // 600 and 1200 divided by 60; record 4's 6000 is left out because its byte at 0x06 is clear.
    mode(4);  // the others' scores count in seconds: 10 and 20
    own(0x24, 21);
    EXPECT_EQ(ask(game::award_top_after_gap), 1u);
    own(0x24, 20);
    EXPECT_EQ(ask(game::award_top_after_gap), 0u);
    own(0x24, 9);
    EXPECT_EQ(ask(game::award_bottom_after_lead), 1u);
    own(0x24, 10);
    EXPECT_EQ(ask(game::award_bottom_after_lead), 0u);
    own(0x24, 9);
    // The same score of 9 no longer counts once field 0x58 drops from 5 to 4.
    own(0x58, 4);
    EXPECT_EQ(ask(game::award_bottom_after_lead), 0u);
    own(0x24, 21);
    own(0x60, 5);
    mode(6);
    EXPECT_EQ(ask(game::award_top_after_gap), 0u);
    EXPECT_EQ(ask(game::award_bottom_after_lead), 0u);
}

TEST_F(AwardPredicatesTest, DamageSharesNeedTheMatchsDamageFloor) {
    // The floor is units * 128000 / 100; 3 gives 3840.
    put_u32(damage_units, 3);  // 3 * 128000 / 100 = 3840
    limit(0x800F1540, 0.0f, 50.0f);
    limit(0x800F1548, 0.0f, 50.0f);
    // A high share counts only when the player's own damage reaches the floor: 3840 of 7680
    // passes, 3839 of 7678 does not.
    for (std::int32_t dealt : {3840, 3839}) {
        own(0x44, dealt);
        tot(0x44, 2 * dealt);
        EXPECT_EQ(ask(game::award_damage_share_high), dealt == 3840 ? 1u : 0u) << dealt;
    }
    // 1000 of 3840 is about 26 %, under 50; here the total must reach the floor, so 3839 fails.
    own(0x44, 1000);
    tot(0x44, 3840);
    EXPECT_EQ(ask(game::award_damage_share_low), 1u);
    tot(0x44, 3839);
    EXPECT_EQ(ask(game::award_damage_share_low), 0u);
    tot(0x44, 3840);
    own(0x34, 1);
    EXPECT_EQ(ask(game::award_damage_share_low), 0u) << "died";
}

TEST_F(AwardPredicatesTest, DeathlessNeedsThreeDeathsForEachOtherFlaggedContestant) {
    // Records 1 to 3 are flagged; the player is record 2, so two others count and 2 * 3 = 6 deaths
    // are needed.
    mode(1);
    for (std::uint32_t k : {1u, 2u, 3u}) put_u8(record(k) + 0x06, 1);
    struct Case {
        std::int32_t total, own;
        std::uint32_t applies;
    };
    // Own deaths of 1 fail even with 9 in all, while -1 passes like 0.
    for (const Case& c : {Case{6, 0, 1}, Case{5, 0, 0}, Case{9, 1, 0}, Case{9, -1, 1}}) {
        tot(0x34, c.total);
        own(0x34, c.own);
        EXPECT_EQ(ask(game::award_deathless), c.applies) << c.total << " " << c.own;
    }
    // One flagged other would need only 3 deaths, but the total still has to reach five.
    put_u8(record(3) + 0x06, 0);
    tot(0x34, 4);
    own(0x34, 0);
    EXPECT_EQ(ask(game::award_deathless), 0u) << "never fewer than five deaths";
    tot(0x34, 5);
    EXPECT_EQ(ask(game::award_deathless), 1u);
}

TEST_F(AwardPredicatesTest, PerKindRatiosSumNineWordsAndNeedFiftyCounted) {
    limit(0x800F15A8, 0.0f, 40.0f);
    limit(0x800F15B0, 0.0f, 40.0f);
    limit(0x800F15B8, 0.0f, 40.0f);
    limit(0x800F15C0, 0.0f, 50.0f);
    // 50 counted against 20 of the second kind is 40 %, equal to the 40 % thresholds, so the high
    // and low ratio both pass.
    own_kinds(0x6C, 50);
    own_kinds(0x90, 20);  // 40 %
    tot_kinds(0x6C, 100);
    EXPECT_EQ(ask(game::award_kind_ratio_high), 1u);
    EXPECT_EQ(ask(game::award_kind_ratio_low), 1u);
    EXPECT_EQ(ask(game::award_kind_ratio_low_share_high), 1u);
    // The player's 50 of the counted 100 is exactly half and passes the 50 % threshold; 50 of 101
    // is not.
    tot_kinds(0x6C, 101);
    EXPECT_EQ(ask(game::award_kind_ratio_low_share_high), 0u) << "under half the counted total";
    own_kinds(0x90, 21);
    EXPECT_EQ(ask(game::award_kind_ratio_low), 0u);
    // 40 of 49 is above 40 %, but fewer than 50 counted turns the high ratio off.
    own_kinds(0x6C, 49);
    own_kinds(0x90, 40);
    EXPECT_EQ(ask(game::award_kind_ratio_high), 0u) << "49 counted";
}

TEST_F(AwardPredicatesTest, FewHitsWithoutKillsOfOpponents) {
    limit(0x800F15C8, 0.0f, 10.0f);
    // 5 of 50 hits is 10 %, at the threshold; the total of 50 hits and the 5 kills in the match
    // are both floors, as the next steps show.
    own_kinds(0x90, 5);
    tot_kinds(0x90, 50);
    tot(0x38, 5);
    EXPECT_EQ(ask(game::award_few_hits_no_kills), 1u);
    own(0x38, 1);
    EXPECT_EQ(ask(game::award_few_hits_no_kills), 0u);
    own(0x38, 0);
    tot_kinds(0x90, 49);
    EXPECT_EQ(ask(game::award_few_hits_no_kills), 0u);
    tot_kinds(0x90, 50);
    tot(0x38, 4);
    EXPECT_EQ(ask(game::award_few_hits_no_kills), 0u);
}

TEST_F(AwardPredicatesTest, KillsByDamageKindsAgainstOwnKillsAndTheOthersKills) {
    struct Kinds {
        const char* name;
        MipsFunction predicate;
        // Two fields whose kills are added; with b zero only a is read.
        std::uint32_t a, b;  // b 0: one kind
        std::uint32_t fallback;
    };
    for (const Kinds& k : {Kinds{"kind 3", game::award_kind3_kills, 0xBC, 0, 0x800F15D0},
                           Kinds{"kinds 1, 2", game::award_kind12_kills, 0xB4, 0xB8, 0x800F15D8},
                           Kinds{"kinds 8, 9", game::award_kind89_kills, 0xD0, 0xD4, 0x800F15E0}}) {
        SCOPED_TRACE(k.name);
        clear_stats();
        limit(k.fallback, 0.0f, 100.0f);
        auto kills = [&](std::int32_t own_n, std::int32_t tot_n) {
            // For two kinds the count is split n - 1 and 1, so a predicate that reads only one
            // field sees too few.
            own(k.a, k.b == 0 ? own_n : own_n - 1);
            tot(k.a, k.b == 0 ? tot_n : tot_n - 1);
            if (k.b != 0) {
                own(k.b, 1);
                tot(k.b, 1);
            }
        };
        // 5 kills by the kinds of 5 own kills is 100 %; the totals leave the others 10 - 5 kills,
        // none by these kinds.
        kills(5, 5);
        own(0x38, 5);
        tot(0x38, 10);
        EXPECT_EQ(ask(k.predicate), 1u);
        // With 9 in all the others have 4 kills of other kinds, and that turns the award off.
        tot(0x38, 9);
        EXPECT_EQ(ask(k.predicate), 0u) << "the others' other kills are four";
        tot(0x38, 10);
        own(0x38, 6);
        EXPECT_EQ(ask(k.predicate), 0u) << "under the threshold";
        kills(4, 4);
        own(0x38, 4);
        EXPECT_EQ(ask(k.predicate), 0u) << "four kills";
    }
}

TEST_F(AwardPredicatesTest, MarkedDeathlessNeedsFiveMarkedKillsInTheMatch) {
    // Five marked kills over the match and none of field 0xE0 on the player pass; one of 0xE0 or
    // only four marked kills fail.
    tot(0xE4, 5);
    EXPECT_EQ(ask(game::award_marked_deathless), 1u);
    own(0xE0, 1);
    EXPECT_EQ(ask(game::award_marked_deathless), 0u);
    own(0xE0, 0);
    tot(0xE4, 4);
    EXPECT_EQ(ask(game::award_marked_deathless), 0u);
}

}  // namespace
}  // namespace award_predicates_test
