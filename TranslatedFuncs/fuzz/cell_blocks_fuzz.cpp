// Feeds arbitrary bytes to the cell loader: the input is a cell index (a word) and the cell
// block a load from the cartridge left in a heap block, byte-planar sources and sub-block
// as the level data stores them. A fixed level (its scene header, element entries, floor
// records and pick-up bits) is installed as the world and scene set-ups leave it, and the
// loader's completion routine then builds the run-time cell block. It must end, leave the
// request with a whole block, and leave no sanitizer report.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "../support/abi.hpp"
#include "game/functions.hpp"
#include "level_image.hpp"
#include "loader_sandbox.hpp"
#include "testkit/fakes.hpp"
#include "testkit/level_cells.hpp"
#include "testkit/level_data.hpp"
#include "vexo/memory.hpp"

namespace {

constexpr loader_fuzz::LevelImagePlacement placement{};
constexpr std::uint32_t cells_in_level = 3;
constexpr std::uint32_t extra_entries = 4;

// The level every input is loaded into; its cell blocks are the seed writer's concern.
testkit::LevelData cell_level() {
    testkit::LevelData data;
    data.levels.resize(1);
    data.type_data = {testkit::LevelBytes(16), testkit::LevelBytes(24), testkit::LevelBytes(8), testkit::LevelBytes(40)};
    testkit::LevelDirectory& level = data.levels[0];
    level.groups = {{0.0f, 0.0f, 1.0f, 1.0f, {testkit::FloorTriangle{}, testkit::FloorTriangle{}}}};
    level.flags.primary[1] = testkit::LevelBytes(4).u8(0, 0x5A);
    testkit::ChunkedBlock cells, extras;
    for (std::uint32_t c = 0; c < cells_in_level; ++c) {
        cells.add(testkit::cell_block({}));
        testkit::ChunkedBlock table;
        for (std::uint32_t e = 0; e < extra_entries * c; ++e) table.add(testkit::LevelBytes(4 + 4 * e));
        extras.add(table);
    }
    level.entries[0] = testkit::LevelBytes(8).f32(0, 0.25f);  // the scene header starts with the scale
    level.entries[5] = cells.bytes();
    level.entries[13] = extras.bytes();
    return data;
}

// The level's cartridge image from its master directory on, made once.
const std::vector<std::uint8_t>& level_image() {
    static const std::vector<std::uint8_t> image = [] {
        constexpr std::uint32_t master_entries = 20;
        loader_fuzz::Sandbox& sandbox = loader_fuzz::Sandbox::instance();
        std::vector<std::uint8_t> bytes;
        sandbox.run([&](MipsContext*) {
            const testkit::LevelPlacement at{};
            const testkit::InstalledLevel installed = testkit::install_level_data(sandbox.rdram(), cell_level(), at);
            const auto image = installed.cartridge_bytes(at.cartridge, installed.master_entry_address(master_entries) - at.cartridge);
            bytes.assign(image.begin(), image.end());
        });
        return bytes;
    }();
    return image;
}

// The slot set-up of a new record is not built yet; the cell objects' builder calls it
// first thing, and nothing the loader reads depends on it.
void stand_in_for_unbuilt_routines() {
    static testkit::FakeSet* const fakes = [] {
        auto* set = new testkit::FakeSet();
        set->replace(game::rec_init_slots, [](std::uint8_t*, MipsContext*) {});
        return set;
    }();
    (void)fakes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    stand_in_for_unbuilt_routines();
    std::uint32_t cell;
    std::memcpy(&cell, data, 4);
    const std::span<const std::uint8_t> block(data + 4, size - 4);
    const std::vector<std::uint8_t>& image = level_image();

    loader_fuzz::Sandbox& sandbox = loader_fuzz::Sandbox::instance();
    std::uint8_t* const rdram = sandbox.rdram();
    static std::uint32_t used_arena_end = placement.arena;
    sandbox.run([&](MipsContext* ctx) {
        std::memset(vexo::host_ptr(rdram, placement.arena), 0, used_arena_end - placement.arena);
        loader_fuzz::InstalledLevelImage level;
        const bool installed = loader_fuzz::install_level_image(rdram, image, 0, placement, level);
        used_arena_end = level.arena_end;
        loader_fuzz::require(installed, "the fixed level could not be installed");
        const std::uint32_t request = sandbox.loaded_request(ctx, block);
        if (request == 0) return;
        // The cells' extra tables are read from the cartridge through the DMA service, which
        // the sandbox does not run: with every request record taken their load fails, and
        // the loader goes on with an empty table as it does when that load fails in the game.
        while (game::abi::call(rdram, ctx, game::res_request_take, {}) != 0) {
        }
        game::abi::call(rdram, ctx, game::scene_cell_load_cb, {cell % cells_in_level, request});
        const std::uint32_t header = vexo::load_u32(rdram, request);
        loader_fuzz::require(header != 0, "the request lost its block");
        const std::uint32_t mem = vexo::load_u32(rdram, header);
        const std::uint32_t bytes = vexo::load_u32(rdram, header + 4);
        loader_fuzz::require(mem >= loader_fuzz::heap_start && std::uint64_t{mem} + bytes <= loader_fuzz::heap_end,
                             "the cell block lies outside the heap");
    });
    return 0;
}
