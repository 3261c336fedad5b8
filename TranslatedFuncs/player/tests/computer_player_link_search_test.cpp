// The depth-limited search for a node with a link of a given kind leading away from it.

#include <gtest/gtest.h>

#include <cstdint>

#include "computer_player_graph_fixture.hpp"
#include "game/functions.hpp"

namespace computer_player_link_search_test {
namespace {

using computer_player_graph_fixture::GraphTest;
namespace ng = game::nav_graph;

constexpr std::uint8_t kind = 5;

class ComputerPlayerLinkSearchTest : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        put_f32(ng::constants::link_kind_best, 1.0e30f);
        put_f32(ng::constants::link_kind_step_best, 1.0e30f);
    }

    std::int32_t search(std::int32_t start, std::uint32_t k, std::int32_t depth) {
        call(game::objb_find_link_kind, {static_cast<std::int64_t>(ng::holder), start, k, depth});
        return static_cast<std::int32_t>(v0());
    }
};

TEST_F(ComputerPlayerLinkSearchTest, AStartWithALinkOfTheKindLeadingAwayIsReturnedAtOnce) {
    add_line(3);
    const std::int32_t far = add_node({0.0f, 0.0f, 50.0f});
    add_link(1, far, kind);
    EXPECT_EQ(search(1, kind, 1), 1);
    EXPECT_EQ(search(1, 0x100 + kind, 5), 1);  // only the low byte names the kind
    // The link leads to the far node, not away from it: it is found at the node it leaves.
    EXPECT_EQ(search(far, kind, 1), 1);
}

TEST_F(ComputerPlayerLinkSearchTest, DepthOneTestsOnlyTheDirectNeighboursAndTakesTheLastThatHasOne) {
    // 0 in the middle of 1 and 2, 3 beyond 1; 1, 2 and 3 each have a link of the kind.
    add_node({0.0f, 0.0f, 0.0f});
    add_node({10.0f, 0.0f, 0.0f});
    add_node({-40.0f, 0.0f, 0.0f});
    add_node({20.0f, 0.0f, 0.0f});
    add_link(0, 1, 1);
    add_link(0, 2, 1);
    add_link(1, 3, 1);
    const std::int32_t sink = add_node({0.0f, 90.0f, 0.0f});
    for (const std::int32_t n : {1, 2, 3}) add_link(n, sink, kind);
    EXPECT_EQ(search(0, kind, 1), 2);  // the later neighbour wins although it is farther
    EXPECT_EQ(search(0, 3, 1), -1);
}

TEST_F(ComputerPlayerLinkSearchTest, DeeperLevelsTestTheNeighboursOfTheNodeTestedAbove) {
    add_line(4);  // 0 - 1 - 2 - 3
    const std::int32_t sink = add_node({0.0f, 90.0f, 0.0f});
    add_link(2, sink, kind);
    EXPECT_EQ(search(0, kind, 1), -1);
    // Depth 2 tests the start's neighbours again; depth 3 reaches the neighbours of node 1.
    EXPECT_EQ(search(0, kind, 2), -1);
    EXPECT_EQ(search(0, kind, 3), 2);
}

TEST_F(ComputerPlayerLinkSearchTest, ABranchWhoseSumReachesTheBoundIsNotFollowed) {
    add_line(4);
    const std::int32_t sink = add_node({0.0f, 90.0f, 0.0f});
    add_link(2, sink, kind);
    // The sums along the way to node 2 are 200 and then 300.
    put_f32(ng::constants::link_kind_best, 200.0f);
    EXPECT_EQ(search(0, kind, 3), -1);
    put_f32(ng::constants::link_kind_best, 300.0f);
    EXPECT_EQ(search(0, kind, 3), -1);
    put_f32(ng::constants::link_kind_best, 300.5f);
    EXPECT_EQ(search(0, kind, 3), 2);
}

TEST_F(ComputerPlayerLinkSearchTest, ADepthOfZeroOrAStartOutsideTheGraphEnds) {
    add_line(3);
    const std::int32_t sink = add_node({0.0f, 90.0f, 0.0f});
    add_link(2, sink, kind);
    EXPECT_EQ(search(0, kind, 0), -1);
    EXPECT_EQ(search(0, kind, -3), -1);
    EXPECT_EQ(search(node_count, kind, 2), -1);
}

}  // namespace
}  // namespace computer_player_link_search_test
