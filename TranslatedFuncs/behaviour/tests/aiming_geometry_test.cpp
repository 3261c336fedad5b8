// Aiming type geometry: the quaternion of a direction straight up, straight down and
// between, the line of sight (a target behind is never seen), the rail's turns at both
// ends and the search for the nearest visible enemy.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

// Tests the aiming actor's geometry routines, with the game's sine, cosine and arc cosine faked by
// the host's versions, which read f12 and return in f0. The object sits at a fixed address, with
// its actor record 0x180 bytes in and a sub record holding the rail, range and joint settings. The
// fixture sets the frame factor at 0x80104E78 to 1.0, the up vector (0, 1, 0) at 0x800FC1C0, and
// the constants these routines read. Each test writes inputs, calls one routine and reads back
// memory, v0 or f0. put_vec writes three floats and floats() reads n in a row.
constexpr std::uint32_t aimer = 0x80500000;
constexpr std::uint32_t aimer_actor = aimer + 0x180;
constexpr std::uint32_t aimer_sub = 0x80510000;
constexpr std::uint32_t aimer_quat = 0x80540000;
constexpr std::uint32_t aimer_dir = 0x80540100;
// The quaternion builders write the sine they computed here, and the straight-up case leaves it
// alone.
constexpr std::uint32_t half_sine = 0x80138670;

class AimingGeometryTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_f32(0x80104E78, 1.0f);
        put_u32(aimer + 0x18, aimer_sub);
        put_vec(0x800FC1C0, 0.0f, 1.0f, 0.0f);
        put_f32(0x800FC1CC, 1.0f);
        put_f32(0x800FC1D0, 0.999f);
        put_f32(0x800FC1D4, 1.0f);
        put_f32(0x800FC1D8, -0.999f);
        put_f32(0x800FC1DC, 1.5707964f);
        put_f32(0x800FC1E0, 1.0f);
        put_f32(0x800FC1E4, 0.5f);
        // The game's sine, cosine and arc cosine read their coefficients and table from the
        // cartridge data.
        fake(game::math_trig_table, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::acos(vexo::fpr_f32(c, 12))); });
        fake(game::sinf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::sin(vexo::fpr_f32(c, 12))); });
        fake(game::cosf, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::cos(vexo::fpr_f32(c, 12))); });
    }
    void put_vec(std::uint32_t at, float x, float y, float z) {
        put_f32(at, x);
        put_f32(at + 4, y);
        put_f32(at + 8, z);
    }
    std::vector<float> floats(std::uint32_t at, int n) const {
        std::vector<float> out;
        for (int i = 0; i < n; ++i) out.push_back(f32_at(at + 4 * static_cast<std::uint32_t>(i)));
        return out;
    }
};

TEST_F(AimingGeometryTest, QuaternionOfADirectionUpDownAndBetween) {
    // A sentinel value shows that the straight-up path does not write the half sine.
    put_u32(half_sine, 0x12345678);
    // Any length works: the direction is normalised in place, (0, 5, 0) becoming (0, 1, 0), and
    // straight up gives the identity (0, 0, 0, 1).
    put_vec(aimer_dir, 0.0f, 5.0f, 0.0f);
    call(game::actor_quat_from_dir, {aimer_quat, aimer_dir});
    EXPECT_EQ(floats(aimer_quat, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(u32_at(half_sine), 0x12345678u);
    EXPECT_EQ(floats(aimer_dir, 3), (std::vector<float>{0.0f, 1.0f, 0.0f}));  // made unit length

    // Straight down: the half-turn about x.
    put_vec(aimer_dir, 0.0f, -2.0f, 0.0f);
    call(game::actor_quat_from_dir, {aimer_quat, aimer_dir});
    const std::vector<float> down = floats(aimer_quat, 4);
    EXPECT_NEAR(down[0], 1.0f, 1e-6f);
    EXPECT_EQ(down[1], 0.0f);
    EXPECT_EQ(down[2], 0.0f);
    EXPECT_NEAR(down[3], 0.0f, 1e-6f);
    // The half angle is pi/2, so x and the stored half sine are both sin(pi/2) = 1.
    EXPECT_EQ(f32_at(half_sine), down[0]);

    // Along +x: a quarter turn about -z.
    put_vec(aimer_dir, 3.0f, 0.0f, 0.0f);
    call(game::actor_quat_from_dir, {aimer_quat, aimer_dir});
    const std::vector<float> side = floats(aimer_quat, 4);
    // A quarter turn has a half angle of pi/4, so its two non-zero components have size sqrt(0.5).
    const float h = std::sqrt(0.5f);
    EXPECT_NEAR(side[0], 0.0f, 1e-6f);
    EXPECT_NEAR(side[1], 0.0f, 1e-6f);
    EXPECT_NEAR(side[2], -h, 2e-3f);
    EXPECT_NEAR(side[3], h, 2e-3f);

    // The orientation hook works on a copy: the actor's own vector stays as it is.
    put_vec(aimer_actor + 0x16C, 0.0f, 7.0f, 0.0f);
    // Returns the output pointer in v0. The actor's (0, 7, 0) at +0x16C is normalised on a copy
    // and stays as written.
    call(game::actor_c_orient_quat, {aimer_quat, aimer, aimer_actor});
    EXPECT_EQ(v0(), aimer_quat);
    EXPECT_EQ(floats(aimer_quat, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(floats(aimer_actor + 0x16C, 3), (std::vector<float>{0.0f, 7.0f, 0.0f}));
}

TEST_F(AimingGeometryTest, ATargetBehindIsNeverSeenAndAHitCountsOnlyOnTheTarget) {
    const std::uint32_t seen = 0x80600000, other = 0x80610000, hit_record = 0x80620000;
    put_f32(0x800FC1FC, 1.0f);
    put_f32(0x800FC200, 1.0f);
    put_f64(0x800FC208, 0.5);
    // The aimer is at the origin facing +x, and the target is at (x, 10, 0), so x = -5 is behind,
    // 5 is in front and 0 is square to the side.
    put_vec(aimer_actor + 0x16C, 1.0f, 0.0f, 0.0f);
    put_vec(aimer + 8, 0.0f, 0.0f, 0.0f);
    fake(game::util_1361, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 4.0f); });
    std::uint32_t hit = 0;
    std::vector<std::uint32_t> sweep;
    // Keeps the object, the third argument and stack arguments 1 and 3 of the sweep, and returns
    // the hit flag.
    fake(game::sweep_segment_once, [&](std::uint8_t* r, MipsContext* c) {
        sweep = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 2), vexo::stack_arg_u32(r, c, 1), vexo::stack_arg_u32(r, c, 3)};
        vexo::return_s32(c, static_cast<std::int32_t>(hit));
    });
    // When the sweep hits, the first word of the record at 0x80126FE0 names what it hit.
    put_u32(0x80126FE0, hit_record);
    struct Case {
        float x;
        std::uint32_t hit, hit_object, visible;
        bool swept;
    };
    // A target behind gives neither visibility nor a sweep. In front or to the side with no hit,
    // it is visible. A hit counts only when it is the target itself.
    for (const Case& k : {Case{-5.0f, 0, 0, 0, false}, Case{5.0f, 0, 0, 1, true}, Case{5.0f, 1, seen, 1, true},
                          Case{5.0f, 1, other, 0, true}, Case{0.0f, 0, 0, 1, true}}) {
        SCOPED_TRACE(std::to_string(k.x) + " " + std::to_string(k.hit_object));
        sweep.clear();
        hit = k.hit;
        put_u32(hit_record, k.hit_object);
        put_vec(seen + 8, k.x, 10.0f, 0.0f);
        call(game::actor_c_can_see, {aimer, aimer_actor, seen});
        EXPECT_EQ(v0(), k.visible);
        EXPECT_EQ(!sweep.empty(), k.swept);
        if (k.swept) {
            // The sweep arguments are the same in every swept case: the aimer, 2.0, 12.0 and
            // 0x80126E00.
            EXPECT_EQ(sweep, (std::vector<std::uint32_t>{aimer, std::bit_cast<std::uint32_t>(2.0f),
                                                         std::bit_cast<std::uint32_t>(12.0f), 0x80126E00}));
        }
    }
}

TEST_F(AimingGeometryTest, RailMode1ReversesAtBothEnds) {
    put_f32(aimer_sub + 0x74, 0.0f);   // rise
    put_f32(aimer_sub + 0x78, 10.0f);  // length
    put_f32(aimer_sub + 0x7C, 0.0f);   // heading
    put_f32(aimer_sub + 0x80, 5.0f);   // speed: r = 0.5
    put_f32(0x800FC1F4, 0.75f);
    put_f32(0x800FC1F8, 1.0f);
    put_vec(aimer_actor + 0xA0, 1.0f, 2.0f, 3.0f);
    // The approach hands back its target at once.
    fake(game::math_approach, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, vexo::fpr_f32(c, 14)); });
    std::vector<float> t;
    std::vector<int> back;
    for (int step = 0; step < 6; ++step) {
        // In mode 1, t at +0x64 moves by 0.5 per step between 0 and the limit 0.75 at 0x800FC1F4,
        // and the byte at +0x37 is 1 while it moves back.
        call(game::actor_c_rail_step, {aimer, aimer_actor, 1, 0});
        t.push_back(f32_at(aimer_actor + 0x64));
        back.push_back(u8_at(aimer_actor + 0x37));
    }
    // t goes from 0 to 0.5, then is clamped at 0.75 and turns, then goes to 0.25, is clamped at 0
    // and turns, and then goes to 0.5 and 0.75 again.
    EXPECT_EQ(t, (std::vector<float>{0.5f, 0.75f, 0.25f, 0.0f, 0.5f, 0.75f}));
    EXPECT_EQ(back, (std::vector<int>{0, 1, 1, 0, 0, 1}));
    // The step position lies at t along the rail from the anchor (heading 0: along z).
    EXPECT_EQ(floats(aimer_actor + 0x54, 3), (std::vector<float>{1.0f, 2.0f, 10.5f}));
}

TEST_F(AimingGeometryTest, RailMode2WithHeadingZeroCannotFollow) {
    put_f32(aimer_sub + 0x78, 10.0f);
    put_f32(aimer_sub + 0x80, 5.0f);
    put_f32(0x800FC1F8, 1.0f);
    fake(game::math_approach, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, vexo::fpr_f32(c, 14)); });
    put_vec(0x80600000 + 8, 0.0f, 0.0f, 100.0f);
    put_f32(aimer_actor + 0x64, 0.25f);
    // Mode 2 takes the target object, at (0, 0, 100), as its fourth argument, and with heading 0
    // it moves t from 0.25 down to 0.
    call(game::actor_c_rail_step, {aimer, aimer_actor, 2, 0x80600000});
    EXPECT_EQ(f32_at(aimer_actor + 0x64), 0.0f);  // toward 0 by at most 0.5
}

TEST_F(AimingGeometryTest, FindTargetTakesTheNearestVisibleEnemyNeverTheOwner) {
    const std::uint32_t records[] = {0x80600000, 0x80602000, 0x80604000, 0x80606000, 0x80608000};
    const std::uint32_t sides[] = {0x80610000, 0x80611000};
    put_u8(sides[0] + 0x1B, 1);
    put_u8(sides[1] + 0x1B, 2);
    // The list head: records link through +0x15F0 and keep their side record at +0x6D8, with the
    // side byte at +0x1B, and an in-play word at +0x6E8.
    put_u32(0x801647A4, records[0]);
    // 0: the owner; 1: an enemy out of play; 2: a friend; 3 and 4: enemies at equal distance.
    const float z[] = {1.0f, 2.0f, 2.0f, 3.0f, -3.0f};
    const std::uint32_t side_of[] = {0, 1, 0, 1, 1};
    const std::uint32_t in_play[] = {1, 0, 1, 1, 1};
    for (int i = 0; i < 5; ++i) {
        put_u32(records[i] + 0x15F0, i < 4 ? records[i + 1] : 0);
        put_u32(records[i] + 0x6D8, sides[side_of[i]]);
        put_u32(records[i] + 0x6E8, in_play[i]);
        put_vec(records[i] + 8, 0.0f, 0.0f, z[i]);
    }
    // Record 0 is the owner, held at actor+0x68.
    put_u32(aimer_actor + 0x68, records[0]);
    put_vec(aimer + 8, 0.0f, 0.0f, 0.0f);
    // With a range of 5.0, records 3 and 4 are both 3.0 away.
    put_f32(aimer_sub + 0x6C, 5.0f);
    std::vector<std::uint32_t> asked;
    std::uint32_t hidden = 0;
    fake(game::actor_c_can_see, [&](std::uint8_t*, MipsContext* c) {
        asked.push_back(vexo::arg_u32(c, 2));
        vexo::return_s32(c, vexo::arg_u32(c, 2) == hidden ? 0 : 1);
    });
    const std::uint32_t out = 0x80540200;
    call(game::actor_c_find_target, {aimer, aimer_actor, out});
    // Only in-play enemies other than the owner reach the visibility test. Of the two at equal
    // distance, the first in list order is kept and written to actor+0x80 and out+4, with its
    // distance at out+0x40 and in f0.
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{records[3], records[4]}));
    EXPECT_EQ(u32_at(aimer_actor + 0x80), records[3]);
    EXPECT_EQ(u32_at(out + 4), records[3]);
    EXPECT_EQ(f32_at(out + 0x40), 3.0f);
    EXPECT_EQ(f0(), 3.0f);

    // The first one hidden: the other of equal distance.
    hidden = records[3];
    call(game::actor_c_find_target, {aimer, aimer_actor, out});
    EXPECT_EQ(u32_at(aimer_actor + 0x80), records[4]);

    // Out of range (the squared distance must be below the squared range): none.
    put_f32(aimer_sub + 0x6C, 3.0f);
    call(game::actor_c_find_target, {aimer, aimer_actor, out});
    EXPECT_EQ(u32_at(aimer_actor + 0x80), 0u);
    EXPECT_EQ(u32_at(out + 4), 0u);
    EXPECT_EQ(f0(), 0.0f);

    // The enemy test on its own.
    for (int i = 0; i < 5; ++i) {
        call(game::actor_c_is_enemy, {aimer, aimer_actor, records[i]});
        // The enemy test needs the other side and the in-play word; record 1 is on the other side
        // but out of play.
        EXPECT_EQ(v0(), (i == 3 || i == 4) ? 1u : 0u) << i;
    }
}

TEST_F(AimingGeometryTest, JointsTiltAndTurnByTheirIndexes) {
    const std::uint32_t context = 0x80540200, joint_matrix = 0x80540300;
    put_u32(context + 8, aimer);
    // Joint index 2 tilts about x and 5 turns about z. Joint 3 matches neither and adds no
    // rotation.
    put_u32(aimer_sub + 0x54, 2);
    put_u32(aimer_sub + 0x58, 5);
    put_f32(aimer_actor + 0x160, 0.375f);
    put_f32(aimer_actor + 0x9C, 1.0f);
    put_f32(aimer + 0x6C, 0.25f);
    std::vector<std::pair<char, float>> rotations;
    fake(game::math_mtx_postrotate_x, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), joint_matrix);
        rotations.push_back({'x', std::bit_cast<float>(vexo::arg_u32(c, 1))});
    });
    fake(game::math_mtx_postrotate_z, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), joint_matrix);
        rotations.push_back({'z', std::bit_cast<float>(vexo::arg_u32(c, 1))});
    });
    for (std::uint32_t joint : {2u, 5u, 3u}) {
        put_u32(context + 4, joint);
        call(game::actor_c_joint_callback, {joint_matrix, context});
    }
    // The tilt angle is actor+0x160 (0.375). The turn is 0.75, which equals actor+0x9C (1.0) minus
    // the object's +0x6C (0.25).
    EXPECT_EQ(rotations, (std::vector<std::pair<char, float>>{{'x', 0.375f}, {'z', 0.75f}}));
}

TEST_F(AimingGeometryTest, PointTurnsBackAboutThePivot) {
    const std::uint32_t pivot = 0x80540200, point = 0x80540300;
    // A rotation whose rows are (0, 1, 0), (-1, 0, 0), (0, 0, 1).
    fake(game::math_quat_to_mtx, [](std::uint8_t* r, MipsContext* c) {
        // Three rows of three values plus a zero, then a fourth row of zeros.
        const float rows[12] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0};
        for (std::uint32_t i = 0; i < 16; ++i) vexo::store_f32(r, vexo::arg_u32(c, 1) + 4 * i, i < 12 ? rows[i] : 0.0f);
    });
    put_vec(aimer_actor + 0x16C, 1.0f, 0.0f, 0.0f);
    put_vec(pivot, 1.0f, 1.0f, 1.0f);
    put_vec(point, 3.0f, 1.0f, 2.0f);
    // point - pivot = (2, 0, 1), which the rows turn into (0, -2, 1), and adding the pivot back
    // gives (1, -1, 2).
    call(game::actor_c_rotate_point, {aimer, aimer_actor, pivot, point});
    EXPECT_EQ(floats(point, 3), (std::vector<float>{1.0f, -1.0f, 2.0f}));
    EXPECT_EQ(floats(aimer_actor + 0x16C, 3), (std::vector<float>{1.0f, 0.0f, 0.0f}));
}

TEST_F(AimingGeometryTest, TransformTurnsByTheYawOrByTheRestYawWhenAJointAims) {
    put_f32(0x800FC1E8, 0.5f);
    put_f32(0x800FC1EC, 0.25f);
    put_f32(0x800FC1F0, 2.0f);
    put_f32(aimer + 0x6C, 0.5f);
    put_f32(aimer_actor + 0x9C, 0.125f);
    std::vector<float> turn_quat;
    fake(game::math_quat_mul, [&](std::uint8_t*, MipsContext* c) {
        // The second argument is the turn quaternion, which is combined with the object's
        // quaternion at +0x5C.
        EXPECT_EQ(vexo::arg_u32(c, 2), aimer + 0x5C);
        turn_quat = floats(vexo::arg_u32(c, 1), 4);
    });
    std::vector<std::uint32_t> built;
    fake(game::math_mtx_build_b, [&](std::uint8_t*, MipsContext* c) { built.push_back(vexo::arg_u32(c, 0)); });
    fake(game::math_mtx_swap_rows_yz, [&](std::uint8_t*, MipsContext* c) { built.push_back(vexo::arg_u32(c, 0)); });
    fake(game::math_vec_op_a, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), aimer + 8);
        // Called with the object's position and 20000.0 passed as a float.
        EXPECT_EQ(vexo::arg_u32(c, 1), std::bit_cast<std::uint32_t>(20000.0f));
    });
    for (std::int32_t yaw_joint : {-1, 4}) {
        SCOPED_TRACE(yaw_joint);
        built.clear();
        put_u32(aimer_sub + 0x58, static_cast<std::uint32_t>(yaw_joint));
        call(game::actor_c_transform, {aimer, aimer_actor});
        // With no yaw joint (-1) the y component is sin(0.25), and with joint 4 it is
        // sin(0.03125). In both cases the stored half sine matches it.
        const float s = std::sin(yaw_joint == -1 ? 0.25f : 0.03125f);
        ASSERT_EQ(turn_quat.size(), 4u);
        EXPECT_EQ(turn_quat[0], 0.0f);
        EXPECT_FLOAT_EQ(turn_quat[1], s);
        EXPECT_EQ(turn_quat[2], 0.0f);
        EXPECT_FLOAT_EQ(turn_quat[3], std::cos(0.25f));
        EXPECT_FLOAT_EQ(f32_at(half_sine), s);
        // Both matrix calls work on the object's +0x74.
        EXPECT_EQ(built, (std::vector<std::uint32_t>{aimer + 0x74, aimer + 0x74}));
    }
}

}  // namespace
}  // namespace behaviour_test
