// Moves of one object across a synthetic level block (a floor, a low step and a wall)
// through the game's move with collision, once on the level's collision meshes and once on
// its display lists: moves per 16.7 ms frame of 60 Hz (the limit is one move per frame for
// each moving object). Each walk lands the object, crosses the floor, climbs the step and
// slides along the wall in steps of one unit.

#include <cstdint>

#include <benchmark/benchmark.h>

#include "fastest_round.hpp"
#include "game_memory.hpp"
#include "synthetic_level.hpp"
#include "testkit/fakes.hpp"
#include "vexo/memory.hpp"

namespace {

namespace sy = routines_test::synthetic;

constexpr std::uint32_t stack_pointer = 0x80FF0000;
constexpr double frame_us = 1e6 / 60.0;
constexpr int moves_per_walk = 80;

std::uint8_t* bench_rdram() {
    static std::uint8_t* const rdram = bench_game::rdram_with_game_sections();
    return rdram;
}

void walk(std::uint8_t* rdram, MipsContext& ctx) {
    sy::place_mover(rdram, -30.0f, 2.0f, 0.0f);
    sy::move(rdram, ctx, -30.0f, -1.0f, 0.0f, sy::walk_bits);
    for (int i = 0; i < moves_per_walk - 1; ++i) {
        const float x = vexo::load_f32(rdram, sy::mover + 0x08);
        const float y = vexo::load_f32(rdram, sy::mover + 0x0C);
        const float z = vexo::load_f32(rdram, sy::mover + 0x10);
        sy::move(rdram, ctx, x + 1.0f, y, z + 0.25f, sy::walk_bits | sy::keep_floor);
    }
}

void BM_MovesAcrossTheBlock(benchmark::State& state, sy::Geometry geometry) {
    std::uint8_t* rdram = bench_rdram();
    if (rdram == nullptr) return state.SkipWithError("could not reserve the RDRAM range");
    testkit::FakeSet stand_ins;
    sy::install(rdram, stand_ins, geometry);
    MipsContext ctx = bench_game::fresh_context(stack_pointer);
    for (auto _ : state) {
        walk(rdram, ctx);
        benchmark::ClobberMemory();
    }
    // The walk must have climbed the step and stopped at the wall.
    const float x = vexo::load_f32(rdram, sy::mover + 0x08);
    if (!(x > sy::step_end_x && x < sy::wall_x)) return state.SkipWithError("the walk did not reach the wall");
    const double fastest = fastest_round_seconds(10, [&] {
        walk(rdram, ctx);
        benchmark::ClobberMemory();
    });
    const double move_us = fastest * 1e6 / moves_per_walk;
    state.counters["move_us"] = move_us;
    state.counters["moves_per_frame"] = frame_us / move_us;
    state.counters["moves_per_frame_limit"] = 1.0;
}

}  // namespace

BENCHMARK_CAPTURE(BM_MovesAcrossTheBlock, collision_meshes, sy::Geometry::collision_mesh)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false);
BENCHMARK_CAPTURE(BM_MovesAcrossTheBlock, display_lists, sy::Geometry::display_lists)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false);
