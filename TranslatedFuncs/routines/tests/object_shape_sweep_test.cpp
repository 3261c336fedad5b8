// A sweep against another object's box or cylinder: which faces the motion tests, the kinds
// they report, the nearest of them, and the filters that turn the test off.

#include "shape_fixture.hpp"

namespace face_test {
namespace {

namespace h = game::sweep::hit;
namespace q = game::sweep::query;

// Filter record the query points at. SetUp sets its response byte to 1; the filter test sets it to
// 0 to switch the shape test off.
constexpr std::uint32_t shape_filter = 0x80408000;
// Hit record handed to the stand-alone face sweeps. Only its response word is set, to 2, before
// the box branch.
constexpr std::uint32_t prepared_face = 0x80409000;

class ObjectShapeSweepTest : public ShapeTest {
protected:
    void SetUp() override {
        ShapeTest::SetUp();
        // The mover stands at the origin with a size entry of 0.5. shape_b, also 0.5, is the value
        // the cylinder comment calls the query's radius: it moves the side from radius 1 out to
        // 1.5.
        mover = shaped(1, 0, {0, 0, 0}, 0, 0, 0, 0);
        sizes[mover] = {0.5f, 0.0f, 0.0f};
        put_u32(query + q::mover, mover);
        put_u32(query + q::filter, shape_filter);
        put_u8(shape_filter + game::sweep::filter::response, 1);
        put_f32(query + q::shape_b, 0.5f);
    }
    // Box half sizes 2 grown by 1.5 x 0.5: |x|, |z| <= 2.75, y from 0 to 2.
    std::uint32_t box_obstacle(std::uint16_t type = 2) { return shaped(0, type, {0, 0, 0}, 0, 4, 2, 4); }
    // Cylinder of radius 1 and height 2; with the query's radius 0.5 its side is at 1.5.
    std::uint32_t cylinder_obstacle() { return shaped(0, 1, {0, 0, 0}, 1, 0, 2, 0); }

    std::uint32_t mover = 0;
};

// One sweep from start to end, with its expected hit kind (9 the top or top cap, 2 the bottom, 3 a
// side, 0 no hit), fraction along the segment and normal.
struct Case {
    const char* what;
    Vec3 start, end;
    std::uint32_t kind;  // 0: no hit
    float t;
    Vec3 normal;
};

TEST_F(ObjectShapeSweepTest, BoxFacesByMotion) {
    // Fractions come from the grown box. Down from y 5 to -1 meets the top at y 2 after 3 of 6
    // units: 0.5. From x -5 to 1 the face at x -2.75 lies 2.25 of 6 along: 0.375. In the mixed
    // case the point at 0.375 is still at y 2.25, above the box, so the top at t 0.5 (x -2) is met
    // first.
    const Case cases[] = {
        {"down onto the top", {0, 5, 0}, {0, -1, 0}, 9, 0.5f, {0, 1, 0}},
        {"up into the bottom", {0, -3, 0}, {0, 1, 0}, 2, 0.75f, {0, -1, 0}},
        {"sideways into the x minimum", {-5, 1, 0}, {1, 1, 0}, 3, 0.375f, {-1, 0, 0}},
        {"sideways into the z maximum", {0, 1, 5}, {0, 1, -1}, 3, 0.375f, {0, 0, 1}},
        {"down and sideways: the top is met", {-5, 3, 0}, {1, 1, 0}, 9, 0.5f, {0, 1, 0}},
        {"down and sideways: a side is met", {-5, 1.5f, 0}, {1, 0.5f, 0}, 3, 0.375f, {-1, 0, 0}},
        {"no motion", {0, 5, 0}, {0, 5, 0}, 0, 0, {}},
        {"purely up above the box", {0, 3, 0}, {0, 5, 0}, 0, 0, {}},
        {"passing beside", {-5, 1, 3}, {5, 1, 3}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        const std::uint32_t t = box_obstacle();
        make_segment(c.start, c.end);
        call(game::sweep_obj_shape, {query, t});
        EXPECT_EQ(u32_at(query + q::hit + h::kind), c.kind) << c.what;
        if (c.kind == 0) continue;
        EXPECT_FLOAT_EQ(f32_at(query + q::best_fraction), c.t) << c.what;
        expect_vec(query + q::hit + h::normal, c.normal, c.what);
        EXPECT_EQ(u32_at(query + q::hit + h::object), t) << c.what;
        EXPECT_EQ(u32_at(query + q::hit + h::response), 2u) << c.what;
        // Box faces report element -1, no surface flags and response 2 for every hit.
        EXPECT_EQ(u32_at(query + q::hit + h::element), 0xFFFFFFFFu) << c.what;
        EXPECT_EQ(u32_at(query + q::hit + h::surface_flags), 0u) << c.what;
    }
}

TEST_F(ObjectShapeSweepTest, CylinderSideAndCaps) {
    // From x -5 the side at radius 1.5 lies 3.5 of 6 along. The normal is expected with length
    // 1.5, not unit length. The cap point (1.4, 1.4) is inside the square |x|, |z| <= 1.5 but
    // about 1.98 from the axis, so it misses.
    const Case cases[] = {
        {"sideways into the side", {-5, 1, 0}, {1, 1, 0}, 3, 3.5f / 6, {-1.5f, 0, 0}},
        {"sideways over the top", {-5, 2.5f, 0}, {1, 2.5f, 0}, 0, 0, {}},
        {"down onto the cap", {0.5f, 4, 0.5f}, {0.5f, 0, 0.5f}, 9, 0.5f, {0, 1, 0}},
        {"down onto the cap's square outside its disc", {1.4f, 4, 1.4f}, {1.4f, 0, 1.4f}, 0, 0, {}},
        {"up into the bottom cap", {0, -2, 0}, {0, 2, 0}, 2, 0.5f, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        const std::uint32_t t = cylinder_obstacle();
        make_segment(c.start, c.end);
        call(game::sweep_obj_shape, {query, t});
        EXPECT_EQ(u32_at(query + q::hit + h::kind), c.kind) << c.what;
        if (c.kind == 0) continue;
        // A tolerance is used because 3.5/6 has no exact float.
        EXPECT_NEAR(f32_at(query + q::best_fraction), c.t, 1e-5f) << c.what;
        expect_vec(query + q::hit + h::normal, c.normal, c.what);
        EXPECT_EQ(u32_at(query + q::hit + h::object), t) << c.what;
    }
}

TEST_F(ObjectShapeSweepTest, NothingIsTestedForTheseFiltersAndShapes) {
    struct Setting {
        const char* what;
        std::uint32_t filter;
        std::uint8_t byte;
        std::uint16_t type;
    };
    const Setting settings[] = {
        {"the fixed filter without object shapes", game::sweep::filter::no_object_shapes, 1, 2},
        {"filter byte 0", shape_filter, 0, 2},
        {"unknown shape type", shape_filter, 1, 3},
        {"no shape", shape_filter, 1, 0},
    };
    for (const Setting& s : settings) {
        // The fixed filter's byte is 1 in every round. So the first setting shows that the fixed
        // filter itself, not its byte, stops the test.
        put_u8(game::sweep::filter::no_object_shapes + game::sweep::filter::response, 1);
        put_u8(shape_filter + game::sweep::filter::response, s.byte);
        put_u32(query + q::filter, s.filter);
        const std::uint32_t t = box_obstacle(s.type);
        make_segment({0, 5, 0}, {0, -1, 0});
        call(game::sweep_obj_shape, {query, t});
        EXPECT_EQ(u32_at(query + q::hit + h::kind), 0u) << s.what;
        // When nothing is tested the kind stays 0 and the best fraction stays at 2.0.
        EXPECT_EQ(f32_at(query + q::best_fraction), 2.0f) << s.what;
    }
}

TEST_F(ObjectShapeSweepTest, AnEarlierNearerHitStays) {
    const std::uint32_t t = box_obstacle();
    make_segment({0, 5, 0}, {0, -1, 0});
    // A hit already recorded at fraction 0.3 is nearer than the top at 0.5, so kind 8 and 0.3
    // stay.
    put_u32(query + q::hit + h::kind, 8);
    put_f32(query + q::best_fraction, 0.3f);
    call(game::sweep_obj_shape, {query, t});
    EXPECT_EQ(u32_at(query + q::hit + h::kind), 8u);
    EXPECT_FLOAT_EQ(f32_at(query + q::best_fraction), 0.3f);
}

TEST_F(ObjectShapeSweepTest, StandAloneBranchesReportAnyHit) {
    const std::uint32_t box = box_obstacle();
    // The corners are prepared first and the face sweeps read them. Each sweep returns 1 when its
    // segment hits and 0 when it misses.
    call(game::coll_obj_box_corners, {box, corners, query, mover});
    put_u32(prepared_face + h::response, 2);
    make_segment({-5, 1, 0}, {1, 1, 0});
    call(game::sweep_obj_box_faces, {query, 0, corners, prepared_face});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(query + q::hit + h::kind), 3u);
    make_segment({-5, 1, 3}, {5, 1, 3});
    call(game::sweep_obj_box_faces, {query, 0, corners, prepared_face});
    EXPECT_EQ(v0(), 0u);

    const std::uint32_t cylinder = cylinder_obstacle();
    call(game::coll_obj_box_corners, {cylinder, corners, query, mover});
    make_segment({0.5f, 4, 0.5f}, {0.5f, 0, 0.5f});
    call(game::sweep_obj_cylinder_faces, {query, cylinder, corners, prepared_face});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(query + q::hit + h::kind), 9u);
    // The point (5, 5) is outside the disc and the grown square alike, so the downward segment
    // misses.
    make_segment({5, 4, 5}, {5, 0, 5});
    call(game::sweep_obj_cylinder_faces, {query, cylinder, corners, prepared_face});
    EXPECT_EQ(v0(), 0u);
}

}  // namespace
}  // namespace face_test
