// The per-frame trail update: lives, node fading, timed calls, detaching and nodes that
// follow their owners.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "game/functions.hpp"
#include "trail_fixture.hpp"
#include "vexo/memory.hpp"

namespace {
namespace trail_update_cases {

using trail_testing::definition;
using trail_testing::owner;
using trail_testing::owner_type;
using trail_testing::system;

// Address of the fake callback that the timed records call; the fake checks that a0 + 0x14 holds
// the 5 that add_timed passes, so a0 is the timed record.
constexpr std::uint32_t callback = 0x80280000;
// Hold byte: while it is nonzero, the frame update leaves element lives, node lives and timed
// calls untouched, as HoldFlagFreezesEverything shows.
constexpr std::uint32_t hold = 0x80124ECD;

// The tests here expect take_element to give life 10 at +0x24 and add_node to give node life 5 at
// +0x08, with one unit of frame time per update unless a test writes frame_time.
class TrailUpdateTest : public trail_testing::TrailTest {
protected:
    // The fade step and release limit are set for every test: a node whose life is at or below 0
    // loses 1.0 per update and is released once its life drops below -1.5.
    void SetUp() override {
        TrailTest::SetUp();
        put_f32(0x800F1F08, 1.0f);   // node fade step
        put_f32(0x800F1F0C, -1.5f);  // release limit
    }

    // The period goes in as its raw float bits. v0 is the new record, which
    // LastTimedCallRunsOnceAndIsFreed later finds at the free list's tail.
    std::uint32_t add_timed(std::int32_t calls, float period) {
        set_args({system, callback, 5, calls, static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(period))});
        call(game::draw3d_timed_add);
        return v0();
    }

    // Counts the calls that reach the fake callback; count_callbacks must run before the update
    // under test for it to count anything.
    int calls_seen = 0;
    void count_callbacks() {
        fake_at(callback, [this](std::uint8_t* r, MipsContext* c) {
            EXPECT_EQ(vexo::load_u32(r, static_cast<std::uint32_t>(c->gpr[4]) + 0x14), 5u);
            ++calls_seen;
        });
    }
};

// With the hold byte set, the update still clears the word at 0x800FFA68 (9 becomes 0). Once the
// byte is cleared, life falls 10 to 9, the node falls 5 to 4, and the zero-period record fires
// once.
TEST_F(TrailUpdateTest, HoldFlagFreezesEverything) {
    count_callbacks();
    const std::uint32_t e = take_element();
    const std::uint32_t n = add_node(e, 0, 0, 0);
    add_timed(2, 0.0f);
    put_u8(hold, 1);
    put_u32(0x800FFA68, 9);
    call(game::draw3d_trail_frame_update, {system});
    EXPECT_EQ(u32_at(0x800FFA68), 0u);
    EXPECT_EQ(f32_at(e + 0x24), 10.0f);
    EXPECT_EQ(f32_at(n + 0x08), 5.0f);
    EXPECT_EQ(calls_seen, 0);

    put_u8(hold, 0);
    call(game::draw3d_trail_frame_update, {system});
    EXPECT_EQ(f32_at(e + 0x24), 9.0f);
    EXPECT_EQ(f32_at(n + 0x08), 4.0f);
    EXPECT_EQ(calls_seen, 1);
}

// A record with one call left fires, leaves the used list and returns to the free list, so a
// second update calls nothing.
TEST_F(TrailUpdateTest, LastTimedCallRunsOnceAndIsFreed) {
    count_callbacks();
    const std::uint32_t record = add_timed(1, 3.0f);
    call(game::draw3d_timed_update, {system});
    EXPECT_EQ(calls_seen, 1);
    EXPECT_EQ(u32_at(system + 0x758C + 8), 0u);  // used list empty
    EXPECT_EQ(u32_at(system + 0x7580 + 4), record);  // back at the free list's tail
    call(game::draw3d_timed_update, {system});
    EXPECT_EQ(calls_seen, 1);
}

// Frame time 2.0 against period 0.5 would cover four periods, yet each update fires once and
// resets the record's clock at +0x08 to 0. Three updates take the count at +0x10 from 10 to 7.
TEST_F(TrailUpdateTest, ShortPeriodFiresOncePerUpdate) {
    count_callbacks();
    put_f32(trail_testing::frame_time, 2.0f);
    const std::uint32_t record = add_timed(10, 0.5f);
    for (int i = 1; i <= 3; ++i) {
        call(game::draw3d_timed_update, {system});
        EXPECT_EQ(calls_seen, i);
        EXPECT_EQ(f32_at(record + 0x08), 0.0f);
    }
    EXPECT_EQ(u32_at(record + 0x10), 7u);
}

TEST_F(TrailUpdateTest, BothTimeFactorsApplyAndTheGlobalIsRestored) {
    put_f32(trail_testing::frame_time, 0.5f);
    put_f32(0x80104E7C, 2.0f);
    put_f32(0x80104E80, 3.0f);
    const std::uint32_t e = take_element();
    put_u32(e + 0x3C, 0x3);
    call(game::draw3d_trail_update_element, {system, e});
    EXPECT_EQ(f32_at(e + 0x24), 7.0f);
    EXPECT_EQ(f32_at(e + 0x30), 3.0f);  // clock enabled at 0
    EXPECT_EQ(f32_at(trail_testing::frame_time), 0.5f);

    // A negative +0x2C stops the element clock, so +0x30 stays at 3.
    put_f32(e + 0x2C, -1.0f);
    call(game::draw3d_trail_update_element, {system, e});
    EXPECT_EQ(f32_at(e + 0x30), 3.0f);
}

// Both nodes lose 1 per update. Trace of old_node: 0.5 becomes 0 after the clamp, then -1, then
// -2, which is below -1.5, so it is unlinked. The count at +0x48 drops to 1, the head at +0x40
// becomes young, and the measure at +0x4C becomes 0 with one node left.
TEST_F(TrailUpdateTest, NodesFadeThenAreReleased) {
    const std::uint32_t e = take_element();
    const std::uint32_t old_node = add_node(e, 0, 0, 0);
    const std::uint32_t young = add_node(e, 3.0f, 4.0f, 0);
    put_f32(old_node + 0x08, 0.5f);
    call(game::draw3d_trail_update_element, {system, e});
    EXPECT_EQ(f32_at(old_node + 0x08), 0.0f);  // a negative life becomes 0
    EXPECT_EQ(f32_at(young + 0x08), 4.0f);
    call(game::draw3d_trail_update_element, {system, e});
    EXPECT_EQ(f32_at(old_node + 0x08), -1.0f);  // fading by the step
    EXPECT_EQ(u32_at(e + 0x48), 2u);
    call(game::draw3d_trail_update_element, {system, e});
    EXPECT_EQ(u32_at(e + 0x48), 1u);  // -2 is below the limit
    EXPECT_EQ(u32_at(e + 0x40), young);
    EXPECT_EQ(f32_at(e + 0x4C), 0.0f);
}

// Element life 0.5 minus 1 is below zero. That kills the element's node (its life is set to -1),
// and v0 is 1.
TEST_F(TrailUpdateTest, DeadElementKillsItsNodes) {
    const std::uint32_t e = take_element();
    const std::uint32_t n = add_node(e, 0, 0, 0);
    put_f32(e + 0x24, 0.5f);
    call(game::draw3d_trail_update_element, {system, e});
    EXPECT_EQ(f32_at(n + 0x08), -1.0f);
    EXPECT_EQ(v0(), 1u);
}

// An element without nodes survives update_all while it has an owner. detach_all clears the
// owner's byte at +0x1E2 and the element's owner at +0x1C, and life 9 is left as it is. The next
// update_all frees the element.
TEST_F(TrailUpdateTest, NodelessElementLivesOnlyWhileOwned) {
    const std::uint32_t e = take_element();
    call(game::draw3d_trail_update_all, {system});
    EXPECT_EQ(live_count(), 1u);
    put_u32(e + 0x3C, 0x2);
    put_u8(owner + 0x1E2, 1);
    call(game::draw3d_trail_detach_all, {system, owner});
    EXPECT_EQ(u8_at(owner + 0x1E2), 0);
    EXPECT_EQ(u32_at(e + 0x1C), 0u);
    EXPECT_EQ(f32_at(e + 0x24), 9.0f);  // already above the detached life
    call(game::draw3d_trail_update_all, {system});
    EXPECT_EQ(live_count(), 0u);
}

// Detaching lowers the owner's nonzero count at +0x1E2 from 4 to 3 but leaves the zero at +0x14F
// at 0. It raises life 0.5 to 2.0.
TEST_F(TrailUpdateTest, DetachRaisesLifeToTheFinalFadeAndSparesZeroCounts) {
    const std::uint32_t e = take_element();
    put_u32(e + 0x3C, 0x3);
    put_f32(e + 0x24, 0.5f);
    put_u8(owner + 0x14F, 0);
    put_u8(owner + 0x1E2, 4);
    call(game::draw3d_trail_detach, {e});
    EXPECT_EQ(u8_at(owner + 0x14F), 0);
    EXPECT_EQ(u8_at(owner + 0x1E2), 3);
    EXPECT_EQ(f32_at(e + 0x24), 2.0f);
}

// Flags 0x8: the owner link at +0x1C stays through two updates and is cleared on the third.
TEST_F(TrailUpdateTest, PartOwnedElementDetachesAfterThreeQuietUpdates) {
    const std::uint32_t e = take_element();
    put_u32(e + 0x3C, 0x8);
    for (int i = 0; i < 2; ++i) call(game::draw3d_trail_update_element, {system, e});
    EXPECT_EQ(u32_at(e + 0x1C), owner);
    call(game::draw3d_trail_update_element, {system, e});
    EXPECT_EQ(u32_at(e + 0x1C), 0u);
}

// With the third argument 0, detaching an owner that has no elements changes nothing. With 1,
// every element's life becomes 0, including one with another owner, and no owner link changes.
TEST_F(TrailUpdateTest, DetachingAnOwnerWithoutElementsOnlyKills) {
    const std::uint32_t e = take_element();
    const std::uint32_t other = take_element();
    put_u32(other + 0x1C, 0x80500000);
    call(game::draw3d_trail_detach_owner, {system, 0x80600000, 0});
    EXPECT_EQ(u32_at(e + 0x1C), owner);
    EXPECT_EQ(f32_at(e + 0x24), 10.0f);
    call(game::draw3d_trail_detach_owner, {system, 0x80600000, 1});
    EXPECT_EQ(u32_at(e + 0x1C), owner);
    EXPECT_EQ(f32_at(e + 0x24), 0.0f);
    EXPECT_EQ(f32_at(other + 0x24), 0.0f);
}

// Adds a parity of 1 and an owner matrix at owner + 0xA0 that translates to (6, 0, 8), so nodes
// taken from it land at x 6, z 8.
class TrailOwnerTest : public TrailUpdateTest {
protected:
    void SetUp() override {
        TrailUpdateTest::SetUp();
        put_matrix_constants();
        for (std::uint32_t k : {0x800F1F18u, 0x800F1F50u, 0x800F1F58u, 0x800F1FD0u, 0x800F1FF4u}) put_f32(k, 1.0f);
        for (std::uint32_t k : {0x800F1F1Cu, 0x800F1F54u, 0x800F1F5Cu, 0x800F1FD4u, 0x800F1FF8u}) put_f32(k, 2.0f);
        put_u32(trail_testing::parity, 1);
        put_fixed_translation(owner + 0xA0, 6.0f, 0.0f, 8.0f);  // parity 1 matrix
    }
};

// Detaching appends a last node at the owner's translation (x at +0x10, z at +0x18). The measure
// at +0x4C becomes 10, the distance from (0, 0, 0) to (6, 0, 8).
TEST_F(TrailOwnerTest, DetachedOwnerLeavesAFinalNodeFromItsMatrix) {
    const std::uint32_t e = take_element();
    put_u32(e + 0x3C, 0x2);
    add_node(e, 0, 0, 0);
    call(game::draw3d_trail_detach_owner, {system, owner, 0});
    ASSERT_EQ(u32_at(e + 0x48), 2u);
    const std::uint32_t last = u32_at(e + 0x44);
    EXPECT_EQ(f32_at(last + 0x10), 6.0f);
    EXPECT_EQ(f32_at(last + 0x18), 8.0f);
    EXPECT_EQ(f32_at(e + 0x4C), 10.0f);
    EXPECT_EQ(u32_at(e + 0x1C), 0u);
}

// Detach marks the following node 0xFFFFFFFF, takes the owner's position, and stores the matrix in
// the parity-1 slot at +0x68. A refresh at parity 0 clears the mark, copies all 64 bytes into the
// parity-0 slot at +0x28, and resets node life to 5 and element life to 10.
TEST_F(TrailOwnerTest, NodesFreezeThenTakeTheirMatrixIntoBothParities) {
    const std::uint32_t e = take_element();
    put_u32(e + 0x3C, 0x8);
    const std::uint32_t n = add_node(e, 0, 0, 0);
    put_u32(n + 0xB0, owner);
    call(game::draw3d_trail_detach_owner, {system, owner, 0});
    EXPECT_EQ(u32_at(n + 0xB0), 0xFFFFFFFFu);
    EXPECT_EQ(f32_at(n + 0x10), 6.0f);
    EXPECT_EQ(u32_at(n + 0x68 + 0x30), u32_at(owner + 0xA0 + 0x30));  // parity 1 slot

    put_u32(trail_testing::parity, 0);
    put_f32(n + 0x08, 0.25f);
    put_f32(e + 0x24, 1.0f);
    call(game::draw3d_trail_refresh_attached, {e});
    EXPECT_EQ(u32_at(n + 0xB0), 0u);
    for (std::uint32_t i = 0; i < 64; i += 4) EXPECT_EQ(u32_at(n + 0x28 + i), u32_at(n + 0x68 + i)) << i;
    EXPECT_EQ(f32_at(n + 0x08), 5.0f);
    EXPECT_EQ(f32_at(e + 0x24), 10.0f);
}

// Only the node with an owner at +0xB0 moves, from x 1 to 6. still's +0xAC and the element's +0x4C
// both become 10 again, the distance from (0, 0, 0) to (6, 0, 8). The stored matrix word 2 << 16
// is 2.0 in 16.16 fixed point.
TEST_F(TrailOwnerTest, RefreshFollowsOwnersAndMeasuresAgain) {
    const std::uint32_t e = take_element();
    put_u32(e + 0x3C, 0x8);
    const std::uint32_t still = add_node(e, 0, 0, 0);
    const std::uint32_t follower = add_node(e, 1.0f, 0, 0);
    put_u32(follower + 0xB0, owner);
    put_u32(owner_type + 0x14, 1);  // second scale: rows doubled, translation kept
    call(game::draw3d_trail_refresh_attached, {e});
    EXPECT_EQ(f32_at(follower + 0x10), 6.0f);
    EXPECT_EQ(f32_at(still + 0xAC), 10.0f);
    EXPECT_EQ(f32_at(e + 0x4C), 10.0f);
    EXPECT_EQ(u32_at(follower + 0x68), 2u << 16);  // row 0, column 0 scaled to 2.0
}

// With owner + 0x144 at 1.0, no node is added until owner + 0x10 is written. add_from_mtx adds
// only for the element's own owner, not for an unrelated address.
TEST_F(TrailOwnerTest, StandingOwnerAddsNoNode) {
    const std::uint32_t e = take_element();
    put_f32(owner + 0x144, 1.0f);
    call(game::draw3d_trail_add_if_moved, {system, owner, owner + 0xA0});
    EXPECT_EQ(u32_at(e + 0x48), 0u);
    put_f32(owner + 0x10, 0.5f);
    call(game::draw3d_trail_add_if_moved, {system, owner, owner + 0xA0});
    EXPECT_EQ(u32_at(e + 0x48), 1u);
    call(game::draw3d_trail_add_from_mtx, {system, e, 0x80500000, owner + 0xA0});
    EXPECT_EQ(u32_at(e + 0x48), 1u);
    call(game::draw3d_trail_add_from_mtx, {system, e, owner, owner + 0xA0});
    EXPECT_EQ(u32_at(e + 0x48), 2u);
}

// definition + 0x0C = 2 picks bone 2. With matrices + 128 as the array start (slot 2), that bone
// is slot 4, whose y of 7 reaches the new node at +0x14. The element with life 0 gets no node.
TEST_F(TrailOwnerTest, BonesGiveNodesToGrowingTrailsOnly) {
    const std::uint32_t e = take_element();
    const std::uint32_t dead = take_element();
    put_f32(dead + 0x24, 0.0f);
    put_u32(definition + 0x0C, 2);
    put_f32(0x800F1FCC, 1.0f);
    translation(4, 0, 7.0f, 0);  // bone 2 of the array starting at slot 2
    call(game::draw3d_trail_add_from_bones, {system, owner, trail_testing::matrices + 128});
    ASSERT_EQ(u32_at(e + 0x48), 1u);
    EXPECT_EQ(f32_at(u32_at(e + 0x40) + 0x14), 7.0f);
    EXPECT_EQ(u32_at(dead + 0x48), 0u);
}

}  // namespace trail_update_cases
}  // namespace
