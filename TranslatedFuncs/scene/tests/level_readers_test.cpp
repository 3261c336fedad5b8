// Readers of the level data: type ids and type data, offset tables, element tables,
// keyed elements, world entries by index and the nearest node of a path.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "testkit/level_data.hpp"
#include "vexo/native_args.hpp"

namespace {

// World whose header words point at the installed level tables; header(word) reads them.
constexpr std::uint32_t readers_world = 0x8013DC70;
// Object whose u16 at +0x04 receives a type index and whose u16 at +0xF8 holds its current type
// id.
constexpr std::uint32_t reader_object = 0x80600000;
// Scratch memory for output words and for the query point of the path search.
constexpr std::uint32_t reader_point = 0x80601000;

class LevelReaderTest : public testkit::GameTest {
protected:
    // install_level_data always gets at least one level; an empty one is added when the test built
    // none.
    testkit::InstalledLevel install(testkit::LevelData data) {
        if (data.levels.empty()) data.levels.resize(1);
        return testkit::install_level_data(rdram, data);
    }
    std::uint32_t header(std::uint32_t word) { return u32_at(readers_world + word); }
};

TEST_F(LevelReaderTest, TypeIdsFindTheirFirstPosition) {
    testkit::LevelData data;
    // 0x20 appears twice, so the lookup must return the first position.
    data.type_ids = {7, 0x20, 9, 0x20};
    install(data);
    struct Case {
        std::int64_t id;
        std::int32_t index;
    };
    // 0x10009 finds 9's position, so the bit at 0x10000 is not compared; 8 is absent and gives -1.
    for (const Case& c : {Case{7, 0}, Case{0x20, 1}, Case{9, 2}, Case{0x10009, 2}, Case{8, -1}}) {
        call(game::scene_find_id, {readers_world, c.id});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), c.index) << c.id;
    }
    // A count of 0 or below reads no id, even one that matches.
    for (std::uint32_t count : {0u, 0xFFFFFFFFu}) {
        // The count is read as signed: 0xFFFFFFFF is -1 and, like 0, leaves no id to check.
        put_u32(header(0x94) + 4, count);
        call(game::scene_find_id, {readers_world, 7});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), -1) << count;
    }
}

TEST_F(LevelReaderTest, RetypingAnObjectLoadsTheNewTypeOnly) {
    testkit::LevelData data;
    data.type_ids = {7, 0x20};
    data.type_data = {testkit::LevelBytes(8), testkit::LevelBytes(8)};
    install(data);
    std::vector<std::vector<std::uint32_t>> loads;
    fake(game::obj_bind_model, [&](std::uint8_t*, MipsContext* c) {
        loads.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2)});
        vexo::return_s32(c, 0x55);
    });
    put_u16(reader_object + 0x04, 0);
    put_u16(reader_object + 0xF8, 99);  // absent from the table, yet current: nothing to do
    call(game::scene_helper_b, {readers_world, reader_object, 99});
    EXPECT_EQ(v0(), 0u);
    // An absent id that differs from the current one returns -1, leaves both fields alone and
    // binds no model.
    call(game::scene_helper_b, {readers_world, reader_object, 8});
    EXPECT_EQ(static_cast<std::int32_t>(v0()), -1);
    EXPECT_EQ(u16_at(reader_object + 0xF8), 99u);
    EXPECT_TRUE(loads.empty());

    // A found id stores its position (1) at +0x04 and the id at +0xF8, then binds the model with
    // the words at header +0x58 and +0x28 and returns the binder's result.
    call(game::scene_helper_b, {readers_world, reader_object, 0x20});
    EXPECT_EQ(v0(), 0x55u);
    EXPECT_EQ(u16_at(reader_object + 0x04), 1u);
    EXPECT_EQ(u16_at(reader_object + 0xF8), 0x20u);
    EXPECT_EQ(loads, (std::vector<std::vector<std::uint32_t>>{{reader_object, header(0x58), header(0x28)}}));
}

TEST_F(LevelReaderTest, OffsetTablesGiveCartridgeAddresses) {
    testkit::LevelData data;
    data.type_data = {testkit::LevelBytes(8), testkit::LevelBytes(12)};
    // Two chunks of 4 and 20 bytes installed as master entry 3, which the +0x54 table reads.
    testkit::ChunkedBlock table54;
    table54.add(testkit::LevelBytes(4));
    table54.add(testkit::LevelBytes(20));
    data.master_entries[3] = table54.bytes();
    const testkit::InstalledLevel level = install(data);

    call(game::scene_table58_entry, {readers_world, 1});
    // Skips the count word and three offset words (two entries plus the end), then entry 0's 8
    // bytes.
    EXPECT_EQ(v0(), level.master_entry_address(0) + 4 + 4 * 3 + 8);
    // With two entries, index 2 and beyond return 0.
    for (std::int64_t index : {2, 3}) {
        call(game::scene_table58_entry, {readers_world, index});
        EXPECT_EQ(v0(), 0u) << index;
    }
    const std::uint32_t out = reader_point;
    // Writes the entry address to the first out pointer and its size, 20, to the second.
    call(game::scene_table54_entry, {readers_world, 1, out, out + 4});
    EXPECT_EQ(v0(), level.master_entry_address(3) + 4 + 4 * 3 + 4);
    EXPECT_EQ(u32_at(out), v0());
    EXPECT_EQ(u32_at(out + 4), 20u);
}

// Before a level is loaded the table at +0x54 is absent: an entry of it names nothing, and
// a texture named through it has no place in the cartridge image.
TEST_F(LevelReaderTest, WithoutALevelTheOffsetTableNamesNothing) {
    const std::uint32_t out = reader_point;
    // Nonzero starting words show that the routines themselves write the zeros.
    put_u32(out, 0x1234);
    put_u32(out + 4, 0x5678);
    call(game::scene_table54_entry, {readers_world, 2, out, out + 4});
    EXPECT_EQ(v0(), 0u);
    EXPECT_EQ(u32_at(out), 0u);
    EXPECT_EQ(u32_at(out + 4), 0u);

    const std::uint32_t ref = reader_point + 0x10;
    put_u32(ref, 0x1234);
    put_u32(ref + 4, 0x5678);
    call(game::tex_helper_a, {ref, 7});
    EXPECT_EQ(u32_at(ref), 0u);
    EXPECT_EQ(u32_at(ref + 4), 0u);
}

TEST_F(LevelReaderTest, ElementsStepByTheirTablesSize) {
    testkit::LevelData data;
    data.indexed_element_size = 12;
    data.indexed_elements.resize(3);
    data.keyed_element_size = 20;
    data.keyed_elements = {{1, {}}, {2, {}}};
    install(data);
    // Element tables have an 8-byte header; index 2 of 12-byte elements lies 24 bytes in.
    call(game::scene_indexed_elem, {readers_world, 2});
    EXPECT_EQ(v0(), header(0xA4) + 8 + 24);
    // Index 1 of 20-byte elements lies 20 bytes in.
    call(game::scene_keyed_elem, {readers_world, 1});
    EXPECT_EQ(v0(), header(0xAC) + 8 + 20);
}

TEST_F(LevelReaderTest, EveryElementOfAKeyRunsInTableOrder) {
    testkit::LevelData data;
    data.keyed_element_size = 16;
    // Key 5 sits at positions 1, 2 and 3, with a different key on each side.
    for (std::uint32_t key : {3u, 5u, 5u, 5u, 9u}) data.keyed_elements.push_back({key, {}});
    install(data);
    std::vector<std::vector<std::uint32_t>> runs;
    fake(game::req_start, [&](std::uint8_t* ram, MipsContext* c) {
        runs.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                        vexo::stack_arg_u32(ram, c, 0), vexo::stack_arg_u32(ram, c, 1), vexo::stack_arg_u32(ram, c, 2),
                        vexo::stack_arg_u32(ram, c, 3)});
    });
    // The arguments after the key, 11 to 15, follow the element address in each req_start call,
    // and the eighth argument arrives as 0.
    call(game::obj_find_keyed_entry, {readers_world, 0x1234, 5, 11, 12, 13, 14, 15});
    const std::uint32_t elements = header(0xAC) + 8;
    std::vector<std::vector<std::uint32_t>> expected;
    // One call per matching element, in position order, each with the address elements + 16 * p.
    for (std::uint32_t p : {1u, 2u, 3u}) expected.push_back({0x1234, elements + 16 * p, 11, 12, 13, 14, 15, 0});
    EXPECT_EQ(runs, expected);

    runs.clear();
    call(game::obj_find_keyed_entry, {readers_world, 0x1234, 4, 0, 0, 0, 0, 0});
    EXPECT_TRUE(runs.empty());
}

TEST_F(LevelReaderTest, WorldEntriesByIndex) {
    testkit::LevelData data;
    data.world_entries = {testkit::LevelBytes(20), testkit::LevelBytes(24)};
    const testkit::InstalledLevel level = install(data);
    call(game::scene_helper_d, {readers_world, 1});
    EXPECT_EQ(v0(), level.world_entry(1));
    // Index -1 gives 0.
    call(game::scene_helper_d, {readers_world, -1});
    EXPECT_EQ(v0(), 0u);
}

TEST_F(LevelReaderTest, NearestPathNodeKeepsTheLowerIndexOnTies) {
    testkit::LevelData data;
    data.levels.resize(1);
    // From the origin, nodes 1, 2 and 3 all lie 3 away and node 0 lies 5 away.
    data.levels[0].paths.push_back({{}, {{5, 0, 0}, {0, 0, 3}, {0, 0, -3}, {0, 3, 0}}});
    data.levels[0].paths.push_back({{}, {}});
    install(data);
    put_f32(0x800FAFA4, -1.0f);
    struct Case {
        std::uint32_t path;
        float x, y, z;
        std::int32_t nearest;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 1},     // nodes 1, 2 and 3 tie
        {0, 0, 0, -2, 2},
        {0, 4, 0, 0, 0},
        {1, 0, 0, 0, -1},    // no nodes: the starting value
    };
    // (0, 0, -2) is 1 from node 2 and 5 from node 1; (4, 0, 0) is 1 from node 0.
    for (const Case& c : cases) {
        put_f32(reader_point, c.x);
        put_f32(reader_point + 4, c.y);
        put_f32(reader_point + 8, c.z);
        call(game::scene_block80_nearest, {readers_world, c.path, reader_point});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), c.nearest) << c.path << " " << c.x << " " << c.z;
    }
}

TEST_F(LevelReaderTest, FloorTrianglesAndTheirRegionsRoundTrip) {
    testkit::LevelData data;
    data.levels.resize(1);
    data.levels[0].regions.resize(3, testkit::LevelBytes(136));
    testkit::FloorTriangle t{2, 0, {}};
    // Triangles of both groups share one index space: indices 0 and 1 are in the first group and 2
    // is in the second.
    data.levels[0].groups.push_back({0, 0, 1, 1, {t, t}});
    data.levels[0].groups.push_back({0, 0, 1, 1, {t}});
    const testkit::InstalledLevel level = install(data);
    // Index to address and back must round-trip, and each triangle's region is region 2, the value
    // every triangle was given.
    for (std::int32_t i = 0; i < 3; ++i) {
        call(game::scene_rec32_get, {readers_world, i});
        EXPECT_EQ(v0(), level.triangle(static_cast<std::size_t>(i)));
        call(game::scene_floor_tri_index, {readers_world, v0()});
        EXPECT_EQ(static_cast<std::int32_t>(v0()), i);
        call(game::scene_rec136_get, {readers_world, level.triangle(static_cast<std::size_t>(i))});
        EXPECT_EQ(v0(), level.region(2));
    }
    // Index 3 is one past the three triangles and gives 0; a null triangle gives no region.
    call(game::scene_rec32_get, {readers_world, 3});
    EXPECT_EQ(v0(), 0u);
    call(game::scene_rec136_get, {readers_world, 0});
    EXPECT_EQ(v0(), 0u);
}

}  // namespace
