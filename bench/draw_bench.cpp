// Model instances through the draw batch, its flush and the sorted pass for a four-part
// model (each part its own untextured material), with the command bytes written per
// second beside memcpy of the same bytes (the limit).

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include <benchmark/benchmark.h>

#include "fastest_round.hpp"
#include "game/functions.hpp"
#include "game/variables.hpp"
#include "vexo/memory.hpp"
#include "vexo/mips_context.hpp"
#include "vexo/rdram.hpp"
#include "vexo/runtime.hpp"

namespace {

constexpr std::uint32_t stack_pointer = 0x80FF0000;
constexpr std::uint32_t display_list_buffer = 0x80E00000;
constexpr std::uint32_t model_handle = 0x80500000;
constexpr std::uint32_t model_block = 0x80500010;
constexpr std::uint32_t lights = 0x80470000;
constexpr std::uint32_t segment_base = 0x80480000;
constexpr std::uint32_t matrices = 0x80600000;
constexpr std::uint32_t instances_per_pass = 64;
constexpr std::uint32_t parts = 4;

std::uint8_t* bench_rdram() {
    static std::uint8_t* const rdram = vexo::reserve_rdram();
    return rdram;
}

// Each part: a material with its own sort id and colour, and a list of one G_VTX, a
// G_TRI2 and a G_TRI1.
void write_model(std::uint8_t* rdram) {
    const std::uint32_t list_words[] = {0x01008010, 0x02000008, 0x06000204, 0x00060402, 0x05000204, 0, 0xDF000000, 0};
    // header = 4 + 4 × 5 = 24 bytes: the part count and five offsets. part_size = 16 + 32 + 32 =
    // 80 bytes.
    constexpr std::uint32_t header = 4 + 4 * (parts + 1);
    constexpr std::uint32_t part_size = 16 + 32 + sizeof(list_words);
    vexo::store_u32(rdram, model_handle, model_block);
    vexo::store_u32(rdram, model_block, parts);
    // Offsets are 24, 104, 184, 264 and 344; the fifth marks the end of the last part.
    for (std::uint32_t i = 0; i <= parts; ++i) vexo::store_u32(rdram, model_block + 4 + 4 * i, header + part_size * i);
    for (std::uint32_t i = 0; i < parts; ++i) {
        const std::uint32_t part = model_block + header + part_size * i;
        vexo::store_u32(rdram, part, 2);
        // 16 and 48 match where this part's material and list start within it.
        vexo::store_u32(rdram, part + 4, 16);
        vexo::store_u32(rdram, part + 8, 48);
        vexo::store_u32(rdram, part + 12, part_size);
        for (std::uint32_t w = 0; w < 8; ++w) vexo::store_u32(rdram, part + 16 + 4 * w, 0);
        // Sort ids 10, 9, 8 and 7 run opposite to the parts' order.
        vexo::store_u16(rdram, part + 16 + 4, static_cast<std::uint16_t>(10 - i));
        vexo::store_u32(rdram, part + 16 + 0x10, 0x10203000 + 0x11 * i);
        for (std::uint32_t w = 0; w < 8; ++w) vexo::store_u32(rdram, part + 48 + 4 * w, list_words[w]);
    }
}

void prepare(std::uint8_t* rdram) {
    vexo::store_u32(rdram, 0x801331D4, 0xFFFFFFFF);  // material AND mask
    write_model(rdram);
}

MipsContext fresh_context() {
    MipsContext ctx{};
    vexo::reset_context(ctx);
    ctx.gpr[vexo::reg::sp] = vexo::sign_extend(stack_pointer);
    return ctx;
}

// The first four arguments go in a0 to a3. Later ones go on the stack from sp + 0x10, past the 16
// bytes kept for the register arguments.
void set_args(std::uint8_t* rdram, MipsContext& ctx, std::initializer_list<std::uint32_t> args) {
    unsigned n = 0;
    const auto sp = static_cast<std::uint32_t>(ctx.gpr[vexo::reg::sp]);
    for (std::uint32_t a : args) {
        if (n < 4) {
            ctx.gpr[vexo::reg::a0 + n] = vexo::sign_extend(a);
        } else {
            vexo::store_u32(rdram, sp + 0x10 + 4 * (n - 4), a);
        }
        ++n;
    }
}

// One 3D pass; returns the bytes of commands it wrote.
std::uint32_t run_pass(std::uint8_t* rdram, MipsContext& ctx) {
    // Each pass writes from the same buffer start, so every pass is measured alike.
    vexo::store_u32(rdram, game::variables::display_list_pointer, display_list_buffer);
    vexo::store_u32(rdram, 0x80103A20, 0xFFFFFFFF);  // no cached combiner
    vexo::store_u32(rdram, 0x80103A24, 0xFFFFFFFF);  // no cached render mode
    game::gfx_state_clear(rdram, &ctx);
    for (std::uint32_t i = 0; i < instances_per_pass; ++i) {
        // Seven arguments: the last three (lights, segment_base, 0) land at sp + 0x10, 0x14 and
        // 0x18. Each instance's matrix is 64 bytes past the previous one.
        set_args(rdram, ctx, {0, model_handle, matrices + 64 * i, 0, lights, segment_base, 0});
        game::gfx_batch_add(rdram, &ctx);
    }
    game::gfx_draw_model_pair(rdram, &ctx);
    // The bytes written are how far the display-list pointer moved.
    return vexo::load_u32(rdram, game::variables::display_list_pointer) - display_list_buffer;
}

void BM_BatchFlushAndSortedPass(benchmark::State& state) {
    std::uint8_t* rdram = bench_rdram();
    if (rdram == nullptr) return state.SkipWithError("could not reserve the RDRAM range");
    prepare(rdram);
    MipsContext ctx = fresh_context();
    std::uint32_t bytes = 0;
    for (auto _ : state) {
        bytes = run_pass(rdram, ctx);
        benchmark::ClobberMemory();
    }
    // Each instance writes its lights, matrix, segment and call for every part.
    if (bytes < instances_per_pass * parts * 6 * 8) return state.SkipWithError("the pass wrote too few commands");

    std::vector<std::uint8_t> source(bytes, 0x5A);
    std::vector<std::uint8_t> destination(bytes);
    constexpr int copies = 1000;
    // The best of 20 rounds, each copying the pass's byte count 1000 times.
    const double memcpy_seconds = fastest_round_seconds(20, [&] {
        for (int i = 0; i < copies; ++i) {
            std::memcpy(destination.data(), source.data(), bytes);
            benchmark::DoNotOptimize(destination.data());
            benchmark::ClobberMemory();
        }
    });

    const auto passes = static_cast<double>(state.iterations());
    state.counters["instances/s"] = benchmark::Counter(passes * instances_per_pass, benchmark::Counter::kIsRate);
    state.counters["command_bytes/s"] = benchmark::Counter(passes * bytes, benchmark::Counter::kIsRate);
    // The same byte count per copy times 1000 copies, over the best round's time.
    state.counters["memcpy_bytes/s_limit"] = static_cast<double>(bytes) * copies / memcpy_seconds;
    state.counters["bytes/pass"] = bytes;
}

}  // namespace

// Runs five repetitions and reports each one as well as the aggregates.
BENCHMARK(BM_BatchFlushAndSortedPass)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(false);
