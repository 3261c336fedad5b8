// Small state routines: the three statistics tests at their signed boundaries, in and out of
// the excluded mode; the clearing routines and what they leave alone; the preset label
// lookup; and the eight-byte entry's two registers.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace small_state_test {
namespace {

// Drives small game-state routines one at a time: three statistics predicates, two record-clearing
// routines, a preset label lookup, an empty routine and one entry that works only on registers.
// answers zeroes a 0x100-byte statistics record, writes the listed signed words, and then runs a
// predicate twice, once with the state-mode word at 1 and once at 6. It returns both v0 values.
// The cases pin each predicate's thresholds in mode 1 and expect 0 in mode 6 in every case.
constexpr std::uint32_t state_mode = 0x801659C0;
constexpr std::uint32_t stats = 0x80400000;

using Words = std::vector<std::pair<std::uint32_t, std::int32_t>>;

class SmallStateTest : public testkit::GameTest {
protected:
    // Runs a test on a record holding `words` (others 0) in mode 1, then in mode 6.
    std::pair<std::uint32_t, std::uint32_t> answers(MipsFunction test, const Words& words) {
        // Zeroing first means any word a case does not list reads as 0, whatever earlier cases
        // wrote.
        for (std::uint32_t at = 0; at < 0x100; at += 4) put_u32(stats + at, 0);
        // Signed values are stored as their 32-bit patterns, so -1 becomes 0xFFFFFFFF.
        for (auto [offset, value] : words) put_u32(stats + offset, static_cast<std::uint32_t>(value));
        put_u32(state_mode, 1);
        call(test, {0x80DEAD00, stats});
        const std::uint32_t in_play = v0();
        put_u32(state_mode, 6);
        call(test, {0x80DEAD00, stats});
        return {in_play, v0()};
    }
};

TEST_F(SmallStateTest, StatisticsTestsAnswerAtTheirSignedBoundaries) {
    struct Case {
        std::string name;
        MipsFunction test;
        Words words;
        std::uint32_t in_play;
    };
    // a needs +0x10 at least 5 as a signed word, so INT32_MIN fails, and +0x28 and +0x14 not
    // positive. b answers 1 when a signed sum that includes +0x6C, +0x70, +0x80 and +0x8C is not
    // positive, and when +0x28, +0xB8, +0xCC and +0xD0 are not positive; +0x68 and +0x90 are
    // outside the sum. c needs +0x00 at least 5, +0x2C at least 2, and +0x38 not negative.
    const Case cases[] = {
        {"a: all met", game::stat_test_a, {{0x10, 5}}, 1},
        {"a: +0x10 below 5", game::stat_test_a, {{0x10, 4}}, 0},
        {"a: +0x28 positive", game::stat_test_a, {{0x10, 5}, {0x28, 1}}, 0},
        {"a: +0x28 negative", game::stat_test_a, {{0x10, 5}, {0x28, -1}}, 1},
        {"a: +0x14 positive", game::stat_test_a, {{0x10, 5}, {0x14, 1}}, 0},
        {"a: +0x10 top bit", game::stat_test_a, {{0x10, INT32_MIN}}, 0},
        {"b: all zero", game::stat_test_b, {}, 1},
        {"b: one summed word", game::stat_test_b, {{0x8C, 1}}, 0},
        {"b: sum cancels", game::stat_test_b, {{0x6C, 3}, {0x80, -3}}, 1},
        {"b: sum wraps negative", game::stat_test_b, {{0x6C, INT32_MAX}, {0x70, 1}}, 1},
        {"b: +0x68 not summed", game::stat_test_b, {{0x68, 1}, {0x90, 1}}, 1},
        {"b: +0xB8", game::stat_test_b, {{0xB8, 1}}, 0},
        {"b: +0xCC", game::stat_test_b, {{0xCC, 1}}, 0},
        {"b: +0xD0", game::stat_test_b, {{0xD0, 1}}, 0},
        {"b: +0x28", game::stat_test_b, {{0x28, 1}}, 0},
        {"c: all met", game::stat_test_c, {{0x00, 5}, {0x2C, 2}}, 1},
        {"c: +0x2C only 1", game::stat_test_c, {{0x00, 5}, {0x2C, 1}}, 0},
        {"c: +0x00 below 5", game::stat_test_c, {{0x00, 4}, {0x2C, 2}}, 0},
        {"c: +0x38 negative", game::stat_test_c, {{0x00, 5}, {0x2C, 2}, {0x38, -1}}, 0},
    };
    // Every case must answer 0 in mode 6, whatever its words.
    for (const Case& c : cases) {
        const auto [in_play, excluded] = answers(c.test, c.words);
        EXPECT_EQ(in_play, c.in_play) << c.name;
        EXPECT_EQ(excluded, 0u) << c.name;
    }
}

TEST_F(SmallStateTest, ClearingRoutinesClearTheirWordsAndLoadThePatternWithTheRecord) {
    constexpr std::uint32_t record = 0x80410000;
    std::vector<std::string> log;
    // Both callees are faked to log their calls, so the test can check their order and the
    // argument passed to the pattern load.
    fake(game::s1_empty, [&](std::uint8_t*, MipsContext*) { log.push_back("empty"); });
    fake(game::gfx2d_load_pattern, [&](std::uint8_t*, MipsContext* c) {
        log.push_back("pattern " + std::to_string(vexo::arg_u32(c, 0)));
        EXPECT_EQ(u32_at(record + 0xA8), 0u);  // cleared before the pattern loads
    });
    // Fills the whole record so that every word the routine leaves alone still reads as the
    // pattern.
    for (std::uint32_t at = 0; at < 0xB0; at += 4) put_u32(record + at, 0x11111111);
    call(game::s1_rec_clear_9c, {record});
    for (std::uint32_t at = 0; at < 0xB0; at += 4) {
        // s1_rec_clear_9c clears exactly the four words from +0x9C to +0xA8, and then calls the
        // empty routine before loading the pattern with the record's address.
        const bool cleared = at >= 0x9C && at <= 0xA8;
        EXPECT_EQ(u32_at(record + at), cleared ? 0u : 0x11111111u) << at;
    }
    EXPECT_EQ(log, (std::vector<std::string>{"empty", "pattern " + std::to_string(record)}));

    for (std::uint32_t at = 0; at < 0xB0; at += 4) put_u32(record + at, 0x22222222);
    call(game::s1_rec_clear_98, {record});
    for (std::uint32_t at = 0; at < 0xB0; at += 4) {
        // s1_rec_clear_98 clears only three scattered words: +0x98, +0x40 and +0x88.
        const bool cleared = at == 0x98 || at == 0x40 || at == 0x88;
        EXPECT_EQ(u32_at(record + at), cleared ? 0u : 0x22222222u) << at;
    }
}

TEST_F(SmallStateTest, PresetLabelIsTheWordOfItsIndexAndTheEmptyRoutineChangesNothing) {
    // A four-word table at 0x800F353C; the lookup returns the word at the index it is given.
    for (std::uint32_t i = 0; i < 4; ++i) put_u32(0x800F353C + 4 * i, 0x80500000 + i);
    for (std::uint32_t i = 0; i < 4; ++i) {
        call(game::item_preset_label, {i});
        EXPECT_EQ(v0(), 0x80500000 + i);
    }
    // Calls the empty routine directly on the context, so any change to v0 or a0 would show.
    ctx.gpr[vexo::reg::v0] = 0x1234;
    ctx.gpr[vexo::reg::a0] = 0x5678;
    game::s1_empty(rdram, &ctx);
    EXPECT_EQ(ctx.gpr[vexo::reg::v0], 0x1234u);
    EXPECT_EQ(ctx.gpr[vexo::reg::a0], 0x5678u);
}

TEST_F(SmallStateTest, EightByteEntrySetsT5AndS1FromT3AndT9) {
    using namespace vexo::reg;
    struct Case {
        std::int64_t t3, t9;
        std::uint64_t t5, s1;
    };
    // With t3 fixed at 0x100, raising t9 from 0x2065 to 0x2066 turns s1 from 1 to 0 and leaves t5
    // unchanged.
    const Case cases[] = {
        {0x100, 0x2065, 0x2F0A, 1},
        {0x100, 0x2066, 0x2F0A, 0},
        {-1, -5, 0x2E09, 1},
        // A 32-bit sum keeps the sign of its word in the register.
        {0x7FFFFFFF, 0x7FFFFFFF, 0xFFFFFFFF80002E09ull, 0},
    };
    for (const Case& c : cases) {
        ctx.gpr[t3] = static_cast<std::uint64_t>(c.t3);
        ctx.gpr[t9] = static_cast<std::uint64_t>(c.t9);
        ctx.gpr[s0] = 0x77;
        // Called directly rather than through call, so only the registers set here go in; s0 must
        // come out as it went in.
        game::func_00410004(rdram, &ctx);
        EXPECT_EQ(ctx.gpr[t5], c.t5) << c.t3;
        EXPECT_EQ(ctx.gpr[s1], c.s1) << c.t9;
        EXPECT_EQ(ctx.gpr[s0], 0x77u);
    }
}

}  // namespace
}  // namespace small_state_test
