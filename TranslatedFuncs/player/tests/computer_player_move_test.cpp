// The computer player's turning and movement output: the heading turn with its fine and coarse
// steps and turn-input bands, the look input, the forward and strafe inputs toward the steer
// point (and while facing the target), and the skill-scaled rates.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "../../world/large_records.hpp"
#include "computer_player_steering_fixture.hpp"
#include "game/functions.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace computer_player_move_test {
namespace {

namespace big = game::bigrec;
namespace objb = game::objb;
using computer_player_steering_fixture::Point;

// Drives the computer player's turn and move routines on a steering fixture and checks the
// heading, the four input fields and the calls made to the angle routine. SetUp stores the
// routines' float constants at fixed addresses and fakes obj_angle_to_point so that it logs each
// object and point it is asked about and answers with the angle member. It also presets every
// input field to the untouched value, so a test can tell a written input from one left alone. The
// turn tests go through turn(); the move tests compare objb_move_toward and objb_move_toward_aim
// with a double-precision Reference.
constexpr float pi = 3.14159265f;
// Setting this word to 3 stops the coarse heading step, so the angle returned equals the whole
// wrapped angle and the turn-input band can be checked directly.
constexpr std::uint32_t world_state = 0x801660F4;
// No routine here writes this value, so a field still holding it was not written by the call.
constexpr float untouched = 55.0f;

class ComputerPlayerTurnTest : public computer_player_steering_fixture::SteeringTest {
protected:
    void SetUp() override {
        SteeringTest::SetUp();
        // These four constants show up as the wrap limits and the full-turn amount: an angle of 4
        // comes back as 4 - 2π in the state-33 test.
        put_f32(0x800FC848, pi);
        put_f32(0x800FC84C, 2.0f * pi);
        put_f32(0x800FC850, -pi);
        put_f32(0x800FC854, 2.0f * pi);
        put_f32(0x800FC858, -1.0f);  // full turn inputs
        put_f32(0x800FC85C, 1.0f);
        // With the default factor 2 the limit is 0.1, so 0.09 turns finely while 0.11 and -0.12 in
        // the band test take the coarse path.
        put_f32(0x800FC860, 0.05f);  // fine-turn limit, times the factor 2
        put_f64(0x800FC868, 0.5);    // coarse step
        // Turn input bands: limits for positive, then negative angles, and the shares.
        put_f32(0x800FC874, 1.0f), put_f32(0x800FC870, 1.2f);
        // Each band line reads positive limit, negative limit, share: 0.7 passes the 0.5 limit and
        // gets 0.75, -1.1 passes the -0.6 limit and gets -0.75; past the top limits the full
        // inputs of ±1 apply, and below the lowest the share 0.125 applies.
        put_f32(0x800FC87C, 0.5f), put_f32(0x800FC878, 0.6f), put_f32(0x800FC880, 0.75f);
        put_f32(0x800FC888, 0.25f), put_f32(0x800FC884, 0.3f), put_f32(0x800FC88C, 0.5f);
        put_f32(0x800FC894, 0.12f), put_f32(0x800FC890, 0.15f), put_f32(0x800FC898, 0.25f);
        put_f32(0x800FC89C, 0.125f);
        put_f32(0x800FC8A0, 2.0f);   // look scale
        put_f32(0x800FC8BC, 0.5f);   // look input factor
        // Scales each change of heading, both the fine turn's whole angle and the coarse step.
        put_f32(type + 0x30, 0.5f);  // turn rate

        // Movement toward the steer point, then toward it while facing the target.
        put_f32(0x800FC800, 1.0f), put_f32(0x800FC804, 0.3f), put_f32(0x800FC808, 0.2f), put_f32(0x800FC80C, 0.9f);
        // The expected forward inputs of the climb, ladder and free-motion cases below (0.6, ±0.4,
        // 0.7, ±0.3 and 0.9) are all among the values of these two groups.
        put_f32(0x800FC814, 0.0f), put_f32(0x800FC818, 0.6f), put_f32(0x800FC81C, -0.4f), put_f32(0x800FC820, 0.4f);
        put_f32(0x800FC824, 1.0f), put_f32(0x800FC828, 0.3f), put_f32(0x800FC82C, 0.2f), put_f32(0x800FC830, 0.8f);
        put_f32(0x800FC834, 0.0f), put_f32(0x800FC838, 1.0f), put_f32(0x800FC83C, 0.7f), put_f32(0x800FC840, -0.3f);
        put_f32(0x800FC844, 0.3f);

        // Logs, in call order, the object and the point of every angle query, and answers with the
        // test's chosen angle in the first float return register.
        fake(game::obj_angle_to_point, [this](std::uint8_t*, MipsContext* ctx) {
            angle_points.push_back({std::bit_cast<float>(vexo::arg_u32(ctx, 1)),
                                    std::bit_cast<float>(vexo::arg_u32(ctx, 2)),
                                    std::bit_cast<float>(vexo::arg_u32(ctx, 3))});
            angle_objects.push_back(vexo::arg_u32(ctx, 0));
            vexo::set_fpr_f32(ctx, 0, angle);
        });
        put_f32(player + big::turn_input, untouched);
        put_f32(player + big::look_input, untouched);
        put_f32(player + big::strafe_input, untouched);
        put_f32(player + big::forward_input, untouched);
    }

    // The offset is added to the angle before turning (0.07 + 0.02 gives 0.09), and the factor
    // widens both the fine-turn limit and the coarse step; the value returned is the angle still
    // left after the heading changes.
    float turn(float offset = 0.0f, float factor = 2.0f) {
        put_point(0x80660000, {1.0f, 2.0f, 3.0f});
        call(game::objb_turn_toward,
             {ai, 0x80660000, std::bit_cast<std::uint32_t>(factor), std::bit_cast<std::uint32_t>(offset)});
        return f0();
    }

    float heading() const { return f32_at(player + big::heading); }
    float input(std::uint32_t field) const { return f32_at(player + field); }

    float angle = 0.0f;
    std::vector<Point> angle_points;
    std::vector<std::uint32_t> angle_objects;
};

TEST_F(ComputerPlayerTurnTest, InState33NothingTurnsButTheLookInputIsSet) {
    put_u32(player + big::player_state, 33);
    put_f32(player + big::heading, 0.25f);
    put_f32(ai + objb::aim_elev, 0.5f);
    put_f32(ai + objb::aim_pitch, 0.25f);
    angle = 4.0f;
    // 4 exceeds π, so it wraps to 4 - 2π; nothing is taken off because state 33 turns nothing.
    EXPECT_FLOAT_EQ(turn(), 4.0f - 2.0f * pi);
    EXPECT_FLOAT_EQ(heading(), 0.25f);
    EXPECT_FLOAT_EQ(input(big::turn_input), untouched);
    // Minus the sum of aim_elev and aim_pitch, times the look scale 2 and the look factor 0.5:
    // -(0.75 × 1) = -0.75.
    EXPECT_FLOAT_EQ(input(big::look_input), -((0.5f + 0.25f) * 2.0f * 0.5f));
    ASSERT_EQ(angle_objects.size(), 1u);
    // The angle is asked of the owner's player record, not of the computer-player record passed
    // in.
    EXPECT_EQ(angle_objects[0], player);
    EXPECT_FLOAT_EQ(angle_points[0].z, 3.0f);
}

TEST_F(ComputerPlayerTurnTest, AFineTurnTurnsAllOfTheAngleAndKeepsTheTurnInput) {
    put_f32(player + big::heading, 1.0f);
    angle = 0.07f;
    EXPECT_FLOAT_EQ(turn(0.02f), 0.09f);
    // 0.09 is below the fine limit 0.1, so the whole angle is applied at the turn rate 0.5 and the
    // turn input is not written.
    EXPECT_FLOAT_EQ(heading(), 1.0f + 0.09f * 0.5f);
    EXPECT_FLOAT_EQ(input(big::turn_input), untouched);
}

TEST_F(ComputerPlayerTurnTest, ACoarseTurnStepsPartOfTheAngleUnlessTheWorldIsInState3) {
    put_f32(player + big::heading, 1.0f);
    angle = 2.0f;
    EXPECT_FLOAT_EQ(turn(), 2.0f - 0.5f);  // 2 x (0.5 x 0.5)
    EXPECT_FLOAT_EQ(heading(), 1.5f);
    // The 1.5 left is beyond the top positive limit 1.0, so the full input 1 is written.
    EXPECT_FLOAT_EQ(input(big::turn_input), 1.0f);

    put_u32(world_state, 3);
    angle = -4.0f;
    // -4 wraps to about 2.28; with the world in state 3 no step is taken, so all of it is returned
    // and the heading stays 1.5.
    EXPECT_FLOAT_EQ(turn(), -4.0f + 2.0f * pi);
    EXPECT_FLOAT_EQ(heading(), 1.5f);
}

TEST_F(ComputerPlayerTurnTest, TheTurnInputFollowsTheBandOfTheAngleLeftToTurn) {
    // With no step taken, the angle left equals the case's angle, so each case lands in the band
    // it names; every angle is larger than the fine limit 0.1, so the input is always written.
    put_u32(world_state, 3);
    struct Case {
        float angle;
        float input;
    };
    const Case cases[] = {
        {1.1f, 1.0f},   {0.7f, 0.75f},   {0.3f, 0.5f},   {0.2f, 0.25f},   {0.11f, 0.125f},
        {-1.3f, -1.0f}, {-1.1f, -0.75f}, {-0.5f, -0.5f}, {-0.2f, -0.25f}, {-0.12f, -0.125f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.angle);
        angle = k.angle;
        turn();
        EXPECT_FLOAT_EQ(input(big::turn_input), k.input);
    }
}

TEST_F(ComputerPlayerTurnTest, TheLookInputAndTheSkillScaledRates) {
    // For a null record nothing is written; for the player's record the look input becomes minus
    // the value times the look factor 0.5, here -1.5.
    call(game::objb_set_look, {0, std::bit_cast<std::uint32_t>(3.0f)});
    EXPECT_FLOAT_EQ(input(big::look_input), untouched);
    call(game::objb_set_look, {ai, std::bit_cast<std::uint32_t>(3.0f)});
    EXPECT_FLOAT_EQ(input(big::look_input), -1.5f);

    put_f32(ai + objb::skill, 2.0f);
    put_f32(type + 0x2C, 3.0f);
    put_f32(type + 0x30, 5.0f);
    put_f32(type + 0x34, 7.0f);
    put_f32(type + 0x38, 11.0f);
    // Each rate is the skill times its type field: 2 × 3, 2 × 5 and 2 × 7; the last uses the skill
    // squared, 4 × 11 = 44.
    call(game::objb_skill_param_2c, {ai});
    EXPECT_FLOAT_EQ(f0(), 6.0f);
    call(game::objb_skill_turn_rate, {ai});
    EXPECT_FLOAT_EQ(f0(), 10.0f);
    call(game::objb_skill_param_34, {ai});
    EXPECT_FLOAT_EQ(f0(), 14.0f);
    call(game::objb_skill_sq_param_38, {ai});
    EXPECT_FLOAT_EQ(f0(), 44.0f);
}

// The owner stands at the origin facing along heading h; the steer point and the current node
// give the way and the line across which the movement is corrected.
class ComputerPlayerMoveOutputTest : public ComputerPlayerTurnTest {
protected:
    // The current node at (0, 0, -2) and the steer point (3, 0, 4) fix the correction line that
    // both references use.
    void SetUp() override {
        ComputerPlayerTurnTest::SetUp();
        node = add_node({0.0f, 0.0f, -2.0f});
        put_s32(ai + objb::cur_node, node);
        put_f32(player + big::heading, h);
        put_point(ai + objb::steer_point, steer);
    }

    // The outputs as the movement rules give them, computed here in double precision.
    struct Reference {
        double forward;
        double strafe;
    };
    // Forward is the facing vector (sin h, cos h) dotted with the unit way to the steer point.
    // Strafe is the way's share along the line direction u, projected on the side vector (cos h,
    // -sin h). u comes from atan2 of node x minus steer x over steer z minus node z.
    Reference toward_steer() const {
        const double vx = steer.x, vz = steer.z;
        const double sx = std::sin(h), sz = std::cos(h);
        const double beta = std::atan2(0.0 - steer.x, -(-2.0 - steer.z));
        const double ux = std::cos(beta), uz = std::sin(beta);
        const double alpha = std::atan2(vz, vx);
        const double dx = std::cos(alpha), dz = std::sin(alpha);
        const double share = dx * ux + dz * uz;
        return {sx * dx + sz * dz, share * ux * sz + share * uz * -sx};
    }
    // Unlike toward_steer, the way is not made a unit vector before its share along u is taken;
    // the way plus that share is normalised and then split with the same facing and side vectors.
    Reference toward_aim() const {
        const double wx = steer.x, wz = steer.z;
        const double sx = std::sin(h), sz = std::cos(h);
        const double beta = std::atan2(0.0 - steer.x, -(-2.0 - steer.z));
        const double ux = std::cos(beta), uz = std::sin(beta);
        const double share = wx * ux + wz * uz;
        double mx = wx + share * ux, mz = wz + share * uz;
        const double length = std::hypot(mx, mz);
        mx /= length;
        mz /= length;
        return {mx * sx + mz * sz, mx * sz + mz * -sx};
    }

    static constexpr float h = 0.3f;
    static constexpr Point steer{3.0f, 0.0f, 4.0f};
    std::int32_t node = 0;
};

TEST_F(ComputerPlayerMoveOutputTest, TowardTheSteerPointOnFootTheWayIsSplitIntoForwardAndStrafe) {
    call(game::objb_move_toward, {ai});
    const Reference r = toward_steer();
    EXPECT_NEAR(input(big::forward_input), r.forward, 1e-5);
    EXPECT_NEAR(input(big::strafe_input), r.strafe, 1e-5);
    ASSERT_EQ(angle_points.size(), 1u);
    EXPECT_FLOAT_EQ(angle_points[0].x, 3.0f);
    // Moving toward the steer point alone never runs the trigger.
    EXPECT_EQ(trigger_updates, 0);
}

TEST_F(ComputerPlayerMoveOutputTest, InFreeMotionOnlyAFacedFarSteerPointGivesAForwardInput) {
    // These flags select free motion, and world state 3 keeps the facing from stepping; strafe is
    // never written in this mode.
    put_u32(player + big::move_flags, 0x1000);
    put_u32(world_state, 3);
    struct Case {
        const char* name;
        Point steer;
        float angle;
        float forward;
    };
    // At (0.5, 0, 0.5) the steer point is too close for any forward input; at (3, 0, 4) the angle
    // decides: 0.15 and -0.25 count as facing and give 0.9, while 0.25 does not.
    const Case cases[] = {
        {"within the turn distance", {0.5f, 0.0f, 0.5f}, 0.0f, untouched},
        {"facing it", {3.0f, 0.0f, 4.0f}, 0.15f, 0.9f},
        {"facing it on the negative side", {3.0f, 0.0f, 4.0f}, -0.25f, 0.9f},
        {"turned away", {3.0f, 0.0f, 4.0f}, 0.25f, untouched},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        put_f32(player + big::forward_input, untouched);
        put_point(ai + objb::steer_point, k.steer);
        angle = k.angle;
        call(game::objb_move_toward, {ai});
        EXPECT_FLOAT_EQ(input(big::forward_input), k.forward);
        EXPECT_FLOAT_EQ(input(big::strafe_input), untouched);
    }
}

TEST_F(ComputerPlayerMoveOutputTest, WithATargetTheOwnerFacesItStrafesTowardTheSteerPointAndRunsTheTriggerOnce) {
    constexpr std::uint32_t target = 0x80700000;
    constexpr std::uint32_t enemy = 0x80710000;
    // The enemy is found through the target's self field, and its x and z are what the owner turns
    // to.
    put_u32(target + big::self, enemy);
    put_point(enemy + big::pos, {-5.0f, 1.0f, 2.0f});
    put_u32(ai + objb::target, target);
    call(game::objb_move_toward_aim, {ai});
    ASSERT_EQ(angle_points.size(), 1u);
    EXPECT_FLOAT_EQ(angle_points[0].x, -5.0f);
    EXPECT_FLOAT_EQ(angle_points[0].z, 2.0f);
    EXPECT_EQ(trigger_updates, 1);
    EXPECT_EQ(trigger_records, std::vector<std::uint32_t>{ai});
    const Reference r = toward_aim();
    EXPECT_NEAR(input(big::forward_input), r.forward, 1e-5);
    EXPECT_NEAR(input(big::strafe_input), r.strafe, 1e-5);
}

TEST_F(ComputerPlayerMoveOutputTest, OnASpecialLinkOrWithoutATargetTheOwnerFacesTheSteerPoint) {
    constexpr std::uint32_t target = 0x80700000;
    constexpr std::uint32_t enemy = 0x80710000;
    put_u32(target + big::self, enemy);
    struct Case {
        const char* name;
        std::uint32_t target;
        std::uint32_t field;
        std::int32_t value;
    };
    // Each case sets one field and clears it after the call, so the next case carries only its own
    // condition; in every case the owner faces the steer point's x of 3 and the trigger does not
    // run.
    const Case cases[] = {
        {"no target", 0, objb::link_step, 0},
        {"kind-8 link", target, objb::special_link8, 1},
        {"kind-4 link", target, objb::special_link4, 1},
        {"a link sequence running", target, objb::link_step, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        angle_points.clear();
        put_u32(ai + objb::target, k.target);
        put_s32(ai + k.field, k.value);
        call(game::objb_move_toward_aim, {ai});
        put_s32(ai + k.field, 0);
        ASSERT_EQ(angle_points.size(), 1u);
        EXPECT_FLOAT_EQ(angle_points[0].x, 3.0f);
        EXPECT_EQ(trigger_updates, 0);
    }
}

TEST_F(ComputerPlayerMoveOutputTest, ATargetRecordWithoutAPlayerRecordIsFacedAsNoTarget) {
    // The target's self field stays 0, which is handled as no target.
    put_u32(ai + objb::target, 0x80700000);  // its +0x1E8 is 0
    call(game::objb_move_toward_aim, {ai});
    ASSERT_EQ(angle_points.size(), 1u);
    EXPECT_FLOAT_EQ(angle_points[0].x, 3.0f);
    EXPECT_EQ(trigger_updates, 0);
}

TEST_F(ComputerPlayerMoveOutputTest, WithoutAGoalOnlyTheFacingRuns) {
    constexpr std::uint32_t target = 0x80700000;
    put_u32(target + big::self, 0x80710000);
    put_u32(ai + objb::target, target);
    // With no goal, the aim call still faces the target and runs the trigger but writes no forward
    // input; the plain move call then makes no angle query at all, so the log holds only the aim
    // call's query.
    put_s32(ai + objb::no_goal, 1);
    call(game::objb_move_toward_aim, {ai});
    EXPECT_EQ(trigger_updates, 1);
    EXPECT_FLOAT_EQ(input(big::forward_input), untouched);
    call(game::objb_move_toward, {ai});
    EXPECT_EQ(angle_points.size(), 1u);
    EXPECT_FLOAT_EQ(input(big::forward_input), untouched);
    EXPECT_FLOAT_EQ(input(big::strafe_input), untouched);
}

TEST_F(ComputerPlayerMoveOutputTest, AWayStraightUpGivesNoMovementTowardTheAim) {
    // The steer point lies straight above the owner, so the way has no horizontal part and both
    // inputs come out 0.
    put_point(ai + objb::steer_point, {0.0f, 5.0f, 0.0f});
    call(game::objb_move_toward_aim, {ai});
    EXPECT_FLOAT_EQ(input(big::forward_input), 0.0f);
    EXPECT_FLOAT_EQ(input(big::strafe_input), 0.0f);
}

TEST_F(ComputerPlayerMoveOutputTest, ClimbingLadderAndHoldOverrideTheOutputs) {
    struct Case {
        const char* name;
        bool aim;
        std::uint32_t flags;
        std::int32_t climb_link;
        std::int32_t state;
        std::int32_t hold;
        float steer_y;
        float forward;
        bool looks_up;
    };
    // A forward of -1 means the case does not check forward. In state 15 the sign of the forward
    // input follows whether the steer point lies above or below, and hold forces forward and
    // strafe to 0.
    const Case cases[] = {
        {"climb link while climbing", false, 0x2000, 1, 0, 0, 2.0f, 0.6f, true},
        {"climb link on the ground", false, 0, 1, 0, 0, 2.0f, -1.0f, false},
        {"aim: climb link while climbing", true, 0x2000, 1, 0, 0, 2.0f, 0.7f, true},
        {"aim: free motion climbs without a climb link", true, 0x3000, 0, 0, 0, 2.0f, 0.7f, true},
        {"ladder, steer point below", false, 0, 0, 15, 0, -1.0f, -0.4f, false},
        {"ladder, steer point above", false, 0, 0, 15, 0, 1.0f, 0.4f, false},
        {"aim: ladder, steer point below", true, 0, 0, 15, 0, -1.0f, -0.3f, false},
        {"aim: ladder, steer point above", true, 0, 0, 15, 0, 1.0f, 0.3f, false},
        {"hold", false, 0, 0, 15, 1, 1.0f, 0.0f, false},
        {"aim: hold", true, 0, 0, 0, 1, 1.0f, 0.0f, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        put_u32(player + big::move_flags, k.flags);
        put_s32(ai + objb::climb_link, k.climb_link);
        put_s32(player + big::player_state, k.state);
        put_s32(ai + objb::hold, k.hold);
        put_point(ai + objb::steer_point, {3.0f, k.steer_y, 4.0f});
        put_f32(player + big::look_input, untouched);
        put_f32(player + big::strafe_input, untouched);
        call(k.aim ? game::objb_move_toward_aim : game::objb_move_toward, {ai});
        if (k.forward != -1.0f) {
            EXPECT_FLOAT_EQ(input(big::forward_input), k.forward);
        }
        if (k.hold != 0) {
            EXPECT_FLOAT_EQ(input(big::strafe_input), 0.0f);
        }
        // Climbing looks along the way; otherwise the turn's look input stands (no aim: 0).
        const float pitch = std::atan2(k.steer_y, 5.0f);
        EXPECT_NEAR(input(big::look_input), k.looks_up ? -(pitch * 0.5f) : 0.0f, 1e-6);
    }
}

}  // namespace
}  // namespace computer_player_move_test
