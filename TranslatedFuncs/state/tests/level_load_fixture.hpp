#pragma once
// A stand-in resource cache for the level load's tests: cartridge addresses are RDRAM
// addresses of bytes the test lays out, a load answers a handle {data, size} on those bytes
// (in place, as an unpacked block would lie), and every load and release is recorded.
// Blocks are laid out as the level keeps them: a count word, count + 1 offsets, the entries.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "game/functions.hpp"
#include "testkit/game_test.hpp"
#include "vexo/memory.hpp"
#include "vexo/native_args.hpp"

namespace level_load_fixture {

constexpr std::uint32_t world = 0x8013DC70;
constexpr std::uint32_t handles = 0x80600000;
constexpr std::uint32_t handle_size = 28;

struct Load {
    std::uint32_t address = 0, size = 0, routine = 0, tag = 0, owner = 0;
    std::uint32_t index = 0;  // the entry, for loads of a table entry
};

class LevelLoadTest : public testkit::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        fake(game::res_load_counted, [this](std::uint8_t*, MipsContext* c) { counted(c); });
        fake(game::res_load_counted_b, [this](std::uint8_t*, MipsContext* c) { counted(c); });
        fake(game::res_load_table_entry, [this](std::uint8_t* rd, MipsContext* c) {
            const std::uint32_t table = vexo::arg_u32(c, 0), index = vexo::arg_u32(c, 1), base = vexo::arg_u32(c, 2);
            const std::uint32_t from = u32_at(table + 4 + 4 * index), to = u32_at(table + 8 + 4 * index);
            Load load{base + from, to - from, vexo::stack_arg_u32(rd, c, 0), vexo::stack_arg_u32(rd, c, 1),
                      vexo::arg_u32(c, 3), index};
            entry_loads.push_back(load);
            vexo::return_s32(c, static_cast<std::int32_t>(handle(load.address, load.size)));
        });
        fake(game::res_get, [this](std::uint8_t* rd, MipsContext* c) {
            Load load{vexo::arg_u32(c, 1), vexo::arg_u32(c, 2), vexo::stack_arg_u32(rd, c, 1),
                      vexo::stack_arg_u32(rd, c, 2), vexo::stack_arg_u32(rd, c, 0), 0};
            gets.push_back(load);
            const bool refused = refused_address != 0 && load.address == refused_address;
            vexo::return_s32(c, refused ? 0 : static_cast<std::int32_t>(handle(load.address, load.size)));
        });
        fake(game::mem_free_block, [this](std::uint8_t*, MipsContext* c) { released.push_back(vexo::arg_u32(c, 0)); });
    }

    // A handle on `size` bytes at `data`.
    std::uint32_t handle(std::uint32_t data, std::uint32_t size) {
        const std::uint32_t h = handles + handle_size * handle_count++;
        put_u32(h, data);
        put_u32(h + 4, size);
        return h;
    }

    // A block of entries at `at`: the count, the offsets, then the entries' words; v0 the
    // offset of each entry.
    std::vector<std::uint32_t> put_block(std::uint32_t at, const std::vector<std::vector<std::uint32_t>>& entries) {
        const auto n = static_cast<std::uint32_t>(entries.size());
        std::vector<std::uint32_t> offsets;
        std::uint32_t offset = 4 + 4 * (n + 1);
        put_u32(at, n);
        for (std::uint32_t i = 0; i < n; ++i) {
            offsets.push_back(offset);
            put_u32(at + 4 + 4 * i, offset);
            for (std::uint32_t k = 0; k < entries[i].size(); ++k) put_u32(at + offset + 4 * k, entries[i][k]);
            offset += 4 * static_cast<std::uint32_t>(entries[i].size());
        }
        put_u32(at + 4 + 4 * n, offset);
        return offsets;
    }

    std::vector<Load> entry_loads, gets;
    std::vector<std::uint32_t> released;
    std::uint32_t refused_address = 0;
    bool counted_fails = false;

private:
    // The counted table of an item is the item's own bytes.
    void counted(MipsContext* c) {
        if (counted_fails) {
            vexo::return_s32(c, 0);
            return;
        }
        put_u32(vexo::arg_u32(c, 0), vexo::arg_u32(c, 1));
        vexo::return_s32(c, static_cast<std::int32_t>(handle(vexo::arg_u32(c, 1), 0)));
    }

    std::uint32_t handle_count = 0;
};

}  // namespace level_load_fixture
