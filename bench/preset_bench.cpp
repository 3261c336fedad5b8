// Draw-call preset lookups per second for keys the library has already evaluated (a library of
// 64 draw-call presets over 16 materials, 256 distinct keys taken in turn), beside XXH3-64 of
// the 88 bytes of one key alone (the limit: a repeated key costs that hash and two lookups).

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include "fastest_round.hpp"
#include "lumora/textures/preset_library.hpp"

namespace {

constexpr int presetRounds = 5;
constexpr std::uint32_t presetKeys = 256;
constexpr std::uint32_t presetLookups = 1 << 16;

void BM_FindDrawCallPresetEvaluatedKeys(benchmark::State& state) {
    Lumora::MaterialLibrary materials;
    for (std::uint32_t m = 0; m < 16; ++m) materials["material " + std::to_string(m)].description.roughnessFactor = m;
    Lumora::PresetLibrary library;
    for (std::uint32_t p = 0; p < 64; ++p) {
        Lumora::PresetDrawCall& preset = library.presets["preset " + std::to_string(p)];
        preset.key.combineL = p % 8;
        preset.mask.attribute = 1u << 7;  // the combiner words
        preset.materialPresetName = "material " + std::to_string(p % 16);
    }
    static_assert(sizeof(Lumora::DrawCallKey) == 88, "the hashed image is the key record itself");
    std::vector<Lumora::DrawCallKey> keys(presetKeys);
    std::uint64_t matched = 0;
    for (std::uint32_t k = 0; k < presetKeys; ++k) {
        keys[k].tmemHashes[0] = 0x9E3779B97F4A7C15ull * (k + 1);
        keys[k].combineL = k % 16;
        keys[k].otherModeL = k;
        matched += library.findDrawCallPreset(keys[k], materials).size();
    }

    std::uint64_t sink = 0;
    double lookupSeconds = 0;
    double limitSeconds = 0;
    for (auto _ : state) {
        lookupSeconds = fastest_round_seconds(presetRounds, [&] {
            for (std::uint32_t i = 0; i < presetLookups; ++i) {
                sink += library.findDrawCallPreset(keys[i % presetKeys], materials).size();
            }
        });
        limitSeconds = fastest_round_seconds(presetRounds, [&] {
            for (std::uint32_t i = 0; i < presetLookups; ++i) {
                sink += XXH3_64bits(&keys[i % presetKeys], 88);
                benchmark::ClobberMemory();
            }
        });
    }
    benchmark::DoNotOptimize(sink);
    if (library.evaluatedKeys.size() != presetKeys || matched == 0)
        state.SkipWithError("the keys were not evaluated once");
    state.counters["lookups_per_s"] = presetLookups / lookupSeconds;
    state.counters["xxh3_of_88_bytes_per_s_limit"] = presetLookups / limitSeconds;
}

BENCHMARK(BM_FindDrawCallPresetEvaluatedKeys)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
