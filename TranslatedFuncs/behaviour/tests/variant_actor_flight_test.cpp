// The variant actor's flight tilt, hovering states, countdown, variant install and dead
// step, against fakes of the sensing, the math steps and the set-ups they hand over to.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace variant_flight_test {
namespace {

// Fixed guest addresses shared by every test. The actor record sits 0x180 bytes into the object.
// SetUp links the object to sub through obj+0x18 and writes 1.0 at factor, so each test starts
// from that layout.
constexpr std::uint32_t obj = 0x80300000;
constexpr std::uint32_t actor = obj + 0x180;
constexpr std::uint32_t sub = 0x80310000;
constexpr std::uint32_t pair = 0x80311000;
constexpr std::uint32_t motion = 0x80312000;
constexpr std::uint32_t factor = 0x80104E78;

// Float arguments reach these functions in integer argument registers, so their 32 bits are
// reinterpreted as a float, not converted to one.
float as_float(std::uint32_t bits) { return std::bit_cast<float>(bits); }

class VariantActorFlight : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Every state start is logged as "start N", with N taken from argument 2. This lets each
        // test compare the ordered log with the states it expects.
        fake(game::obj_start_entry_by_id,
             [this](std::uint8_t*, MipsContext* c) { log.push_back("start " + std::to_string(vexo::arg_u32(c, 2))); });
        put_u32(obj + 0x18, sub);
        put_f32(factor, 1.0f);
    }
    // Sensing fills record 1 (the reference) and record 2 as given.
    void fake_sensing(std::uint32_t reference, float turn1, float y1, float turn2, float flat2) {
        // The sensing step gets the buffer in argument 2 and must be asked for exactly one target,
        // so argument 3 must be 1. Record 1 starts at p and record 2 at p+0x44, which makes p+0x60
        // record 2's vector y and p+0x84 the value the cases call flat. The 77 written at p+0x60
        // shows whether the caller overwrites record 2's y afterwards.
        fake(game::obj_float_step, [=](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t p = vexo::arg_u32(c, 2);
            EXPECT_EQ(vexo::arg_u32(c, 3), 1u);
            vexo::store_u32(r, p + 0x04, reference);
            vexo::store_f32(r, p + 0x08, turn1);
            vexo::store_f32(r, p + 0x1C, y1);
            vexo::store_f32(r, p + 0x44 + 0x08, turn2);
            vexo::store_f32(r, p + 0x60, 77.0f);
            vexo::store_f32(r, p + 0x84, flat2);
        });
        // The vector delta does nothing here, so the values written above reach the code under
        // test unchanged.
        fake(game::obj_vector_delta, [](std::uint8_t*, MipsContext*) {});
    }
    // The log keeps start, choose, type, alert, trigger, release and free entries in call order.
    // limit_result is the value math_limit hands back in f0. large is the pointer that obj_get_34
    // returns in the notice cases.
    std::vector<std::string> log;
    float limit_result = 0.0f;
    std::uint32_t large = 0;
};

TEST_F(VariantActorFlight, FlightTiltTurnsAndOnlyTheFirstVariantClimbsAndTilts) {
    std::vector<std::vector<float>> turns, approaches;
    std::vector<float> limit_args;
    // Each clamp step is kept as its two float arguments, so a test can check both how often it
    // ran and what it was given.
    fake(game::obj_clamp_step, [&](std::uint8_t*, MipsContext* c) {
        turns.push_back({as_float(vexo::arg_u32(c, 2)), as_float(vexo::arg_u32(c, 3))});
    });
    // math_limit's inputs are kept as f12, f14 and argument 2. Its answer is limit_result, which
    // each case sets to push the climb past its bound or keep it inside.
    fake(game::math_limit, [&](std::uint8_t*, MipsContext* c) {
        limit_args = {vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14), as_float(vexo::arg_u32(c, 2))};
        vexo::set_fpr_f32(c, 0, limit_result);
    });
    // Returning the target in f14 makes each approach arrive at once. The tilt and roll stored
    // afterwards therefore equal the targets the code computed.
    fake(game::math_approach, [&](std::uint8_t*, MipsContext* c) {
        approaches.push_back({vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14), as_float(vexo::arg_u32(c, 2))});
        vexo::set_fpr_f32(c, 0, vexo::fpr_f32(c, 14));
    });
    // Among these values, 3.0 comes back as math_limit's third argument. The 4.0 at 0x800FB938
    // times the 0.5 argument gives the climb bound of 2. The 0.25 double scales the climb into a
    // pitch, and 0.4 and -0.3 are the pitch bounds.
    put_f32(0x800FB930, 2.0f);
    put_f32(0x800FB934, 3.0f);
    put_f32(0x800FB938, 4.0f);
    put_f64(0x800FB940, 0.25);
    put_f32(0x800FB948, 0.4f);
    put_f32(0x800FB94C, -0.3f);
    put_f64(0x800FB960, 2.0);
    put_f32(0x800FB968, 0.5f);
    put_f32(0x800FB96C, -0.5f);
    // Sign classes: -1 for the negative side, 1 for the other, for all four.
    for (std::uint32_t at : {0x800FB954u, 0x800FB958u, 0x800FB974u, 0x800FB978u}) put_f32(at, -1.0f);
    for (std::uint32_t at : {0x800FB950u, 0x800FB95Cu, 0x800FB970u, 0x800FB97Cu}) put_f32(at, 1.0f);
    put_f32(pair + 0x44 + 0x08, 0.1f);  // record 2's turn angle
    put_f32(pair + 0x44 + 0x1C, 6.0f);  // record 2's vector y
    put_f32(motion + 0x18, 2.0f);

    // For indexes 0 and 2 only the turn runs. There is one clamp step with the 0.5 argument and
    // record 2's turn angle 0.1, the vertical speed at obj+0x20 stays 1.5, and neither approach is
    // called.
    for (std::int8_t index : {0, 2}) {
        turns.clear();
        put_u8(actor + 0x187, static_cast<std::uint8_t>(index));
        put_f32(obj + 0x20, 1.5f);
        call(game::actor_a_flight_tilt,
             {obj, actor, pair, motion, std::bit_cast<std::uint32_t>(0.5f), std::bit_cast<std::uint32_t>(0.25f)});
        EXPECT_EQ(turns, (std::vector<std::vector<float>>{{0.5f, 0.1f}}));
        EXPECT_EQ(f32_at(obj + 0x20), 1.5f);
        EXPECT_TRUE(approaches.empty());
    }

    // Each case gives math_limit's answer, the current pitch and roll, and the expected vertical
    // speed, pitch target and the two approach rates.
    struct Case {
        float climbed;  // what math_limit answers
        float tilt_now, roll_now;
        float vy, pitch, pitch_rate, roll_rate;
    };
    // The three rates are given as exact bit patterns, so the equality checks compare them without
    // rounding.
    const float slow = as_float(0x3DB2B8C4), mid = as_float(0x3E32B8C4), fast = as_float(0x3EB2B8C4);
    // Traced: 10 is cut to the bound 2, and 2 x 0.25 = 0.5 is cut to the pitch high bound 0.4. In
    // the third case 0.4 is inside the bound, and 0.4 x 0.25 = 0.1 is inside the pitch bounds, so
    // 0.1 becomes the pitch target unchanged.
    const Case cases[] = {
        {10.0f, 0.1f, 0.3f, 2.0f, 0.4f, slow, mid},      // limited to 0.5 x 4; pitch to its high bound
        {-10.0f, 0.1f, -0.3f, -2.0f, -0.3f, mid, fast},  // the other side: the faster rates
        {0.4f, -0.1f, 0.0f, 0.4f, 0.1f, mid, mid},       // a zero roll is on the positive side
        {-0.4f, -0.1f, 0.3f, -0.4f, -0.1f, slow, mid},
    };
    // Index 1 is the index here whose cases climb and tilt.
    put_u8(actor + 0x187, 1);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.climbed);
        approaches.clear();
        limit_result = k.climbed;
        put_f32(obj + 0x20, 1.5f);
        put_f32(actor + 0x160, k.tilt_now);
        put_f32(actor + 0x164, k.roll_now);
        call(game::actor_a_flight_tilt,
             {obj, actor, pair, motion, std::bit_cast<std::uint32_t>(0.5f), std::bit_cast<std::uint32_t>(0.25f)});
        // In every case the limit is asked with the current vertical speed 1.5, record 2's vector
        // y of 6.0 and the 3.0 from 0x800FB934.
        EXPECT_EQ(limit_args, (std::vector<float>{1.5f, 6.0f, 3.0f}));
        EXPECT_EQ(f32_at(obj + 0x20), k.vy);
        ASSERT_EQ(approaches.size(), 2u);
        // In these cases the pitch rate is the slow one when the current pitch and its target have
        // the same sign, and the mid one when the signs differ. The roll rate toward 0.2 is mid
        // when starting from 0.3 or 0.0, and fast when starting from -0.3.
        EXPECT_EQ(approaches[0], (std::vector<float>{k.tilt_now, k.pitch, k.pitch_rate}));
        EXPECT_EQ(approaches[1], (std::vector<float>{k.roll_now, 0.2f, k.roll_rate}));
        EXPECT_EQ(f32_at(actor + 0x160), k.pitch);
        EXPECT_EQ(f32_at(actor + 0x164), 0.2f);
    }
}

TEST_F(VariantActorFlight, TiltDecayKeepsTheHomeHeightAndRunsTheCountdown) {
    std::vector<float> decayed;
    // Each decay is recorded by its start value, and its rate must be the 0.125 from 0x800FB988.
    // Halving makes a decayed field easy to tell apart from one left alone.
    fake(game::math_approach_b, [&](std::uint8_t*, MipsContext* c) {
        decayed.push_back(vexo::fpr_f32(c, 12));
        EXPECT_EQ(vexo::fpr_f32(c, 14), 0.125f);
        vexo::set_fpr_f32(c, 0, vexo::fpr_f32(c, 12) / 2);
    });
    put_f32(0x800FB988, 0.125f);
    // Every call copies the 12.0 at actor+0xA4 into actor+0xB4, which each case zeroes first.
    put_f32(actor + 0xA4, 12.0f);
    struct Case {
        std::int8_t index, state;
        bool decays;
    };
    // Index 1 skips the decay in states 4 and 14 but not in state 5. Indexes 0 and 2 decay in
    // every state tried.
    for (const Case& k :
         {Case{1, 4, false}, Case{1, 14, false}, Case{1, 5, true}, Case{0, 4, true}, Case{2, 14, true}}) {
        decayed.clear();
        put_u8(actor + 0x187, static_cast<std::uint8_t>(k.index));
        put_u8(actor + 0x34, static_cast<std::uint8_t>(k.state));
        put_f32(actor + 0x160, 0.8f);
        put_f32(actor + 0x164, 0.4f);
        put_f32(actor + 0xB4, 0.0f);
        // With 0x37 set the countdown is stopped, so the decay cases leave actor+0x44 alone.
        put_u8(actor + 0x37, 1);
        call(game::actor_a_tilt_decay_step, {obj, actor});
        EXPECT_EQ(f32_at(actor + 0xB4), 12.0f);
        // Roll at 0x164 decays before tilt at 0x160, so the recorded starts are 0.4 then 0.8, and
        // the tilt ends at 0.8 / 2 = 0.4.
        EXPECT_EQ(decayed, (k.decays ? std::vector<float>{0.4f, 0.8f} : std::vector<float>{}))
            << int(k.index) << int(k.state);
        EXPECT_EQ(f32_at(actor + 0x160), k.decays ? 0.4f : 0.8f);
    }
    // With 0x37 clear the countdown at 0x44 loses 1 per call. It goes from 1.5 to 0.5, then from
    // 0.5 to -0.5, which sets 0x37 to 1. The third call then leaves -0.5 as it is.
    put_u8(actor + 0x37, 0);
    put_f32(actor + 0x44, 1.5f);
    for (float left : {0.5f, -0.5f, -0.5f}) {
        call(game::actor_a_tilt_decay_step, {obj, actor});
        EXPECT_EQ(f32_at(actor + 0x44), left);
    }
    EXPECT_EQ(u8_at(actor + 0x37), 1u);

    // Arming takes the countdown from the blend of 90 and 30.
    fake_at(0x0029A9D0, [](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(as_float(vexo::arg_u32(c, 2)), 90.0f);
        EXPECT_EQ(as_float(vexo::arg_u32(c, 3)), 30.0f);
        vexo::set_fpr_f32(c, 0, 42.0f);
    });
    // Arming clears the expired flag at 0x37 and stores the blend result of 42 from f0 as the new
    // countdown.
    call(game::actor_a_arm_timer, {obj, actor});
    EXPECT_EQ(u8_at(actor + 0x37), 0u);
    EXPECT_EQ(f32_at(actor + 0x44), 42.0f);
}

TEST_F(VariantActorFlight, HoverChaseHoldsHomeHeightAndAttacksAhead) {
    std::vector<std::vector<float>> tilts;
    // The tilt call is caught so the test can read the two heights it finds in the sensing buffer,
    // record 1's y and record 2's y, and its two stack arguments.
    fake(game::actor_a_flight_tilt, [&](std::uint8_t* r, MipsContext* c) {
        const std::uint32_t p = vexo::arg_u32(c, 2);
        tilts.push_back({vexo::load_f32(r, p + 0x1C), vexo::load_f32(r, p + 0x60),
                         as_float(vexo::stack_arg_u32(r, c, 0)), as_float(vexo::stack_arg_u32(r, c, 1))});
    });
    std::uint32_t action = 0;
    // The choice logs "choose" and answers with the case's action id. Id 0 leads to no state
    // start.
    fake(game::actor_helper_b, [&](std::uint8_t*, MipsContext* c) {
        log.push_back("choose");
        vexo::return_s32(c, static_cast<std::int32_t>(action));
    });
    // The tilt gets 3.0 once the countdown has expired and 5.0 before that.
    put_f32(0x800FB98C, 3.0f);
    put_f32(0x800FB990, 5.0f);
    put_f32(0x800FB994, 0.5f);
    put_f32(0x800FB998, 0.25f);
    // With 10 at actor+0xB4 and 4 at obj+0x0C, both heights reach the tilt as 6.0, whatever
    // sensing wrote there (-1.0 and 77).
    put_f32(actor + 0xB4, 10.0f);
    put_f32(obj + 0x0C, 4.0f);

    struct Case {
        std::uint32_t reference;
        float angle;
        std::uint32_t action;
        std::vector<std::string> calls;
    };
    // Without a reference nothing is chosen. Angles of -0.5 and 0.25 are inside the attack window,
    // ends included, while -0.51 and 0.26 are outside. Action 0 is chosen but starts nothing.
    const Case cases[] = {{0, 0.0f, 7, {}},
                          {1, -0.5f, 7, {"choose", "start 7"}},
                          {1, 0.25f, 7, {"choose", "start 7"}},
                          {1, -0.51f, 7, {}},
                          {1, 0.26f, 7, {}},
                          {1, 0.0f, 0, {"choose"}}};
    // Both settings of the expired flag run every case, because the flag changes only the tilt
    // value and not the attack decision.
    for (std::uint8_t expired : {0, 1}) {
        put_u8(actor + 0x37, expired);
        for (const Case& k : cases) {
            log.clear();
            tilts.clear();
            action = k.action;
            put_u8(actor + 0x35, 3);
            fake_sensing(k.reference, k.angle, -1.0f, 0.0f, 0.0f);
            call(game::actor_a_hover_chase, {obj, actor});
            const float f = expired == 1 ? 3.0f : 5.0f;
            EXPECT_EQ(tilts, (std::vector<std::vector<float>>{{6.0f, 6.0f, f, f}}));
            EXPECT_EQ(log, k.calls) << k.angle;
            // Starting an action also sets 0x35 to 0xFF. Every other path leaves the 3 written
            // before the call.
            EXPECT_EQ(u8_at(actor + 0x35), k.calls.size() == 2 ? 0xFFu : 3u);
        }
    }
}

TEST_F(VariantActorFlight, HoverReturnSlowsNearHomeAndRestsWhenLevelOrLate) {
    std::vector<std::vector<float>> tilts;
    fake(game::actor_a_flight_tilt, [&](std::uint8_t* r, MipsContext* c) {
        tilts.push_back({as_float(vexo::stack_arg_u32(r, c, 0)), as_float(vexo::stack_arg_u32(r, c, 1))});
    });
    // 4.0 is the least flat distance used, the speed is 10.0 less the distance x 0.5 x 0.25, the
    // second tilt value is 0.75, and 100.0 is the time limit.
    put_f32(0x800FB99C, 4.0f);
    put_f32(0x800FB9A0, 0.5f);
    put_f32(0x800FB9A4, 0.25f);
    put_f32(0x800FB9A8, 10.0f);
    put_f32(0x800FB9AC, 0.75f);
    put_f32(0x800FB9B0, 2.0f);
    put_f32(0x800FB9B4, 3.0f);
    put_f32(0x800FB9B8, 100.0f);
    struct Case {
        std::uint32_t reference;
        float y, flat, time;
        float speed;
        bool rests;
    };
    // Traced: a flat distance of 1 is raised to 4, so the speed is 10 - 4 x 0.5 x 0.25 = 9.5. With
    // a target, y values of 0 and 2.9 rest, while -2 and 3 do not.
    const Case cases[] = {{1, 0.0f, 8.0f, 0.0f, 9.0f, true},    // 10 - 8 x 0.5 x 0.25
                          {1, -2.0f, 1.0f, 0.0f, 9.5f, false},  // the distance is at least 4; -2 is not inside
                          {1, 3.0f, 4.0f, 0.0f, 9.5f, false},   {1, 2.9f, 4.0f, 0.0f, 9.5f, true},
                          {0, 0.0f, 4.0f, 100.0f, 9.5f, false},  // no target: only time counts, strictly
                          {0, 0.0f, 4.0f, 100.5f, 9.5f, true}};
    for (const Case& k : cases) {
        log.clear();
        tilts.clear();
        fake_sensing(k.reference, 0.0f, k.y, 0.0f, k.flat);
        // The time at actor+0x40 matters here only in the cases without a reference.
        put_f32(actor + 0x40, k.time);
        call(game::actor_a_hover_return, {obj, actor});
        EXPECT_EQ(tilts, (std::vector<std::vector<float>>{{k.speed, 0.75f}})) << k.y << " " << k.flat;
        // Resting means starting state 4. Every other path starts nothing.
        EXPECT_EQ(log, k.rests ? std::vector<std::string>{"start 4"} : std::vector<std::string>{})
            << k.y << " " << k.time;
    }
}

TEST_F(VariantActorFlight, VariantInstallHandsOverToTheTypeOfTheVariantByte) {
    // Each type set-up is logged by its letter, so the log shows which one the variant byte chose.
    fake(game::actor_type_init_d, [this](std::uint8_t*, MipsContext*) { log.push_back("type D"); });
    fake(game::actor_type_init_i, [this](std::uint8_t*, MipsContext*) { log.push_back("type I"); });
    fake(game::actor_type_init_g, [this](std::uint8_t*, MipsContext*) { log.push_back("type G"); });
    // The alert must spread from obj+8 with argument 3.
    fake(game::obj_falloff_max, [this](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 2), obj + 8);
        EXPECT_EQ(vexo::arg_u32(c, 3), 3u);
        log.push_back("alert");
    });
    bool in_world = false;
    // The world query must be asked about the list at 0x8013DC70, and it answers with the case's
    // in_world.
    fake(game::world_obj_query_b, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 0x8013DC70u);
        vexo::return_s32(c, in_world ? 1 : 0);
    });
    struct Case {
        std::int8_t variant;
        std::uint16_t type_id;
        std::uint32_t flags;
        std::uint32_t sub_flags;
        bool in_world;
        std::vector<std::string> calls;
        std::uint32_t flags_after;
    };
    const Case cases[] = {
        {9, 0, 0x100, 0x8000, false, {"type D", "start 0"}, 0x100},
        {10, 0, 0x80100, 0x8000, false, {"type I", "start 2"}, 0x80100},
        {15, 1127, 0x80100, 0x8000, true, {"type G", "start 50"}, 0x80000},
        {11, 0, 0x100, 0, false, {"start 0", "alert"}, 0x100},
        {0, 1127, 0x100, 0, true, {"start 50", "alert"}, 0},
    };
    for (const Case& k : cases) {
        log.clear();
        put_u8(actor + 0x184, static_cast<std::uint8_t>(k.variant));
        put_u16(obj + 0xF8, k.type_id);
        put_u32(obj + 0x114, k.flags);
        put_u32(sub + 0x18, k.sub_flags);
        // Seeding 0x37 with 9 shows it being rewritten: to 1 when sub+0x18 is 0, and to 0
        // otherwise.
        put_u8(actor + 0x37, 9);
        in_world = k.in_world;
        call(game::actor_a_variant_install, {obj, actor});
        EXPECT_EQ(log, k.calls) << int(k.variant);
        EXPECT_EQ(u8_at(actor + 0x37), k.sub_flags == 0 ? 1u : 0u);
        EXPECT_EQ(u32_at(obj + 0x114), k.flags_after) << int(k.variant);
    }
}

TEST_F(VariantActorFlight, DeadStepEndsItsStatesAndReleasesTheObject) {
    // The trigger must concern the actor, and it is logged with arguments 2 and 3 and the first
    // stack argument.
    fake(game::obj_flag_trigger, [this](std::uint8_t* r, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 1), actor);
        log.push_back("trigger " + std::to_string(vexo::arg_u32(c, 2)) + " " + std::to_string(vexo::arg_u32(c, 3)) +
                      " " + std::to_string(vexo::stack_arg_u32(r, c, 0)));
    });
    fake(game::obj_release_slot_10c, [this](std::uint8_t*, MipsContext*) { log.push_back("release"); });
    fake(game::obj_free,
         [this](std::uint8_t*, MipsContext* c) { log.push_back("free " + std::to_string(vexo::arg_u32(c, 0))); });
    // These supply the 5 and 6 in the logged "trigger 4 5 6".
    put_u32(sub + 0x24, 5);
    put_u32(sub + 0x28, 6);
    // The 30.0 double is the time limit. In state 53, a time of 30.0 does not start 62, but 30.5
    // does.
    put_f64(0x800FBC88, 30.0);

    struct Case {
        const char* name;
        std::int8_t state;
        std::uint8_t cycles;
        float time;
        std::uint32_t sub_flags, flags;
        std::vector<std::string> calls;
        std::uint32_t flags_after;
        float time_after;
    };
    // With no finished cycle nothing happens except that the time is zeroed. After a cycle, state
    // 54 starts 55. State 53 triggers and clears 0x1020000 of obj+0x114, so 0x1022100 becomes
    // 0x0002100. When sub+0x18 has 0x10000 the object is released, which clears 0x2100 (0x1022100
    // becomes 0x1020000). In these cases it is freed only when bit 0x80000 of the flags is set.
    const Case cases[] = {
        {"no cycle yet", 53, 0, 12.0f, 0x10000, 0x1022100, {}, 0x1022100, 0.0f},
        {"state 54 goes on to 55", 54, 1, 40.0f, 0, 0x1022100, {"start 55"}, 0x1022100, 40.0f},
        {"death spawns", 53, 1, 30.0f, 0, 0x1022100, {"trigger 4 5 6"}, 0x0002100, 30.0f},
        {"death spawns and 62 late", 53, 1, 30.5f, 0, 0x1022100, {"trigger 4 5 6", "start 62"}, 0x0002100, 30.5f},
        {"released", 54, 2, 0.0f, 0x10000, 0x1022100, {"start 55", "release"}, 0x1020000, 0.0f},
        {"released and freed",
         53,
         1,
         0.0f,
         0x10000,
         0x1082100,
         {"trigger 4 5 6", "release", "free " + std::to_string(obj)},
         0x80000,
         0.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        log.clear();
        put_u8(actor + 0x34, static_cast<std::uint8_t>(k.state));
        put_u8(actor + 0xCB, k.cycles);
        put_f32(actor + 0x40, k.time);
        put_u32(sub + 0x18, k.sub_flags);
        put_u32(obj + 0x114, k.flags);
        call(game::actor_a_dead_step, {obj, actor});
        EXPECT_EQ(log, k.calls);
        EXPECT_EQ(u32_at(obj + 0x114), k.flags_after);
        EXPECT_EQ(f32_at(actor + 0x40), k.time_after);
    }
}

TEST_F(VariantActorFlight, DeadStepPlaysTheFallAnimationsAndNotifiesTheLargeRecord) {
    // The two table selections answer 7100 and 7200, so the stored animation shows which one was
    // used.
    fake(game::tabsel_entry_107b20, [this](std::uint8_t*, MipsContext* c) {
        log.push_back("select b20");
        vexo::return_s32(c, 7100);
    });
    fake(game::tabsel_entry_107b50, [this](std::uint8_t*, MipsContext* c) {
        log.push_back("select b50");
        vexo::return_s32(c, 7200);
    });
    // The pick must get -1 in argument 2, and it returns the id divided by 100, so a switch to
    // 7100 stores 71 at 0xCA.
    fake(game::obj_anim_pick, [](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 2), 0xFFFFFFFFu);
        vexo::return_s32(c, static_cast<std::int32_t>(vexo::arg_u32(c, 1) / 100));
    });
    bool low_bits = false;
    fake(game::obj_kind1_low_bits, [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, low_bits ? 1 : 0); });
    fake(game::obj_flag_trigger, [this](std::uint8_t*, MipsContext*) { log.push_back("trigger"); });
    // Index 2 selects the variant byte at 0x184+2, which is set to 3. The 1000.0 written at
    // 0x800FBC88 replaces the 30.0 used in the previous test.
    put_u8(actor + 0x187, 2);
    put_u8(actor + 0x184 + 2, 3);
    put_f64(0x800FBC88, 1000.0);
    struct Case {
        std::int16_t anim;
        std::uint8_t cycles;
        bool low_bits;
        std::vector<std::string> calls;
        std::int16_t anim_after;
    };
    // In these cases 7020 and 7035 switch to the b20 animation after a cycle. 7026 switches to b50
    // when the low-bit query is true, even before a cycle. 7040 and 7041 change nothing, and 7019,
    // 7022 and 7042 only trigger.
    const Case cases[] = {{7020, 1, false, {"select b20"}, 7100},
                          {7040, 0, false, {}, 7040},
                          {7035, 2, false, {"select b20"}, 7100},
                          {7026, 0, true, {"select b50"}, 7200},
                          {7041, 1, false, {}, 7041},
                          {7022, 1, false, {"trigger"}, 7022},
                          {7019, 1, false, {"trigger"}, 7019},
                          {7042, 1, false, {"trigger"}, 7042}};
    for (const Case& k : cases) {
        log.clear();
        low_bits = k.low_bits;
        put_u16(actor + 0xC8, static_cast<std::uint16_t>(k.anim));
        put_u8(actor + 0xCB, k.cycles);
        // Each case starts the actor word at 0x11, and a switch clears its bit 0, leaving 0x10.
        put_u32(actor, 0x11);
        call(game::actor_a_dead_step, {obj, actor});
        EXPECT_EQ(log, k.calls) << k.anim;
        EXPECT_EQ(static_cast<std::int16_t>(u16_at(actor + 0xC8)), k.anim_after) << k.anim;
        // The animation byte, cycle reset and word checks apply only when the animation changed.
        if (k.anim_after != k.anim) {
            EXPECT_EQ(u8_at(actor + 0xCA), static_cast<std::uint8_t>(k.anim_after / 100));
            EXPECT_EQ(u8_at(actor + 0xCB), 0u);
            EXPECT_EQ(u32_at(actor), 0x10u);
        }
    }

    // Variant byte 9 outside a match notifies the first large record.
    std::vector<std::uint32_t> notices;
    // The notice is caught at a raw function address, and its two arguments are kept in order.
    fake_at(0x002CC828, [&](std::uint8_t*, MipsContext* c) {
        notices.insert(notices.end(), {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1)});
    });
    // The large-record query must be asked about 0x80164770, and it returns the case's pointer.
    fake(game::obj_get_34, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), 0x80164770u);
        vexo::return_s32(c, static_cast<std::int32_t>(large));
    });
    put_u8(actor + 0x187, 0);
    put_u8(actor + 0xCB, 0);
    put_u8(actor + 0x184, 9);
    struct Notice {
        std::uint32_t mode, large;
        bool notified;
    };
    // Mode 0 with a nonzero record notifies with that record and 0. A record of 0, or mode 4,
    // gives no notice.
    for (const Notice& n : {Notice{0, 0x80400000, true}, Notice{0, 0, false}, Notice{4, 0x80400000, false}}) {
        notices.clear();
        large = n.large;
        put_u32(0x801659C0, n.mode);
        call(game::actor_a_dead_step, {obj, actor});
        EXPECT_EQ(notices, (n.notified ? std::vector<std::uint32_t>{n.large, 0} : std::vector<std::uint32_t>{}));
    }
}

}  // namespace
}  // namespace variant_flight_test
