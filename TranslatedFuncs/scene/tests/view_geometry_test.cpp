// View volumes: planes from points and from an eye with four far corners, segment
// crossings, and points, point lists and boxes against the planes.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

// Exercises the view-volume routines on planes stored as a normal and a distance, four floats 16
// bytes apart, where a point is inside when normal · point <= distance. Helpers write planes and
// 12-byte points into fixed memory, build a unit cube of six planes with the far plane in slot 2,
// and run the single-point test. The tests check planes built from three points and from an eye
// with four corners, the segment crossing parameter and signed distance, and the point-list and
// box tests with and without the far plane.
constexpr std::uint32_t plane_set = 0x80300000;
constexpr std::uint32_t points = 0x80301000;
constexpr std::uint32_t box = 0x80302000;
// Multiplies the normal and distance of a plane built from three points.
constexpr std::uint32_t single_plane_scale = 0x800FB244;
// Returned by the crossing routine when the segment runs parallel to the plane.
constexpr std::uint32_t parallel_result = 0x800FB248;

struct Point {
    float x, y, z;
};

class ViewGeometryTest : public testkit::GameTest {
protected:
    void put_plane(std::uint32_t at, float nx, float ny, float nz, float d) {
        put_f32(at, nx);
        put_f32(at + 4, ny);
        put_f32(at + 8, nz);
        put_f32(at + 12, d);
    }
    void put_points(std::uint32_t at, std::initializer_list<Point> list) {
        for (const Point& p : list) {
            put_f32(at, p.x);
            put_f32(at + 4, p.y);
            put_f32(at + 8, p.z);
            at += 12;
        }
    }
    // The cube |x|, |y|, |z| <= 1; plane 2, the far plane, is z <= 1.
    void put_unit_cube() {
        put_plane(plane_set + 0x00, 1, 0, 0, 1);
        put_plane(plane_set + 0x10, -1, 0, 0, 1);
        put_plane(plane_set + 0x20, 0, 0, 1, 1);
        put_plane(plane_set + 0x30, 0, 1, 0, 1);
        put_plane(plane_set + 0x40, 0, -1, 0, 1);
        put_plane(plane_set + 0x50, 0, 0, -1, 1);
    }
    // Normal part only; tests compare it with the plane's stored distance.
    float dot_plane(std::uint32_t plane, Point p) {
        return f32_at(plane) * p.x + f32_at(plane + 4) * p.y + f32_at(plane + 8) * p.z;
    }
    bool point_in_set(Point p) {
        put_points(points, {p});
        call(game::view_point_in_frustum, {plane_set, points});
        // A result of 1 means every plane holds the point.
        return v0() == 1;
    }
};

TEST_F(ViewGeometryTest, PlaneThroughThreePointsIsScaledAndDegenerateNormalsStay) {
    put_f32(single_plane_scale, 2.0f);
    put_points(points, {{0, 3, 0}, {1, 3, 0}, {1, 3, 1}});
    call(game::view_plane_from_points, {plane_set, points, points + 12, points + 24});
    // Points at y = 3 give the normal (0, 1, 0), scaled by 2 to (0, 2, 0), and the distance 2 * 3
    // = 6.
    EXPECT_EQ(f32_at(plane_set), 0.0f);
    EXPECT_EQ(f32_at(plane_set + 4), 2.0f);
    EXPECT_EQ(f32_at(plane_set + 8), 0.0f);
    EXPECT_EQ(f32_at(plane_set + 12), 6.0f);

    put_points(points, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}});  // on one line
    call(game::view_plane_from_points, {plane_set, points, points + 12, points + 24});
    // Collinear points have a zero cross product, and all four words come out zero despite the
    // scale.
    for (std::uint32_t word : {0u, 4u, 8u, 12u}) EXPECT_EQ(f32_at(plane_set + word), 0.0f) << word;
}

TEST_F(ViewGeometryTest, VolumeFromEyeAndCornersHoldsWhatLiesBetweenThem) {
    for (std::uint32_t c = 0x800FB230; c <= 0x800FB240; c += 4) put_f32(c, 1.0f);
    const Point eye{0, 0, 0};
    put_points(points, {eye, {2, 2, -10}, {-2, 2, -10}, {2, -2, -10}, {-2, -2, -10}});
    call(game::view_float_a, {plane_set, points, points + 12, points + 24, points + 36, points + 48});

    // The four side planes and plane 5 pass through the eye; the far plane in slot 2 passes
    // through a corner at z = -10.
    for (std::uint32_t i : {0u, 1u, 3u, 4u, 5u}) {
        EXPECT_FLOAT_EQ(dot_plane(plane_set + 16 * i, eye), f32_at(plane_set + 16 * i + 12)) << i;
    }
    EXPECT_FLOAT_EQ(dot_plane(plane_set + 0x20, {2, 2, -10}), f32_at(plane_set + 0x2C));
    // Plane 5's normal is the far normal reversed, closing the volume at the eye.
    for (std::uint32_t axis : {0u, 4u, 8u}) EXPECT_EQ(f32_at(plane_set + 0x50 + axis), -f32_at(plane_set + 0x20 + axis));

    EXPECT_TRUE(point_in_set({0, 0, -5}));
    EXPECT_TRUE(point_in_set({1.9f, -1.9f, -9.9f}));
    // One point past each plane: beyond the far corners, behind the eye, and past each side.
    for (Point outside : {Point{0, 0, -11}, Point{0, 0, 1}, Point{3, 0, -5}, Point{-3, 0, -5}, Point{0, 3, -5},
                          Point{0, -3, -5}}) {
        EXPECT_FALSE(point_in_set(outside)) << outside.x << " " << outside.y << " " << outside.z;
    }
}

TEST_F(ViewGeometryTest, PointsOnAPlaneAreInsideAndNaNIsNot) {
    put_unit_cube();
    // A cube corner lies on three planes and still counts as inside.
    EXPECT_TRUE(point_in_set({1, 1, -1}));
    EXPECT_FALSE(point_in_set({1.0001f, 0, 0}));
    // A NaN coordinate fails every comparison, so the point counts as outside.
    EXPECT_FALSE(point_in_set({0, std::numeric_limits<float>::quiet_NaN(), 0}));
}

TEST_F(ViewGeometryTest, SegmentCrossingAndSignedDistance) {
    put_plane(plane_set, 0, 1, 0, 2);
    put_f32(parallel_result, -7.5f);
    put_points(points, {{0, 0, 0}, {0, 4, 0}, {5, 0, 3}});
    // Plane y <= 2 and the segment (0, 0, 0) to (0, 4, 0): t = (2 - 0) / 4 = 0.5.
    call(game::view_ray_plane_t, {plane_set, points, points + 12});
    EXPECT_EQ(f0(), 0.5f);
    call(game::view_ray_plane_t, {plane_set, points, points + 24});  // parallel: no division
    // The stored -7.5 comes back unchanged.
    EXPECT_EQ(f0(), -7.5f);
    // Signed distance of (0, 4, 0) is 4 - 2 = 2, positive beyond the plane.
    call(game::view_plane_distance, {plane_set, points + 12});
    EXPECT_EQ(f0(), 2.0f);
}

TEST_F(ViewGeometryTest, PointListsNeedAPointInsideEachPlane) {
    put_unit_cube();
    put_points(points, {{5, 0, 0}, {-5, 0, 0}, {0, 5, 0}, {0, -5, 0}, {0, 0, 5}, {0, 0, -5}});
    struct Case {
        std::int32_t count;
        std::uint32_t first;
        std::uint32_t with_far, without_far;
    };
    // A result of 0 needs one plane with every listed point beyond it, and a count of 0 or below
    // also gives 0.
    const Case cases[] = {
        {6, points, 1, 1},        // no point inside the cube, yet none of its planes has all beyond it
        {0, points, 0, 0},        // empty list
        {-1, points, 0, 0},
        {1, points + 48, 0, 1},   // only beyond the far plane
        {1, points, 0, 0},        // beyond the plane x <= 1
    };
    for (const Case& c : cases) {
        call(game::view_points_in_frustum, {plane_set, c.count, c.first});
        EXPECT_EQ(v0(), c.with_far) << c.count << " " << c.first;
        call(game::view_points_in_frustum_no_far, {plane_set, c.count, c.first});
        EXPECT_EQ(v0(), c.without_far) << c.count << " " << c.first;
    }
}

TEST_F(ViewGeometryTest, BoxesStraddlingPassAndBoxesBeyondOnePlaneFail) {
    put_unit_cube();
    struct Case {
        Point low, high;
        std::uint32_t visible, below_first_plane;
    };
    // view_helper_a gives 0 only for a box wholly beyond some plane, touching counts as visible,
    // while view_box_below_plane ignores the far plane, as the last case shows.
    const Case cases[] = {
        {{-5, -5, -5}, {5, 5, 5}, 1, 1},   // straddles every plane
        {{0.5f, 0, 0}, {0.6f, 0.1f, 0.1f}, 1, 1},
        {{1, 0, 0}, {3, 1, 1}, 1, 1},       // touches x = 1
        {{2, 0, 0}, {3, 1, 1}, 0, 0},       // beyond x <= 1
        {{0, 0, 1.5f}, {0.5f, 0.5f, 4}, 0, 1},  // beyond the far plane only
    };
    for (const Case& c : cases) {
        put_points(box, {c.low, c.high});
        call(game::view_helper_a, {plane_set, box});
        EXPECT_EQ(v0(), c.visible) << c.low.x << " " << c.low.z;
        call(game::view_box_below_plane, {plane_set, box});
        EXPECT_EQ(v0(), c.below_first_plane) << c.low.x << " " << c.low.z;
    }
}

}  // namespace
