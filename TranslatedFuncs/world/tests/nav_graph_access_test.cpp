// Path graph accessors: the goal list, the link lookups and neighbour listing with indices from
// level data checked at their counts, the entry set-up, the search reset and the open set.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../nav_graph_records.hpp"
#include "game/functions.hpp"
#include "nav_grid.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace nav_graph_access_test {
namespace {

namespace ng = game::nav_graph;
using nav_grid::entry_at;
using nav_grid::link_at;
using nav_grid::node_at;

// graph is the holder the game functions read; out_nodes and out_links are scratch arrays 0x100
// bytes apart, so each has room for 64 words before a neighbour list would reach the other.
constexpr std::uint32_t graph = ng::holder;
constexpr std::uint32_t out_nodes = 0x80760000;
constexpr std::uint32_t out_links = 0x80760100;

// Every test starts from nav_grid::build_empty with six nodes, so node indices 0 to 5 are inside
// the graph and 6 is one past the last; the helpers below wrap calls and reads of emulated memory.
class NavGraphAccessTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        nav_grid::build_empty(rdram, 6);
    }
    // v0 is read as signed so that a lookup's answer of none compares as -1 rather than
    // 0xFFFFFFFF.
    std::int32_t result() { return static_cast<std::int32_t>(v0()); }
    // Calls objb_find_link with the graph and two node indices and gives back the link index, or
    // -1 when no link answers the question.
    std::int32_t find_link(std::uint32_t a, std::uint32_t b) {
        call(game::objb_find_link, {graph, a, b});
        return result();
    }
    // Reads n consecutive 32-bit words starting at at, so a whole output array can be compared in
    // one expectation.
    std::vector<std::uint32_t> words(std::uint32_t at, std::uint32_t n) const {
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 0; i < n; ++i) out.push_back(u32_at(at + 4 * i));
        return out;
    }
};

TEST_F(NavGraphAccessTest, GoalListAppendsMarksAndIgnoresAFullListOrANodeOutsideTheGraph) {
    call(game::objb_list_append, {graph, 5});  // the last node
    // A successful append returns 1, stores the node in the first goal slot, raises the count and
    // sets the node's is_goal word.
    EXPECT_EQ(result(), 1);
    EXPECT_EQ(u32_at(graph + ng::goals), 5u);
    EXPECT_EQ(u32_at(graph + ng::goal_count), 1u);
    EXPECT_EQ(u32_at(entry_at(5) + ng::entry::is_goal), 1u);

    // One past the last node has no entry: nothing is written behind the entry array.
    put_u32(entry_at(6) + ng::entry::is_goal, 0x77);
    // The 0x77 in node 6's entry stays, so the index is checked against the node count before
    // anything is written, and the count stays 1.
    call(game::objb_list_append, {graph, 6});
    EXPECT_EQ(result(), 0);
    EXPECT_EQ(u32_at(graph + ng::goal_count), 1u);
    EXPECT_EQ(u32_at(entry_at(6) + ng::entry::is_goal), 0x77u);
    // 0xFFFFFFFF, read unsigned, is far past the count and is refused the same way.
    call(game::objb_list_append, {graph, 0xFFFFFFFF});
    EXPECT_EQ(u32_at(graph + ng::goal_count), 1u);

    // 63 goals take one more; 64 take none.
    put_u32(graph + ng::goal_count, 63);
    // With the count forced to 63 one slot is left: the node lands at goals + 4 * 63 and the count
    // reaches 64, the list's capacity.
    call(game::objb_list_append, {graph, 2});
    EXPECT_EQ(result(), 1);
    EXPECT_EQ(u32_at(graph + ng::goals + 4 * 63), 2u);
    EXPECT_EQ(u32_at(graph + ng::goal_count), 64u);
    // Node 3's mark is cleared first so the refused append below can be seen not to set it.
    put_u32(entry_at(3) + ng::entry::is_goal, 0);
    // The word just after the count is kept to show that a full list writes nothing next to it.
    const std::uint32_t after_list = u32_at(graph + ng::goal_count + 4);
    call(game::objb_list_append, {graph, 3});
    // A full list returns 64 * 4, that is 256, rather than 0 or 1; the count and node 3's mark
    // stay as they were.
    EXPECT_EQ(result(), 64 * 4);
    EXPECT_EQ(u32_at(graph + ng::goal_count), 64u);
    EXPECT_EQ(u32_at(graph + ng::goal_count + 4), after_list);
    EXPECT_EQ(u32_at(entry_at(3) + ng::entry::is_goal), 0u);

    // Clearing only zeroes the count; the goal marks on the entries remain.
    call(game::objb_list_clear, {graph});
    EXPECT_EQ(u32_at(graph + ng::goal_count), 0u);
    EXPECT_EQ(u32_at(entry_at(5) + ng::entry::is_goal), 1u);  // cleared by the next reset
}

// One link kind per case, with whether a lookup finds the link in each direction.
struct FindCase {
    const char* name;
    std::uint8_t kind;
    bool forward;   // asked from the link's first end to its second
    bool backward;  // asked the other way
};

class FindLinkTest : public NavGraphAccessTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindLinkTest, LinkIsFoundFromItsFirstEndAndBackOnlyForItsKinds) {
    const FindCase& c = GetParam();
    nav_grid::add_link(rdram, 0, 4, 1, 2);  // another link first in both nodes' slots
    nav_grid::add_link(rdram, 1, 2, 1, c.kind);
    // Asked from the first end to the second, the lookup finds link 1 for every listed kind; asked
    // the other way it succeeds only for kinds 1, 4, 6 and 7, a wider set than objb_link_two_way
    // accepts below.
    EXPECT_EQ(find_link(2, 1), c.forward ? 1 : -1);
    EXPECT_EQ(find_link(1, 2), c.backward ? 1 : -1);
    EXPECT_EQ(find_link(1, 4), -1);  // kind 2 stored from 4 to 1
    // Link 0 is found from node 4, its first end, and the answer 0 stays distinct from the -1 of
    // no link.
    EXPECT_EQ(find_link(4, 1), 0);
}

// Each instance is named after its case so a failure shows the kind.
INSTANTIATE_TEST_SUITE_P(Kinds, FindLinkTest,
                         ::testing::Values(FindCase{"Kind1", 1, true, true}, FindCase{"Kind3", 3, true, false},
                                           FindCase{"Kind4", 4, true, true}, FindCase{"Kind5", 5, true, false},
                                           FindCase{"Kind6", 6, true, true}, FindCase{"Kind7", 7, true, true},
                                           FindCase{"Kind9", 9, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavGraphAccessTest, LinkSlotsAndEndsOutsideTheGraphNameNothing) {
    nav_grid::add_link(rdram, 0, 2, 3, 1);
    nav_grid::add_link(rdram, 1, 2, 4, 1);
    nav_grid::add_link(rdram, 2, 2, 2, 1);  // a loop: listed twice
    // Only links 0 to 2 count as the graph's; the records of links 3 and 4 written below lie
    // beyond that count.
    put_u32(graph + ng::link_count, 3);
    // Slot 3 names link 3, one past the last; slot 4 a link whose second end is node 6.
    put_u16(node_at(2) + ng::node::link_slots + 2 * 3, 4);
    put_u16(link_at(3) + ng::link::node_a, 2);
    put_u16(link_at(3) + ng::link::node_b, 5);
    put_u16(link_at(4) + ng::link::node_a, 2);
    put_u16(link_at(4) + ng::link::node_b, 6);
    // Four neighbours: links 0 and 1 give their far ends 3 and 4, the loop link 2 gives node 2
    // twice, and the slot naming link 3 is skipped because 3 is not below the link count.
    call(game::path_node_neighbours, {graph, 2, out_nodes, out_links});
    ASSERT_EQ(v0(), 4u);
    EXPECT_EQ(words(out_nodes, 4), (std::vector<std::uint32_t>{3, 4, 2, 2}));
    EXPECT_EQ(words(out_links, 4), (std::vector<std::uint32_t>{0, 1, 2, 2}));
    // Link 3 joins nodes 2 and 5 but lies outside the count, so the lookup finds nothing.
    EXPECT_EQ(find_link(2, 5), -1);

    // Raising the count to cover link 3 makes it a link of the graph.
    put_u32(graph + ng::link_count, 4);
    // With the count at 4 link 3 is found, and the neighbour listing gains node 5 for a total of
    // five.
    EXPECT_EQ(find_link(2, 5), 3);
    call(game::path_node_neighbours, {graph, 2, out_nodes, out_links});
    EXPECT_EQ(v0(), 5u);
    // Link 4 leads to node 6, one past the last node: listed only once the graph has it.
    put_u16(node_at(2) + ng::node::link_slots + 2 * 4, 5);
    put_u32(graph + ng::link_count, 5);
    call(game::path_node_neighbours, {graph, 2, out_nodes, out_links});
    // Still five: link 4 is now counted, but its far end 6 equals the node count, so it is
    // dropped.
    EXPECT_EQ(v0(), 5u);

    // A node at or past the count has no neighbours and no links.
    call(game::path_node_neighbours, {graph, 6, out_nodes, out_links});
    // Node 6 equals the count: nothing is listed, and a link lookup from it fails too.
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(find_link(6, 2), -1);
}

// The table holds one byte per pair, row by row with six columns after the elements header, so
// (row, column) sits at row * 6 + column.
TEST_F(NavGraphAccessTest, SightTableReadsByRowAndColumnWithinTheGraph) {
    // Row 2, column 5 is byte 2 * 6 + 5 = 17.
    put_u8(nav_grid::grid_sight + ng::elements + 2 * 6 + 5, 9);
    call(game::objb_table_byte, {graph, 2, 5});
    EXPECT_EQ(v0(), 9u);
    // (5, 2) is byte 32, which is still zero: the table is not read symmetrically.
    call(game::objb_table_byte, {graph, 5, 2});
    EXPECT_EQ(v0(), 0u);
    // Column 6 of row 1 is the byte of (2, 0): out of the graph, it is not read.
    put_u8(nav_grid::grid_sight + ng::elements + 1 * 6 + 6, 1);
    // Row 1, column 6 would be byte 12, the same as (2, 0); the column is at the count, so 0 comes
    // back and the byte set to 1 is not read.
    call(game::objb_table_byte, {graph, 1, 6});
    EXPECT_EQ(v0(), 0u);
    // A row at the count is refused the same way.
    call(game::objb_table_byte, {graph, 6, 0});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(NavGraphAccessTest, EntrySetUpDrawsOneWeightPerFlagInOrder) {
    // Distinct values let the test see which constant each field took.
    put_f32(ng::constants::entry_setup_value, 1.5f);
    put_f32(ng::constants::preset_scale, 0.25f);
    // The fake returns these draws in order and drawn counts the calls.
    std::vector<std::uint32_t> draws = {12, 9};
    std::uint32_t drawn = 0;
    fake(game::math_rand,
         [&](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(draws[drawn++])); });
    const std::uint32_t entry = 0x80770000;
    for (std::uint32_t at = 0; at < ng::entry::size; at += 4) put_u32(entry + at, 0xEEEEEEEE);

    // Each weight flag draws once, in order: weight is 5 + 12 % 5 = 7 and weight_second 5 + 9 % 5
    // = 9.
    put_u16(node_at(3) + ng::node::flags, ng::node::weighted | ng::node::weighted_second);
    call(game::objb_entry_init, {entry, 3});
    EXPECT_EQ(drawn, 2u);
    EXPECT_EQ(u32_at(entry + ng::entry::weight), 5u + 12 % 5);
    EXPECT_EQ(u32_at(entry + ng::entry::weight_second), 5u + 9 % 5);
    EXPECT_EQ(u32_at(entry + ng::entry::node), 3u);
    EXPECT_EQ(f32_at(entry + ng::entry::reset_value), 1.5f);
    EXPECT_EQ(u32_at(entry + ng::entry::reset_word), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(entry + ng::entry::prev), 0u);
    EXPECT_EQ(u32_at(entry + ng::entry::next), 0u);
    EXPECT_EQ(u32_at(entry + ng::entry::scale), 0xEEEEEEEEu);  // no preset without flag 2
    EXPECT_EQ(u32_at(entry + ng::entry::extra_cost), 0xEEEEEEEEu);
    EXPECT_EQ(u32_at(entry + ng::entry::item_binding), 0u);
    EXPECT_EQ(u32_at(entry + ng::entry::use_point + 8), 0u);

    // A node with only the preset flag draws nothing, writes zero over both weights left from the
    // call above, and copies the preset constant into scale.
    put_u16(node_at(4) + ng::node::flags, ng::node::preset_scale);
    call(game::objb_entry_init, {entry, 4});
    EXPECT_EQ(drawn, 2u);
    EXPECT_EQ(u32_at(entry + ng::entry::weight), 0u);
    EXPECT_EQ(u32_at(entry + ng::entry::weight_second), 0u);
    EXPECT_EQ(f32_at(entry + ng::entry::scale), 0.25f);
}

TEST_F(NavGraphAccessTest, SearchResetClearsTheSearchWordsOfEveryEntryButKeepsTheFoundNode) {
    // Different values for the entry and graph constants show which one each field takes.
    put_f32(ng::constants::reset_value, 2.0f);
    put_f32(ng::constants::reset_holder, 3.0f);
    put_u32(graph + ng::found_node, 4);
    // Every search word of every entry, except the prev and next links, is filled with 0x1234 so
    // words the reset leaves alone stay visible.
    for (std::uint32_t i = 0; i < 6; ++i) {
        for (std::uint32_t at = ng::entry::reset_value; at < ng::entry::size; at += 4) {
            if (at != ng::entry::prev && at != ng::entry::next) put_u32(entry_at(i) + at, 0x1234);
        }
    }
    call(game::objb_search_reset, {graph});
    // Each entry gets reset_value 2.0 and reset_word -1, every word from extra_cost through parent
    // is zeroed, and scale and item_binding keep 0x1234.
    for (std::uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(f32_at(entry_at(i) + ng::entry::reset_value), 2.0f);
        EXPECT_EQ(u32_at(entry_at(i) + ng::entry::reset_word), 0xFFFFFFFFu);
        EXPECT_EQ(u32_at(entry_at(i) + ng::entry::scale), 0x1234u);
        for (std::uint32_t at = ng::entry::extra_cost; at <= ng::entry::parent; at += 4)
            EXPECT_EQ(u32_at(entry_at(i) + at), 0u);
        EXPECT_EQ(u32_at(entry_at(i) + ng::entry::item_binding), 0x1234u);
    }
    // The graph's own last_result becomes -1 and its reset_value 3.0, while found_node keeps 4.
    EXPECT_EQ(u32_at(graph + ng::last_result), 0xFFFFFFFFu);
    EXPECT_EQ(f32_at(graph + ng::reset_value), 3.0f);
    EXPECT_EQ(u32_at(graph + ng::found_node), 4u);
}

TEST_F(NavGraphAccessTest, OpenSetTakesTheLeastTotalAndTheEarlierOfEquals) {
    // The sentinel is the starting best total, so any real total beats it.
    put_f32(ng::constants::take_best_sentinel, 1.0e30f);
    // With no entry open, both the check and the take answer 0.
    call(game::objb_any_open, {graph});
    EXPECT_EQ(v0(), 0u);
    call(game::objb_open_take_best, {graph});
    EXPECT_EQ(v0(), 0u);

    const float totals[6] = {1.0f, 7.0f, 3.0f, 3.0f, 2.0f, 5.0f};
    for (std::uint32_t i = 0; i < 6; ++i) put_f32(entry_at(i) + ng::entry::total, totals[i]);
    // set_open returns 1 here, and set_closed below returns 2, the value entry 4's state holds
    // afterward.
    for (std::uint32_t i : {1u, 2u, 3u, 5u}) {
        call(game::objb_entry_set_open, {entry_at(i)});
        EXPECT_EQ(v0(), 1u);
    }
    call(game::objb_entry_set_closed, {entry_at(4)});
    EXPECT_EQ(v0(), 2u);
    call(game::objb_entry_is_closed, {entry_at(4)});
    EXPECT_EQ(v0(), 1u);
    call(game::objb_entry_is_open, {entry_at(4)});
    EXPECT_EQ(v0(), 0u);
    call(game::objb_any_open, {graph});
    EXPECT_EQ(v0(), 1u);

    std::vector<std::uint32_t> taken;
    // Takes go by least total: entries 2 and 3 tie at 3.0 and the lower index goes first, then 5
    // at 5.0 and 1 at 7.0, then 0 once none is open; entry 0 (1.0) was never opened and closed
    // entry 4 (2.0) is skipped.
    for (int i = 0; i < 5; ++i) {
        call(game::objb_open_take_best, {graph});
        taken.push_back(v0());
    }
    EXPECT_EQ(taken, (std::vector<std::uint32_t>{entry_at(2), entry_at(3), entry_at(5), entry_at(1), 0}));
    // A taken entry's state goes back to 0, while the closed entry keeps 2.
    EXPECT_EQ(u32_at(entry_at(2) + ng::entry::state), 0u);
    EXPECT_EQ(u32_at(entry_at(4) + ng::entry::state), 2u);
    call(game::objb_entry_set_none, {entry_at(4)});
    call(game::objb_entry_is_closed, {entry_at(4)});
    EXPECT_EQ(v0(), 0u);
    // The entry address for index 4 matches the fixture's entry_at layout.
    call(game::objb_entry80_addr, {graph, 4});
    EXPECT_EQ(v0(), entry_at(4));
}

TEST_F(NavGraphAccessTest, TwoWayLinksAreKindsOneFourAndSeven) {
    // Of kinds 0 to 11 only 1, 4 and 7 report a two-way link.
    for (std::uint8_t kind = 0; kind < 12; ++kind) {
        put_u8(link_at(0) + ng::link::kind, kind);
        call(game::objb_link_two_way, {link_at(0)});
        EXPECT_EQ(v0(), (kind == 1 || kind == 4 || kind == 7) ? 1u : 0u) << int(kind);
    }
}

}  // namespace
}  // namespace nav_graph_access_test
