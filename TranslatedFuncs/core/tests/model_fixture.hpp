/*
 * Builds, in RDRAM, one object, a model file head, its entry table and four range blocks. It also
 * installs fakes so the game's resource calls resolve against a map instead of real loads. Every
 * block header comes from new_block in creation order, and each points at its own memory area.
 * Blocks made in SetUp therefore come before any a test adds, and all share one counter. res_get
 * answers from `resident` and appends every request to `loads`. Frees, pair releases, variant
 * picks and table loads go into `freed`, `released` and `log`. A test makes a load fail by erasing
 * its key from `resident` before the call.
 */
#pragma once
// Fixture for the model resource tests: a resource cache of fakes over blocks the test puts
// in RDRAM, keyed by cartridge address, and a synthetic model file.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "../heap_records.hpp"
#include "../model_records.hpp"
#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/native_args.hpp"

namespace model_test {

namespace o = game::model::object;

inline constexpr std::uint32_t obj = 0x80200000;
inline constexpr std::uint32_t type = 0x80200400;
inline constexpr std::uint32_t file = 0x00100000;       // cartridge address of the model file
// The table lies 0x40 into the file, which is the offset that entry 1 of the head's table holds.
inline constexpr std::uint32_t entry_table = file + 0x40;
inline constexpr std::uint32_t model_data = 0x00180000;  // cartridge address of the model data
inline constexpr std::uint32_t headers = 0x80300000;     // 32 bytes apart
inline constexpr std::uint32_t memory = 0x80400000;      // 0x1000 bytes per block

// Entry table offsets (relative to the table): ranges 0..3, then the end.
inline constexpr std::uint32_t range_offsets[5] = {0x100, 0x180, 0x200, 0x300, 0x340};

// For example, range 2 is at 0x00100040 + 0x200 = 0x00100240, and its size is 0x300 - 0x200 =
// 0x100. Only 0 to 3 are valid. range_size(3) uses the end offset 0x340 and gives 0x40.
inline std::uint32_t range_address(std::uint32_t i) { return entry_table + range_offsets[i]; }
inline std::uint32_t range_size(std::uint32_t i) { return range_offsets[i + 1] - range_offsets[i]; }

// Fields are in the order the res_get fake reads them. The key, size and flags come from a0, a2
// and a3. The job argument, job and synchronous flag come from stack words at sp+0x10, sp+0x14 and
// sp+0x1C.
struct Load {
    std::uint32_t key, size, flags, job_argument, job, synchronous;
};

class ModelTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (HasFatalFailure()) return;
        put_u32(obj + o::type, type);
        put_u32(obj + o::file, file);
        put_u32(obj + o::data, model_data);
        put_u32(obj + o::data_size, 0x800);
        // Entry 0xFFFFFFFF matches no real entry, so the first switch in a test always reads the
        // file head.
        put_u32(obj + o::entry, 0xFFFFFFFF);
        // The file's head: entry 1 of its offset table leads to the entry table.
        head_block = block_for(file);
        put_words(mem_of(head_block), {4, 0x20, 0x40, 0x60, 0x80, 0xA0});
        // The entry table: four ranges.
        table_block = new_block();
        put_words(mem_of(table_block), {4, range_offsets[0], range_offsets[1], range_offsets[2], range_offsets[3],
                                        range_offsets[4]});
        // Each range block is resident under its cartridge address, so
        // `resident.erase(range_address(i))` makes that range's load return 0.
        for (std::uint32_t i = 0; i < 4; ++i) range_blocks[i] = block_for(range_address(i));
        install_fakes();
    }

    // Header n is at headers + 32*n and points at memory + 0x1000*n. For example, the third call
    // gives header 0x80300040 with memory 0x80402000. Headers are never reused, and the new block
    // is not made resident.
    std::uint32_t new_block() {
        const std::uint32_t header = headers + 32 * next_block;
        put_u32(header + game::heap::block::mem, memory + 0x1000 * next_block);
        ++next_block;
        return header;
    }

    // A resident block under the key.
    std::uint32_t block_for(std::uint32_t key) {
        const std::uint32_t header = new_block();
        resident[key] = header;
        return header;
    }

    std::uint32_t mem_of(std::uint32_t header) { return u32_at(header + game::heap::block::mem); }

    void put_words(std::uint32_t addr, std::initializer_list<std::uint32_t> words) {
        for (std::uint32_t w : words) {
            put_u32(addr, w);
            addr += 4;
        }
    }

    void install_fakes() {
        // The fake checks that a1 equals the key in a0. It returns the resident header, or 0 when
        // the key is absent.
        fake(game::res_get, [this](std::uint8_t* mem, MipsContext* ctx) {
            const std::uint32_t sp = static_cast<std::uint32_t>(ctx->gpr[vexo::reg::sp]);
            const Load load{arg(ctx, 0), arg(ctx, 2), arg(ctx, 3), vexo::load_u32(mem, sp + 0x10),
                            vexo::load_u32(mem, sp + 0x14), vexo::load_u32(mem, sp + 0x1C)};
            EXPECT_EQ(arg(ctx, 1), load.key) << "the key is the cartridge address";
            loads.push_back(load);
            const auto found = resident.find(load.key);
            vexo::return_s32(ctx, found == resident.end() ? 0 : static_cast<std::int32_t>(found->second));
        });
        // Returns found_model, which stays 0 unless a test sets it.
        fake(game::res_find, [this](std::uint8_t*, MipsContext* ctx) {
            log.push_back("find");
            vexo::return_s32(ctx, static_cast<std::int32_t>(found_model));
        });
        // On success the fake writes the table's memory address through the pointer in a0 and
        // returns the table header. With table_loads false it writes nothing and returns 0.
        fake(game::res_load_counted_b, [this](std::uint8_t* mem, MipsContext* ctx) {
            EXPECT_EQ(arg(ctx, 1), entry_table);
            log.push_back("load table");
            if (!table_loads) {
                vexo::return_s32(ctx, 0);
                return;
            }
            vexo::store_u32(mem, arg(ctx, 0), mem_of(table_block));
            vexo::return_s32(ctx, static_cast<std::int32_t>(table_block));
        });
        fake(game::mem_free_block, [this](std::uint8_t*, MipsContext* ctx) { freed.push_back(arg(ctx, 0)); });
        // `released` is overwritten on each call, so it holds only the last pair. The log notes
        // whether the second word was non-zero.
        fake(game::mem_pair_release, [this](std::uint8_t*, MipsContext* ctx) {
            log.push_back("pair release " + std::to_string(arg(ctx, 1) != 0));
            released = {arg(ctx, 0), arg(ctx, 1)};
        });
        // Returns the given header's memory plus 0x10. Tests treat that address as where the
        // variant lies.
        fake(game::block_select_variant, [this](std::uint8_t*, MipsContext* ctx) {
            log.push_back("select " + std::to_string(arg(ctx, 1)));
            vexo::return_s32(ctx, static_cast<std::int32_t>(mem_of(arg(ctx, 0)) + 0x10));
        });
    }

    static std::uint32_t arg(const MipsContext* ctx, unsigned n) { return vexo::arg_u32(ctx, n); }

    std::uint32_t head_block = 0, table_block = 0;
    std::uint32_t range_blocks[4] = {};
    std::uint32_t next_block = 0;
    std::uint32_t found_model = 0;
    bool table_loads = true;
    std::map<std::uint32_t, std::uint32_t> resident;
    std::vector<Load> loads;
    std::vector<std::uint32_t> freed;
    std::vector<std::uint32_t> released;
    std::vector<std::string> log;
};

}  // namespace model_test
