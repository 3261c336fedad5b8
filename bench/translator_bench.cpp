// The mod translator over a generated mod of 100,000 MIPS instructions (1,000 functions of
// 100): instructions decoded per second, and decoded, analysed and translated per second
// through the recording generator, beside a plain loop that only byte-swaps and sums the
// same words (the limit neither can pass); the same mod translated into native code by the
// live generator; and a checksum over 1 MiB of RDRAM as generated code beside the
// reference interpreter.

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "assembler.hpp"
#include "context_builder.hpp"
#include "fastest_round.hpp"
#include "live_fixture.hpp"
#include "mips_interpreter.hpp"
#include "mipsweave/live_generator.hpp"
#include "mipsweave/decoder.hpp"
#include "mipsweave/mod_symbols.hpp"
#include "mipsweave/translate.hpp"
#include "recording_generator.hpp"
#include "symbol_file_builder.hpp"

namespace {

constexpr std::uint32_t mod_vram = 0x80000000;
constexpr std::uint32_t function_count = 1000;
constexpr std::uint32_t words_per_function = 100;
constexpr double instruction_count = double{function_count} * words_per_function;
// A mod of this size should be ready within a tenth of a second of the game's start.
constexpr double goal_translated_per_second_min = 1e6;

// A function with a frame, a loop, loads and stores, floating point and a call of the next
// function, padded with straight-line work to words_per_function instructions.
std::string function_source(std::uint32_t index) {
    const std::uint32_t next = mod_vram + 4 * words_per_function * ((index + 1) % function_count);
    std::string body =
        "addiu $sp, $sp, -0x20; sw $ra, 0x14($sp); sw $s0, 0x10($sp); or $s0, $a0, $zero\n"
        "loop: lw $t0, 0x0($a0); addu $t1, $t0, $a1; sll $t2, $t1, 2; sltu $t3, $t2, $a2\n"
        "addiu $a0, $a0, 4; bnel $t3, $zero, loop; sw $t2, -0x4($a0)\n"
        "jal " +
        std::to_string(next) +
        "; or $a0, $s0, $zero\n"
        "lwc1 $f0, 0x4($s0); add.s $f2, $f0, $f0; swc1 $f2, 0x8($s0)\n";
    const std::string tail = "lw $s0, 0x10($sp); lw $ra, 0x14($sp); jr $ra; addiu $sp, $sp, 0x20\n";
    const std::string filler[] = {"lh $t4, 0x2($s0)",
                                  "xori $t4, $t4, 0x55",
                                  "sh $t4, 0x2($s0)",
                                  "mult $t4, $t1",
                                  "mflo $t5",
                                  "sra $t5, $t5, 3",
                                  "sb $t5, 0x1($s0)",
                                  "beq $t5, $zero, done",
                                  "nop"};
    std::size_t words = 21;  // the body above, the final nop and the tail
    std::size_t f = 0;
    while (words < words_per_function) {
        body += filler[f++ % std::size(filler)] + "\n";
        ++words;
    }
    return body + "nop\ndone: " + tail;
}

struct GeneratedMod {
    std::vector<std::uint8_t> symbols;
    std::vector<std::uint8_t> code;
};

const GeneratedMod& generated_mod() {
    static const GeneratedMod mod = [] {
        GeneratedMod m;
        mipsweave_test::SymbolSection section;
        section.vram = mod_vram;
        section.size = 4 * words_per_function * function_count;
        for (std::uint32_t i = 0; i < function_count; ++i) {
            const std::uint32_t offset = 4 * words_per_function * i;
            const auto words = mipsweave_test::assemble(mod_vram + offset, function_source(i));
            mipsweave_test::put_code(m.code, offset, words);
            section.funcs.push_back({offset, static_cast<std::uint32_t>(4 * words.size())});
        }
        mipsweave_test::SymbolFile file;
        file.sections = {section};
        m.symbols = file.build();
        return m;
    }();
    return mod;
}

void BM_TranslateMod(benchmark::State& state) {
    const GeneratedMod& mod = generated_mod();
    Mipsweave::Context context;
    if (Mipsweave::parse_mod_symbols(mod.symbols, mod.code, {}, context) != Mipsweave::ModSymbolsError::Good) {
        return state.SkipWithError("the generated mod did not read");
    }
    std::size_t words = 0;
    for (const auto& function : context.functions) words += function.words.size();
    if (words != function_count * words_per_function)
        return state.SkipWithError("the generated mod has the wrong size");

    double plain_seconds = 0;
    double decode_seconds = 0;
    double translate_seconds = 0;
    bool failed = false;
    for (auto _ : state) {
        plain_seconds = fastest_round_seconds(20, [&] {
            std::uint32_t sum = 0;
            for (const auto& function : context.functions) {
                for (const std::uint32_t word : function.words) sum += __builtin_bswap32(word);
            }
            benchmark::DoNotOptimize(sum);
        });
        decode_seconds = fastest_round_seconds(20, [&] {
            std::uint32_t sum = 0;
            for (const auto& function : context.functions) {
                std::uint32_t vram = function.vram;
                for (const std::uint32_t word : function.words) {
                    const Mipsweave::Instruction in(__builtin_bswap32(word), vram);
                    sum += static_cast<std::uint32_t>(in.id()) + static_cast<std::uint32_t>(in.rt());
                    vram += 4;
                }
            }
            benchmark::DoNotOptimize(sum);
        });
        // The recorder keeps one function's operations at a time, as a generator that emits
        // each function when it ends would; each function gets a fresh text stream, as the
        // mod loader gives it.
        mipsweave_test::RecordingGenerator generator;
        translate_seconds = fastest_round_seconds(5, [&] {
            for (std::size_t f = 0; f < context.functions.size(); ++f) {
                std::ostringstream text;
                generator.ops.clear();
                failed |= !Mipsweave::translate_function(generator, context, f, text, {}, true);
                benchmark::DoNotOptimize(generator.ops.data());
            }
        });
    }
    if (failed) return state.SkipWithError("a function did not translate");
    state.counters["plain_loop_per_s"] = instruction_count / plain_seconds;
    state.counters["decoded_per_s"] = instruction_count / decode_seconds;
    state.counters["translated_per_s"] = instruction_count / translate_seconds;
    state.counters["goal_translated_per_s_min"] = goal_translated_per_second_min;
    state.counters["decode_vs_plain"] = decode_seconds / plain_seconds;
    state.counters["translate_vs_plain"] = translate_seconds / plain_seconds;
}
BENCHMARK(BM_TranslateMod)->Iterations(3)->Unit(benchmark::kMillisecond);

// Native code for the whole mod within a fifth of a second of the game's start.
constexpr double goal_live_translated_per_second_min = 5e5;

void BM_LiveTranslateMod(benchmark::State& state) {
    const GeneratedMod& mod = generated_mod();
    Mipsweave::Context context;
    if (Mipsweave::parse_mod_symbols(mod.symbols, mod.code, {}, context) != Mipsweave::ModSymbolsError::Good) {
        return state.SkipWithError("the generated mod did not read");
    }
    const auto addresses = mipsweave_test::link_addresses(context);
    bool failed = false;
    double seconds = 0;
    for (auto _ : state) {
        seconds = fastest_round_seconds(3, [&] {
            auto module = mipsweave_test::build_live(context, mipsweave_test::recording_inputs(addresses, addresses));
            failed |= !module.translated || !module.output.good;
            benchmark::DoNotOptimize(module.output.code);
        });
    }
    if (failed) return state.SkipWithError("the mod did not become native code");
    state.counters["live_translated_per_s"] = instruction_count / seconds;
    state.counters["goal_live_translated_per_s_min"] = goal_live_translated_per_second_min;
}
BENCHMARK(BM_LiveTranslateMod)->Iterations(1)->Unit(benchmark::kMillisecond);

// A mod's loop-heavy function: v0 = (v0 * 33) xor word over [a0, a0 + a1).
constexpr const char* checksum_source =
    "or $v0, $zero, $zero\n"
    "addu $t1, $a0, $a1\n"
    "loop: lw $t0, 0($a0)\n"
    "addiu $a0, $a0, 4\n"
    "sll $t2, $v0, 5\n"
    "addu $v0, $t2, $v0\n"
    "bne $a0, $t1, loop\n"
    "xor $v0, $v0, $t0\n"
    "jr $ra\n"
    "nop\n";
constexpr std::uint32_t checksum_vram = 0x80000400;
constexpr std::uint32_t checksum_data = 0x80100000;
constexpr std::uint32_t checksum_bytes = 1u << 20;
// Generated code should run the loop at least ten times as fast as the interpreter.
constexpr double goal_live_vs_interpreter_min = 10;

void BM_ChecksumLiveVsInterpreter(benchmark::State& state) {
    mipsweave_test::GuardedRdram rdram;
    for (std::uint32_t i = 0; i < checksum_bytes; i += 4) {
        const std::uint32_t word = i * 2654435761u;
        std::memcpy(rdram.at(checksum_data + i), &word, 4);
    }
    mipsweave_test::ContextBuilder builder;
    builder.add_section(checksum_vram);
    builder.add_function("checksum", checksum_source);
    const Mipsweave::Context context = builder.build();
    const auto addresses = mipsweave_test::link_addresses(context);
    auto module = mipsweave_test::build_live(context, mipsweave_test::recording_inputs(addresses, addresses));
    if (!module.output.good) return state.SkipWithError("the checksum did not become native code");
    const auto words = mipsweave_test::assemble(checksum_vram, checksum_source);
    MipsContext ctx;
    const auto start = [&] {
        vexo::reset_context(ctx);
        ctx.gpr[vexo::reg::a0] = vexo::sign_extend(checksum_data);
        ctx.gpr[vexo::reg::a1] = checksum_bytes;
    };
    std::uint64_t live_sum = 0, interpreted_sum = 0;
    double live_seconds = 0, interpreter_seconds = 0;
    for (auto _ : state) {
        live_seconds = fastest_round_seconds(10, [&] {
            start();
            module.output.functions[0](rdram.rdram(), &ctx);
            live_sum = ctx.gpr[vexo::reg::v0];
        });
        interpreter_seconds = fastest_round_seconds(3, [&] {
            start();
            mipsweave_test::interpret(words, checksum_vram, rdram.rdram(), ctx);
            interpreted_sum = ctx.gpr[vexo::reg::v0];
        });
    }
    if (live_sum != interpreted_sum) return state.SkipWithError("generated code and interpreter disagree");
    state.counters["live_bytes_per_s"] = checksum_bytes / live_seconds;
    state.counters["interpreter_bytes_per_s"] = checksum_bytes / interpreter_seconds;
    state.counters["live_vs_interpreter"] = interpreter_seconds / live_seconds;
    state.counters["goal_live_vs_interpreter_min"] = goal_live_vs_interpreter_min;
}
BENCHMARK(BM_ChecksumLiveVsInterpreter)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
