/*
 * Tests the triangle collision routines on two triangles that share one outline but are wound in
 * opposite directions. The routines covered are raw and unit normals with their single-entry
 * caches, the xz containment test, floor and roof heights, the steep test, the centroid, a
 * bounding box of points, and building vertex and triangle records in place. SetUp writes the
 * vertices, the triangles and the float values the routines read. Each test then calls a routine
 * and reads its answer from registers or memory. Given a null triangle pointer, the normal, height
 * and containment routines return fixed values instead of reading a triangle.
 */
#include <gtest/gtest.h>

#include <limits>

#include "collision_fixture.hpp"

namespace {

using namespace math_test;

// These are memory words the tests inspect. After the calls below, the keys hold the triangle
// pointer last handled, or 0 for a null one. lower_unit_buffer is where the steep test leaves a
// scaled unit normal, which coll_tri_unit_normal later returns.
constexpr std::uint32_t lower_key = 0x80104AA8;
constexpr std::uint32_t lower_unit_key = 0x80104AAC;
constexpr std::uint32_t lower_unit_buffer = 0x801386B0;
constexpr std::uint32_t upper_unit_key = 0x80104AA4;

class CollisionTriangleTest : public CollisionTest {
protected:
    // put_vertex takes an index, then x, y, z and the roof height. The floor edges of triangle 0
    // are (0,0,10) and (10,5,0), and their cross product (-50, 100, 0) is the normal the tests
    // expect.
    void SetUp() override {
        CollisionTest::SetUp();
        // Triangle 0: a floor rising along x (y = x / 2) with a roof above it (top = 10 + x).
        put_vertex(0, 0, 0, 0, 10);
        put_vertex(1, 0, 0, 10, 10);
        put_vertex(2, 10, 5, 0, 20);
        put_triangle(0, 0, {0, 1, 2});
        // Triangle 1: the same outline listed the other way round.
        put_triangle(1, 0, {0, 2, 1});
        // These floats are the values the tests get back for a null triangle. Examples are y 4
        // from coll_tri_setup, 3 from coll_tri_setup_a, 5 and 6 from the two unit-normal routines,
        // and -999 from the point query.
        put_f32(0x800FA470, 3.0f);
        put_f32(0x800FA474, 4.0f);
        put_f32(0x800FA4FC, 5.0f);
        put_f32(0x800FA500, 1.0f);
        put_f32(0x800FA504, -999.0f);
        put_f32(0x800FA50C, 6.0f);
        put_f32(0x800FA510, 1.0f);
    }
    // Passes the output vector and the triangle, checks that v0 returns the output pointer, and
    // reads the vector back.
    Vec normal_of(MipsFunction setup, std::uint32_t tri) {
        call(setup, {v_out, tri});
        EXPECT_EQ(v0(), v_out);
        return vec_at(v_out);
    }
    // Passes x and z as float arguments and returns the float result from f0.
    float height(MipsFunction query, std::uint32_t tri, float x, float z) {
        call(query, {tri, arg(x), arg(z)});
        return f0();
    }
};

// For this winding the roof normal from coll_tri_setup_a points downward, with negative y, while
// the floor normal from coll_tri_setup points up.
TEST_F(CollisionTriangleTest, RawNormalsOfBothSurfaces) {
    expect_bits(normal_of(game::coll_tri_setup, triangle(0)), Vec{-50, 100, 0});
    expect_bits(normal_of(game::coll_tri_setup_a, triangle(0)), Vec{100, -100, 0});
    expect_bits(normal_of(game::coll_tri_setup, 0), Vec{0, 4, 0});
    expect_bits(normal_of(game::coll_tri_setup_a, 0), Vec{0, 3, 0});
    EXPECT_EQ(u32_at(lower_key), 0u);
}

// The cache keeps only one triangle pointer. A repeat call for triangle 0 returns the old normal
// even after its vertex moved. Only a call for another triangle forces the next call to recompute,
// now with an x of negative zero, which expect_bits tells apart from +0.
TEST_F(CollisionTriangleTest, NormalCacheIsKeyedByTheTriangleAlone) {
    expect_bits(normal_of(game::coll_tri_setup, triangle(0)), Vec{-50, 100, 0});
    put_f32(vertex(2) + 4, 0.0f);  // flatten the floor
    expect_bits(normal_of(game::coll_tri_setup, triangle(0)), Vec{-50, 100, 0});
    normal_of(game::coll_tri_setup, triangle(1));
    expect_bits(normal_of(game::coll_tri_setup, triangle(0)), Vec{-0.0f, 100, 0});
}

TEST_F(CollisionTriangleTest, UnitNormalsAndTheirPresets) {
    // Each unit normal is divided by its raw length: 50² + 100² = 12500 for the floor and 100² +
    // 100² = 20000 for the roof.
    const float k = 1.0f / std::sqrt(12500.0f);
    expect_bits(normal_of(game::coll_tri_unit_normal, triangle(0)), Vec{-50 * k, 100 * k, 0 * k});
    const float ku = 1.0f / std::sqrt(20000.0f);
    expect_bits(normal_of(game::coll_tri_unit_normal_a, triangle(0)), Vec{100 * ku, -100 * ku, 0 * ku});
    EXPECT_EQ(u32_at(upper_unit_key), triangle(0));
    expect_bits(normal_of(game::coll_tri_unit_normal, 0), Vec{0, 5, 0});
    expect_bits(normal_of(game::coll_tri_unit_normal_a, 0), Vec{0, 6, 0});
    EXPECT_EQ(u32_at(lower_unit_key), 0u);
}

// Containment is judged in the xz plane, where triangle 0 covers (0,0), (0,10) and (10,0). Points
// on its edges, such as (0,5) and (5,5), count as inside, while (8,8) lies beyond the edge x + z =
// 10. The reversed winding of triangle 1 rejects even (2,2), and a null triangle contains every
// point.
TEST_F(CollisionTriangleTest, PointOverTheTriangle) {
    struct Case {
        std::uint32_t tri;
        float x, z;
        std::uint32_t inside;
    };
    const Case cases[] = {
        {triangle(0), 2, 2, 1},  {triangle(0), 8, 8, 0}, {triangle(0), 0, 5, 1}, {triangle(0), 5, 5, 1},
        {triangle(0), -1, 5, 0}, {triangle(1), 2, 2, 0}, {0, 1000, 1000, 1},
    };
    for (const Case& c : cases) {
        call(game::coll_tri_contains_xz, {c.tri, arg(c.x), arg(c.z)});
        EXPECT_EQ(v0(), c.inside) << c.tri << " at " << c.x << ", " << c.z;
    }
}

// At (4, 2) the floor y = x / 2 gives 2 and the roof 10 + x gives 14. A null triangle gives -999
// from the point query and exactly +0.0 from the plane height.
TEST_F(CollisionTriangleTest, SurfaceHeights) {
    EXPECT_EQ(height(game::coll_tri_point_query, triangle(0), 4, 2), 2.0f);
    EXPECT_EQ(height(game::coll_tri_plane_height, triangle(0), 4, 2), 14.0f);
    EXPECT_EQ(height(game::coll_tri_point_query, 0, 4, 2), -999.0f);
    EXPECT_EQ(bits(height(game::coll_tri_plane_height, 0, 4, 2)), bits(0.0f));
}

// All three vertices have z = 0, so the triangle stands on edge. Each answer is the sum of its
// heights times one of the two factors written here: 9 × 0.5 = 4.5 and 24 × 0.25 = 6, whatever the
// x and z.
TEST_F(CollisionTriangleTest, VerticalTriangleAnswersTheMeanHeightEverywhere) {
    put_f32(0x800FA508, 0.5f);
    put_f32(0x800FA514, 0.25f);
    put_vertex(3, 0, 0, 0, 4);
    put_vertex(4, 0, 6, 0, 8);
    put_vertex(5, 10, 3, 0, 12);
    put_triangle(2, 0, {3, 4, 5});
    for (const float x : {0.0f, 7.0f, -30.0f}) {
        EXPECT_EQ(height(game::coll_tri_point_query, triangle(2), x, x), 4.5f);
        EXPECT_EQ(height(game::coll_tri_plane_height, triangle(2), x, x), 6.0f);
    }
}

TEST_F(CollisionTriangleTest, SteepTestAnswersAndItsCache) {
    put_f32(0x800FA4D4, 2.0f);
    put_f32(0x800FA4D8, 1.0f);
    put_u32(lower_unit_key, 0x12345678);
    put_u32(lower_unit_buffer, 0xCAFEF00D);
    struct Case {
        std::uint16_t flags;
        std::uint32_t answer;
    };
    // Flags 0x0008 give 8, while 0 and 0x4003 give 0. None of these cases writes the unit-normal
    // key or buffer, so their sentinel values are still intact afterwards.
    for (const Case& c : {Case{0x0008, 8}, Case{0x0000, 0}, Case{0x4003, 0}}) {
        put_u16(triangle(0) + 2, c.flags);
        call(game::coll_tri_test, {triangle(0)});
        EXPECT_EQ(v0(), c.answer);
    }
    EXPECT_EQ(u32_at(lower_unit_key), 0x12345678u);
    EXPECT_EQ(u32_at(lower_unit_buffer), 0xCAFEF00Du);
    call(game::coll_tri_test, {0});
    EXPECT_EQ(v0(), 0u);

    // The unit normal scaled by K = 2 has y = 1.79; d = K * y = 3.58 against the threshold.
    put_u16(triangle(0) + 2, 0x2000);
    call(game::coll_tri_test, {triangle(0)});
    EXPECT_EQ(v0(), 0u);
    // Raising the threshold above 3.58 turns the answer to 1 and leaves triangle 0 in
    // lower_unit_key.
    put_f32(0x800FA4D8, 3.6f);
    call(game::coll_tri_test, {triangle(0)});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(lower_unit_key), triangle(0));

    // The unit-normal routine now answers from the buffer the test filled with its own scale.
    const float k = 2.0f / std::sqrt(12500.0f);
    expect_bits(normal_of(game::coll_tri_unit_normal, triangle(0)), Vec{-50 * k, 100 * k, 0 * k});
}

// Each coordinate is the vertex sum times 0.5, so sums of 10, 5 and 10 give (5, 2.5, 5).
TEST_F(CollisionTriangleTest, Centroid) {
    put_f32(0x800FA4F0, 0.5f);
    put_f32(0x800FA4F4, 0.5f);
    call(game::coll_tri_centroid, {triangle(0), v_out});
    expect_bits(vec_at(v_out), Vec{5, 2.5f, 5});
}

// Points are xyz triples, and the box is the three minimums followed by the three maximums. The
// NaN y of the second point never wins a comparison. A count of 1, or a negative count, still
// copies the first point, and only a count of 0 leaves the box untouched.
TEST_F(CollisionTriangleTest, BoxOfPoints) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    put_floats(v_a, std::array<float, 9>{1, 2, 3, -4, nan, 9, 0, 7, 3});
    const std::array<float, 6> untouched{-1, -1, -1, -1, -1, -1};
    struct Case {
        std::int32_t count;
        std::array<float, 6> box;
    };
    const Case cases[] = {
        {3, {-4, 2, 3, 1, 7, 9}},
        {1, {1, 2, 3, 1, 2, 3}},
        {-2, {1, 2, 3, 1, 2, 3}},
        {0, untouched},
    };
    for (const Case& c : cases) {
        put_floats(v_out, untouched);
        call(game::coll_bbox_points, {v_out, c.count, v_a});
        expect_bits(floats_at<6>(v_out), c.box);
    }
}

// Each 32-bit fixed word is scaled by 1/65536 in place: 65536 becomes 1, -131072 becomes -2 and
// 32768 becomes 0.5.
TEST_F(CollisionTriangleTest, LevelRecordsAreBuiltInPlace) {
    put_f32(0x800FA4F8, 1.0f / 65536.0f);
    put_u32(vertex(7), 65536);
    put_u32(vertex(7) + 4, static_cast<std::uint32_t>(-131072));
    put_u32(vertex(7) + 8, 32768);
    put_u32(vertex(7) + 12, 0);
    call(game::coll_vertex_from_fixed, {vertex(7)});
    expect_bits(floats_at<4>(vertex(7)), std::array<float, 4>{1, -2, 0.5f, 0});

    constexpr std::uint32_t packed = 0x80312000;
    // The two leading halves are copied unchanged. Vertex indices 0, 2 and 5 become vertex
    // addresses and 0xFFFF becomes a null pointer. Indices 0 and 3 become triangle addresses, and
    // the word at +0x10 is copied unchanged.
    const std::uint16_t halves[] = {7, 0x2001, 0, 2, 5, 0xFFFF, 0, 3};
    for (std::uint32_t i = 0; i < 8; ++i) put_u16(packed + 2 * i, halves[i]);
    put_u32(packed + 0x10, 0xAABBCCDD);
    call(game::coll_tri_unpack, {triangle(4), packed, vertices, 0x0BADF00D, triangles});
    EXPECT_EQ(u16_at(triangle(4)), 7u);
    EXPECT_EQ(u16_at(triangle(4) + 2), 0x2001u);
    EXPECT_EQ(words_at<7>(triangle(4) + 4),
              (std::array<std::uint32_t, 7>{vertex(0), vertex(2), vertex(5), 0, triangles, triangle(3), 0xAABBCCDD}));
}

}  // namespace
