// Resolving UI resource ids: a lookup in the generational slot table over 10,000 live ids, beside a
// hash-map lookup of the same ids. The table must not be slower than the hash map.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "fastest_round.hpp"
#include "vexoui/slot_table.hpp"

namespace {

constexpr int kLiveIds = 10'000;
constexpr int kRounds = 7;

struct Resource {
    int value;
};

void BM_ResourceIdLookupBesideHashMap(benchmark::State& state) {
    vexoui::SlotTable<std::unique_ptr<Resource>> table;
    std::unordered_map<std::uint32_t, Resource*> map;
    std::vector<std::uint32_t> ids;
    // Removals and reuse mix generations into the live ids, as a context that builds and tears down elements has.
    for (int i = 0; i < kLiveIds + 500; ++i) ids.push_back(table.insert(std::make_unique<Resource>(Resource{i})));
    for (int i = 0; i < 500; ++i) table.remove(ids[static_cast<std::size_t>(i) * 3]);
    ids.clear();
    table.for_each([&](std::uint32_t id, std::unique_ptr<Resource>& resource) {
        ids.push_back(id);
        map.emplace(id, resource.get());
    });
    std::shuffle(ids.begin(), ids.end(), std::mt19937(7));

    double table_ns = 0, map_ns = 0;
    for (auto _ : state) {
        std::int64_t sum = 0;
        table_ns = fastest_round_seconds(kRounds, [&] {
            for (std::uint32_t id : ids) sum += (*table.get(id))->value;
        }) * 1e9 / static_cast<double>(ids.size());
        map_ns = fastest_round_seconds(kRounds, [&] {
            for (std::uint32_t id : ids) sum += map.find(id)->second->value;
        }) * 1e9 / static_cast<double>(ids.size());
        benchmark::DoNotOptimize(sum);
    }
    state.counters["live_ids"] = static_cast<double>(ids.size());
    state.counters["slot_table_ns_per_lookup"] = table_ns;
    state.counters["hash_map_ns_per_lookup_limit"] = map_ns;
}

}  // namespace

BENCHMARK(BM_ResourceIdLookupBesideHashMap)->Iterations(1)->Unit(benchmark::kMillisecond);
