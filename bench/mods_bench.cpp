// Loading a generated mod of 5,000 functions at game start (read, placed, translated and
// bound), in ms; and vexo_trigger_event with one callback beside a direct call of the same
// native function, in ns per call.

#include <cstdint>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "assembler.hpp"
#include "fastest_round.hpp"
#include "mod_packages.hpp"
#include "symbol_file_builder.hpp"
#include "vexo/games.hpp"
#include "vexo/mods/mod_context.hpp"
#include "vexo/mods/mod_events.hpp"
#include "vexo/rdram.hpp"

namespace {

constexpr std::uint32_t function_count = 5000;
constexpr std::uint32_t code_vram = 0x80F00000;

// Every function adds its index to a0 and returns.
PackageFiles generated_mod() {
    mipsweave_test::SymbolFile symbols;
    symbols.sections.emplace_back().vram = code_vram;
    std::string binary;
    for (std::uint32_t i = 0; i < function_count; ++i) {
        const std::uint32_t offset = static_cast<std::uint32_t>(binary.size());
        // Three four-byte instructions give the 12-byte size recorded for each function; i % 30000
        // keeps the immediate within the signed 16-bit range of addiu, and for 5,000 functions it
        // is simply i.
        const std::string source = "addiu $v0, $a0, " + std::to_string(i % 30000) + "; jr $ra; nop";
        for (std::uint32_t word : mipsweave_test::assemble(code_vram + offset, source)) {
            // Each word is written most significant byte first, which is big-endian order.
            for (int shift = 24; shift >= 0; shift -= 8) binary.push_back(static_cast<char>(word >> shift));
        }
        symbols.sections[0].funcs.push_back({offset, 12});
    }
    // The section spans every function, 5,000 × 12 = 60,000 bytes.
    symbols.sections[0].size = static_cast<std::uint32_t>(binary.size());
    return {{"mod.json", manifest_text("generated")},
            {"mod_syms.bin", text_of(symbols.build())},
            {"mod_binary.bin", binary}};
}

void BM_LoadGeneratedModAtGameStart(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vexo_mods_bench";
    // The folder is removed first so that files left by an earlier run do not join the scan, and
    // it is removed again at the end.
    std::filesystem::remove_all(folder);
    write_folder(folder / "generated", generated_mod());
    std::uint8_t* rdram = vexo::reserve_rdram();
    vexo::mods::ModContext context;
    context.register_game("varkon3");
    context.scan_mod_folder(folder);
    context.apply_mod_list_config();
    vexo::GameRegistration game{};
    game.mod_game_id = "varkon3";
    double seconds = 0;
    for (auto _ : state) {
        seconds = fastest_round_seconds(3, [&] {
            // Mods are unloaded before every round so each of the three rounds loads from the same
            // state; a non-empty result from load_mods counts as failure.
            context.unload_mods();
            std::uint32_t used = 0;
            if (!context.load_mods(game, "", rdram, 0x81000000, used).empty()) state.SkipWithError("load failed");
        });
    }
    context.unload_mods();
    vexo::release_rdram(rdram);
    std::filesystem::remove_all(folder);
    state.counters["load_ms"] = seconds * 1e3;
    // For example, a 50 ms load reports 10 µs per function.
    state.counters["us_per_function"] = seconds * 1e6 / function_count;
}

// noipa keeps the compiler from inlining or specializing the callback, so both paths pay a real
// call; gpr[2] is the MIPS v0 register.
__attribute__((noipa)) void callback(std::uint8_t*, MipsContext* ctx) { ctx->gpr[2] += 1; }

void BM_TriggerEventBesideDirectCall(benchmark::State& state) {
    constexpr int calls = 1'000'000;
    // The callback is registered with both index arguments 0, and every trigger below passes 0 as
    // its last argument.
    vexo::mods::resize_event_callbacks(1);
    vexo::mods::register_event_callback(0, 0, &callback);
    MipsContext ctx{};
    // Calling through a volatile pointer forces a fresh load and an indirect call each time, so
    // the compiler cannot inline the direct path.
    MipsFunction volatile direct = &callback;
    double triggered = 0;
    double called = 0;
    for (auto _ : state) {
        triggered = fastest_round_seconds(5, [&] {
            for (int i = 0; i < calls; ++i) vexo_trigger_event(nullptr, &ctx, 0);
        });
        called = fastest_round_seconds(5, [&] {
            for (int i = 0; i < calls; ++i) direct(nullptr, &ctx);
        });
    }
    // The counter is used after both loops, so the increments are not dropped.
    benchmark::DoNotOptimize(ctx.gpr[2]);
    // The callbacks are cleared once timing ends, so the registration does not outlast this
    // benchmark.
    vexo::mods::clear_event_callbacks();
    state.counters["trigger_ns"] = triggered * 1e9 / calls;
    state.counters["direct_call_ns_limit"] = called * 1e9 / calls;
}

}  // namespace

BENCHMARK(BM_LoadGeneratedModAtGameStart)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriggerEventBesideDirectCall)->Iterations(1)->Unit(benchmark::kMillisecond);
