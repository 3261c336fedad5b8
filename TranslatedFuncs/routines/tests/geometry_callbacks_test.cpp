// The small geometry leaves: a sphere's cube against a box, a box's corners, the hit list
// callbacks under the game's sort, and the segment's crossing of a hit's plane.

#include <algorithm>
#include <vector>

#include "game/functions.hpp"
#include "sweep_fixture.hpp"

namespace routines_test {
namespace {

// Fixed scratch addresses hold each test's inputs and outputs. A vector takes 12 bytes.
class GeometryCallbackTest : public SweepTest {
protected:
    static constexpr std::uint32_t box = 0x80410000;
    static constexpr std::uint32_t point = 0x80410100;
    static constexpr std::uint32_t out = 0x80410200;
    static constexpr std::uint32_t list = 0x80411000;
    static constexpr std::uint32_t hit = 0x80412000;

    // The box is stored as its low corner followed by its high corner.
    void put_box(Vec lo, Vec hi) {
        put_vec(box, lo);
        put_vec(box + 12, hi);
    }
};

// The sphere is widened to the cube of centre plus or minus the radius, and touching counts.
// (3,2,3) with radius 1 reaches x = 2, the box's edge, so it overlaps. From 3.5 it reaches only
// 2.5, so it does not.
TEST_F(GeometryCallbackTest, SphereCubeTouchingABoxOverlapsIt) {
    put_box({0, 0, 0}, {2, 4, 6});
    struct Case {
        Vec centre;
        float radius;
        bool overlap;
    };
    for (const Case& k : {Case{{1, 2, 3}, 0.0f, true}, Case{{3, 2, 3}, 1.0f, true}, Case{{3.5f, 2, 3}, 1.0f, false},
                          Case{{-1, 2, 3}, 1.0f, true}, Case{{-1.5f, 2, 3}, 1.0f, false}, Case{{1, 5, 3}, 1.0f, true},
                          Case{{1, 2, 7.5f}, 1.0f, false}, Case{{1, -1.5f, 3}, 1.0f, false},
                          // The cube, not the ball: a corner diagonal still overlaps.
                          Case{{2.9f, 4.9f, 6.9f}, 1.0f, true}}) {
        // Folding the three coordinates into one number names the failing case.
        SCOPED_TRACE(k.centre.x + 10 * k.centre.y + 100 * k.centre.z);
        put_vec(point, k.centre);
        call(game::coll_sphere_box_overlap, {point, bits(k.radius), box});
        EXPECT_EQ(v0(), k.overlap ? 1u : 0u);
    }
}

// The expected order is the low-y face at (-x,-z), (+x,-z), (+x,+z), (-x,+z), then the same four
// at high y.
TEST_F(GeometryCallbackTest, BoxCornersGoRoundTheBottomThenTheTop) {
    put_box({-1, -2, -3}, {1, 2, 3});
    call(game::coll_box_corners, {box, out});
    const std::vector<Vec> expected = {{-1, -2, -3}, {1, -2, -3}, {1, -2, 3}, {-1, -2, 3},
                                       {-1, 2, -3},  {1, 2, -3},  {1, 2, 3},  {-1, 2, 3}};
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(vec_at(out + 12 * i), expected[i]) << i;

    put_box({5, 5, 5}, {5, 5, 5});
    call(game::coll_box_corners, {box, out});
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(vec_at(out + 12 * i), (Vec{5, 5, 5})) << i;
}

// Elements are 8 bytes with the fraction at offset 4. Both comparators return -1 only when a < b.
// Equal values and NaN on either side return 1.
TEST_F(GeometryCallbackTest, ComparisonNeverCallsFractionsEqual) {
    for (auto compare : {game::coll_hit_compare, game::coll_elem_hit_compare}) {
        struct Case {
            float a;
            float b;
            std::int32_t result;
        };
        for (const Case& k : {Case{0.25f, 0.5f, -1}, Case{0.5f, 0.25f, 1}, Case{0.5f, 0.5f, 1},
                              Case{std::nanf(""), 0.5f, 1}, Case{0.5f, std::nanf(""), 1}}) {
            put_f32(list + 4, k.a);
            put_f32(list + 12, k.b);
            call(compare, {list, list + 8});
            EXPECT_EQ(static_cast<std::int32_t>(v0()), k.result) << k.a << " " << k.b;
        }
    }
}

TEST_F(GeometryCallbackTest, TheGamesSortOrdersAHitListThroughTheCallbacks) {
    struct Pair {
        std::uint32_t compare;
        std::uint32_t swap;
    };
    // Each pair is a comparison routine address and a swap routine address handed to the game's
    // sort.
    for (const Pair& p : {Pair{0x0022AC3C, 0x0022AC00}, Pair{0x0022F600, 0x0022F5C4}}) {
        // Twelve elements, more than one simple-sort partition, with repeated fractions.
        const std::vector<float> fractions = {0.9f, 0.1f, 0.5f, 0.5f, 0.3f, 1.0f, 0.0f, 0.5f, 0.7f, 0.2f, 0.3f, 0.8f};
        for (std::uint32_t i = 0; i < fractions.size(); ++i) {
            // Each element is tagged 100 + i, so afterwards its original fraction can be looked up
            // and duplicates detected.
            put_u32(list + 8 * i, 100 + i);
            put_f32(list + 8 * i + 4, fractions[i]);
        }
        call(game::qsort, {list, static_cast<std::int64_t>(fractions.size()), 8, p.compare, p.swap});
        std::vector<std::uint32_t> items;
        for (std::uint32_t i = 0; i < fractions.size(); ++i) {
            const std::uint32_t item = u32_at(list + 8 * i);
            ASSERT_GE(item, 100u);
            ASSERT_LT(item, 100u + fractions.size());
            EXPECT_EQ(f32_at(list + 8 * i + 4), fractions[item - 100]) << "element kept whole";
            if (i > 0) {
                EXPECT_LE(f32_at(list + 8 * i - 4), f32_at(list + 8 * i + 4)) << i;
            }
            items.push_back(item);
        }
        std::sort(items.begin(), items.end());
        // Unique tags prove the result is a permutation, with no element lost or copied.
        EXPECT_EQ(std::unique(items.begin(), items.end()), items.end());
    }
}

// With the plane at 1 and radius 0.5, the end must be below 1.5: 1.6 fails. The start may be at
// most 0.25 below the plane: 0.75 passes with (0.75 - 1) / 0.75, 0.7 fails. 5 to 1.5 gives 4 /
// 3.5.
TEST_F(GeometryCallbackTest, SegmentCrossingAHitPlane) {
    // The plane y = 1 (normal up, offset 1), a sphere radius of 0.5 and a start-side limit
    // of -0.25 below which the start counts as behind the plane.
    put_vec(hit + sh::normal, {0, 1, 0});
    put_u32(hit + sh::response, 2);
    put_f32(0x80127400, 1.0f);
    put_f32(0x801273F0, 0.5f);
    put_f32(0x800F8C78, -0.25f);
    // The level case 1.25 to 1.25 reports this constant as its fraction.
    put_f32(0x800F8C7C, 0.125f);
    struct Case {
        float start_y;
        float end_y;
        bool crossed;
        float fraction;
    };
    for (const Case& k : {Case{5, -3, true, 0.5f}, Case{5, 1.5f, true, 4.0f / 3.5f}, Case{5, 1.6f, false, 0},
                          Case{0.75f, 0, true, -0.25f / 0.75f}, Case{0.7f, 0, false, 0},
                          Case{1.25f, 1.25f, true, 0.125f}, Case{0.5f, 1.25f, false, 0}}) {
        SCOPED_TRACE(k.start_y * 100 + k.end_y);
        put_vec(point, {3, k.start_y, 4});
        put_vec(point + 12, {-2, k.end_y, 7});
        put_f32(out, -9.0f);
        call(game::coll_plane_cross_fraction, {hit, point, point + 12, out});
        EXPECT_EQ(v0(), k.crossed ? 1u : 0u);
        EXPECT_FLOAT_EQ(f32_at(out), k.crossed ? k.fraction : -9.0f);
    }
    // Response 0 turns the face off, so even a clear crossing reports nothing.
    put_u32(hit + sh::response, 0);
    put_vec(point, {0, 5, 0});
    put_vec(point + 12, {0, -3, 0});
    call(game::coll_plane_cross_fraction, {hit, point, point + 12, out});
    EXPECT_EQ(v0(), 0u);
}

}  // namespace
}  // namespace routines_test
