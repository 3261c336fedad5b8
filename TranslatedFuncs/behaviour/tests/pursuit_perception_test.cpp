// Pursuit perception: the second target record filled about the first large record, the
// waypoint that leads away from it (ties, one-way links, nodes behind, no graph) and the
// reach test by variant, kind and state.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "../../world/nav_graph_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace behaviour_test {
namespace {

namespace ng = game::nav_graph;

// Exercises the pursuit sensing, the waypoint pick and the reach test against a navigation graph
// built in guest memory. SetUp points the graph holder at a node array of 0x30-byte nodes and a
// link array of 8-byte links. Each array starts with an 8-byte header. SetUp also stores the
// pursued object in the word at 0x801647A4 that these routines read. node() and link() lay out
// nodes and two-ended links the way the pick reads them, and pick() runs the pick away from the
// flee point and returns its answer. Each test fakes only the callees its routine needs and checks
// the words written into the actor and the pursuit block.
constexpr std::uint32_t pursuer = 0x80500000;
constexpr std::uint32_t pursuer_actor = pursuer + 0x180;
constexpr std::uint32_t pursuer_sub = 0x80510000;
constexpr std::uint32_t pursued = 0x80520000;
constexpr std::uint32_t pursued_sub = 0x80530000;
constexpr std::uint32_t pursuit_block = 0x80540000;
constexpr std::uint32_t flee_point = 0x80541000;
constexpr std::uint32_t picked_point = 0x80541100;
constexpr std::uint32_t graph_node_array = 0x80550000;
constexpr std::uint32_t graph_link_array = 0x80551000;
constexpr std::uint32_t graph_node_size = 0x30;

class PursuitPerceptionTest : public testkit::GameTest {
protected:
    void SetUp() override {
        testkit::GameTest::SetUp();
        put_u32(0x801647A4, pursued);
        put_u32(pursuer + 0x18, pursuer_sub);
        put_u32(pursued + 0x18, pursued_sub);
        put_f32(0x80104E78, 1.0f);
        put_u32(ng::holder + ng::nodes, graph_node_array);
        put_u32(ng::holder + ng::links, graph_link_array);
        // The first word of each array gives its entry size, and entries start 8 bytes in, as
        // node() and link() assume.
        put_u32(graph_node_array, graph_node_size);
        put_u32(graph_link_array, 8);
    }
    void put_vec(std::uint32_t at, float x, float y, float z) {
        put_f32(at, x);
        put_f32(at + 4, y);
        put_f32(at + 8, z);
    }
    std::vector<float> vec_at(std::uint32_t at) const { return {f32_at(at), f32_at(at + 4), f32_at(at + 8)}; }
    std::uint32_t node(std::uint32_t i) const { return graph_node_array + 8 + graph_node_size * i; }
    // Link e between nodes a and b, entered in both nodes' next free slots.
    void link(std::uint32_t e, std::uint16_t a, std::uint16_t b, std::uint8_t kind) {
        const std::uint32_t at = graph_link_array + 8 + 8 * e;
        // The link count grows to cover e, so links can be added in any order.
        if (u32_at(ng::holder + ng::link_count) <= e) put_u32(ng::holder + ng::link_count, e + 1);
        put_u16(at, a);
        put_u16(at + 2, b);
        put_u8(at + 4, kind);
        for (std::uint16_t end : {a, b}) {
            for (std::uint32_t k = 0; k < 16; ++k) {
                // Each node has 16 two-byte slots at +0x10 that hold a link index plus one. 0
                // marks a free slot, which is why link 0 is stored as 1.
                if (u16_at(node(end) + 0x10 + 2 * k) == 0) {
                    put_u16(node(end) + 0x10 + 2 * k, static_cast<std::uint16_t>(e + 1));
                    break;
                }
            }
        }
    }
    std::int32_t pick() {
        // v0 is 1 when a node was picked and 0 otherwise, as the tests show.
        call(game::actor_waypoint_pick, {pursuer, pursuer_actor, flee_point, picked_point});
        return static_cast<std::int32_t>(v0());
    }
};

TEST_F(PursuitPerceptionTest, WithoutAGraphTheTargetPointIsTheOriginAndNoWaypointIsFlagged) {
    // With no nodes the pick cannot run, so the target point is the origin and +0x1A4 is set to 1.
    put_u32(ng::holder + ng::node_count, 0);
    put_vec(pursuer + 0x08, 3.0f, 1.0f, 4.0f);
    put_vec(pursued + 0x08, 10.0f, 2.0f, -6.0f);
    put_u32(pursuer_actor + 0x80, 0x80560000);
    put_f32(pursuer_actor + 0x90, 7.5f);
    put_f32(0x800FBFD8, 0.5f);
    put_f32(0x800FBFDC, 0.125f);
    std::vector<std::uint32_t> probed, steer;
    std::vector<float> away;
    fake(game::obj_aim_track_b, [&](std::uint8_t*, MipsContext* c) {
        probed = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3)};
    });
    fake(game::math_vec_xz_angle, [&](std::uint8_t*, MipsContext* c) {
        away = vec_at(vexo::arg_u32(c, 0));
        // The direction handed over is the origin minus the pursuer position, (-3,-1,-4). The fake
        // answers 0.25, and adding the 0.5 stored at 0x800FBFD8 gives the 0.75 that sin, cos and
        // +0x8C see.
        vexo::set_fpr_f32(c, 0, 0.25f);
    });
    fake(game::obj_kind_value_b, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 2.0f); });
    fake(game::sinf, [](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::fpr_f32(c, 12), 0.75f);
        vexo::set_fpr_f32(c, 0, 0.5f);
    });
    fake(game::cosf, [](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::fpr_f32(c, 12), 0.75f);
        vexo::set_fpr_f32(c, 0, 0.25f);
    });
    // The steer point is the pursuer shifted by the kind value 2.0 along the faked sin and cos: x
    // = 3 + 0.5*2 = 4.0 and z = 4 + 0.25*2 = 4.5, with the height 7.5 taken from +0x90. The
    // pursued object and 0.125 follow on the stack.
    fake(game::obj_steer_angle, [&](std::uint8_t* r, MipsContext* c) {
        steer = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                 vexo::stack_arg_u32(r, c, 0), vexo::stack_arg_u32(r, c, 1)};
        vexo::set_fpr_f32(c, 0, -0.3f);
    });
    put_u32(pursuer_actor + 0x1A4, 0);
    call(game::actor_pursuit_sense, {pursuer, pursuer_actor, pursuit_block});

    EXPECT_EQ(probed, (std::vector<std::uint32_t>{pursuer, pursuer_actor, 0x80560000, pursuit_block}));
    EXPECT_EQ(u32_at(pursuer_actor + 0x1A4), 1u);
    EXPECT_EQ(away, (std::vector<float>{-3.0f, -1.0f, -4.0f}));
    EXPECT_EQ(f32_at(pursuer_actor + 0x8C), 0.75f);
    EXPECT_EQ(steer, (std::vector<std::uint32_t>{pursuer, std::bit_cast<std::uint32_t>(4.0f),
                                                 std::bit_cast<std::uint32_t>(7.5f),
                                                 std::bit_cast<std::uint32_t>(4.5f), pursued,
                                                 std::bit_cast<std::uint32_t>(0.125f)}));
    // The second record starts at +0x44 and holds, in order: kind 0, the pursued object and the
    // steer answer -0.3. Then come the pursued point with y raised to 7.5, its offset (7,6.5,-10)
    // from the pursuer and that offset's length sqrt(49+42.25+100). Last come the same point,
    // offset and length flattened to y = 0, with length sqrt(49+100).
    const std::uint32_t second = pursuit_block + 0x44;
    EXPECT_EQ(u32_at(second), 0u);
    EXPECT_EQ(u32_at(second + 0x04), pursued);
    EXPECT_EQ(f32_at(second + 0x08), -0.3f);
    EXPECT_EQ(vec_at(second + 0x0C), (std::vector<float>{10.0f, 7.5f, -6.0f}));
    EXPECT_EQ(vec_at(second + 0x18), (std::vector<float>{7.0f, 6.5f, -10.0f}));
    EXPECT_FLOAT_EQ(f32_at(second + 0x24), std::sqrt(191.25f));
    EXPECT_EQ(vec_at(second + 0x28), (std::vector<float>{10.0f, 0.0f, -6.0f}));
    EXPECT_EQ(vec_at(second + 0x34), (std::vector<float>{7.0f, 0.0f, -10.0f}));
    EXPECT_FLOAT_EQ(f32_at(second + 0x40), std::sqrt(149.0f));
}

TEST_F(PursuitPerceptionTest, WaypointPickTakesTheFarthestUsableNodeBeyondTheActor) {
    put_u32(ng::holder + ng::node_count, 8);
    put_f32(0x800FBFE0, 1.0f);
    put_vec(pursuer + 0x08, 0.0f, 0.0f, 0.0f);
    put_vec(flee_point, -10.0f, 0.0f, 0.0f);
    put_u16(pursuer_actor + 0x110, 0);
    put_vec(node(0), 0.0f, 0.0f, 0.0f);
    put_vec(node(1), 5.0f, 3.0f, 0.0f);   // 234 from the point
    put_vec(node(2), 5.0f, 0.0f, 3.0f);   // 234 as well, listed later
    put_vec(node(3), -5.0f, 0.0f, 50.0f); // far, but behind the actor
    put_vec(node(4), 20.0f, 0.0f, 0.0f);  // farthest, by a one-way link from node 4
    put_vec(node(5), 30.0f, 0.0f, 0.0f);  // by a link of another kind
    // Kind 1 links are followed from either end, since link 1 runs from 2 to 0 yet node 2 is
    // weighed. Kind 2 is followed only from its first end, and kind 3 is not followed even from
    // its first end.
    link(0, 0, 1, 1);
    link(1, 2, 0, 1);
    link(2, 0, 3, 1);
    link(3, 4, 0, 2);
    link(4, 0, 5, 3);
    // The tie between nodes 1 and 2 goes to node 1, and +0x114 and +0x118 both record 1.
    EXPECT_EQ(pick(), 1);
    EXPECT_EQ(u16_at(pursuer_actor + 0x114), 1);
    EXPECT_EQ(u16_at(pursuer_actor + 0x118), 1);
    EXPECT_EQ(vec_at(picked_point), (std::vector<float>{5.0f, 3.0f, 0.0f}));

    // The one-way link leads from node 0 once its first end is node 0.
    put_u16(graph_link_array + 8 + 8 * 3, 0);
    put_u16(graph_link_array + 8 + 8 * 3 + 2, 4);
    EXPECT_EQ(pick(), 1);
    EXPECT_EQ(u16_at(pursuer_actor + 0x114), 4);
    EXPECT_EQ(vec_at(picked_point), (std::vector<float>{20.0f, 0.0f, 0.0f}));

    // A waypoint must be farther than the least distance: none is, so the actor stays.
    put_f32(0x800FBFE0, 1000.0f);
    // The pursuer moves so that the fallback shows: with no node passing, the picked point becomes
    // the actor's own position (1,2,0.5) and both node words become 0.
    put_vec(pursuer + 0x08, 1.0f, 2.0f, 0.5f);
    EXPECT_EQ(pick(), 0);
    EXPECT_EQ(u16_at(pursuer_actor + 0x114), 0);
    EXPECT_EQ(u16_at(pursuer_actor + 0x118), 0);
    EXPECT_EQ(vec_at(picked_point), (std::vector<float>{1.0f, 2.0f, 0.5f}));
}

TEST_F(PursuitPerceptionTest, WaypointPickWritesNothingForANodeWithoutLinksOrWithoutAGraph) {
    // Node 6 is current, but no link was ever entered for it. With 8 nodes it has nothing to
    // follow, and with 0 nodes there is no graph; in both cases the pick returns 0 and the preset
    // 0x77, 0x78 and 9.0s stay.
    put_u16(pursuer_actor + 0x110, 6);
    put_u16(pursuer_actor + 0x114, 0x77);
    put_u16(pursuer_actor + 0x118, 0x78);
    put_vec(picked_point, 9.0f, 9.0f, 9.0f);
    for (std::uint32_t count : {8u, 0u}) {
        put_u32(ng::holder + ng::node_count, count);
        EXPECT_EQ(pick(), 0);
        EXPECT_EQ(u16_at(pursuer_actor + 0x114), 0x77);
        EXPECT_EQ(u16_at(pursuer_actor + 0x118), 0x78);
        EXPECT_EQ(vec_at(picked_point), (std::vector<float>{9.0f, 9.0f, 9.0f}));
    }
}

TEST_F(PursuitPerceptionTest, ReachByVariantFieldsStateAndPursuedRadius) {
    struct Case {
        std::int8_t variant, state;
        std::uint16_t near_field, far_field;
        float near_reach, far_reach, distance;
        std::uint32_t expected;
    };
    put_f32(0x800FC0D8, 999.0f);
    put_f32(0x800FC0DC, 2.0f);
    put_f32(0x800FC0E0, 1.0f);
    // With 1.0 in the pursued record at +0x30, a reach of 4 covers distances below 5: 4.9 is in
    // and 5.0 is out.
    put_f32(pursued_sub + 0x30, 1.0f);
    // Near field 0x01 brings in the near reach at +0x60, and far-field bits 0x10 or 0x02 bring in
    // the far reach at +0x64. With both, the smaller reach is used, whichever of the two it is.
    const Case cases[] = {
        {0, 0, 0x01, 0x10, 4.0f, 6.0f, 4.9f, 1},   // both fields: the smaller reach, 4 + 1
        {0, 0, 0x01, 0x10, 4.0f, 6.0f, 5.0f, 0},   // the edge is out of reach
        {0, 0, 0x01, 0x10, 6.0f, 4.0f, 4.9f, 1},
        {0, 0, 0x01, 0x3E0, 4.0f, 6.0f, 6.9f, 0},  // other bits of the far half do not count
        {0, 0, 0x01, 0x00, 4.0f, 6.0f, 4.9f, 1},
        {0, 0, 0x00, 0x02, 4.0f, 6.0f, 6.9f, 1},
        {0, 0, 0x00, 0x00, 4.0f, 6.0f, 0.9f, 1},   // no reach of its own: the radius alone
        {0, 0, 0x00, 0x00, 4.0f, 6.0f, 1.0f, 0},
        {0, 6, 0x01, 0x10, 4.0f, 6.0f, 8.9f, 1},   // attacking doubles the reach
        {1, 0, 0x01, 0x10, 4.0f, 6.0f, 0.0f, 0},
        {2, 6, 0x01, 0x10, 4.0f, 6.0f, 0.0f, 0},
    };
    const std::uint32_t out = 0x80541200;
    for (const Case& k : cases) {
        SCOPED_TRACE("variant " + std::to_string(k.variant) + " distance " + std::to_string(k.distance));
        put_u8(pursuer_actor + 0x187, static_cast<std::uint8_t>(k.variant));
        put_u8(pursuer_actor + 0x34, static_cast<std::uint8_t>(k.state));
        put_u16(pursuer_sub + 0x98, k.near_field);
        put_u16(pursuer_sub + 0x9A, k.far_field);
        put_f32(pursuer_sub + 0x60, k.near_reach);
        put_f32(pursuer_sub + 0x64, k.far_reach);
        put_vec(pursuer + 0x08, 1.0f, 1.0f, 1.0f);
        // Only z differs, so the measured distance is exactly the case's distance.
        put_vec(pursued + 0x08, 1.0f, 1.0f, 1.0f + k.distance);
        call(game::actor_target_in_range, {pursuer, pursuer_actor, out});
        EXPECT_EQ(v0(), k.expected);
        // Variant 0 writes the measured distance to out. The other variants return 0 and store the
        // 999.0 default from 0x800FC0D8.
        EXPECT_FLOAT_EQ(f32_at(out), k.variant == 0 ? k.distance : 999.0f);
    }
}

TEST_F(PursuitPerceptionTest, WithoutALargeRecordNothingIsSensedOrReached) {
    // A zero in this word means there is no pursued object.
    put_u32(0x801647A4, 0);
    put_u32(ng::holder + ng::node_count, 0);
    put_vec(pursuer + 0x08, 3.0f, 1.0f, 4.0f);
    put_f32(pursuer_actor + 0x90, 7.5f);
    put_f32(0x800FC0D8, 999.0f);
    put_f32(0x800FC0E0, 1.0f);
    put_u16(pursuer_sub + 0x98, 0x01);
    put_f32(pursuer_sub + 0x60, 1.0e6f);  // everything would be within this reach
    std::vector<std::uint32_t> steered_with;
    fake(game::obj_aim_track_b, [](std::uint8_t*, MipsContext*) {});
    fake(game::math_vec_xz_angle, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.0f); });
    fake(game::obj_kind_value_b, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 0.0f); });
    fake(game::obj_steer_angle, [&](std::uint8_t* r, MipsContext* c) {
        steered_with.push_back(vexo::stack_arg_u32(r, c, 0));
        vexo::set_fpr_f32(c, 0, 0.0f);
    });
    // A stale target word is planted so that its clearing to 0 can be seen.
    put_u32(pursuit_block + 0x44 + 0x04, 0x12345678);
    call(game::actor_pursuit_sense, {pursuer, pursuer_actor, pursuit_block});
    // The steer is still called, with 0 where the pursued object would go.
    EXPECT_EQ(steered_with, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(u32_at(pursuit_block + 0x44 + 0x04), 0u) << "the second record names no object";
    EXPECT_EQ(u32_at(pursuer_actor + 0x1A4), 1u);

    const std::uint32_t out = 0x80541200;
    // Even the 1.0e6 reach finds nothing without a pursued object.
    call(game::actor_target_in_range, {pursuer, pursuer_actor, out});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(f32_at(out), 999.0f) << "the unmeasured distance";
}

}  // namespace
}  // namespace behaviour_test
