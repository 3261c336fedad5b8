// Resolving UI resource ids: ResourceId::get in the open context over 10,000 live ids, beside a
// hash-map lookup of the same ids. The id lookup must not be slower than the hash map.

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "fastest_round.hpp"
#include "vexoui/program_config.hpp"
#include "vexoui/style.hpp"
#include "vexoui/ui_context.hpp"

namespace {

constexpr int kLiveIds = 10'000;
constexpr int kRemoved = 500;
constexpr int kRounds = 7;

void BM_ResourceIdGetBesideHashMap(benchmark::State& state) {
    vexoui::programconfig::set_program_name("Vexo bench");
    const vexoui::ContextId context = vexoui::create_context();
    context.open();
    std::vector<vexoui::ResourceId> created;
    for (int i = 0; i < kLiveIds; ++i) created.push_back(context.create_style()->resource_id());
    // Removals and reuse mix generations into the live ids, as a context that builds and tears down elements has.
    for (int i = 0; i < kRemoved; ++i) context.destroy_resource(created[static_cast<std::size_t>(i) * 3]);
    std::vector<vexoui::ResourceId> ids;
    std::unordered_map<std::uint32_t, vexoui::Style*> map;
    for (int i = 0; i < kRemoved; ++i) created[static_cast<std::size_t>(i) * 3] = context.create_style()->resource_id();
    for (const vexoui::ResourceId id : created) {
        ids.push_back(id);
        map.emplace(id.id, id.get());
    }
    std::shuffle(ids.begin(), ids.end(), std::mt19937(7));

    double get_ns = 0, map_ns = 0;
    for (auto _ : state) {
        std::uintptr_t sum = 0;
        get_ns = fastest_round_seconds(kRounds, [&] {
            for (const vexoui::ResourceId id : ids) sum += reinterpret_cast<std::uintptr_t>(id.get());
        }) * 1e9 / static_cast<double>(ids.size());
        map_ns = fastest_round_seconds(kRounds, [&] {
            for (const vexoui::ResourceId id : ids) sum += reinterpret_cast<std::uintptr_t>(map.find(id.id)->second);
        }) * 1e9 / static_cast<double>(ids.size());
        benchmark::DoNotOptimize(sum);
    }
    context.close();
    state.counters["live_ids"] = static_cast<double>(ids.size());
    state.counters["resource_id_get_ns_per_lookup"] = get_ns;
    state.counters["hash_map_ns_per_lookup_limit"] = map_ns;
}

}  // namespace

BENCHMARK(BM_ResourceIdGetBesideHashMap)->Iterations(1)->Unit(benchmark::kMillisecond);
