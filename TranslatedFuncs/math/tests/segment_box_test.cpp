/*
 * Checks the segment and triangle helpers used by collision: the segment record and its
 * directions, where two segments cross, which side of a segment a point lies on, triangle
 * extremes, centroid distance, clearing the 0x8000 region mark, and growing bounding boxes.
 * Segments are built with math_seg_set from two points, and triangles and vertices come from the
 * CollisionTest fixture. Most expectations are compared bit for bit, which pins down the order of
 * operations and how ties are broken.
 */
#include <gtest/gtest.h>

#include <limits>

#include "collision_fixture.hpp"

namespace {

using namespace math_test;

// Guest addresses of two segment records; each record keeps its direction vector at offset 0x24.
constexpr std::uint32_t seg_s = 0x80312000;
constexpr std::uint32_t seg_t = 0x80312100;
constexpr std::uint32_t direction = 0x24;

class SegmentBoxTest : public CollisionTest {
protected:
    void SetUp() override {
        CollisionTest::SetUp();
        put_f32(0x800FA448, 1.0f);
        put_f32(0x800FA44C, 1.0f);
    }
    // Writes both points to scratch vectors, then builds the record at seg from them.
    void make_segment(std::uint32_t seg, Vec a, Vec b) {
        put_floats(v_a, a);
        put_floats(v_b, b);
        call(game::math_seg_set, {seg, v_a, v_b});
    }
};

TEST_F(SegmentBoxTest, SegmentRecordAndItsDirections) {
    put_floats(seg_s + direction, Vec{7, 7, 7});
    make_segment(seg_s, {1, 2, 3}, {4, 6, 3});
    // The record holds start, end, and end minus start (3, 4, 0). The preset sevens at 0x24
    // survive, so setting the segment does not compute a direction. Words 12 to 14 end as (0, 0,
    // -3).
    EXPECT_EQ(floats_at<15>(seg_s), (std::array<float, 15>{1, 2, 3, 4, 6, 3, 3, 4, 0, 7, 7, 7, 0, 0, -3}));
    call(game::math_seg_dir_xz, {seg_s});
    const float third = 1.0f / 3.0f;
    // The horizontal direction multiplies the whole difference by 1/3, the reciprocal of its x-z
    // length, so y becomes 4/3 rather than 0.
    expect_bits(vec_at(seg_s + direction), Vec{3 * third, 4 * third, third * 0});
    call(game::math_seg_dir, {seg_s});
    // The full direction multiplies by 1/5, the reciprocal of the length 5.
    expect_bits(vec_at(seg_s + direction), Vec{3 * 0.2f, 4 * 0.2f, 0});

    make_segment(seg_s, {1, 2, 3}, {1, 9, 3});  // vertical
    call(game::math_seg_dir_xz, {seg_s});
    // A vertical segment has x-z length 0 and gets the zero vector, and a zero-length segment gets
    // it for the full direction too.
    expect_bits(vec_at(seg_s + direction), Vec{0, 0, 0});
    make_segment(seg_s, {1, 2, 3}, {1, 2, 3});
    call(game::math_seg_dir, {seg_s});
    expect_bits(vec_at(seg_s + direction), Vec{0, 0, 0});
}

TEST_F(SegmentBoxTest, CrossingParameterAndParallelSegments) {
    make_segment(seg_s, {0, 0, 0}, {10, 0, 0});
    make_segment(seg_t, {5, 3, -5}, {5, 3, 5});
    put_f32(v_out, 99.0f);
    call(game::math_seg_cross_param, {seg_s, seg_t, v_out});
    EXPECT_EQ(v0(), 1u);
    // The crossing is found in the x-z plane, regardless of the heights 0 and 3. s reaches x = 5
    // halfway along, so 0.5 is stored and 1 is returned.
    EXPECT_EQ(f32_at(v_out), 0.5f);

    make_segment(seg_t, {0, 0, 5}, {10, 8, 5});
    put_f32(v_out, 99.0f);
    call(game::math_seg_cross_param, {seg_s, seg_t, v_out});
    EXPECT_EQ(v0(), 0u);
    // The segments are parallel in x-z, so 0 is returned and the output keeps its 99.
    EXPECT_EQ(f32_at(v_out), 99.0f);
}

TEST_F(SegmentBoxTest, SideOfASegment) {
    make_segment(seg_s, {0, 0, 0}, {10, 0, 0});
    struct Case {
        Vec q;
        std::uint32_t side;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // For s along +x, z = -3 gives side 1 and z = 0 or 3 give 0, whatever y is; a NaN z also gives
    // 1.
    for (const Case& c : {Case{{5, 0, -3}, 1}, Case{{5, 9, 0}, 0}, Case{{5, 0, 3}, 0}, Case{{5, 0, nan}, 1}}) {
        put_floats(v_c, c.q);
        call(game::math_seg_side, {seg_s, v_c});
        EXPECT_EQ(v0(), c.side) << c.q[2];
    }
}

TEST_F(SegmentBoxTest, TriangleExtremesTakeTheLaterVertexOnATie) {
    put_vertex(0, 3, 0.0f, -1);
    put_vertex(1, -2, -0.0f, 4);
    put_vertex(2, 3, -5, -1);
    put_triangle(0, 0, {0, 1, 2});
    call(game::coll_tri_max_y, {triangle(0)});
    // The highest y is a tie between 0.0 and -0.0. The later vertex wins, so -0.0 comes back.
    EXPECT_EQ(bits(f0()), bits(-0.0f));
    call(game::coll_tri_bbox_xz, {triangle(0), v_out});
    // The x-z box is laid out as minimum x, minimum z, maximum x, maximum z.
    expect_bits(floats_at<4>(v_out), std::array<float, 4>{-2, -1, 3, 4});
}

TEST_F(SegmentBoxTest, CentroidDistance) {
    put_f32(0x800FA4F0, 0.5f);
    put_f32(0x800FA4F4, 1.0f / 3.0f);
    put_vertex(0, 0, 0, 0);
    put_vertex(1, 0, 0, 6);
    put_vertex(2, 6, 3, 0);
    put_vertex(3, 3, 0, 4);
    put_vertex(4, 3, 0, 10);
    put_vertex(5, 9, 3, 4);
    put_triangle(0, 0, {0, 1, 2});
    put_triangle(1, 0, {3, 4, 5});
    call(game::coll_tri_centroid_dist, {triangle(0), triangle(1)});
    // The centroids are (2, 1, 2) and (5, 1, 6), which are 5 apart.
    EXPECT_FLOAT_EQ(f0(), 5.0f);
}

TEST_F(SegmentBoxTest, RegionMarkIsClearedOverMarkedNeighboursOnly) {
    // 0 - 1 - 2 - 3 in a chain, 1 also back to 0; 2 is not marked, so 3 stays.
    put_triangle(0, 0x8001, {0, 0, 0}, {0, triangle(1), 0});
    put_triangle(1, 0x8000, {0, 0, 0}, {triangle(0), 0, triangle(2)});
    put_triangle(2, 0x0004, {0, 0, 0}, {triangle(1), triangle(3), 0});
    put_triangle(3, 0x8000, {0, 0, 0}, {triangle(2), 0, 0});
    call(game::coll_region_flag8000_unfill, {triangle(0)});
    // Triangle 0 loses 0x8000 but keeps its other bit, 1; the flags are the 16-bit word at offset
    // 2.
    EXPECT_EQ(u16_at(triangle(0) + 2), 0x0001u);
    EXPECT_EQ(u16_at(triangle(1) + 2), 0x0000u);
    EXPECT_EQ(u16_at(triangle(2) + 2), 0x0004u);
    EXPECT_EQ(u16_at(triangle(3) + 2), 0x8000u);

    // The starting triangle itself need not carry the mark.
    put_u16(triangle(0) + 2, 0x8000);
    // Starting from the unmarked triangle 2 clears its marked neighbour 3. Triangle 0 can be
    // reached only through the now unmarked triangle 1, so it keeps its mark.
    call(game::coll_region_flag8000_unfill, {triangle(2)});
    EXPECT_EQ(u16_at(triangle(3) + 2), 0x0000u);
    EXPECT_EQ(u16_at(triangle(2) + 2), 0x0004u);
    EXPECT_EQ(u16_at(triangle(0) + 2), 0x8000u);
}

TEST_F(SegmentBoxTest, BoxesGrowAndCountsAtOrBelowZeroChangeNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    put_floats(v_a, std::array<float, 9>{1, 2, 3, -4, nan, 9, 0, 7, 3});
    const std::array<float, 6> start{0, 0, 0, 0, 0, 0};
    struct Case3 {
        std::int32_t count;
        std::array<float, 6> box;
    };
    for (const Case3& c : {Case3{3, {-4, 0, 0, 1, 7, 9}}, Case3{0, start}, Case3{-1, start}}) {
        put_floats(v_out, start);
        // The box is min x, y, z followed by max x, y, z, and it grows from what is already there,
        // so the starting zeros stay as minima. The NaN y of the second point changes nothing.
        call(game::coll_bbox_grow, {v_out, c.count, v_a});
        expect_bits(floats_at<6>(v_out), c.box);
    }

    const std::array<float, 4> untouched{-1, -1, -1, -1};
    struct CaseXz {
        std::int32_t count;
        std::array<float, 4> box;
    };
    for (const CaseXz& c :
         {CaseXz{3, {-4, 3, 1, 9}}, CaseXz{1, {1, 3, 1, 3}}, CaseXz{-5, {1, 3, 1, 3}}, CaseXz{0, untouched}}) {
        put_floats(v_out, untouched);
        // The x-z box starts from the first point rather than the old contents. A count of -5
        // gives the same box as a count of 1, while 0 writes nothing.
        call(game::coll_bbox_xz_points, {v_out, c.count, v_a});
        expect_bits(floats_at<4>(v_out), c.box);
    }
}

}  // namespace
