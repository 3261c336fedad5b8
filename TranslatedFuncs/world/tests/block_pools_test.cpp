// Block pools over a scripted heap, and the two-way lists with their node pool.

#include <cstdint>
#include <vector>

#include "../block_pool_records.hpp"
#include "../two_way_list_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace {

namespace bp = game::block_pool;
namespace tl = game::two_way_list;

constexpr std::uint32_t pool = 0x80300000;
constexpr std::uint32_t heap = 0x80310000;
constexpr std::uint32_t on_create = 0x80FE0100;
// on_create and on_release are code addresses, and SetUp fakes calls to them so the test can
// record the element each call gets.
constexpr std::uint32_t on_release = 0x80FE0200;

class BlockPoolTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The scripted heap hands out blocks one after another from next_block, each rounded up to
        // 16 bytes: a 36-byte request moves next_block by 48. It returns 0 once heap_room reaches
        // 0, and only requests that succeed are logged in allocations.
        fake(game::mem_alloc, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t size = vexo::arg_u32(c, 0);
            std::uint32_t block = 0;
            if (heap_room > 0) {
                --heap_room;
                block = next_block;
                next_block += (size + 15) & ~15u;
                allocations.push_back(size);
            }
            vexo::return_s32(c, static_cast<std::int32_t>(block));
        });
        fake(game::mem_free, [this](std::uint8_t*, MipsContext* c) { freed.push_back(vexo::arg_u32(c, 0)); });
        fake_at(on_create, [this](std::uint8_t*, MipsContext* c) { created.push_back(vexo::arg_u32(c, 0)); });
        fake_at(on_release, [this](std::uint8_t*, MipsContext* c) { released.push_back(vexo::arg_u32(c, 0)); });
    }

    void init(std::int32_t size, std::int32_t first, std::int32_t grow, std::uint32_t free_empty = 0,
              std::uint32_t create = 0, std::uint32_t release = 0) {
        // The arguments go in this order: pool, element size, count for the first chunk, count for
        // later chunks, the flag that frees empty chunks, the create callback and the release
        // callback.
        call(game::blkpool_init, {pool, size, first, grow, free_empty, create, release});
    }
    std::uint32_t alloc() {
        call(game::blkpool_alloc, {pool});
        return v0();
    }
    void free_element(std::uint32_t element) { call(game::blkpool_free, {pool, element}); }
    std::uint32_t first_chunk() const { return u32_at(pool + bp::chunks); }

    // heap_room counts how many allocations may still succeed, and each test lowers it to script
    // an exhausted heap.
    int heap_room = 100;
    std::uint32_t next_block = heap;
    std::vector<std::uint32_t> allocations, freed, created, released;
};

TEST_F(BlockPoolTest, FirstChunkHandsOutRoundedElementsInAddressOrder) {
    // Size 3 rounds up to a 4-byte element, and the first chunk of 2 elements asks the heap for 2
    // × 4 + 28 = 36 bytes.
    init(3, 2, 5, 0, on_create);
    EXPECT_EQ(u32_at(pool + bp::element_size), 4u);
    ASSERT_EQ(allocations, (std::vector<std::uint32_t>{2 * 4 + 28}));
    const std::uint32_t chunk = first_chunk();
    EXPECT_EQ(chunk, heap);

    const std::uint32_t a = alloc();
    const std::uint32_t b = alloc();
    // Elements start 0x18 bytes into the chunk and follow each other at the element size, so they
    // are handed out in address order.
    EXPECT_EQ(a, chunk + 0x18);
    EXPECT_EQ(b, chunk + 0x1C);
    EXPECT_EQ(created, (std::vector<std::uint32_t>{a, b}));
    EXPECT_EQ(u32_at(chunk + bp::chunk::free_count), 0u);
    // When the chunk is full, first_free reads 0xFFFFFFFF.
    EXPECT_EQ(u32_at(chunk + bp::chunk::first_free), 0xFFFFFFFFu);

    const std::uint32_t c = alloc();  // the pool grows by its later-chunk count, at the tail
    ASSERT_EQ(allocations.size(), 2u);
    EXPECT_EQ(allocations[1], 5u * 4 + 28);
    // The new chunk of 5 elements (5 × 4 + 28 = 48 bytes) is linked after the first one, and c is
    // its first element, so the chunk starts at c - 0x18.
    EXPECT_EQ(u32_at(chunk + bp::chunk::next), c - 0x18);
    EXPECT_EQ(u32_at(c - 0x18 + bp::chunk::count), 5u);
}

TEST_F(BlockPoolTest, SizesRoundUpToWordsAndAZeroGrowthMeansTen) {
    struct Case {
        std::int32_t requested;
        std::uint32_t element;
    };
    // Sizes round up to a multiple of 4: 0 gives 4, 5 gives 8 and 9 gives 12.
    for (const Case& c : {Case{0, 4}, Case{4, 4}, Case{5, 8}, Case{9, 12}, Case{12, 12}}) {
        SCOPED_TRACE(c.requested);
        allocations.clear();
        // A first count of 0 leaves the pool with no chunk. A growth count of 0 makes the first
        // alloc build a 10-element chunk; with 8-byte elements that is 10 × 8 + 28 = 108 bytes.
        init(c.requested, 0, 0);
        EXPECT_EQ(first_chunk(), 0u);
        EXPECT_EQ(u32_at(pool + bp::element_size), c.element);
        alloc();
        ASSERT_EQ(allocations.size(), 1u);
        EXPECT_EQ(allocations[0], 10 * c.element + 28);
    }
}

TEST_F(BlockPoolTest, LastFreedIsReusedFirstAndReleaseCallbackRuns) {
    init(8, 3, 3, 0, 0, on_release);
    const std::uint32_t a = alloc();
    const std::uint32_t b = alloc();
    const std::uint32_t c = alloc();
    // Freed elements are reused last in, first out: after freeing a and then c, the next two
    // allocs return c and then a.
    free_element(a);
    free_element(c);
    EXPECT_EQ(released, (std::vector<std::uint32_t>{a, c}));
    EXPECT_EQ(alloc(), c);
    EXPECT_EQ(alloc(), a);
    // Freeing 0 neither calls the release callback nor changes the pool, so only a, c and b are
    // counted in released.
    free_element(0);
    free_element(b);
    EXPECT_EQ(alloc(), b);
    EXPECT_EQ(released.size(), 3u);
}

TEST_F(BlockPoolTest, EmptyChunkIsFreedOnlyWithTheFlag) {
    for (std::uint32_t flag : {0u, 1u}) {
        SCOPED_TRACE(flag);
        freed.clear();
        // Each chunk holds one element, so the second alloc adds a second chunk at the tail of the
        // list.
        init(4, 1, 1, flag);
        const std::uint32_t first = first_chunk();
        const std::uint32_t a = alloc();
        const std::uint32_t b = alloc();  // a second chunk at the tail
        free_element(a);
        if (flag == 0) {
            EXPECT_TRUE(freed.empty());
            EXPECT_EQ(first_chunk(), first);
            EXPECT_EQ(alloc(), a);  // chunks are searched from the head
        } else {
            EXPECT_EQ(freed, (std::vector<std::uint32_t>{first}));
            EXPECT_EQ(first_chunk(), b - 0x18);
            // After the empty head chunk is freed, the word at chunks + 0x10 reads 1, which
            // matches the one chunk that is left.
            EXPECT_EQ(u32_at(pool + bp::chunks + 0x10), 1u);
        }
    }
}

TEST_F(BlockPoolTest, ExhaustedHeapGivesNoElementAndNoChunk) {
    heap_room = 0;
    // With no room on the heap, init gets no chunk, and the alloc below returns 0 without calling
    // the create callback.
    init(4, 4, 4, 0, on_create);
    EXPECT_EQ(first_chunk(), 0u);
    EXPECT_EQ(u32_at(pool + bp::chunks + 0x10), 0u);
    EXPECT_EQ(alloc(), 0u);
    EXPECT_TRUE(created.empty());

    heap_room = 1;  // once the heap has room the pool grows as usual
    EXPECT_EQ(alloc(), heap + 0x18);
    EXPECT_EQ(created.size(), 1u);
}

TEST_F(BlockPoolTest, DestroyFreesEveryChunkWithoutReleaseCallbacks) {
    init(4, 1, 1, 0, 0, on_release);
    alloc();
    alloc();
    alloc();
    call(game::blkpool_destroy, {pool});
    // Each one-element chunk takes 4 + 28 = 32 bytes, which is already a multiple of 16, so the
    // chunks sit 0x20 apart and are freed in list order.
    EXPECT_EQ(freed, (std::vector<std::uint32_t>{heap, heap + 0x20, heap + 0x40}));
    EXPECT_TRUE(released.empty());
    EXPECT_EQ(first_chunk(), 0u);
    EXPECT_EQ(u32_at(pool + bp::chunks + 0x10), 0u);
}

TEST_F(BlockPoolTest, ForeignElementChangesNothing) {
    init(4, 2, 2, 1, 0, on_release);
    alloc();
    // An address outside every chunk is ignored: nothing is released, and even with the free-empty
    // flag set the chunk keeps its one free slot.
    free_element(0x80370000);
    EXPECT_TRUE(released.empty());
    EXPECT_EQ(u32_at(first_chunk() + bp::chunk::free_count), 1u);
}

class TwoWayListTest : public testkit::GameTest {
protected:
    static constexpr std::uint32_t list = 0x80300000;
    static constexpr std::uint32_t nodes = 0x80301000;
    // Test nodes are laid out 16 bytes apart.
    std::uint32_t node(std::uint32_t i) const { return nodes + 0x10 * i; }

    // Walks head to tail, checking each back link, and compares with the expected nodes.
    void expect_list(std::uint32_t l, const std::vector<std::uint32_t>& expected) {
        std::vector<std::uint32_t> seen;
        std::uint32_t prev = 0;
        // The loop stops once it has seen one node more than expected, so a list that is too long
        // or cyclic fails the check instead of looping forever.
        for (std::uint32_t n = u32_at(l + tl::head); n != 0 && seen.size() <= expected.size();
             n = u32_at(n + tl::node::next)) {
            EXPECT_EQ(u32_at(n + tl::node::prev), prev);
            seen.push_back(n);
            prev = n;
        }
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(u32_at(l + tl::tail), expected.empty() ? 0u : expected.back());
        EXPECT_EQ(u32_at(l + tl::count), expected.size());
    }
};

TEST_F(TwoWayListTest, PrependAppendAndRemoveKeepBothDirections) {
    put_u32(list + tl::head, 0xDEAD);  // init clears whatever was there
    call(game::dlist_init, {list});
    expect_list(list, {});
    call(game::dlist_append, {list, node(1)});
    // Appending 1 and then prepending 0 and appending 2 must give the order 0, 1, 2 with the back
    // links kept.
    call(game::dlist_prepend, {list, node(0)});
    call(game::dlist_append, {list, node(2)});
    expect_list(list, {node(0), node(1), node(2)});

    call(game::dlist_remove, {list, node(1)});
    expect_list(list, {node(0), node(2)});
    EXPECT_EQ(u32_at(node(1) + tl::node::next), node(2));  // the removed node keeps its links
    call(game::dlist_remove, {list, node(0)});
    call(game::dlist_remove, {list, node(2)});
    expect_list(list, {});
}

TEST_F(TwoWayListTest, NodePoolMovesNodesBetweenItsLists) {
    constexpr std::uint32_t free_list = list + tl::pool::free_list;
    constexpr std::uint32_t used_list = list + tl::pool::used_list;
    // The pool is built from 3 nodes of 0x10 bytes starting at node(0), and they are placed on the
    // free list in address order.
    call(game::dlist_pool_init, {list, node(0), 0x10, 3});
    expect_list(free_list, {node(0), node(1), node(2)});
    expect_list(used_list, {});

    // Take removes the head of the free list and appends it to the tail of the used list.
    call(game::dlist_pool_take, {list});
    EXPECT_EQ(v0(), node(0));
    call(game::dlist_pool_take, {list});
    EXPECT_EQ(v0(), node(1));
    expect_list(free_list, {node(2)});
    expect_list(used_list, {node(0), node(1)});

    // Give moves a node from the used list to the tail of the free list, so the free list becomes
    // 2, 0.
    call(game::dlist_pool_give, {list, node(0)});
    expect_list(free_list, {node(2), node(0)});
    expect_list(used_list, {node(1)});

    call(game::dlist_pool_take, {list});
    call(game::dlist_pool_take, {list});
    call(game::dlist_pool_take, {list});
    // The third take finds the free list empty and returns 0.
    EXPECT_EQ(v0(), 0u);
    expect_list(free_list, {});
    expect_list(used_list, {node(1), node(2), node(0)});
}

}  // namespace
