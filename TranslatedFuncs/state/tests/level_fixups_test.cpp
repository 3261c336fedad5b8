// Completion routines of the level blocks: the effect table's items and offsets, the type
// table's scaled distances, the paths' triangle references (checked against the test kit's
// level builder too), the placement tables with their link nodes and enable bits, and the
// activation and release walks.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/list_records.hpp"
#include "game/functions.hpp"
#include "level_load_fixture.hpp"
#include "testkit/level_bytes.hpp"
#include "testkit/level_data.hpp"
#include "vexo/native_args.hpp"
#include "world/world_records.hpp"

namespace level_fixups_test {

namespace ll = game::world::level_load;
namespace pl = game::world::placement;
using level_load_fixture::world;

// Where each test writes the chunked block that the routine under test completes.
constexpr std::uint32_t block = 0x80340000;
// The word the routines take as their second argument. It holds the handle on the block, so the
// routine gets the block's address and size from it.
constexpr std::uint32_t slot = 0x80330000;

class LevelFixupsTest : public level_load_fixture::LevelLoadTest {
protected:
    void SetUp() override {
        LevelLoadTest::SetUp();
        // Every unpack goes through this fake. It records argument 1 as the flags and reports
        // success (1) or failure (0) according to fetch_ok, so a test can check both how often a
        // routine fetches and what it does when the fetch fails.
        fake(game::res_fetch, [this](std::uint8_t*, MipsContext* c) {
            fetch_flags.push_back(vexo::arg_u32(c, 1));
            vexo::return_s32(c, fetch_ok ? 1 : 0);
        });
    }
    // The slot holds a handle on the block, as big as its words.
    void put_slot(std::uint32_t size) { put_u32(slot, handle(block, size)); }
    // A record chunk: count, then the records' words.
    static std::vector<std::uint32_t> records(std::uint32_t count, const std::vector<std::uint32_t>& words) {
        // Word 0 of a record chunk is zero and word 1 is the count, so the first record always
        // sits 8 bytes into the chunk. That is why the tests add 8 to a chunk's offset.
        std::vector<std::uint32_t> chunk = {0, count};
        chunk.insert(chunk.end(), words.begin(), words.end());
        return chunk;
    }

    // Words, then zero bytes up to `size` more.
    static testkit::LevelBytes words_of(std::initializer_list<std::uint32_t> words, std::size_t more) {
        testkit::LevelBytes bytes(4 * words.size() + more);
        std::size_t at = 0;
        // Word k lands at byte 4k, and the bytes after the last word stay zero.
        for (std::uint32_t w : words) bytes.u32(4 * at++, w);
        return bytes;
    }

    // Cleared by a test to make the next fetch report failure.
    bool fetch_ok = true;
    std::vector<std::uint32_t> fetch_flags;
};

// The item lookup returns 0x10000 + index for an unsigned index below 5 and 0 otherwise. The items
// -1 and -5 read as huge unsigned values and 7 is too big, so only item 2 resolves, giving
// 0x10002; the other three records get 0.
TEST_F(LevelFixupsTest, EffectRecordsGetTheirItemAndRebasedOffsets) {
    fake(game::scene_table58_entry, [](std::uint8_t*, MipsContext* c) {
        vexo::return_s32(c, vexo::arg_u32(c, 1) < 5 ? static_cast<std::int32_t>(0x10000 + vexo::arg_u32(c, 1)) : 0);
    });
    std::vector<std::uint32_t> recs;
    const std::int32_t items[] = {-1, 2, 7, -5};
    for (std::int32_t item : items) {
        std::vector<std::uint32_t> r(15, 0);
        r[5] = static_cast<std::uint32_t>(item);
        // Each record's nine offsets are 0, 0x10 … 0x80, and the routine must rebase them onto the
        // address of chunk 0.
        for (std::uint32_t k = 0; k < 9; ++k) r[6 + k] = 0x10 * k;
        recs.insert(recs.end(), r.begin(), r.end());
    }
    // The chunk claims five records and holds four.
    const auto offsets = put_block(block, {{0xAA, 0xBB}, {0}, records(5, recs)});
    put_slot(0x200);
    call(game::world_fix_entry4, {world, slot});
    const std::uint32_t c0 = block + offsets[0];
    // Records start past the chunk's zero word and count word and are 60 bytes (15 words) long.
    // The item is at word 5 (+0x14) and the offsets are at words 6 to 14 (+0x18 onward).
    const std::uint32_t first = block + offsets[2] + 8;
    const std::uint32_t expected_items[] = {0, 0x10002, 0, 0};
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t r = first + 60 * i;
        EXPECT_EQ(u32_at(r + 0x14), expected_items[i]) << "record " << i;
        // Only four records are checked even though the chunk claims five, because only four are
        // written.
        for (std::uint32_t k = 0; k < 9; ++k) EXPECT_EQ(u32_at(r + 0x18 + 4 * k), c0 + 0x10 * k) << i << "/" << k;
    }
    // A successful run fetches exactly once, with flags 0.
    EXPECT_EQ(fetch_flags, (std::vector<std::uint32_t>{0}));
}

TEST_F(LevelFixupsTest, TypeRecordsScaleTheirDistancesByKind) {
    // The routine reads the scale from this address. Every field it scales starts at 1.0, so it
    // reads 2.5 afterwards and an unscaled field still reads 1.0.
    put_f32(0x800FAFAC, 2.5f);
    // The records follow each other in the order short11, kind1, kind11, kind5. Their sizes are
    // 0xF4, 0x60, 0xF8 and 0x60 bytes, and word 0 of each is its kind.
    std::vector<std::uint32_t> short11(0xF4 / 4, 0), kind1(0x60 / 4, 0), kind11(0xF8 / 4, 0), kind5(0x60 / 4, 0);
    short11[0] = 11;
    kind1[0] = 1;
    kind11[0] = 11;
    kind5[0] = 5;
    // Every record carries the marker 0x1234 in word 1, and the test expects it at +8 after the
    // call whatever the kind. From +0x2C to its end, each record is filled with 1.0f.
    for (auto* r : {&short11, &kind1, &kind11, &kind5}) {
        (*r)[1] = 0x1234;
        for (std::size_t k = 0x2C / 4; k < r->size(); ++k) (*r)[k] = 0x3F800000;  // 1.0f
    }
    const auto offsets = put_block(block, {short11, kind1, kind11, kind5});
    put_slot(0x400);
    call(game::world_fix_entry1, {world, slot});
    const auto at = [&](std::uint32_t i, std::uint32_t f) { return f32_at(block + offsets[i] + f); };
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(u32_at(block + offsets[i] + 8), 0x1234u) << i;
    // Kind 1 scales +0x2C, +0x34, +0x38, +0x54, +0x58 and +0x5C but not +0x30.
    for (std::uint32_t f : {0x2Cu, 0x34u, 0x38u, 0x54u, 0x58u, 0x5Cu}) EXPECT_EQ(at(1, f), 2.5f) << std::hex << f;
    EXPECT_EQ(at(1, 0x30), 1.0f) << "kind 1 leaves +0x30";
    // A kind 11 record of 0xF8 bytes has +0xF0 and +0xF4 scaled, while its +0x2C stays at 1.0.
    EXPECT_EQ(at(2, 0xF0), 2.5f);
    EXPECT_EQ(at(2, 0xF4), 2.5f);
    EXPECT_EQ(at(2, 0x2C), 1.0f);
    for (std::uint32_t f : {0x2Cu, 0x34u, 0x5Cu}) EXPECT_EQ(at(3, f), 1.0f) << "kind 5 is left";
    // The kind 11 record that is only 0xF4 bytes long still has +0xF0 scaled. Its +0xF4 is the
    // kind word of the following kind 1 record, which must keep the value 1.
    EXPECT_EQ(at(0, 0xF0), 2.5f);
    EXPECT_EQ(u32_at(block + offsets[0] + 0xF4), 1u) << "a record ending at +0xF4: the next one's kind is untouched";
}

TEST_F(LevelFixupsTest, AFailedUnpackLeavesBlockAndWorld) {
    // With the fetch failing, neither routine may write to the world. The path table word keeps
    // its marker 0x77 and the object link count stays 0.
    fetch_ok = false;
    put_block(block, {{0, 1, 0, 0, 0xFFFFFFFF}});
    put_slot(0x100);
    put_u32(world + ll::sub_entry2_data, 0x77);
    call(game::world_fix_subentry2, {world, slot});
    EXPECT_EQ(u32_at(world + ll::sub_entry2_data), 0x77u);
    call(game::world_fix_subentry7, {world, slot});
    EXPECT_EQ(u32_at(world + game::world::object_link_count), 0u);
}

// Paths: chunk 1 of each path holds 56-byte records with a triangle index at +0xC.
constexpr std::uint32_t geometry = 0x80350000;

// The triangle chunk's words are the size (32) and the count (3), with the table starting 8 bytes
// in. The path indices -1, 0, 2, 3 and -2 become 0, the table, the table + 2·32, 0 and 0. Negative
// indices and any index at or past the count give 0.
TEST_F(LevelFixupsTest, PathRecordsPointAtTrianglesInsideTheTable) {
    // Geometry: chunk 2 holds three 32-byte triangles.
    testkit::ChunkedBlock g;
    g.add(testkit::LevelBytes(4));
    g.add(testkit::LevelBytes(4));
    g.add(words_of({32, 3}, 3 * 32));
    put_bytes(geometry, g.bytes().data());
    put_u32(world + ll::geometry_block, geometry);
    const std::int32_t indices[] = {-1, 0, 2, 3, -2};
    testkit::LevelBytes path_records = words_of({56, 5}, 5 * 56);
    // Each path record chunk begins with a size (56) and a count; record k starts at 8 + 56k, and
    // its triangle index is at +0xC.
    for (std::uint32_t k = 0; k < 5; ++k) path_records.u32(8 + 56 * k + 0xC, static_cast<std::uint32_t>(indices[k]));
    testkit::ChunkedBlock path;
    path.add(testkit::LevelBytes(4));
    path.add(path_records);
    testkit::ChunkedBlock paths;
    paths.add(path);
    put_bytes(block, paths.bytes().data());
    // The handle covers the whole paths block, so the routine has to cut its counts to the bytes
    // inside the block.
    put_slot(static_cast<std::uint32_t>(paths.bytes().size()));
    call(game::world_fix_subentry2, {world, slot});
    const std::uint32_t table = geometry + g.offset_of(2) + 8;
    const std::uint32_t records = block + paths.offset_of(0) + path.offset_of(1) + 8;
    const std::uint32_t expected[] = {0, table, table + 64, 0, 0};
    for (std::uint32_t k = 0; k < 5; ++k) EXPECT_EQ(u32_at(records + 56 * k + 0xC), expected[k]) << k;
    // On success the routine stores the block's address in the world's path table word.
    EXPECT_EQ(u32_at(world + ll::sub_entry2_data), block);
}

TEST_F(LevelFixupsTest, PathCountsAreCutToTheRecordsTheirChunkHolds) {
    testkit::ChunkedBlock g;
    g.add(testkit::LevelBytes(4));
    g.add(testkit::LevelBytes(4));
    // The triangle count is checked against the triangles the chunk holds. Index 1 therefore fails
    // here even though it is below the claimed count of 2.
    g.add(words_of({32, 2}, 32));  // claims two triangles, holds one
    put_bytes(geometry, g.bytes().data());
    put_u32(world + ll::geometry_block, geometry);
    // Two records held, three claimed; the word after them is the next chunk's.
    testkit::LevelBytes path_records = words_of({56, 3}, 2 * 56);
    path_records.u32(8 + 0xC, 0).u32(8 + 56 + 0xC, 1);
    testkit::ChunkedBlock path;
    path.add(testkit::LevelBytes(4));
    path.add(path_records);
    // This chunk's word 3 sits exactly where the +0xC of a third 56-byte record would fall. Its
    // value 1 must survive, which shows that the record count was cut to the 2 records held.
    path.add(words_of({0x1234, 0x5678, 0x9ABC, 1}, 0));
    testkit::ChunkedBlock paths;
    paths.add(path);
    put_bytes(block, paths.bytes().data());
    put_slot(static_cast<std::uint32_t>(paths.bytes().size()));
    call(game::world_fix_subentry2, {world, slot});
    const std::uint32_t records = block + paths.offset_of(0) + path.offset_of(1) + 8;
    EXPECT_EQ(u32_at(records + 0xC), geometry + g.offset_of(2) + 8);
    EXPECT_EQ(u32_at(records + 56 + 0xC), 0u) << "triangle 1 lies past the triangles held";
    EXPECT_EQ(u32_at(block + paths.offset_of(0) + path.offset_of(2) + 0xC), 1u) << "the third record is not held";
}

TEST_F(LevelFixupsTest, TheLevelBuilderRelocatesPathsAsTheRoutineDoes) {
    testkit::LevelData data;
    testkit::LevelDirectory level;
    // The level has one 136-byte region, one group of two triangles, and one path whose four nodes
    // name the triangles 1, -1, 2 and 0.
    level.regions.push_back(testkit::LevelBytes(136));
    testkit::TriangleGroup group;
    group.triangles.resize(2);
    level.groups.push_back(group);
    testkit::LevelPath path;
    path.steps = testkit::LevelBytes::words({0});
    for (std::int32_t t : {1, -1, 2, 0}) path.nodes.push_back({1.0f, 2.0f, 3.0f, t});
    level.paths.push_back(path);
    data.levels.push_back(level);
    const testkit::InstalledLevel installed = testkit::install_level_data(rdram, data);

    // The unrelocated path block from the cartridge, relocated by the routine.
    const std::uint32_t directory = u32_at(world + testkit::level_header::level_directory_address);
    const std::uint32_t table = u32_at(world + testkit::level_header::level_directory);
    // Directory entries 2 and 3 give the start and end offsets of the path block inside the
    // cartridge data. The bytes between them are the block as it was before relocation.
    const std::uint32_t from = u32_at(table + 4 + 4 * 2), to = u32_at(table + 4 + 4 * 3);
    const auto bytes = installed.cartridge_bytes(directory + from, to - from);
    put_bytes(block, bytes);
    put_slot(static_cast<std::uint32_t>(bytes.size()));
    call(game::world_fix_subentry2, {world, slot});
    // Offsets of a chunked block sit at +4 + 4k. Here the routine takes path 0's offset, then that
    // path's chunk 1 offset (at +8 of the path), and finally skips the chunk's 8 header bytes to
    // reach the nodes.
    const std::uint32_t nodes = block + u32_at(block + 4) + u32_at(block + u32_at(block + 4) + 8);
    for (std::uint32_t n = 0; n < 4; ++n) {
        EXPECT_EQ(u32_at(nodes + 8 + 56 * n + 0xC), u32_at(installed.path_node(0, n) + 0xC)) << n;
    }
    // The builder's relocation maps index 1 to triangle 1 and index 0 to triangle 0. The routine's
    // nodes must hold the same addresses.
    EXPECT_EQ(u32_at(installed.path_node(0, 0) + 0xC), installed.triangle(1));
    EXPECT_EQ(u32_at(installed.path_node(0, 3) + 0xC), installed.triangle(0));
    EXPECT_EQ(u32_at(installed.path_node(0, 2) + 0xC), 0u) << "index 2 of two triangles";
}

// Placement tables: the enable bits of sub-entry 1 in buffer A.
class PlacementTest : public LevelFixupsTest {
protected:
    void SetUp() override {
        LevelFixupsTest::SetUp();
        // Sub-entry 1 is chosen by setting current area 1. The bit byte 0x05 enables bits 0 and 2
        // and leaves bit 1 clear.
        put_u32(world + ll::buffer_a, ll::buffer_a_address);
        put_u32(world + game::world::current_area, 1);
        // Buffer A: chunk 0 holds the sub-entries; sub-entry 1's chunk 2 has the bit array
        // in its chunk 1: bits 0 and 2.
        testkit::ChunkedBlock z;
        z.add(testkit::LevelBytes(4));
        z.add(testkit::LevelBytes(4).u8(0, 0x05));
        testkit::ChunkedBlock y;
        y.add(testkit::LevelBytes(4));
        y.add(testkit::LevelBytes(4));
        y.add(z);
        testkit::ChunkedBlock x;
        x.add(testkit::LevelBytes(4));
        x.add(y);
        testkit::ChunkedBlock a;
        a.add(x);
        put_bytes(ll::buffer_a_address, a.bytes().data());
    }

    // Entry words: flags byte +0x10, second-state byte +0x11, kind +0x15, bit +0x17.
    static std::vector<std::uint32_t> entry(std::uint8_t flags, std::uint8_t second, std::uint8_t kind,
                                            std::uint8_t bit) {
        // The bit index fills the low half of word 5, so an index such as 200 still fits; the kind
        // is the byte above it.
        return {0, 0, 0, 0, static_cast<std::uint32_t>(flags << 24 | second << 16),
                static_cast<std::uint32_t>(kind << 16 | bit)};
    }
    void put_tables(const std::vector<std::vector<std::uint32_t>>& a, const std::vector<std::vector<std::uint32_t>>& b,
                    std::uint32_t count_a, std::uint32_t count_b) {
        // Each table starts with a size word of 24 and a zero word. The counts the routine uses
        // come from the separate key chunks, written just before each table.
        std::vector<std::uint32_t> ta = {24, 0}, tb = {24, 0};
        for (const auto& e : a) ta.insert(ta.end(), e.begin(), e.end());
        for (const auto& e : b) tb.insert(tb.end(), e.begin(), e.end());
        // The block holds A's keys, table A, B's keys and table B, in that order, as chunks 0 to
        // 3.
        offsets = put_block(block, {records(count_a, {7}), ta, records(count_b, {8}), tb});
        put_slot(0x400);
        call(game::world_fix_subentry7, {world, slot});
    }
    // Entry i of a table lies 8 header bytes plus 24·i into its chunk.
    std::uint32_t entry_a(std::uint32_t i) const { return block + offsets[1] + 8 + 24 * i; }
    std::uint32_t entry_b(std::uint32_t i) const { return block + offsets[3] + 8 + 24 * i; }

    std::vector<std::uint32_t> offsets;
};

TEST_F(PlacementTest, TablesNodesAndFlagsOfTheSelectedSubEntry) {
    // Three entries in A and one in B are followed by the flag bytes. A nonzero second state
    // clears flag bit 0, and a set enable bit ORs in 0xF0: 0x01 with second state 1 and bit 0
    // gives 0xF0, and 0x03 with bit 2 gives 0xF3. In B, 0x01 with second state 2 and bit 200 gives
    // 0x00.
    put_tables({entry(0x01, 1, 0, 0), entry(0x01, 0, 0, 1), entry(0x03, 0, 0, 2)}, {entry(0x01, 2, 0, 200)}, 3, 1);
    EXPECT_EQ(u32_at(world + game::world::object_link_count), 3u);
    EXPECT_EQ(u32_at(world + game::world::key_link_count), 1u);
    EXPECT_EQ(u32_at(world + game::world::object_link_keys), block + offsets[0] + 8);
    EXPECT_EQ(u32_at(world + game::world::object_links), entry_a(0));
    EXPECT_EQ(u32_at(world + game::world::key_link_keys), block + offsets[2] + 8);
    EXPECT_EQ(u32_at(world + game::world::key_links), entry_b(0));
    EXPECT_EQ(u8_at(entry_a(0) + 0x10), 0xF0) << "second state clears bit 0; bit 0 enabled";
    EXPECT_EQ(u8_at(entry_a(1) + 0x10), 0x01) << "bit 1 is clear: the nibble stays, bit 0 stays";
    EXPECT_EQ(u8_at(entry_a(2) + 0x10), 0xF3);
    EXPECT_EQ(u8_at(entry_b(0) + 0x10), 0x00) << "bit 200 lies past the array";

    // The routine also rebuilds the link pool: all 48 nodes of 20 bytes, starting at link_nodes,
    // are chained in address order onto the free list, which ends in 0. The pending list is left
    // empty.
    const std::uint32_t free_list = world + game::world::free_pending_links;
    EXPECT_EQ(u32_at(free_list + game::intrusive_list::count), 48u);
    EXPECT_EQ(u32_at(world + game::world::pending_links + game::intrusive_list::count), 0u);
    std::uint32_t node = u32_at(free_list + game::intrusive_list::head);
    for (std::uint32_t k = 0; k < 48; ++k, node = u32_at(node + pl::node_next))
        ASSERT_EQ(node, world + pl::link_nodes + 20 * k) << k;
    EXPECT_EQ(node, 0u);
}

TEST_F(PlacementTest, ACountPastTheTableIsCutToTheEntriesItHolds) {
    // A claims 3 with only 2 entries held, so it gets 2. B claims 0x7FFFFFFF with none held, so it
    // gets 0.
    put_tables({entry(0, 0, 0, 0), entry(0, 0, 0, 0)}, {}, 3, 0x7FFFFFFF);
    EXPECT_EQ(u32_at(world + game::world::object_link_count), 2u);
    EXPECT_EQ(u32_at(world + game::world::key_link_count), 0u);
}

TEST_F(PlacementTest, ActivationOffersKinds1_2_4And10OrEveryEntry) {
    std::vector<std::vector<std::uint32_t>> a;
    for (std::uint8_t kind = 0; kind < 13; ++kind) a.push_back(entry(0, 0, kind, 0));
    put_tables(a, {entry(0, 0, 10, 0), entry(0, 0, 3, 0)}, 13, 2);
    std::vector<std::uint32_t> offered;
    std::vector<std::uint32_t> done_flags;
    // The fake records every entry offered and checks that the world is passed as argument 0. It
    // also samples the word at 0x80114968, which must be 0 during every offer.
    fake(game::scene_link_if_enabled, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 0), world);
        offered.push_back(vexo::arg_u32(c, 1));
        done_flags.push_back(u32_at(0x80114968));
    });
    call(game::world_placement_activate_kinds, {world});
    // Of A's kinds 0 to 12, only kinds 1, 2, 4 and 10 are offered, in table order. B's kind 10
    // entry is then offered after them, while its kind 3 entry is not.
    EXPECT_EQ(offered, (std::vector<std::uint32_t>{entry_a(1), entry_a(2), entry_a(4), entry_a(10), entry_b(0)}));
    EXPECT_EQ(u32_at(0x80114968), 1u);
    for (std::uint32_t f : done_flags) EXPECT_EQ(f, 0u);
    offered.clear();
    // The unfiltered walk offers all 13 + 2 entries and ends with B's last entry.
    call(game::world_placement_activate_all, {world});
    EXPECT_EQ(offered.size(), 15u);
    EXPECT_EQ(offered.back(), entry_b(1));
}

TEST_F(PlacementTest, ReleaseDetachesEveryActiveNodeAndFreesIt) {
    put_tables({}, {}, 0, 0);
    const std::uint32_t active = world + game::world::pending_links;
    const std::uint32_t free_list = world + game::world::free_pending_links;
    // The first three nodes (pool offsets 0, 20 and 40) are moved to the active list, each tagged
    // 0x1000 + k so the detach order can be checked.
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint32_t node = u32_at(free_list + game::intrusive_list::head);
        call(game::list_remove, {free_list, node});
        put_u32(node + pl::node_entry, 0x1000 + k);
        call(game::list_push_back, {active, node});
    }
    std::vector<std::uint32_t> detached;
    fake(game::objlink_attach, [&](std::uint8_t*, MipsContext* c) {
        EXPECT_EQ(vexo::arg_u32(c, 1), 0u);
        detached.push_back(vexo::arg_u32(c, 0));
    });
    call(game::world_placement_release_links, {world});
    // Each active node's entry is detached with a second argument of 0, in list order. Its node is
    // then pushed to the front of the free list, so node 2, released last, ends up at the head.
    EXPECT_EQ(detached, (std::vector<std::uint32_t>{0x1000, 0x1001, 0x1002}));
    EXPECT_EQ(u32_at(active + game::intrusive_list::count), 0u);
    EXPECT_EQ(u32_at(free_list + game::intrusive_list::count), 48u);
    EXPECT_EQ(u32_at(free_list + game::intrusive_list::head), world + pl::link_nodes + 40) << "the last one in front";
}

}  // namespace level_fixups_test
