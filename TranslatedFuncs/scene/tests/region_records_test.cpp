// The region record of a triangle: chunk 0 of the level's collision block, a counted table
// indexed by the triangle's first halfword.

#include <gtest/gtest.h>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"

namespace {

constexpr std::uint32_t world = 0x8013DC70;
constexpr std::uint32_t block = 0x80300000;
constexpr std::uint32_t region_table = block + 0x40;
constexpr std::uint32_t triangle = 0x80301000;
constexpr std::uint32_t region_table_count = 5;

class RegionRecordTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_u32(world + 0x70, block);
        put_u32(block, 1);
        put_u32(block + 4, 0x40);
        put_u32(block + 8, 0x40 + 8 + 136 * region_table_count);  // the block's end
        put_u32(region_table, 136);
        put_u32(region_table + 4, region_table_count);
    }
    std::uint32_t region_of(std::uint16_t area) {
        put_u16(triangle, area);
        call(game::scene_rec136_get, {world, triangle});
        return v0();
    }
};

TEST_F(RegionRecordTest, TheTrianglesAreaIndexesTheRecordsOfChunkZero) {
    put_u16(triangle + 2, 0xFFFF);  // the flags beside it are not part of the index
    EXPECT_EQ(region_of(3), region_table + 8 + 136 * 3);
    EXPECT_EQ(region_of(0), region_table + 8);
    call(game::scene_rec136_get, {world, 0});
    EXPECT_EQ(v0(), 0u);
}

// An area number from the level data that names no record reads as no region.
TEST_F(RegionRecordTest, AnAreaPastTheLastRecordIsNoRegion) {
    struct Case {
        std::uint16_t area;
        std::uint32_t region;
    };
    const Case cases[] = {{region_table_count - 1, region_table + 8 + 136 * (region_table_count - 1)},
                          {region_table_count, 0},
                          {0xFFFF, 0}};
    for (const Case& c : cases) EXPECT_EQ(region_of(c.area), c.region) << c.area;
    put_u32(region_table + 4, 0);
    EXPECT_EQ(region_of(0), 0u) << "a level without region region_table";
}

// The region switches of the collision code write nothing for such an area.
TEST_F(RegionRecordTest, SwitchingARegionWithoutARecordWritesNothing) {
    constexpr std::uint32_t past_records = region_table + 8 + 136 * region_table_count;
    for (std::uint32_t at = past_records; at < past_records + 136; at += 4) put_u32(at, 0xA5A5A5A5);
    put_u16(triangle, region_table_count);
    put_u16(triangle + 2, 0x0002);
    call(game::coll_region_flag1_set, {triangle});
    call(game::coll_scene_flag40000_set, {triangle});
    call(game::coll_region_flag1_clear, {triangle});
    call(game::coll_tri_scene_byte60, {triangle});
    EXPECT_EQ(v0(), 0u);
    for (std::uint32_t at = past_records; at < past_records + 136; at += 4) EXPECT_EQ(u32_at(at), 0xA5A5A5A5u) << at;
}

}  // namespace
