// Navigation graph queries: the nearest node with ties and an empty graph, and the
// neighbours of a node through its link slots.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../nav_graph_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace nav_query_test {
namespace {

namespace ng = game::nav_graph;

// A second graph laid out by hand: node records 0x30 bytes and link records 8 bytes, each array
// starting 8 bytes after its base, where element_size is stored.
constexpr std::uint32_t query_graph = 0x80440000;
constexpr std::uint32_t query_nodes = 0x80441000;
constexpr std::uint32_t query_links = 0x80442000;
constexpr std::uint32_t query_point = 0x80443000;
constexpr std::uint32_t query_out_nodes = 0x80444000;
constexpr std::uint32_t query_out_links = 0x80444100;
constexpr std::uint32_t query_node_size = 0x30;
constexpr std::uint32_t query_link_size = 8;

class NavGraphQueryTest : public testkit::GameTest {
protected:
    // Ten nodes and eight links count as inside the graph unless a test changes the node count.
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(query_graph + ng::nodes, query_nodes);
        put_u32(query_graph + ng::links, query_links);
        put_u32(query_nodes + ng::element_size, query_node_size);
        put_u32(query_links + ng::element_size, query_link_size);
        put_u32(query_graph + ng::node_count, 10);
        put_u32(query_graph + ng::link_count, 8);
    }
    std::uint32_t node(std::uint32_t i) const { return query_nodes + 8 + query_node_size * i; }
    void put_point(std::uint32_t at, float x, float y, float z) {
        put_f32(at, x);
        put_f32(at + 4, y);
        put_f32(at + 8, z);
    }
    void put_link(std::uint32_t e, std::uint16_t a, std::uint16_t b) {
        const std::uint32_t link = query_links + 8 + query_link_size * e;
        put_u16(link + ng::link::node_a, a);
        put_u16(link + ng::link::node_b, b);
    }
    // Sets the node count before each call so one layout serves several graph sizes.
    std::int32_t nearest(std::int32_t count) {
        put_u32(query_graph + ng::node_count, static_cast<std::uint32_t>(count));
        call(game::path_nearest_node, {query_graph, query_point});
        return static_cast<std::int32_t>(v0());
    }
    std::vector<std::uint32_t> words(std::uint32_t at, std::uint32_t n) const {
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 0; i < n; ++i) out.push_back(u32_at(at + 4 * i));
        return out;
    }
};

TEST_F(NavGraphQueryTest, NearestNodeByThreeDimensionalDistanceFirstOnATie) {
    put_point(query_point, 0.0f, 0.0f, 0.0f);
    put_point(node(0), 5.0f, 0.0f, 0.0f);
    put_point(node(1), 0.0f, 0.0f, -3.0f);
    put_point(node(2), 0.0f, 3.0f, 0.0f);  // as near as node 1: the lower index stays
    put_point(node(3), 1.0f, 1.0f, 1.0f);
    // Squared distances 25, 9, 9 and 3: among three nodes 1 and 2 tie and 1 stays, four nodes
    // bring in node 3, and one node leaves only node 0.
    EXPECT_EQ(nearest(3), 1);
    EXPECT_EQ(nearest(4), 3);
    EXPECT_EQ(nearest(1), 0);
    // Height counts: a node straight above is farther than one beside at a smaller distance.
    put_point(node(0), 0.0f, 2.0f, 0.0f);
    // Node 0 now lies 2 up, squared 4, nearer than node 1's 9.
    EXPECT_EQ(nearest(3), 0);
}

TEST_F(NavGraphQueryTest, NearestNodeOfAnEmptyGraphIsNone) {
    put_point(node(0), 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(nearest(0), -1);
    // A negative count answers -1 like an empty graph.
    EXPECT_EQ(nearest(-2), -1);
}

TEST_F(NavGraphQueryTest, NeighboursFollowTheSlotsAndListALoopTwice) {
    // Node 2: link 0 to node 5, link 3 from node 7, link 4 a loop, empty slots between.
    put_link(0, 2, 5);
    put_link(3, 7, 2);
    put_link(4, 2, 2);
    put_link(6, 8, 9);  // not the node's: listed by nothing
    const std::uint32_t slots = node(2) + ng::node::link_slots;
    // Slots hold the link index plus one, with 0 meaning empty, and neighbours come out in slot
    // order.
    put_u16(slots + 2 * 0, 1);
    put_u16(slots + 2 * 3, 4);
    put_u16(slots + 2 * 9, 5);
    put_u16(slots + 2 * 15, 7);
    // A sentinel past the four answers checks that nothing is written beyond the neighbour count.
    put_u32(query_out_nodes + 4 * 5, 0xAAAAAAAA);
    call(game::path_node_neighbours, {query_graph, 2, query_out_nodes, query_out_links});
    ASSERT_EQ(v0(), 4u);
    // Link 3 is stored from node 7 to node 2, and its other end 7 is listed all the same.
    EXPECT_EQ(words(query_out_nodes, 4), (std::vector<std::uint32_t>{5, 7, 2, 2}));
    EXPECT_EQ(words(query_out_links, 4), (std::vector<std::uint32_t>{0, 3, 4, 4}));
    EXPECT_EQ(u32_at(query_out_nodes + 4 * 5), 0xAAAAAAAAu);
}

TEST_F(NavGraphQueryTest, NodeWithoutLinksListsNothing) {
    // Node 1 has no slots set, so the count is 0 and the output word keeps its old value.
    put_u32(query_out_nodes, 0x12345678);
    call(game::path_node_neighbours, {query_graph, 1, query_out_nodes, query_out_links});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(query_out_nodes), 0x12345678u);
}

}  // namespace
}  // namespace nav_query_test
