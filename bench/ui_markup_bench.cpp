// Markup from mods at the largest size the parser accepts, in the shapes that cost it most, beside a plain
// copy of the same bytes: every shape must parse in well under a second.

#include <string>

#include <benchmark/benchmark.h>

#include "fastest_round.hpp"
#include "fixed_measurer.hpp"
#include "vexoui/engine/markup.hpp"

namespace {

using namespace vexoui::engine;

std::string fill(std::string_view piece) {
    std::string out;
    while (out.size() + piece.size() <= kMaxMarkupBytes) out += piece;
    return out;
}

const std::pair<const char*, std::string> kShapes[] = {
    {"ampersands", fill("&")},
    {"entities", fill("&amp;&#x41;&lt;")},
    {"unclosed_entities", fill("&#x4142434;")},
    {"empty_tags", fill("<b/>")},
    {"attributes", fill("<i a=&amp; b='&' c>")},
    {"nested", fill("<div><span>")},
    {"closing_tags", fill("</")},
    {"comment_starts", fill("<!--")},
    {"angles", fill("<")},
};

void BM_ParseLargestMarkup(benchmark::State& state) {
    const auto& [name, markup] = kShapes[state.range(0)];
    state.SetLabel(name);
    constexpr int kRounds = 3;
    double parse = 0, copy = 0;
    for (auto _ : state) {
        parse = fastest_round_seconds(kRounds, [&] {
            testing::FixedMeasurer measurer;
            Context context(1280, 720, 1, measurer);
            Document* document = context.create_document();
            parse_markup(markup, *document);
            benchmark::DoNotOptimize(document);
        });
        copy = fastest_round_seconds(kRounds, [&] {
            std::string bytes = markup;
            benchmark::DoNotOptimize(bytes.data());
        });
    }
    state.counters["bytes"] = static_cast<double>(markup.size());
    state.counters["parse_ms"] = parse * 1e3;
    state.counters["copy_ms"] = copy * 1e3;
}

BENCHMARK(BM_ParseLargestMarkup)->DenseRange(0, std::size(kShapes) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
