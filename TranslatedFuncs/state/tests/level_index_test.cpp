// Level index queries: random distinct picks among the entries of a code (at most the 64
// the candidate nodes hold), the id filter, the nearest entry of an id, the game-start
// request and its default, the front end's question whether an entry has world entries,
// and the preloading of the sub-level's cell blocks.

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "core/game_records.hpp"
#include "frontend/section0_table_records.hpp"
#include "game/functions.hpp"
#include "level_load_fixture.hpp"
#include "state/game_state_records.hpp"
#include "testkit/level_bytes.hpp"
#include "vexo/native_args.hpp"
#include "world/world_records.hpp"

namespace level_index_test {

using level_load_fixture::world;

// Where the level block goes; level_resource_list points at it.
constexpr std::uint32_t level_key = 0x80300000;
// The buffer the routines copy the 20-byte entries they pick into.
constexpr std::uint32_t out = 0x80380000;
constexpr std::uint32_t main_record = game::game_record::address;

struct IndexEntry {
    std::int32_t code;
    std::int16_t id;
    float x = 0.0f;
};

class LevelIndexTest : public level_load_fixture::LevelLoadTest {
protected:
    void SetUp() override {
        LevelLoadTest::SetUp();
        put_u32(game::world::level_resource_list, level_key);
    }

    // The level: nine entries, entry 8 the index of the given entries (codes ascending);
    // an entry's y is its position in the index and its scene-record index 0x100 + that.
    void put_index(const std::vector<IndexEntry>& entries) {
        // The code chunk holds a count word at +4 and then the codes. Each 20-byte record holds x
        // at +0, y (the entry's position) at +4, 0.5 at +0xC, the id at +0x10 and the scene-record
        // index at +0x12.
        const auto n = static_cast<std::uint32_t>(entries.size());
        testkit::LevelBytes codes(8 + 4 * n), records(8 + 20 * n);
        codes.u32(4, n);
        for (std::uint32_t i = 0; i < n; ++i) {
            codes.u32(8 + 4 * i, static_cast<std::uint32_t>(entries[i].code));
            const std::size_t at = 8 + 20 * i;
            records.f32(at, entries[i].x).f32(at + 4, static_cast<float>(i)).f32(at + 0xC, 0.5f);
            records.u16(at + 0x10, static_cast<std::uint16_t>(entries[i].id)).u16(at + 0x12, 0x100 + i);
        }
        testkit::ChunkedBlock index;
        index.add(codes);
        index.add(records);
        testkit::ChunkedBlock level;
        // Eight 4-byte filler chunks come first, so the index is chunk 8.
        for (std::uint32_t k = 0; k < 8; ++k) level.add(testkit::LevelBytes(4));
        level.add(index);
        put_bytes(level_key, level.bytes().data());
    }

    // The positions in the index of the entries written, in order.
    std::vector<std::uint32_t> picks(std::int32_t id, std::int32_t code, std::int32_t most) {
        // The arguments are id, code, output buffer and most. The count written comes back in v0,
        // and each copied entry's y gives back its position.
        call(game::world_index_entries, {world, id, code, out, most});
        std::vector<std::uint32_t> got;
        for (std::uint32_t i = 0; i < v0(); ++i) got.push_back(static_cast<std::uint32_t>(f32_at(out + 20 * i + 4)));
        return got;
    }
};

TEST_F(LevelIndexTest, PicksDistinctEntriesOfTheCodeUpToTheMost) {
    put_index({{3, 1}, {5, 1}, {5, 1}, {5, 1}, {7, 1}});
    std::set<std::vector<std::uint32_t>> orders;
    for (int round = 0; round < 20; ++round) {
        // Code 5 occupies positions 1 to 3. Each round must give two different positions from that
        // range, and across 20 rounds more than one order must appear.
        const std::vector<std::uint32_t> got = picks(-1, 5, 2);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_NE(got[0], got[1]);
        for (std::uint32_t g : got) EXPECT_TRUE(g >= 1 && g <= 3) << g;
        orders.insert(got);
    }
    EXPECT_GT(orders.size(), 1u) << "the picks are random";
    const std::vector<std::uint32_t> all = picks(-1, 5, 10);
    EXPECT_EQ(std::set<std::uint32_t>(all.begin(), all.end()), (std::set<std::uint32_t>{1, 2, 3}));
    EXPECT_TRUE(picks(-1, 5, 0).empty());
    EXPECT_TRUE(picks(-1, 4, 5).empty()) << "a code the index does not hold";
    // Every index load must be matched by a release, however many entries were picked.
    EXPECT_EQ(released.size(), entry_loads.size()) << "every index handle is released";
    // The whole entry is copied.
    picks(-1, 7, 1);
    EXPECT_EQ(u16_at(out + 0x12), 0x104);
    EXPECT_EQ(f32_at(out + 0xC), 0.5f);
}

TEST_F(LevelIndexTest, AnIdTakesOnlyTheEntriesCarryingIt) {
    put_index({{5, 1}, {5, 2}, {5, 1}, {5, -3}});
    std::vector<std::uint32_t> got = picks(1, 5, 10);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::uint32_t>{0, 2}));
    // Only -1 turns off the id filter. With -1, all four code 5 entries are candidates.
    EXPECT_EQ(picks(-3, 5, 10), (std::vector<std::uint32_t>{3})) << "a negative id other than -1 is an id";
    EXPECT_EQ(picks(-1, 5, 10).size(), 4u);
}

TEST_F(LevelIndexTest, MoreThan64EntriesOfACodeGiveAtMost64) {
    std::vector<IndexEntry> entries;
    for (int i = 0; i < 70; ++i) entries.push_back({5, 1});
    entries.push_back({6, 1});
    put_index(entries);
    // The caller's stack above its argument words stays as it is.
    const std::uint32_t above_arguments = stack_pointer + 0x20;
    for (std::uint32_t k = 0; k < 64; ++k) put_u32(above_arguments + 4 * k, 0xA5A5A5A5);
    const std::vector<std::uint32_t> got = picks(-1, 5, 100);
    EXPECT_EQ(got.size(), 64u);
    EXPECT_EQ(std::set<std::uint32_t>(got.begin(), got.end()).size(), 64u);
    for (std::uint32_t g : got) EXPECT_LT(g, 64u) << "the first 64 of the code are the candidates";
    for (std::uint32_t k = 0; k < 64; ++k) ASSERT_EQ(u32_at(above_arguments + 4 * k), 0xA5A5A5A5u) << k;
}

TEST_F(LevelIndexTest, ALevelWithoutAnIndexEntryGivesNothing) {
    testkit::ChunkedBlock level;
    for (std::uint32_t k = 0; k < 8; ++k) level.add(testkit::LevelBytes(4));
    put_bytes(level_key, level.bytes().data());
    EXPECT_TRUE(picks(-1, 5, 3).empty());
    EXPECT_TRUE(entry_loads.empty());
}

TEST_F(LevelIndexTest, AnIndexWhoseCountPassesItsEntriesIsCut) {
    put_index({{5, 1}, {5, 1}});
    // The code chunk claims a third code that neither chunk holds.
    const std::uint32_t index = level_key + u32_at(level_key + 4 + 4 * 8);
    put_u32(index + u32_at(index + 4) + 4, 3);
    EXPECT_EQ(picks(-1, 5, 10).size(), 2u);
}

TEST_F(LevelIndexTest, NearestEntryOfTheIdWithinTheLimitKeepsTheEarlierOfEquals) {
    // The distance limit comes from this address. The entry at x 100 is already beyond 50, and a
    // limit of 1 later excludes every entry.
    put_f32(0x800FAFA0, 50.0f);
    put_index({{11, 2, 10.0f}, {12, 1, 4.0f}, {13, 2, -4.0f}, {14, 2, 4.0f}, {15, 2, 100.0f}});
    const std::uint32_t point = 0x80390000;
    put_f32(point, 0.0f);
    put_f32(point + 4, 1.5f);  // between entries 1 and 2 in y
    put_f32(point + 8, 0.0f);
    // With id 2 and the point at (0, 1.5, 0), the squared distances are about 102.25 to position
    // 0, 16.25 to position 2 and 18.25 to position 3. Position 1 is excluded because it carries id
    // 1. Position 2 wins, so v0 is its code 13.
    call(game::world_nearest_index_entry, {world, point, 2, out});
    EXPECT_EQ(v0(), 13u) << "entries 2 and 3 are equally far in x; y decides for 2";
    put_f32(point + 4, 2.5f);
    // At y 2.5, positions 2 and 3 are both 16.25 away, and the earlier one is kept. Its record is
    // copied to the output, so the scene index there is 0x102.
    call(game::world_nearest_index_entry, {world, point, 2, out});
    EXPECT_EQ(v0(), 13u) << "entry 2 at y 2 and entry 3 at y 3 are equally far: the earlier";
    EXPECT_EQ(u16_at(out + 0x12), 0x102);
    put_f32(0x800FAFA0, 1.0f);
    call(game::world_nearest_index_entry, {world, point, 2, out});
    EXPECT_EQ(v0(), 0u) << "nothing within the limit";
    // No entry carries id 9, which gives 0 just like an empty limit does.
    call(game::world_nearest_index_entry, {world, point, 9, out});
    EXPECT_EQ(v0(), 0u);
}

// The game-start request.
class StartRequestTest : public LevelIndexTest {};

TEST_F(StartRequestTest, RecordsTheCodeAndWordsAndClearsTheProgressByteOnlyWithoutWords) {
    put_index({{4, 1}, {9, 1}});
    struct Case {
        std::uint32_t code, a, b, stored_code;
        std::uint8_t progress_byte;
    };
    // Each case lists code, a, b, the code expected to be stored, and the progress byte expected
    // afterwards. Code 5 is not in the index, so 0 is stored in its place. The progress byte is
    // cleared only when a and b are both 0.
    const Case cases[] = {{9, 0, 0, 9, 0}, {9, 1, 0, 9, 0x33}, {9, 0, 2, 9, 0x33}, {5, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        put_u8(game::game_state::state_progress_word + 3, 0x33);
        put_u32(0x80125224, 1);
        call(game::game_start_request, {main_record, c.code, c.a, c.b, 0x77});
        EXPECT_EQ(u32_at(main_record + 0x28840), c.stored_code) << c.code;
        EXPECT_EQ(u32_at(main_record + 0x28844), c.a);
        EXPECT_EQ(u32_at(main_record + 0x28848), c.b);
        // The fifth argument, passed on the stack, is stored at +0x2884C. Word a is stored a
        // second time at +0x2883C.
        EXPECT_EQ(u32_at(main_record + 0x2884C), 0x77u);
        EXPECT_EQ(u32_at(main_record + 0x2883C), c.a);
        EXPECT_EQ(u8_at(main_record + 0x28825), 2);
        EXPECT_EQ(u32_at(main_record + 0x28820), 1u);
        EXPECT_EQ(u32_at(0x80125224), 0u);
        EXPECT_EQ(u8_at(game::game_state::state_progress_word + 3), c.progress_byte) << c.a << "," << c.b;
    }
}

TEST_F(StartRequestTest, TheDefaultAsksForTheCurrentEntrysCodeInPlayAndCode0Outside) {
    std::vector<std::uint32_t> requested;
    fake(game::game_start_request, [&](std::uint8_t* rd, MipsContext* c) {
        requested = {vexo::arg_u32(c, 0), vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::arg_u32(c, 3),
                     vexo::stack_arg_u32(rd, c, 0)};
    });
    // Entry 3 of the 24-byte table holds code 41 at +0x10. With mode 0 the default asks for code
    // 0, and with mode 4 it asks for 41; all other arguments are 0 in both cases.
    put_u32(game::game_state::state_entry_current, 3);
    put_u32(game::s0table::table24_base + 24 * 3 + 0x10, 41);
    put_u32(game::game_state::state_mode, 0);
    call(game::game_start_request_default, {main_record});
    EXPECT_EQ(requested, (std::vector<std::uint32_t>{main_record, 0, 0, 0, 0}));
    put_u32(game::game_state::state_mode, 4);
    call(game::game_start_request_default, {main_record});
    EXPECT_EQ(requested, (std::vector<std::uint32_t>{main_record, 41, 0, 0, 0}));
}

TEST_F(StartRequestTest, TheFrontEndAsksTheIndexWhetherAnEntryHasWorldEntries) {
    put_index({{4, 1}, {9, 1}});
    // Entry 2 names code 9, which the index holds, so the answer is 1. Entry 3 names code 8, which
    // the index lacks, so the answer is 0. The eight stack words at the stack pointer must be left
    // unchanged.
    put_u32(game::s0table::table24_base + 24 * 2 + 0x10, 9);
    put_u32(game::s0table::table24_base + 24 * 3 + 0x10, 8);
    for (std::uint32_t k = 0; k < 8; ++k) put_u32(stack_pointer + 4 * k, 0xA5A5A5A5);
    call(game::table24_has_world_entries, {2});
    EXPECT_EQ(v0(), 1u);
    call(game::table24_has_world_entries, {3});
    EXPECT_EQ(v0(), 0u);
    for (std::uint32_t k = 0; k < 8; ++k) EXPECT_EQ(u32_at(stack_pointer + 4 * k), 0xA5A5A5A5u) << k;
}

// Cell preloading: a 2 x 2 grid, cell 1 without a block.
class PreloadCellsTest : public level_load_fixture::LevelLoadTest {};

TEST_F(PreloadCellsTest, LoadsEveryCellWithABlockAndRefreshesItsModels) {
    const std::uint32_t grid = 0x80360000, table = 0x80370000, cells = 0x80380000;
    testkit::LevelBytes columns(8), rows(8), cell_records(8 + 4 * 20);
    columns.u32(4, 2);
    rows.u32(4, 2);
    // The grid has 2 columns and 2 rows, so there are four 20-byte cell records. A word of 1 at
    // +0x10 marks cell 1, and that cell is not loaded.
    cell_records.u32(8 + 20 * 1 + 0x10, 1);
    testkit::ChunkedBlock g;
    for (const auto& part : {columns, testkit::LevelBytes(4), rows, testkit::LevelBytes(4), cell_records}) g.add(part);
    put_bytes(grid, g.bytes().data());
    // Cell blocks: chunk 0 with two 312-byte records, chunk 1 with one 464-byte record.
    std::vector<std::vector<std::uint32_t>> blocks;
    testkit::ChunkedBlock cell;
    testkit::LevelBytes models(8 + 2 * 312), full(8 + 464);
    // Chunk 0 holds two records with ids 6 and 7 at byte +1, and chunk 1 holds one record with id
    // 9.
    models.u32(4, 2).u8(8 + 1, 6).u8(8 + 312 + 1, 7);
    full.u32(4, 1).u8(8 + 1, 9);
    cell.add(models);
    cell.add(full);
    const auto cell_size = static_cast<std::uint32_t>(cell.bytes().size());
    put_u32(table, 3);  // cell 3 lies past the table: it has no block to load
    // The table's count of 3 covers cells 0 to 2, each one cell_size apart. Cell 3 lies past the
    // count.
    for (std::uint32_t k = 0; k <= 3; ++k) put_u32(table + 4 + 4 * k, cell_size * k);
    for (std::uint32_t k = 0; k < 3; ++k) put_bytes(cells + cell_size * k, cell.bytes().data());
    // The routine finds the grid at world +0x6C, the cell offset table at +0x68 and the cell data
    // at +0x34.
    put_u32(world + 0x6C, grid);
    put_u32(world + 0x68, table);
    put_u32(world + 0x34, cells);

    std::vector<std::pair<std::uint32_t, std::uint32_t>> switched, reloaded;
    std::vector<std::uint32_t> textures;
    fake(game::obj_reload_model, [&](std::uint8_t*, MipsContext* c) { reloaded.emplace_back(vexo::arg_u32(c, 0), 0); });
    fake(game::res_switch_entry, [&](std::uint8_t*, MipsContext* c) {
        switched.emplace_back(vexo::arg_u32(c, 0), vexo::arg_u32(c, 1));
        // Both loaders write the handle 0x7000 + id through argument 3. The switch reports 1 only
        // for id 6, while the model loader always reports 1. Textures are set up only after a call
        // that reported 1, which is why 0x7007 never appears.
        put_u32(vexo::arg_u32(c, 3), 0x7000 + vexo::arg_u32(c, 1));
        vexo::return_s32(c, vexo::arg_u32(c, 1) == 6 ? 1 : 0);
    });
    fake(game::obj_model_load, [&](std::uint8_t*, MipsContext* c) {
        switched.emplace_back(vexo::arg_u32(c, 0), vexo::arg_u32(c, 1));
        put_u32(vexo::arg_u32(c, 3), 0x7000 + vexo::arg_u32(c, 1));
        vexo::return_s32(c, 1);
    });
    fake(game::tex_setup_table, [&](std::uint8_t*, MipsContext* c) { textures.push_back(vexo::arg_u32(c, 0)); });
    call(game::world_preload_cells, {world});

    // Only cells 0 and 2 are fetched, each one cell_size long.
    ASSERT_EQ(gets.size(), 2u) << "cells 0 and 2";
    EXPECT_EQ(gets[0].address, cells);
    EXPECT_EQ(gets[1].address, cells + 2 * cell_size);
    EXPECT_EQ(gets[1].owner, 2u);
    EXPECT_EQ(gets[1].routine, 0x00278B98u);
    EXPECT_EQ(gets[1].size, cell_size);
    EXPECT_EQ(reloaded.size(), 4u);
    // Each of the two loaded cells passes its three records to a loader, which makes six calls.
    EXPECT_EQ(switched.size(), 6u);
    EXPECT_EQ(switched[1], std::make_pair(cells + cell.offset_of(0) + 8 + 312, 7u));
    EXPECT_EQ(textures, (std::vector<std::uint32_t>{0x7006, 0x7009, 0x7006, 0x7009}));
    EXPECT_TRUE(released.empty()) << "the cell handles stay";

    // A grid whose cells the cell chunk does not hold loads nothing.
    gets.clear();
    const std::uint32_t row_chunk = grid + g.offset_of(2);
    // Three rows make six cells, but the cell chunk holds only four records, so nothing is
    // fetched.
    put_u32(row_chunk + 4, 3);
    call(game::world_preload_cells, {world});
    EXPECT_TRUE(gets.empty());
}

}  // namespace level_index_test
