// Auto-repeat of held directions: arming, the fixed first interval and the shrinking later
// ones, several steps in a long frame with and without a limit, both groups held, release,
// the sender game data reaches by address, and the button-close handler.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace input_repeat_test {
namespace {

// The repeat record under test is a float timer at +0 and the current float interval at +4, and a
// timer of 0 means the record is not armed. Every message goes to `target`.
constexpr std::uint32_t pair = 0x80300000;
constexpr std::uint32_t target = 0x80310000;

// Pacing of the held-direction repeat.
constexpr std::uint32_t first_delay = 0x800F5804;
// Held-direction pacing, as the tests trace it: an interval above `threshold` is replaced by
// `first_interval`, and any other is multiplied by `factor` and raised to `floor_at` if it falls
// below. With the values in SetUp, 0.5 becomes 0.25, then 0.125, then 0.0625, which is raised to
// 0.1.
constexpr std::uint32_t threshold = 0x800F5818;
constexpr std::uint32_t first_interval = 0x800F5824;
constexpr std::uint32_t factor = 0x800F581C;
constexpr std::uint32_t floor_at = 0x800F5820;
// Pacing of the sender.
constexpr std::uint32_t send_threshold = 0x800F5808;
// The sender paces the same way with its own values: an interval of 0.5 (above 0.4) becomes
// `send_after` 0.2, then 0.2 × 0.75 = 0.15, which is also the floor; an interval of 0.3 becomes
// 0.225.
constexpr std::uint32_t send_factor = 0x800F580C;
constexpr std::uint32_t send_floor = 0x800F5810;
constexpr std::uint32_t send_after = 0x800F5814;

// Each row is one group of three bits. Any bit of the first row sends message 27 per step, any bit
// of the second sends 28, and a held mask with neither group clears the record.
constexpr std::int64_t right = 0x0100, c_right = 0x0001, extra_right = 0x40000;
constexpr std::int64_t left = 0x0200, c_left = 0x0002, extra_left = 0x20000;

// Float arguments travel as their raw 32-bit pattern; going through uint32_t makes the widening to
// int64_t zero-extend, so no sign bits are added.
std::int64_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// One recorded call of obj_send_message: the object, the message and its two extra words.
struct Sent {
    std::uint32_t obj, msg, param, extra;
    bool operator==(const Sent&) const = default;
};

class InputRepeatTest : public testkit::GameTest {
protected:
    // Stores the pacing floats before each test and replaces obj_send_message with a recorder that
    // answers 0.
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_f32(first_delay, 0.5f);
        put_f32(threshold, 0.3f);
        put_f32(first_interval, 0.25f);
        put_f32(factor, 0.5f);
        put_f32(floor_at, 0.1f);
        put_f32(send_threshold, 0.4f);
        put_f32(send_after, 0.2f);
        put_f32(send_factor, 0.75f);
        put_f32(send_floor, 0.15f);
        fake(game::obj_send_message, [this](std::uint8_t*, MipsContext* c) {
            sent.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
            vexo::return_s32(c, 0);
        });
    }

    // Runs one frame of ui_input_repeat with frame time dt. The result counts steps, not messages:
    // a step with both groups held sends two. A limit of 0 puts no cap on delivered steps.
    std::uint32_t repeat(float dt, std::int64_t buttons, std::int64_t limit = 0) {
        call(game::ui_input_repeat, {pair, bits(dt), buttons, target, limit});
        return v0();
    }
    // Arms the record directly, without an init function.
    void set_pair(float timer, float interval) {
        put_f32(pair, timer);
        put_f32(pair + 4, interval);
    }
    // Checks that every recorded send went to `target` with zero parameter and extra word, and
    // returns only the message numbers, in order.
    std::vector<std::uint32_t> messages() const {
        std::vector<std::uint32_t> out;
        for (const Sent& s : sent) {
            EXPECT_EQ(s.obj, target);
            EXPECT_EQ(s.param, 0u);
            EXPECT_EQ(s.extra, 0u);
            out.push_back(s.msg);
        }
        return out;
    }

    std::vector<Sent> sent;
};

// A zeroed record ignores even a long held frame and stays zero. After init both words hold
// first_delay 0.5, so 0.4 leaves 0.1 to go, and the next 0.1 uses it up for one step.
TEST_F(InputRepeatTest, AClearedPairRepeatsNothingUntilArmed) {
    call(game::ui_zero8, {pair});
    EXPECT_EQ(repeat(5.0f, right), 0u);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(u32_at(pair), 0u);

    call(game::ui_input_repeat_init, {pair});
    EXPECT_FLOAT_EQ(f32_at(pair), 0.5f);
    EXPECT_FLOAT_EQ(f32_at(pair + 4), 0.5f);
    EXPECT_EQ(repeat(0.4f, right), 0u) << "the first delay has not run out";
    EXPECT_EQ(repeat(0.1f, right), 1u);
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{27}));
}

// Each call spends exactly the timer, so one step is taken per call. The word at +4 is the
// interval just chosen, and the timer is refilled with it.
TEST_F(InputRepeatTest, TheFirstIntervalIsFixedAndTheLaterOnesShrinkToTheFloor) {
    call(game::ui_input_repeat_init, {pair});
    EXPECT_EQ(repeat(0.5f, c_right), 1u);
    EXPECT_FLOAT_EQ(f32_at(pair + 4), 0.25f) << "the starting interval lies above the threshold";
    EXPECT_FLOAT_EQ(f32_at(pair), 0.25f);
    EXPECT_EQ(repeat(0.25f, extra_right), 1u);
    EXPECT_FLOAT_EQ(f32_at(pair + 4), 0.125f);
    EXPECT_EQ(repeat(0.125f, right), 1u);
    EXPECT_FLOAT_EQ(f32_at(pair + 4), 0.1f) << "0.0625 raised to the floor";
    EXPECT_EQ(repeat(0.1f, right), 1u);
    EXPECT_FLOAT_EQ(f32_at(pair + 4), 0.1f);
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{27, 27, 27, 27}));
}

// With limits 0, 2 and 9 the timer and interval end the same. Only the number of delivered steps
// and messages is cut to the limit, and a limit above the due count changes nothing.
TEST_F(InputRepeatTest, ALongFrameGivesSeveralStepsCutAtTheLimitWhileTheTimerAbsorbsThemAll) {
    struct Case {
        std::int64_t limit;
        std::uint32_t delivered;
    };
    for (const Case& k : {Case{0, 4}, Case{2, 2}, Case{9, 4}}) {
        sent.clear();
        set_pair(0.125f, 0.25f);
        // Due: -0.375 + 0.125 + 0.1 + 0.1 + 0.1 = 0.05 after four steps.
        EXPECT_EQ(repeat(0.5f, left, k.limit), k.delivered) << "limit " << k.limit;
        EXPECT_EQ(messages(), std::vector<std::uint32_t>(k.delivered, 28)) << "limit " << k.limit;
        EXPECT_NEAR(f32_at(pair), 0.05f, 1e-6f) << "limit " << k.limit;
        EXPECT_FLOAT_EQ(f32_at(pair + 4), 0.1f);
    }
}

// Timer 0.125 minus 0.25 leaves -0.125. The first step adds 0.125 and reaches exactly 0, which
// still counts as due, so a second step follows. The call returns 2 steps while four messages go
// out, 27 before 28 in each step.
TEST_F(InputRepeatTest, BothGroupsHeldSendTwentySevenThenTwentyEightForEachStep) {
    set_pair(0.125f, 0.25f);
    EXPECT_EQ(repeat(0.25f, right | c_left), 2u);
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{27, 28, 27, 28}));
    sent.clear();
    // Timer 0.1 minus 0.1 is 0, so one step is taken. The interval 0.1 halves to 0.05 and is
    // raised back to the floor, which leaves the timer positive.
    set_pair(0.1f, 0.1f);
    EXPECT_EQ(repeat(0.1f, extra_left | extra_right), 1u);
    EXPECT_EQ(messages(), (std::vector<std::uint32_t>{27, 28}));
}

// Buttons 0x8000 and 0x0400 belong to neither group, so both words become 0 although a step was
// due. The cleared record then behaves as unarmed.
TEST_F(InputRepeatTest, ReleasingClearsThePairSoHoldingAgainWaitsForTheScreen) {
    set_pair(0.125f, 0.25f);
    EXPECT_EQ(repeat(1.0f, 0x8000 | 0x0400), 0u) << "buttons of neither group";
    EXPECT_EQ(u32_at(pair), 0u);
    EXPECT_EQ(u32_at(pair + 4), 0u);
    EXPECT_EQ(repeat(1.0f, right), 0u);
    EXPECT_TRUE(sent.empty());
}

// Each of the four zeroing functions clears the two words and leaves the third word's pattern in
// place. ui_repeat_pair_init_b fills both words from its own float at 0x800F57F0 instead of from
// first_delay.
TEST_F(InputRepeatTest, TheZeroingCopiesClearEightBytesAndTheSecondInitUsesItsOwnStart) {
    for (MipsFunction f : {game::ui_zero8, game::ui_zero8_b, game::ui_zero8_c, game::ui_zero8_d}) {
        for (std::uint32_t o = 0; o < 12; o += 4) put_u32(pair + o, 0xA5A5A5A5);
        call(f, {pair});
        EXPECT_EQ(u32_at(pair), 0u);
        EXPECT_EQ(u32_at(pair + 4), 0u);
        EXPECT_EQ(u32_at(pair + 8), 0xA5A5A5A5u) << "the word after the pair";
    }
    put_f32(0x800F57F0, 0.75f);
    call(game::ui_repeat_pair_init_b, {pair});
    EXPECT_FLOAT_EQ(f32_at(pair), 0.75f);
    EXPECT_FLOAT_EQ(f32_at(pair + 4), 0.75f);
}

class RepeatSendTest : public InputRepeatTest {
protected:
    // Calls ui_repeat_send with frame time dt, message 40 for `target` and a cap `most` on the
    // number of sends.
    void send_due(float dt, std::int64_t most) { call(game::ui_repeat_send, {pair, bits(dt), target, 40, most}); }
};

// Timer 0.1 minus 0.5 is -0.4; refills of 0.2, 0.15 and 0.15 bring it to 0.1 after three due
// steps. A cap of 0 sends all three, caps of 1 and 3 cut to or match the count, and -1 sends none.
// The record advances the same way in every case.
TEST_F(RepeatSendTest, AllDueRepeatsAreSentUnlessTheMaximumCutsThem) {
    struct Case {
        std::int64_t most;
        std::size_t sends;
    };
    for (const Case& k : {Case{0, 3}, Case{1, 1}, Case{3, 3}, Case{-1, 0}}) {
        sent.clear();
        set_pair(0.1f, 0.5f);
        // 0.5 at the threshold becomes 0.2, then 0.15 and the floor 0.15: -0.4 + 0.2 + 0.15 + 0.15.
        send_due(0.5f, k.most);
        EXPECT_EQ(sent, std::vector<Sent>(k.sends, Sent{target, 40, 0, 0})) << "most " << k.most;
        EXPECT_NEAR(f32_at(pair), 0.1f, 1e-6f) << "the record advances whatever the maximum";
        EXPECT_FLOAT_EQ(f32_at(pair + 4), 0.15f);
    }
}

// 0.3 is below the 0.4 threshold, so it is multiplied by 0.75 to give 0.225. The timer reaches 0
// and is refilled with that value, giving one send.
TEST_F(RepeatSendTest, AnIntervalBelowTheThresholdShrinksByTheFactor) {
    set_pair(0.1f, 0.3f);
    send_due(0.1f, 0);
    EXPECT_FLOAT_EQ(f32_at(pair + 4), 0.225f);
    EXPECT_FLOAT_EQ(f32_at(pair), 0.225f);
    EXPECT_EQ(sent.size(), 1u);
}

// A timer of 0 marks the record unarmed, so a full second passes without a send and neither word
// changes.
TEST_F(RepeatSendTest, ARecordNotArmedStaysAsItIs) {
    set_pair(0.0f, 0.3f);
    send_due(1.0f, 0);
    EXPECT_EQ(u32_at(pair), 0u);
    EXPECT_FLOAT_EQ(f32_at(pair + 4), 0.3f);
    EXPECT_TRUE(sent.empty());
}

TEST_F(InputRepeatTest, TheCloseHandlerClosesOnAButtonOnceOldEnoughAndHandlesNothing) {
    std::vector<std::uint32_t> closed;
    fake(game::obj_send_message3, [&](std::uint8_t*, MipsContext* c) { closed.push_back(vexo::arg_u32(c, 0)); });
    put_f64(0x800F57E0, 0.5);
    struct Case {
        float age;
        std::int64_t msg;
        bool closes;
    };
    for (const Case& k : {Case{0.25f, 8, false}, Case{0.5f, 8, true}, Case{2.0f, 9, false}, Case{2.0f, 5, false}}) {
        closed.clear();
        put_f32(target + 0x08, k.age);
        call(game::ui_handler_close_on_button, {target, k.msg, 0, 0});
        EXPECT_EQ(v0(), 0u);
        EXPECT_EQ(closed, k.closes ? std::vector<std::uint32_t>{target} : std::vector<std::uint32_t>{})
            << "age " << k.age << " message " << k.msg;
    }
    // ui_return_zero_b returns 0 for the same arguments.
    call(game::ui_return_zero_b, {target, 8, 0, 0});
    EXPECT_EQ(v0(), 0u);
}

}  // namespace
}  // namespace input_repeat_test
