// The floor under a point: the full search over the triangle groups with its filter, and
// the query that keeps a hint while the point is still on it. The triangle tests of the
// collision code are faked per triangle.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "testkit/level_data.hpp"
#include "vexo/native_args.hpp"

namespace {

// World record handed to scene_helper_a by every search here; the query tests also expect
// scene_floor_query to pass this same address on as the world of its full search.
constexpr std::uint32_t floor_world = 0x8013DC70;
constexpr std::uint32_t floor_point = 0x80601000;
constexpr std::uint32_t floor_filter = 0x80601100;
// Set to 1 by install. With it cleared, the search returns 0, not even the fallback.
constexpr std::uint32_t startup_done = 0x80104EAC;

// Reads argument n as the raw bits of a float, as the point-query fake receives the point's x and
// z.
float float_arg(MipsContext* c, unsigned n) { return std::bit_cast<float>(vexo::arg_u32(c, n)); }

class FloorSearchTest : public testkit::GameTest {
protected:
    // What the three faked triangle tests report for one triangle. Over is the result of
    // coll_tri_contains_xz, lower is the height from coll_tri_point_query, upper is the plane
    // height used for volumes.
    struct Surface {
        bool over = true;
        float lower = 0.0f, upper = 0.0f;
    };

    // Every triangle spans the whole unit square; its surfaces are set per test.
    void install(std::vector<testkit::TriangleGroup> groups) {
        // Builds a one-level world from the groups. Each fake looks its triangle up by address in
        // surfaces, and operator[] adds a default Surface for triangles a test never set, so those
        // count as under the point at height 0.
        testkit::LevelData data;
        data.levels.resize(1);
        data.levels[0].groups = std::move(groups);
        level = testkit::install_level_data(rdram, data);
        put_u32(startup_done, 1);
        fake(game::coll_tri_contains_xz, [this](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, surfaces[vexo::arg_u32(c, 0)].over ? 1 : 0);
        });
        fake(game::coll_tri_point_query, [this](std::uint8_t*, MipsContext* c) {
            vexo::set_fpr_f32(c, 0, surfaces[vexo::arg_u32(c, 0)].lower);
            // The point query must get the x and z that search and query write, 0.5 and 0.25.
            EXPECT_EQ(float_arg(c, 1), 0.5f);
            EXPECT_EQ(float_arg(c, 2), 0.25f);
        });
        fake(game::coll_tri_plane_height, [this](std::uint8_t*, MipsContext* c) {
            vexo::set_fpr_f32(c, 0, surfaces[vexo::arg_u32(c, 0)].upper);
        });
    }

    // All triangles of the group share the given flags. A min_x above 0.5 puts the group's bounds
    // off the point's x.
    static testkit::TriangleGroup group(std::size_t triangles, std::uint16_t flags = 0, float min_x = 0.0f) {
        return {min_x, 0, 1, 1, std::vector<testkit::FloorTriangle>(triangles, testkit::FloorTriangle{0, flags, {}})};
    }

    // Writes the point (0.5, y, 0.25) and runs the full search. The default fallback 0xF00D is
    // nonzero, so a refused winner can be told from no floor at all (0).
    std::uint32_t search(float y, std::uint32_t filter = 0, std::uint32_t fallback = 0xF00D) {
        put_f32(floor_point, 0.5f);
        put_f32(floor_point + 4, y);
        put_f32(floor_point + 8, 0.25f);
        call(game::scene_helper_a, {floor_world, floor_point, filter, fallback});
        return v0();
    }

    testkit::InstalledLevel level;
    std::map<std::uint32_t, Surface> surfaces;
};

// Heights 0 and 5 are under the point; triangle 2 at height 2 is not. For y 2 the distances are 2
// and 3, so 0 wins; for y 3 they are 3 and 2, so 1 wins; 2.5 ties at 2.5 and the first wins.
TEST_F(FloorSearchTest, TheTriangleNearestInHeightWinsTheFirstOnTies) {
    install({group(3)});
    surfaces[level.triangle(0)] = {true, 0.0f};
    surfaces[level.triangle(1)] = {true, 5.0f};
    surfaces[level.triangle(2)] = {false, 2.0f};  // not under the point
    struct Case {
        float y;
        std::size_t winner;
    };
    for (const Case& c : {Case{2.0f, 0}, Case{3.0f, 1}, Case{2.5f, 0}, Case{-4.0f, 0}, Case{9.0f, 1}}) {
        EXPECT_EQ(search(c.y), level.triangle(c.winner)) << c.y;
    }
}

// Both triangles of the first group sit exactly at y 1 and would win, but that group starts at x
// 0.6, past the point's 0.5. Only the far triangle 2, the single one of the second group, is left.
TEST_F(FloorSearchTest, GroupsAwayFromThePointAreSkippedButCounted) {
    install({group(2, 0, 0.6f), group(1)});
    surfaces[level.triangle(0)] = {true, 1.0f};
    surfaces[level.triangle(1)] = {true, 1.0f};
    surfaces[level.triangle(2)] = {true, 40.0f};
    EXPECT_EQ(search(1.0f), level.triangle(2));
}

// Flags 0x40 make group 2 volumes from lower to upper. At y 3 the volume 0..4 encloses the point
// and beats triangle 0, which is exactly at height 3; the volume 0..2 does not.
TEST_F(FloorSearchTest, AVolumeEnclosingThePointIsTakenAtOnce) {
    install({group(1), group(2, 0x40)});
    surfaces[level.triangle(0)] = {true, 3.0f};
    surfaces[level.triangle(1)] = {true, 0.0f, 2.0f};  // below the point
    surfaces[level.triangle(2)] = {true, 0.0f, 4.0f};
    EXPECT_EQ(search(3.0f), level.triangle(2));
    EXPECT_EQ(search(4.5f), level.triangle(0));  // no volume encloses it
    put_u32(startup_done, 0);
    EXPECT_EQ(search(3.0f), 0u);
}

// A winner with flag 0x2 is refused unless the rules hold 0x10, and 0x4 alongside it lifts the
// refusal. 0x1000 is refused under 0x10 alone but passes with 0x400000 added. Refusal returns the
// fallback 0xF00D.
TEST_F(FloorSearchTest, TheFilterMayRefuseTheWinner) {
    struct Case {
        std::uint16_t flags;
        std::uint32_t rules;
        bool refused;
    };
    const Case cases[] = {
        {0x0002, 0x0, true},   {0x0002, 0x10, false},       {0x0006, 0x0, false}, {0x1000, 0x10, true},
        {0x1000, 0x400010, false}, {0x0000, 0x0, false},
    };
    for (const Case& c : cases) {
        // Each case reinstalls the level and the fakes, then restores them so the next install
        // starts afresh.
        install({group(1, c.flags)});
        put_u32(floor_filter, c.rules);
        EXPECT_EQ(search(0.0f, floor_filter), c.refused ? 0xF00Du : level.triangle(0)) << c.flags << " " << c.rules;
        restore_fakes();
    }
    // Even with a fallback given and filter rules still in memory, no triangle under the point
    // yields 0.
    install({group(1)});
    surfaces[level.triangle(0)].over = false;
    EXPECT_EQ(search(0.0f, floor_filter), 0u);  // nothing found: no fallback
}

// Two plain triangles and one volume triangle. The full search is faked to log its four arguments
// and return 0x7777, so any answer other than the hint shows a search ran. strcmp is faked at two
// fixed addresses, with its answer set by same_name.
class FloorQueryTest : public FloorSearchTest {
protected:
    void SetUp() override {
        FloorSearchTest::SetUp();
        install({group(2), group(1, 0x40)});
        fake(game::scene_helper_a, [this](std::uint8_t*, MipsContext* c) {
            searches.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)});
            vexo::return_s32(c, 0x7777);
        });
        fake(game::strcmp, [this](std::uint8_t*, MipsContext* c) {
            ++name_checks;
            EXPECT_EQ(vexo::arg_u32(c, 0), 0x800FAC84u);
            EXPECT_EQ(vexo::arg_u32(c, 1), 0x8015A92Cu);
            vexo::return_s32(c, same_name ? 0 : 1);
        });
    }

    // Same point as search. 0x1234 is passed through as the search filter, and check decides
    // whether the name comparison runs.
    std::uint32_t query(std::uint32_t hint, float y, std::uint32_t check) {
        put_f32(floor_point, 0.5f);
        put_f32(floor_point + 4, y);
        put_f32(floor_point + 8, 0.25f);
        call(game::scene_floor_query, {hint, floor_point, 0x1234, check});
        return v0();
    }

    std::vector<std::vector<std::uint32_t>> searches;
    int name_checks = 0;
    bool same_name = false;
};

// A plain hint under the point stays at any height (y 9 over a floor at 0). A volume hint stays
// with y exactly at its upper bound 3. Neither search nor strcmp runs.
TEST_F(FloorQueryTest, AHintUnderThePointIsKept) {
    EXPECT_EQ(query(level.triangle(0), 9.0f, 0), level.triangle(0));
    surfaces[level.triangle(2)] = {true, 1.0f, 3.0f};
    EXPECT_EQ(query(level.triangle(2), 3.0f, 0), level.triangle(2));
    EXPECT_TRUE(searches.empty());
    EXPECT_EQ(name_checks, 0);
}

// Each miss runs the search with the hint as fallback: a plain hint not under the point, a volume
// hint with the point above its upper 3, and no hint (0).
TEST_F(FloorQueryTest, OtherwiseTheFullSearchRunsWithTheHintAsFallback) {
    surfaces[level.triangle(1)].over = false;
    surfaces[level.triangle(2)] = {true, 1.0f, 3.0f};
    EXPECT_EQ(query(level.triangle(1), 0.0f, 0), 0x7777u);
    EXPECT_EQ(query(level.triangle(2), 3.5f, 0), 0x7777u);  // above the volume's plane height
    EXPECT_EQ(query(0, 0.0f, 0), 0x7777u);
    const std::vector<std::vector<std::uint32_t>> expected = {
        {floor_world, floor_point, 0x1234, level.triangle(1)},
        {floor_world, floor_point, 0x1234, level.triangle(2)},
        {floor_world, floor_point, 0x1234, 0},
    };
    EXPECT_EQ(searches, expected);
    EXPECT_EQ(name_checks, 0);
}

// With check set and the names equal, a plain hint is dropped for a search, while a volume hint
// that encloses y 2 stays. With the names differing, the plain hint stays. strcmp runs on all
// three queries, but only one search.
TEST_F(FloorQueryTest, TheNamedLevelDropsPlainHintsWhenAsked) {
    same_name = true;
    surfaces[level.triangle(2)] = {true, 1.0f, 3.0f};
    EXPECT_EQ(query(level.triangle(0), 0.0f, 1), 0x7777u);
    EXPECT_EQ(query(level.triangle(2), 2.0f, 1), level.triangle(2));  // a volume hint stays
    same_name = false;
    EXPECT_EQ(query(level.triangle(0), 0.0f, 1), level.triangle(0));
    EXPECT_EQ(name_checks, 3);
    EXPECT_EQ(searches.size(), 1u);
}

}  // namespace
