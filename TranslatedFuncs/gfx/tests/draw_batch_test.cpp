// The draw batch, its flush into the material-sorted trees and the tree routines.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "model_draw_fixture.hpp"

namespace {

// Batch state: the model shared by all pending entries, the selector, the entry count and the
// 16-byte entries (matrix, lights, segment base, segment-1 flag).
constexpr std::uint32_t batch_model = 0x801372B0;
constexpr std::uint32_t batch_selector = 0x80133200;
constexpr std::uint32_t batch_count = 0x80133210;
constexpr std::uint32_t entries = 0x80133220;
// Pool of 32-byte tree nodes: the key at +0, the material at +4, the first item at +8, the
// previous and next links of the ordered list at +0x10 and +0x14, and a child link at +0x18.
constexpr std::uint32_t node_count = 0x801372D0;
constexpr std::uint32_t nodes = 0x801372E0;
// Pool of 32-byte items: the part's list, the matrix, the lights and the base at +0 to +0xC, the
// packed scales at +0x10, the segment flag at +0x14, and the next item at +0x1C.
constexpr std::uint32_t item_count = 0x80133420;
constexpr std::uint32_t items = 0x80133430;
// Tree roots and ordered-list heads. Parts without flag 0x200 go to root0/list0, and parts with it
// go to root1/list1.
constexpr std::uint32_t root0 = 0x801331E0;
constexpr std::uint32_t root1 = 0x801331F0;
constexpr std::uint32_t list0 = 0x80138210;
constexpr std::uint32_t list1 = 0x80138220;

using draw_test::source_base;
using draw_test::source_handle;

// Nodes are taken from the pool in order, so node i is the i-th key that a flush created.
std::uint32_t node_at(std::uint32_t i) { return nodes + 32 * i; }

class DrawBatchTest : public draw_test::ModelTest {
protected:
    void add(const draw_test::Model& model, std::uint32_t matrix, std::uint32_t selector,
             std::uint32_t segment1_flag = 0, std::uint32_t lights = 0x80450000, std::uint32_t base = 0) {
        call(game::gfx_batch_add, {source_handle, model.handle, matrix, segment1_flag, lights, base, selector});
    }

    // Follows the next links from the list head; the cap of 200 stops a cyclic list from looping
    // forever.
    std::vector<std::uint32_t> keys_in_order(std::uint32_t head_word) {
        std::vector<std::uint32_t> keys;
        for (std::uint32_t n = u32_at(head_word); n != 0 && keys.size() < 200; n = u32_at(n + 0x14)) keys.push_back(u32_at(n));
        return keys;
    }

    // Follows an item chain from a node, capped at 600, and collects each item's matrix word.
    std::vector<std::uint32_t> item_matrices(std::uint32_t node) {
        std::vector<std::uint32_t> matrices;
        for (std::uint32_t i = u32_at(node + 8); i != 0 && matrices.size() < 600; i = u32_at(i + 0x1C)) matrices.push_back(u32_at(i + 4));
        return matrices;
    }
};

TEST_F(DrawBatchTest, AddStoresTheEntryWithTheDefaultSegmentBase) {
    const auto model = make_model(0x80500000, {{}});
    // The first entry passes base 0, so it is stored as the source's base; the second keeps its
    // explicit base 0x80470000 and its lights of 0. No items exist yet, so adding alone does not
    // flush.
    add(model, 0x80460000, 0xFF, 1, 0x80450010);
    add(model, 0x80460040, 0xFF, 0, 0, 0x80470000);
    EXPECT_EQ(u32_at(batch_model), model.handle);
    EXPECT_EQ(u32_at(batch_selector), 0xFFu);
    EXPECT_EQ(u32_at(batch_count), 2u);
    const std::uint32_t expected[] = {0x80460000, 0x80450010, source_base, 1, 0x80460040, 0, 0x80470000, 0};
    for (std::uint32_t w = 0; w < 8; ++w) EXPECT_EQ(u32_at(entries + 4 * w), expected[w]) << w;
    EXPECT_EQ(u32_at(item_count), 0u);
}

TEST_F(DrawBatchTest, TheThirtyThirdAddFlushesTheFirstThirtyTwo) {
    const auto model = make_model(0x80500000, {{}});
    // The batch holds 32 entries. Adding a 33rd flushes the first 32 into items, in entry order,
    // and leaves only the new entry pending.
    for (std::uint32_t i = 0; i < 33; ++i) add(model, 0x80460000 + 0x40 * i, 0);
    EXPECT_EQ(u32_at(item_count), 32u);
    EXPECT_EQ(u32_at(batch_count), 1u);
    EXPECT_EQ(u32_at(entries), 0x80460000u + 0x40 * 32);
    const auto matrices = item_matrices(node_at(0));
    ASSERT_EQ(matrices.size(), 32u);
    EXPECT_EQ(matrices.front(), 0x80460000u);
    EXPECT_EQ(matrices.back(), 0x80460000u + 0x40 * 31);
}

TEST_F(DrawBatchTest, AChangeOfModelOrOfAnySelectorBitFlushes) {
    const auto first = make_model(0x80500000, {{}});
    const auto second = make_model(0x80510000, {{}});
    add(first, 0x80460000, 0x1C4);
    // Only the low selector byte enters the key (sort id << 8 | byte), but a change in any
    // selector bit still ends the batch. Here 0x1C4 and 0x2C4 give two flushes that both land in
    // node 0xC4.
    add(first, 0x80460040, 0x2C4);  // same low byte, other high bits
    EXPECT_EQ(u32_at(item_count), 1u);
    add(second, 0x80460080, 0x2C4);
    EXPECT_EQ(u32_at(item_count), 2u);
    // Both selectors give key byte 0xC4: one node holds both items.
    EXPECT_EQ(u32_at(node_count), 1u);
    EXPECT_EQ(item_matrices(node_at(0)), (std::vector<std::uint32_t>{0x80460000, 0x80460040}));
    EXPECT_EQ(u32_at(batch_model), second.handle);
}

TEST_F(DrawBatchTest, FlushSortsPartsByKeyIntoTheTwoTrees) {
    // Keys come out as sort_id << 8 | 0xC4. Parts 1 and 3 share sort id 3 and therefore one node,
    // and part 2's flag 0x200 sends it to the second tree.
    const auto model = make_model(0x80500000, {{.sort_id = 5, .scale_s = 0x100, .scale_t = 0x200},
                                               {.sort_id = 3},
                                               {.flags = 0x200, .sort_id = 7},
                                               {.sort_id = 3}});
    add(model, 0x80460000, 0xC4, 1, 0x80450000, 0x80470000);
    add(model, 0x80460040, 0xC4);
    call(game::gfx_batch_flush);

    EXPECT_EQ(u32_at(batch_count), 0u);
    EXPECT_EQ(u32_at(node_count), 3u);
    EXPECT_EQ(u32_at(item_count), 8u);
    const std::uint32_t n5 = node_at(0), n3 = node_at(1), n7 = node_at(2);
    EXPECT_EQ(u32_at(n5), 0x5C4u);
    EXPECT_EQ(u32_at(n3), 0x3C4u);
    EXPECT_EQ(u32_at(n7), 0x7C4u);
    EXPECT_EQ(u32_at(root0), n5);
    // Key 0x3C4, created after 0x5C4, hangs from it through the link at +0x18 and becomes the list
    // head because it sorts lower.
    EXPECT_EQ(u32_at(n5 + 0x18), n3);
    EXPECT_EQ(u32_at(list0), n3);
    EXPECT_EQ(keys_in_order(list0), (std::vector<std::uint32_t>{0x3C4, 0x5C4}));
    EXPECT_EQ(u32_at(root1), n7);
    EXPECT_EQ(keys_in_order(list1), (std::vector<std::uint32_t>{0x7C4}));
    // The node keeps the material of the first part that created its key.
    EXPECT_EQ(u32_at(n3 + 4), model.materials[1]);

    // Node 0x3C4: the items of parts 1 and 3, each part's in entry order.
    std::vector<std::uint32_t> lists;
    // Items are grouped per part, and within a part they keep entry order: part 1's two entries
    // come first, then part 3's two.
    for (std::uint32_t i = u32_at(n3 + 8); i != 0 && lists.size() < 10; i = u32_at(i + 0x1C)) lists.push_back(u32_at(i));
    EXPECT_EQ(lists, (std::vector<std::uint32_t>{model.lists[1], model.lists[1], model.lists[3], model.lists[3]}));
    EXPECT_EQ(item_matrices(n3), (std::vector<std::uint32_t>{0x80460000, 0x80460040, 0x80460000, 0x80460040}));

    // The first item: every word of the entry and the material's scales.
    const std::uint32_t first = u32_at(n5 + 8);
    EXPECT_EQ(first, items);
    // Scales 0x100 and 0x200 pack into 0x01000200. Word 6 is left unchecked, and the next link
    // points at the following 32-byte item.
    const std::uint32_t expected[] = {model.lists[0], 0x80460000, 0x80450000, 0x80470000, 0x01000200, 1, 0, items + 32};
    for (std::uint32_t w = 0; w < 8; ++w) {
        if (w != 6) EXPECT_EQ(u32_at(first + 4 * w), expected[w]) << w;
    }
}

TEST_F(DrawBatchTest, FlushOfAnEmptyBatchChangesNothing) {
    const auto model = make_model(0x80500000, {{.sort_id = 1}});
    // With a model set but no entries, a flush creates no nodes and leaves the roots empty.
    put_u32(batch_model, model.handle);
    call(game::gfx_batch_flush);
    EXPECT_EQ(u32_at(node_count), 0u);
    EXPECT_EQ(u32_at(root0), 0u);
}

TEST_F(DrawBatchTest, AFullNodePoolDropsTheRestOfTheBatchButKnownKeysStillTakeItems) {
    const auto model = make_model(0x80500000, {{.sort_id = 1}, {.sort_id = 2}, {.sort_id = 3}});
    add(model, 0x80460000, 0);
    call(game::gfx_batch_flush);
    // Forcing the node count to 120 fills the pool. In the second flush, key 2 already exists and
    // gets its item; key 9 needs a new node and fails, and the rest of the batch is dropped, so
    // part 2's key 1 gets no second item.
    put_u32(node_count, 120);
    const auto next = make_model(0x80510000, {{.sort_id = 2}, {.sort_id = 9}, {.sort_id = 1}});
    add(next, 0x80460040, 0);
    call(game::gfx_batch_flush);
    EXPECT_EQ(u32_at(node_count), 120u);
    EXPECT_EQ(u32_at(batch_count), 0u);
    EXPECT_EQ(item_matrices(node_at(1)), (std::vector<std::uint32_t>{0x80460000, 0x80460040}));
    EXPECT_EQ(item_matrices(node_at(0)), (std::vector<std::uint32_t>{0x80460000}));  // after the stop
}

TEST_F(DrawBatchTest, AFullItemPoolSkipsItemsButStillMakesNodes) {
    const auto model = make_model(0x80500000, {{.sort_id = 1}, {.sort_id = 2}});
    // Only one item slot is left (499 of 500). The first part gets it, and the second part's node
    // is still created but has no item.
    put_u32(item_count, 499);
    add(model, 0x80460000, 0);
    add(model, 0x80460040, 0);
    call(game::gfx_batch_flush);
    EXPECT_EQ(u32_at(item_count), 500u);
    EXPECT_EQ(u32_at(node_count), 2u);
    EXPECT_EQ(item_matrices(node_at(0)), (std::vector<std::uint32_t>{0x80460000}));
    EXPECT_EQ(u32_at(node_at(1) + 8), 0u);
}

TEST_F(DrawBatchTest, StateClearEmptiesEverythingButTheSelector) {
    // Every field is preset to 7. After the clear all of them read 0 except the selector, which
    // keeps its value.
    for (const std::uint32_t word : {batch_model, batch_count, node_count, item_count, root0, root1, list0, list1, batch_selector}) {
        put_u32(word, 7);
    }
    call(game::gfx_state_clear);
    for (const std::uint32_t word : {batch_model, batch_count, node_count, item_count, root0, root1, list0, list1}) {
        EXPECT_EQ(u32_at(word), 0u) << std::hex << word;
    }
    EXPECT_EQ(u32_at(batch_selector), 7u);
}

// The tree routines on their own: any insertion order gives the ascending list, with
// previous links mirroring next links, and the search finds every key.
TEST_F(DrawBatchTest, SortRoutinesKeepTheListInKeyOrder) {
    const std::vector<std::vector<std::uint32_t>> orders = {
        {0x5C4, 0x3C4, 0x7C4},
        {0x1FF, 0x200, 0x100},            // sort id first, selector byte second
        {1, 2, 3, 4, 5},
        {5, 4, 3, 2, 1},
        {40, 20, 60, 10, 30, 50, 70, 25, 35},
    };
    for (const auto& keys : orders) {
        put_u32(root0, 7);
        put_u32(list0, 7);
        // The clear empties both the root and the list head before each ordering.
        call(game::gfx_sort_clear);
        EXPECT_EQ(u32_at(root0), 0u);
        EXPECT_EQ(u32_at(list0), 0u);
        for (std::uint32_t i = 0; i < keys.size(); ++i) {
            const std::uint32_t node = node_at(i);
            put_u32(node, keys[i]);
            // The find returns the parent node in v0, and the insert takes that parent as its
            // fourth argument. The pair must run in this order for each node.
            call(game::gfx_sort_find, {root0, keys[i]});
            call(game::gfx_sort_insert, {list0, root0, node, v0()});
        }
        auto sorted = keys;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(keys_in_order(list0), sorted);
        std::uint32_t previous = 0;
        for (std::uint32_t n = u32_at(list0); n != 0; n = u32_at(n + 0x14)) {
            // Each node's previous link at +0x10 must point at the node before it, and the head's
            // must be 0.
            EXPECT_EQ(u32_at(n + 0x10), previous);
            previous = n;
        }
        for (std::uint32_t i = 0; i < keys.size(); ++i) {
            call(game::gfx_sort_find, {root0, keys[i]});
            EXPECT_EQ(v0(), node_at(i));
        }
    }
}

TEST_F(DrawBatchTest, SortFindGivesTheParentForAMissingKeyAndZeroForAnEmptyTree) {
    // An empty tree gives 0. Once a node exists, searching for a missing larger key returns that
    // node as the parent, and register a0 also holds it on return.
    call(game::gfx_sort_find, {root0, 5});
    EXPECT_EQ(v0(), 0u);
    put_u32(node_at(0), 0x10);
    call(game::gfx_sort_insert, {list0, root0, node_at(0), 0});
    call(game::gfx_sort_find, {root0, 0x20});
    EXPECT_EQ(v0(), node_at(0));
    EXPECT_EQ(static_cast<std::uint32_t>(ctx.gpr[4]), node_at(0));
}

TEST_F(DrawBatchTest, WriteEndPair) {
    // Writes the pair 0xFFFFFFFF, 0 at the address and returns 0xFFFFFFFF.
    call(game::gfx_write_end_pair, {0x80400000});
    EXPECT_EQ(u32_at(0x80400000), 0xFFFFFFFFu);
    EXPECT_EQ(u32_at(0x80400004), 0u);
    EXPECT_EQ(v0(), 0xFFFFFFFFu);
}

}  // namespace
