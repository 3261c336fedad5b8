// An object's matrix from orientation, heading, scale and position; offsets to world
// points; the floor span and facing test; the size from the scale.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "../../world/object_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace routines_test {
namespace {

namespace ob = game::object;

// Guest addresses for the object, the two output vectors, the host object, its linked record, and
// the floor triangle.
constexpr std::uint32_t om_obj = 0x80410000;
constexpr std::uint32_t om_out = 0x80420000;
constexpr std::uint32_t om_floor_out = 0x80420100;
constexpr std::uint32_t om_host = 0x80430000;
constexpr std::uint32_t om_linked = 0x80440000;
constexpr std::uint32_t om_triangle = 0x80450000;

using OmQuat = std::array<double, 4>;
using OmRows = std::array<std::array<double, 3>, 3>;

// q * p (Hamilton).
OmQuat om_product(const OmQuat& q, const OmQuat& p) {
    // Components are stored x, y, z, w, with w last.
    return {
        q[3] * p[0] + q[0] * p[3] + q[1] * p[2] - q[2] * p[1], q[3] * p[1] - q[0] * p[2] + q[1] * p[3] + q[2] * p[0],
        q[3] * p[2] + q[0] * p[1] - q[1] * p[0] + q[2] * p[3], q[3] * p[3] - q[0] * p[0] - q[1] * p[1] - q[2] * p[2]};
}

// The rotation rows of a unit quaternion, for row vectors.
OmRows om_rows(const OmQuat& q) {
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    return {{{w * w + x * x - y * y - z * z, 2 * (x * y + w * z), 2 * (x * z - w * y)},
             {2 * (x * y - w * z), w * w - x * x + y * y - z * z, 2 * (y * z + w * x)},
             {2 * (x * z + w * y), 2 * (y * z - w * x), w * w - x * x - y * y + z * z}}};
}

// Floats are passed to call() as their bit patterns.
std::int64_t om_bits(float f) { return static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(f)); }

class ObjectMatrixTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Wraps a host float function: it reads the argument from f12 and returns the result in
        // f0.
        const auto host_fn = [](float (*f)(float)) {
            return [f](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, f(vexo::fpr_f32(c, 12))); };
        };
        fake(game::sinf, host_fn([](float x) { return std::sin(x); }));
        fake(game::cosf, host_fn([](float x) { return std::cos(x); }));
        fake(game::sqrtf, host_fn([](float x) { return std::sqrt(x); }));
        fake(game::float_helper_1257,
             [this](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, tilt_window ? 1 : 0); });
        // The two 0.5 constants halve the heading (see expect_matrix) and the squared scale (see
        // the size test). The -0.25 at 0x800F91E0 is the facing threshold.
        put_f32(0x800F91D8, 0.5f);
        put_f32(0x800F91EC, 0.5f);
        put_f64(0x800F91E0, -0.25);
        put_f32(0x800FA3D8, 1.0f);  // the quaternion matrix's [3][3]
        // A unit quaternion about y, heading 0.4, and per-axis scale (1, 2, 3).
        quat(om_obj + ob::orientation, {0.0, 0.6, 0.0, 0.8});
        put_f32(om_obj + ob::heading, 0.4f);
        put_f32(om_obj + ob::scale, 1.0f);
        put_f32(om_obj + ob::scale + 4, 2.0f);
        put_f32(om_obj + ob::scale + 8, 3.0f);
    }

    void quat(std::uint32_t at, const OmQuat& q) {
        for (std::uint32_t i = 0; i < 4; ++i) put_f32(at + 4 * i, static_cast<float>(q[i]));
    }
    void position(std::array<float, 3> p) {
        for (std::uint32_t i = 0; i < 3; ++i) put_f32(om_obj + ob::position + 4 * i, p[i]);
    }
    // The object's matrix expected for orientation q: turned by the heading, scaled, rows 1
    // and 2 exchanged, translated by t.
    void expect_matrix(const OmQuat& q, std::array<double, 3> t) {
        // Half the heading, rounded to float as the routine computes it: 0.2. It turns q about y
        // as q times the turn.
        const double h = static_cast<float>(0.4f * 0.5f);
        OmRows rows = om_rows(om_product(q, {0.0, std::sin(h), 0.0, std::cos(h)}));
        const double scale[3] = {1.0, 2.0, 3.0};
        for (int i = 0; i < 3; ++i)
            for (double& e : rows[i]) e *= scale[i];
        // The exchange happens after scaling, so the z-scaled row ends in row 1.
        std::swap(rows[1], rows[2]);
        for (std::uint32_t i = 0; i < 3; ++i) {
            for (std::uint32_t j = 0; j < 3; ++j)
                EXPECT_NEAR(f32_at(om_obj + ob::matrix + 16 * i + 4 * j), rows[i][j], 2e-6) << i << j;
            // Each row's fourth word is 0, and the translation row at +0x30 is checked loosely so
            // that large positions fit.
            EXPECT_EQ(f32_at(om_obj + ob::matrix + 16 * i + 12), 0.0f);
        }
        for (std::uint32_t j = 0; j < 3; ++j) EXPECT_NEAR(f32_at(om_obj + ob::matrix + 0x30 + 4 * j), t[j], 1e-2) << j;
        // The sine of the half-heading is left at 0x80138670.
        EXPECT_EQ(f32_at(0x80138670), std::sin(static_cast<float>(h)));
    }

    bool tilt_window = false;
};

TEST_F(ObjectMatrixTest, TheMatrixTurnsScalesAndPlacesTheObjectWithRowsOneAndTwoExchanged) {
    position({1.0f, 2.0f, 3.0f});
    call(game::obj_matrix_from_quat, {om_obj});
    expect_matrix({0.0, 0.6, 0.0, 0.8}, {1.0, 2.0, 3.0});
}

TEST_F(ObjectMatrixTest, AnObjectFarOutIsBroughtTo20000AlongItsDirection) {
    // The direction is (0.6, 0, 0.8), and 20000 along it gives (12000, 0, 16000), both in the
    // matrix and written back to the position.
    position({18000.0f, 0.0f, 24000.0f});  // 30000 from the origin
    call(game::obj_matrix_from_quat, {om_obj});
    expect_matrix({0.0, 0.6, 0.0, 0.8}, {12000.0, 0.0, 16000.0});
    EXPECT_NEAR(f32_at(om_obj + ob::position), 12000.0f, 1e-2);
    EXPECT_NEAR(f32_at(om_obj + ob::position + 8), 16000.0f, 1e-2);
}

TEST_F(ObjectMatrixTest, WhileTheTiltWindowIsOpenTheTiltReplacesTheOrientation) {
    tilt_window = true;
    std::uint32_t tilted = 0;
    // Writes (0.6, 0, 0, 0.8) into the quaternion at arg 0; arg 1 must be the object.
    fake(game::obj_tilt_quat, [&](std::uint8_t* r, MipsContext* c) {
        tilted = vexo::arg_u32(c, 1);
        const std::uint32_t q = vexo::arg_u32(c, 0);
        vexo::store_f32(r, q, 0.6f);
        vexo::store_f32(r, q + 4, 0.0f);
        vexo::store_f32(r, q + 8, 0.0f);
        vexo::store_f32(r, q + 12, 0.8f);
    });
    call(game::obj_matrix_from_quat, {om_obj});
    EXPECT_EQ(tilted, om_obj);
    expect_matrix({0.6, 0.0, 0.0, 0.8}, {0.0, 0.0, 0.0});
    EXPECT_EQ(f32_at(om_obj + ob::orientation), 0.0f);  // the object's own is left alone
}

// obj_orient_quat yields a quarter turn about y, the object sits at (100, 200, 300), and its floor
// reference is the triangle that obj_offset_to_world must return and write out.
class ObjectOffsetTest : public ObjectMatrixTest {
protected:
    void SetUp() override {
        ObjectMatrixTest::SetUp();
        // A quarter turn about y: (x, y, z) goes to (z, y, -x).
        fake(game::obj_orient_quat, [](std::uint8_t* r, MipsContext* c) {
            const std::uint32_t q = vexo::arg_u32(c, 0);
            vexo::store_f32(r, q, 0.0f);
            vexo::store_f32(r, q + 4, std::sqrt(0.5f));
            vexo::store_f32(r, q + 8, 0.0f);
            vexo::store_f32(r, q + 12, std::sqrt(0.5f));
        });
        position({100.0f, 200.0f, 300.0f});
        put_u32(om_obj + ob::floor_ref, om_triangle);
    }
    std::array<float, 3> out() const { return {f32_at(om_out), f32_at(om_out + 4), f32_at(om_out + 8)}; }
    void expect_out(std::array<float, 3> want) const {
        for (std::uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(f32_at(om_out + 4 * i), want[i], 1e-4) << i;
    }
    void to_world(std::array<float, 3> offset) {
        // The floor triangle comes back both in v0 and through the last argument.
        call(game::obj_offset_to_world,
             {om_obj, om_bits(offset[0]), om_bits(offset[1]), om_bits(offset[2]), om_out, om_floor_out});
        EXPECT_EQ(v0(), om_triangle);
        EXPECT_EQ(u32_at(om_floor_out), om_triangle);
    }
};

TEST_F(ObjectOffsetTest, AnOffsetTurnsWithTheAimOrientation) {
    // (1, 2, 3) turned a quarter about y gives (3, 2, -1).
    call(game::obj_rotate_offset, {om_out, om_obj, om_bits(1.0f), om_bits(2.0f), om_bits(3.0f)});
    expect_out({3.0f, 2.0f, -1.0f});
}

TEST_F(ObjectOffsetTest, AWorldPointIsThePositionPlusTheTurnedOffset) {
    to_world({1.0f, 2.0f, 3.0f});
    // (100, 200, 300) plus the turned (3, 2, -1).
    expect_out({103.0f, 202.0f, 299.0f});
}

TEST_F(ObjectOffsetTest, AnAttachedObjectMirrorsItsOffsetAndUsesTheLinkedMatrixWhenThereIsOne) {
    // With the player-body flag, x and z of the offset are negated: (-1, 2, -3) turns to (-3, 2,
    // 1), giving (97, 202, 301).
    put_u32(om_obj + ob::flags, ob::flag_player_body);
    put_u32(om_obj + ob::linked_object, om_host);
    to_world({1.0f, 2.0f, 3.0f});  // no linked record: (-1, 2, -3) turned by the object's own aim
    expect_out({97.0f, 202.0f, 301.0f});

    // The linked record is the word at host + 0x6DC, with its matrix at + 0x160.
    put_u32(om_host + 0x6DC, om_linked);
    const float m[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 10, 20, 30, 1};
    for (std::uint32_t i = 0; i < 16; ++i) put_f32(om_linked + 0x160 + 4 * i, m[i]);
    to_world({1.0f, 2.0f, 3.0f});  // (-1, 2, -3) through the linked matrix
    // As a row vector: x = 2 + 10 = 12, y = -1 + 20 = 19, z = -3 * 2 + 30 = 24.
    expect_out({12.0f, 19.0f, 24.0f});
}

// The triangle's three vertex pointers are at +4, +8 and +12, and each vertex has y at +4.
// coll_tri_setup writes normal as the triangle normal and returns its address.
class FloorFacingTest : public ObjectMatrixTest {
protected:
    void SetUp() override {
        ObjectMatrixTest::SetUp();
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::uint32_t v = om_triangle + 0x40 + 0x10 * i;
            put_u32(om_triangle + 4 + 4 * i, v);
            put_f32(v + 4, i == 0 ? 5.0f : (i == 1 ? 1.0f : 3.0f));  // span 1 .. 5
        }
        put_u32(om_obj + ob::floor_ref, om_triangle);
        fake(game::coll_tri_setup, [this](std::uint8_t* r, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), om_triangle);
            const std::uint32_t n = vexo::arg_u32(c, 0);
            vexo::store_f32(r, n, normal[0]);
            vexo::store_f32(r, n + 4, normal[1]);
            vexo::store_f32(r, n + 8, normal[2]);
            vexo::return_s32(c, static_cast<std::int32_t>(n));
        });
    }
    // Sets height and heading, runs the test, and returns v0, where 1 means pass.
    std::uint32_t test(float y, float heading) {
        put_f32(om_obj + ob::position + 4, y);
        put_f32(om_obj + ob::heading, heading);
        call(game::obj_floor_facing_test, {om_obj});
        return v0();
    }
    std::array<float, 3> normal{0.0f, 1.0f, 1.0f};
};

TEST_F(FloorFacingTest, TheObjectMustStandInTheSpanAndFaceIntoTheTriangle) {
    // Heading 0 faces +z: d = -n.z = -1, below the threshold -0.25.
    EXPECT_EQ(test(3.0f, 0.0f), 1u);
    EXPECT_EQ(test(1.0f, 0.0f), 1u);  // the bottom and the top pass
    EXPECT_EQ(test(5.0f, 0.0f), 1u);
    EXPECT_EQ(test(0.999f, 0.0f), 0u);
    EXPECT_EQ(test(5.001f, 0.0f), 0u);
    // Heading pi faces -z, so d = +1.
    EXPECT_EQ(test(3.0f, 3.14159265f), 0u);  // facing away: d = +1
    normal = {0.0f, 1.0f, 0.25f};
    EXPECT_EQ(test(3.0f, 0.0f), 0u);  // d = -0.25 is not below the threshold
    // Without a floor reference the test fails.
    put_u32(om_obj + ob::floor_ref, 0);
    EXPECT_EQ(test(3.0f, 0.0f), 0u);
}

TEST_F(ObjectMatrixTest, TheSizeIsTheScaledLengthOfTheScale) {
    call(game::obj_scale_magnitude, {om_obj});
    // Scale (1, 2, 3) squares to 14, halved to 7, and sqrt(7) is the size.
    EXPECT_FLOAT_EQ(f0(), std::sqrt(0.5f * 14.0f));
}

}  // namespace
}  // namespace routines_test
