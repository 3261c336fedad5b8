// Face normals, the six faces of a box, a point against a plane, the quad seen from above, the
// plane's height and its slope along a path.

#include <cmath>

#include "../collision_shape_records.hpp"
#include "face_fixture.hpp"

namespace face_test {
namespace {

namespace h = game::sweep::hit;

constexpr std::uint32_t corners = 0x80405000;
constexpr std::uint32_t slope_upper = 0x800F8C0C;
constexpr std::uint32_t slope_lower = 0x800F8C10;

class FaceGeometryTest : public FaceTest {
protected:
    // The corners of the box x in [x0, x1], y in [y0, y1], z in [z0, z1] laid out as the corner
    // routine lays them out: c0..c3 on top, c(i+4) under c(i).
    void make_box(float x0, float x1, float y0, float y1, float z0, float z1) {
        const Vec3 c[8] = {{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0},
                           {x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}, {x0, y0, z0}};
        for (std::uint32_t i = 0; i < 8; ++i) put_vec(corners + game::box_corners::corner(i), c[i]);
    }
};

TEST_F(FaceGeometryTest, BoxFacesCarryTheirCornersAndPointOutwards) {
    put_f32(normal_length, 2.0f);
    make_box(-1, 2, 0, 3, -4, 5);
    struct Case {
        MipsFunction builder;
        const char* what;
        Vec3 normal;
        float fixed;  // the coordinate every vertex shares
        int axis;
    };
    const Case cases[] = {
        {game::coll_box_face_top, "top", {0, 2, 0}, 3, 1},     {game::coll_box_face_bottom, "bottom", {0, -2, 0}, 0, 1},
        {game::coll_box_face_zmin, "zmin", {0, 0, -2}, -4, 2}, {game::coll_box_face_zmax, "zmax", {0, 0, 2}, 5, 2},
        {game::coll_box_face_xmin, "xmin", {-2, 0, 0}, -1, 0}, {game::coll_box_face_xmax, "xmax", {2, 0, 0}, 2, 0},
    };
    for (const Case& c : cases) {
        put_u32(face + h::kind, 77);
        call(c.builder, {face, corners});
        EXPECT_EQ(u32_at(face + h::vertex_count), 4u) << c.what;
        expect_vec(face + h::normal, c.normal, c.what);
        for (std::uint32_t i = 0; i < 4; ++i) {
            const Vec3 v = vec_at(face + h::vertex(i));
            const float coords[3] = {v.x, v.y, v.z};
            EXPECT_EQ(coords[c.axis], c.fixed) << c.what << " vertex " << i;
        }
        EXPECT_EQ(u32_at(face + h::kind), 77u) << c.what << ": nothing else of the record is touched";
        // Every vertex is a distinct corner of the box.
        for (std::uint32_t i = 0; i < 4; ++i)
            for (std::uint32_t j = i + 1; j < 4; ++j) {
                const Vec3 a = vec_at(face + h::vertex(i)), b = vec_at(face + h::vertex(j));
                EXPECT_FALSE(a.x == b.x && a.y == b.y && a.z == b.z) << c.what << " " << i << " " << j;
            }
    }
    // Top and bottom corner sets swapped: the faces point into the box (y from 0 to 3).
    make_box(-1, 2, 3, 0, -4, 5);
    call(game::coll_box_face_top, {face, corners});
    EXPECT_EQ(vec_at(face + h::vertex(0)).y, 0.0f);
    expect_vec(face + h::normal, {0, 2, 0}, "swapped top");
    call(game::coll_box_face_xmax, {face, corners});
    expect_vec(face + h::normal, {-2, 0, 0}, "swapped xmax");
}

TEST_F(FaceGeometryTest, NormalOfDegenerateVerticesStaysZero) {
    const Vec3 degenerate[][3] = {
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}},  // collinear
        {{3, 1, 2}, {3, 1, 2}, {3, 1, 2}},  // coincident
    };
    for (const auto& v : degenerate) {
        make_face(face, {v[0], v[1], v[2]}, {5, 5, 5});
        call(game::coll_face_normal, {face});
        expect_vec(face + h::normal, {0, 0, 0});
    }
    // Only the first three vertices count; a fourth does not change the normal.
    make_face(face, {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {7, 9, -3}}, {0, 0, 0});
    call(game::coll_face_normal, {face});
    expect_vec(face + h::normal, {0, -1, 0});
}

TEST_F(FaceGeometryTest, PointBehindThePlaneIsStrictlyBehind) {
    make_face(face, {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}}, {0, 1, 0});
    call(game::coll_face_point_below, {face, point(0, {5, 0.5f, -5})});
    EXPECT_EQ(v0(), 1u);
    call(game::coll_face_point_below, {face, point(0, {5, 1, -5})});
    EXPECT_EQ(v0(), 0u) << "on the plane";
    call(game::coll_face_point_below, {face, point(0, {5, 2, -5})});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(FaceGeometryTest, QuadSeenFromAboveHasOneInsideWhicheverWayUpItLies) {
    make_box(-1, 1, 0, 2, -1, 1);
    struct Case {
        Vec3 p;
        std::uint32_t inside;
    };
    const Case cases[] = {{{0, 50, 0}, 1},   {{1, 0, 0.5f}, 1},    {{-1, 0, -1}, 1},
                          {{1.1f, 0, 0}, 0}, {{0, 0, -1.2f}, 0}, {{-3, 0, 3}, 0}};
    for (MipsFunction builder : {game::coll_box_face_top, game::coll_box_face_bottom}) {
        call(builder, {face, corners});
        // The vertex count is not read.
        put_u32(face + h::vertex_count, 1);
        for (const Case& c : cases) {
            call(game::coll_quad_contains_xz, {face, point(0, c.p)});
            EXPECT_EQ(v0(), c.inside) << (builder == game::coll_box_face_top ? "top " : "bottom ") << c.p.x << " "
                                      << c.p.z;
        }
    }
}

TEST_F(FaceGeometryTest, PlaneHeightAndSlope) {
    fake(game::math_trig_table, [](std::uint8_t*, MipsContext* c) {
        vexo::set_fpr_f32(c, 0, std::acos(vexo::fpr_f32(c, 12)));
    });
    put_f32(slope_upper, 0.99f);
    put_f32(slope_lower, 0.5f);
    // The plane y = x / 2 + 1.
    make_face(face, {{0, 1, 0}, {0, 1, 1}, {2, 2, 1}}, {-0.5f, 1, 0});
    call(game::coll_face_height_at, {face, bits(4.0f), bits(-7.0f)});
    EXPECT_FLOAT_EQ(f0(), 3.0f);

    struct Case {
        const char* what;
        float x0, z0, x1, z1;
        float angle;
    };
    const float climb = std::acos(2.0f / std::sqrt(5.0f));
    const Case cases[] = {
        {"climbing", 0, 0, 2, 0, climb},
        {"descending", 2, 3, 0, 3, -climb},
        {"level path across the slope: cosine 1 clamped, not climbing", 1, 0, 1, 5, -std::acos(0.99f)},
        {"no path", 1, 1, 1, 1, 0.0f},
    };
    for (const Case& c : cases) {
        set_args({face, bits(c.x0), bits(c.z0), bits(c.x1), bits(c.z1)});
        call(game::coll_face_slope_angle);
        EXPECT_NEAR(f0(), c.angle, 1e-5f) << c.what;
    }
    // A steep plane is clamped at the lower cosine.
    make_face(face, {{0, 0, 0}, {0, 0, 1}, {1, 10, 1}}, {-10, 1, 0});
    set_args({face, bits(0.0f), bits(0.0f), bits(1.0f), bits(0.0f)});
    call(game::coll_face_slope_angle);
    EXPECT_NEAR(f0(), std::acos(0.5f), 1e-5f);
    set_args({0, bits(0.0f), bits(0.0f), bits(1.0f), bits(0.0f)});
    call(game::coll_face_slope_angle);
    EXPECT_EQ(f0(), 0.0f) << "no face";
}

TEST_F(FaceGeometryTest, VerticalPlaneHasTheHeightOfItsFirstVertex) {
    make_face(face, {{0, 4, 0}, {0, 4, 1}, {0, 6, 1}}, {1, 0, 0});
    call(game::coll_face_height_at, {face, bits(3.0f), bits(3.0f)});
    EXPECT_EQ(f0(), 4.0f);
    make_face(face, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, {0, 0, 0});
    call(game::coll_face_normal, {face});
    call(game::coll_face_height_at, {face, bits(9.0f), bits(9.0f)});
    EXPECT_EQ(f0(), 0.0f) << "a degenerate face's zero normal";
}

}  // namespace
}  // namespace face_test
