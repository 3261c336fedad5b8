// The aim orientation of attached, kind-4 and other objects, and the aim turned toward the
// best target of the target list inside a cone.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace routines_test {
namespace {

namespace ob = game::object;

using AimQuat = std::array<double, 4>;  // x, y, z, w

// The Hamilton product q * p.
AimQuat aim_product(const AimQuat& q, const AimQuat& p) {
    // Components are in x, y, z, w order, the same layout that quat() writes and quat_at() reads.
    return {
        q[3] * p[0] + q[0] * p[3] + q[1] * p[2] - q[2] * p[1], q[3] * p[1] - q[0] * p[2] + q[1] * p[3] + q[2] * p[0],
        q[3] * p[2] + q[0] * p[1] - q[1] * p[0] + q[2] * p[3], q[3] * p[3] - q[0] * p[0] - q[1] * p[1] - q[2] * p[2]};
}
// h is the half angle, so the rotation is by 2h. Callers therefore pass half of the intended
// angle.
AimQuat aim_about_y(double h) { return {0.0, std::sin(h), 0.0, std::cos(h)}; }
AimQuat aim_about_x(double h) { return {std::sin(h), 0.0, 0.0, std::cos(h)}; }

constexpr std::uint32_t aim_obj = 0x80410000;
constexpr std::uint32_t aim_type = 0x80411000;
constexpr std::uint32_t aim_host = 0x80420000;
constexpr std::uint32_t aim_linked = 0x80430000;
constexpr std::uint32_t aim_out = 0x80440000;
constexpr std::uint32_t aim_correction = 0x80440100;
constexpr std::uint32_t aim_targets = 0x80450000;  // one object record per 0x400 bytes
constexpr std::uint32_t aim_target_list = 0x8013E8C0;
constexpr std::uint32_t aim_target_count = 0x8013EAC0;

class AimOrientationTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Adapts a host float function into a fake that reads its argument from f12 and returns in
        // f0, the MIPS float argument and result registers.
        const auto host_fn = [](float (*f)(float)) {
            return [f](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, f(vexo::fpr_f32(c, 12))); };
        };
        fake(game::sinf, host_fn([](float x) { return std::sin(x); }));
        fake(game::cosf, host_fn([](float x) { return std::cos(x); }));
        fake(game::sqrtf, host_fn([](float x) { return std::sqrt(x); }));
        // Faked with acos, which turn_for also uses to build the expected turn.
        fake(game::math_trig_table, host_fn([](float x) { return std::acos(x); }));
        // Returns the extent stored for the object address passed in a0. An address missing from
        // the map reads as 0.0 through operator[].
        fake(game::util_1361,
             [this](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, extents[vexo::arg_u32(c, 0)]); });
        // The expected values in the tests below reuse these entries: 0.3 and 0.4 as the attached
        // half-angles, 0.125 and 0.25 as heading offsets, and 0.75 as the correction's w after a
        // miss.
        put_f32(0x800F8F98, 0.3f);
        put_f32(0x800F8F9C, 0.4f);
        put_f32(0x800F8FA0, 0.5f);
        put_f32(0x800F8FA4, 0.125f);
        put_f32(0x800F8FA8, 0.25f);
        put_f32(0x800F8FAC, 0.5f);
        put_f32(0x800F8FB0, 1.0f);
        put_f32(0x800F8FB4, 1.0f);
        put_f64(0x800F8FB8, 0.5);
        put_f32(0x800F8FC0, 1.0f);
        put_f32(0x800F8FC4, 1.0f);
        put_f32(0x800F8FC8, 1.0f);
        put_f32(0x800F8FCC, 1.0f);
        put_f32(0x800F8FD0, 0.5f);
        put_f32(0x800F8FD4, 0.75f);
        // Default object of type kind 1 with heading 0.7 and a non-identity orientation.
        // Individual tests override these fields.
        put_u32(aim_obj + ob::type_record, aim_type);
        put_u32(aim_type, 1);
        put_f32(aim_obj + ob::heading, 0.7f);
        quat(aim_obj + ob::orientation, {0.1, 0.2, 0.3, 0.927});
    }

    void quat(std::uint32_t at, const AimQuat& q) {
        for (std::uint32_t i = 0; i < 4; ++i) put_f32(at + 4 * i, static_cast<float>(q[i]));
    }
    AimQuat quat_at(std::uint32_t at) const { return {f32_at(at), f32_at(at + 4), f32_at(at + 8), f32_at(at + 12)}; }
    // Rounds to f32 so expectations start from the same values quat() stores in memory.
    static AimQuat as_float(const AimQuat& q) {
        return {static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]), static_cast<float>(q[3])};
    }
    void expect_quat(std::uint32_t at, const AimQuat& want) const {
        const AimQuat got = quat_at(at);
        // Each component is allowed an error of 2e-6, and the failing index is streamed into the
        // message.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 2e-6) << i;
    }

    // Target i of the list at `position`, eligible unless told otherwise.
    std::uint32_t target(std::uint32_t i, std::array<float, 3> position, float height = 0.0f, float extent = 0.0f) {
        const std::uint32_t t = aim_targets + 0x400 * i;
        for (std::uint32_t k = 0; k < 3; ++k) put_f32(t + ob::position + 4 * k, position[k]);
        put_f32(t + ob::height_offset, height);
        // A nonzero hit_points value and no flags leave the target eligible. Tests make it
        // ineligible by overwriting these fields on the returned address.
        put_u32(t + ob::hit_points, 0x100);
        extents[t] = extent;
        put_u32(aim_target_list + 4 * i, t);
        // The count grows to at least i + 1, so the list's length follows the highest index added.
        put_u32(aim_target_count, std::max(u32_at(aim_target_count), i + 1));
        return t;
    }
    // Aims from the origin with the plain orientation identity (the heading cancels the
    // heading offset), so the aim axis is +z.
    void aim(float cone, std::uint32_t correction = aim_correction) {
        put_f32(aim_obj + ob::heading, -0.25f);
        quat(aim_obj + ob::orientation, {0.0, 0.0, 0.0, 1.0});
        // The cone travels as raw float bits in the seventh argument word. Three zero words sit
        // between the object and the correction pointer.
        call(game::obj_aim_target_quat, {aim_out, aim_obj, 0, 0, 0, correction, std::bit_cast<std::uint32_t>(cone)});
        EXPECT_EQ(v0(), aim_out);
    }
    // The turn about `axis` for a target whose score is `score`, for the cone value `cone`.
    static AimQuat turn_for(std::array<double, 3> axis, float score, float cone) {
        const double a = std::acos(score);
        // Half-angle h = 0.5·a·(1 − a/cone)^¼. For score 10/√101, a ≈ 0.0997, 1 − a/0.5 ≈ 0.801,
        // its fourth root ≈ 0.946, so h ≈ 0.0471.
        const double h = 0.5 * a * std::sqrt(std::sqrt(1.0 - a / cone));
        return {axis[0] * std::sin(h), axis[1] * std::sin(h), axis[2] * std::sin(h), std::cos(h)};
    }

    std::map<std::uint32_t, float> extents;
};

TEST_F(AimOrientationTest, AnObjectAimsByItsHeadingAndOrientation) {
    call(game::obj_orient_quat, {aim_out, aim_obj});
    // Computed in float before widening, matching the f32 arithmetic of the routine under test.
    const double h = 0.5f * (0.7f + 0.25f);
    expect_quat(aim_out, aim_product(as_float({0.1, 0.2, 0.3, 0.927}), aim_about_y(h)));
    // The sine of the half-angle is also expected in a fixed global.
    EXPECT_FLOAT_EQ(f32_at(0x80138670), std::sin(static_cast<float>(h)));
}

TEST_F(AimOrientationTest, AnAttachedObjectAimsFromItsHost) {
    // With flag_player_own, the linked object is the host, and a record linked at host+0x6DC
    // supplies the quaternion.
    put_u32(aim_obj + ob::flags, ob::flag_player_own);
    put_u32(aim_obj + ob::linked_object, aim_host);
    // With a linked record: its quaternion turned by the first fixed half-angle.
    put_u32(aim_host + 0x6DC, aim_linked);
    quat(aim_linked + 0x140, {0.0, 0.6, 0.0, 0.8});
    call(game::obj_orient_quat, {aim_out, aim_obj});
    expect_quat(aim_out, aim_product({0.0, 0.6, 0.0, 0.8}, aim_about_y(0.3f)));

    // Without one: the host's own orientation, turned by the second.
    put_u32(aim_host + 0x6DC, 0);
    // With no linked record and flag_player_body, the faked routine must be asked about the host.
    // The quaternion it writes, (0.8, 0, 0, 0.6), is then turned by 0.4.
    put_u32(aim_obj + ob::flags, ob::flag_player_body);
    std::uint32_t asked_for = 0;
    fake_at(0x002D3D44, [&](std::uint8_t* r, MipsContext* c) {
        asked_for = vexo::arg_u32(c, 0);
        const std::uint32_t q = vexo::arg_u32(c, 1);
        vexo::store_f32(r, q, 0.8f);
        vexo::store_f32(r, q + 4, 0.0f);
        vexo::store_f32(r, q + 8, 0.0f);
        vexo::store_f32(r, q + 12, 0.6f);
    });
    call(game::obj_orient_quat, {aim_out, aim_obj});
    EXPECT_EQ(asked_for, aim_host);
    expect_quat(aim_out, aim_product({0.8, 0.0, 0.0, 0.6}, aim_about_y(0.4f)));
}

TEST_F(AimOrientationTest, AKind4ObjectAimsByPitchHeadingAndItsOwnRotation) {
    put_u32(aim_type, 4);
    put_f32(aim_obj + 0x2E0, 0.2f);
    std::array<std::uint32_t, 2> args{};
    fake_at(0x002A23F0, [&](std::uint8_t* r, MipsContext* c) {
        args = {vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)};
        const std::uint32_t q = vexo::arg_u32(c, 0);
        vexo::store_f32(r, q, 0.0f);
        vexo::store_f32(r, q + 4, 0.0f);
        vexo::store_f32(r, q + 8, 0.6f);
        vexo::store_f32(r, q + 12, 0.8f);
    });
    call(game::obj_orient_quat, {aim_out, aim_obj});
    // The faked routine must receive the object and its brain field as its second and third
    // arguments.
    EXPECT_EQ(args, (std::array<std::uint32_t, 2>{aim_obj, aim_obj + ob::brain}));
    const AimQuat pitch = aim_about_x(0.5f * 0.2f);
    const AimQuat heading = aim_about_y(0.5f * (0.7f + 0.125f));
    // The expected result is the faked rotation times the heading turn times the pitch turn. The
    // pitch is half the value stored at +0x2E0.
    expect_quat(aim_out, aim_product({0.0, 0.0, 0.6, 0.8}, aim_product(heading, pitch)));
}

TEST_F(AimOrientationTest, AConeOfZeroKeepsThePlainAim) {
    target(0, {0.0f, 1.0f, 10.0f});
    aim(0.0f);
    expect_quat(aim_out, {0.0, 0.0, 0.0, 1.0});
    expect_quat(aim_correction, {0.0, 0.0, 0.0, 1.0});  // w from the aim length
    // With a null correction pointer, the plain aim is still produced.
    aim(0.0f, 0);                                       // no correction asked for
    expect_quat(aim_out, {0.0, 0.0, 0.0, 1.0});
}

TEST_F(AimOrientationTest, IneligibleTargetsAndTargetsOutsideTheConeLeaveTheAim) {
    put_u32(aim_target_list, aim_obj);  // the object itself
    put_f32(aim_obj + ob::position + 8, 10.0f);
    put_u32(aim_obj + ob::hit_points, 1);
    put_u32(aim_target_count, 1);
    // Ineligible targets: the aiming object itself, one carrying flag_class1_query, and one with 0
    // hit points.
    put_u32(target(1, {0.0f, 0.0f, 10.0f}) + ob::flags, ob::flag_class1_query);
    put_u32(target(2, {0.0f, 0.0f, 10.0f}) + ob::hit_points, 0);
    // Its score is cos 45° ≈ 0.707, so its angle ≈ 0.785 exceeds the cone of 0.5.
    target(3, {10.0f, 0.0f, 10.0f});  // 45 degrees off, outside a cone of 0.5
    aim(0.5f);
    expect_quat(aim_out, {0.0, 0.0, 0.0, 1.0});
    // No target is taken, yet the correction is still written, with w 0.75 and x, y, z all 0.
    expect_quat(aim_correction, {0.0, 0.0, 0.0, 0.75});
}

TEST_F(AimOrientationTest, TheAimTurnsTowardTheTargetNearestTheAxis) {
    target(0, {3.0f, 0.0f, 10.0f});
    // Scores are 10/√109 for target 0 and 10/√101 for targets 1 and 2. The tie goes to index 1, so
    // the aim turns toward −x.
    target(1, {-1.0f, 0.0f, 10.0f});  // nearer the axis
    target(2, {1.0f, 0.0f, 10.0f});   // as near: the earlier one wins
    aim(0.5f);
    const float score = 10.0f / std::sqrt(101.0f);
    // The turn axis is the aim axis crossed with the direction: (0, -1, 0) toward -x.
    const AimQuat turn = turn_for({0.0, -1.0, 0.0}, score, 0.5f);
    expect_quat(aim_out, turn);
    // The same turn is expected both in the output and in the correction.
    expect_quat(aim_correction, turn);
}

TEST_F(AimOrientationTest, TheTargetPointIsRaisedByItsHeightAndExtent) {
    target(0, {0.0f, -1.0f, 10.0f}, 1.0f, 4.0f);  // y = -1 + 1 + 0.5 * 4 = 2
    aim(0.5f);
    const float score = 10.0f / std::sqrt(104.0f);
    // The direction (0, 2, 10) gives score 10/√104. Turning +z toward +y is a rotation about −x.
    expect_quat(aim_out, turn_for({-1.0, 0.0, 0.0}, score, 0.5f));
}

}  // namespace
}  // namespace routines_test
