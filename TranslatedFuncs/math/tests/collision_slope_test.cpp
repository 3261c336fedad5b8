// Slope and orientation queries of a triangle: the pull down a slope, the climb and slope
// angle between two points, tilts, edge headings, the crossing of a segment with the
// plane, and the top of a wall.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "collision_fixture.hpp"

namespace {

using namespace math_test;

constexpr float half_pi = std::numbers::pi_v<float> / 2;

class CollisionSlopeTest : public CollisionTest {
protected:
    void SetUp() override {
        CollisionTest::SetUp();
        // The trig table is replaced by a plain acos of $f12 into $f0, so the angles below can be
        // checked against std::acos.
        fake(game::math_trig_table,
             [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, std::acos(vexo::fpr_f32(c, 12))); });
        // Triangle 0: a floor rising along x (y = x / 2); triangle 1: level at y = 0.
        put_vertex(0, 0, 0, 0);
        put_vertex(1, 0, 0, 10);
        put_vertex(2, 10, 5, 0);
        put_vertex(3, 10, 0, 0);
        put_triangle(0, 0, {0, 1, 2});
        put_triangle(1, 0, {0, 1, 3});
        put_f32(0x800FA478, 1.0f);
        put_f32(0x800FA47C, 1.0f);
        // 0.75 is the value coll_tri_climb_factor is expected to return when the path does not
        // climb.
        put_f32(0x800FA490, 0.75f);
        put_f32(0x800FA4A0, 1.0f);
        put_f32(0x800FA4A4, -1.0f);
        put_f32(0x800FA4AC, 1.0f);
        put_f32(0x800FA4B0, 1.0f);
        put_f32(0x800FA4B4, 0.5f);
        put_f32(0x800FA518, -1.0f);
        put_f32(0x800FA51C, 0.5f);
    }
    float two_points(MipsFunction f, std::uint32_t tri, float x1, float z1, float x2, float z2) {
        call(f, {tri, arg(x1), arg(z1), arg(x2), arg(z2)});
        return f0();
    }
};

TEST_F(CollisionSlopeTest, SlideIsZeroOnLevelGroundAndPointsDownhillOnASlope) {
    // The call returns the output address. The slope result equals (0, −10, 0) with its part along
    // the unit normal n = (−1, 2, 0) / √5 removed: (0, −10, 0) − (−4) · n · √5 / √5 gives (−4, −2,
    // 0). Level ground, or a null triangle, gives zero.
    call(game::coll_tri_slide_vector, {v_out, triangle(1), arg(-10.0f)});
    EXPECT_EQ(v0(), v_out);
    EXPECT_EQ(vec_at(v_out), (Vec{0, 0, 0}));
    call(game::coll_tri_slide_vector, {v_out, triangle(0), arg(-10.0f)});
    const Vec w = vec_at(v_out);
    EXPECT_NEAR(w[0], -4.0f, 1e-5f);
    EXPECT_NEAR(w[1], -2.0f, 1e-5f);
    EXPECT_EQ(w[2], 0.0f);
    call(game::coll_tri_slide_vector, {v_out, 0, arg(-10.0f)});
    EXPECT_EQ(vec_at(v_out), (Vec{0, 0, 0}));
}

TEST_F(CollisionSlopeTest, SlopeAngleChangesSignWithTheDirectionAndClimbNeedsAClimb) {
    // Moving along +x from x 2 to x 8 climbs 3 over 6, so the angle is atan 0.5. Reversing the
    // direction negates it, and no movement or a null triangle gives 0.
    const float up = two_points(game::coll_tri_slope_angle, triangle(0), 2, 5, 8, 5);
    EXPECT_NEAR(up, std::atan(0.5f), 1e-6f);
    EXPECT_EQ(two_points(game::coll_tri_slope_angle, triangle(0), 8, 5, 2, 5), -up);
    EXPECT_EQ(two_points(game::coll_tri_slope_angle, triangle(0), 2, 5, 2, 5), 0.0f);
    EXPECT_EQ(two_points(game::coll_tri_slope_angle, 0, 2, 5, 8, 5), 0.0f);
    // Only an uphill path gives a cosine of the slope angle. Downhill or zero movement falls back
    // to the 0.75 set in SetUp.
    EXPECT_NEAR(two_points(game::coll_tri_climb_factor, triangle(0), 2, 5, 8, 5), std::cos(std::atan(0.5f)), 1e-6f);
    EXPECT_EQ(two_points(game::coll_tri_climb_factor, triangle(0), 8, 5, 2, 5), 0.75f);
    EXPECT_EQ(two_points(game::coll_tri_climb_factor, triangle(0), 2, 5, 2, 5), 0.75f);
}

TEST_F(CollisionSlopeTest, TiltTurnsUpOntoTheNormal) {
    call(game::coll_tri_tilt_quat, {v_out, triangle(1)});
    EXPECT_EQ(quat_at(v_out), (Quat{0, 0, 0, 1}));
    // The slope's unit normal (−1, 2, 0) / √5 makes an angle of acos(2 / √5) with up. The
    // quaternion holds the sine and cosine of half that angle in its z and w parts, and the z part
    // is also stored at 0x80138670.
    call(game::coll_tri_tilt_quat, {v_out, triangle(0)});
    const float h = std::acos(2.0f / std::sqrt(5.0f)) * 0.5f;
    const Quat q = quat_at(v_out);
    EXPECT_EQ(q[0], 0.0f);
    EXPECT_NEAR(q[2], std::sin(h), 1e-6f);
    EXPECT_NEAR(q[3], std::cos(h), 1e-6f);
    EXPECT_EQ(f32_at(0x80138670), q[2]);
}

TEST_F(CollisionSlopeTest, EdgeHeadingsByDirection) {
    // Edges of triangle 0: V1 → V2 runs toward +z, V2 → V3 toward −z and +x, V3 → V1 toward −x.
    put_vertex(4, 0, 0, 10);
    put_vertex(5, 0, 0, 0);
    put_vertex(6, 10, 0, 0);
    put_triangle(2, 0, {4, 5, 6});
    struct Case {
        std::uint32_t tri, edge;
        float heading;
    };
    const Case cases[] = {
        {triangle(0), 0, -half_pi},  // toward +z: negative
        {triangle(2), 0, half_pi},   // toward −z: positive
        {triangle(2), 1, -0.0f},     // along +x (dz = 0): −acos(1)
        {triangle(0), 2, -std::numbers::pi_v<float>},
    };
    for (const Case& c : cases) {
        call(game::coll_tri_edge_heading, {c.tri, c.edge});
        // Bit patterns are compared so that −0.0 is told apart from 0.0.
        EXPECT_EQ(bits(f0()), bits(c.heading)) << c.edge;
    }
}

TEST_F(CollisionSlopeTest, ASegmentCrossesThePlaneOnlyFromTheFrontInsideTheBound) {
    struct Case {
        std::array<float, 6> segment;
        std::uint32_t result;
        float written;
    };
    // On the level triangle, a segment from y 2 to y −2 crosses at t 0.5 and returns 0 while still
    // writing 0.5. One from y 2 to y −6 crosses at 0.25 and returns 1. Parallel and rising
    // segments write −1.
    const Case cases[] = {
        {{1, 2, 1, 1, -2, 1}, 0, 0.5f},  // crossing exactly at the bound
        {{1, 2, 1, 1, -6, 1}, 1, 0.25f},
        {{1, 2, 1, 5, 2, 1}, 0, -1.0f},  // parallel
        {{1, -2, 1, 1, 2, 1}, 0, -1.0f}, // from behind
    };
    for (const Case& c : cases) {
        put_floats(v_a, c.segment);
        call(game::coll_tri_seg_plane, {triangle(1), v_a, v_a + 12, v_out});
        EXPECT_EQ(v0(), c.result);
        EXPECT_EQ(f32_at(v_out), c.written);
    }
    put_f32(v_out, 9.0f);
    // With a null triangle the variant returns 0 and leaves the output untouched.
    call(game::coll_tri_seg_plane_a, {0, v_a, v_a + 12, v_out});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(f32_at(v_out), 9.0f);
}

TEST_F(CollisionSlopeTest, WallTopTakesOnlySteepNeighboursStrictlyInsideTheWidenedBox) {
    put_f64(0x800FA4E0, 1.0);
    // Base triangle 3 over [0, 10]² at height 2; widened to [−1, 11]².
    for (std::uint32_t v = 10; v < 19; ++v) put_vertex(v, 0, 0, 0);
    put_vertex(10, 0, 2, 0);
    put_vertex(11, 0, 2, 10);
    put_vertex(12, 10, 2, 0);
    put_vertex(13, 2, 50, 2);  // inside
    put_vertex(14, 8, 0, 8);
    put_vertex(15, 2, 0, 8);
    put_vertex(16, -1, 99, 2);  // on the widened border
    put_vertex(17, 5, 0, 5);
    put_triangle(4, 0x0008, {13, 14, 15});
    put_triangle(5, 0x0008, {16, 17, 17});
    put_triangle(6, 0, {13, 13, 13});  // not steep
    // Neighbour 5 is flagged steep but its vertex lies on the widened border. Neighbour 6 is not
    // flagged. Only neighbour 4, with vertex 13 at height 50 strictly inside, counts.
    put_triangle(3, 0, {10, 11, 12}, {triangle(5), triangle(6), triangle(4)});
    call(game::coll_tri_wall_top, {triangle(3)});
    EXPECT_EQ(f0(), 50.0f);
    // Byte 0x18 is the third neighbour slot (triangle 4). Without it, no neighbour qualifies and
    // the base height 2 is returned.
    put_u32(triangle(3) + 0x18, 0);
    call(game::coll_tri_wall_top, {triangle(3)});
    EXPECT_EQ(f0(), 2.0f);
}

TEST_F(CollisionSlopeTest, WallYawIsZeroForTrianglesThatAreNotWalls) {
    call(game::coll_tri_wall_yaw, {triangle(0)});
    EXPECT_EQ(f0(), 0.0f);
    // Setting flag 0x0008 makes the same triangle count as a wall, so a yaw is computed from its
    // normal.
    put_u16(triangle(0) + 2, 0x0008);
    call(game::coll_tri_wall_yaw, {triangle(0)});
    EXPECT_NEAR(f0(), -half_pi, 1e-6f);  // n = (−50, 100, 0): faces −x
}

}  // namespace
