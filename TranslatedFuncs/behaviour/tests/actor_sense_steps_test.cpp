// Sense-and-turn steps: the turn limit by the previous state, the state ends by cycles, times
// and timers, letting go of a held object, the push-or-damp rule, the wander point and the
// bobbing at a surface.

#include <gtest/gtest.h>

#include <bit>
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

// Fixed emulated addresses; a held object's actor record is 0x180 past it, as for sense_object,
// which the linked-step test relies on.
constexpr std::uint32_t sense_object = 0x80300000;
constexpr std::uint32_t sense_actor = sense_object + 0x180;
constexpr std::uint32_t sense_sub = 0x80310000;
constexpr std::uint32_t sense_held = 0x80320000;
constexpr std::uint32_t sense_entry = 0x80330000;
constexpr std::uint32_t sense_target = 0x80340000;

// The turn limit and angle that obj_clamp_step received, read as floats from its third and fourth
// arguments.
struct SenseTurn {
    float limit, angle;
};

class ActorSenseStepTest : public testkit::GameTest {
protected:
    // Links the object to sense_sub through its type record, so routines that read the sub record
    // see what a test writes at sense_sub + 0x20.
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(sense_object + game::object::type_record, sense_sub);
        put_f32(0x80104E78, 1.0f);
        // Records the fourth argument and first stack argument, then writes reference_angle,
        // surface_y and climb into the block whose address is the third argument. The routines
        // read these back, which is how the walk steps turn to 0.5 and the bob step finds the
        // surface.
        fake(game::obj_float_step, [this](std::uint8_t* r, MipsContext* c) {
            sensed.push_back({vexo::arg_u32(c, 3), vexo::stack_arg_u32(r, c, 0)});
            const std::uint32_t pair = vexo::arg_u32(c, 2);
            vexo::store_f32(r, pair + 0x08, reference_angle);
            vexo::store_f32(r, pair + 0x44 + 0x10, surface_y);
            vexo::store_f32(r, pair + 0x44 + 0x1C, climb);
        });
        // Each turn must act on sense_object; the limit and angle are what the tests compare.
        fake(game::obj_clamp_step, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), sense_object);
            turns.push_back({std::bit_cast<float>(vexo::arg_u32(c, 2)), std::bit_cast<float>(vexo::arg_u32(c, 3))});
        });
        // Records object, actor record and state id for each state start, including starts on
        // other objects.
        fake(game::obj_start_entry_by_id, [this](std::uint8_t*, MipsContext* c) {
            started.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
        });
        // actor_helper_c calls are only counted.
        fake(game::actor_helper_c, [this](std::uint8_t*, MipsContext*) { ++random_turns; });
        // Records the third and fourth arguments and returns side; the tests use -1, 0 and 1.
        fake(game::obj_target_angles, [this](std::uint8_t*, MipsContext* c) {
            cone_args.push_back({vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
            vexo::return_s32(c, side);
        });
    }
    // Resets the per-call records; cone_args is left for the tests that check it to clear.
    void clear() {
        started.clear();
        turns.clear();
        sensed.clear();
        random_turns = 0;
    }
    // The states started by the actor itself.
    std::vector<std::uint32_t> own_starts() const {
        std::vector<std::uint32_t> ids;
        for (const auto& s : started) {
            // Starts on other objects, such as the held object's state 2 in the linked step, are
            // skipped.
            if (s[0] == sense_object && s[1] == sense_actor) ids.push_back(s[2]);
        }
        return ids;
    }

    // Values the sense fake writes back and the value the cone fake returns, shared by every test
    // of this fixture.
    float reference_angle = 0.5f, surface_y = 0.0f, climb = 0.0f;
    std::int32_t side = 0;
    std::vector<std::vector<std::uint32_t>> started;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sensed, cone_args;
    std::vector<SenseTurn> turns;
    int random_turns = 0;
};

TEST_F(ActorSenseStepTest, PreviousStateSelectsTheTurnLimit) {
    struct Routine {
        const char* name;
        MipsFunction function;
        // k1 and k2 hold the normal and the raised turn limit each routine reads, scale is the
        // factor it applies, and alert_point marks routines that aim at the alert point instead of
        // sensing.
        std::uint32_t k1, k2;
        float scale;
        bool alert_point;
    };
    put_f64(0x800FBD30, 0.5);
    const Routine routines[] = {
        {"walk a", game::actor_walk_step_a, 0x800FBCC4, 0x800FBCC8, 1.0f, false},
        {"walk c", game::actor_walk_step_c, 0x800FBE04, 0x800FBE08, 1.0f, false},
        {"walk b", game::actor_walk_step_b, 0x800FBD18, 0x800FBD1C, 2.0f, false},
        {"linked", game::actor_walk_linked_step, 0x800FBD24, 0x800FBD28, 0.5f, false},
        {"chase point", game::actor_chase_point_step, 0x800FBCE8, 0x800FBCEC, 1.0f, true},
        {"chase point b", game::actor_chase_point_step_b, 0x800FBE0C, 0x800FBE10, 1.0f, true},
    };
    // The animation of id 10000 plays, so the linked step turns.
    fake(game::obj_anim_pick, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 3); });
    // The object's animation index at +0x11C equals the 3 that obj_anim_pick returns, the
    // condition the linked step needs to turn.
    put_u16(sense_object + 0x11C, 3);
    // The alert point, stored as raw float bits and expected back unchanged as the three float
    // arguments of obj_angle_to_point.
    put_u32(0x80105940, std::bit_cast<std::uint32_t>(1.0f));
    put_u32(0x80105944, std::bit_cast<std::uint32_t>(2.0f));
    put_u32(0x80105948, std::bit_cast<std::uint32_t>(3.0f));
    std::vector<std::uint32_t> point;
    // Records all four arguments and answers -0.75, the angle the chase routines must turn to.
    fake(game::obj_angle_to_point, [&](std::uint8_t*, MipsContext* c) {
        point = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)};
        vexo::set_fpr_f32(c, 0, -0.75f);
    });
    for (const Routine& r : routines) {
        put_f32(r.k1, 0.125f);
        put_f32(r.k2, 0.25f);
        // Previous state 1 or 2 at +0x36 selects k2 (0.25), anything else selects k1 (0.125), and
        // then the scale applies: walk b after 2 gives 0.25 × 2 = 0.5, after -1 gives 0.125 × 2 =
        // 0.25.
        for (std::int8_t previous : {0, 3, -1, 1, 2}) {
            SCOPED_TRACE(std::string(r.name) + " after " + std::to_string(previous));
            clear();
            point.clear();
            put_u8(sense_actor + 0x36, static_cast<std::uint8_t>(previous));
            call(r.function, {sense_object, sense_actor});
            ASSERT_EQ(turns.size(), 1u);
            EXPECT_EQ(turns[0].limit, (previous == 1 || previous == 2 ? 0.25f : 0.125f) * r.scale);
            // Walk routines turn to the 0.5 reference angle the sense fake wrote.
            EXPECT_EQ(turns[0].angle, r.alert_point ? -0.75f : 0.5f);
            if (r.alert_point) {
                EXPECT_TRUE(sensed.empty());
                EXPECT_EQ(point, (std::vector<std::uint32_t>{sense_object, 0x3F800000, 0x40000000, 0x40400000}));
            } else {
                // Walk routines sense exactly once, with fourth argument 0 and stack argument 1.
                EXPECT_EQ(sensed, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 1}}));
            }
        }
    }
}

TEST_F(ActorSenseStepTest, WalkStepAStartsIdleOnEveryCallWithoutTheSubRecordWord) {
    struct Case {
        std::uint32_t walk_on;
        std::uint8_t cycles;
        std::vector<std::uint32_t> started;
    };
    // A zero word at sub + 0x20 starts idle state 10 on each call whatever the cycle byte at
    // +0xCB, and again on a repeated call. With word 1, zero cycles start nothing and two start
    // state 4.
    for (const Case& k : {Case{0, 0, {10}}, Case{0, 1, {10}}, Case{0, 0, {10}}, Case{1, 0, {}}, Case{1, 2, {4}}}) {
        clear();
        put_u32(sense_sub + 0x20, k.walk_on);
        put_u8(sense_actor + 0xCB, k.cycles);
        call(game::actor_walk_step_a, {sense_object, sense_actor});
        EXPECT_EQ(own_starts(), k.started) << k.walk_on << " " << int(k.cycles);
    }
    clear();
    // The last case leaves word 1 and cycles 2, which made step a start state 4; step c starts
    // nothing under them.
    call(game::actor_walk_step_c, {sense_object, sense_actor});
    EXPECT_TRUE(started.empty());
}

TEST_F(ActorSenseStepTest, WalkStepBEndsTurningAnimationsByTheirTimer) {
    // A random turn needs the timer at +0x64 above this 0.5, as the check after the second call
    // states.
    put_f32(0x800FBD20, 0.5f);
    put_u16(sense_actor + 0xC8, 4400);
    put_f32(sense_actor + 0x64, 2.0f);
    put_u8(sense_actor + 0xCB, 1);
    // A cycle ends with the timer still running: one more cycle.
    call(game::actor_walk_step_b, {sense_object, sense_actor});
    EXPECT_TRUE(started.empty());
    // The word at +0x00 stays 0, +0x35 becomes 0xFF, and the timer drops by one, from 2 to 1.
    EXPECT_EQ(u32_at(sense_actor + 0x00), 0u);
    EXPECT_EQ(u8_at(sense_actor + 0x35), 0xFFu);
    EXPECT_EQ(f32_at(sense_actor + 0x64), 1.0f);
    EXPECT_EQ(random_turns, 1);

    // The next cycle end, with another animation: idle.
    clear();
    // 4555 lies outside the animations that end by timer, so the cycle end goes idle; the timer
    // drops from 1 to 0 and no random turn follows.
    put_u16(sense_actor + 0xC8, 4555);
    call(game::actor_walk_step_b, {sense_object, sense_actor});
    EXPECT_EQ(own_starts(), (std::vector<std::uint32_t>{10}));
    EXPECT_EQ(u32_at(sense_object + 0x114), 0x20000u);
    EXPECT_EQ(random_turns, 0) << "timer 0 is not above 0.5";

    // The timer has run out: state 20.
    for (std::uint16_t anim : {4554, 4400}) {
        clear();
        // +0x114 is cleared so the check below sees the step set it again.
        put_u32(sense_object + 0x114, 0);
        put_u16(sense_actor + 0xC8, anim);
        put_f32(sense_actor + 0x64, 1.0f);
        call(game::actor_walk_step_b, {sense_object, sense_actor});
        // Both ends of the range 4400 to 4554 start state 20 once the timer drops from 1 to 0, and
        // set 0x8000 at +0x00.
        EXPECT_EQ(own_starts(), (std::vector<std::uint32_t>{20}));
        EXPECT_EQ(u32_at(sense_object + 0x114), 0x20000u);
        EXPECT_EQ(u32_at(sense_actor + 0x00), 0x8000u);
    }

    // No cycle end: the flag stays and nothing starts.
    clear();
    // Without a cycle end even anim 4399 only turns at random, since timer 3 is above 0.5.
    put_u8(sense_actor + 0xCB, 0);
    put_u16(sense_actor + 0xC8, 4399);
    put_u32(sense_actor + 0x00, 0);
    put_f32(sense_actor + 0x64, 3.0f);
    call(game::actor_walk_step_b, {sense_object, sense_actor});
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(u32_at(sense_actor + 0x00), 0u);
    EXPECT_EQ(random_turns, 1);
}

class ActorLinkedStepTest : public ActorSenseStepTest {
protected:
    // Gives the linked step a held object at +0x168 and an animation index of 4 at +0x11C.
    // obj_anim_pick must be asked for id 10000 with -1 and answers throw_index, so 4 matches and
    // -1 does not.
    void SetUp() override {
        ActorSenseStepTest::SetUp();
        put_f64(0x800FBD30, 1.0);
        put_f64(0x800FBD38, 0.5);
        put_f32(0x800FBD24, 0.25f);
        fake(game::obj_anim_pick, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), 10000u);
            EXPECT_EQ(vexo::arg_u32(c, 2), 0xFFFFFFFFu);
            vexo::return_s32(c, throw_index);
        });
        put_u16(sense_object + 0x11C, 4);
        // With 30 at +0x120, the tests place the let-go point between frames 14.9 and 15.0 at
        // +0x118, half of 30.
        put_u16(sense_object + 0x120, 30);
        put_u32(sense_actor + 0x168, sense_held);
    }
    std::int32_t throw_index = 4;
};

TEST_F(ActorLinkedStepTest, HeldObjectIsLetGoOnceTheFractionHasPlayed) {
    // Frame 14.9 is short of the point: the actor turns but keeps the object and starts nothing.
    put_f32(sense_object + 0x118, 14.9f);
    call(game::actor_walk_linked_step, {sense_object, sense_actor});
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(u32_at(sense_actor + 0x168), sense_held);
    EXPECT_EQ(turns.size(), 1u);

    put_f32(sense_object + 0x118, 15.0f);
    put_u8(sense_actor + 0xCB, 1);
    call(game::actor_walk_linked_step, {sense_object, sense_actor});
    // At 15.0 the held object's own actor record starts state 2 first, then the cycle end at +0xCB
    // starts idle 10.
    EXPECT_EQ(started, (std::vector<std::vector<std::uint32_t>>{{sense_held, sense_held + 0x180, 2},
                                                                {sense_object, sense_actor, 10}}));
    // The held pointer is cleared, so the let-go happens once.
    EXPECT_EQ(u32_at(sense_actor + 0x168), 0u);
}

TEST_F(ActorLinkedStepTest, WithoutHeldObjectItStillTurnsAndOtherAnimationsNeitherTurnNorLetGo) {
    // With no held object the matching animation still turns and the cycle end still idles.
    put_u32(sense_actor + 0x168, 0);
    put_f32(sense_object + 0x118, 29.0f);
    put_u8(sense_actor + 0xCB, 1);
    call(game::actor_walk_linked_step, {sense_object, sense_actor});
    EXPECT_EQ(turns.size(), 1u);
    EXPECT_EQ(started, (std::vector<std::vector<std::uint32_t>>{{sense_object, sense_actor, 10}}));

    clear();
    put_u32(sense_actor + 0x168, sense_held);
    // A failed pick (-1) skips both the turn and the let-go, yet the cycle end still starts idle
    // 10.
    throw_index = -1;
    call(game::actor_walk_linked_step, {sense_object, sense_actor});
    EXPECT_TRUE(turns.empty());
    EXPECT_EQ(u32_at(sense_actor + 0x168), sense_held);
    EXPECT_EQ(started, (std::vector<std::vector<std::uint32_t>>{{sense_object, sense_actor, 10}}));
}

TEST_F(ActorSenseStepTest, ChasePointStepWalksOnAfterFiveCycles) {
    int walked = 0;
    fake(game::actor_helper_d, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 1), sense_actor);
        ++walked;
    });
    // Cycle counts at +0xCB from 5 to 127 walk on; 0x80 does not, which matches a signed byte
    // read.
    for (auto [cycles, walks] : {std::pair<std::uint8_t, int>{4, 0}, {5, 1}, {127, 1}, {0x80, 0}}) {
        walked = 0;
        put_u8(sense_actor + 0xCB, cycles);
        call(game::actor_chase_point_step, {sense_object, sense_actor});
        EXPECT_EQ(walked, walks) << int(cycles);
        // walked is not reset before step b, so the unchanged count shows step b makes no
        // actor_helper_d call in any of these cases.
        call(game::actor_chase_point_step_b, {sense_object, sense_actor});
        EXPECT_EQ(walked, walks);
    }
}

TEST_F(ActorSenseStepTest, FaceTargetStepKeepsFacingAnimationsWhileTheTargetIsInTheCone) {
    // The time limit the facing cases compare the timer at +0x40 with: 31 idles, 30 does not.
    put_f32(0x800FBCF0, 30.0f);
    put_u32(sense_actor + 0x80, sense_target);
    struct Case {
        std::uint16_t anim;
        std::int32_t side;
        float time;
        std::uint8_t cycles;
        float time_after;
        bool idles;
    };
    // Facing animations (8300 to 8304, 8310 to 8314, 8320 to 8324) ask for the target's side. A
    // side of 1 or -1 resets the time at +0x40 to 0 and keeps the animation. A side of 0 keeps the
    // time and idles once it is above 30, even without a cycle end. Other animations idle only on
    // a cycle end and leave the time.
    const Case cases[] = {
        {8300, 1, 40.0f, 1, 0.0f, false},  {8324, -1, 40.0f, 1, 0.0f, false}, {8310, 0, 30.0f, 1, 30.0f, false},
        {8314, 0, 31.0f, 0, 31.0f, true},  {8305, 1, 40.0f, 1, 40.0f, true},  {8315, 1, 40.0f, 0, 40.0f, false},
        {8299, 0, 50.0f, 0, 50.0f, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.anim);
        clear();
        cone_args.clear();
        put_u32(sense_object + 0x114, 0);
        put_u16(sense_actor + 0xC8, k.anim);
        put_u8(sense_actor + 0xCB, k.cycles);
        put_f32(sense_actor + 0x40, k.time);
        side = k.side;
        call(game::actor_face_target_step, {sense_object, sense_actor});
        EXPECT_EQ(f32_at(sense_actor + 0x40), k.time_after);
        EXPECT_EQ(own_starts(), k.idles ? std::vector<std::uint32_t>{10} : std::vector<std::uint32_t>{});
        // Every case sets 0x20000 at +0x114, idle or not.
        EXPECT_EQ(u32_at(sense_object + 0x114), 0x20000u);
        const bool facing = (k.anim >= 8300 && k.anim <= 8304) || (k.anim >= 8310 && k.anim <= 8314) ||
                            (k.anim >= 8320 && k.anim <= 8324);
        EXPECT_EQ(cone_args.size(), facing ? 1u : 0u);
        if (facing) {
            // The cone check gets the target and the same constant second argument in every facing
            // case.
            EXPECT_EQ(cone_args[0], (std::pair<std::uint32_t, std::uint32_t>{sense_target, 0x3E860A93}));
        }
    }
}

// Push 2; damping 0.5 for x and z, 0.25 for y. The rotation by the yaw is a quarter turn
// that takes x to -z.
class ActorPushTest : public ActorSenseStepTest {
protected:
    void SetUp() override {
        ActorSenseStepTest::SetUp();
        // Two constant blocks get the same push and damping values, so both push routines see push
        // 2 and damping 0.5 and 0.25.
        put_f32(0x800FBFB4, 2.0f);
        put_f64(0x800FBFB8, 0.5);
        put_f64(0x800FBFC0, 0.25);
        put_f32(0x800FBF94, 2.0f);
        put_f64(0x800FBF98, 0.5);
        put_f64(0x800FBFA0, 0.25);
        // The object's yaw, which the rotation fake records.
        put_f32(sense_object + 0x6C, 1.5f);
        fake(game::math_mtx_rot_y, [this](std::uint8_t* r, MipsContext* c) {
            yaws.push_back(std::bit_cast<float>(vexo::arg_u32(c, 1)));
            // The matrix is the same whatever yaw arrives, so the results depend only on side.
            const float quarter_turn[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
            for (std::uint32_t i = 0; i < 16; ++i) vexo::store_f32(r, vexo::arg_u32(c, 0) + 4 * i, quarter_turn[i]);
        });
    }
    void put_velocity(float x, float y, float z) {
        put_f32(sense_object + 0x1C, x);
        put_f32(sense_object + 0x20, y);
        put_f32(sense_object + 0x24, z);
    }
    std::vector<float> velocity() {
        return {f32_at(sense_object + 0x1C), f32_at(sense_object + 0x20), f32_at(sense_object + 0x24)};
    }
    std::vector<float> yaws;
};

TEST_F(ActorPushTest, PushOrDampBySideOfTheTarget) {
    struct Case {
        std::int32_t side;
        std::vector<float> after;
    };
    put_u32(sense_actor + 0x80, sense_target);
    // v = -1 pushes with (2, 0, 0) before the turn, v = 1 with (-2, 0, 0); v = 0 damps.
    for (const Case& k : {Case{-1, {1.0f, 3.0f, -9.0f}}, Case{1, {1.0f, 3.0f, -5.0f}}, Case{0, {0.5f, 0.75f, -3.5f}}}) {
        side = k.side;
        put_velocity(1.0f, 3.0f, -7.0f);
        cone_args.clear();
        call(game::actor_push_target, {sense_object, sense_actor});
        // For -1 the push (2, 0, 0) turns to (0, 0, -2), so z goes from -7 to -9; for 1 it goes to
        // -5; for 0, x and z halve and y is quartered: 3 × 0.25 = 0.75.
        EXPECT_EQ(velocity(), k.after) << k.side;
        EXPECT_EQ(cone_args, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{sense_target, 0x3EB2B8C4}}));
    }
    // Only the two pushing cases build the rotation, each from the yaw 1.5.
    EXPECT_EQ(yaws, (std::vector<float>{1.5f, 1.5f}));

    // Without a target no side is asked for and the velocity is unchanged.
    put_u32(sense_actor + 0x80, 0);
    cone_args.clear();
    put_velocity(1.0f, 3.0f, -7.0f);
    call(game::actor_push_target, {sense_object, sense_actor});
    EXPECT_EQ(velocity(), (std::vector<float>{1.0f, 3.0f, -7.0f}));
    EXPECT_TRUE(cone_args.empty());
}

TEST_F(ActorPushTest, PushStepTurnsAndWalksOnAfterTheBlendedTime) {
    std::vector<std::uint32_t> blend_args;
    // The routine at 0x0029A9D0 is faked by address; its arguments are recorded, and its 45 is the
    // time the step waits for.
    fake_at(0x0029A9D0, [&](std::uint8_t*, MipsContext* c) {
        blend_args = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)};
        vexo::set_fpr_f32(c, 0, 45.0f);
    });
    put_u32(sense_actor + 0x80, sense_target);
    // Previous state 1 at +0x36.
    put_u8(sense_actor + 0x36, 1);
    // A time at +0x40 equal to the 45 does not walk on; 45.5 starts state 4.
    for (auto [time, walks] : {std::pair<float, bool>{45.0f, false}, {45.5f, true}}) {
        clear();
        put_f32(sense_actor + 0x40, time);
        put_velocity(2.0f, 2.0f, 2.0f);
        call(game::actor_push_step, {sense_object, sense_actor});
        // The push step senses with (1, 1) and turns to the 0.5 reference angle.
        EXPECT_EQ(sensed, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 1}}));
        ASSERT_EQ(turns.size(), 1u);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(turns[0].limit), 0x3E0EFA36u);
        EXPECT_EQ(turns[0].angle, 0.5f);
        EXPECT_EQ(blend_args, (std::vector<std::uint32_t>{sense_object, sense_actor, 0x42700000, 0x41F00000}));
        EXPECT_EQ(own_starts(), walks ? std::vector<std::uint32_t>{4} : std::vector<std::uint32_t>{});
        // side stays 0, so the step damps: (2, 2, 2) becomes (1, 0.5, 1).
        EXPECT_EQ(velocity(), (std::vector<float>{1.0f, 0.5f, 1.0f}));
    }
}

TEST_F(ActorSenseStepTest, WanderPickMovesTowardARandomPointAroundHome) {
    std::vector<std::vector<float>> ranges;
    // The first range call answers 8 as the distance and the second answers 0.7 as the angle whose
    // cosine and sine are faked below.
    fake(game::math_rand_range, [&](std::uint8_t*, MipsContext* c) {
        ranges.push_back({vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14)});
        vexo::set_fpr_f32(c, 0, ranges.size() == 1 ? 8.0f : 0.7f);
    });
    fake(game::cosf, [](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::fpr_f32(c, 12), 0.7f);
        vexo::set_fpr_f32(c, 0, 0.5f);
    });
    fake(game::sinf, [](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::fpr_f32(c, 12), 0.7f);
        vexo::set_fpr_f32(c, 0, -0.25f);
    });
    // obj_typeflag_10's result picks the radius: 0 keeps the 22 at 0x800FBD40, nonzero takes
    // obj_kind1_float_40's 33.
    std::uint32_t typeflag = 0;
    fake(game::obj_typeflag_10,
         [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(typeflag)); });
    fake(game::obj_kind1_float_40, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 33.0f); });
    std::vector<std::uint32_t> moved;
    // Records the move request and writes a new object position, 100 to 102, which the routine
    // must copy into the actor record.
    fake(game::s0_float_1237, [&](std::uint8_t* r, MipsContext* c) {
        moved = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                 vexo::stack_arg_u32(r, c, 0)};
        for (std::uint32_t i = 0; i < 3; ++i)
            vexo::store_f32(r, sense_object + 8 + 4 * i, 100.0f + static_cast<float>(i));
    });
    put_f32(0x800FBD40, 22.0f);
    put_f32(0x800FBD44, -1.0f);
    put_f32(0x800FBD48, 1.0f);
    put_f32(sense_actor + 0xB0, 10.0f);
    put_f32(sense_actor + 0xB4, 20.0f);
    put_f32(sense_actor + 0xB8, 30.0f);
    // The entry at +0x30 supplies the word 0x5A that is passed on the stack to the move.
    put_u32(sense_actor + 0x30, sense_entry);
    put_u32(sense_entry + 0x0C, 0x5A);

    for (auto [flag, radius] : {std::pair<std::uint32_t, float>{0, 22.0f}, {1, 33.0f}}) {
        ranges.clear();
        typeflag = flag;
        call(game::actor_wander_pick, {sense_object, sense_actor});
        EXPECT_EQ(ranges, (std::vector<std::vector<float>>{{0.0f, radius}, {-1.0f, 1.0f}}));
        // Home (10, 20, 30) at +0xB0: x = 10 + 8 × 0.5 = 14, y stays 20, z = 30 + 8 × -0.25 = 28.
        EXPECT_EQ(moved, (std::vector<std::uint32_t>{sense_object, std::bit_cast<std::uint32_t>(14.0f),
                                                     std::bit_cast<std::uint32_t>(20.0f),
                                                     std::bit_cast<std::uint32_t>(28.0f), 0x5A}));
        // The position after the move is copied into +0x54 to +0x5C.
        EXPECT_EQ(f32_at(sense_actor + 0x54), 100.0f);
        EXPECT_EQ(f32_at(sense_actor + 0x58), 101.0f);
        EXPECT_EQ(f32_at(sense_actor + 0x5C), 102.0f);
    }
}

// Phase rate 2; s = sin(phase x 0.5) x 4 + 1 with sine faked to 0.5: s = 3. The climb is
// limited between -1 and +2.
class ActorBobTest : public ActorSenseStepTest {
protected:
    void SetUp() override {
        ActorSenseStepTest::SetUp();
        put_f32(0x800FBD54, 2.0f);
        put_f32(0x800FBD58, 0.5f);
        put_f32(0x800FBD5C, 4.0f);
        put_f32(0x800FBD60, 1.0f);
        put_f32(0x800FBD64, 2.0f);
        put_f32(0x800FBD68, -1.0f);
        put_f32(sense_actor + 0x64, 1.0f);
        // Records the sine's input and answers 0.5, so s = 0.5 × 4 + 1 = 3.
        fake(game::sinf, [this](std::uint8_t*, MipsContext* c) {
            sines.push_back(vexo::fpr_f32(c, 12));
            vexo::set_fpr_f32(c, 0, 0.5f);
        });
        // Records the current value, the target and the step, and answers approached, the new
        // climb before clamping.
        fake(game::math_approach, [this](std::uint8_t*, MipsContext* c) {
            approach = {vexo::fpr_f32(c, 12), vexo::fpr_f32(c, 14), std::bit_cast<float>(vexo::arg_u32(c, 2))};
            vexo::set_fpr_f32(c, 0, approached);
        });
        // The call at 0x0029A8B4, faked by address, is counted as the release check and must get
        // the object and actor record.
        fake_at(0x0029A8B4, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), sense_object);
            EXPECT_EQ(vexo::arg_u32(c, 1), sense_actor);
            ++releases;
        });
    }
    std::vector<float> sines, approach;
    float approached = 0.0f;
    int releases = 0;
};

TEST_F(ActorBobTest, ClimbIsClampedBeforeTheSurfaceTest) {
    put_f32(sense_object + 0x20, 0.25f);
    put_f32(sense_object + 0x0C, 10.0f);
    climb = -0.5f;
    surface_y = 12.5f;
    approached = 5.0f;
    call(game::actor_bob_step, {sense_object, sense_actor});
    // The bob step senses with (1, 0).
    EXPECT_EQ(sensed, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 0}}));
    // The phase at +0x64 rises by the rate 2, from 1 to 3, and the sine is taken of 3 × 0.5 = 1.5.
    EXPECT_EQ(f32_at(sense_actor + 0x64), 3.0f);
    EXPECT_EQ(sines, (std::vector<float>{1.5f}));
    // The approach runs from the current climb 0.25 at +0x20 toward s + climb = 3 - 0.5 = 2.5.
    EXPECT_EQ(approach, (std::vector<float>{0.25f, 2.5f, std::bit_cast<float>(0x4123D70Au)}));
    // 5 is clamped to 2 first: 10 + 2 stays below the surface at 12.5.
    EXPECT_EQ(f32_at(sense_object + 0x20), 2.0f);
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(releases, 0);

    approached = -4.0f;
    call(game::actor_bob_step, {sense_object, sense_actor});
    // -4 is clamped to the lower limit -1.
    EXPECT_EQ(f32_at(sense_object + 0x20), -1.0f);
}

TEST_F(ActorBobTest, ReachingTheSurfaceTakesTheTargetClimbAndSurfaces) {
    put_f32(sense_object + 0x0C, 10.0f);
    climb = -0.5f;
    surface_y = 11.5f;
    approached = 1.5f;
    call(game::actor_bob_step, {sense_object, sense_actor});
    // 1.5 is inside -1..2, and 10 + 1.5 reaches the surface at 11.5, so the climb becomes the
    // target 2.5 and state 62 starts.
    EXPECT_EQ(f32_at(sense_object + 0x20), 2.5f);
    EXPECT_EQ(own_starts(), (std::vector<std::uint32_t>{62}));

    // Already surfaced: the release check runs first and the state is not started again.
    clear();
    put_u8(sense_actor + 0x34, 62);
    call(game::actor_bob_step, {sense_object, sense_actor});
    EXPECT_EQ(releases, 1);
    EXPECT_TRUE(started.empty());
    // The surface is reached again, so the climb is again 2.5.
    EXPECT_EQ(f32_at(sense_object + 0x20), 2.5f);
}

}  // namespace
}  // namespace behaviour_test
