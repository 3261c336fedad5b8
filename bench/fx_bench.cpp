// One frame of effect elements: the element update of 128 live elements of mixed kinds
// (flying, stuck, riding a target, falling after an impact, growing linearly), in
// microseconds beside the 16.7 ms of a 60 Hz frame (the limit). Routines the update hands
// work to that are not built yet get stand-ins that report no contact and change nothing.

#include <array>
#include <cstdint>
#include <cstring>

#include <benchmark/benchmark.h>

#include "fastest_round.hpp"
#include "game/functions.hpp"
#include "game/tables.hpp"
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
constexpr std::uint32_t empty_tables = 0x80500100;  // every table of both definitions: zeros
constexpr std::uint32_t carrier = 0x80510000;
constexpr std::uint32_t carrier_type = 0x80510400;
constexpr std::uint32_t large_record = 0x80520000;
constexpr double frame_limit_us = 1e6 / 60.0;

std::uint8_t* bench_rdram() {
    static std::uint8_t* const rdram = vexo::reserve_rdram();
    return rdram;
}

MipsContext fresh_context() {
    MipsContext ctx{};
    vexo::reset_context(ctx);
    ctx.gpr[vexo::reg::sp] = vexo::sign_extend(stack_pointer);
    return ctx;
}

struct Callee {
    const char* name;
    MipsFunction function;
};

// Everything the update may call on these elements besides what the game library gives.
void stand_in_unbuilt(testkit::FakeSet& fakes) {
    const std::array<Callee, 14> callees{{
        {"fx_element_impact", game::fx_element_impact},
        {"fx_element_steer", game::fx_element_steer},
        {"s0_float_1237", game::s0_float_1237},
        {"fx_element_link_hit", game::fx_element_link_hit},
        {"fx_element_hit_surface", game::fx_element_hit_surface},
        {"fx_element_hit_contact_c", game::fx_element_hit_contact_c},
        {"fx_element_hit_object", game::fx_element_hit_object},
        {"fx_element_hit_object_plain", game::fx_element_hit_object_plain},
        {"fx_element_hit_contact_d1", game::fx_element_hit_contact_d1},
        {"fx_element_hit_contact_d2", game::fx_element_hit_contact_d2},
        {"fx_element_trail", game::fx_element_trail},
        {"fx_element_end", game::fx_element_end},
        {"fx_helper_a", game::fx_helper_a},
        {"fx_helper_b", game::fx_helper_b},
    }};
    for (const game::CoverageEntry& entry : game::coverage()) {
        if (entry.built) continue;
        for (const Callee& callee : callees) {
            if (std::strcmp(entry.name, callee.name) == 0) {
                fakes.replace(callee.function, [](std::uint8_t*, MipsContext* c) { vexo::return_s32(c, 0); });
            }
        }
    }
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
}

void put_definitions(std::uint8_t* rdram) {
    for (const std::uint32_t definition : {curve_definition, linear_definition}) {
        for (std::uint32_t at = 0x18; at < 0x3C; at += 4) vexo::store_u32(rdram, definition + at, empty_tables);
    }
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
    }
}

void run_frame(std::uint8_t* rdram, MipsContext& ctx) {
    for (std::uint32_t i = 0; i < element_count; ++i) {
        ctx.gpr[vexo::reg::a0] = vexo::sign_extend(pool + element_size * i);
        game::fx_element_update(rdram, &ctx);
    }
}

void BM_ElementUpdateFrame(benchmark::State& state) {
    std::uint8_t* rdram = bench_rdram();
    if (rdram == nullptr) return state.SkipWithError("could not reserve the RDRAM range");
    testkit::FakeSet fakes;
    stand_in_unbuilt(fakes);
    put_constants(rdram);
    put_definitions(rdram);
    put_records(rdram);
    put_elements(rdram);
    MipsContext ctx = fresh_context();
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
}

}  // namespace

BENCHMARK(BM_ElementUpdateFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(false);
