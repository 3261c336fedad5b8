// Path searches of the computer player over a synthetic 16 x 16 grid graph (256 nodes, two-way
// links to the four neighbours, a wall across most of the middle column): corner to corner
// through the game's search, as searches per 16.7 ms frame of 60 Hz. The limit is four
// searches in one frame: every computer-driven player of a four-player match planning its
// path again in the same frame.

#include <cstdint>

#include <benchmark/benchmark.h>

#include "../TranslatedFuncs/support/abi.hpp"
#include "../TranslatedFuncs/world/nav_graph_records.hpp"
#include "fastest_round.hpp"
#include "game/functions.hpp"
#include "game_memory.hpp"
#include "nav_grid.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"

namespace {

namespace ng = game::nav_graph;

constexpr std::uint32_t stack_pointer = 0x80FF0000;
constexpr std::uint32_t mover = 0x80780000;
constexpr double frame_us = 1e6 / 60.0;
constexpr double searches_per_frame_limit = 4.0;
constexpr nav_grid::Grid grid{.width = 16, .depth = 16, .spacing = 100.0f, .wall_column = 8};

std::uint8_t* bench_rdram() {
    static std::uint8_t* const rdram = bench_game::rdram_with_game_sections();
    return rdram;
}

// The search's cartridge constants: "not yet set" estimates and open-set scan start, no
// surcharge (no node of the grid is costly).
void put_constants(std::uint8_t* rdram) {
    for (std::uint32_t c : {ng::constants::estimate_start, ng::constants::estimate_link_start,
                            ng::constants::open_sentinel, ng::constants::open_best}) {
        vexo::store_f32(rdram, c, 1.0e30f);
    }
    vexo::store_f32(rdram, ng::constants::costly_surcharge, 0.0f);
}

std::uint32_t search(std::uint8_t* rdram, MipsContext& ctx) {
    return game::abi::call(rdram, &ctx, game::objb_path_between,
                           {ng::holder, nav_grid::node_index(grid, 0, 0), nav_grid::node_index(grid, 15, 0), mover});
}

void BM_PathBetweenOnA256NodeGrid(benchmark::State& state) {
    std::uint8_t* rdram = bench_rdram();
    if (rdram == nullptr) return state.SkipWithError("could not reserve the RDRAM range");
    nav_grid::build_grid(rdram, grid);
    put_constants(rdram);
    for (std::uint32_t at = 0; at < 0x400; at += 4) vexo::store_u32(rdram, mover + at, 0);
    MipsContext ctx = bench_game::fresh_context(stack_pointer);
    for (auto _ : state) {
        benchmark::DoNotOptimize(search(rdram, ctx));
        benchmark::ClobberMemory();
    }
    if (search(rdram, ctx) != 1 ||
        vexo::load_u32(rdram, ng::holder + ng::found_node) != nav_grid::node_index(grid, 15, 0)) {
        return state.SkipWithError("the search did not reach the far corner");
    }
    const double fastest = fastest_round_seconds(20, [&] {
        search(rdram, ctx);
        benchmark::ClobberMemory();
    });
    state.counters["search_us"] = fastest * 1e6;
    state.counters["searches_per_frame"] = frame_us / (fastest * 1e6);
    state.counters["searches_per_frame_limit"] = searches_per_frame_limit;
}

}  // namespace

BENCHMARK(BM_PathBetweenOnA256NodeGrid)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(false);
