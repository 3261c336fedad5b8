// Level data tables whose counts reach past what was loaded: world entries by index end
// at the block's entry count, and the type id search ends at the ids the heap block of
// the loaded table holds.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "testkit/level_data.hpp"

namespace {

constexpr std::uint32_t bounds_world = 0x8013DC70;
constexpr std::uint32_t type_id_table_word = 0x94;
constexpr std::uint32_t region_used_word = 0x10 - 32;  // from the block's memory

class LevelTableBoundsTest : public testkit::GameTest {
protected:
    testkit::InstalledLevel install(testkit::LevelData data) {
        data.levels.resize(1);
        return testkit::install_level_data(rdram, data);
    }
    std::int32_t find_id(std::uint32_t id) {
        call(game::scene_find_id, {bounds_world, id});
        return static_cast<std::int32_t>(v0());
    }
};

TEST_F(LevelTableBoundsTest, WorldEntryIndicesEndAtTheEntryCount) {
    testkit::LevelData data;
    data.world_entries = {testkit::LevelBytes(20), testkit::LevelBytes(24), testkit::LevelBytes(16)};
    const testkit::InstalledLevel level = install(data);
    struct Case {
        std::uint32_t index;
        std::uint32_t entry;
    };
    for (const Case& c : {Case{0, level.world_entry(0)}, Case{2, level.world_entry(2)}, Case{3, 0}, Case{0xFFFF, 0},
                          Case{0x7FFFFFFF, 0}, Case{0xFFFFFFFE, 0}, Case{0xFFFFFFFF, 0}}) {
        call(game::scene_helper_d, {bounds_world, c.index});
        EXPECT_EQ(v0(), c.entry) << c.index;
    }
}

TEST_F(LevelTableBoundsTest, TypeIdSearchEndsAtTheIdsItsHeapBlockHolds) {
    testkit::LevelData data;
    data.type_ids = {7, 9, 0x20, 0x31};  // 8 + 8 bytes: a block of 16 bytes behind its header
    install(data);
    const std::uint32_t table = u32_at(bounds_world + type_id_table_word);
    ASSERT_EQ(u32_at(table + region_used_word), 48u);
    put_u16(table + 8 + 2 * 4, 0x44);  // the first id past the block
    struct Case {
        std::uint32_t count;
        std::uint32_t id;
        std::int32_t index;
    };
    for (const Case& c : {Case{4, 0x31, 3}, Case{5, 0x31, 3}, Case{5, 0x44, -1}, Case{0x7FFFFFFF, 0x44, -1},
                          Case{0x7FFFFFFF, 0x20, 2}}) {
        put_u32(table + 4, c.count);
        EXPECT_EQ(find_id(c.id), c.index) << c.count << " " << c.id;
    }
    // A block whose used word leaves no room for the table's header holds no id.
    put_u32(table + 4, 4);
    for (std::uint32_t used : {0u, 32u, 39u}) {
        put_u32(table + region_used_word, used);
        EXPECT_EQ(find_id(7), -1) << used;
    }
    put_u32(table + region_used_word, 42);
    EXPECT_EQ(find_id(7), 0);
    EXPECT_EQ(find_id(9), -1);
}

}  // namespace
