// One test pass: the segment quantities it derives and the tests its filter selects; the
// shape of a query; the result record's clearing.

#include <cmath>
#include <limits>

#include "game/functions.hpp"
#include "sweep_fixture.hpp"

namespace routines_test {
namespace {

// Double read by the pass: direction = delta * numerator / length, so 2.0 over length 5 scales by
// 0.4.
constexpr std::uint32_t inverse_numerator = 0x800F8AB8;
// Added to the larger of shape A and C to give the reach.
constexpr std::uint32_t reach_margin = 0x800F8B8C;

class SweepPassTest : public SweepTest {
protected:
    void SetUp() override {
        SweepTest::SetUp();
        put_f64(inverse_numerator, 2.0);
        // Each selected test is a fake that logs its name and checks it was given the query
        // pointer.
        fake_test(0x0022985C, "objects");
        fake_test(0x0022F790, "scene_triangle");
        fake_test(0x0022A7E8, "boxed_objects");
        fake_test(0x0022D2C0, "level_blocks");
    }
    void segment(Vec start, Vec end) {
        put_vec(query + sq::start, start);
        put_vec(query + sq::end, end);
    }
    // A hit left by an earlier pass; the hit reset must clear its kind and set the element to
    // 0xFFFFFFFF.
    void stale_hit() {
        put_u32(query + sq::hit + sh::kind, 5);
        put_u32(query + sq::hit + sh::element, 3);
    }
};

// Segment (1,2,3) to (4,-2,3) gives delta (3,-4,0), length 5 and per-axis min and max bounds. rect
// holds min x, min z, max x, max z = (1,3,4,3).
TEST_F(SweepPassTest, DerivesTheSegmentAndRunsEverySelectedTestInOrder) {
    segment({1, 2, 3}, {4, -2, 3});
    put_u32(filter, 0x200000 | 0x80000 | 0x10000 | 0x4000);
    stale_hit();
    call(game::sweep_test_pass, {query});
    EXPECT_EQ(v0(), 0u);
    // The hit reset runs first, then the selected tests in this order.
    EXPECT_EQ(log, (std::vector<std::string>{"hit_reset", "objects", "scene_triangle", "boxed_objects", "level_blocks"}));
    EXPECT_EQ(u32_at(query + sq::hit + sh::element), 0xFFFFFFFFu);
    EXPECT_EQ(vec_at(query + sq::delta), (Vec{3, -4, 0}));
    EXPECT_EQ(f32_at(query + sq::length), 5.0f);
    // The direction is the delta scaled by the cartridge's numerator over the length.
    EXPECT_EQ(vec_at(query + sq::direction), (Vec{3 * 0.4f, -4 * 0.4f, 0}));
    EXPECT_EQ(vec_at(query + sq::bounds_min), (Vec{1, -2, 3}));
    EXPECT_EQ(vec_at(query + sq::bounds_max), (Vec{4, 2, 3}));
    EXPECT_EQ(vec_at(query + sq::rect), (Vec{1, 3, 4}));
    EXPECT_EQ(f32_at(query + sq::rect + 12), 3.0f);
}

// The objects fake rewrites the filter to 0x4000 mid-pass and only the level test runs afterwards,
// so each later test is checked against the filter word as it then stands. The level fake's kind 7
// makes the pass return 1.
TEST_F(SweepPassTest, ReportsAHitLeftByATestAndReadsTheFilterAfresh) {
    segment({0, 0, 0}, {0, 0, 2});
    put_u32(filter, 0x200000);
    fake_at(0x0022985C, [this](std::uint8_t*, MipsContext*) {
        log.push_back("objects");
        put_u32(filter, 0x4000);
    });
    fake_test(0x0022D2C0, "level_blocks", 7);
    call(game::sweep_test_pass, {query});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(log, (std::vector<std::string>{"hit_reset", "objects", "level_blocks"}));
}

// With own_object 0 a zero length leaves the direction and bounds as they were. With own_object 1
// the object and scene-triangle tests still run, the direction becomes zero and the bounds take
// the start.
TEST_F(SweepPassTest, ZeroLengthSegment) {
    const Vec kept{9, 9, 9};
    for (const std::uint32_t own : {0u, 1u}) {
        SCOPED_TRACE(own);
        log.clear();
        segment({1, 1, 1}, {1, 1, 1});
        put_u32(query + sq::own_object, own);
        put_u32(filter, 0x200000 | 0x80000 | 0x10000 | 0x4000);
        put_vec(query + sq::direction, kept);
        put_vec(query + sq::bounds_min, kept);
        put_f32(query + sq::length, 7.0f);
        stale_hit();
        call(game::sweep_test_pass, {query});
        EXPECT_EQ(v0(), 0u);
        EXPECT_EQ(f32_at(query + sq::length), 0.0f);
        EXPECT_EQ(vec_at(query + sq::delta), (Vec{0, 0, 0}));
        EXPECT_EQ(u32_at(query + sq::hit + sh::kind), 0u);
        if (own == 0) {
            // Nothing beyond the delta and the length is rewritten.
            EXPECT_EQ(log, (std::vector<std::string>{"hit_reset"}));
            EXPECT_EQ(vec_at(query + sq::direction), kept);
            EXPECT_EQ(vec_at(query + sq::bounds_min), kept);
        } else {
            // The own object's tests still run; the boxed and level tests need a length.
            EXPECT_EQ(log, (std::vector<std::string>{"hit_reset", "objects", "scene_triangle"}));
            EXPECT_EQ(vec_at(query + sq::direction), (Vec{0, 0, 0}));
            EXPECT_EQ(vec_at(query + sq::bounds_min), (Vec{1, 1, 1}));
        }
    }
}

// A NaN y fails both comparisons, so both bounds keep the start's y. x and z still take min 1 and
// max 5.
TEST_F(SweepPassTest, UnorderedAxisBoundsTakeTheStart) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    segment({1, nan, 5}, {2, 0, 4});
    put_u32(query + sq::own_object, 1);
    call(game::sweep_test_pass, {query});
    EXPECT_EQ(f32_at(query + sq::bounds_min), 1.0f);
    EXPECT_EQ(f32_at(query + sq::bounds_max + 8), 5.0f);
    EXPECT_TRUE(std::isnan(f32_at(query + sq::bounds_min + 4)));
    EXPECT_TRUE(std::isnan(f32_at(query + sq::bounds_max + 4)));
}

TEST_F(SweepPassTest, ShapeReachIsTheLargerOfRadiusAndHeightPlusTheMargin) {
    put_f32(reach_margin, 0.25f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float a;
        float c;
        float reach;
    };
    // Reach = max(a, c) + 0.25. So 1 and 2 give 2.25, 3 and 2 give 3.25, and a tie gives 2.25. A
    // NaN c loses the comparison, so 4 + 0.25 = 4.25.
    for (const Case& k : {Case{1, 2, 2.25f}, Case{3, 2, 3.25f}, Case{2, 2, 2.25f}, Case{4, nan, 4.25f}}) {
        SCOPED_TRACE(k.a);
        call(game::sweep_query_shape, {query, bits(k.a), bits(6.0f), bits(k.c), bits(-1.5f)});
        EXPECT_EQ(f32_at(query + sq::shape_a), k.a);
        EXPECT_EQ(f32_at(query + sq::shape_b), 6.0f);
        // Compared as bits so that a stored NaN still matches.
        EXPECT_EQ(u32_at(query + sq::shape_c), bits(k.c));
        EXPECT_EQ(f32_at(query + sq::shape_d), -1.5f);
        EXPECT_EQ(f32_at(query + sq::reach), k.reach);
    }
    // The uniform form sets A, B, C and the reach to the radius with no margin, and D to 0.
    call(game::sweep_query_shape_uniform, {query, bits(0.5f)});
    for (const std::uint32_t field : {sq::shape_a, sq::shape_b, sq::shape_c, sq::reach})
        EXPECT_EQ(f32_at(query + field), 0.5f) << field;
    EXPECT_EQ(f32_at(query + sq::shape_d), 0.0f);
}

TEST_F(SweepPassTest, ClearingTheCachedNormalAndTheResultRecord) {
    // Of the query's tail only the three words 0x18C to 0x197 are cleared.
    for (std::uint32_t at = 0x180; at < sq::size; at += 4) put_u32(query + at, 0xAAAAAAAA);
    call(game::sweep_query_clear_words_call, {query});
    for (std::uint32_t at = 0x180; at < sq::size; at += 4)
        EXPECT_EQ(u32_at(query + at), at >= 0x18C && at < 0x198 ? 0u : 0xAAAAAAAAu) << at;

    for (std::uint32_t at = 0; at < 0x104; at += 4) put_u32(result + at, 0x55555555);
    // The cleared record is the one at `result`, not at the argument's address; the seven words
    // match the zero-length driver's.
    call(game::sweep_result_clear, {0x12345678});
    for (std::uint32_t at = 0; at < 0x104; at += 4) {
        const bool cleared = at == 0x00 || at == 0x88 || at == 0x9C || at == 0xB0 || at == 0xC4 || at == 0xFC || at == 0x100;
        EXPECT_EQ(u32_at(result + at), cleared ? 0u : 0x55555555u) << at;
    }
}

}  // namespace
}  // namespace routines_test
