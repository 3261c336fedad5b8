// The geometry and object-array builders: byte-planar grids rebuilt into vertices,
// triangles and 872-byte objects, the lowest vertex, enable bits and surface masks, players
// placed on start candidates by team or in turn with their headings, and object partners.

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <tuple>
#include <vector>

#include "game/functions.hpp"
#include "level_load_fixture.hpp"
#include "state/game_state_records.hpp"
#include "testkit/level_bytes.hpp"
#include "testkit/level_data.hpp"
#include "vexo/native_args.hpp"
#include "world/large_records.hpp"
#include "world/player_slot_records.hpp"
#include "world/world_records.hpp"

namespace level_builders_test {

namespace ll = game::world::level_load;
using level_load_fixture::world;

// Source bytes go to block, and slot holds a handle to them. The builders' new block is at
// new_block.
constexpr std::uint32_t block = 0x80340000;
constexpr std::uint32_t slot = 0x80330000;
constexpr std::uint32_t new_block = 0x80500000;
constexpr std::uint32_t mask_word = 0x80104F50;

// A byte grid of records stored column by column.
testkit::LevelBytes grid(const std::vector<testkit::LevelBytes>& records, std::uint32_t width) {
    // The height is the number of records and the width is the number of bytes in each. Width goes
    // at offset 0 and height at 4.
    const auto height = static_cast<std::uint32_t>(records.size());
    // The size is rounded up to a whole word: two 3-byte records give 8 + 6 = 14, which becomes
    // 16.
    testkit::LevelBytes g((8 + width * height + 3) & ~3u);
    g.u32(0, width).u32(4, height);
    for (std::uint32_t r = 0; r < height; ++r)
        for (std::uint32_t c = 0; c < width; ++c) g.u8(8 + c * height + r, records[r].data()[c]);
    return g;
}

class BuilderTest : public level_load_fixture::LevelLoadTest {
protected:
    void SetUp() override {
        LevelLoadTest::SetUp();
        // res_fetch must be asked with 1 as its second argument and always answers 1.
        fake(game::res_fetch, [](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 1), 1u);
            vexo::return_s32(c, 1);
        });
        // The allocator remembers the size requested. It returns a handle to new_block with that
        // size, or 0 when allocation_fails is set.
        fake(game::mem_block_alloc_flags, [this](std::uint8_t*, MipsContext* c) {
            allocated = vexo::arg_u32(c, 1);
            vexo::return_s32(c, allocation_fails ? 0 : static_cast<std::int32_t>(handle(new_block, allocated)));
        });
        fake(game::mem_slot_replace, [this](std::uint8_t*, MipsContext* c) {
            replaced.push_back(vexo::arg_u32(c, 1));
            // The new value is also written into the slot, so u32_at(slot) afterwards is the
            // handle that was installed, or 0.
            put_u32(vexo::arg_u32(c, 0), vexo::arg_u32(c, 1));
        });
    }
    void put_slot(const testkit::LevelBytes& bytes) {
        put_bytes(block, bytes.data());
        // The handle carries the exact byte count, and the builders check the grid heights against
        // that size.
        put_u32(slot, handle(block, static_cast<std::uint32_t>(bytes.size())));
    }

    std::uint32_t allocated = 0;
    bool allocation_fails = false;
    std::vector<std::uint32_t> replaced;
};

// Geometry: three vertices, two triangles.
class GeometryTest : public BuilderTest {
protected:
    void SetUp() override {
        BuilderTest::SetUp();
        // The vertex scale is 0.5, so the integer y of -14 becomes -7.0.
        put_f32(0x800FA4F8, 0.5f);
        put_u32(mask_word, 0x8);
        // Starting at 100, the lowest y must drop to the rebuilt -7.0.
        put_f32(world + ll::lowest_vertex_y, 100.0f);
        fake(game::float_helper_1257, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        // Buffer B: sub-entry 0's bits in chunk 1 of its chunk 0: bit 1.
        testkit::ChunkedBlock z, y, x, b;
        z.add(testkit::LevelBytes(4));
        z.add(testkit::LevelBytes(4).u8(0, 0x02));
        y.add(z);
        x.add(y);
        b.add(x);
        put_bytes(ll::buffer_b_address, b.bytes().data());
        put_u32(world + ll::buffer_b, ll::buffer_b_address);
        // Area 0 selects the enable bits that buffer B holds for sub-entry 0.
        put_u32(world + game::world::current_area, 0);
    }

    testkit::LevelBytes vertex(std::int32_t x, std::int32_t y, std::int32_t z) {
        // A vertex record is 16 bytes, with integer x, y and z at 0, 4 and 8.
        testkit::LevelBytes v(16);
        v.u32(0, static_cast<std::uint32_t>(x)).u32(4, static_cast<std::uint32_t>(y)).u32(8, static_cast<std::uint32_t>(z));
        return v;
    }
    testkit::LevelBytes triangle(std::uint16_t flags, std::initializer_list<std::uint16_t> vertices,
                                 std::initializer_list<std::uint16_t> neighbours, std::uint32_t mask) {
        // A triangle record is 20 bytes: 0x55 at 0, flags at 2, three vertex indices from 4, three
        // neighbour indices from 0xA and a mask at 0x10. 0xFFFF means no neighbour.
        testkit::LevelBytes t(20);
        t.u16(0, 0x55).u16(2, flags).u32(0x10, mask);
        std::uint32_t k = 0;
        for (std::uint16_t v : vertices) t.u16(4 + 2 * k++, v);
        k = 0;
        for (std::uint16_t n : neighbours) t.u16(0xA + 2 * k++, n);
        return t;
    }
    // Four grids are built: a 2-by-3 byte grid, three vertices, two triangles and a 2-by-1 grid. A
    // triangle width other than 20 misshapes the third grid.
    void put_geometry(std::uint32_t triangle_width = 20) {
        testkit::ChunkedBlock g;
        g.add(grid({testkit::LevelBytes(3).u8(0, 1).u8(1, 2).u8(2, 3), testkit::LevelBytes(3).u8(0, 4).u8(1, 5).u8(2, 6)}, 3));
        g.add(grid({vertex(2, 10, 4), vertex(6, -14, 8), vertex(0, 6, 0)}, 16));
        g.add(grid({triangle(0x0000, {0, 1, 2}, {1, 0xFFFF, 0xFFFF}, 0x18),
                    triangle(0x2020, {2, 1, 0}, {0xFFFF, 0xFFFF, 0xFFFF}, 0x10)},
                   triangle_width));
        g.add(grid({testkit::LevelBytes(1).u8(0, 9), testkit::LevelBytes(1).u8(0, 8)}, 1));
        put_slot(g.bytes());
    }
};

TEST_F(GeometryTest, RebuildsVerticesAndTrianglesBehindAFourPartTable) {
    put_geometry();
    call(game::world_build_geometry, {world, slot});
    ASSERT_EQ(replaced, (std::vector<std::uint32_t>{u32_at(slot)}));
    // Parts: grid 0 (8 + 6 -> 16 bytes), vertices (8 + 48), triangles (8 + 64), grid 3 (8 + 4).
    const std::uint32_t o1 = 24 + 16, o2 = o1 + 56, o3 = o2 + 72;
    EXPECT_EQ(allocated, o3 + 12);
    EXPECT_EQ(u32_at(new_block), 4u);
    // The fifth offset is the end of the last part.
    const std::uint32_t offsets[] = {24, o1, o2, o3, o3 + 12};
    for (std::uint32_t k = 0; k < 5; ++k) EXPECT_EQ(u32_at(new_block + 4 + 4 * k), offsets[k]) << k;
    // Grid 0 is rebuilt row by row as 1 2 3 4 5 6, so byte 1 is 2 and byte 3 is 4. Grid 3's rows 9
    // and 8 put 8 at byte 1.
    EXPECT_EQ(u8_at(new_block + 24 + 8 + 1), 2) << "grid 0 row by row";
    EXPECT_EQ(u8_at(new_block + 24 + 8 + 3), 4);
    EXPECT_EQ(u8_at(new_block + o3 + 8 + 1), 8);

    const std::uint32_t v = new_block + o1 + 8;
    EXPECT_EQ(u32_at(new_block + o1 + 4), 3u);
    EXPECT_EQ(f32_at(v + 16 + 4), -7.0f) << "vertices scaled to floats";
    EXPECT_EQ(f32_at(world + ll::lowest_vertex_y), -7.0f);

    const std::uint32_t t = new_block + o2 + 8;
    // Each rebuilt triangle is 32 bytes, up from the 20-byte source.
    EXPECT_EQ(u32_at(new_block + o2), 32u);
    EXPECT_EQ(u32_at(new_block + o2 + 4), 2u);
    // Vertex indices 0, 1 and 2 become pointers 16 bytes apart into the vertex part.
    EXPECT_EQ(std::make_tuple(u32_at(t + 4), u32_at(t + 8), u32_at(t + 0xC)), std::make_tuple(v, v + 16, v + 32));
    // Neighbour index 1 becomes a pointer to the second rebuilt triangle, and 0xFFFF becomes 0.
    EXPECT_EQ(u32_at(t + 0x10), t + 32);
    for (std::uint32_t k = 0; k < 3; ++k) EXPECT_EQ(u32_at(t + 32 + 0x10 + 4 * k), 0u) << "no neighbours";
    EXPECT_EQ(u16_at(t + 2), 0x0000) << "enable bit 0 is clear";
    EXPECT_EQ(u16_at(t + 32 + 2), 0x2420) << "enable bit 1 is set";
    EXPECT_EQ(u32_at(t + 0x1C), 0x8u) << "its neighbour's flag 0x20 gives the mask";
    EXPECT_EQ(u32_at(t + 32 + 0x1C), 0x8u) << "flag 0x2000 gives the mask";
    EXPECT_EQ(u16_at(t), 0x55);
}

TEST_F(GeometryTest, AFailedAllocationOrAMisshapedGridEmptiesTheSlot) {
    put_geometry();
    allocation_fails = true;
    call(game::world_build_geometry, {world, slot});
    EXPECT_EQ(replaced, (std::vector<std::uint32_t>{0}));
    allocation_fails = false;
    replaced.clear();
    // allocated is reset, so the final check shows that the 19-byte triangles never reached the
    // allocator.
    allocated = 0;
    put_geometry(19);
    call(game::world_build_geometry, {world, slot});
    EXPECT_EQ(replaced, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(allocated, 0u) << "triangles of 19 bytes are not built";
}

TEST_F(GeometryTest, AGridTallerThanItsChunkIsNotRead) {
    put_geometry();
    // The vertex grid claims one vertex more than its chunk holds.
    const std::uint32_t vertices = block + u32_at(block + 8);
    // The height becomes 4 while only three 16-byte vertices follow, so building empties the slot.
    put_u32(vertices + 4, 4);
    call(game::world_build_geometry, {world, slot});
    EXPECT_EQ(replaced, (std::vector<std::uint32_t>{0}));
}

TEST_F(GeometryTest, TheLevelBuildersCartridgeGeometryRebuildsIntoItsLoadedForm) {
    // With a scale of 1.0, the cartridge's floats must come back unchanged.
    put_f32(0x800FA4F8, 1.0f);
    put_u32(world + game::world::current_area, 0xFFFFFFFF);  // no enable bits
    testkit::LevelData data;
    testkit::LevelDirectory level;
    // One 136-byte region, marked with 0xABCD at 0x48, which must reappear in part 0.
    level.regions.push_back(testkit::LevelBytes(136).u32(0x48, 0xABCD));
    testkit::TriangleGroup group{0.0f, 0.0f, 10.0f, 10.0f, {}};
    group.triangles.push_back({3, 0x0008, {{1.0f, 2.0f, 3.0f}, {4.0f, -5.0f, 6.0f}, {7.0f, 8.0f, 9.0f}}});
    group.triangles.push_back({0, 0x0000, {{10.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 10.0f}, {10.0f, 0.0f, 10.0f}}});
    level.groups.push_back(group);
    data.levels.push_back(level);
    data.geometry_as_grids = true;
    testkit::LevelPlacement at;
    at.arena = 0x80400000;
    const testkit::InstalledLevel installed = testkit::install_level_data(rdram, data, at);

    const std::uint32_t directory = u32_at(world + testkit::level_header::level_directory_address);
    const std::uint32_t table = u32_at(world + testkit::level_header::level_directory);
    // The geometry bytes are the cartridge range between the level directory's second and third
    // offsets.
    const std::uint32_t from = u32_at(table + 4 + 4 * 1), to = u32_at(table + 4 + 4 * 2);
    const auto bytes = installed.cartridge_bytes(directory + from, to - from);
    put_bytes(block, bytes);
    put_u32(slot, handle(block, static_cast<std::uint32_t>(bytes.size())));
    call(game::world_build_geometry, {world, slot});
    ASSERT_EQ(replaced.size(), 1u);
    ASSERT_NE(replaced[0], 0u);

    const std::uint32_t b = new_block;
    // Part k's address is its offset from the word table at b + 4; loaded_part reads the installed
    // block the same way.
    const auto part = [&](std::uint32_t k) { return b + u32_at(b + 4 + 4 * k); };
    const std::uint32_t loaded = installed.geometry_block;
    const auto loaded_part = [&](std::uint32_t k) { return loaded + u32_at(loaded + 4 + 4 * k); };
    // Part 0 holds one record of 136 bytes.
    EXPECT_EQ(u32_at(part(0)), 136u);
    EXPECT_EQ(u32_at(part(0) + 4), 1u);
    EXPECT_EQ(u32_at(part(0) + 8 + 0x48), u32_at(installed.region(0) + 0x48));
    EXPECT_EQ(u32_at(part(2) + 4), installed.triangle_count());
    // Each triangle's first two halfwords and its three vertices' coordinates must match the
    // installed form.
    for (std::uint32_t t = 0; t < 2; ++t) {
        const std::uint32_t tri = part(2) + 8 + 32 * t;
        EXPECT_EQ(u16_at(tri), u16_at(installed.triangle(t))) << t;
        EXPECT_EQ(u16_at(tri + 2), u16_at(installed.triangle(t) + 2)) << t;
        for (std::uint32_t c = 0; c < 3; ++c) {
            const std::uint32_t v = u32_at(tri + 4 + 4 * c);
            for (std::uint32_t axis = 0; axis < 3; ++axis)
                EXPECT_EQ(f32_at(v + 4 * axis), f32_at(installed.vertex(t, c) + 4 * axis)) << t << "/" << c;
        }
    }
    // The groups: the same records behind the same header.
    for (std::uint32_t k = 0; k < 8 + 20; k += 4) EXPECT_EQ(u32_at(part(3) + k), u32_at(loaded_part(3) + k)) << k;
}

// Objects: placement records of 40 bytes.
constexpr std::uint32_t types = 0x80360000;
// Player records sit in the array at players, one every 0x15F8 bytes, so the second player is at
// players + 0x15F8.
constexpr std::uint32_t players = 0x80370000;
// Every placement and spawn call must receive this record as its third argument.
constexpr std::uint32_t r32 = 0x80380000;

struct Placement {
    float x;
    std::uint16_t type;
};

// What each bigrec_spawn call received: the player record, its index argument, and the x, heading
// and scene of the start record passed in.
struct Spawn {
    std::uint32_t player, index;
    float x;
    std::int16_t heading;
    std::uint16_t scene;
};

class ObjectsTest : public BuilderTest {
protected:
    void SetUp() override {
        BuilderTest::SetUp();
        put_f32(0x800FA3C4, -1000.0f);
        put_f32(0x800FA3C8, 2000.0f);
        put_f32(0x800FA3CC, 1000.0f);
        put_f32(0x800FA3D0, 2000.0f);
        put_f32(0x800FADD4, 170.0f);
        put_f32(0x800FADD8, -170.0f);
        put_f32(0x800FADCC, 90.0f);
        put_f32(0x800FADD0, -90.0f);
        put_f32(0x800FADDC, 100.0f);
        put_f32(0x800FADC8, 2.0f);
        put_f32(0x800FADC4, 1.0e9f);
        // Type records: id k at types + 0x40 * k; kinds by id.
        const std::uint32_t kinds[][2] = {{0, 0}, {11, 0}, {1, 2}, {1, 1}, {1, 3}, {2, 1}};
        for (std::uint32_t k = 0; k < 6; ++k) {
            // Word 0 of a type record is its kind, 11 marking a start, and word 0x18 holds the
            // partner bits: bit 0 may be a partner, bit 1 wants one.
            put_u32(types + 0x40 * k, kinds[k][0]);
            put_u32(types + 0x40 * k + 0x18, kinds[k][1]);
        }
        fake(game::scene_rec32_get, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, static_cast<std::int32_t>(r32)); });
        // The type record for the id in the second argument.
        fake(game::scene_helper_d, [](std::uint8_t*, MipsContext* c) {
            vexo::return_s32(c, static_cast<std::int32_t>(types + 0x40 * vexo::arg_u32(c, 1)));
        });
        // This answer reappears as the word at 0x80164858.
        fake(game::scene_helper_a, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0x4321); });
        fake(game::obj_spawn_placed, [this](std::uint8_t*, MipsContext* c) {
            EXPECT_EQ(vexo::arg_u32(c, 2), r32);
            initialised.push_back(vexo::arg_u32(c, 3));
            // The placement's x is copied to the object's offset 8, which the distance fake reads.
            put_f32(vexo::arg_u32(c, 0) + 8, f32_at(vexo::arg_u32(c, 1) + 4));  // the object's x
        });
        fake(game::obj_dist_sq_to_point, [this](std::uint8_t*, MipsContext* c) {
            // The distance runs along x only, so the nearest partner is the one with the closest
            // placement x.
            const float d = f32_at(vexo::arg_u32(c, 0) + 8) - std::bit_cast<float>(vexo::arg_u32(c, 1));
            vexo::set_fpr_f32(c, 0, d * d);
        });
        fake(game::world_nearest_index_entry, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
        // The search records the area, the start code and its third stack argument. It writes one
        // 20-byte candidate per code, with x = 100 * (j + 1), a heading at 0xC and scene 0x200 +
        // j, and returns the count.
        fake(game::world_index_search_variants, [this](std::uint8_t* rd, MipsContext* c) {
            search_args = {vexo::arg_u32(c, 1), vexo::arg_u32(c, 3), vexo::stack_arg_u32(rd, c, 2)};
            const std::uint32_t entries = vexo::stack_arg_u32(rd, c, 0), codes = vexo::stack_arg_u32(rd, c, 1);
            for (std::uint32_t j = 0; j < candidate_codes.size(); ++j) {
                put_f32(entries + 20 * j, 100.0f * static_cast<float>(j + 1));
                put_f32(entries + 20 * j + 0xC, candidate_headings.empty() ? 0.0f : candidate_headings[j]);
                put_u16(entries + 20 * j + 0x12, static_cast<std::uint16_t>(0x200 + j));
                put_u32(codes + 4 * j, candidate_codes[j]);
            }
            vexo::return_s32(c, static_cast<std::int32_t>(candidate_codes.size()));
        });
        fake(game::bigrec_spawn, [this](std::uint8_t*, MipsContext* c) {
            const std::uint32_t rec = vexo::arg_u32(c, 1);
            EXPECT_EQ(vexo::arg_u32(c, 2), r32);
            // x is the float at the start record's offset 4, the heading the signed halfword at
            // 0x24 and the scene the halfword at 0x20.
            spawns.push_back({vexo::arg_u32(c, 0), vexo::arg_u32(c, 3), f32_at(rec + 4),
                              static_cast<std::int16_t>(u16_at(rec + 0x24)), u16_at(rec + 0x20)});
        });
        put_u32(game::bigrec::array_ptr, players);
        put_u32(world + ll::start_entry_known, 1);
        put_u32(world + ll::start_code, 30);
        // Area 2 and start code 30 show up as the first two search arguments.
        put_u32(world + game::world::current_area, 2);
    }

    void build(const std::vector<Placement>& placements) {
        std::vector<testkit::LevelBytes> records;
        for (const Placement& p : placements) {
            testkit::LevelBytes r(40);
            // Each placement is 40 bytes: x at 4, y of 1.0 at 8, 0 at 0xC, 0xFFFF at 0x20, the
            // type id at 0x22 and 0x1111 at 0x24.
            r.f32(4, p.x).f32(8, 1.0f).f32(0xC, 0.0f).u16(0x20, 0xFFFF).u16(0x22, p.type).u16(0x24, 0x1111);
            records.push_back(r);
        }
        put_slot(grid(records, 40));
        call(game::world_build_objects, {world, slot});
    }
    void players_on_teams(std::initializer_list<std::uint8_t> teams) {
        std::uint32_t p = 0;
        // Players fill slots 1 to n in order; an empty list sets the count to 0.
        for (std::uint8_t team : teams) put_u8(game::player_slot::record(p++ + 1) + game::player_slot::side, team);
        put_u32(game::bigrec::count, p);
    }
    // The built array has an 8-byte header with the record size and count, then objects of 872
    // bytes.
    std::uint32_t object(std::uint32_t i) const { return new_block + 8 + 872 * i; }

    std::vector<std::uint32_t> candidate_codes, initialised, search_args;
    std::vector<float> candidate_headings;
    std::vector<Spawn> spawns;
};

TEST_F(ObjectsTest, InTeamMatchesEachTeamStartsAtItsCodes) {
    put_u32(game::game_state::state_mode, 2);
    players_on_teams({0, 1, 0});
    candidate_codes = {14, 22, 36};
    build({{5.0f, 0}, {6.0f, 0}});
    ASSERT_EQ(spawns.size(), 3u);
    EXPECT_EQ(spawns[0].x, 100.0f) << "team 0: code 14";
    EXPECT_EQ(spawns[1].x, 200.0f) << "team 1: code 22";
    // Team 0's two players take codes 14 and 36, while team 1 takes 22; the third spawn's scene
    // 0x202 is candidate 2's.
    EXPECT_EQ(spawns[2].x, 300.0f) << "the second of team 0: code 36";
    EXPECT_EQ(spawns[2].scene, 0x202);
    EXPECT_EQ(spawns[1].player, players + 0x15F8);
    EXPECT_EQ(search_args, (std::vector<std::uint32_t>{2, 30, 64}));
    // Placement 0 is the start record, so the search begins at index 1.
    EXPECT_EQ(u32_at(world + game::world::first_search_index), 1u);
    EXPECT_EQ(u32_at(0x80164858), 0x4321u);
    EXPECT_EQ(f32_at(0x80164838), 5.0f) << "the start record's own position";
    // The start record's y of 1.0 comes back as 3.0.
    EXPECT_EQ(f32_at(0x8016483C), 3.0f) << "raised";
}

TEST_F(ObjectsTest, OtherwisePlayersTakeTheCandidatesInTurn) {
    put_u32(game::game_state::state_mode, 1);
    players_on_teams({0, 0, 0, 0, 0});
    candidate_codes = {14, 22, 36};
    build({{5.0f, 0}});
    ASSERT_EQ(spawns.size(), 5u);
    // Five players over three candidates wrap around: 100, 200, 300, then 100 and 200 again.
    const float expected[] = {100.0f, 200.0f, 300.0f, 100.0f, 200.0f};
    for (std::uint32_t p = 0; p < 5; ++p) EXPECT_EQ(spawns[p].x, expected[p]) << p;
}

TEST_F(ObjectsTest, HeadingsAtTheBoundsAreScaledAndBeyondThemTheLargestTurn) {
    put_u32(game::game_state::state_mode, 1);
    players_on_teams({0, 0, 0, 0});
    candidate_codes = {1, 2, 3, 4};
    candidate_headings = {170.0f, 171.0f, -170.0f, -171.0f};
    build({{5.0f, 0}});
    ASSERT_EQ(spawns.size(), 4u);
    // A heading of 170 becomes 170 * 100 = 17000. Beyond ±170 it becomes 0x7FFF, or 0x8001
    // (-32767) below.
    EXPECT_EQ(spawns[0].heading, 17000);
    EXPECT_EQ(spawns[1].heading, 0x7FFF);
    EXPECT_EQ(spawns[2].heading, -17000);
    EXPECT_EQ(static_cast<std::uint16_t>(spawns[3].heading), 0x8001);
}

TEST_F(ObjectsTest, AnOffsetMovesTheStartOnceAndTakesItsOwnHeading) {
    put_u32(game::game_state::state_mode, 1);
    players_on_teams({0, 0});
    candidate_codes = {1};
    put_f32(world + ll::start_offset, 7.0f);
    put_f32(world + ll::start_offset_heading, 45.0f);
    build({{5.0f, 0}});
    ASSERT_EQ(spawns.size(), 2u);
    // The offset 7 is added to the first candidate's 100, and its own heading of 45 becomes 4500
    // in place of the candidate's 0.
    EXPECT_EQ(spawns[0].x, 107.0f);
    EXPECT_EQ(spawns[0].heading, 4500);
    EXPECT_EQ(spawns[1].x, 100.0f) << "the offset is cleared after use";
    EXPECT_EQ(f32_at(world + ll::start_offset), 0.0f);
}

TEST_F(ObjectsTest, BuildsTheArrayAndPairsObjectsWithTheNearestPartner) {
    players_on_teams({});
    // Records 0 and 1 start (the first one, and type kind 11). Then: 2 wants a partner
    // (kind 1, bit 1), 3 may be one (bit 0), 4 is of kind 2, 5 may be one and wants one.
    put_u32(object(3) + 0x1E8, 0xDEAD);
    build({{0.0f, 0}, {0.0f, 1}, {10.0f, 2}, {40.0f, 3}, {12.0f, 5}, {15.0f, 4}});
    EXPECT_EQ(u32_at(world + game::world::object_count), 6u);
    EXPECT_EQ(u32_at(world + game::world::object_array), object(0));
    EXPECT_EQ(u32_at(new_block), 872u);
    EXPECT_EQ(u32_at(new_block + 4), 6u);
    EXPECT_EQ(u32_at(world + game::world::first_search_index), 2u);
    EXPECT_EQ(initialised, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(u32_at(object(4) + 0x18), types + 0x40 * 5);
    // From object 2 at x 10, object 5 at 15 is 5 away and object 3 at 40 is 30 away. Object 4 at
    // 12 is nearer but of kind 2.
    EXPECT_EQ(u32_at(object(2) + 0x1E8), object(5)) << "the nearer of 3 and 5; 4 is of another kind";
    EXPECT_EQ(u32_at(object(3) + 0x1E8), 0u) << "wants none: cleared";
    EXPECT_EQ(u32_at(object(4) + 0x1E8), 0u);
    // Object 3, 25 away, is the only candidate: object 2 lacks bit 0 and object 4 is of kind 2.
    EXPECT_EQ(u32_at(object(5) + 0x1E8), object(3)) << "2 may not be a partner";
    EXPECT_EQ(replaced.back(), u32_at(slot));
    EXPECT_EQ(u32_at(world + ll::objects_done), 0u);
}

TEST_F(ObjectsTest, AFailedAllocationEmptiesTheSlotAndClearsTheDoneWord) {
    players_on_teams({});
    allocation_fails = true;
    put_u32(world + ll::objects_done, 1);
    // The object count is seeded with 9 and must survive the failed build.
    put_u32(world + game::world::object_count, 9);
    build({{0.0f, 0}});
    EXPECT_EQ(replaced, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(u32_at(world + ll::objects_done), 0u);
    EXPECT_EQ(u32_at(world + game::world::object_count), 9u);
}

TEST_F(ObjectsTest, APlacementGridTallerThanItsBlockIsNotBuilt) {
    players_on_teams({});
    std::vector<testkit::LevelBytes> records(2, testkit::LevelBytes(40));
    const testkit::LevelBytes g = grid(records, 40);
    put_bytes(block, g.data());
    // The grid of two 40-byte records fills exactly 8 + 80 bytes. A handle of 8 + 79 bytes, one
    // byte short, is refused below.
    put_u32(slot, handle(block, 8 + 80));
    call(game::world_build_objects, {world, slot});
    EXPECT_FALSE(replaced.empty());
    EXPECT_EQ(initialised.size(), 2u) << "the block holds both records";
    replaced.clear();
    initialised.clear();
    put_bytes(block, g.data());
    put_u32(slot, handle(block, 8 + 79));
    call(game::world_build_objects, {world, slot});
    EXPECT_EQ(replaced, (std::vector<std::uint32_t>{0}));
    EXPECT_TRUE(initialised.empty());
}

}  // namespace level_builders_test
