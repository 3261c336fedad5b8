// The cost of the function lookup behind every indirect call of the game, against a
// plain hash map of the same addresses.
//
// The table is synthetic but shaped like the game's: two code sections with about 4300
// functions between them, looked up in a random order that defeats the branch predictor
// and keeps the cache honest.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

#include "fastest_round.hpp"
#include "vexo/overlays.hpp"
#include "vexo/runtime.hpp"

namespace {

void bench_function(std::uint8_t*, MipsContext*) {}

struct SyntheticGame {
    std::vector<vexo::FunctionRecord> first_functions, second_functions;
    std::vector<vexo::SectionRecord> sections;
    std::vector<std::uint32_t> addresses;  // every entered address, shuffled
};

// Functions of varied sizes (16 to 1040 bytes, word-aligned) laid end to end.
std::vector<vexo::FunctionRecord> make_functions(std::size_t count, std::mt19937& random, std::uint32_t& size) {
    std::uniform_int_distribution<std::uint32_t> words(4, 260);
    std::vector<vexo::FunctionRecord> functions;
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t rom_size = 4 * words(random);
        functions.push_back({bench_function, offset, rom_size});
        offset += rom_size;
    }
    size = offset;
    return functions;
}

const SyntheticGame& synthetic_game() {
    static const SyntheticGame game = [] {
        SyntheticGame g;
        std::mt19937 random(20240601);
        std::uint32_t first_size = 0, second_size = 0;
        g.first_functions = make_functions(3464, random, first_size);
        g.second_functions = make_functions(815, random, second_size);
        g.sections = {
            {0x1000, 0x00200400, first_size, g.first_functions.data(), g.first_functions.size(), nullptr, 0, 0},
            {0x1000 + first_size, 0x00400000, second_size, g.second_functions.data(), g.second_functions.size(),
             nullptr, 0, 1},
        };
        vexo::overlays::register_sections({g.sections.data(), g.sections.size(), 2}, {nullptr, 0});
        vexo::overlays::init_overlays();
        for (const vexo::SectionRecord& section : g.sections) {
            vexo::overlays::load_overlays(section.rom_offset, section.vram, section.size);
            for (std::uint64_t i = 0; i < section.function_count; ++i) {
                g.addresses.push_back(section.vram + section.functions[i].offset);
            }
        }
        std::shuffle(g.addresses.begin(), g.addresses.end(), random);
        return g;
    }();
    return game;
}

void BM_LookupFunction(benchmark::State& state) {
    const std::vector<std::uint32_t>& addresses = synthetic_game().addresses;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vexo::lookup_function(addresses[i]));
        if (++i == addresses.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookupFunction);

// The map alone, inlined into the caller, without the fatal path of lookup_function.
void BM_FindFunction(benchmark::State& state) {
    const std::vector<std::uint32_t>& addresses = synthetic_game().addresses;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vexo::overlays::find_function(addresses[i]));
        if (++i == addresses.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindFunction);

void BM_UnorderedMapLookup(benchmark::State& state) {
    const std::vector<std::uint32_t>& addresses = synthetic_game().addresses;
    std::unordered_map<std::uint32_t, MipsFunction> map;
    for (std::uint32_t address : addresses) map.emplace(address, bench_function);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(addresses[i])->second);
        if (++i == addresses.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnorderedMapLookup);

// lookup_function beside the table alone, both timed as the two benchmarks above run them
// (one shuffled address after another); the goal is at most 1.2 times the table.
void BM_LookupBesideTable(benchmark::State& state) {
    const std::vector<std::uint32_t>& addresses = synthetic_game().addresses;
    constexpr std::size_t lookups = 1 << 20;
    const auto nanoseconds_per_lookup = [&](auto lookup) {
        const double seconds = fastest_round_seconds(30, [&] {
            std::size_t i = 0;
            for (std::size_t n = 0; n < lookups; ++n) {
                benchmark::DoNotOptimize(lookup(addresses[i]));
                if (++i == addresses.size()) i = 0;
            }
        });
        return 1e9 * seconds / lookups;
    };
    double lookup_ns = 0;
    double table_ns = 0;
    for (auto _ : state) {
        lookup_ns = nanoseconds_per_lookup([](std::uint32_t address) { return vexo::lookup_function(address); });
        table_ns = nanoseconds_per_lookup([](std::uint32_t address) { return vexo::overlays::find_function(address); });
    }
    state.counters["lookup_ns"] = lookup_ns;
    state.counters["table_ns"] = table_ns;
    state.counters["ratio"] = lookup_ns / table_ns;
    state.counters["goal_ratio_max"] = 1.2;
}
BENCHMARK(BM_LookupBesideTable)->Iterations(5);

}  // namespace
