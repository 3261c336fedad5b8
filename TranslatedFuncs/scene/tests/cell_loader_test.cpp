// The cell loader as the resource cache's completion routine: a cell block of the level
// data, fetched into a block of the game heap, becomes the run-time cell block.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "testkit/level_cells.hpp"
#include "testkit/level_data.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"

namespace {

constexpr std::uint32_t loader_world = 0x8013DC70;
constexpr std::uint32_t loader_request = 0x80310000;
constexpr std::uint32_t loader_heap_start = 0x80190000;
constexpr std::uint32_t loader_heap_size = 0x40000;
constexpr std::uint32_t loader_headers = 64;

// A call seen by a fake: its four register arguments, its stack words and the source bytes.
struct LoaderCall {
    std::vector<std::uint32_t> args;
    std::vector<std::uint8_t> source;
};

testkit::LevelBytes source_with(std::uint32_t size, std::uint32_t id_at, std::uint16_t id, std::uint8_t fill) {
    testkit::LevelBytes s(size);
    for (std::uint32_t i = 0; i < size; ++i) s.u8(i, static_cast<std::uint8_t>(fill + i));
    return s.u16(id_at, id);
}

// Object source: the fake object builder takes the position from +0 and the pick-up bit
// index from +0x1E.
testkit::LevelBytes object_source(std::uint16_t id, float x, float y, float z, std::uint16_t pickup_bit) {
    return source_with(testkit::object_source_size, 0x14, id, 0x40).f32(0, x).f32(4, y).f32(8, z).u16(0x1E, pickup_bit);
}

testkit::LevelBytes sub_block_with_data() {
    testkit::ChunkedBlock sub;
    sub.add(testkit::LevelBytes::words({0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555}));
    sub.add(testkit::LevelBytes::words({0x66666666, 0x77777777, 0x88888888}));
    return sub.bytes();
}

class CellLoaderTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        put_u32(0x80102E50, loader_headers);
        call(game::mem_init, {0x801280A0, loader_heap_start, loader_heap_size});
        put_u32(0x80127450, region_alloc(loader_headers * 28));
        put_u32(0x80127454, region_alloc(loader_headers * 4));
        call(game::list_init, {0x80127460, 0x14, 0x18});
        for (std::uint32_t i = 0; i < loader_headers; ++i) put_u32(u32_at(0x80127454) + 4 * i, u32_at(0x80127450) + 28 * i);
        put_u32(0x80128014, loader_headers);

        put_f64(0x800FAE18, 0.5);
        install_fakes();
    }

    std::uint32_t region_alloc(std::uint32_t bytes) {
        call(game::mem_region_alloc, {0x801280A0, bytes});
        return v0();
    }

    // The level: cell blocks as the entries of directory entry 5, the cells' extra tables
    // (one offset table per cell) in entry 13, pick-up bits of set 1 of the level.
    void install(const std::vector<testkit::LevelBytes>& cell_blocks,
                 const std::vector<std::vector<testkit::LevelBytes>>& extra_tables, testkit::LevelBytes pickups = {}) {
        testkit::LevelData data;
        data.levels.resize(1);
        data.type_data = {testkit::LevelBytes(16), testkit::LevelBytes(24), testkit::LevelBytes(8),
                          testkit::LevelBytes(40), testkit::LevelBytes(12), testkit::LevelBytes(4)};
        testkit::LevelDirectory& level = data.levels[0];
        level.groups = {{0.0f, 0.0f, 1.0f, 1.0f, {testkit::FloorTriangle{}}}};
        level.flags.primary[1] = std::move(pickups);
        testkit::ChunkedBlock cells, extras;
        for (const auto& b : cell_blocks) cells.add(b);
        for (const auto& table : extra_tables) {
            testkit::ChunkedBlock t;
            for (const auto& e : table) t.add(e);
            extras.add(t);
        }
        level.entries[0] = testkit::LevelBytes(8).f32(0, 0.25f);  // the scene header starts with the scale
        level.entries[5] = cells.bytes();
        level.entries[13] = extras.bytes();
        installed_ = testkit::install_level_data(rdram, data);
    }

    // What the cache does for cell j: its block read into the heap, the request's header
    // slot naming it, then the completion routine.
    void load_cell(std::uint32_t j) {
        const std::uint32_t address = u32_at(loader_world + 0x34) + u32_at(u32_at(loader_world + 0x68) + 4 + 4 * j);
        const std::uint32_t size =
            u32_at(u32_at(loader_world + 0x68) + 8 + 4 * j) - u32_at(u32_at(loader_world + 0x68) + 4 + 4 * j);
        fetched_ = read_into_heap(rdram, &ctx, address, size);
        put_u32(loader_request, fetched_);
        put_u32(loader_request + 0x1C, 0);
        call(game::scene_cell_load_cb, {j, loader_request});
    }

    std::uint32_t read_into_heap(std::uint8_t* ram, MipsContext* c, std::uint32_t address, std::uint32_t size) {
        const std::uint32_t h = game::abi::call(ram, c, game::mem_block_alloc_top, {0, size});
        if (h == 0) return 0;
        const std::uint32_t end = installed_.master_entry_address(20);
        const auto bytes = installed_.cartridge_bytes(address, std::min(size, end - address));
        put_bytes(u32_at(h), bytes);
        return h;
    }

    void install_fakes() {
        fake(game::res_get, [this](std::uint8_t* ram, MipsContext* c) {
            reads.push_back(vexo::arg_u32(c, 1));
            if (reads.size() > failing_from) {
                vexo::return_s32(c, 0);
                return;
            }
            vexo::return_s32(c, static_cast<std::int32_t>(read_into_heap(ram, c, vexo::arg_u32(c, 1), vexo::arg_u32(c, 2))));
        });
        const auto recorder = [this](std::vector<LoaderCall>& calls, unsigned stack_words, std::uint32_t source_size) {
            return [this, &calls, stack_words, source_size](std::uint8_t* ram, MipsContext* c) {
                LoaderCall seen;
                for (unsigned i = 0; i < 4; ++i) seen.args.push_back(vexo::arg_u32(c, i));
                for (unsigned i = 0; i < stack_words; ++i) seen.args.push_back(vexo::stack_arg_u32(ram, c, i));
                for (std::uint32_t i = 0; i < source_size; ++i) seen.source.push_back(u8_at(vexo::arg_u32(c, 1) + i));
                calls.push_back(seen);
            };
        };
        fake(game::lvlobj_init_compact, recorder(compact_calls, 3, testkit::compact_model_source_size));
        fake(game::lvlobj_init_full, recorder(full_calls, 2, testkit::full_model_source_size));
        fake(game::coll_mtx_chain, recorder(volume_calls, 0, testkit::volume_source_size));
        const auto objects = recorder(object_calls, 0, testkit::object_source_size);
        fake(game::obj_model_init, [this, objects](std::uint8_t* ram, MipsContext* c) {
            objects(ram, c);
            const std::uint32_t obj = vexo::arg_u32(c, 0), src = vexo::arg_u32(c, 1);
            for (std::uint32_t i = 0; i < 12; i += 4) put_u32(obj + 8 + i, u32_at(src + i));
            put_u16(obj + 0x1A4, 0x2);
            put_u16(obj + 0x1A6, u16_at(src + 0x1E));
        });
        fake(game::util_1361, [](std::uint8_t*, MipsContext* c) { vexo::set_fpr_f32(c, 0, 3.0f); });
        fake(game::scene_light_blend, [this](std::uint8_t*, MipsContext* c) {
            LoaderCall seen;
            const std::uint32_t list = vexo::arg_u32(c, 0), n = vexo::arg_u32(c, 1), p = vexo::arg_u32(c, 2);
            for (std::uint32_t i = 0; i < n; ++i) seen.args.push_back(u32_at(list + 4 * i));
            seen.args.push_back(vexo::arg_u32(c, 3));
            for (std::uint32_t i = 0; i < 12; i += 4) seen.args.push_back(u32_at(p + i));
            light_calls.push_back(seen);
        });
    }

    std::uint32_t element_entry(std::uint16_t id) const {
        return u32_at(loader_world + 0x28) + u32_at(u32_at(loader_world + 0x58) + 4 + 4 * id);
    }
    std::uint32_t block() const { return u32_at(u32_at(loader_request)); }
    std::uint32_t chunk(std::uint32_t c) const { return block() + u32_at(block() + 4 + 4 * c); }

    testkit::InstalledLevel installed_;
    std::uint32_t fetched_ = 0;
    std::vector<std::uint32_t> reads;
    std::size_t failing_from = SIZE_MAX;  // reads from this one on fail
    std::vector<LoaderCall> compact_calls, full_calls, object_calls, volume_calls, light_calls;
};

TEST_F(CellLoaderTest, ACellBlockBecomesTheRunTimeBlock) {
    testkit::CellSources cell;
    cell.compact_models = {source_with(32, 0x08, 2, 0x10), source_with(32, 0x08, 5, 0x20)};
    cell.full_models = {source_with(56, 0x28, 3, 0x30)};
    cell.objects = {object_source(1, 10.0f, 20.0f, 30.0f, 3), object_source(4, -1.0f, 2.0f, -3.0f, 9)};
    cell.volumes = {source_with(76, 0, 0, 0x50), source_with(76, 0, 0, 0x60)};
    cell.sub_block = sub_block_with_data();
    std::vector<testkit::LevelBytes> extra = {testkit::LevelBytes(8), testkit::LevelBytes(12), testkit::LevelBytes(4)};
    install({testkit::cell_block({}), testkit::cell_block(cell)}, {{}, extra},
            testkit::LevelBytes(2).u8(1, 0x02));  // bit 9 set, bit 3 clear
    load_cell(1);

    ASSERT_NE(u32_at(loader_request), fetched_);
    // The extra tables of the level (count word, then the table), then cell 1's own.
    const std::uint32_t tables = u32_at(loader_world + 0x20) + u32_at(u32_at(loader_world + 0x64) + 4 + 4 * 13);
    const std::uint32_t own = tables + 16 + 8;  // after the header and cell 0's empty table
    EXPECT_EQ(reads, (std::vector<std::uint32_t>{tables, tables, own, own}));
    const std::uint32_t sizes[4] = {3 * 312 + 8, 2 * 464 + 8, 2 * 192 + 8,
                                    static_cast<std::uint32_t>(cell.sub_block.size() + 7) & ~7u};
    std::uint32_t at = 24;
    EXPECT_EQ(u32_at(block()), 4u);
    for (std::uint32_t c = 0; c < 4; ++c) {
        EXPECT_EQ(u32_at(block() + 4 + 4 * c), at) << c;
        at += sizes[c];
    }
    EXPECT_EQ(u32_at(block() + 0x14), at);
    EXPECT_GE(u32_at(u32_at(loader_request) + 4), at);  // the heap block holds all of it
    const std::uint32_t counted[3][2] = {{312, 3}, {464, 2}, {192, 2}};
    for (std::uint32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(u32_at(chunk(c)), counted[c][0]) << c;
        EXPECT_EQ(u32_at(chunk(c) + 4), counted[c][1]) << c;
    }
    std::vector<std::uint8_t> copied(cell.sub_block.size());
    for (std::size_t i = 0; i < copied.size(); ++i) copied[i] = u8_at(chunk(3) + static_cast<std::uint32_t>(i));
    EXPECT_EQ(copied, std::vector<std::uint8_t>(cell.sub_block.data().begin(), cell.sub_block.data().end()));

    // Models: compact ones first, each with its restored source, data entry, extra entry
    // and its size, the scene's 32-byte records and the scale.
    const std::uint32_t records = installed_.triangle(0);
    ASSERT_EQ(compact_calls.size(), 2u);
    ASSERT_EQ(full_calls.size(), 1u);
    const std::uint16_t compact_ids[2] = {2, 5};
    for (std::uint32_t k = 0; k < 2; ++k) {
        const auto& seen = compact_calls[k];
        EXPECT_EQ(seen.args[0], chunk(0) + 8 + 312 * k);
        EXPECT_EQ(seen.source, std::vector<std::uint8_t>(cell.compact_models[k].data().begin(),
                                                         cell.compact_models[k].data().end()));
        EXPECT_EQ(seen.args[2], element_entry(compact_ids[k]));
        EXPECT_EQ(seen.args[4], extra[k].size());
        EXPECT_EQ(seen.args[5], records);
        EXPECT_EQ(seen.args[6], 0x3E800000u);  // 0.25f
    }
    EXPECT_EQ(compact_calls[1].args[3] - compact_calls[0].args[3], 8u);
    EXPECT_EQ(full_calls[0].args[0], chunk(0) + 8 + 312 * 2);
    EXPECT_EQ(full_calls[0].source,
              std::vector<std::uint8_t>(cell.full_models[0].data().begin(), cell.full_models[0].data().end()));
    EXPECT_EQ(full_calls[0].args[2], element_entry(3));
    EXPECT_EQ(full_calls[0].args[3] - compact_calls[0].args[3], 20u);
    EXPECT_EQ(full_calls[0].args[4], 4u);
    EXPECT_EQ(full_calls[0].args[5], records);

    // Objects: hidden by their pick-up bit, each lit from all volumes of the cell at its
    // position raised by its height times the factor.
    ASSERT_EQ(object_calls.size(), 2u);
    EXPECT_EQ(object_calls[1].args[2], element_entry(4));
    EXPECT_EQ(object_calls[1].args[3], records);
    const std::uint32_t object0 = chunk(1) + 8, object1 = chunk(1) + 8 + 464;
    EXPECT_EQ(u16_at(object0 + 0x1A4), 0x2);
    EXPECT_EQ(u16_at(object1 + 0x1A4), 0x3);
    ASSERT_EQ(volume_calls.size(), 2u);
    EXPECT_EQ(volume_calls[1].args[0], chunk(2) + 8 + 192);
    EXPECT_EQ(volume_calls[1].source,
              std::vector<std::uint8_t>(cell.volumes[1].data().begin(), cell.volumes[1].data().end()));
    ASSERT_EQ(light_calls.size(), 2u);
    const std::uint32_t volume0 = chunk(2) + 8, volume1 = chunk(2) + 8 + 192;
    EXPECT_EQ(light_calls[0].args, (std::vector<std::uint32_t>{volume0, volume1, object0 + 0x1B0, 0x41200000,
                                                                0x41AC0000 /* 21.5 */, 0x41F00000}));
    EXPECT_EQ(light_calls[1].args[2], object1 + 0x1B0);
}

TEST_F(CellLoaderTest, AnEmptyCellGetsEmptyTablesAndAnEightByteSubBlock) {
    install({testkit::cell_block({})}, {{}});
    load_cell(0);
    EXPECT_EQ(u32_at(block()), 4u);
    const std::uint32_t offsets[5] = {24, 32, 40, 48, 56};
    for (std::uint32_t c = 0; c < 5; ++c) EXPECT_EQ(u32_at(block() + 4 + 4 * c), offsets[c]) << c;
    EXPECT_EQ(u32_at(chunk(3)), 0u);
    EXPECT_EQ(u32_at(chunk(3) + 4), 8u);
    EXPECT_TRUE(light_calls.empty());
}

// The extra tables are read with two loads, each of a count word and then the table. When
// either load fails the cell's table is empty: its models get no extra entry, and no word
// left on the game stack by earlier work is taken for a table.
TEST_F(CellLoaderTest, AFailedExtraTableLoadLeavesTheTableEmpty) {
    testkit::CellSources cell;
    cell.compact_models = {source_with(32, 0x08, 2, 0x10)};
    cell.full_models = {source_with(56, 0x28, 3, 0x30)};
    install({testkit::cell_block(cell)}, {{testkit::LevelBytes(8), testkit::LevelBytes(12)}});
    for (const std::size_t failing : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(failing);
        for (std::uint32_t at = stack_pointer - 0x1000; at < stack_pointer; at += 4) put_u32(at, 0x00000010);
        reads.clear();
        compact_calls.clear();
        full_calls.clear();
        failing_from = failing;
        load_cell(0);
        ASSERT_NE(u32_at(loader_request), fetched_) << "the cell is built all the same";
        ASSERT_EQ(compact_calls.size(), 1u);
        ASSERT_EQ(full_calls.size(), 1u);
        for (const LoaderCall* c : {&compact_calls[0], &full_calls[0]}) {
            EXPECT_EQ(c->args[3], 0u) << "extra entry";
            EXPECT_EQ(c->args[4], 0u) << "its size";
        }
    }
}

// Counts whose block does not fit in 32 bits (2^28 objects of 464 bytes wrap to nothing)
// fail the load as a failed allocation: the request keeps the fetched block.
TEST_F(CellLoaderTest, ABlockSizeBeyondThirtyTwoBitsFailsTheLoad) {
    testkit::ChunkedBlock huge;
    huge.add(testkit::byte_planar(32, {}));
    huge.add(testkit::byte_planar(56, {}));
    huge.add(testkit::LevelBytes::words({32, 0x10000000}));
    huge.add(testkit::byte_planar(76, {}));
    huge.add(testkit::ChunkedBlock{}.bytes());
    install({huge.bytes()}, {{}});
    load_cell(0);
    EXPECT_EQ(u32_at(loader_request), fetched_);
    EXPECT_TRUE(object_calls.empty());
    EXPECT_TRUE(compact_calls.empty());
}

// The fetched block is cartridge data: a source grid or sub-block that does not lie inside
// its chunk of the block fails the load as a failed allocation does, and the request keeps
// the fetched block.
TEST_F(CellLoaderTest, ASourceOutsideItsChunkFailsTheLoad) {
    testkit::ChunkedBlock cell;
    cell.add(testkit::byte_planar(32, std::vector{source_with(32, 0x08, 2, 0x10)}));
    cell.add(testkit::byte_planar(56, {}));
    cell.add(testkit::byte_planar(32, std::vector{object_source(1, 1.0f, 2.0f, 3.0f, 0)}));
    cell.add(testkit::byte_planar(76, std::vector{source_with(76, 0, 0, 0x50)}));
    cell.add(sub_block_with_data());
    const std::uint32_t compact = cell.offset_of(0), objects = cell.offset_of(2), sub = cell.offset_of(4);
    const std::uint32_t sub_end = sub + 4 + 4 * 2;  // the sub-block's own end offset word
    struct Case {
        const char* what;
        std::uint32_t at, value;  // a word of the cell block
        bool loads;
    };
    const Case cases[] = {
        {"well formed", compact + 4, 1, true},
        {"compact models one past their chunk", compact + 4, 2, false},
        {"a compact model stride past its source size", compact, 33, false},
        {"a compact model stride below it", compact, 31, true},
        {"a negative object count", objects + 4, 0xFFFFFFFF, false},
        {"objects at an offset wrapping in 32 bits", 4 + 4 * 2, 0xFFFFFFF8, false},
        {"the sub-block ending exactly at its chunk's end", sub_end, cell.offset_of(5) - sub, true},
        {"the sub-block ending one byte past it", sub_end, cell.offset_of(5) - sub + 1, false},
        {"the block's end past the fetched block", 4 + 4 * 5, 0xFFFFFF00, false},
        {"an offset table wrapping in 32 bits", 0, 0x40000000, false},
    };
    for (const Case& c : cases) {
        testkit::LevelBytes bytes = cell.bytes();
        bytes.u32(c.at, c.value);
        install({bytes}, {{testkit::LevelBytes(4)}});
        object_calls.clear();
        load_cell(0);
        EXPECT_EQ(u32_at(loader_request) != fetched_, c.loads) << c.what;
        EXPECT_EQ(object_calls.size(), c.loads ? 1u : 0u) << c.what;
    }
}

}  // namespace
