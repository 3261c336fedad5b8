// Intrusive lists: the list record's fields, insertion and removal at every position,
// the draining operations and the random pick.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

// List record: head at 0, tail at 4, the two link offsets at 8 and 0x0C, count at 0x10.
constexpr std::uint32_t list = 0x80200000;
constexpr std::uint32_t other_list = 0x80200020;
constexpr std::uint32_t nodes = 0x80201000;
// Each node is 0x20 bytes, so both link offsets (8 and 0x0C) fit inside it.
constexpr std::uint32_t node_size = 0x20;
// Links deliberately not at the start of the node, prev after next.
constexpr std::uint32_t prev_link = 0x0C;
constexpr std::uint32_t next_link = 0x08;
// The generator's state word, read and rewritten by math_rand.
constexpr std::uint32_t rand_state = 0x80138650;

// node(3) is 0x80201060.
constexpr std::uint32_t node(std::uint32_t i) { return nodes + i * node_size; }

class ListTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Each test starts from an empty list using the deliberate link offsets.
        call(game::list_init, {list, prev_link, next_link});
    }

    // List operations return the new count in v0, read here as signed.
    std::int32_t op(MipsFunction f, std::initializer_list<std::int64_t> args) {
        call(f, args);
        return static_cast<std::int32_t>(v0());
    }

    std::uint32_t head() const { return u32_at(list); }
    std::uint32_t tail() const { return u32_at(list + 4); }
    std::int32_t count() const { return static_cast<std::int32_t>(u32_at(list + 0x10)); }
    std::uint32_t prev(std::uint32_t n) const { return u32_at(n + prev_link); }
    std::uint32_t next(std::uint32_t n) const { return u32_at(n + next_link); }

    // Walks from the head and checks every back link and the tail on the way.
    std::vector<std::uint32_t> order() const {
        std::vector<std::uint32_t> seen;
        std::uint32_t before = 0;
        // The 64-node cap keeps a broken, cyclic chain from looping forever.
        for (std::uint32_t n = head(); n != 0 && seen.size() < 64; n = next(n)) {
            EXPECT_EQ(prev(n), before) << std::hex << n;
            seen.push_back(n);
            before = n;
        }
        // After the walk, before is the last node, which must be the tail; count must match the
        // number walked.
        EXPECT_EQ(tail(), before);
        EXPECT_EQ(count(), static_cast<std::int32_t>(seen.size()));
        return seen;
    }

    void push_back_all(std::initializer_list<std::uint32_t> indices) {
        for (std::uint32_t i : indices) op(game::list_push_back, {list, node(i)});
    }
};

TEST_F(ListTest, InitStoresTheLinkOffsetsAndEmptiesTheRecord) {
    // Filling the record with junk makes each zero below prove that list_init wrote it.
    for (std::uint32_t field = 0; field < 0x14; field += 4) put_u32(other_list + field, 0xDEAD0000 + field);
    call(game::list_init, {other_list, 0x28, 0x24});
    EXPECT_EQ(u32_at(other_list + 0x00), 0u);
    EXPECT_EQ(u32_at(other_list + 0x04), 0u);
    // The second argument (0x28) lands at +8 and the third (0x24) at +0x0C.
    EXPECT_EQ(u32_at(other_list + 0x08), 0x28u);
    EXPECT_EQ(u32_at(other_list + 0x0C), 0x24u);
    EXPECT_EQ(u32_at(other_list + 0x10), 0u);
}

TEST_F(ListTest, FirstInsertionMakesTheNodeHeadAndTailWithBothLinksClear) {
    for (MipsFunction push : {game::list_push_front, game::list_push_back}) {
        call(game::list_init, {list, prev_link, next_link});
        // Stale values in the node's links show that the first insertion clears both.
        put_u32(node(0) + prev_link, 0x1111);
        put_u32(node(0) + next_link, 0x2222);
        EXPECT_EQ(op(push, {list, node(0)}), 1);
        EXPECT_EQ(head(), node(0));
        EXPECT_EQ(tail(), node(0));
        EXPECT_EQ(prev(node(0)), 0u);
        EXPECT_EQ(next(node(0)), 0u);
    }
}

TEST_F(ListTest, InsertionsKeepOrderLinksAndCount) {
    push_back_all({1, 2});
    EXPECT_EQ(op(game::list_push_front, {list, node(0)}), 3);
    EXPECT_EQ(op(game::list_insert_after, {list, node(0), node(3)}), 4);    // middle
    EXPECT_EQ(op(game::list_insert_before, {list, node(2), node(4)}), 5);   // middle
    EXPECT_EQ(op(game::list_insert_before, {list, node(0), node(5)}), 6);   // at the head
    EXPECT_EQ(op(game::list_insert_after, {list, node(2), node(6)}), 7);    // at the tail
    // Trace: push_back 1, 2 gives [1 2]; then push_front 0, 3 after 0, 4 before 2, 5 before 0 and
    // 6 after 2 give [5 0 3 1 4 2 6].
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{node(5), node(0), node(3), node(1), node(4), node(2), node(6)}));
}

TEST_F(ListTest, RemovalRelinksNeighboursAndLeavesTheNodesOwnLinks) {
    push_back_all({0, 1, 2, 3});
    // Removing the head returns the new count and clears the new head's back link.
    EXPECT_EQ(op(game::list_remove, {list, node(0)}), 3);
    EXPECT_EQ(head(), node(1));
    EXPECT_EQ(prev(node(1)), 0u);
    EXPECT_EQ(next(node(0)), node(1));  // untouched

    EXPECT_EQ(op(game::list_remove, {list, node(3)}), 2);
    EXPECT_EQ(tail(), node(2));
    EXPECT_EQ(next(node(2)), 0u);
    // The removed tail keeps its back link to the node that was before it.
    EXPECT_EQ(prev(node(3)), node(2));

    push_back_all({4});
    // Removing from the middle joins node(1) to node(4).
    EXPECT_EQ(op(game::list_remove, {list, node(2)}), 2);
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{node(1), node(4)}));

    EXPECT_EQ(op(game::list_remove, {list, node(1)}), 1);
    // Removing the last node empties both head and tail.
    EXPECT_EQ(op(game::list_remove, {list, node(4)}), 0);
    EXPECT_EQ(head(), 0u);
    EXPECT_EQ(tail(), 0u);
}

TEST_F(ListTest, MovesKeepTheCount) {
    push_back_all({0, 1, 2});
    // Moving the head to the front, or the tail to the back, changes neither order nor count.
    EXPECT_EQ(op(game::list_move_to_front, {list, node(0)}), 3);
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{node(0), node(1), node(2)}));
    EXPECT_EQ(op(game::list_move_to_front, {list, node(2)}), 3);
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{node(2), node(0), node(1)}));
    EXPECT_EQ(op(game::list_move_to_back, {list, node(2)}), 3);
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{node(0), node(1), node(2)}));
    EXPECT_EQ(op(game::list_move_to_back, {list, node(2)}), 3);
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{node(0), node(1), node(2)}));
}

TEST_F(ListTest, DroppingTouchesNoNodeAndLeavesTheOtherEnd) {
    push_back_all({0});
    // Dropping the only node clears the head but leaves the tail pointing at it, with count 0.
    EXPECT_EQ(op(game::list_drop_head, {list}), 0);
    EXPECT_EQ(head(), 0u);
    EXPECT_EQ(tail(), node(0));

    call(game::list_init, {list, prev_link, next_link});
    push_back_all({0, 1, 2});
    EXPECT_EQ(op(game::list_drop_head, {list}), 2);
    EXPECT_EQ(head(), node(1));
    EXPECT_EQ(prev(node(1)), node(0));  // stale, as the drain expects
    // list_drop_tail likewise leaves node(1)'s next link pointing at the dropped node(2).
    EXPECT_EQ(op(game::list_drop_tail, {list}), 1);
    EXPECT_EQ(tail(), node(1));
    EXPECT_EQ(next(node(1)), node(2));
}

TEST_F(ListTest, ContainsFollowsTheNextLinks) {
    // An empty list contains nothing.
    EXPECT_EQ(op(game::list_contains, {list, node(0)}), 0);
    push_back_all({0, 1, 2});
    EXPECT_EQ(op(game::list_contains, {list, node(2)}), 1);
    EXPECT_EQ(op(game::list_contains, {list, node(3)}), 0);
    // Walking to the end must leave the list intact: order still finds three nodes.
    call(game::list_walk_to_end, {list});
    EXPECT_EQ(order().size(), 3u);
}

TEST_F(ListTest, ANodeSitsInTwoListsThroughDifferentLinks) {
    // Offsets 0 and 4 do not overlap the main list's 8 and 0x0C, so a node can be linked into
    // both.
    call(game::list_init, {other_list, 0x00, 0x04});
    push_back_all({0, 1, 2});
    op(game::list_push_back, {other_list, node(2)});
    op(game::list_push_back, {other_list, node(0)});
    op(game::list_remove, {list, node(0)});
    EXPECT_EQ(order(), (std::vector<std::uint32_t>{node(1), node(2)}));
    EXPECT_EQ(u32_at(other_list), node(2));
    // In other_list node(2) links to node(0) through the word at +4, untouched by removing node(0)
    // from the main list.
    EXPECT_EQ(u32_at(node(2) + 4), node(0));
    EXPECT_EQ(u32_at(node(0) + 0), node(2));
}

TEST_F(ListTest, TheGeneratorStepsFromItsStateWord) {
    put_u32(rand_state, 0);
    call(game::math_rand);
    // From a zero state the result and the stored state are different words, so both are checked.
    EXPECT_EQ(v0(), 0x0C2D5834u);
    EXPECT_EQ(u32_at(rand_state), 0x58348C2Du);
}

TEST_F(ListTest, RandomNodeStepsTheDrawModuloTheCount) {
    // An empty list returns 0 without calling the generator, so the state stays 0.
    EXPECT_EQ(op(game::list_random_node, {list}), 0);  // empty: no draw
    EXPECT_EQ(u32_at(rand_state), 0u);

    push_back_all({0, 1, 2});
    // From state 0 the draw is 0x0C2D5834 = 204298292, which is 2 mod 3.
    EXPECT_EQ(static_cast<std::uint32_t>(op(game::list_random_node, {list})), node(2));
    for (std::uint32_t expected : {0u, 1u, 2u}) {
        // The fake returns 3000 + expected; 3000 is 0 mod 3, so the draw modulo the count is
        // expected and picks node(expected) counting from the head.
        fake(game::math_rand, [expected](std::uint8_t*, MipsContext* ctx) { ctx->gpr[vexo::reg::v0] = 3000 + expected; });
        EXPECT_EQ(static_cast<std::uint32_t>(op(game::list_random_node, {list})), node(expected));
        // Restoring between rounds lets the next round install its own fake.
        restore_fakes();
    }
}

TEST_F(ListTest, RandomNodeOfAListWithoutCountReachesTheBreakTrap) {
    push_back_all({0});
    // With a head but count forced to 0, the modulo divides by zero, which reaches the break trap;
    // the test expects exit code 1.
    put_u32(list + 0x10, 0);
    EXPECT_EXIT(call(game::list_random_node, {list}), testing::ExitedWithCode(1), "");
}

}  // namespace
