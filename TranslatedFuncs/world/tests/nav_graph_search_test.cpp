// Path search: searches on small graphs (a start that is a goal, a path longer than the list
// read, a closed entry opened again, free links, a wall on a grid), the rules of which links
// a mover may take, the search toward the nodes that see a node, and the reading of a path.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "../large_records.hpp"
#include "../nav_graph_records.hpp"
#include "game/functions.hpp"
#include "nav_grid.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace nav_graph_search_test {
namespace {

namespace ng = game::nav_graph;
using nav_grid::entry_at;
using nav_grid::link_at;
using nav_grid::node_at;

constexpr std::uint32_t graph = ng::holder;
constexpr std::uint32_t mover = 0x80780000;
constexpr std::uint32_t path_list = 0x80781000;
constexpr std::uint32_t record = 0x80782000;  // a computer-player record: its owner first
constexpr float unset = 1.0e30f;
constexpr float surcharge = 1000.0f;

class NavGraphSearchTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        for (std::uint32_t c : {ng::constants::estimate_start, ng::constants::estimate_link_start,
                                ng::constants::open_sentinel, ng::constants::open_best}) {
            put_f32(c, unset);
        }
        put_f32(ng::constants::costly_surcharge, surcharge);
        put_u32(record, mover);
        fake(game::objb_lists_walk, [](std::uint8_t*, MipsContext*) {});
    }
    void place(std::uint32_t node, float x, float y, float z) {
        put_f32(node_at(node) + 0, x);
        put_f32(node_at(node) + 4, y);
        put_f32(node_at(node) + 8, z);
    }
    // A line of nodes 0..count-1 ten units apart, joined in order by two-way links.
    void line(std::uint32_t count) {
        nav_grid::build_empty(rdram, count);
        for (std::uint32_t i = 0; i < count; ++i) place(i, 10.0f * static_cast<float>(i), 0.0f, 0.0f);
        for (std::uint32_t i = 0; i + 1 < count; ++i) {
            nav_grid::add_link(rdram, i, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + 1), 1);
        }
    }
    std::int32_t between(std::uint32_t start, std::uint32_t goal) {
        call(game::objb_path_between, {graph, start, goal, mover});
        return static_cast<std::int32_t>(v0());
    }
    std::vector<std::int32_t> read(std::uint32_t n) {
        for (std::uint32_t i = 0; i < 16; ++i) put_u32(path_list + 4 * i, 0x5555);
        call(game::objb_path_read, {graph, path_list, n});
        std::vector<std::int32_t> out;
        for (std::uint32_t i = 0; i < n; ++i) out.push_back(static_cast<std::int32_t>(u32_at(path_list + 4 * i)));
        EXPECT_EQ(u32_at(path_list + 4 * n), 0x5555u) << "written past the list";
        return out;
    }
    std::int32_t found() const { return static_cast<std::int32_t>(u32_at(graph + ng::found_node)); }
    float cost(std::uint32_t node) const { return f32_at(entry_at(node) + ng::entry::cost); }
};

TEST_F(NavGraphSearchTest, StartThatIsAGoalEndsAtOnceAndReadsAsItself) {
    line(3);
    put_u32(graph + ng::found_node, 0xFFFFFFFF);
    EXPECT_EQ(between(1, 1), 1);
    EXPECT_EQ(found(), 1);
    EXPECT_EQ(u32_at(entry_at(0) + ng::entry::state), 0u);  // no neighbour was reached
    EXPECT_EQ(read(4), (std::vector<std::int32_t>{1, -1, -1, -1}));
}

TEST_F(NavGraphSearchTest, PathOfSixStepsReadsItsFirstStepsAndPadsTheRest) {
    line(7);
    EXPECT_EQ(between(0, 6), 1);
    EXPECT_EQ(found(), 6);
    EXPECT_EQ(read(4), (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(read(8), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, -1, -1}));
    EXPECT_EQ(read(1), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(cost(6), 600.0f);  // squared steps add up: 6 x 100
    // Backwards along the same two-way links.
    EXPECT_EQ(between(5, 2), 1);
    EXPECT_EQ(read(4), (std::vector<std::int32_t>{4, 3, 2, -1}));
}

TEST_F(NavGraphSearchTest, UnreachableGoalLeavesTheFoundNodeAndReadingAFoundNodeOutsideTheGraphGivesNothing) {
    line(4);
    nav_grid::build_empty(rdram, 4);  // the same nodes without links
    put_u32(graph + ng::found_node, 2);
    EXPECT_EQ(between(0, 3), 0);
    EXPECT_EQ(found(), 2);
    for (std::uint32_t bad : {0xFFFFFFFFu, 4u}) {
        put_u32(graph + ng::found_node, bad);
        EXPECT_EQ(read(3), (std::vector<std::int32_t>{-1, -1, -1}));
    }
    // A start at the node count has no entry: the search does not run.
    put_u32(graph + ng::found_node, 7);
    EXPECT_EQ(between(4, 3), 0);
    EXPECT_EQ(found(), 7);
}

TEST_F(NavGraphSearchTest, ClosedEntryIsOpenedAgainByACheaperPath) {
    // S(0) - A(1) directly costs 100; through B(2) 25 + 25. A, with the better estimate, is
    // closed first; the path over B reopens it. The goal G(3) behind A is costly to enter.
    nav_grid::build_empty(rdram, 4);
    place(0, 0.0f, 0.0f, 0.0f);
    place(1, 10.0f, 0.0f, 0.0f);
    place(2, 5.0f, 0.0f, 0.0f);
    place(3, 30.0f, 0.0f, 0.0f);
    nav_grid::add_link(rdram, 0, 0, 1, 1);
    nav_grid::add_link(rdram, 1, 0, 2, 1);
    nav_grid::add_link(rdram, 2, 2, 1, 1);
    nav_grid::add_link(rdram, 3, 1, 3, 1);
    call(game::objb_search_reset, {graph});
    call(game::objb_list_clear, {graph});
    call(game::objb_list_append, {graph, 3});
    put_f32(entry_at(3) + ng::entry::extra_cost, 20.0f);
    call(game::objb_path_from, {graph, 0, mover});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(u32_at(graph + ng::mover), mover);
    EXPECT_EQ(u32_at(entry_at(1) + ng::entry::parent), entry_at(2));
    EXPECT_EQ(cost(1), 50.0f);
    EXPECT_EQ(cost(3), 50.0f + 400.0f + 400.0f);
    EXPECT_EQ(f32_at(entry_at(3) + ng::entry::total), cost(3));  // the goal's estimate is 0
    EXPECT_EQ(read(4), (std::vector<std::int32_t>{2, 1, 3, -1}));
}

TEST_F(NavGraphSearchTest, FreeLinkCostsOnlyTheSquaredExtraCostAndTheCostlySurcharge) {
    nav_grid::build_empty(rdram, 3);
    place(0, 0.0f, 0.0f, 0.0f);
    place(1, 100.0f, 0.0f, 0.0f);
    place(2, 0.0f, 0.0f, 100.0f);
    nav_grid::add_link(rdram, 0, 0, 1, 9);
    nav_grid::add_link(rdram, 1, 0, 2, 1);
    put_u32(mover + game::bigrec::obj_flags, 0x100000);  // a mover that may take free links
    call(game::objb_search_reset, {graph});
    put_f32(entry_at(1) + ng::entry::extra_cost, 3.0f);
    call(game::objb_list_clear, {graph});
    call(game::objb_list_append, {graph, 1});
    call(game::objb_path_from, {graph, 0, mover});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(cost(1), 9.0f);
    // The estimate from node 0 counts the far end of its free link: node 1 itself.
    EXPECT_EQ(f32_at(entry_at(0) + ng::entry::estimate), 0.0f);

    call(game::objb_search_reset, {graph});
    put_f32(entry_at(1) + ng::entry::extra_cost, 3.0f);
    put_u16(node_at(1) + ng::node::flags, ng::node::costly);
    call(game::objb_list_clear, {graph});
    call(game::objb_list_append, {graph, 1});
    call(game::objb_path_from, {graph, 0, mover});
    EXPECT_EQ(cost(1), 9.0f + surcharge);
}

TEST_F(NavGraphSearchTest, OneWayLinkIsTakenOnlyFromItsFirstEnd) {
    line(3);
    put_u8(link_at(1) + ng::link::kind, 3);  // 1 -> 2 only
    EXPECT_EQ(between(0, 2), 1);
    EXPECT_EQ(between(2, 0), 0);
    put_u8(link_at(1) + ng::link::kind, 7);
    EXPECT_EQ(between(2, 0), 1);
    EXPECT_EQ(read(2), (std::vector<std::int32_t>{1, 0}));
}

TEST_F(NavGraphSearchTest, LinkFromANodeToItselfIsNoStep) {
    // A loop on the start node would make the start its own parent: the path read behind it
    // would never reach an entry without a parent.
    line(4);
    nav_grid::add_link(rdram, 3, 0, 0, 1);
    nav_grid::add_link(rdram, 4, 2, 2, 1);
    EXPECT_EQ(between(0, 3), 1);
    EXPECT_EQ(u32_at(entry_at(0) + ng::entry::parent), 0u);
    EXPECT_EQ(u32_at(entry_at(2) + ng::entry::parent), entry_at(1));
    EXPECT_EQ(read(4), (std::vector<std::int32_t>{1, 2, 3, -1}));
}

TEST_F(NavGraphSearchTest, NodeAtNoNumberIsNeverEnteredSoTheSearchEnds) {
    line(4);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    place(1, nan, 0.0f, 0.0f);
    nav_grid::add_link(rdram, 3, 0, 2, 3);  // a one-way way round node 1 to node 2
    // The neighbour listing, counted: a search that keeps reopening entries is cut short.
    std::uint32_t listings = 0;
    fake(game::path_node_neighbours, [&](std::uint8_t*, MipsContext* c) {
        std::uint32_t count = 0;
        const std::uint32_t n = vexo::arg_u32(c, 1);
        if (++listings < 1000) {
            for (std::uint32_t e = 0; e < u32_at(graph + ng::link_count); ++e) {
                const std::uint32_t a = u16_at(link_at(e) + ng::link::node_a),
                                    b = u16_at(link_at(e) + ng::link::node_b);
                if (a != n && b != n) continue;
                put_u32(vexo::arg_u32(c, 2) + 4 * count, a == n ? b : a);
                put_u32(vexo::arg_u32(c, 3) + 4 * count, e);
                ++count;
            }
        }
        vexo::return_s32(c, static_cast<std::int32_t>(count));
    });
    EXPECT_EQ(between(0, 3), 1);
    EXPECT_LT(listings, 1000u);
    EXPECT_EQ(read(3), (std::vector<std::int32_t>{2, 3, -1}));
    EXPECT_EQ(u32_at(entry_at(1) + ng::entry::parent), 0u);
}

TEST_F(NavGraphSearchTest, OpenEntriesAboveTheScanStartEndTheSearchUnlessItIsTheSentinel) {
    line(3);
    put_f32(ng::constants::open_best, 50.0f);  // every total of this line is above it
    put_f32(ng::constants::open_sentinel, -1.0f);
    EXPECT_EQ(between(0, 2), 0);
    put_f32(ng::constants::open_sentinel, 50.0f);
    EXPECT_EQ(between(0, 2), 1);
}

TEST_F(NavGraphSearchTest, WallOnAGridIsWalkedAroundThroughItsGap) {
    const nav_grid::Grid g{.width = 5, .depth = 4, .spacing = 10.0f, .wall_column = 2};
    nav_grid::build_grid(rdram, g);
    EXPECT_EQ(between(nav_grid::node_index(g, 0, 0), nav_grid::node_index(g, 4, 0)), 1);
    call(game::objb_path_read, {graph, path_list, 16});
    std::vector<std::uint32_t> path;
    for (std::uint32_t i = 0; i < 16 && u32_at(path_list + 4 * i) != 0xFFFFFFFFu; ++i)
        path.push_back(u32_at(path_list + 4 * i));
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), nav_grid::node_index(g, 4, 0));
    // Each step is to a grid neighbour, and the wall is crossed only in the last row.
    std::uint32_t at = nav_grid::node_index(g, 0, 0);
    for (std::uint32_t next : path) {
        const std::uint32_t ax = at % g.width, az = at / g.width, bx = next % g.width, bz = next / g.width;
        EXPECT_EQ((ax > bx ? ax - bx : bx - ax) + (az > bz ? az - bz : bz - az), 1u) << at << " -> " << next;
        if (ax != bx && (ax == 1 || bx == 1) && (ax == 2 || bx == 2)) EXPECT_EQ(az, g.depth - 1);
        at = next;
    }
}

struct UsableCase {
    const char* name;
    std::uint8_t kind;
    std::uint32_t mover_flags;  // word +0x114
    std::uint32_t mover_moves;  // word +0x38
    std::uint16_t node_flags;   // of the node stepped to
    std::uint32_t check_184;
    std::uint32_t flag8;
    std::int8_t state_byte;  // +0x307
    bool from_first_end;
    bool usable;
};

class LinkUsableTest : public NavGraphSearchTest, public ::testing::WithParamInterface<UsableCase> {};

TEST_P(LinkUsableTest, MoverMayTakeTheLinkByItsKindDirectionAndTheNodeItEnters) {
    const UsableCase& c = GetParam();
    nav_grid::build_empty(rdram, 2);
    nav_grid::add_link(rdram, 0, 0, 1, c.kind);
    put_u16(node_at(1) + ng::node::flags, c.node_flags);
    put_u16(node_at(0) + ng::node::flags, c.node_flags);
    put_u32(mover + game::bigrec::obj_flags, c.mover_flags);
    put_u32(mover + game::bigrec::move_flags, c.mover_moves);
    put_u8(mover + 0x307, static_cast<std::uint8_t>(c.state_byte));
    fake(game::obj_kind1_check_184,
         [&](std::uint8_t*, MipsContext* ctx) { vexo::return_s32(ctx, static_cast<std::int32_t>(c.check_184)); });
    fake(game::obj_kind1_flag8,
         [&](std::uint8_t*, MipsContext* ctx) { vexo::return_s32(ctx, static_cast<std::int32_t>(c.flag8)); });
    put_u32(graph + ng::mover, mover);
    const std::uint32_t from = entry_at(c.from_first_end ? 0 : 1);
    const std::uint32_t to = entry_at(c.from_first_end ? 1 : 0);
    call(game::objb_link_usable, {graph, link_at(0), from, to});
    EXPECT_EQ(v0(), c.usable ? 1u : 0u);
}

constexpr std::uint32_t every = 0x100000;
constexpr std::uint32_t flying = 0x1000;
constexpr std::uint16_t restrict_a = ng::node::restrict_a;
constexpr std::uint16_t restrict_b = ng::node::restrict_b;

INSTANTIATE_TEST_SUITE_P(
    Rules, LinkUsableTest,
    ::testing::Values(UsableCase{"Kind1Forward", 1, 0, 0, 0, 0, 0, 0, true, true},
                      UsableCase{"Kind1Back", 1, 0, 0, 0, 0, 0, 0, false, true},
                      UsableCase{"Kind7Back", 7, 0, 0, 0, 0, 0, 0, false, true},
                      UsableCase{"Kind3Forward", 3, 0, 0, 0, 0, 0, 0, true, true},
                      UsableCase{"Kind3Back", 3, 0, 0, 0, 0, 0, 0, false, false},
                      UsableCase{"Kind4Plain", 4, 0, 0, 0, 0, 0, 0, true, false},
                      UsableCase{"Kind4AnyLinkBack", 4, every, 0, 0, 0, 0, 0, false, true},
                      UsableCase{"Kind5Plain", 5, 0, 0, 0, 0, 0, 0, true, false},
                      UsableCase{"Kind5AnyLinkForward", 5, 0x200000, 0, 0, 0, 0, 0, true, true},
                      UsableCase{"Kind5AnyLinkBack", 5, every, 0, 0, 0, 0, 0, false, false},
                      UsableCase{"Kind6Plain", 6, 0, 0, 0, 0, 0, 0, true, false},
                      UsableCase{"Kind8Plain", 8, 0, 0, 0, 0, 0, 0, true, false},
                      UsableCase{"Kind9Plain", 9, 0, 0, 0, 0, 0, 0, true, false},
                      UsableCase{"Kind10AnyLink", 10, every, 0, 0, 0, 0, 0, true, false},
                      UsableCase{"Kind11AnyLink", 11, every, 0, 0, 0, 0, 0, true, false},
                      UsableCase{"FlagBNeedsTheCheck", 1, 0, 0, restrict_b, 0, 0, 0, true, false},
                      UsableCase{"FlagBWithTheCheck", 1, 0, 0, restrict_b, 1, 0, 0, true, true},
                      UsableCase{"FlagANeedsCheckOrState", 1, 0, 0, restrict_a, 0, 0, 0, true, false},
                      UsableCase{"FlagAWithState1", 1, 0, 0, restrict_a, 0, 0, 1, true, true},
                      UsableCase{"FlagAWithTheCheck", 1, 0, 0, restrict_a, 1, 0, 5, true, true},
                      UsableCase{"FlagsAnyLinkIgnoresThem", 1, every, 0, restrict_a | restrict_b, 0, 0, 0, true, true},
                      UsableCase{"FlyerNeedsAFlaggedNode", 1, 0, flying, 0, 0, 0, 0, true, false},
                      UsableCase{"FlyerWithFlag8", 1, 0, 0x2000, 0, 0, 1, 0, true, true},
                      UsableCase{"FlyerToAFlaggedNode", 1, 0, flying, restrict_a, 0, 0, 0, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavGraphSearchTest, SightSearchTakesTheSeeingNodesAndTheBarredOnesOnlyWhenNoOtherSees) {
    line(5);
    put_u32(mover + game::bigrec::obj_flags, 0x100000);  // may enter the barred node
    put_f32(ng::constants::sight_reset_value, 4.0f);
    put_f32(ng::constants::sight_reset_holder, 8.0f);
    auto sees = [&](std::uint32_t row, std::uint32_t column) {
        put_u8(nav_grid::grid_sight + ng::elements + row * 5 + column, 1);
    };
    auto goals = [&] {
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 0; i < u32_at(graph + ng::goal_count); ++i)
            out.push_back(u32_at(graph + ng::goals + 4 * i));
        return out;
    };
    // Nobody sees node 4: it is the only goal.
    call(game::objb_path_to_sight, {graph, 0, 4, record});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), 4);
    EXPECT_EQ(goals(), (std::vector<std::uint32_t>{4}));
    EXPECT_EQ(u32_at(graph + ng::mover), mover);
    EXPECT_EQ(u32_at(graph + ng::last_result), 4u);
    EXPECT_EQ(f32_at(graph + ng::reset_value), 8.0f);
    EXPECT_EQ(f32_at(entry_at(0) + ng::entry::reset_value), 4.0f);

    // Nodes 1 (barred to some movers) and 2 see it: node 2 is taken, and the search stops at 2.
    sees(1, 4);
    sees(2, 4);
    put_u16(node_at(1) + ng::node::flags, ng::node::restrict_a);
    call(game::objb_path_to_sight, {graph, 0, 4, record});
    EXPECT_EQ(goals(), (std::vector<std::uint32_t>{4, 2}));
    EXPECT_EQ(static_cast<std::int32_t>(v0()), 2);

    // With node 2 costly, node 1 is the only one left and is taken in the second pass.
    put_u16(node_at(2) + ng::node::flags, ng::node::costly);
    call(game::objb_path_to_sight, {graph, 0, 4, record});
    EXPECT_EQ(goals(), (std::vector<std::uint32_t>{4, 1}));
    EXPECT_EQ(static_cast<std::int32_t>(v0()), 1);
}

}  // namespace
}  // namespace nav_graph_search_test
