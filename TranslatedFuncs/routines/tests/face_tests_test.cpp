// Plane crossings of a segment, containment of a point in a face with and without a margin,
// the horizontal disc and the distance to a segment.

#include <cmath>

#include "face_fixture.hpp"

namespace face_test {
namespace {

namespace h = game::sweep::hit;

// Each case rebuilds a floor at height 0 and expects the fraction start height over the height
// lost. For example, 2 / (2 - (-2)) gives 0.5, 4 / (4 - 2) gives 2 and -1 / (-1 - (-3)) gives
// -0.5. So a crossing counts whenever the segment moves against the normal, even when the fraction
// lies outside 0 to 1.
TEST_F(FaceTest, CrossFractionIsJudgedOnlyFromTheFront) {
    struct Case {
        const char* what;
        Vec3 p0, p1;
        std::int32_t response;
        std::uint32_t crosses;
        float written;  // NAN: nothing written
    };
    const Case cases[] = {
        {"down through the plane", {0, 2, 0}, {0, -2, 0}, 1, 1, 0.5f},
        {"stops short: t above 1", {0, 4, 0}, {0, 2, 0}, 1, 1, 2.0f},
        {"starts behind, going deeper: t below 0", {0, -1, 0}, {0, -3, 0}, 1, 1, -0.5f},
        {"from behind towards the front", {0, -2, 0}, {0, 2, 0}, 1, 0, 7.5f},
        {"along a parallel plane", {0, 1, 0}, {3, 1, 0}, 1, 0, 7.5f},
        {"inactive face", {0, 2, 0}, {0, -2, 0}, 0, 0, NAN},
    };
    for (const Case& c : cases) {
        make_floor(face, 0.0f, 1, c.response);
        // 99 marks an untouched slot, so a case whose written value is NAN proves that nothing was
        // stored.
        put_f32(fraction_out, 99.0f);
        call(game::coll_face_cross_fraction, {face, point(0, c.p0), point(1, c.p1), fraction_out});
        EXPECT_EQ(v0(), c.crosses) << c.what;
        EXPECT_FLOAT_EQ(f32_at(fraction_out), std::isnan(c.written) ? 99.0f : c.written) << c.what;
    }
}

// The floor is at height 1, so (0,3,0) to (4,-1,2) has t = 2 / 4 = 0.5, and its point is halfway
// at (2,1,1).
TEST_F(FaceTest, CrossPointIsWrittenOnlyOnACrossing) {
    make_floor(face, 1.0f);
    const std::uint32_t out = point(5, {9, 9, 9});
    call(game::coll_face_cross_point, {face, point(0, {0, 3, 0}), point(1, {4, -1, 2}), out});
    EXPECT_EQ(v0(), 1u);
    expect_vec(out, {2, 1, 1});
    // The 9s are reset because the first call overwrote them, and the second call must be seen to
    // leave them.
    put_vec(out, {9, 9, 9});
    call(game::coll_face_cross_point, {face, point(0, {0, -3, 0}), point(1, {4, 1, 2}), out});
    EXPECT_EQ(v0(), 0u);
    expect_vec(out, {9, 9, 9}, "a crossing from behind writes nothing");
}

TEST_F(FaceTest, ContainmentOfPointsInAFace) {
    struct Case {
        Vec3 p;
        std::uint32_t inside;
    };
    const Case square[] = {
        {{0, 0, 0}, 1},   {{0.9f, 0, -0.9f}, 1}, {{1, 0, 0}, 1},  {{-1, 0, 1}, 1},
        {{1.01f, 0, 0}, 0}, {{-1.01f, 0, 0}, 0}, {{0, 0, 1.01f}, 0}, {{0, 0, -1.01f}, 0},
    };
    make_floor(face);
    for (const Case& c : square) {
        call(game::coll_face_contains, {face, point(0, c.p)});
        EXPECT_EQ(v0(), c.inside) << c.p.x << " " << c.p.z;
        call(game::coll_face_contains_margin, {face, point(0, c.p), bits(0.0f)});
        EXPECT_EQ(v0(), c.inside) << "radius 0 is as strict: " << c.p.x << " " << c.p.z;
        call(game::coll_face_contains_margin, {face, point(0, c.p), bits(-1.0f)});
        EXPECT_EQ(v0(), c.inside) << "so is a negative radius: " << c.p.x << " " << c.p.z;
    }
    // A triangle: only its three edges bound it.
    make_face(face, {{0, 0, 0}, {2, 0, 0}, {0, 0, 2}}, {0, 1, 0});
    call(game::coll_face_contains, {face, point(0, {0.5f, 0, 0.5f})});
    EXPECT_EQ(v0(), 1u);
    call(game::coll_face_contains, {face, point(0, {1.5f, 0, 1.5f})});
    EXPECT_EQ(v0(), 0u);
    // Faces of zero or one vertex contain every point.
    for (std::uint32_t n : {0u, 1u}) {
        make_floor(face);
        // Only the count is overwritten, so the floor's vertices stay in memory but are ignored.
        put_u32(face + h::vertex_count, n);
        call(game::coll_face_contains, {face, point(0, {50, 0, 50})});
        EXPECT_EQ(v0(), 1u) << n;
        call(game::coll_face_contains_margin, {face, point(0, {50, 0, 50}), bits(0.0f)});
        EXPECT_EQ(v0(), 1u) << n;
    }
}

// Response 1 uses the band rule: a point may lie up to the radius beyond every edge. Kinds 3 and 4
// use the capsule rule: distance to the nearest edge point. (1.4, 1.4) is 0.4 beyond each edge but
// sqrt(0.32) ≈ 0.57 from the corner. So only the band accepts it.
TEST_F(FaceTest, MarginForgivesASquareNearCornersByTheBandRuleAndADiscByTheCapsuleRule) {
    struct Case {
        Vec3 p;
        std::uint32_t band;
        std::uint32_t capsule;
    };
    // Square |x|, |z| <= 1, radius 0.5.
    const Case cases[] = {
        {{1.4f, 0, 0}, 1, 1},        // beyond one edge, within the radius
        {{1.6f, 0, 0}, 0, 0},        // beyond the radius
        {{1.3f, 0, 1.3f}, 1, 1},     // near the corner: 0.42 from it
        {{1.4f, 0, 1.4f}, 1, 0},     // 0.57 from the corner, 0.4 beyond each edge
        {{1.3f, 0, 1.6f}, 0, 0},     // past the band's end along the edge
        {{-1.45f, 0, -1.45f}, 1, 0},
    };
    for (const Case& c : cases) {
        make_floor(face, 0.0f, 1);
        call(game::coll_face_contains_margin, {face, point(0, c.p), bits(0.5f)});
        EXPECT_EQ(v0(), c.band) << "band " << c.p.x << " " << c.p.z;
        for (std::int32_t capsule_kind : {3, 4}) {
            make_floor(face, 0.0f, capsule_kind);
            call(game::coll_face_contains_margin, {face, point(0, c.p), bits(0.5f)});
            EXPECT_EQ(v0(), c.capsule) << "capsule " << capsule_kind << " " << c.p.x << " " << c.p.z;
        }
    }
}

// The disc has centre (1,5,1) and radius 2. (3,-9,1) lies exactly 2 away in x and z, so the rim
// counts. (2.5,5,2.5) lies sqrt(4.5) ≈ 2.12 away, so it is out.
TEST_F(FaceTest, DiscContainsItsRimAndIgnoresHeight) {
    const std::uint32_t centre = point(0, {1, 5, 1});
    struct Case {
        Vec3 p;
        std::uint32_t inside;
    };
    const Case cases[] = {{{3, -9, 1}, 1}, {{1, 100, -1}, 1}, {{2.5f, 5, 2.5f}, 0}, {{1, 5, 1}, 1}};
    for (const Case& c : cases) {
        call(game::coll_disc_contains_xz, {0, centre, bits(2.0f), point(1, c.p)});
        EXPECT_EQ(v0(), c.inside) << c.p.x << " " << c.p.z;
    }
}

// Off the ends the distance is to the nearer endpoint. (7,0,4) to B (4,0,0) is sqrt(9 + 16) = 5. A
// one-point segment gives the plain point distance, sqrt(9 + 16) = 5.
TEST_F(FaceTest, PointSegmentDistanceMeasuresToTheNearestPointOfTheSegment) {
    struct Case {
        Vec3 a, b, p;
        float distance;
    };
    const Case cases[] = {
        {{0, 0, 0}, {4, 0, 0}, {2, 3, 0}, 3.0f},   // across the middle
        {{0, 0, 0}, {4, 0, 0}, {-3, 4, 0}, 5.0f},  // before A
        {{0, 0, 0}, {4, 0, 0}, {7, 0, 4}, 5.0f},   // beyond B
        {{1, 1, 1}, {1, 1, 1}, {1, 4, 5}, 5.0f},   // a segment of one point
    };
    for (const Case& c : cases) {
        call(game::math_point_segment_dist, {point(0, c.a), point(1, c.b), point(2, c.p)});
        EXPECT_FLOAT_EQ(f0(), c.distance) << c.p.x << " " << c.p.y << " " << c.p.z;
    }
}

}  // namespace
}  // namespace face_test
