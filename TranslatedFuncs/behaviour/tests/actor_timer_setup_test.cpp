// Blend-factor steps with saturation, the timers derived from the factor, the random
// set-ups and the home reset.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Runs each actor routine on one object whose actor record sits 0x180 past it, writing fields by
// address before the call and reading them back after it. The fixture fakes two routines. The
// entry starter must receive this object and actor, and it logs the entry id. The ranged random
// draw logs each requested range and returns 1.5, 2.5, 3.5 in draw order, so a stored value shows
// which draw filled it. put_rule and expected_timer use the same constants, so the expected timer
// is computed exactly as the routine must compute it.
constexpr std::uint32_t timer_object = 0x80300000;
constexpr std::uint32_t timer_actor = timer_object + 0x180;

// Addresses of one routine's timer constants: a double scale, a float slope and a float base; a
// scale of 0 marks a routine without a timer.
struct TimerRuleAt {
    std::uint32_t scale, slope, base;
};

class ActorTimerSetupTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        // Every start must target timer_object and timer_actor; the entry id in the third argument
        // is logged so a test can check which entries, if any, began.
        fake(game::obj_start_entry_by_id, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), timer_object);
            EXPECT_EQ(vexo::arg_u32(c, 1), timer_actor);
            started.push_back(vexo::arg_u32(c, 2));
        });
        fake(game::math_rand_range, [this](std::uint8_t*, MipsContext* c) {
            // The range bounds arrive in float registers 12 and 14; the result goes to register 0
            // as the draw count plus 0.5, so the first draw returns 1.5.
            ranges.push_back({vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14)});
            vexo::set_fpr_f32(c, 0, static_cast<float>(ranges.size()) + 0.5f);
        });
    }
    // D = 0.1 keeps the rounding of n x D to single precision visible; F1 = 3, F2 = 0.25.
    void put_rule(TimerRuleAt at) {
        put_f64(at.scale, 0.1);
        put_f32(at.slope, 3.0f);
        put_f32(at.base, 0.25f);
    }
    // Multiplies in double and rounds to float before applying slope and base; n = 10 gives 1.0 ×
    // 3 + 0.25 = 3.25.
    static float expected_timer(std::uint8_t n) { return static_cast<float>(n * 0.1) * 3.0f + 0.25f; }
    std::vector<std::uint32_t> started;
    // One entry per rand_range call, each holding its lower and upper bound.
    std::vector<std::vector<float>> ranges;
};

TEST_F(ActorTimerSetupTest, FactorStepsSaturateAndDriveTheTimer) {
    struct Routine {
        const char* name;
        MipsFunction function;
        std::uint32_t step;
        TimerRuleAt rule;  // scale 0: no timer
    };
    const Routine routines[] = {
        {"add25", game::actor_factor_add25, 25, {0, 0, 0}},
        {"add10_timer", game::actor_factor_add10_timer, 10, {0x800FBD70, 0x800FBD78, 0x800FBD7C}},
        {"add20_timer", game::actor_factor_add20_timer, 20, {0x800FBD98, 0x800FBDA0, 0x800FBDA4}},
        {"add20_timer_b", game::actor_factor_add20_timer_b, 20, {0x800FBDB0, 0x800FBDB8, 0x800FBDBC}},
    };
    for (const Routine& r : routines) {
        // Each routine's rule sits at its own addresses, so writing them in turn leaves the
        // earlier ones intact.
        if (r.rule.scale != 0) put_rule(r.rule);
        // Largest factor that takes the whole step without passing 255; for add25 that is 230,
        // since 230 + 25 = 255.
        const std::uint32_t last_unsaturated = 255 - r.step;
        // Zero, a small value, the three values around the saturation edge and the maximum.
        for (std::uint32_t factor : {0u, 7u, last_unsaturated - 1, last_unsaturated, last_unsaturated + 1, 255u}) {
            SCOPED_TRACE(std::string(r.name) + " on " + std::to_string(factor));
            put_u8(timer_actor + 0xCC, static_cast<std::uint8_t>(factor));
            // A sentinel that the timerless routine must leave in place and every timer routine
            // must overwrite.
            put_f32(timer_actor + 0x64, -9.0f);
            call(r.function, {timer_object, timer_actor});
            // For example, add10_timer on 246: 246 > 245, so the result is 255.
            const auto n = static_cast<std::uint8_t>(factor <= last_unsaturated ? factor + r.step : 255);
            EXPECT_EQ(u8_at(timer_actor + 0xCC), n);
            EXPECT_EQ(f32_at(timer_actor + 0x64), r.rule.scale != 0 ? expected_timer(n) : -9.0f);
        }
    }
    // The edges of the task: 230 + 25 and 229 + 25; 245 + 10 and 246 + 10.
    for (auto [factor, after] : {std::pair<std::uint8_t, std::uint8_t>{230, 255}, {229, 254}}) {
        put_u8(timer_actor + 0xCC, factor);
        call(game::actor_factor_add25, {timer_object, timer_actor});
        EXPECT_EQ(u8_at(timer_actor + 0xCC), after);
    }
    for (std::uint8_t factor : {245, 246}) {
        put_u8(timer_actor + 0xCC, factor);
        call(game::actor_factor_add10_timer, {timer_object, timer_actor});
        EXPECT_EQ(u8_at(timer_actor + 0xCC), 255u);
        EXPECT_EQ(f32_at(timer_actor + 0x64), expected_timer(255));
    }
}

TEST_F(ActorTimerSetupTest, GrowingTimerStopsAtItsCap) {
    // The step of 2 and the cap of 20 that the cases below assume.
    put_f32(0x800FBD84, 2.0f);
    put_f32(0x800FBD88, 20.0f);
    struct Case {
        float before, after;
    };
    // Two steps below: one step lands below the cap, the second reaches it. Three steps
    // below ends one step short. At or above the cap after one step: the cap.
    for (const Case& k : {Case{16.0f, 20.0f}, Case{14.0f, 18.0f}, Case{18.0f, 20.0f}, Case{19.0f, 20.0f},
                          Case{25.0f, 20.0f}, Case{17.0f, 21.0f}}) {
        // 250 + 10 passes 255, so each call also checks that the factor saturates.
        put_u8(timer_actor + 0xCC, 250);
        put_f32(timer_actor + 0x64, k.before);
        call(game::actor_factor_add10_grow, {timer_object, timer_actor});
        EXPECT_EQ(f32_at(timer_actor + 0x64), k.after) << k.before;
        EXPECT_EQ(u8_at(timer_actor + 0xCC), 255u);
    }
}

TEST_F(ActorTimerSetupTest, FactorTimersOfStatesClearTheirFlags) {
    put_rule({0x800FBCF8, 0x800FBD00, 0x800FBD04});
    put_u8(timer_actor + 0xCC, 40);
    for (std::int8_t state : {16, 17, 18, 19}) {
        put_u8(timer_actor + 0x34, static_cast<std::uint8_t>(state));
        // Bit 0x8000 is the only difference between this value and the expected one, so every
        // state must clear it.
        put_u32(timer_actor + 0x00, 0x18001);
        put_f32(timer_actor + 0x174, -1.0f);
        call(game::actor_factor_timer174, {timer_object, timer_actor});
        // Only states 17 and 18 get the timer; 16 and 19 keep the -1 sentinel, and the factor of
        // 40 is never stepped.
        EXPECT_EQ(f32_at(timer_actor + 0x174), state == 17 || state == 18 ? expected_timer(40) : -1.0f) << int(state);
        EXPECT_EQ(u32_at(timer_actor + 0x00), 0x10001u);
        EXPECT_EQ(u8_at(timer_actor + 0xCC), 40u);
    }

    put_rule({0x800FBD08, 0x800FBD10, 0x800FBD14});
    // The factor starts at 255 and stays there, and the timer must be the one for 255.
    put_u8(timer_actor + 0xCC, 255);
    put_u32(timer_actor + 0x00, 0xFFFFFFFF);
    put_u32(timer_object + 0x114, 0x30000);
    call(game::actor_factor_timer64, {timer_object, timer_actor});
    // The flags lose bit 0x8000 and the object word at 0x114 loses bit 0x20000; all other bits are
    // kept.
    EXPECT_EQ(u32_at(timer_actor + 0x00), 0xFFFF7FFFu);
    EXPECT_EQ(u32_at(timer_object + 0x114), 0x10000u);
    EXPECT_EQ(f32_at(timer_actor + 0x64), expected_timer(255));
    EXPECT_EQ(u8_at(timer_actor + 0xCC), 255u);
}

TEST_F(ActorTimerSetupTest, RandomSetUpsDrawInOrder) {
    put_f32(0x800FBD4C, 1.0f);
    put_f32(0x800FBD50, 2.0f);
    call(game::actor_random_188, {timer_object, timer_actor});
    // Both draws use the same bounds; the first result lands at 0x188 and the second at 0x18C.
    EXPECT_EQ(ranges, (std::vector<std::vector<float>>{{1.0f, 2.0f}, {1.0f, 2.0f}}));
    EXPECT_EQ(f32_at(timer_actor + 0x188), 1.5f);
    EXPECT_EQ(f32_at(timer_actor + 0x18C), 2.5f);

    ranges.clear();
    put_f32(0x800FBF28, 7.0f);
    call(game::actor_timer64_random, {timer_object, timer_actor});
    // The lower bound is fixed at 0; only the upper bound comes from memory.
    EXPECT_EQ(ranges, (std::vector<std::vector<float>>{{0.0f, 7.0f}}));
    EXPECT_EQ(f32_at(timer_actor + 0x64), 1.5f);

    ranges.clear();
    put_f32(0x800FBF30, 3.0f);
    put_f32(0x800FBF34, 4.0f);
    put_u32(timer_object + 0x114, 0x20001);
    call(game::actor_timer64_random_b, {timer_object, timer_actor});
    EXPECT_EQ(ranges, (std::vector<std::vector<float>>{{3.0f, 4.0f}}));
    EXPECT_EQ(f32_at(timer_actor + 0x64), 1.5f);
    // 0x20001 becomes 1: bit 0x20000 is cleared, as in actor_factor_timer64.
    EXPECT_EQ(u32_at(timer_object + 0x114), 1u);

    ranges.clear();
    put_f32(0x800FBFA8, -5.0f);
    put_f32(0x800FBFAC, 5.0f);
    call(game::actor_random_6c, {timer_object, timer_actor});
    // Only the last of the three draws has its bounds checked; the results fill 0x6C, 0x70 and
    // 0x74 in draw order.
    EXPECT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges.back(), (std::vector<float>{-5.0f, 5.0f}));
    EXPECT_EQ(f32_at(timer_actor + 0x6C), 1.5f);
    EXPECT_EQ(f32_at(timer_actor + 0x70), 2.5f);
    EXPECT_EQ(f32_at(timer_actor + 0x74), 3.5f);
    // None of these set-ups starts an entry.
    EXPECT_TRUE(started.empty());
}

TEST_F(ActorTimerSetupTest, RehomeMarksVariantsMovesHomeAndGoesIdle) {
    put_u8(timer_actor + 0x184, 1);
    put_u8(timer_actor + 0x185, 0);
    put_u8(timer_actor + 0x186, 3);
    put_u8(timer_actor + 0x187, 1);
    for (std::uint32_t i = 0; i < 3; ++i) put_f32(timer_object + 0x08 + 4 * i, 10.0f + static_cast<float>(i));
    call(game::actor_rehome_start10, {timer_object, timer_actor});
    // In these cases 1 and 3 become 2, and 0 stays 0.
    EXPECT_EQ(u8_at(timer_actor + 0x184), 2u);
    EXPECT_EQ(u8_at(timer_actor + 0x185), 0u);
    EXPECT_EQ(u8_at(timer_actor + 0x186), 2u);
    EXPECT_EQ(u8_at(timer_actor + 0x187), 1u) << "the index stays";
    for (std::uint32_t i = 0; i < 3; ++i) {
        // The object position at +0x08 to +0x10 is copied into both actor vectors, at 0xA0 and at
        // 0xB0.
        EXPECT_EQ(f32_at(timer_actor + 0xA0 + 4 * i), 10.0f + static_cast<float>(i));
        EXPECT_EQ(f32_at(timer_actor + 0xB0 + 4 * i), 10.0f + static_cast<float>(i));
    }
    // Exactly one entry is started, with id 10.
    EXPECT_EQ(started, (std::vector<std::uint32_t>{10}));
}

}  // namespace
}  // namespace behaviour_test
