// Reading a mod manifest whose configuration schema holds one enum option of many distinct
// strings and a second option hidden for every one of them, in ms, beside a plain JSON parse
// of the same bytes (the limit). Sizes: 80,000 strings, and as many as the largest accepted
// manifest holds (a package file of the largest size the mod system reads).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "fastest_round.hpp"
#include "vexo/config/config.hpp"
#include "vexo/mods/file_handle.hpp"
#include "vexo/mods/manifest.hpp"

namespace {

constexpr int rounds = 3;

std::string option_string(std::size_t index) {
    char text[16];
    std::snprintf(text, sizeof text, "\"o%08zu\"", index);
    return text;
}

// The manifest's text around the two string lists and the padding.
struct ManifestParts {
    std::string head = R"({"game_id":"varkon3","id":"big","display_name":"big","version":"1.0.0","authors":[],)"
                       R"("minimum_vexo_version":"0.0.0","description":")";
    std::string options = R"(","config_schema":{"options":[{"id":"choice","name":"Choice","type":"Enum","options":[)";
    std::string matches = R"(]},{"id":"shown","name":"Shown","type":"Bool","hidden_from":{"id":"choice","matches":[)";
    std::string tail = "]}}]}}";
};

// `count` strings in each list; the description pads the text to `size` bytes when it is
// larger than the lists need.
std::vector<std::uint8_t> manifest_bytes(std::size_t count, std::size_t size) {
    const ManifestParts parts;
    std::string list;
    list.reserve(count * 12);
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) list += ',';
        list += option_string(i);
    }
    const std::size_t used = parts.head.size() + parts.options.size() + parts.matches.size() + parts.tail.size() +
                             2 * list.size();
    std::string text = parts.head;
    if (size > used) text.append(size - used, ' ');
    text += parts.options + list + parts.matches + list + parts.tail;
    return {text.begin(), text.end()};
}

// As many strings as fit in a manifest of the largest size read, each list entry taking
// twelve bytes (ten of text and a comma) in each of the two lists.
std::size_t largest_count() {
    const ManifestParts parts;
    const std::size_t fixed = parts.head.size() + parts.options.size() + parts.matches.size() + parts.tail.size();
    return (vexo::mods::max_package_file_size - fixed + 2) / 24;
}

void BM_ManifestWithLargeEnumBesideJsonParse(benchmark::State& state) {
    const std::size_t count = state.range(0) == 0 ? largest_count() : static_cast<std::size_t>(state.range(0));
    const std::size_t size = state.range(0) == 0 ? vexo::mods::max_package_file_size : 0;
    const std::vector<std::uint8_t> bytes = manifest_bytes(count, size);
    if (bytes.size() > vexo::mods::max_package_file_size) state.SkipWithError("manifest larger than is read");
    double manifest_seconds = 0;
    double json_seconds = 0;
    for (auto _ : state) {
        manifest_seconds = fastest_round_seconds(rounds, [&] {
            vexo::mods::ModManifest manifest;
            vexo::config::Config config = vexo::config::Config::make_mod_config();
            std::string param;
            if (vexo::mods::parse_manifest(manifest, bytes, param, &config) != vexo::mods::ModOpenError::Good) {
                state.SkipWithError("manifest refused");
            }
        });
        json_seconds = fastest_round_seconds(rounds, [&] {
            const nlohmann::json parsed = nlohmann::json::parse(bytes.begin(), bytes.end());
            benchmark::DoNotOptimize(parsed.size());
        });
    }
    state.counters["strings"] = static_cast<double>(count);
    state.counters["mib"] = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
    state.counters["manifest_ms"] = manifest_seconds * 1e3;
    state.counters["json_parse_ms_limit"] = json_seconds * 1e3;
}

}  // namespace

BENCHMARK(BM_ManifestWithLargeEnumBesideJsonParse)->Arg(80'000)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
