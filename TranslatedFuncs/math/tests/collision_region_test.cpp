// The floor search over the level's cells and the region fills and switches, on a small
// hand-built collision block.

#include <gtest/gtest.h>

#include "collision_fixture.hpp"

namespace {

using namespace math_test;

// SetUp stores the collision block's address in this word, and the functions under test reach the
// chunk table through it.
constexpr std::uint32_t world_block_word = 0x8013DC70 + 0x70;
constexpr std::uint32_t collision_region_block = 0x8030F000;  // chunk 2's triangles land on the fixture's table
// Chunk 0 starts at offset 0x100 with two words, the record size (136) and the record count (3),
// so the area records follow 8 bytes in.
constexpr std::uint32_t records = collision_region_block + 0x100 + 8;
constexpr std::uint32_t cells = collision_region_block + 0x3000;
constexpr std::uint32_t startup_done = 0x80104EAC;
constexpr std::uint32_t points = 0x80318000;

// Area records are 136 bytes apart: area 1 starts at records + 136 and area 2 at records + 272.
constexpr std::uint32_t region_record(std::uint32_t area) { return records + 136 * area; }

class CollisionRegionTest : public CollisionTest {
protected:
    void SetUp() override {
        CollisionTest::SetUp();
        put_u32(world_block_word, collision_region_block);
        put_u32(collision_region_block, 4);
        // Chunk 0 ends after its three region records.
        const std::uint32_t offsets[] = {0x100, 0x100 + 8 + 3 * 136, 0x1FF8, 0x3000, 0x3100};
        // Five offsets bound four chunks. Chunk 2 starts at 0x8030F000 + 0x1FF8 = 0x80310FF8, 8
        // bytes before the fixture's triangle table at 0x80311000, so its triangles are the ones
        // put_triangle writes.
        for (std::uint32_t i = 0; i < 5; ++i) put_u32(collision_region_block + 4 + 4 * i, offsets[i]);
        put_u32(records - 8, 136);  // chunk 0 counts the region records of areas 0 to 2
        put_u32(records - 4, 3);
        // The floor search finds nothing while this word is 0, as the floor test checks.
        put_u32(startup_done, 1);
        put_f32(0x800FA528, 1.0f);

        // Cell 0 over [0, 10]²: a floor at 0 (triangle 0) and one at 5 (triangle 1); cell 1
        // over [20, 30]²: triangle 2. Each listed so that its lower normal points up.
        put_floor(0, 0.0f, 0.0f);
        put_floor(1, 5.0f, 0.0f);
        put_floor(2, 0.0f, 20.0f);
        put_cell(0, 0, 10, 2);
        put_cell(1, 20, 30, 1);
        // Cells sit in chunk 3 after 8 header bytes: the word at cells + 4 is the cell count, and
        // each 20-byte cell holds four bounds and a triangle count. Cell 0 has count 2 and cell 1
        // count 1; the tests find triangles 0 and 1 in cell 0 and triangle 2 in cell 1.
        put_u32(cells + 4, 2);
    }
    // Each floor is a level triangle at height y with corners (at, at), (at, at + 10) and (at +
    // 10, at) in x and z, built from vertices 3i to 3i + 2.
    void put_floor(std::uint32_t i, float y, float at) {
        put_vertex(3 * i, at, y, at);
        put_vertex(3 * i + 1, at, y, at + 10);
        put_vertex(3 * i + 2, at + 10, y, at);
        put_triangle(i, 0, {3 * i, 3 * i + 1, 3 * i + 2});
    }
    void put_cell(std::uint32_t k, float lo, float hi, std::uint32_t count) {
        put_floats(cells + 8 + 20 * k, std::array<float, 4>{lo, lo, hi, hi});
        put_u32(cells + 8 + 20 * k + 16, count);
    }
    // skip is a triangle address to pass over, or 0 for none. The result is the chosen triangle's
    // address, or 0 when no floor lies below the point.
    std::uint32_t floor(std::uint32_t skip, float x, float y, float z) {
        call(game::coll_find_floor, {skip, arg(x), arg(y), arg(z)});
        return v0();
    }
    // Region triangles from index 8 on (no geometry needed): area and flags, and links.
    void put_region_triangle(std::uint32_t i, std::uint16_t area, std::uint16_t flags,
                             std::array<std::uint32_t, 3> neighbours) {
        // The area number goes in the triangle's first halfword, which put_triangle leaves alone.
        // The corner slots are not written.
        put_u16(triangle(i), area);
        put_u16(triangle(i) + 2, flags);
        for (std::uint32_t k = 0; k < 3; ++k) put_u32(triangle(i) + 0x10 + 4 * k, neighbours[k]);
    }
    // Area 1: 8 – 9 – 10, area 2: 11 – 12, with 10 touching 11. Only 8 is switchable.
    void put_two_regions(std::uint16_t flags = 0) {
        put_region_triangle(8, 1, 0x0002 | flags, {triangle(9), 0, 0});
        put_region_triangle(9, 1, flags, {triangle(8), triangle(10), 0});
        put_region_triangle(10, 1, flags, {0, triangle(9), triangle(11)});
        put_region_triangle(11, 2, 0x0002 | flags, {triangle(10), triangle(12), 0});
        put_region_triangle(12, 2, flags, {triangle(11), 0, 0});
    }
    // Reads the flag halfword at byte 2 of triangles 8 to 12, in order.
    std::array<std::uint16_t, 5> region_flags() {
        std::array<std::uint16_t, 5> f{};
        for (std::uint32_t i = 0; i < 5; ++i) f[i] = u16_at(triangle(8 + i) + 2);
        return f;
    }
};

TEST_F(CollisionRegionTest, FloorSearchTakesTheNearestSurfaceBelowThePoint) {
    // From y 10, both floors of cell 0 lie below, and the higher one at 5 wins. Skipping it yields
    // the one at 0. A point at y 5 exactly does not count triangle 1, and a point at y −1 finds
    // nothing.
    EXPECT_EQ(floor(0, 2, 10, 2), triangle(1));
    EXPECT_EQ(floor(triangle(1), 2, 10, 2), triangle(0));  // the next one down
    EXPECT_EQ(floor(0, 2, 5, 2), triangle(0));             // exactly on a surface does not count
    EXPECT_EQ(floor(0, 2, -1, 2), 0u);
    EXPECT_EQ(floor(0, 22, 3, 22), triangle(2));           // triangles of the second cell
    EXPECT_EQ(floor(0, 15, 3, 15), 0u);                    // between the cells
    // With the startup word cleared, or with the cell count at cells + 4 set to 0, the same query
    // finds no floor.
    put_u32(startup_done, 0);
    EXPECT_EQ(floor(0, 2, 10, 2), 0u);
    put_u32(startup_done, 1);
    put_u32(cells + 4, 0);
    EXPECT_EQ(floor(0, 2, 10, 2), 0u);
}

TEST_F(CollisionRegionTest, AMarkFillsTheWholeRegionOnlyFromASwitchableTriangle) {
    put_two_regions();
    // Triangle 9 lacks 0x0002, so nothing changes. From triangle 8, 0x0004 spreads over 8, 9 and
    // 10 but not into 11, although 10 links to it, because 11 lies in area 2.
    call(game::coll_region_flag4_set, {triangle(9)});
    EXPECT_EQ(region_flags(), (std::array<std::uint16_t, 5>{2, 0, 0, 2, 0}));
    call(game::coll_region_flag4_set, {triangle(8)});
    EXPECT_EQ(region_flags(), (std::array<std::uint16_t, 5>{6, 4, 4, 2, 0}));  // area 2 apart
    call(game::coll_region_flag4_clear, {triangle(8)});
    EXPECT_EQ(region_flags(), (std::array<std::uint16_t, 5>{2, 0, 0, 2, 0}));
    // A null triangle is accepted here; the test only needs the call to return.
    call(game::coll_region_flag4_set, {0});
}

TEST_F(CollisionRegionTest, AFillStopsAtTheFirstTriangleAlreadyInTheTargetState) {
    put_two_regions();
    // Triangle 9 already carries 0x0004, so the fill from 8 marks 8 and stops there, and 10 stays
    // 0.
    put_u16(triangle(9) + 2, 0x0004);
    call(game::coll_region_flag4_set, {triangle(8)});
    EXPECT_EQ(region_flags(), (std::array<std::uint16_t, 5>{6, 4, 0, 2, 0}));
    // The 0x4000 fill marks triangles 11 and 12 and also writes 0x4000 into word 0x48 of area 2's
    // record.
    call(game::coll_region_flag4000_set, {triangle(11)});
    EXPECT_EQ(region_flags(), (std::array<std::uint16_t, 5>{6, 4, 0, 0x4002, 0x4000}));
    EXPECT_EQ(u32_at(region_record(2) + 0x48), 0x4000u);
}

TEST_F(CollisionRegionTest, SwitchingARegionOnAndOffWithItsRecord) {
    put_two_regions();
    put_u8(region_record(1) + 0x63, 0x81);
    // Switching on sets 0x0001 on area 1's triangles. It also writes 2 to record byte 0x64 and 1
    // to word 0x48, and adds 0x02 to byte 0x63 (0x81 → 0x83).
    call(game::coll_region_flag1_set, {triangle(8)});
    EXPECT_EQ(region_flags(), (std::array<std::uint16_t, 5>{3, 1, 1, 2, 0}));
    EXPECT_EQ(u8_at(region_record(1) + 0x64), 2u);
    EXPECT_EQ(u32_at(region_record(1) + 0x48), 1u);
    EXPECT_EQ(u8_at(region_record(1) + 0x63), 0x83u);

    put_u32(region_record(1) + 0x48, 0);  // already on: no fill, the record is still written
    put_u16(triangle(9) + 2, 0);
    // Triangle 8 still carries 0x0001, so triangle 9 is not refilled, yet word 0x48 of the record
    // is set to 1 again.
    call(game::coll_region_flag1_set, {triangle(8)});
    EXPECT_EQ(region_flags(), (std::array<std::uint16_t, 5>{3, 0, 1, 2, 0}));
    EXPECT_EQ(u32_at(region_record(1) + 0x48), 1u);

    // Switching off follows 0x0001 across the areas; only the start's record changes.
    for (std::uint32_t i = 8; i <= 12; ++i) put_u16(triangle(i) + 2, u16_at(triangle(i) + 2) | 1);
    put_u8(region_record(1) + 0x60, 9);
    put_u32(region_record(2) + 0x48, 1);
    // Clearing from triangle 9 removes 0x0001 from all five triangles, area 2 included. It zeroes
    // bytes 0x60 and 0x64 and word 0x48 of area 1's record and drops 0x02 from byte 0x63. Area 2's
    // word 0x48 keeps its 1.
    call(game::coll_region_flag1_clear, {triangle(9)});
    EXPECT_EQ(region_flags(), (std::array<std::uint16_t, 5>{2, 0, 0, 2, 0}));
    EXPECT_EQ(u8_at(region_record(1) + 0x60), 0u);
    EXPECT_EQ(u8_at(region_record(1) + 0x64), 0u);
    EXPECT_EQ(u32_at(region_record(1) + 0x48), 0u);
    EXPECT_EQ(u8_at(region_record(1) + 0x63), 0x81u);
    EXPECT_EQ(u32_at(region_record(2) + 0x48), 1u);
}

TEST_F(CollisionRegionTest, HeightFillMovesTheRegionsVerticesUnlessTheStartIsLevel) {
    // Area 3: triangles 13 and 14 share vertices 20 and 21; triangle 15 (area 4) shares 21.
    for (std::uint32_t v = 20; v < 25; ++v) put_vertex(v, 0, 1.0f, 0);
    put_triangle(13, 0, {20, 21, 22}, {triangle(14), 0, 0});
    put_triangle(14, 0, {20, 21, 23}, {triangle(13), triangle(15), 0});
    put_triangle(15, 0, {21, 24, 24}, {triangle(14), 0, 0});
    for (std::uint32_t i : {13u, 14u}) put_u16(triangle(i), 3);
    put_u16(triangle(15), 4);

    // Every vertex is already at 1 and the start triangle is level at 1, so nothing is moved.
    call(game::coll_region_set_height, {triangle(13), arg(1.0f)});  // already level at 1
    put_f32(vertex(23) + 4, 7.0f);
    // Vertex 23 is a corner of triangle 14 only. Starting from the still-level triangle 13 does
    // nothing, so vertex 23 keeps its 7.
    call(game::coll_region_set_height, {triangle(13), arg(1.0f)});
    EXPECT_EQ(f32_at(vertex(23) + 4), 7.0f);  // reachable only through the level start

    // Triangle 14 is no longer level, so all area 3 corners (20 to 23) go to −2. Vertex 21 is
    // shared with triangle 15 but is moved anyway, and triangle 15's own corner 24 stays at 1.
    call(game::coll_region_set_height, {triangle(14), arg(-2.0f)});
    for (std::uint32_t v : {20u, 21u, 22u, 23u}) EXPECT_EQ(f32_at(vertex(v) + 4), -2.0f) << v;
    EXPECT_EQ(f32_at(vertex(24) + 4), 1.0f);  // area 4 keeps its own corner
}

TEST_F(CollisionRegionTest, SceneRecordsOfATriangle) {
    put_two_regions();
    put_u8(region_record(2) + 0x60, 0x11);
    put_u8(region_record(2) + 0x61, 0x22);
    // Bytes 0x60 and 0x61 are read from the record of the triangle's area (2 for triangle 12). A
    // null triangle gives 0.
    call(game::coll_tri_scene_byte60, {triangle(12)});
    EXPECT_EQ(v0(), 0x11u);
    call(game::coll_tri_scene_byte61, {triangle(12)});
    EXPECT_EQ(v0(), 0x22u);
    call(game::coll_tri_scene_byte61, {0});
    EXPECT_EQ(v0(), 0u);
    // The two scene flags are ORed into word 0x48 of the area's record and cleared one at a time,
    // leaving the other bit alone.
    call(game::coll_scene_flag80000_set, {triangle(12)});
    call(game::coll_scene_flag40000_set, {triangle(12)});
    EXPECT_EQ(u32_at(region_record(2) + 0x48), 0xC0000u);
    call(game::coll_scene_flag80000_clear, {triangle(12)});
    EXPECT_EQ(u32_at(region_record(2) + 0x48), 0x40000u);
    call(game::coll_scene_flag40000_clear, {triangle(12)});
    EXPECT_EQ(u32_at(region_record(2) + 0x48), 0u);
}

TEST_F(CollisionRegionTest, SegmentCrossingTheRegionsLevel) {
    put_two_regions(0x0001);
    put_f32(region_record(1) + 0x20, 4.0f);
    put_floats(points, std::array<float, 6>{0, 0, 0, 1, 8, 1});
    put_f32(v_out, -99.0f);
    // Area 1's level is 4.0, at record offset 0x20. The segment's y runs from 0 to 8, so it
    // reaches 4 at 4 / 8 = 0.5. The call returns 1, writes 0.5 and keeps triangle 9 at 0x80104AB0.
    call(game::coll_tri_seg_level, {triangle(9), points, points + 12, v_out});
    EXPECT_EQ(v0(), 1u);
    EXPECT_EQ(f32_at(v_out), 0.5f);
    EXPECT_EQ(u32_at(0x80104AB0), triangle(9));

    put_floats(points, std::array<float, 6>{0, 3, 0, 9, 3, 9});  // horizontal
    put_f32(v_out, -99.0f);
    call(game::coll_tri_seg_level, {triangle(9), points, points + 12, v_out});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(f32_at(v_out), -99.0f);

    // This segment's y runs from 0 to 2, so it would reach 4 only at 4 / 2 = 2. The call returns 0
    // but still writes 2.0.
    put_floats(points, std::array<float, 6>{0, 0, 0, 1, 2, 1});  // crosses beyond the limit
    call(game::coll_tri_seg_level, {triangle(9), points, points + 12, v_out});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(f32_at(v_out), 2.0f);
}

}  // namespace
