/*
 * Tests SlotTable, which stores values under 32-bit ids that pack a slot index together with a
 * generation number using id_bits. New slots are handed out in index order with generation 1. A
 * freed slot returns only after more than 64 removals are waiting, and it comes back with a higher
 * generation, so an old id for that slot no longer resolves. The tests also check that the element
 * flag is ignored in lookups, that a slot whose generations are spent is not handed out again,
 * what happens at full capacity, and that for_each visits values in index order.
 */
#include "vexoui/slot_table.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vexoui {
namespace {

TEST(SlotTable, FreshSlotsAreHandedOutInIndexOrderWithGenerationOne) {
    SlotTable<int> table;
    // 1048576 is 1 << 20. Index 0 with generation 1 gives this id and index 1 gives 1048577, so
    // the generation starts at bit 20 and the index sits below it.
    EXPECT_EQ(table.insert(10), 1048576u);
    EXPECT_EQ(table.insert(11), 1048577u);
    EXPECT_EQ(*table.get(1048577u), 11);
    EXPECT_EQ(table.live_count(), 2u);
}

// 66 ids are inserted and the first 64 removed. With 64 waiting, the next insert takes fresh index
// 66. One more removal makes 65 waiting, and index 0 comes back with generation 2.
TEST(SlotTable, AFreedSlotIsReusedOnlyOnceMoreThan64RemovalsWait) {
    SlotTable<int> table;
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 66; ++i) ids.push_back(table.insert(i));
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(table.remove(ids[i]));

    const std::uint32_t fresh = table.insert(100);  // 64 waiting: a fresh slot
    EXPECT_EQ(id_bits::index_of(fresh), 66u);
    EXPECT_EQ(id_bits::generation_of(fresh), 1u);

    ASSERT_TRUE(table.remove(ids[64]));  // 65 waiting: the first removed slot comes back
    const std::uint32_t reused = table.insert(200);
    EXPECT_EQ(id_bits::index_of(reused), 0u);
    EXPECT_EQ(id_bits::generation_of(reused), 2u);
    // The old id for index 0 still carries generation 1, so get refuses it instead of returning
    // the new value.
    EXPECT_EQ(table.get(ids[0]), nullptr) << "a stale id must not reach the new entry";
    EXPECT_EQ(*table.get(reused), 200);
}

// A second removal of the same id, an id for index 5 which was never handed out, and kNone all
// return false and change nothing.
TEST(SlotTable, RemovalOfAStaleOrUnknownIdFindsNothing) {
    SlotTable<int> table;
    const std::uint32_t id = table.insert(1);
    EXPECT_TRUE(table.remove(id));
    EXPECT_FALSE(table.remove(id));
    EXPECT_FALSE(table.remove(id_bits::make(5, 1)));
    EXPECT_FALSE(table.remove(id_bits::kNone));
    EXPECT_EQ(table.live_count(), 0u);
}

// get still finds the value when kElementFlag is set on the id.
TEST(SlotTable, LookupsIgnoreTheElementFlag) {
    SlotTable<int> table;
    const std::uint32_t id = table.insert(7);
    ASSERT_NE(table.get(id | id_bits::kElementFlag), nullptr);
    EXPECT_EQ(*table.get(id | id_bits::kElementFlag), 7);
}

// Recycling 65 slots over and over spends their generations; every id handed out must still
// resolve, and a spent slot is never handed out again.
TEST(SlotTable, EveryHandedOutIdResolvesAfterGenerationsAreSpent) {
    SlotTable<int> table;
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 65; ++i) ids.push_back(table.insert(i));
    for (std::uint32_t id : ids) table.remove(id);

    std::uint32_t highest_index = 0;
    for (int round = 0; round < 70'000; ++round) {
        const std::uint32_t id = table.insert(round);
        ASSERT_NE(table.get(id), nullptr) << "round " << round;
        ASSERT_EQ(*table.get(id), round);
        // Generation 0 never appears in a handed-out id.
        ASSERT_NE(id_bits::generation_of(id), 0u);
        highest_index = std::max(highest_index, id_bits::index_of(id));
        table.remove(id);
    }
    // 65 slots × 1022 reuses are spent by now, so fresh slots were taken in their place.
    EXPECT_GT(highest_index, 64u);
}

// Once every slot across all pages is taken, insert returns kNone. A slot freed at that point is
// reused at once with generation 2, even though 64 removals are not waiting, and the table is then
// full again.
TEST(SlotTable, AFullTableReusesAnyFreedSlotAndOtherwiseRefuses) {
    SlotTable<int> table;
    const std::uint32_t capacity = id_bits::kMaxPages * id_bits::kSlotsPerPage;
    std::uint32_t last = 0;
    for (std::uint32_t i = 0; i < capacity; ++i) last = table.insert(1);
    EXPECT_EQ(id_bits::index_of(last), capacity - 1);
    EXPECT_EQ(table.insert(1), id_bits::kNone);

    ASSERT_TRUE(table.remove(last));
    const std::uint32_t reused = table.insert(2);
    EXPECT_EQ(reused, id_bits::make(capacity - 1, 2));
    EXPECT_EQ(*table.get(reused), 2);
    EXPECT_EQ(table.insert(3), id_bits::kNone);
}

// The removed b is skipped, and a and c are visited in index order with their full ids.
TEST(SlotTable, WalkVisitsStoredValuesInIndexOrder) {
    SlotTable<int> table;
    const std::uint32_t a = table.insert(1);
    const std::uint32_t b = table.insert(2);
    const std::uint32_t c = table.insert(3);
    table.remove(b);
    std::vector<std::uint32_t> seen;
    table.for_each([&](std::uint32_t id, int&) { seen.push_back(id); });
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{a, c}));
}

}  // namespace
}  // namespace vexoui
