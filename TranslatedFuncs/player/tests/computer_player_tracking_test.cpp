// Node tracking of a player record on a small graph, with the collision sweep scripted, and
// the neighbour lists of a node forward, backward and sorted toward a second node.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "../../world/large_records.hpp"
#include "computer_player_graph_fixture.hpp"
#include "game/functions.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace computer_player_tracking_test {
namespace {

using computer_player_graph_fixture::GraphTest;
using computer_player_graph_fixture::Point;
namespace ng = game::nav_graph;
namespace objb = game::objb;
namespace big = game::bigrec;
using Nodes = std::vector<std::int32_t>;

constexpr std::uint32_t step_below = 0x800FC9F4;
constexpr std::uint32_t step_above = 0x800FC9F8;
constexpr std::uint32_t best_sentinel = 0x800FC9FC;
constexpr std::uint32_t sweep_raise = 0x800FCA00;
constexpr std::uint32_t special_best = 0x800FCA04;
constexpr std::uint32_t out = 0x80640000;

float float_of(std::uint32_t bits) {
    float f;
    static_assert(sizeof f == sizeof bits);
    __builtin_memcpy(&f, &bits, sizeof f);
    return f;
}

class ComputerPlayerTrackingTest : public GraphTest {
protected:
    void SetUp() override {
        GraphTest::SetUp();
        put_f32(step_below, 2.0f);
        put_f32(step_above, 2.0f);
        put_f32(best_sentinel, -1.0f);
        put_f32(sweep_raise, 3.0f);
        put_f32(special_best, 1.0e30f);
        put_u8(player + big::obj_class, 1);
        put_u32(player + big::obj_flags, 0x300000);  // the plain sweep query, asking nothing
        fake(game::obj_kind1_low_bits, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        fake(game::s0_float_1237, [this](std::uint8_t* r, MipsContext* c) {
            sweeps.push_back(
                {float_of(vexo::arg_u32(c, 1)), float_of(vexo::arg_u32(c, 2)), float_of(vexo::arg_u32(c, 3))});
            vexo::store_f32(r, player + big::pos, 999.0f);  // the trial move is undone
            vexo::return_s32(c, blocked ? 1 : 0);
        });
        add_node({0.0f, 0.0f, 0.0f});
        add_node({10.0f, 0.0f, 0.0f});
        add_link(0, 1, 1);
        put_s32(ai + objb::cur_node, 0);
    }

    void track(Point at) {
        put_point(player + big::pos, at);
        call(game::objb_track_node, {static_cast<std::int64_t>(ng::holder), player});
    }
    std::int32_t cur() const { return s32_at(ai + objb::cur_node); }
    std::int32_t prev() const { return s32_at(ai + objb::prev_node); }

    bool blocked = false;
    std::vector<Point> sweeps;
};

TEST_F(ComputerPlayerTrackingTest, TheNodeMovesOnlyToAStrictlyNearerNeighbourTheSweepReaches) {
    track({4.0f, 0.0f, 0.0f});
    EXPECT_EQ(cur(), 0);
    EXPECT_TRUE(sweeps.empty());
    track({5.0f, 0.0f, 0.0f});  // as near as the current node
    EXPECT_EQ(cur(), 0);

    blocked = true;
    track({6.0f, 0.0f, 0.0f});
    EXPECT_EQ(cur(), 0);
    EXPECT_EQ(prev(), -1);
    ASSERT_EQ(sweeps.size(), 1u);
    EXPECT_EQ(sweeps[0].x, 10.0f);
    EXPECT_EQ(sweeps[0].y, 3.0f);  // raised above the node
    EXPECT_EQ(f32_at(player + big::pos), 6.0f);

    blocked = false;
    track({6.0f, 0.0f, 0.0f});
    EXPECT_EQ(cur(), 1);
    EXPECT_EQ(prev(), 0);
    track({7.0f, 0.0f, 0.0f});  // staying keeps the node before as it was
    EXPECT_EQ(cur(), 1);
    EXPECT_EQ(prev(), 0);
}

TEST_F(ComputerPlayerTrackingTest, ADrivenRecordStepsOntoItsPathNodeOnlyInsideTheHeightWindow) {
    put_u32(player + big::ai_driven, 1);
    put_u32(player + big::player_state, 15);
    set_path({1});
    track({6.0f, 5.0f, 0.0f});  // the path node lies 5 below
    EXPECT_EQ(cur(), 0);
    EXPECT_TRUE(sweeps.empty());  // no neighbour scan either
    track({4.0f, 1.0f, 0.0f});    // inside the window but farther than the current node
    EXPECT_EQ(cur(), 0);
    track({6.0f, 1.0f, 0.0f});
    EXPECT_EQ(cur(), 1);
    EXPECT_EQ(prev(), 0);
    EXPECT_TRUE(sweeps.empty());
}

TEST_F(ComputerPlayerTrackingTest, ASpecialCandidateNotNearerInHeightIsNeverTaken) {
    const std::int32_t up = add_node({0.0f, 4.0f, 6.0f});
    add_link(0, up, 3);
    track({0.0f, 1.0f, 5.0f});  // nearer to the node above, but no nearer in height than node 0
    EXPECT_EQ(cur(), 0);
    track({0.0f, 3.0f, 5.0f});
    EXPECT_EQ(cur(), up);
}

TEST_F(ComputerPlayerTrackingTest, ARecordAtNoNodeOfTheGraphIsLeftAlone) {
    put_s32(ai + objb::cur_node, -1);
    track({10.0f, 0.0f, 0.0f});
    EXPECT_EQ(cur(), -1);
    EXPECT_TRUE(sweeps.empty());
}

TEST_F(ComputerPlayerTrackingTest, NeighbourListsFollowTheLinkKindsInEachDirection) {
    // Node 0's links: 0->1 kind 6, 2->0 kind 1, 0->3 kind 3, 4->0 kind 3, 0->5 kind 7.
    for (int i = 0; i < 4; ++i) add_node({10.0f * static_cast<float>(i + 2), 0.0f, 0.0f});
    put_s32(ng::holder + ng::link_count, 0);
    link_count = 0;
    add_link(0, 1, 6);
    add_link(2, 0, 1);
    add_link(0, 3, 3);
    add_link(4, 0, 3);
    add_link(0, 5, 7);
    struct Case {
        std::int32_t m;
        std::uint32_t backward;
        Nodes expected;
    };
    const Case cases[] = {
        {-1, 0, {2, 3, 5}}, {-1, 1, {2, 4, 5}}, {5, 0, {5, 3, 2}},  // sorted by distance to node 5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.backward);
        call(game::objb_node_neighbours, {static_cast<std::int64_t>(ng::holder), 0, c.m, out, c.backward});
        Nodes listed;
        for (std::uint32_t i = 0; i < v0(); ++i) listed.push_back(s32_at(out + 4 * i));
        EXPECT_EQ(listed, c.expected);
    }
}

TEST_F(ComputerPlayerTrackingTest, BackwardListsMayNameTheSecondNodeTwice) {
    put_u16(node_at(1) + ng::node::flags, ng::node::preset_scale);
    call(game::objb_node_neighbours, {static_cast<std::int64_t>(ng::holder), 0, 1, out, 1});
    ASSERT_EQ(v0(), 2u);
    EXPECT_EQ(s32_at(out), 1);
    EXPECT_EQ(s32_at(out + 4), 1);
}

TEST_F(ComputerPlayerTrackingTest, NeighbourListsStopAtTheRoomOfTheCallersList) {
    // Node 0 with many parallel two-way links to node 1 (the link table alone is walked).
    struct Case {
        std::int32_t links;
        std::uint32_t listed;
    };
    const Case cases[] = {{63, 63}, {64, 64}, {65, 64}, {70, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.links);
        for (std::int32_t e = 0; e < c.links; ++e) {
            put_u16(link_at(e) + ng::link::node_a, 0);
            put_u16(link_at(e) + ng::link::node_b, 1);
            put_u8(link_at(e) + ng::link::kind, 1);
        }
        put_s32(ng::holder + ng::link_count, c.links);
        Nodes expected(80, -7);  // the caller's words beyond the list are left alone
        std::fill_n(expected.begin(), c.listed, 1);
        for (const std::int32_t m : {-1, 1}) {
            for (std::uint32_t i = 0; i < 80; ++i) put_s32(out + 4 * i, -7);
            call(game::objb_node_neighbours, {static_cast<std::int64_t>(ng::holder), 0, m, out, 0});
            EXPECT_EQ(v0(), c.listed) << m;
            Nodes words;
            for (std::uint32_t i = 0; i < 80; ++i) words.push_back(s32_at(out + 4 * i));
            EXPECT_EQ(words, expected) << m;
        }
    }
}

}  // namespace
}  // namespace computer_player_tracking_test
