// The computer player's trigger control: the timers loaded once the requested kind is held, the
// pause, aiming frame and burst of the single-press classes, the hold class, the classes that
// never fire, the protected target, the aim tolerance, the timer load, the delayed bursts and the
// random drift.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "../../world/large_records.hpp"
#include "../computer_player_record.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace computer_player_trigger_test {
namespace {

namespace big = game::bigrec;
namespace objb = game::objb;

// Fixed addresses in emulated memory where the test lays out the owner's player record, the
// computer player's own record, the target record and the target's player record; SetUp links them
// from one to the next.
constexpr std::uint32_t player = 0x80500000;
constexpr std::uint32_t ai = 0x80560000;
constexpr std::uint32_t target_record = 0x80580000;
constexpr std::uint32_t target_player = 0x80540000;
// Per-kind table of 16-byte entries, read as four words: base pause, pause spread, base count and
// count spread, as the 10, 5, 4 and 3 of the timer test show.
constexpr std::uint32_t entries = 0x801096F0;
// One word per kind gives its trigger class; of the classes tried, only 0, 1 and 4 ever press.
constexpr std::uint32_t classes = 0x800FC930;
// One word per kind gives its aim class; class 9 waits for the marker state and skips the angle
// test.
constexpr std::uint32_t aim_classes = 0x800F34D0;

class ComputerPlayerTriggerTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        // Skill 1.0 makes the pause factor 2 x (1.5 - 1) = 1, so the loaded pause equals the drawn
        // one wherever the skill is kept.
        put_u32(ai + objb::owner, player);
        put_f32(ai + objb::skill, 1.0f);
        // The target record leads to the target's player record through its self word; that
        // record's z of 9 is what the aiming call must receive.
        put_u32(ai + objb::target, target_record);
        put_u32(target_record + big::self, target_player);
        put_f32(target_player + big::pos + 8, 9.0f);
        put_f64(0x800FC9C0, 1.5);  // pause x 2 x (1.5 - skill 1) = the drawn pause
        // Tolerance 1.0 x (0.5 - w^2 x 0): 0.5 radians.
        put_f32(0x800FC9C8, 0.0f);
        put_f64(0x800FC9D0, 0.5);
        put_f64(0x800FC9D8, 1.0);
        // Each random draw is counted, its range argument recorded, and the shared random value
        // returned, so a test fixes the spread term by setting random.
        fake(game::math_rand_b, [this](std::uint8_t*, MipsContext* c) {
            ++draws;
            draw_ranges.push_back(vexo::fpr_f32(c, 12));
            vexo::set_fpr_f32(c, 0, random);
        });
        // Records the z passed to the aiming call as its fourth argument and returns the test's
        // angle, which is then held against the 0.5 tolerance.
        fake(game::obj_angle_to_point, [this](std::uint8_t*, MipsContext* c) {
            aimed_z.push_back(std::bit_cast<float>(vexo::arg_u32(c, 3)));
            vexo::set_fpr_f32(c, 0, angle);
        });
        // A fixed turn rate of 2 enters the tolerance squared; with the weight of 0 set above it
        // changes nothing outside the tolerance test.
        fake(game::objb_skill_turn_rate, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 2.0f); });
    }

    // Writing the kind into both the current and the restored kind makes the requested kind count
    // as held; both spreads are 0, so a reload gives exactly the pause and count whatever the
    // draw.
    void set_kind(std::int32_t kind, std::uint32_t cls, std::int32_t pause, std::int32_t count) {
        put_u32(player + big::cur_kind, static_cast<std::uint32_t>(kind));
        put_u32(player + big::restored_type, static_cast<std::uint32_t>(kind));
        put_u32(classes + 4 * static_cast<std::uint32_t>(kind), cls);
        const std::uint32_t e = entries + 16 * static_cast<std::uint32_t>(kind);
        put_u32(e + 0x0, static_cast<std::uint32_t>(pause));
        put_u32(e + 0x4, 0);
        put_u32(e + 0x8, static_cast<std::uint32_t>(count));
        put_u32(e + 0xC, 0);
    }

    std::int32_t s32_at(std::uint32_t at) const { return static_cast<std::int32_t>(u32_at(at)); }
    // The trigger word: 0 released, 1 pressed by the single-press classes, 5 held by the hold
    // class.
    std::int32_t pressed() const { return s32_at(ai + objb::trigger); }

    // The trigger word after each of n frames of the update.
    std::vector<std::int32_t> frames(int n) {
        std::vector<std::int32_t> seen;
        for (int i = 0; i < n; ++i) {
            call(game::objb_trigger_update, {ai});
            seen.push_back(pressed());
        }
        return seen;
    }

    // The value every fake draw returns; 1.0 takes the whole spread, 0 none of it.
    float random = 0.0f;
    // The default 0.1 lies inside the 0.5 tolerance, so aiming frames pass unless a test changes
    // it.
    float angle = 0.1f;
    int draws = 0;
    std::vector<float> draw_ranges;
    std::vector<float> aimed_z;
};

TEST_F(ComputerPlayerTriggerTest, NothingFiresAfterInitialisationUntilTheRequestedKindIsHeld) {
    set_kind(3, 0, 2, 3);
    // A negative pause preset; it must stay at -2 and nothing may be drawn while the restored kind
    // 4 differs from the current kind 3.
    put_u32(ai + objb::trigger_pause, static_cast<std::uint32_t>(-2));
    put_u32(player + big::restored_type, 4);
    EXPECT_EQ(frames(3), (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(s32_at(ai + objb::trigger_pause), -2);
    EXPECT_EQ(draws, 0);

    // Held: timers load (pause 2, three presses), the pause runs down, the aiming frame presses
    // and marks the burst, each burst frame presses, and the spent burst releases and reloads.
    put_u32(player + big::restored_type, 3);
    EXPECT_EQ(frames(8), (std::vector<std::int32_t>{0, 0, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(aimed_z.front(), 9.0f);
    EXPECT_EQ(s32_at(ai + objb::trigger_pause), 1);  // reloaded 2, one frame run down
    EXPECT_EQ(s32_at(ai + objb::trigger_count), 3);
}

TEST_F(ComputerPlayerTriggerTest, AProtectedTargetIsNeverFiredAtAndKeepsTheTimersReloaded) {
    set_kind(3, 1, 0, 3);
    random = 1.0f;
    put_u32(entries + 16 * 3 + 0x4, 4);  // pause spread: 0 + 4 x 1
    put_f32(target_player + big::protect_time, 0.5f);
    // A pressed trigger at the start shows that a protected target releases it on the first frame.
    put_u32(ai + objb::trigger, 1);
    EXPECT_EQ(frames(5), (std::vector<std::int32_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(s32_at(ai + objb::trigger_pause), 4);
    // Two draws a frame, one for the pause and one for the count, over five frames: the timers
    // reload on every frame the target is protected.
    EXPECT_EQ(draws, 10);

    put_f32(target_player + big::protect_time, 0.0f);
    // With the protection gone, the reloaded pause of 4 runs down over four released frames before
    // the aiming frame and the first burst frame press.
    EXPECT_EQ(frames(6), (std::vector<std::int32_t>{0, 0, 0, 0, 1, 1}));
}

TEST_F(ComputerPlayerTriggerTest, OnlyClassesZeroOneAndFourFire) {
    struct Case {
        std::uint32_t cls;
        bool fires;
    };
    const Case cases[] = {{0, true}, {1, true}, {2, false}, {3, false}, {4, true}, {5, false}, {9, false}};
    for (const Case& c : cases) {
        // Pause 0 and count 2 make the first frame the aiming frame, and the default angle passes,
        // so only the class decides whether anything is pressed.
        set_kind(6, c.cls, 0, 2);
        put_u32(ai + objb::trigger_pause, 0);
        put_u32(ai + objb::trigger_count, 2);
        put_u32(ai + objb::trigger, 0);
        bool fired = false;
        for (std::int32_t t : frames(4)) fired = fired || t != 0;
        EXPECT_EQ(fired, c.fires) << "class " << c.cls;
    }
}

TEST_F(ComputerPlayerTriggerTest, Kind20PressesOnlyOnTheAimingFrame) {
    set_kind(20, 0, 0, 3);
    put_u32(ai + objb::trigger_pause, 0);
    put_u32(ai + objb::trigger_count, 3);
    // The aiming frame presses, but for kind 20 the three burst frames after it stay released.
    EXPECT_EQ(frames(5), (std::vector<std::int32_t>{1, 0, 0, 0, 0}));
}

TEST_F(ComputerPlayerTriggerTest, TheSinglePressNeedsTheAngleWithinToleranceOnEitherSide) {
    set_kind(3, 0, 0, 3);
    put_u32(ai + objb::trigger_count, 3);
    // Both signs beyond 0.5 are refused; the pause is reset to 0 each time so every frame tried is
    // an aiming frame.
    for (const float a : {-0.6f, 0.6f}) {
        angle = a;
        put_u32(ai + objb::trigger_pause, 0);
        EXPECT_EQ(frames(2), (std::vector<std::int32_t>{0, 0})) << a;
    }
    angle = -0.4f;
    // Inside the tolerance on the negative side, the very next frame presses without the pause
    // being reset again.
    EXPECT_EQ(frames(1), (std::vector<std::int32_t>{1}));
}

TEST_F(ComputerPlayerTriggerTest, Kind21AndAimClass9WaitForTheMarkerState) {
    for (const std::int32_t kind : {21, 8}) {
        set_kind(kind, 0, 0, 3);
        // Gives kind 8 aim class 9; kind 21 keeps aim class 0 and waits for the marker state
        // because of its kind.
        put_u32(aim_classes + 4 * 8, 9);
        put_u32(ai + objb::trigger_pause, 0);
        put_u32(ai + objb::trigger_count, 3);
        // Marker state 1 holds both kinds back even though the angle passes.
        put_u32(player + big::word_ee4, 1);
        EXPECT_EQ(frames(2), (std::vector<std::int32_t>{0, 0})) << kind;
        put_u32(player + big::word_ee4, 2);
        angle = 3.0f;  // class 9 skips the angle test; kind 21 still needs it
        EXPECT_EQ(frames(1), (std::vector<std::int32_t>{kind == 8 ? 1 : 0})) << kind;
        angle = 0.1f;
    }
}

TEST_F(ComputerPlayerTriggerTest, TheHoldClassHoldsThroughTheBurstAndReleasesOnceAimed) {
    set_kind(4, 4, 7, 2);
    put_u32(ai + objb::trigger_pause, 1);
    put_u32(ai + objb::trigger_count, 2);
    angle = 1.0f;  // beyond the tolerance: keeps holding after the burst
    // The first frame spends the pause of 1; then the hold value 5 stays through both burst frames
    // and beyond, because the angle of 1.0 lies outside the tolerance.
    EXPECT_EQ(frames(4), (std::vector<std::int32_t>{0, 5, 5, 5}));
    EXPECT_EQ(s32_at(ai + objb::trigger_pause), -1);
    EXPECT_EQ(draws, 0);
    angle = -2.0f;  // the signed angle is compared: the negative side passes
    EXPECT_EQ(frames(1), (std::vector<std::int32_t>{0}));
    // The release reloads both timers from the entry: pause 7, count 2.
    EXPECT_EQ(s32_at(ai + objb::trigger_pause), 7);
    EXPECT_EQ(s32_at(ai + objb::trigger_count), 2);
}

TEST_F(ComputerPlayerTriggerTest, WithoutATargetRecordTheTriggerIsReleasedAndTheTimersReloaded) {
    put_u32(ai + objb::target, 0);
    for (const std::uint32_t cls : {0u, 4u}) {
        // Covers a single-press class and the hold class; a held trigger with a spent pause must
        // come out released, with the pause reloaded to 6.
        set_kind(4, cls, 6, 1);
        put_u32(ai + objb::trigger_pause, 0);
        put_u32(ai + objb::trigger_count, 1);
        put_u32(ai + objb::trigger, 5);
        EXPECT_EQ(frames(1), (std::vector<std::int32_t>{0})) << cls;
        EXPECT_EQ(s32_at(ai + objb::trigger_pause), 6) << cls;
    }
    // Without a target record no angle is ever measured.
    EXPECT_TRUE(aimed_z.empty());
}

TEST_F(ComputerPlayerTriggerTest, TheToleranceFollowsTheSkillTurnRate) {
    put_f32(0x800FC9C8, 0.25f);
    put_f64(0x800FC9D0, 3.0);
    put_f64(0x800FC9D8, 0.5);
    call(game::objb_aim_tolerance, {ai});
    // Scale 0.5 times the base 3 less the turn rate 2 squared times the weight 0.25: 0.5 x (3 - 1)
    // = 1.0.
    EXPECT_FLOAT_EQ(f0(), 0.5f * (3.0f - 2.0f * 2.0f * 0.25f));
}

TEST_F(ComputerPlayerTriggerTest, TheTimersTakeTheSpreadAndTheSkill) {
    // With random 0.5, the pause spread of 5 adds 2.5 and the count spread of 3 adds 1.5.
    random = 0.5f;
    put_f32(0x800FC9BC, 0.75f);
    put_f32(ai + objb::skill, 0.5f);
    const std::uint32_t e = 0x80700000;
    put_u32(e + 0x0, 10), put_u32(e + 0x4, 5), put_u32(e + 0x8, 4), put_u32(e + 0xC, 3);
    call(game::objb_trigger_timers_set, {ai, e});
    EXPECT_EQ(s32_at(ai + objb::trigger_pause), 24);  // trunc(12.5) = 12, x 2 x (1.5 - 0.5)
    EXPECT_EQ(s32_at(ai + objb::trigger_count), 5);   // trunc(4 + 1.5)
    // Both draws take the 0.75 written above as their range.
    EXPECT_EQ(draw_ranges, (std::vector<float>{0.75f, 0.75f}));
}

TEST_F(ComputerPlayerTriggerTest, TheDelayedBurstStartsOnADrawBelowTheChanceAndPressesWhenAimed) {
    const std::uint32_t f = 0x80700000;
    // f holds two 16-byte sets laid out like the kind entries.
    put_u32(f + 0x00, 6), put_u32(f + 0x08, 1);  // first set: pause 6, count 1
    put_u32(f + 0x10, 3), put_u32(f + 0x18, 2);  // second set: pause 3, count 2
    put_f64(0x800FC9A0, 0.5);
    put_f32(0x800FC9B0, 0.2f);  // limit of the second set
    put_f32(0x800FC9B8, 0.2f);
    random = 0.25f;
    // A delay of 1 is spent by this call, which leaves it at -1.
    put_u32(ai + objb::trigger_delay, 1);
    call(game::objb_trigger_burst, {ai, f});
    // Delay spent and the burst started: count 2 - 1 left, pause 3 - 1.
    EXPECT_EQ(s32_at(ai + objb::trigger_delay), -1);
    EXPECT_EQ(s32_at(ai + objb::trigger_count), 1);
    EXPECT_EQ(s32_at(ai + objb::burst_flag), 1);
    EXPECT_EQ(s32_at(ai + objb::trigger_pause), 2);
    // With the pause spent and a count of 5, the second call presses and reloads the pause from
    // the second set, not the first.
    put_u32(ai + objb::trigger_pause, 0);
    put_u32(ai + objb::trigger_count, 5);
    call(game::objb_trigger_burst, {ai, f});
    EXPECT_EQ(pressed(), 1);
    EXPECT_EQ(s32_at(ai + objb::trigger_pause), 3);  // the next pause of the second set
}

TEST_F(ComputerPlayerTriggerTest, TheDriftStepsTowardTheDrawUnlessTheKindFlagIsSet) {
    put_f32(0x800FC914, 2.0f), put_f32(0x800FC918, 1.0f), put_f32(0x800FC91C, 1.0f), put_f32(0x800FC920, 0.5f);
    put_f32(0x800FC924, -0.1f), put_f32(0x800FC928, 0.1f);
    float low = 0.0f, high = 0.0f, drawn = 0.0f;
    // Records the two bounds of the drift draw and returns the case's drawn value.
    fake(game::math_rand_range, [&](std::uint8_t*, MipsContext* c) {
        low = vexo::fpr_f32(c, 12);
        high = vexo::fpr_f32(c, 14);
        vexo::set_fpr_f32(c, 0, drawn);
    });
    bool flag = false;
    // Returns the kind flag as the case sets it.
    fake(game::bigrec_cur_type_bit4, [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, flag ? 1 : 0); });
    struct Case {
        float drift, drawn;
        bool flag;
        float result;
    };
    // Drift 0.3 steps up by 0.1 to 0.4 when the draw of 0.5 is above it and steps down by 0.1 to
    // 0.2 when the draw of 0.3 is not; with the flag set it comes out 0 whatever the draw.
    const Case cases[] = {{0.3f, 0.5f, false, 0.4f}, {0.3f, 0.3f, false, 0.2f}, {0.3f, 0.9f, true, 0.0f}};
    for (const Case& c : cases) {
        put_f32(ai + objb::drift, c.drift);
        drawn = c.drawn;
        flag = c.flag;
        call(game::objb_random_delay, {ai});
        EXPECT_FLOAT_EQ(f0(), c.result);
        // The result is also written back as the new drift.
        EXPECT_FLOAT_EQ(f32_at(ai + objb::drift), c.result);
        EXPECT_FLOAT_EQ(high, 1.0f);  // 0.5 x (1 + 1 x (2 - skill 1))
        EXPECT_FLOAT_EQ(low, -1.0f);
    }
}

}  // namespace
}  // namespace computer_player_trigger_test
