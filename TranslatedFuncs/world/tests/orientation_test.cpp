// Tilt, drawing orientation and effect aim quaternions.

#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

#include "../../math/game_math.hpp"
#include "../brain_records.hpp"
#include "../large_records.hpp"
#include "object_fixture.hpp"
#include "trig_fakes.hpp"

namespace object_test {
namespace {

namespace ob = game::object;

// Tests quaternion routines for an object's tilt over the ground, its drawing orientation and an
// effect's aim. SetUp replaces sinf and cosf with host versions and replaces math_trig_table with
// a fake that gathers cosines into cosines. It then writes simple values into the float constants
// the routines read, so each expected quaternion can be computed with host trigonometry. Results
// are written to out as x, y, z, w. The word at out + 12 is pre-filled with a nonzero pattern so
// that a w left unwritten fails the check.
constexpr std::uint32_t up_length = 0x800F9338;
constexpr std::uint32_t tilt_axis_length = 0x800F933C;
constexpr std::uint32_t tilt_half_angle = 0x800F9340;
constexpr std::uint32_t slope_clamp = 0x800F9368;
constexpr std::uint32_t clamped_slope = 0x800F936C;
constexpr std::uint32_t slope_factor = 0x800F9370;
constexpr std::uint32_t blend = 0x800F9378;
constexpr std::uint32_t solve_identity_w = 0x800F937C;
constexpr std::uint32_t forward_owned = 0x800F9318;
constexpr std::uint32_t forward_unowned = 0x800F931C;
constexpr std::uint32_t aim_identity_w = 0x800F9320;
constexpr std::uint32_t eye_busy = 0x800F9324;
constexpr std::uint32_t eye_plain = 0x800F9328;
constexpr std::uint32_t direction_length = 0x800F932C;
constexpr std::uint32_t aim_axis_length = 0x800F9330;
constexpr std::uint32_t aim_half_angle = 0x800F9334;
// Holds the sine of the last half angle; the tilt test reads it back.
constexpr std::uint32_t last_sine = 0x80138670;
constexpr std::uint32_t out = 0x80430000;
constexpr std::uint32_t triangle = 0x80430100;

constexpr float pi = std::numbers::pi_v<float>;

using game::math::bits;

class OrientationTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        fake(game::sinf, host_float_function(host_sin));
        fake(game::cosf, host_float_function(host_cos));
        fake(game::math_trig_table, recording_arccos(cosines));
        put_f32(up_length, 0.5f);
        put_f32(tilt_axis_length, 1.0f);
        put_f32(tilt_half_angle, 0.5f);
        put_f32(solve_identity_w, 1.0f);
        put_f32(aim_identity_w, 1.0f);
        put_f32(forward_owned, 1.0f);
        put_f32(forward_unowned, 1.0f);
        put_f32(direction_length, 1.0f);
        put_f32(aim_axis_length, 1.0f);
        put_f32(aim_half_angle, 0.5f);
        put_f32(eye_plain, 1.0f);
        put_f32(eye_busy, 2.0f);
        put_u32(out + 12, 0xDEADBEEF);
    }
    // Builds an object of the given class standing on triangle with the given ground normal.
    std::uint32_t standing(std::uint8_t cls, float nx, float ny, float nz) {
        const std::uint32_t obj = object(0, cls, 1);
        put_u32(obj + ob::floor_ref, triangle);
        put_f32(obj + ob::ground_normal, nx);
        put_f32(obj + ob::ground_normal + 4, ny);
        put_f32(obj + ob::ground_normal + 8, nz);
        return obj;
    }
    // Compares the four floats at out, x, y, z and w, each within 1e-6.
    void expect_quat(float x, float y, float z, float w) {
        EXPECT_NEAR(f32_at(out), x, 1e-6f);
        EXPECT_NEAR(f32_at(out + 4), y, 1e-6f);
        EXPECT_NEAR(f32_at(out + 8), z, 1e-6f);
        EXPECT_NEAR(f32_at(out + 12), w, 1e-6f);
    }
    std::vector<float> cosines;
};

// For normal (0.6, 0.8, 0), the angle to up is acos(0.8). The cross product up × normal = (0, 0,
// -0.6) normalises to (0, 0, -1), so the result is (0, 0, -sin h, cos h), where h is half that
// angle.
TEST_F(OrientationTest, TiltTurnsTheUpAxisOntoTheNormal) {
    const std::uint32_t obj = standing(ob::class_actor, 0.6f, 0.8f, 0.0f);
    call(game::obj_tilt_quat, {out, obj});
    const float h = std::acos(0.8f) * 0.5f;
    expect_quat(0.0f, 0.0f, -std::sin(h), std::cos(h));
    EXPECT_NEAR(f32_at(last_sine), std::sin(h), 1e-6f);
}

TEST_F(OrientationTest, ObjectsWithoutANormalTiltAboutAZeroAxis) {
    for (std::uint8_t cls : {std::uint8_t{0}, std::uint8_t{5}}) {
        const std::uint32_t obj = standing(cls, 0.6f, 0.8f, 0.0f);
        call(game::obj_orient_solve, {out, obj});
        expect_quat(0.0f, 0.0f, 0.0f, std::cos(pi / 6));  // arc cosine of 0.5, halved
    }
}

// coll_tri_test answers 8 here, which the player case treats as a rejected triangle. Each case
// must still write x = 0 and w = 1 over the preset words.
TEST_F(OrientationTest, IdentityCases) {
    fake(game::coll_tri_test, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 8); });
    struct Case {
        const char* name;
        std::uint32_t floor;
        std::uint32_t flags;
        std::uint32_t mode_bits;
    };
    const Case cases[] = {
        {"no floor", 0, 0, 0},
        {"drawn without orientation", triangle, ob::flag_class1_query, 0},
        {"carried", triangle, 0, 2},
        {"player over a rejected triangle", triangle, ob::flag_player_own, 0},
    };
    for (const Case& c : cases) {
        const std::uint32_t obj = standing(ob::class_actor, 0.6f, 0.8f, 0.0f);
        put_u32(obj + ob::floor_ref, c.floor);
        put_u32(obj + ob::flags, c.flags);
        put_u32(obj + ob::mode_bits, c.mode_bits);
        put_u32(out, 0xFFFFFFFF);
        call(game::obj_orient_solve, {out, obj});
        EXPECT_EQ(f32_at(out), 0.0f) << c.name;
        EXPECT_EQ(f32_at(out + 12), 1.0f) << c.name;
    }
}

TEST_F(OrientationTest, AnActorThatIsNoPlayerGetsItsTilt) {
    const std::uint32_t obj = standing(ob::class_actor, 0.6f, 0.8f, 0.0f);
    call(game::obj_orient_solve, {out, obj});
    const float h = std::acos(0.8f) * 0.5f;
    expect_quat(0.0f, 0.0f, -std::sin(h), std::cos(h));
}

// For a player body, coll_face_slope_angle receives a plane built from the position (10, height 3,
// 20) and the normal. It also receives a probe from (10, 20) to one unit along the heading; with
// heading π/2 the probe ends at (9, 20).
TEST_F(OrientationTest, PlayerBlendsTheSlopeAlongItsHeadingWithTheTilt) {
    put_f32(slope_clamp, 1.0f);
    put_f32(clamped_slope, 0.75f);
    put_f64(slope_factor, 0.5);
    put_f32(blend, 0.25f);
    fake(game::coll_tri_test, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
    const std::uint32_t obj = standing(ob::class_actor, 0.6f, 0.8f, 0.0f);
    put_u32(obj + ob::flags, ob::flag_player_body);
    put_f32(obj + ob::position, 10.0f);
    put_f32(obj + ob::position + 8, 20.0f);
    put_f32(obj + ob::height_value, 3.0f);
    put_f32(obj + ob::heading, pi / 2);
    float slope = 0.4f;
    fake(game::coll_face_slope_angle, [&](std::uint8_t* r, MipsContext* c) {
        const std::uint32_t plane = vexo::arg_u32(c, 0);
        EXPECT_EQ(vexo::load_f32(r, plane + 0x18), 10.0f);
        EXPECT_EQ(vexo::load_f32(r, plane + 0x1C), 3.0f);
        EXPECT_EQ(vexo::load_f32(r, plane + 0x20), 20.0f);
        EXPECT_EQ(vexo::load_f32(r, plane + 0x48), 0.6f);
        EXPECT_EQ(vexo::load_f32(r, plane + 0x4C), 0.8f);
        EXPECT_EQ(std::bit_cast<float>(vexo::arg_u32(c, 1)), 10.0f);
        EXPECT_EQ(std::bit_cast<float>(vexo::arg_u32(c, 2)), 20.0f);
        EXPECT_NEAR(std::bit_cast<float>(vexo::arg_u32(c, 3)), 9.0f, 1e-6f);  // one unit along the facing
        EXPECT_NEAR(std::bit_cast<float>(vexo::stack_arg_u32(r, c, 0)), 20.0f, 1e-6f);
        vexo::set_fpr_f32(c, 0, slope);
    });
    std::vector<float> sloped;
    std::vector<float> tilted;
    fake(game::math_quat_slerp, [&](std::uint8_t* r, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), out);
        EXPECT_EQ(std::bit_cast<float>(vexo::arg_u32(c, 1)), 0.25f);
        sloped.clear();
        tilted.clear();
        for (std::uint32_t i = 0; i < 4; ++i) {
            sloped.push_back(vexo::load_f32(r, vexo::arg_u32(c, 2) + 4 * i));
            tilted.push_back(vexo::load_f32(r, vexo::arg_u32(c, 3) + 4 * i));
        }
    });
    // The slope turns about (cos heading, 0, -sin heading). A slope of 0.4 gives a half angle of
    // 0.4 × 0.5 × 0.25 = 0.05. A slope of 1.5 is over the 1.0 clamp, so it becomes 0.75, giving
    // 0.75 × 0.25. Both this quaternion and the plain tilt go to math_quat_slerp with t = 0.25,
    // writing to out.
    for (auto [p, z] : {std::pair{0.4f, 0.4f * 0.5f * 0.25f}, std::pair{1.5f, 0.75f * 0.25f}}) {
        slope = p;
        call(game::obj_orient_solve, {out, obj});
        ASSERT_EQ(sloped.size(), 4u);
        const float s = std::sin(pi / 2);
        const float c = std::cos(pi / 2);
        EXPECT_NEAR(sloped[0], c * std::sin(z), 1e-6f) << p;
        EXPECT_EQ(sloped[1], 0.0f);
        EXPECT_NEAR(sloped[2], -s * std::sin(z), 1e-6f) << p;
        EXPECT_NEAR(sloped[3], std::cos(z), 1e-6f) << p;
        EXPECT_NEAR(tilted[2], -std::sin(std::acos(0.8f) * 0.5f), 1e-6f);
    }
}

// With owner 0 and no target, the result is the identity quaternion (0, 0, 0, 1).
TEST_F(OrientationTest, EffectWithoutOwnerOrTargetFliesUnturned) {
    call(game::fx_aim_orient, {out, 0, bits(1.0f), bits(2.0f), bits(3.0f)});
    expect_quat(0.0f, 0.0f, 0.0f, 1.0f);
}

// Without an owner, the target is what obj_list_nearest returns from the holder list for the
// effect's position. util_1361 answering 0 keeps the aim point at the target's position, (6, 2,
// 3), so the direction from (1, 2, 3) is +x.
TEST_F(OrientationTest, EffectWithoutOwnerTurnsFromForwardToTheNearestObject) {
    fake(game::obj_list_nearest, [](std::uint8_t* r, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), game::bigrec::holder);
        EXPECT_EQ(vexo::load_f32(r, vexo::arg_u32(c, 1) + 8), 3.0f);
        c->gpr[vexo::reg::v0] = vexo::sign_extend(large_records);
    });
    fake(game::util_1361, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.0f); });
    put_f32(large_records + ob::position, 6.0f);
    put_f32(large_records + ob::position + 4, 2.0f);
    put_f32(large_records + ob::position + 8, 3.0f);
    call(game::fx_aim_orient, {out, 0, bits(1.0f), bits(2.0f), bits(3.0f)});
    // Forward +z, target along +x: a quarter turn about +y.
    expect_quat(0.0f, std::sin(pi / 4), 0.0f, std::cos(pi / 4));
}

// For an actor owner, the target is the brain's reference_object. obj_orient_quat's fake marks the
// owner's orientation with 0x1234, which lets the test see it passed as math_quat_mul's first
// factor. The forward axis given to math_mtx_xform_point has z = 1, and the fake turns it to -x.
// The turn multiplied in is then the identity, and the last cosine taken is 1.
TEST_F(OrientationTest, EffectOfAnActorTurnsItsOwnOrientationAtItsHeldTargetsEye) {
    const std::uint32_t owner = actor(0, 1);
    const std::uint32_t target = large_records;
    put_u8(target + ob::record_class, ob::class_actor);
    put_u32(target + ob::flags, ob::flag_player_own);
    put_u32(target + game::bigrec::player_state, 11);
    put_f32(target + ob::position + 4, -1.0f);
    put_f32(target + ob::height_offset, 0.5f);
    put_u32(owner + ob::brain + game::brain::reference_object, target);
    fake(game::util_1361, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.25f); });
    fake(game::obj_orient_quat,
         [](std::uint8_t* r, MipsContext* c) { vexo::store_u32(r, vexo::arg_u32(c, 0), 0x1234); });
    fake(game::math_quat_to_mtx, [](std::uint8_t*, MipsContext*) {});
    fake(game::math_mtx_xform_point, [](std::uint8_t* r, MipsContext* c) {
        EXPECT_EQ(vexo::load_f32(r, vexo::arg_u32(c, 1) + 8), 1.0f);
        // The owner's orientation faces -x.
        vexo::store_f32(r, vexo::arg_u32(c, 2), -1.0f);
        vexo::store_f32(r, vexo::arg_u32(c, 2) + 4, 0.0f);
        vexo::store_f32(r, vexo::arg_u32(c, 2) + 8, 0.0f);
    });
    std::vector<float> turn;
    fake(game::math_quat_mul, [&](std::uint8_t* r, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), out);
        EXPECT_EQ(vexo::load_u32(r, vexo::arg_u32(c, 1)), 0x1234u);
        for (std::uint32_t i = 0; i < 4; ++i) turn.push_back(vexo::load_f32(r, vexo::arg_u32(c, 2) + 4 * i));
    });
    // The eye is at y -1 + 0.5 + 0.25 × 2 = 0: straight ahead of the owner's -x forward.
    call(game::fx_aim_orient, {out, owner, bits(4.0f), bits(0.0f), bits(0.0f)});
    ASSERT_EQ(turn.size(), 4u);
    EXPECT_NEAR(turn[0], 0.0f, 1e-6f);
    EXPECT_NEAR(turn[1], 0.0f, 1e-6f);
    EXPECT_NEAR(turn[2], 0.0f, 1e-6f);
    EXPECT_NEAR(turn[3], 1.0f, 1e-6f);
    ASSERT_FALSE(cosines.empty());
    EXPECT_NEAR(cosines.back(), 1.0f, 1e-6f);
}

}  // namespace
}  // namespace object_test
