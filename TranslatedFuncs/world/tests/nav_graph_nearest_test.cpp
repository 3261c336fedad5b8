// Nearest-node queries and node advance: the nearest node at or below a point, the farthest
// node, the trial sweep toward a node with the object put back, and the step from the
// current node to the next with its height rules and its nodes checked.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "../brain_records.hpp"
#include "../nav_graph_records.hpp"
#include "../object_records.hpp"
#include "game/functions.hpp"
#include "nav_grid.hpp"
#include "testkit/game_test.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace nav_graph_nearest_test {
namespace {

namespace ng = game::nav_graph;
using nav_grid::node_at;

// point and obj are scratch addresses, track is the brain inside the object, and raise and the two
// advance bounds are written into the game's constants by SetUp.
constexpr std::uint32_t graph = ng::holder;
constexpr std::uint32_t point = 0x80790000;
constexpr std::uint32_t obj = 0x80791000;
constexpr std::uint32_t track = obj + game::object::brain;
constexpr float raise = 2.5f;
constexpr float near_current = 400.0f;
// The advance bounds are squared distances: a node at z 19 is 361 away, inside 400.
constexpr float near_next = 300.0f;

// Four nodes; query sets the node count, calls f with the graph and point, and reads v0 as signed
// so -1 means none.
class NavGraphNearestTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        nav_grid::build_empty(rdram, 4);
        put_f32(ng::constants::line_clear_raise, raise);
        put_f32(ng::constants::advance_near_current, near_current);
        put_f32(ng::constants::advance_near_next, near_next);
    }
    void place(std::uint32_t at, float x, float y, float z) {
        put_f32(at, x);
        put_f32(at + 4, y);
        put_f32(at + 8, z);
    }
    std::int32_t query(MipsFunction f, std::int32_t count) {
        put_u32(graph + ng::node_count, static_cast<std::uint32_t>(count));
        call(f, {graph, point});
        return static_cast<std::int32_t>(v0());
    }
};

TEST_F(NavGraphNearestTest, NearestBelowPrefersNodesNotAboveThePoint) {
    place(point, 0.0f, 5.0f, 0.0f);
    place(node_at(0), 0.0f, 6.0f, 0.0f);  // nearest, above
    place(node_at(1), 0.0f, 5.0f, 4.0f);  // level with the point: not above
    place(node_at(2), 4.0f, 5.0f, 0.0f);  // as near as node 1
    place(node_at(3), 0.0f, 10.0f, 0.0f);
    // Node 0 is nearest at distance 1 but above; nodes 1 and 2 tie at 4 and the lower index wins.
    EXPECT_EQ(query(game::objb_nearest_node_below, 4), 1);
    EXPECT_EQ(query(game::objb_nearest_node_below, 1), 0);  // every node above: the nearest
    place(node_at(0), 0.0f, 4.0f, 0.0f);
    // Moved below the point, node 0 at distance 1 wins.
    EXPECT_EQ(query(game::objb_nearest_node_below, 4), 0);
    // A count of 0 or -1 is treated as an empty graph.
    EXPECT_EQ(query(game::objb_nearest_node_below, 0), -1);
    EXPECT_EQ(query(game::objb_nearest_node_below, -1), -1);
}

TEST_F(NavGraphNearestTest, FarthestNodeKeepsTheLowerIndexOnATie) {
    place(point, 0.0f, 0.0f, 0.0f);
    place(node_at(0), 1.0f, 0.0f, 0.0f);
    place(node_at(1), 0.0f, 0.0f, -3.0f);
    place(node_at(2), 3.0f, 0.0f, 0.0f);
    place(node_at(3), 0.0f, 0.0f, 0.0f);
    // Distances 1, 3, 3 and 0: nodes 1 and 2 tie as farthest and 1 is kept.
    EXPECT_EQ(query(game::objb_farthest_node, 4), 1);
    EXPECT_EQ(query(game::objb_farthest_node, 1), 0);
    EXPECT_EQ(query(game::objb_farthest_node, 0), -1);
    // Every node at the point itself: the first.
    place(node_at(0), 0.0f, 0.0f, 0.0f);
    place(point + 0, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(query(game::objb_farthest_node, 1), 0);
}

// A case sets the object's record_class byte, its flags word and the answers of the three check
// fakes, and names the query address the sweep must be handed.
struct SweepCase {
    const char* name;
    std::uint8_t record_class;
    std::uint32_t flags;  // word +0x114
    std::uint32_t check_184;
    std::uint32_t flag8;
    std::uint32_t flag1;
    std::uint32_t query;
};

class NodeLineClearTest : public NavGraphNearestTest, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(NodeLineClearTest, SweepsTowardTheRaisedNodeAndPutsTheObjectBack) {
    const SweepCase& c = GetParam();
    place(node_at(2), 10.0f, 20.0f, 30.0f);
    std::vector<std::uint32_t> before;
    // The first 0x58 bytes of the object get distinct words, kept in before, so restoration can be
    // checked word by word.
    for (std::uint32_t i = 0; i < 0x58; i += 4) {
        put_u32(obj + i, 0xA0000000u + i);
        before.push_back(0xA0000000u + i);
    }
    put_u8(obj + game::object::record_class, c.record_class);
    // Writing the record_class byte changed word 0, so its saved value is read back.
    before[0] = u32_at(obj);
    put_u32(obj + game::object::flags, c.flags);
    // The four candidate query words start at 0 so the value written into the chosen one, and its
    // clearing afterward, can be seen.
    for (std::uint32_t q : {0x80126F60u, 0x80126F80u, 0x80126FA0u, 0x80126FC0u}) put_u32(q, 0);
    fake(game::obj_kind1_check_184,
         [&](std::uint8_t*, MipsContext* ctx) { vexo::return_s32(ctx, static_cast<std::int32_t>(c.check_184)); });
    fake(game::obj_kind1_flag8,
         [&](std::uint8_t*, MipsContext* ctx) { vexo::return_s32(ctx, static_cast<std::int32_t>(c.flag8)); });
    fake(game::obj_kind1_flag1,
         [&](std::uint8_t*, MipsContext* ctx) { vexo::return_s32(ctx, static_cast<std::int32_t>(c.flag1)); });
    std::uint32_t passes = 0;
    std::vector<float> target;
    std::uint32_t query = 0;
    std::uint32_t query_word = 0;
    // The sweep fake keeps the three target floats, takes the query address from the first stack
    // argument and reads its word at that moment, overwrites the object as a real sweep would move
    // it, and returns passes.
    fake(game::s0_float_1237, [&](std::uint8_t* r, MipsContext* ctx) {
        for (unsigned i = 1; i <= 3; ++i) target.push_back(std::bit_cast<float>(vexo::arg_u32(ctx, i)));
        query = vexo::stack_arg_u32(r, ctx, 0);
        query_word = vexo::load_u32(r, query);
        for (std::uint32_t i = 0; i < 0x58; i += 4) vexo::store_u32(r, obj + i, 0x11111111);  // the sweep moves it
        vexo::return_s32(ctx, static_cast<std::int32_t>(passes));
    });

    call(game::objb_node_line_clear, {graph, obj, 2});
    // With the sweep reporting 0 passes the line counts as clear and the call returns 1; the
    // target is node 2 raised by 2.5 in y.
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(target, (std::vector<float>{10.0f, 20.0f + raise, 30.0f}));
    EXPECT_EQ(query, c.query);
    // The chosen query word held 0x4000 during the sweep and is 0 again afterward.
    EXPECT_EQ(query_word, 0x4000u);
    EXPECT_EQ(u32_at(c.query), 0u);
    // The first 0x50 bytes are restored to their values from before the sweep.
    for (std::uint32_t i = 0; i < 0x50; i += 4) EXPECT_EQ(u32_at(obj + i), before[i / 4]) << i;
    EXPECT_EQ(u32_at(obj + 0x50), 0x11111111u);  // past the saved bytes the sweep's word stays

    passes = 2;
    // A sweep reporting 2 passes makes the line not clear.
    call(game::objb_node_line_clear, {graph, obj, 2});
    EXPECT_EQ(v0(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Queries, NodeLineClearTest,
                         ::testing::Values(SweepCase{"CharacterTakingEveryLink", 1, 0x200000, 1, 1, 1, 0x80126FC0},
                                           SweepCase{"CheckedWithFlag8", 1, 0, 1, 1, 0, 0x80126F60},
                                           SweepCase{"CheckedWithoutFlag8", 0, 0x100000, 1, 0, 1, 0x80126FA0},
                                           SweepCase{"UncheckedWithFlag1", 1, 0, 0, 1, 1, 0x80126F80},
                                           SweepCase{"Plain", 1, 0, 0, 0, 0, 0x80126FC0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Node 4 equals the node count, so no sweep happens and 0 comes back; node 3 is inside and is
// swept.
TEST_F(NavGraphNearestTest, LineClearTowardANodeOutsideTheGraphSweepsNothing) {
    bool swept = false;
    fake(game::s0_float_1237, [&](std::uint8_t*, MipsContext* ctx) {
        swept = true;
        vexo::return_s32(ctx, 0);
    });
    fake(game::obj_kind1_flag1, [](std::uint8_t*, MipsContext* ctx) { vexo::return_s32(ctx, 0); });
    fake(game::obj_kind1_check_184, [](std::uint8_t*, MipsContext* ctx) { vexo::return_s32(ctx, 0); });
    call(game::objb_node_line_clear, {graph, obj, 4});
    EXPECT_EQ(v0(), 0u);
    EXPECT_FALSE(swept);
    call(game::objb_node_line_clear, {graph, obj, 3});
    EXPECT_TRUE(swept);
}

// The object's brain holds the current node, node_112 and the next node as signed half-words;
// advance returns them after one call.
class NodeAdvanceTest : public NavGraphNearestTest {
protected:
    void track_nodes(std::int16_t current, std::int16_t previous, std::int16_t next) {
        put_u16(track + game::brain::current_node, static_cast<std::uint16_t>(current));
        put_u16(track + game::brain::node_112, static_cast<std::uint16_t>(previous));
        put_u16(track + game::brain::next_node, static_cast<std::uint16_t>(next));
    }
    std::vector<std::int16_t> advance() {
        call(game::objb_node_advance, {graph, obj, track});
        return {static_cast<std::int16_t>(u16_at(track + game::brain::current_node)),
                static_cast<std::int16_t>(u16_at(track + game::brain::node_112)),
                static_cast<std::int16_t>(u16_at(track + game::brain::next_node))};
    }
};

TEST_F(NodeAdvanceTest, WalkerIgnoresHeightsUnlessTheNextNodeIsAUseNode) {
    // The walker stands right below node 0; node 1 is near in x and z but far above.
    place(obj + game::object::position, 0.0f, 0.0f, 0.0f);
    place(node_at(0), 0.0f, 30.0f, 16.0f);   // 256 flat
    place(node_at(1), 0.0f, 100.0f, 15.0f);  // 225 flat
    // Flat distances are 256 and 225, both inside their bounds with the next nearer, so current
    // becomes 1, node_112 takes the old current 0, and next stays 1.
    track_nodes(0, 3, 1);
    EXPECT_EQ(advance(), (std::vector<std::int16_t>{1, 0, 1}));

    track_nodes(0, 3, 1);
    // With a use flag on the next node heights count, node 1 at y 100 is far, and nothing changes.
    put_u16(node_at(1) + ng::node::flags, ng::node::use);
    EXPECT_EQ(advance(), (std::vector<std::int16_t>{0, 3, 1}));

    // An object moving in three dimensions counts heights toward both.
    put_u16(node_at(1) + ng::node::flags, 0);
    // Heights add 4 and 9, giving 260 and 234, still a move once mode_bits 0x2000 is set.
    place(node_at(0), 0.0f, 2.0f, 16.0f);  // 260
    place(node_at(1), 0.0f, 3.0f, 15.0f);  // 234
    put_u32(obj + game::object::mode_bits, 0x2000);
    EXPECT_EQ(advance(), (std::vector<std::int16_t>{1, 0, 1}));
}

TEST_F(NodeAdvanceTest, StaysUnlessNearBothAndNearerTheNext) {
    place(obj + game::object::position, 0.0f, 0.0f, 0.0f);
    struct Case {
        float current_z, next_z;
        bool moves;
    };
    // Bounds: the current node nearer than 400, the next nearer than 300 and than the current.
    for (const Case& c : {Case{19.0f, 17.0f, true}, Case{20.0f, 17.0f, false}, Case{19.0f, 17.4f, false},
                          Case{17.0f, 17.0f, false}, Case{16.0f, 17.0f, false}}) {
        // Squared distances: 361 and 289 moves; 400 is not below 400; 17.4 gives 302.76, not below
        // 300; 289 against 289 is not nearer; 289 against 256 is farther.
        place(node_at(0), 0.0f, 0.0f, c.current_z);
        place(node_at(1), 0.0f, 0.0f, c.next_z);
        track_nodes(0, 2, 1);
        EXPECT_EQ(advance()[0], c.moves ? 1 : 0) << c.current_z << " " << c.next_z;
    }
}

TEST_F(NodeAdvanceTest, NodesOutsideTheGraphOrNoNextNodeMoveNothing) {
    place(obj + game::object::position, 0.0f, 0.0f, 0.0f);
    // Node 0 at distance 1 and node 3 at 0.25 squared would allow a move from 0 to 3, so each
    // refusal below comes from an index check.
    place(node_at(0), 0.0f, 0.0f, 1.0f);
    place(node_at(3), 0.0f, 0.0f, 0.5f);
    place(node_at(4), 0.0f, 0.0f, 0.5f);  // one past the last node
    // No next node (-1), a next or current at the count (4), and a negative current each leave all
    // three half-words as they were.
    for (const auto& [current, next] :
         std::vector<std::pair<std::int16_t, std::int16_t>>{{0, -1}, {0, 4}, {4, 3}, {-2, 3}}) {
        track_nodes(current, 2, next);
        EXPECT_EQ(advance(), (std::vector<std::int16_t>{current, 2, next}));
    }
    track_nodes(0, 2, 3);
    // With a node count of 0 even indices 0 and 3 are outside the graph.
    put_u32(graph + ng::node_count, 0);
    EXPECT_EQ(advance(), (std::vector<std::int16_t>{0, 2, 3}));
    put_u32(graph + ng::node_count, 4);
    // Restoring the count lets the same nodes advance: current 3, node_112 0, next 3.
    EXPECT_EQ(advance(), (std::vector<std::int16_t>{3, 0, 3}));
}

}  // namespace
}  // namespace nav_graph_nearest_test
