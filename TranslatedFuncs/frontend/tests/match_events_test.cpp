// Match events: deaths by suicide, team kill and kill with their statistics, points and texts,
// hits between opponents, the per-frame token timers, the side and held tokens, the carried
// token's place and the items a player drops.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"
#include "world/tests/call_log.hpp"

namespace match_events_test {
namespace {

using call_log::Args;

// Match-wide block. The byte at +0x2D stops the mode timers and the byte at +0x30 closes scoring.
// +0x40 and +0x44 hold the held token's holder and its time, and the last-scorer words start at
// +0xAC.
constexpr std::uint32_t match = 0x80124EA0;
constexpr std::uint32_t stopped = match + 0x2D;
constexpr std::uint32_t closed = match + 0x30;
constexpr std::uint32_t held_holder = match + 0x40;
constexpr std::uint32_t held_time = match + 0x44;
constexpr std::uint32_t last_scorers = match + 0xAC;
// Token records. The 32-byte kind tokens are indexed by kind − 3 (kind 3 first, kind 8 at 5 × 32,
// kind 9 at 6 × 32), followed by the held token and one token per side. In each, +0x04 is the
// holder (0xFFFFFFFF for none), +0x0C the object (0 once home), +0x14 the time lain, +0x18 the
// limit and +0x1C a count.
constexpr std::uint32_t kind_tokens = 0x801250E0;
constexpr std::uint32_t held_token = 0x801251C0;
constexpr std::uint32_t side1_token = 0x801251E4;
constexpr std::uint32_t side0_token = 0x80125204;
// Mode number: the tests use 2 for side tokens, 4 for the held token, 5 for the marked player, 6
// for survival, 7 for the timed mode and 8 for kind tokens.
constexpr std::uint32_t mode_word = 0x801659C0;
// Per-kind setting words indexed by kind − 1.
constexpr std::uint32_t item_settings = 0x80165A04;
// Eight 48-byte mode records, each starting with its id; SetUp fills in their scoring bytes.
constexpr std::uint32_t mode_records = 0x800FFB90;
// Word table from player number to object pointer.
constexpr std::uint32_t objects = 0x80164778;
// item_kinds maps an item to its damage kind, and kind_first_items maps a kind to its first item;
// both are word tables.
constexpr std::uint32_t item_kinds = 0x800F34D0;
constexpr std::uint32_t kind_first_items = 0x800F34A4;
// Length of one held-token scoring interval.
constexpr std::uint32_t interval = 0x800F17DC;
// Addresses that the profile and spawn fakes return, so the code under test writes through them to
// places the tests can read.
constexpr std::uint32_t profile_entry = 0x80280000;
constexpr std::uint32_t spawned = 0x80290000;

// Player records are 264 bytes each, indexed by player number, with the name at +0x0A; player
// objects lie 0x2000 apart.
constexpr std::uint32_t record(std::uint32_t p) { return 0x80165B58 + 264 * p; }
constexpr std::uint32_t object(std::uint32_t p) { return 0x80300000 + 0x2000 * p; }
constexpr std::uint32_t name(std::uint32_t p) { return record(p) + 0x0A; }

// Raw float bits, in the form the recorders log float arguments.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

class MatchEventsTest : public testkit::GameTest {
protected:
    // Gives all eight mode records a kill score of 2 and a suicide or team-kill score of 0xFD,
    // which is −3 as a signed byte. It then replaces each callee with a call_log recorder; the
    // profile and spawn recorders also return profile_entry and spawned.
    void SetUp() override {
        GameTest::SetUp();
        for (std::uint32_t id = 1; id <= 8; ++id) {
            put_u32(mode_records + 48 * (id - 1), id);
            put_u8(mode_records + 48 * (id - 1) + 4 + 0x1C, 2);     // a kill scores 2
            put_u8(mode_records + 48 * (id - 1) + 4 + 0x1D, 0xFD);  // a suicide or team kill -3
        }
        fake(game::state_add_score, call_log::recorder(scores, 3));
        fake(game::state_check_bout_end, call_log::recorder(bout_checks, 0));
        fake(game::hud_show_text, call_log::recorder(named_texts, 4));
        fake(game::hud_show_message, call_log::recorder(texts, 3));
        fake(game::snd_req_stream_start, call_log::recorder(sounds, 3));
        fake(game::bigrec_retype, call_log::recorder(retypes, 1));
        fake(game::bigrec_retype_full, call_log::recorder(full_retypes, 1));
        fake(game::bigrec_compose_text, call_log::recorder(composed, 2));
        fake(game::objb_entry80_addr, call_log::recorder(profiles, 2, 0, static_cast<std::int32_t>(profile_entry)));
        fake(game::obj_spawn_at, call_log::recorder(spawns, 4, 2, static_cast<std::int32_t>(spawned)));
        fake(game::objpool_place, call_log::recorder(placed, 1));
        fake(game::rec18_init_linked, call_log::recorder(links, 3));
        fake(game::rec18_retarget, call_log::recorder(retargets, 4));
    }
    // Links a player both ways: objects[p] points at its object, and the object's +0x6D8 points
    // back at the record. Both +0x1A and +0x1B get the team, and lives are a signed 16-bit value
    // at +0x6EE.
    void player(std::uint32_t p, std::uint8_t team, std::int16_t lives = 3) {
        put_u8(record(p) + 0x04, static_cast<std::uint8_t>(p));
        put_u8(record(p) + 0x05, 1);
        put_u8(record(p) + 0x1A, team);
        put_u8(record(p) + 0x1B, team);
        put_u32(objects + 4 * p, object(p));
        put_u32(object(p) + 0x6D8, record(p));
        put_u16(object(p) + 0x6EE, static_cast<std::uint16_t>(lives));
    }
    // Reports a death; a killer of −1 means no killer, and a cause of 0 means no cause.
    void died(std::int64_t victim, std::int64_t killer, std::uint32_t cause = 0) {
        call(game::state_player_died, {victim, killer, cause});
    }
    std::uint32_t stat(std::uint32_t p, std::uint32_t field) { return u32_at(record(p) + field); }
    std::int16_t lives(std::uint32_t p) { return static_cast<std::int16_t>(u16_at(object(p) + 0x6EE)); }
    // A token lying on the ground for `lain` of its `limit`.
    void lying(std::uint32_t token, float lain, float limit) {
        put_u32(token + 0x04, 0xFFFFFFFF);
        put_u32(token + 0x0C, 0x80310000);
        put_f32(token + 0x14, lain);
        put_f32(token + 0x18, limit);
    }

    std::vector<Args> scores, bout_checks, named_texts, texts, sounds, retypes, full_retypes, composed, profiles,
        spawns, placed, links, retargets;
};

// With scoring closed, the death still takes a life (3 → 2) and runs the bout check, but the
// checked statistics stay 0 and no score is added.
TEST_F(MatchEventsTest, ADeathWhileScoringIsClosedCostsALifeAndChangesNoStatistics) {
    put_u32(mode_word, 1);
    player(1, 1);
    player(2, 2);
    put_u8(closed, 1);
    died(1, 2);
    EXPECT_EQ(lives(1), 2);
    EXPECT_EQ(stat(1, 0x34), 0u);
    EXPECT_EQ(stat(2, 0x2C), 0u);
    EXPECT_TRUE(scores.empty());
    EXPECT_EQ(bout_checks.size(), 1u);
}

// A killer of −1 is a suicide. The player loses 1 and then the mode's 3, and counts one suicide
// (+0x30) and one death (+0x34). Lives go from 1 to 0, so the composed text follows.
TEST_F(MatchEventsTest, ASuicideInTheSurvivalModeCostsAPointAndThenTheRulesScore) {
    put_u32(mode_word, 6);
    player(3, 1, 1);
    died(3, -1);
    EXPECT_EQ(scores, (std::vector<Args>{{3, 0xFFFFFFFF, 1}, {3, 0xFFFFFFFD, 1}}));
    EXPECT_EQ(stat(3, 0x30), 1u) << "suicides";
    EXPECT_EQ(stat(3, 0x34), 1u) << "deaths";
    EXPECT_EQ(texts, (std::vector<Args>{{object(3), 0x800F4690, 0}}));
    EXPECT_EQ(composed, (std::vector<Args>{{object(3), 0}})) << "the last life is gone";
    EXPECT_EQ(bout_checks.size(), 1u);
}

// A killer equal to the victim is also a suicide. The marked byte at +0x00 adds a death while
// marked (+0xE0) and a retype, and here the mode's −3 comes before the −1. With lives left,
// nothing is composed.
TEST_F(MatchEventsTest, AMarkedPlayersSuicideInTheMarkedModeCountsAndRetypes) {
    put_u32(mode_word, 5);
    player(2, 1);
    put_u8(record(2) + 0x00, 1);
    died(2, 2);
    EXPECT_EQ(stat(2, 0xE0), 1u);
    EXPECT_EQ(scores, (std::vector<Args>{{2, 0xFFFFFFFD, 1}, {2, 0xFFFFFFFF, 1}}));
    EXPECT_EQ(retypes, (std::vector<Args>{{object(2)}}));
    EXPECT_TRUE(composed.empty());
}

// Both players are on team 4. The killer gets a kill, a team kill and the mode's −3, and the
// victim gets a death. The two texts go first to the victim and then to the killer, each naming
// the other, and no profile is touched.
TEST_F(MatchEventsTest, ATeamKillNeverReachesTheKillCredit) {
    put_u32(mode_word, 1);
    player(1, 4);
    player(2, 4);
    int credits = 0;
    fake(game::state_credit_kill, [&](std::uint8_t*, MipsContext*) { ++credits; });
    died(2, 1);
    EXPECT_EQ(credits, 0);
    EXPECT_EQ(stat(1, 0x2C), 1u) << "kills";
    EXPECT_EQ(stat(1, 0x3C), 1u) << "team kills";
    EXPECT_EQ(stat(2, 0x34), 1u) << "deaths";
    EXPECT_EQ(scores, (std::vector<Args>{{1, 0xFFFFFFFD, 1}}));
    EXPECT_EQ(named_texts,
              (std::vector<Args>{{object(2), 0x800F467C, name(1), 0}, {object(1), 0x800F4664, name(2), 0}}));
    EXPECT_TRUE(profiles.empty());

    // Player 3, on team 5, is an opponent, so only this death reaches state_credit_kill.
    player(3, 5);
    died(2, 3);
    EXPECT_EQ(credits, 1) << "opponents go to the kill credit";
}

// Item 5 maps to damage kind 6, which is counted at +0xB4 + 4 × 5, so the per-kind kill words are
// indexed by kind − 1. The kill adds the mode's 2 to the killer's score.
TEST_F(MatchEventsTest, AKillCreditsTheKillerWithItsDamageKindTextsAndProfiles) {
    put_u32(mode_word, 1);
    player(1, 2);
    player(4, 3);
    // The killer holds item 5, of damage kind 6, and the cause marks a special hit.
    const std::uint32_t cause = 0x80200000, source = 0x80200100, hit = 0x80200200;
    put_u32(cause + 0x00, source);
    put_u32(cause + 0x10, hit);
    put_u8(hit + 0x65, 0x05);
    put_u8(source + 0x00, 1);
    put_u32(source + 0x114, 0x100000);
    put_u32(source + 0x1E8, object(1));
    put_u32(object(1) + 0xBBC, 5);
    put_u32(item_kinds + 4 * 5, 6);
    // Each player's block at +0x1470 carries a profile id at +8.
    const std::uint32_t ai1 = 0x80210000, ai4 = 0x80210100;
    put_u32(object(1) + 0x1470, ai1);
    put_u32(ai1 + 8, 11);
    put_u32(object(4) + 0x1470, ai4);
    put_u32(ai4 + 8, 14);
    died(4, 1, cause);
    EXPECT_EQ(stat(1, 0x2C), 1u);
    EXPECT_EQ(stat(1, 0x38), 1u) << "kills of opponents";
    EXPECT_EQ(stat(4, 0x34), 1u);
    EXPECT_EQ(stat(1, 0xB4 + 4 * 5), 1u) << "kills of damage kind 6";
    EXPECT_EQ(scores, (std::vector<Args>{{1, 2, 1}}));
    EXPECT_EQ(u32_at(last_scorers + 4 * 1), 1u) << "the last scorer of the killer's team";
    EXPECT_EQ(named_texts,
              (std::vector<Args>{{object(4), 0x800F4644, name(1), 0}, {object(1), 0x800F4624, name(4), 0}}));
    // objb_entry80_addr is asked first for the victim's id 14 and then for the killer's 11. Both
    // answers are the same entry, so +0x38 and +0x3C each end at 1.
    EXPECT_EQ(profiles, (std::vector<Args>{{0x8015ABD0, 14}, {0x8015ABD0, 11}}));
    EXPECT_EQ(u32_at(profile_entry + 0x38), 1u);
    EXPECT_EQ(u32_at(profile_entry + 0x3C), 1u);
}

// In mode 5, killing the marked victim adds the mode's 2 and then 1 more. It counts a marked kill
// for the killer (+0xE4) and a marked death for the victim (+0xE0), and retypes the victim.
TEST_F(MatchEventsTest, KillingTheMarkedPlayerEarnsAnExtraPointAndRetypesIt) {
    put_u32(mode_word, 5);
    player(1, 2);
    player(2, 3);
    put_u8(record(2) + 0x00, 1);
    died(2, 1);
    EXPECT_EQ(stat(1, 0xE4), 1u) << "kills of a marked player";
    EXPECT_EQ(stat(2, 0xE0), 1u) << "deaths while marked";
    EXPECT_EQ(scores, (std::vector<Args>{{1, 2, 1}, {1, 1, 1}}));
    EXPECT_EQ(retypes, (std::vector<Args>{{object(2)}}));
    EXPECT_EQ(named_texts,
              (std::vector<Args>{{object(2), 0x800F4590, name(1), 0}, {object(1), 0x800F4574, name(2), 0}}));
}

// The victim's team byte at +0x1B becomes the killer's team 2, and its word at +0x28 drops from 5
// to 0. With cause 0 the kill text is the plain one.
TEST_F(MatchEventsTest, InTheTimedModeTheVictimJoinsTheKillersTeamAndLosesItsSecondScore) {
    put_u32(mode_word, 7);
    player(1, 2);
    player(2, 3);
    put_u32(record(2) + 0x28, 5);
    died(2, 1);
    EXPECT_EQ(u8_at(record(2) + 0x1B), 2);
    EXPECT_EQ(stat(2, 0x28), 0u);
    EXPECT_EQ(named_texts[0][1], 0x800F4608u) << "the plain kill text without a cause";
}

// The source's word at +0x1EC matches the victim's list at +0xE3C, and item 7 maps to kind 9,
// counted at +0x90 + 4 × 8. The attacker counts damage dealt at +0x44 and the victim damage taken
// at +0x40. A teammate target (player 3) or a missing attacker (0) changes nothing.
TEST_F(MatchEventsTest, HitsCountOnlyBetweenOpponents) {
    player(1, 1);
    player(2, 2);
    player(3, 1);
    const std::uint32_t cause = 0x80200000, source = 0x80200100, victim_list = object(2) + 0xE3C;
    put_u32(cause, source);
    put_u8(source + 0x00, 2);
    put_u32(source + 0x1EC, 0x00070000);
    put_u32(victim_list, 0x00070000);
    put_u32(object(2) + 0xE64, 1);
    put_u32(item_kinds + 4 * 7, 9);
    call(game::state_record_hit, {object(1), object(2), 40, cause});
    EXPECT_EQ(stat(1, 0x44), 40u);
    EXPECT_EQ(stat(2, 0x40), 40u);
    EXPECT_EQ(stat(2, 0x90 + 4 * 8), 1u) << "hits taken of kind 9";
    call(game::state_record_hit, {object(1), object(3), 25, cause});
    EXPECT_EQ(stat(1, 0x44), 40u);
    EXPECT_EQ(stat(3, 0x40), 0u);
    call(game::state_record_hit, {0, object(2), 25, cause});
    EXPECT_EQ(stat(2, 0x40), 40u);
}

// The frame time is passed in f12. 0.5 + 5.0 = 5.5 holds two whole intervals of 2.0, so holder 3
// scores 1 twice and 1.5 remains.
TEST_F(MatchEventsTest, TheHeldTokenScoresOncePerWholeInterval) {
    put_u32(mode_word, 4);
    put_f32(interval, 2.0f);
    put_u32(held_holder, 3);
    put_f32(held_time, 0.5f);
    vexo::set_fpr_f32(&ctx, 12, 5.0f);
    call(game::state_update_mode_timers);
    EXPECT_EQ(scores, (std::vector<Args>{{3, 1, 1}, {3, 1, 1}}));
    EXPECT_FLOAT_EQ(f32_at(held_time), 1.5f);

    scores.clear();
    // With the stopped byte set, the next call scores nothing even though f12 still holds 5.0.
    put_u8(stopped, 1);
    call(game::state_update_mode_timers);
    EXPECT_TRUE(scores.empty()) << "no time passes while the match is stopped";
}

// Side 1's token reaches 19 + 1.5 = 20.5, past its limit of 20. Its object is cleared, its holder
// stays none, and one text and one sound announce it. Side 0's token only grows to 2.5.
TEST_F(MatchEventsTest, DroppedTokensGoHomeWhenTheirTimeRunsOut) {
    put_u32(mode_word, 2);
    lying(side1_token, 19.0f, 20.0f);
    lying(side0_token, 1.0f, 20.0f);
    vexo::set_fpr_f32(&ctx, 12, 1.5f);
    call(game::state_update_mode_timers);
    EXPECT_EQ(u32_at(side1_token + 0x0C), 0u) << "sent home";
    EXPECT_EQ(u32_at(side1_token + 0x04), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(f32_at(side0_token + 0x14), 2.5f);
    EXPECT_EQ(texts, (std::vector<Args>{{0, 0x800F441C, 0}}));
    EXPECT_EQ(sounds, (std::vector<Args>{{11085, bits(1.0f), 0xFFFFFFFF}}));

    // The frame time left in f12 is reused, but holder 2 keeps side 0's time at 2.5.
    put_u32(side0_token + 0x04, 2);  // held: its time stands still
    call(game::state_update_mode_timers);
    EXPECT_FLOAT_EQ(f32_at(side0_token + 0x14), 2.5f);

    // In mode 8 the kind tokens are checked instead. Kind 9's limit of 0 keeps it out, and kind 3
    // passes its 3.5 at 4.5 and goes home with no text.
    put_u32(mode_word, 8);
    lying(kind_tokens + 32 * 6, 0.0f, 0.0f);  // kind 9, never goes home
    lying(kind_tokens, 3.0f, 3.5f);           // kind 3
    texts.clear();
    call(game::state_update_mode_timers);
    EXPECT_NE(u32_at(kind_tokens + 32 * 6 + 0x0C), 0u);
    EXPECT_EQ(u32_at(kind_tokens + 0x0C), 0u);
    EXPECT_TRUE(texts.empty()) << "mode 8 tokens go home without a text";
}

// Player 2 is on side 1 (byte +0x22) and takes side 0's token. A type 3034 object spawns at the
// player's x and is linked to the token and the player. Byte +0x00 is set, +0xF4 counts the take,
// and a text, a sound and a full retype follow.
TEST_F(MatchEventsTest, ASideTokenIsTakenFromTheOtherSideAndScoredOutOfPlay) {
    put_u32(mode_word, 2);
    player(2, 1);
    put_u8(record(2) + 0x22, 1);
    put_f32(object(2) + 0x08, 10.0f);
    call(game::state_side_token_taken, {2});
    EXPECT_EQ(spawns, (std::vector<Args>{{object(2), bits(10.0f), 0, 0, 3034, 0}}));
    EXPECT_EQ(links, (std::vector<Args>{{side0_token, 2, spawned}})) << "side 1 takes side 0's token";
    EXPECT_EQ(u8_at(record(2) + 0x00), 1);
    EXPECT_EQ(stat(2, 0xF4), 1u);
    EXPECT_EQ(named_texts, (std::vector<Args>{{0, 0x800F4438, name(2), 0}}));
    EXPECT_EQ(sounds, (std::vector<Args>{{11078, bits(1.0f), 0xFFFFFFFF}}));
    EXPECT_EQ(full_retypes, (std::vector<Args>{{object(2)}}));

    // Scoring clears +0x00, sets +0x01, counts +0xE8 and +0xEC, and adds 1. The token is
    // retargeted with no object and no time, which takes it out of play.
    put_u8(side0_token + 0x03, 1);
    call(game::state_side_token_scored, {2});
    EXPECT_EQ(u8_at(record(2) + 0x00), 0);
    EXPECT_EQ(u8_at(record(2) + 0x01), 1);
    EXPECT_EQ(stat(2, 0xE8), 1u);
    EXPECT_EQ(stat(2, 0xEC), 1u);
    EXPECT_EQ(scores, (std::vector<Args>{{2, 1, 1}}));
    EXPECT_EQ(retargets, (std::vector<Args>{{side0_token, 2, 0, 0}})) << "dropped without an object: out of play";
    EXPECT_EQ(sounds.back(), (Args{11079, bits(1.0f), 0xFFFFFFFF}));
}

// Dropping clears both bytes and counts +0xF8. Side 1's token is retargeted to its current object
// with a time of 20.0, so it lies where it fell.
TEST_F(MatchEventsTest, DroppedAndReturnedSideTokens) {
    put_u32(mode_word, 2);
    player(1, 1);
    put_u32(side1_token + 0x0C, spawned);
    put_u8(record(1) + 0x00, 1);
    put_u8(record(1) + 0x01, 1);
    call(game::state_side_token_dropped, {1});
    EXPECT_EQ(u8_at(record(1) + 0x00), 0);
    EXPECT_EQ(u8_at(record(1) + 0x01), 0);
    EXPECT_EQ(stat(1, 0xF8), 1u);
    EXPECT_EQ(retargets, (std::vector<Args>{{side1_token, 1, spawned, bits(20.0f)}})) << "it lies where it fell";
    EXPECT_EQ(named_texts.back(), (Args{0, 0x800F43A4, name(1), 0}));
    EXPECT_EQ(sounds.back()[0], 11083u);

    // Player 1's side byte is 0, so returning acts on side 0's own token: its object and holder
    // are reset, and +0xF0 counts the return.
    put_u32(side0_token + 0x0C, spawned);
    call(game::state_side_token_returned, {1});
    EXPECT_EQ(u32_at(side0_token + 0x0C), 0u) << "side 0 brings its own token home";
    EXPECT_EQ(u32_at(side0_token + 0x04), 0xFFFFFFFFu);
    EXPECT_EQ(stat(1, 0xF0), 1u);
    EXPECT_EQ(named_texts.back(), (Args{0, 0x800F44AC, name(1), 0}));
    EXPECT_EQ(sounds.back()[0], 11084u);
}

// With +0x03 of the held token set, taking the token spawns a type 3033 object and links it. It
// counts +0x104 but not +0x100 and makes two full retypes.
TEST_F(MatchEventsTest, TheHeldTokenIsTakenAndDropped) {
    put_u32(mode_word, 4);
    player(3, 1);
    put_u8(held_token + 0x03, 1);
    call(game::state_held_token_take, {3});
    EXPECT_EQ(spawns.at(0).at(4), 3033u);
    EXPECT_EQ(links, (std::vector<Args>{{held_token, 3, spawned}}));
    EXPECT_EQ(stat(3, 0x104), 1u);
    EXPECT_EQ(stat(3, 0x100), 0u);
    EXPECT_EQ(full_retypes.size(), 2u);
    // Dropping counts +0xFC, retargets the token with a time of 20.0, and retypes the holder once.
    call(game::state_held_token_drop, {3});
    EXPECT_EQ(stat(3, 0xFC), 1u);
    EXPECT_EQ(retargets.at(0).at(3), bits(20.0f));
    EXPECT_EQ(retypes, (std::vector<Args>{{object(3)}}));
    EXPECT_EQ(named_texts, (std::vector<Args>{{0, 0x800F453C, name(3), 0}, {0, 0x800F4518, name(3), 0}}));
}

// The holder stands at (1, 2, 3) facing 0.75, and sin and cos of that angle are faked to 0.6 and
// 0.8. With a distance of 5 at 0x800F1BA4 and a rise of 7 at 0x800F1BA8, the token goes to (1 +
// 0.6 × 5, 2 + 7, 3 + 0.8 × 5) = (4, 9, 7) and copies the facing into +0x17C.
TEST_F(MatchEventsTest, TheCarriedTokenIsPlacedInFrontOfItsHolder) {
    put_u32(mode_word, 4);
    player(1, 1);
    put_f32(object(1) + 0x08, 1.0f);
    put_f32(object(1) + 0x0C, 2.0f);
    put_f32(object(1) + 0x10, 3.0f);
    put_f32(object(1) + 0x6C, 0.75f);
    std::vector<float> angles;
    fake(game::sinf, [&](std::uint8_t*, MipsContext* c) {
        angles.push_back(vexo::fpr_f32(c, 12));
        vexo::set_fpr_f32(c, 0, 0.6f);
    });
    fake(game::cosf, [&](std::uint8_t*, MipsContext* c) {
        angles.push_back(vexo::fpr_f32(c, 12));
        vexo::set_fpr_f32(c, 0, 0.8f);
    });
    put_f32(0x800F1BA4, 5.0f);
    put_f32(0x800F1BA8, 7.0f);
    const std::uint32_t token_object = 0x80310000;
    put_u32(held_token + 0x04, 1);
    put_u32(held_token + 0x0C, token_object);
    call(game::state_place_carried_token, {1});
    EXPECT_FLOAT_EQ(f32_at(token_object + 0x08), 4.0f) << "x + sin x distance";
    EXPECT_FLOAT_EQ(f32_at(token_object + 0x0C), 9.0f) << "raised above the holder";
    EXPECT_FLOAT_EQ(f32_at(token_object + 0x10), 7.0f) << "z + cos x distance";
    EXPECT_FLOAT_EQ(f32_at(token_object + 0x17C), 0.75f);
    EXPECT_EQ(angles, (std::vector<float>{0.75f, 0.75f}));
    EXPECT_EQ(placed, (std::vector<Args>{{token_object}}));

    // The holder word has to equal the player number; 2 is not player 1, so nothing is placed.
    put_u32(held_token + 0x04, 2);
    call(game::state_place_carried_token, {1});
    EXPECT_EQ(placed.size(), 1u) << "another player's token stays";
}

// Kinds 3 to 9 map to items 13 to 19, whose flags sit at object +0xB32 + item. None is set, so
// nothing drops.
TEST_F(MatchEventsTest, KindTokenModeDropsNothingWithoutASpecialKind) {
    put_u32(mode_word, 8);
    player(1, 1);
    for (std::uint32_t k = 3; k <= 9; ++k) put_u32(kind_first_items + 4 * k, k + 10);
    call(game::state_drop_carried_items, {object(1), 1});
    EXPECT_TRUE(spawns.empty());
    EXPECT_TRUE(texts.empty()) << "not even the announcement";
}

// Items 16 (kind 6) and 18 (kind 8) are carried, and the highest kind, 8, has its table entry
// fetched. obj_type_kind_byte maps item 18 to slot 2, whose count at +0xB18 + 2 × 2 is 3. The
// entry asks for 5, so all 3 go into kind 8's token at +0x1C and the count becomes 0.
TEST_F(MatchEventsTest, KindTokenModeDropsTheHighestKindWithPartOfItsCount) {
    put_u32(mode_word, 8);
    player(1, 1);
    for (std::uint32_t k = 3; k <= 9; ++k) put_u32(kind_first_items + 4 * k, k + 10);
    put_u8(object(1) + 0xB32 + 16, 1);  // kind 6
    put_u8(object(1) + 0xB32 + 18, 1);  // kind 8
    put_f32(match + 0x14, 1.0f);        // the amount's scale factor and offset
    put_f64(0x800F12B8, 0.0);
    const std::uint32_t entry = 0x800F1240;
    put_u32(entry + 0x00, 5);
    put_u32(entry + 0x04, 2001);
    put_u32(entry + 0x0C, 0x800F9000);
    put_f32(0x800F17E4, 9.0f);
    fake(game::table20_entry, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 8u);
        vexo::return_s32(c, static_cast<std::int32_t>(entry));
    });
    fake(game::obj_type_kind_byte, [](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 1), 18u);
        vexo::return_s32(c, 2);
    });
    fake(game::obj_next_enabled_id, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, -1); });
    std::vector<Args> inits;
    fake(game::rec18_init, call_log::recorder(inits, 4, 1));
    put_u16(object(1) + 0xB18 + 2 * 2, 3);
    const std::uint32_t token = kind_tokens + 32 * (8 - 3);
    // The token is retargeted to player 1 with no object. A type 2001 object spawns from entry
    // +0x04, and rec18_init links it to player 1 with the float 9.0 from 0x800F17E4. The entry's
    // text at +0x0C is shown, and only item 18's flag is cleared.
    call(game::state_drop_carried_items, {object(1), 1});
    EXPECT_EQ(retargets, (std::vector<Args>{{token, 1, 0, 0}}));
    EXPECT_EQ(u16_at(object(1) + 0xB18 + 2 * 2), 0) << "all 3 of the 5 asked for";
    EXPECT_EQ(u32_at(token + 0x1C), 3u);
    EXPECT_EQ(u8_at(object(1) + 0xB32 + 18), 0);
    EXPECT_EQ(u8_at(object(1) + 0xB32 + 16), 1) << "the lower kind stays carried";
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(spawns[0][4], 2001u);
    EXPECT_EQ(inits, (std::vector<Args>{{token, spawned, 1, 0, bits(9.0f)}}));
    EXPECT_EQ(texts, (std::vector<Args>{{object(1), 0x800F9000, 0}}));
}

// Current item 4 maps to kind 5, whose first item is 4, and the chain continues to 6. Both flags
// are cleared, and the reselection word at +0xE1C, which points at 6, moves to the default id 1.
// Kind 5's setting word of 2 picks the pickup type at entry +0x08, which is 2002.
TEST_F(MatchEventsTest, TheCurrentItemsKindIsDroppedAsAPickup) {
    put_u32(mode_word, 1);
    player(2, 1);
    put_u32(object(2) + 0xBBC, 4);
    put_u32(item_kinds + 4 * 4, 5);
    put_u32(kind_first_items + 4 * 5, 4);
    const std::uint32_t entry = 0x800F1240 + 20 * 5;  // the kind's 20-byte entry
    fake(game::table20_entry, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 5u);
        vexo::return_s32(c, static_cast<std::int32_t>(entry));
    });
    put_u32(entry + 0x04, 2001);
    put_u32(entry + 0x08, 2002);
    put_u32(entry + 0x0C, 0x800F9000);
    fake(game::obj_next_enabled_id,
         [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, vexo::arg_u32(c, 1) == 4 ? 6 : -1); });
    fake(game::obj_default_enabled_id, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 1); });
    put_u8(object(2) + 0xB32 + 4, 1);
    put_u8(object(2) + 0xB32 + 6, 1);
    put_u32(object(2) + 0xE1C, 6);
    put_u32(item_settings + 4 * 4, 2);  // kind 5's setting drops the second pickup
    call(game::state_drop_carried_items, {object(2), 1});
    EXPECT_EQ(u8_at(object(2) + 0xB32 + 4), 0);
    EXPECT_EQ(u8_at(object(2) + 0xB32 + 6), 0);
    EXPECT_EQ(u32_at(object(2) + 0xE1C), 1u) << "the reselection moved to the default";
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(spawns[0][4], 2002u);
    EXPECT_EQ(texts, (std::vector<Args>{{object(2), 0x800F9000, 0}}));

    // Mode 6 drops nothing at all.
    put_u32(mode_word, 6);
    spawns.clear();
    call(game::state_drop_carried_items, {object(2), 1});
    EXPECT_TRUE(spawns.empty()) << "the survival mode drops nothing";
}

TEST_F(MatchEventsTest, EnabledIdsAreGivenAlongTheChainAndMinusOneGivesNothing) {
    player(1, 1);
    // The chain 1, 3, 8 comes back to 1: it ends after one round of the ids.
    fake(game::obj_next_enabled_id, [](std::uint8_t*, MipsContext* c) {
        const std::int32_t next[] = {-1, 3, -1, 8, -1, -1, -1, -1, 1};
        vexo::return_s32(c, next[vexo::arg_u32(c, 1)]);
    });
    // A start of −1 sets none of the 27 flags at +0xB32.
    call(game::obj_give_enabled_ids, {1, -1});
    for (std::uint32_t id = 0; id < 27; ++id) EXPECT_EQ(u8_at(object(1) + 0xB32 + id), 0) << id;
    // A start of 1 sets exactly the ids on the chain, so 2 stays clear.
    call(game::obj_give_enabled_ids, {1, 1});
    EXPECT_EQ(u8_at(object(1) + 0xB32 + 1), 1);
    EXPECT_EQ(u8_at(object(1) + 0xB32 + 3), 1);
    EXPECT_EQ(u8_at(object(1) + 0xB32 + 8), 1);
    EXPECT_EQ(u8_at(object(1) + 0xB32 + 2), 0);
}

}  // namespace
}  // namespace match_events_test
