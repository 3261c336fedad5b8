/*
 * Tests FramebufferStorage, which copies byte ranges out of an RDRAM view into one shared buffer
 * and keeps a record for each store, keyed by pair index and first address. Stores append bytes,
 * and the buffer grows to half again the needed size when it runs short. reset() drops the records
 * and bytes but keeps the allocation. find() looks up the newest record at an address whose pair
 * index is at or below the one asked for.
 */
#include <vector>

#include <gtest/gtest.h>

#include "lumora/frame/framebuffer_storage.hpp"
#include "lumora/interpreter/rdram_view.hpp"
#include "testkit/console_records.hpp"

namespace {

using Lumora::FramebufferStorage;

class FramebufferStorageTest : public ::testing::Test {
protected:
    // A 1 MiB view, so a store that starts four bytes before its end shows the clipping.
    static constexpr std::uint32_t sandboxSize = 1u << 20;
    std::vector<std::uint8_t> sandbox = std::vector<std::uint8_t>(sandboxSize);
    Lumora::RDRAMView rdram{sandbox.data(), sandboxSize};
    FramebufferStorage storage;
};

TEST_F(FramebufferStorageTest, BytesGrowByHalfAgainWhenShort) {
    // An empty storage asked for 100 bytes grows to 100 + 100 / 2 = 150.
    storage.store(0, 0x1000, rdram, 100);
    EXPECT_EQ(storage.size(), 100u);
    EXPECT_EQ(storage.capacity(), 150u);
    storage.store(1, 0x2000, rdram, 40);
    EXPECT_EQ(storage.capacity(), 150u) << "140 bytes fit";
    // 160 bytes are needed, more than 150, so capacity becomes 160 + 160 / 2 = 240: growth follows
    // the needed size, not the old capacity.
    storage.store(2, 0x3000, rdram, 20);
    EXPECT_EQ(storage.size(), 160u);
    EXPECT_EQ(storage.capacity(), 240u);

    storage.reset();
    EXPECT_EQ(storage.size(), 0u);
    EXPECT_TRUE(storage.records().empty());
    EXPECT_EQ(storage.capacity(), 240u) << "the allocation is kept";
}

TEST_F(FramebufferStorageTest, FindGivesTheLatestRecordOfThisOrAnEarlierPair) {
    const std::uint32_t a = 0x4000;
    // Three records share address a, for pairs 2, 4 and 6, and each copy is filled with its own
    // pair number so the test can tell them apart.
    for (const std::uint32_t pair : {2u, 4u, 6u}) {
        testkit::write_texels(sandbox.data(), a, std::vector<std::uint8_t>(8, static_cast<std::uint8_t>(pair)));
        storage.store(pair, a, rdram, 8);
    }
    // Pair 5 is stored at a different address, so it cannot answer a lookup at a.
    storage.store(5, a + 8, rdram, 8);

    // Pair 6 is later than 5 and pair 5's own record sits at a + 8, so the lookup falls back to
    // pair 4.
    const Lumora::StoredFramebuffer* found = storage.find(5, a);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->pairIndex, 4u);
    EXPECT_EQ(storage.bytes(*found)[0], 4u);
    EXPECT_EQ(storage.find(6, a)->pairIndex, 6u);
    EXPECT_EQ(storage.find(1, a), nullptr);
    EXPECT_EQ(storage.find(9, a + 4), nullptr) << "only the first stored address is a key";
}

TEST_F(FramebufferStorageTest, OnlyBytesInsideTheViewAreKept) {
    testkit::write_texels(sandbox.data(), sandboxSize - 4, std::vector<std::uint8_t>{1, 2, 3, 4});
    // Only 4 of the 12 asked bytes lie inside the view, so the record is cut to length 4.
    storage.store(0, sandboxSize - 4, rdram, 12);
    const Lumora::StoredFramebuffer& edge = storage.records().back();
    ASSERT_EQ(edge.length, 4u);
    const std::uint8_t* bytes = storage.bytes(edge);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4), (std::vector<std::uint8_t>{4, 3, 2, 1}))
        << "stored in RDRAM's own word order";

    // The start lies far outside the 1 MiB view, so the record keeps length 0 and the byte count
    // stays at the earlier 4.
    storage.store(1, 0x7FFFFF00, rdram, 0x7FFFFFFF);
    EXPECT_EQ(storage.records().back().length, 0u);
    EXPECT_EQ(storage.size(), 4u) << "nothing allocated for a framebuffer outside RDRAM";
}

}  // namespace
