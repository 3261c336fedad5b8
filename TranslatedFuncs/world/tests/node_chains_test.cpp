// Reference records following node chains with their three end modes.

#include <vector>

#include "../world_records.hpp"
#include "../world_ref_records.hpp"
#include "object_fixture.hpp"

namespace object_test {
namespace {

namespace wr = game::world_ref;

// Chain header and node array that the scene fakes hand back; each node takes node_size bytes.
constexpr std::uint32_t header = 0x80430000;
constexpr std::uint32_t nodes = 0x80431000;
constexpr std::uint32_t node_size = 56;
constexpr std::uint32_t ref = 0x80432000;
// The entry number both fakes expect, and the one record() stores in the reference.
constexpr std::int8_t chain_entry = 5;

class NodeChainTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        // Stands in for the chain lookup: it checks that it is asked about the world record and
        // chain_entry, and returns the header.
        fake(game::scene_block80_entry_chunk0, [](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 0), game::world::record);
            EXPECT_EQ(static_cast<std::int32_t>(vexo::arg_u32(c, 1)), chain_entry);
            c->gpr[vexo::reg::v0] = vexo::sign_extend(header);
        });
        // Stands in for the element lookup: node i is at nodes + 56 * i, so peeked addresses can
        // be compared.
        fake(game::scene_block80_entry_elem, [](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(static_cast<std::int32_t>(vexo::arg_u32(c, 1)), chain_entry);
            c->gpr[vexo::reg::v0] = vexo::sign_extend(nodes + node_size * vexo::arg_u32(c, 2));
        });
    }
    // Both values are written as 16-bit halves, so a negative end mode is stored in two's
    // complement.
    void chain(std::int16_t end_mode, std::int16_t count) {
        put_u16(header + wr::chain_end_mode, static_cast<std::uint16_t>(end_mode));
        put_u16(header + wr::chain_count, static_cast<std::uint16_t>(count));
    }
    void record(std::int8_t state, std::int16_t index) {
        put_u8(ref + wr::state, static_cast<std::uint8_t>(state));
        put_u8(ref + wr::entry, static_cast<std::uint8_t>(chain_entry));
        put_u16(ref + wr::current, static_cast<std::uint16_t>(index));
    }
    std::int16_t index() const { return static_cast<std::int16_t>(u16_at(ref + wr::current)); }
    std::int8_t state() const { return static_cast<std::int8_t>(u8_at(ref + wr::state)); }
    // What peek names before each advance must be the node the advance then reaches.
    void expect_walk(const std::vector<std::pair<std::int16_t, std::int8_t>>& steps) {
        for (auto [expected_index, expected_state] : steps) {
            const std::int16_t before = index();
            call(game::world_ref_peek, {ref});
            const std::uint32_t peeked = v0();
            call(game::world_ref_advance, {ref});
            EXPECT_EQ(index(), expected_index);
            EXPECT_EQ(state(), expected_state);
            // Each advance notes the index it left as the previous one.
            EXPECT_EQ(static_cast<std::int16_t>(u16_at(ref + wr::previous)), before);
            EXPECT_EQ(peeked, nodes + node_size * static_cast<std::uint32_t>(expected_index));
        }
    }
};

// Count 4 from index 2 with state 1: 3 is reached with state 1, then the next step turns back,
// giving 2 with state 3, down to 0, where state becomes 1 again.
TEST_F(NodeChainTest, TurnBackModeBouncesBetweenTheEnds) {
    chain(wr::end_turn_back, 4);
    record(wr::state_forward, 2);
    expect_walk({{3, 1}, {2, 3}, {1, 3}, {0, 3}, {1, 1}, {2, 1}, {3, 1}, {2, 3}});
}

// From 3 going up the index wraps to 0; going down (state 3) from 0 it wraps to 3.
TEST_F(NodeChainTest, WrapModeGoesRoundInEitherDirection) {
    chain(wr::end_wrap, 4);
    record(wr::state_forward_aiming, 2);
    expect_walk({{3, 1}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {0, 1}});
    record(wr::state_backward_aiming, 1);
    expect_walk({{0, 3}, {3, 3}, {2, 3}});
}

// End mode 2 is neither turn-back nor wrap: advancing past 3 gives 4 and 5, and peek there returns
// 0 because no node lies beyond the chain.
TEST_F(NodeChainTest, OtherModesRunPastTheEndAndPeekNothingThere) {
    chain(2, 4);
    record(wr::state_forward, 2);
    expect_walk({{3, 1}});
    call(game::world_ref_peek, {ref});
    EXPECT_EQ(v0(), 0u);
    call(game::world_ref_advance, {ref});
    call(game::world_ref_advance, {ref});
    EXPECT_EQ(index(), 5);
    // Going down from 0 also runs past the start, to -2, keeping the state.
    record(wr::state_backward, 0);
    call(game::world_ref_peek, {ref});
    EXPECT_EQ(v0(), 0u);
    call(game::world_ref_advance, {ref});
    call(game::world_ref_advance, {ref});
    EXPECT_EQ(index(), -2);
    EXPECT_EQ(state(), wr::state_backward);
}

TEST_F(NodeChainTest, StillRecordsOnlyNoteThePreviousIndex) {
    chain(wr::end_wrap, 4);
    // States 0, -3 and 5 do not move: the index stays at 2 and only previous is overwritten.
    for (std::int8_t still : {std::int8_t{0}, std::int8_t{-3}, std::int8_t{5}}) {
        record(still, 2);
        put_u16(ref + wr::previous, 0x7777);
        call(game::world_ref_peek, {ref});
        EXPECT_EQ(v0(), 0u);
        call(game::world_ref_advance, {ref});
        EXPECT_EQ(index(), 2);
        EXPECT_EQ(state(), still);
        EXPECT_EQ(u16_at(ref + wr::previous), 2u);
    }
}

TEST_F(NodeChainTest, StartGoesForwardFromTheNearestNode) {
    const std::uint32_t point = 0x80433000;
    // The nearest-node fake returns 0x10003, yet the test expects index 3, so only the low 16 bits
    // reach current.
    fake(game::scene_block80_nearest, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), game::world::record);
        EXPECT_EQ(vexo::arg_u32(c, 1), 7u);
        EXPECT_EQ(vexo::arg_u32(c, 2), point);
        c->gpr[vexo::reg::v0] = vexo::sign_extend(0x10003);
    });
    // A stale previous of 9 is expected to be cleared to 0 by start.
    put_u16(ref + wr::previous, 9);
    call(game::world_ref_start, {ref, 7, point});
    EXPECT_EQ(state(), wr::state_forward);
    EXPECT_EQ(u8_at(ref + wr::entry), 7u);
    EXPECT_EQ(index(), 3);
    EXPECT_EQ(u16_at(ref + wr::previous), 0u);
}

TEST_F(NodeChainTest, PreviousElementIsTheNodeLeftLast) {
    chain(wr::end_wrap, 4);
    // In wrap mode, advancing from 3 gives 0, so the previous element is node 3.
    record(wr::state_forward, 3);
    call(game::world_ref_advance, {ref});
    call(game::world_ref_prev_elem, {ref});
    EXPECT_EQ(v0(), nodes + node_size * 3);
}

}  // namespace
}  // namespace object_test
