// One frame of the playing screen: the scene's frame with the view pass for one camera over
// a level of 64 resident grid cells holding 64 models and 128 objects, and the camera pass of
// the frame's end, in microseconds per frame beside the 16.7 ms of a 60 Hz frame (the limit).
// The cells are resident in the resource cache, so no thread runs; the models carry no model
// file, so the frame decides what to draw and writes the views but loads no model data.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include <benchmark/benchmark.h>

#include "../TranslatedFuncs/support/abi.hpp"
#include "fastest_round.hpp"
#include "game/functions.hpp"
#include "game_memory.hpp"
#include "game/tables.hpp"
#include "game/variables.hpp"
#include "testkit/fakes.hpp"
#include "testkit/level_data.hpp"
#include "testkit/level_scenes.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"
#include "vexo/rdram.hpp"
#include "vexo/runtime.hpp"

namespace {

constexpr std::uint32_t stack_pointer = 0x80FF0000;
constexpr std::uint32_t world = 0x8013DC70;
constexpr std::uint32_t arena = 0x80500000;
constexpr std::uint32_t cell_blocks = 0x80600000;  // the resident run-time cell blocks
constexpr std::uint32_t cell_block_stride = 0x800;
constexpr std::uint32_t sources = 0x806F0000;
constexpr std::uint32_t requests = 0x80700000;
constexpr std::uint32_t headers = 0x80710000;
constexpr std::uint32_t memory_size_word = 0x80000318;
constexpr std::uint32_t heap_region = 0x801280A0;
constexpr std::uint32_t heap_start = 0x80190000;
constexpr std::uint32_t heap_end = 0x80400000;
constexpr std::uint32_t matrices = 0x80800000;
constexpr std::uint32_t camera = 0x80760000;
constexpr std::uint32_t sequence = 0x80770000;
constexpr std::uint32_t frame_record = 0x80771000;
constexpr std::uint32_t display_list = 0x80E00000;
constexpr std::uint32_t camera_set = 0x801647C0;
constexpr std::uint32_t manager_lock = 0x80128018;

constexpr std::int32_t grid_side = 8;  // 64 cells
constexpr float cell_size = 100.0f;
constexpr std::uint32_t objects_per_cell = 2;
constexpr std::uint32_t model_record_size = 312;
constexpr std::uint32_t object_record_size = 464;
constexpr std::uint32_t record_flags = 0x124;  // u16 of both records
constexpr std::uint16_t no_model = 0x40;
constexpr double frame_limit_us = 1e6 / 60.0;

std::uint8_t* bench_rdram() {
    static std::uint8_t* const rdram = bench_game::rdram_with_game_sections();
    return rdram;
}

std::uint32_t call(std::uint8_t* rdram, MipsContext& ctx, MipsFunction f, std::initializer_list<std::uint32_t> args) {
    return game::abi::call(rdram, &ctx, f, args);
}

// Routines the frame reaches that are not built yet (the player, effect and behaviour code
// among them) do nothing here.
void stand_in_missing(testkit::FakeSet& fakes) {
    const testkit::Fake nothing = [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); };
    for (MipsFunction f : {game::warp_slots_update, game::fx_list_update, game::players_frame_clear,
                           game::players_update_submodels, game::players_collect, game::players_run_view_routines,
                           game::fx_draw_setup, game::rec_init_slots, game::view_draw_player_bodies,
                           game::view_draw_player_submodels, game::view_draw_timer_text, game::obj_kind_predicate}) {
        fakes.replace(f, nothing);
    }
}

// The level data: an 8 x 8 grid whose cell table gives each cell's cartridge address, the
// key under which its data is cached; world entry 0 is the type of every model and object.
void install_level(std::uint8_t* rdram) {
    std::vector<testkit::CellSources> cells(grid_side * grid_side);
    testkit::LevelData data;
    data.type_data.push_back(testkit::LevelBytes(16));
    data.world_entries.push_back(testkit::LevelBytes::words({0, 0x101, 0x101, 0, 0, 0, 0, 0}));
    testkit::LevelDirectory dir;
    dir.regions.push_back(testkit::LevelBytes(136));
    dir.entries[4] = testkit::cell_grid_block({grid_side, grid_side, 0.0f, 0.0f, cell_size});
    dir.entries[5] = testkit::cell_data_block(cells);
    data.levels.push_back(dir);
    testkit::LevelPlacement at;
    at.world_record = world;
    at.arena = arena;
    testkit::install_level_data(rdram, data, at);
}

// Writes a record source and returns its address.
std::uint32_t put_source(std::uint8_t* rdram, const testkit::LevelBytes& bytes) {
    vexo::copy_to_rdram(rdram, sources, bytes.data().data(), bytes.size());
    return sources;
}

// The run-time block of one cell as the cell loader leaves it: a model and two objects at
// the cell's centre, no light volumes and an empty sub-block.
void build_cell_block(std::uint8_t* rdram, MipsContext& ctx, std::uint32_t block, float x, float z) {
    constexpr std::uint32_t models = 24, objects = models + 8 + model_record_size;
    constexpr std::uint32_t volumes = objects + 8 + objects_per_cell * object_record_size;
    constexpr std::uint32_t sub_block = volumes + 8, end = sub_block + 8;
    const std::uint32_t words[] = {4, models, objects, volumes, sub_block, end};
    for (std::uint32_t i = 0; i < 6; ++i) vexo::store_u32(rdram, block + 4 * i, words[i]);
    const std::uint32_t tables[][2] = {
        {model_record_size, 1}, {object_record_size, objects_per_cell}, {192, 0}, {0, 8}};
    const std::uint32_t offsets[] = {models, objects, volumes, sub_block};
    for (std::uint32_t c = 0; c < 4; ++c) {
        vexo::store_u32(rdram, block + offsets[c], tables[c][0]);
        vexo::store_u32(rdram, block + offsets[c] + 4, tables[c][1]);
    }
    const std::uint32_t records = 0;

    testkit::LevelBytes model(testkit::full_model_source_size);
    model.f32(0x04, x).f32(0x0C, z).f32(0x10, 1.0f).f32(0x14, 1.0f).f32(0x18, 1.0f).u16(0x2A, 0xFFFF).u8(0x32, 127);
    for (std::uint32_t axis = 0; axis < 3; ++axis) model.u16(0x1C + 2 * axis, 0xC120).u16(0x22 + 2 * axis, 0x4120);
    const std::uint32_t m = block + models + 8;
    call(rdram, ctx, game::lvlobj_init_full, {m, put_source(rdram, model), 0, 0, 0, records});
    vexo::store_u16(rdram, m + record_flags, vexo::load_u16(rdram, m + record_flags) | no_model);

    for (std::uint32_t k = 0; k < objects_per_cell; ++k) {
        testkit::LevelBytes object(testkit::object_source_size);
        object.f32(0x04, x + 20.0f * static_cast<float>(k)).f32(0x0C, z).f32(0x10, 10.0f).u16(0x16, 0xFFFF);
        const std::uint32_t o = block + objects + 8 + object_record_size * k;
        call(rdram, ctx, game::obj_model_init, {o, put_source(rdram, object), 0, records});
        vexo::store_u16(rdram, o + record_flags, vexo::load_u16(rdram, o + record_flags) | no_model);
    }
}

// Every cell's block resident in the resource cache under its cartridge address.
void make_cells_resident(std::uint8_t* rdram, MipsContext& ctx) {
    vexo::store_u32(rdram, memory_size_word, 0x400000);
    call(rdram, ctx, game::mem_init, {heap_region, heap_start, heap_end - heap_start});
    call(rdram, ctx, game::lock_init, {manager_lock});
    call(rdram, ctx, game::res_hash_init, {1024});
    const std::uint32_t table = vexo::load_u32(rdram, world + 0x68);
    const std::uint32_t base = vexo::load_u32(rdram, world + 0x34);
    for (std::uint32_t i = 0; i < grid_side * grid_side; ++i) {
        const std::uint32_t block = cell_blocks + cell_block_stride * i;
        const float x = cell_size * (static_cast<float>(i % grid_side) + 0.5f);
        const float z = cell_size * (static_cast<float>(i / grid_side) + 0.5f);
        build_cell_block(rdram, ctx, block, x, z);
        const std::uint32_t r = requests + 44 * i, h = headers + 28 * i;
        vexo::store_u32(rdram, h, block);
        vexo::store_u32(rdram, r, h);
        vexo::store_u32(rdram, r + 0x0C, 0x7FFFFFFF);
        call(rdram, ctx, game::res_hash_insert, {base + vexo::load_u32(rdram, table + 4 + 4 * i), r});
    }
}

// One active camera whose view takes in the whole grid, on a 320 x 240 screen, with the
// frame's matrix pool, display list and frame record.
void place_camera(std::uint8_t* rdram) {
    vexo::store_u32(rdram, 0x801149E0, 320);
    vexo::store_u32(rdram, 0x801149E4, 240);
    vexo::store_u32(rdram, 0x80114960, sequence);
    vexo::store_u32(rdram, 0x800FAC90, 0xFFFFFFFF);
    vexo::store_u32(rdram, 0x800FACBC, 0xFFFFFFFF);
    vexo::store_u32(rdram, camera_set + 0x20, camera);
    vexo::store_u32(rdram, camera_set + 0x30, 1);
    vexo::store_u32(rdram, camera + 0x7C, 1);
    const float far = cell_size * grid_side + 10.0f;
    for (const std::uint32_t box : {0x350u, 0x368u}) {
        const float corners[] = {-10.0f, -100.0f, -10.0f, far, 200.0f, far};
        for (std::uint32_t i = 0; i < 6; ++i) vexo::store_f32(rdram, camera + box + 4 * i, corners[i]);
    }
    vexo::store_f32(rdram, camera + 0x29C, 320.0f);
    vexo::store_f32(rdram, camera + 0x2A0, 240.0f);
    vexo::store_u32(rdram, 0x8013DC68, frame_record);
    vexo::store_u32(rdram, world + 0x128, matrices);
    vexo::store_u32(rdram, world + 0x128 + 4, 400);
}

// Returns the bytes of commands the frame wrote.
std::uint32_t run_frame(std::uint8_t* rdram, MipsContext& ctx) {
    vexo::store_u32(rdram, game::variables::display_list_pointer, display_list);
    call(rdram, ctx, game::scene_frame, {world});
    call(rdram, ctx, game::view_cameras_update, {camera_set});
    return vexo::load_u32(rdram, game::variables::display_list_pointer) - display_list;
}

void BM_SceneFrameOneView(benchmark::State& state) {
    std::uint8_t* rdram = bench_rdram();
    if (rdram == nullptr) return state.SkipWithError("could not reserve the RDRAM range");
    testkit::FakeSet fakes;
    stand_in_missing(fakes);
    MipsContext ctx = bench_game::fresh_context(stack_pointer);
    install_level(rdram);
    make_cells_resident(rdram, ctx);
    place_camera(rdram);

    // The first frame's camera pass gives the second its view.
    run_frame(rdram, ctx);
    std::uint32_t bytes = run_frame(rdram, ctx);
    if (vexo::load_u32(rdram, world + 0x15C0) != grid_side * grid_side)
        return state.SkipWithError("the frame did not take in every cell");
    // The world pass marks each model it looks at with its cell's cache handle.
    for (std::uint32_t i = 0; i < grid_side * grid_side; ++i) {
        const std::uint32_t model = cell_blocks + cell_block_stride * i + 24 + 8;
        if (vexo::load_u32(rdram, model + 0x28) != headers + 28 * i)
            return state.SkipWithError("the world pass passed over a cell's model");
    }
    for (auto _ : state) {
        bytes = run_frame(rdram, ctx);
        benchmark::ClobberMemory();
    }
    constexpr int frames_per_round = 20;
    const double seconds = fastest_round_seconds(10, [&] {
        for (int i = 0; i < frames_per_round; ++i) benchmark::DoNotOptimize(run_frame(rdram, ctx));
    });
    state.counters["us/frame"] = seconds * 1e6 / frames_per_round;
    state.counters["us/frame_limit"] = frame_limit_us;
    state.counters["bytes/frame"] = bytes;
}

}  // namespace

BENCHMARK(BM_SceneFrameOneView)->Unit(benchmark::kMicrosecond);
