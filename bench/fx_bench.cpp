// One frame of effect elements: the element update of 128 live elements of mixed kinds
// (flying, stuck, riding a target, falling after an impact, growing linearly), in
// microseconds beside the 16.7 ms of a 60 Hz frame (the limit). The flying elements sweep
// their frame's flight through a synthetic level block (a floor, a low step and a wall,
// the routines tests' block on its collision meshes); each frame they set out again from
// their launch points, so every frame meets the same walls and floor. The two reactions to an
// object hit (they spawn effects) get stand-ins that change nothing. A second benchmark runs the
// per-frame walk and the effects' draw pass over the same 128 elements, all live, reported as a
// share of the frame.

#include <array>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "fastest_round.hpp"
#include "game/functions.hpp"
#include "game/variables.hpp"
#include "game_memory.hpp"
#include "support/abi.hpp"
#include "synthetic_level.hpp"
#include "testkit/fakes.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/native_args.hpp"
#include "vexo/rdram.hpp"
#include "vexo/runtime.hpp"

namespace {

constexpr std::uint32_t stack_pointer = 0x80FF0000;
constexpr std::uint32_t pool = 0x8013F838;
constexpr std::uint32_t element_size = 520;
constexpr std::uint32_t element_count = 128;
constexpr std::uint32_t curve_definition = 0x80500000;
constexpr std::uint32_t linear_definition = 0x80500040;
constexpr std::uint32_t empty_tables = 0x80500100;  // every table of both definitions but the reactions: zeros
constexpr std::uint32_t reactions = 0x80500300;     // zeros, but the impact rows 15 and 17 react with nothing
constexpr std::uint32_t carrier = 0x80510000;
constexpr std::uint32_t carrier_type = 0x80510400;
constexpr std::uint32_t large_record = 0x80520000;
constexpr double frame_limit_us = 1e6 / 60.0;

constexpr std::uint32_t element_type = 0x80510800;   // kind 0, all zeros: elements sweep as points
constexpr std::uint32_t collision_settings = 0x1BC;  // the element's own sweep filter
constexpr std::uint32_t level_blocks = 0x4000;
constexpr std::uint8_t slide = 2;

// The game's code sections are mapped: the level sweep sorts through callbacks by address.
std::uint8_t* bench_rdram() {
    static std::uint8_t* const rdram = bench_game::rdram_with_game_sections();
    return rdram;
}

// An element that hits a level model reacts by spawning effects, whose tables this frame
// does not lay out: those two reactions are stood in, built or not.
void stand_in_object_reactions(testkit::FakeSet& fakes) {
    for (MipsFunction reaction : {game::fx_element_hit_object, game::fx_element_hit_object_plain})
        fakes.replace(reaction, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
}

void put_vec(std::uint8_t* rdram, std::uint32_t at, float x, float y, float z) {
    vexo::store_f32(rdram, at, x);
    vexo::store_f32(rdram, at + 4, y);
    vexo::store_f32(rdram, at + 8, z);
}

void put_constants(std::uint8_t* rdram) {
    vexo::store_f32(rdram, 0x80104E78, 1.0f);  // frame step
    vexo::store_f32(rdram, 0x80104E80, 1.0f);  // effect time scale
    vexo::store_u32(rdram, 0x80126FE0, 0x80126FF0);
    for (std::uint32_t at = 0x800FA788; at <= 0x800FA7C4; at += 4) vexo::store_f32(rdram, at, 1.0f);
    vexo::store_f32(rdram, 0x800FA7BC, 100.0f);  // curve caps
    vexo::store_f32(rdram, 0x800FA7C0, 100.0f);
    vexo::store_f32(rdram, 0x800FA7B4, 100.0f);  // linear caps
    vexo::store_f32(rdram, 0x800FA7B8, 100.0f);
    vexo::store_f32(rdram, 0x800FA7C4, 0.01f);   // squared rest speed
    vexo::store_f32(rdram, 0x800FA7F8, 1.0f);
    vexo::store_f64(rdram, 0x800F8A70, 1.0);  // a move's time step: one frame's velocity
}

void put_definitions(std::uint8_t* rdram) {
    for (const std::uint32_t definition : {curve_definition, linear_definition}) {
        for (std::uint32_t at = 0x18; at < 0x3C; at += 4) vexo::store_u32(rdram, definition + at, empty_tables);
        vexo::store_u32(rdram, definition + 0x18, reactions);
    }
    for (const std::uint32_t row : {15u, 17u})
        for (const std::uint32_t ids : {0x90u, 0xB4u, 0xD8u}) vexo::store_u16(rdram, reactions + ids + 2 * row, 0xFFFF);
    vexo::store_u32(rdram, curve_definition, 0);
    vexo::store_u32(rdram, linear_definition, 0x1000);
}

// A target of type kind 1 for the riding elements, and one large record high above the
// elements, so the stuck and falling ones run the touch check without touching it.
void put_records(std::uint8_t* rdram) {
    vexo::store_u8(rdram, carrier, 1);
    vexo::store_u32(rdram, carrier + 0x18, carrier_type);
    vexo::store_u32(rdram, carrier_type, 1);
    vexo::store_u32(rdram, 0x801647A4, large_record);
    vexo::store_u32(rdram, large_record + 0x6E8, 1);
    put_vec(rdram, large_record + 0x08, 0.0f, 1000.0f, 0.0f);
}

bool flying(std::uint32_t i) { return i % 5 == 0 || i % 5 == 4; }

// Launch points across the block short of the wall, low over the floor; a frame's flight
// (12 along x, 3 down) takes the nearer ones to the floor and the farther ones to the wall.
void launch(std::uint8_t* rdram, std::uint32_t e, std::uint32_t i) {
    put_vec(rdram, e + 0x08, 28.0f + static_cast<float>(i % 20), 1.5f + static_cast<float>(i % 3),
            -50.0f + 0.75f * static_cast<float>(i));
    put_vec(rdram, e + 0x1C, 12.0f, -3.0f, 0.5f);
}

// Five kinds in turn: flying (collision pass and trail), stuck, riding, falling, and
// flying with linear growth.
void put_elements(std::uint8_t* rdram) {
    for (std::uint32_t i = 0; i < element_count; ++i) {
        const std::uint32_t e = pool + element_size * i;
        for (std::uint32_t at = 0; at < element_size; at += 4) vexo::store_u32(rdram, e + at, 0);
        const std::uint32_t kind = i % 5;
        vexo::store_u8(rdram, e, 2);
        vexo::store_u16(rdram, e + 0x04, static_cast<std::uint16_t>(100 + kind));
        put_vec(rdram, e + 0x08, static_cast<float>(i), 1.0f, 2.0f);
        put_vec(rdram, e + 0x1C, 0.5f, 0.25f, 0.0f);
        static constexpr std::array<std::uint32_t, 5> phase_flags{0, 0x20000, 0x10000, 0x40000, 0};
        vexo::store_u32(rdram, e + 0x5C, 0x100 | phase_flags[kind]);
        vexo::store_u32(rdram, e + 0x120, kind == 4 ? linear_definition : curve_definition);
        vexo::store_u32(rdram, e + 0x13C, carrier);
        vexo::store_f32(rdram, e + 0x14C, 1.0f);
        put_vec(rdram, e + 0x158, 1.0f, 1.0f, 1.0f);
        put_vec(rdram, e + 0x164, 1.0f, 1.0f, 0.0f);
        put_vec(rdram, e + 0x194, 0.1f, 0.2f, 0.3f);
        vexo::store_f32(rdram, e + 0x1C4, -1.0f);
        vexo::store_u32(rdram, e + 0x18, element_type);
        if (flying(i)) {
            launch(rdram, e, i);
            vexo::store_u32(rdram, e + collision_settings, level_blocks);
            for (std::uint32_t k = 4; k < 7; ++k) vexo::store_u8(rdram, e + collision_settings + k, slide);
        }
    }
}

void run_frame(std::uint8_t* rdram, MipsContext& ctx) {
    for (std::uint32_t i = 0; i < element_count; ++i)
        if (flying(i)) launch(rdram, pool + element_size * i, i);
    for (std::uint32_t i = 0; i < element_count; ++i) {
        ctx.gpr[vexo::reg::a0] = vexo::sign_extend(pool + element_size * i);
        game::fx_element_update(rdram, &ctx);
    }
}

// The hits that one frame's sweeps of the flying elements find: the block is met for real.
double swept_hits(std::uint8_t* rdram, MipsContext& ctx) {
    double hits = 0;
    for (std::uint32_t i = 0; i < element_count; ++i) {
        if (!flying(i)) continue;
        const std::uint32_t e = pool + element_size * i;
        launch(rdram, e, i);
        hits += game::abi::call(rdram, &ctx, game::s0_float_1237,
                                {e, vexo::load_u32(rdram, e + 0x08), vexo::load_u32(rdram, e + 0x0C),
                                 vexo::load_u32(rdram, e + 0x10), e + collision_settings});
    }
    return hits;
}

void BM_ElementUpdateFrame(benchmark::State& state) {
    std::uint8_t* rdram = bench_rdram();
    if (rdram == nullptr) return state.SkipWithError("could not reserve the RDRAM range");
    testkit::FakeSet fakes;
    stand_in_object_reactions(fakes);
    routines_test::synthetic::install(rdram, fakes, routines_test::synthetic::Geometry::collision_mesh);
    put_constants(rdram);
    put_definitions(rdram);
    put_records(rdram);
    put_elements(rdram);
    MipsContext ctx = bench_game::fresh_context(stack_pointer);
    for (auto _ : state) {
        run_frame(rdram, ctx);
        benchmark::ClobberMemory();
    }
    if ((vexo::load_u32(rdram, pool + 0x5C) & 0x100) == 0) return state.SkipWithError("an element was removed");
    const double fastest = fastest_round_seconds(20, [&] {
        run_frame(rdram, ctx);
        benchmark::ClobberMemory();
    });
    state.counters["frame_us"] = fastest * 1e6;
    state.counters["frame_us_limit"] = frame_limit_us;
    state.counters["elements"] = element_count;
    state.counters["swept_hits"] = swept_hits(rdram, ctx);
}

// The walk and the draw pass over the same 128 elements, all on active list 0 and on the draw
// list. The walk runs the element update above; the draw pass refreshes every element's matrix
// in the current view and draws it as a sprite quad into a list of its own. The texture comes
// from stand-ins (one 4-frame intensity texture whose load adds no command); the view volume
// (all planes zero) holds every element.
constexpr std::uint32_t view = 0x80530000;
constexpr std::uint32_t texture_format = 0x80531000;
constexpr std::uint32_t frame_record = 0x80532000;
constexpr std::uint32_t draw_commands = 0x80600000;

void stand_in_drawing(testkit::FakeSet& fakes) {
    fakes.replace(game::tex_res_get, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0x1000); });
    fakes.replace(game::tex_read_header, [](std::uint8_t* r, MipsContext* c) {
        vexo::store_u32(r, vexo::arg_u32(c, 1), 4);
        vexo::store_u32(r, vexo::arg_u32(c, 1) + 8, texture_format);
    });
    fakes.replace(game::tex_load_dl, [](std::uint8_t*, MipsContext*) {});
}

// The transform's and the matrix routines' constants: a view-independent size factor of 1, and
// the clamp and 16.16 conversion of the console matrix.
void put_transform_constants(std::uint8_t* rdram) {
    for (const std::uint32_t at : {0x800FA84Cu, 0x800FA858u, 0x800FA8D0u, 0x800FA3A8u}) vexo::store_f32(rdram, at, 1.0f);
    for (std::uint32_t n = 0; n < 12; ++n) {
        vexo::store_f32(rdram, 0x800FA208 + 8 * n, 65536.0f);
        vexo::store_f32(rdram, 0x800FA208 + 8 * n + 4, 2147483648.0f);
    }
    vexo::store_f64(rdram, 0x800FA368, 32767.0);
    vexo::store_f32(rdram, 0x800FA370, 32767.0f);
    vexo::store_f64(rdram, 0x800FA378, -32768.0);
    vexo::store_f32(rdram, 0x800FA380, -32768.0f);
}

void put_lists(std::uint8_t* rdram, MipsContext& ctx) {
    using game::abi::call;
    const std::uint32_t active = pool + 0x10428;
    const std::uint32_t draw_list = pool + 0x10414;
    call(rdram, &ctx, game::list_init, {active, 0x1F4, 0x1F8});
    call(rdram, &ctx, game::list_init, {draw_list, 0x1FC, 0x200});
    for (std::uint32_t i = 0; i < element_count; ++i) {
        const std::uint32_t e = pool + element_size * i;
        call(rdram, &ctx, game::list_push_front, {active, e});
        call(rdram, &ctx, game::list_push_back, {draw_list, e});
        vexo::store_u32(rdram, e + 0x1F0, active);
        vexo::store_u32(rdram, e + 0x5C, vexo::load_u32(rdram, e + 0x5C) | 0x1000000);
        vexo::store_u8(rdram, e + 0x1E1, 255);
    }
    for (std::uint32_t i = 0; i < 3; ++i) {
        vexo::store_f32(rdram, 0x8016A4E0 + 4 * i, -1e9f);  // the activity box
        vexo::store_f32(rdram, 0x8016A4EC + 4 * i, 1e9f);
        vexo::store_f32(rdram, view + 0x350 + 4 * i, -1e9f);  // the view box
        vexo::store_f32(rdram, view + 0x35C + 4 * i, 1e9f);
    }
    vexo::store_f32(rdram, view + 0x528, 100.0f);
    vexo::store_f32(rdram, view + 0x6C, 1.0f);
    for (std::uint32_t i = 0; i < 4; ++i) vexo::store_f32(rdram, view + 0x220 + 20 * i, 1.0f);  // identity view matrix
    vexo::store_u32(rdram, 0x801647E0, view);  // the current view, whose matrices the elements draw with
    vexo::store_u32(rdram, 0x801647F0, 1);
    vexo::store_u32(rdram, 0x8013DC68, frame_record);
    vexo::store_u32(rdram, frame_record + 0x114, draw_commands);
    vexo::store_u32(rdram, 0x801149D4, 0x10000);
    vexo::store_f64(rdram, 0x800FA9C8, -1.0);  // no distance fade
    vexo::store_f64(rdram, 0x800FA9D0, 1e9);
}

void walk_frame(std::uint8_t* rdram, MipsContext& ctx) {
    for (std::uint32_t i = 0; i < element_count; ++i) {
        const std::uint32_t e = pool + element_size * i;
        if (flying(i)) launch(rdram, e, i);
        // A life that never runs out, whatever the update made of it.
        vexo::store_f32(rdram, e + 0x144, 0.0f);
        vexo::store_u16(rdram, e + 0x150, 30000);
        vexo::store_u32(rdram, e + 0x5C, vexo::load_u32(rdram, e + 0x5C) & ~0x1000u);
    }
    game::abi::call(rdram, &ctx, game::fx_list_update, {pool});
}

void draw_frame(std::uint8_t* rdram, MipsContext& ctx) {
    vexo::store_u32(rdram, game::variables::display_list_pointer, draw_commands);
    game::abi::call(rdram, &ctx, game::fx_draw_setup, {pool, view});
}

void BM_WalkAndDrawFrame(benchmark::State& state) {
    std::uint8_t* rdram = bench_rdram();
    if (rdram == nullptr) return state.SkipWithError("could not reserve the RDRAM range");
    testkit::FakeSet fakes;
    stand_in_object_reactions(fakes);
    stand_in_drawing(fakes);
    routines_test::synthetic::install(rdram, fakes, routines_test::synthetic::Geometry::collision_mesh);
    put_constants(rdram);
    put_definitions(rdram);
    put_records(rdram);
    put_elements(rdram);
    put_transform_constants(rdram);
    MipsContext ctx = bench_game::fresh_context(stack_pointer);
    put_lists(rdram, ctx);
    for (auto _ : state) {
        walk_frame(rdram, ctx);
        draw_frame(rdram, ctx);
        benchmark::ClobberMemory();
    }
    const double walk = fastest_round_seconds(20, [&] {
        walk_frame(rdram, ctx);
        benchmark::ClobberMemory();
    });
    const double draw = fastest_round_seconds(20, [&] {
        draw_frame(rdram, ctx);
        benchmark::ClobberMemory();
    });
    std::uint32_t live = 0;
    for (std::uint32_t i = 0; i < element_count; ++i) live += (vexo::load_u32(rdram, pool + element_size * i + 0x5C) & 0x100) != 0;
    if (live != element_count) return state.SkipWithError("an element ended: the frame is not of 128 live elements");
    const std::uint32_t commands = (vexo::load_u32(rdram, game::variables::display_list_pointer) - draw_commands) / 8;
    state.counters["walk_us"] = walk * 1e6;
    state.counters["draw_us"] = draw * 1e6;
    state.counters["walk_share_pct"] = walk * 1e6 / frame_limit_us * 100.0;
    state.counters["draw_share_pct"] = draw * 1e6 / frame_limit_us * 100.0;
    state.counters["frame_share_pct"] = (walk + draw) * 1e6 / frame_limit_us * 100.0;
    state.counters["live"] = live;
    state.counters["draw_commands"] = commands;
}

}  // namespace

BENCHMARK(BM_WalkAndDrawFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(false);
BENCHMARK(BM_ElementUpdateFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(false);
